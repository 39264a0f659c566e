// DICOM header parsing: the files of Debian's pydicom test data and a
// generated 300-file CT series, read into attribute trees from memory (each
// file read once beforehand) and from disk, headers only and in full.
//
// The peer is pydicom's own parse of the same files, measured in this run by
// pydicom_parse.py under the system interpreter: one Python process times
// its passes itself, so its start-up does not count. Each benchmark reports
// our time per file, pydicom's (pydicom_per_file) and how many times faster
// we are (x_pydicom); a table of all of them is printed at the end.
//
// "Headers only": values longer than Header_Keep bytes are left in the file
// (the pixel data), against pydicom's stop_before_pixels=True. "Full": every
// value is loaded, against pydicom's whole read. pydicom keeps values raw
// until they are used, as our reader does, so both sides do the same work:
// elements found, sequences built, value bytes copied.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/dicomlib/dictionary.h"
#include "support/dicomlib/element.h"
#include "support/utilcore/messages.h"

namespace {

namespace fs = std::filesystem;

// Times the DICOM reader on named sets of files and sets each figure beside one measured by a
// Python process. The first call of Data builds the sets: its constructor writes the generated
// slices to a temporary directory, lists the sample files and hands both lists to Run_Peer, whose
// output decides which files are loaded and brings the peer's times. Parse then goes through one
// set per iteration, from the preloaded images or by path, and deletes each tree before the next
// file. The two sides meet under a key of set, kind and source, so the script's words must match
// those Parse puts together.
constexpr uint32_t Header_Keep = 1024;
constexpr int Series_Files = 300;
const char* const Pydicom_Files = "/usr/lib/python3/dist-packages/pydicom/data/test_files";

// --- A generated CT series -----------------------------------------------------

// Explicit VR little endian elements, in the order they are added.
class Dicom_Writer {
 public:
  // DICOM values have even length, so an odd one gets one more byte: a NUL for UI, a space for the
  // other types. "SRT" is written as "SRT " with length 4; an empty value stays at length 0.
  void text(uint16_t g, uint16_t e, const char* vr, const std::string& value) {
    std::string v = value;
    if (v.size() % 2) v.push_back(std::strcmp(vr, "UI") == 0 ? '\0' : ' ');
    element(g, e, vr, v);
  }
  void us(uint16_t g, uint16_t e, uint16_t v) { element(g, e, "US", le(v, 2)); }
  void ul(uint16_t g, uint16_t e, uint32_t v) { element(g, e, "UL", le(v, 4)); }
  // Takes the bit pattern of the double as an integer, so that le fixes the byte order whatever
  // the host's is. 0.625 is 0x3FE4000000000000 and is written as 00 00 00 00 00 00 E4 3F.
  void fd(uint16_t g, uint16_t e, double v) {
    uint64_t u;
    std::memcpy(&u, &v, 8);
    element(g, e, "FD", le(u, 8));
  }
  // Writes the value as it is, so a caller that does not come through text must pass an even
  // number of bytes.
  void element(uint16_t g, uint16_t e, const char* vr, const std::string& value) {
    // These types have two reserved bytes and a 32-bit length after the type, the others a 16-bit
    // length. A type of the long form that is new to this writer must be added here, or a reader
    // would take the reserved bytes for the length.
    const bool long_form = !std::strcmp(vr, "OB") || !std::strcmp(vr, "OW") || !std::strcmp(vr, "SQ") ||
                           !std::strcmp(vr, "UN") || !std::strcmp(vr, "UT");
    out_ += le(g, 2) + le(e, 2) + vr;
    // The short form holds at most 65535 bytes, as le keeps only the low 16 bits of the size. The
    // 8192 pixel bytes go out in the long form as 00 00, then 00 20 00 00.
    out_ += long_form ? std::string(2, '\0') + le(value.size(), 4) : le(value.size(), 2);
    out_ += value;
  }
  // Sequences and items of undefined length, closed by their delimiters.
  void sequence(uint16_t g, uint16_t e) { out_ += le(g, 2) + le(e, 2) + "SQ" + std::string(2, '\0') + le(0xFFFFFFFFu, 4); }
  // Items and delimiters carry no type, only a tag and a 32-bit length. The length 0xFFFFFFFF
  // means undefined, so each item opened here needs its item_end.
  void item() { out_ += le(0xFFFE, 2) + le(0xE000, 2) + le(0xFFFFFFFFu, 4); }
  void item_end() { out_ += le(0xFFFE, 2) + le(0xE00D, 2) + le(0, 4); }
  void sequence_end() { out_ += le(0xFFFE, 2) + le(0xE0DD, 2) + le(0, 4); }
  // A sequence of defined length holding one item of defined length.
  void sequence_of(uint16_t g, uint16_t e, const std::string& item_body) {
    // The sequence's length counts the 8 bytes of the item's tag and length too: a body of 38
    // bytes gives a sequence of 46. Both lengths stand before the body, so the body must be
    // complete when this is called.
    element(g, e, "SQ", le(0xFFFE, 2) + le(0xE000, 2) + le(item_body.size(), 4) + item_body);
  }
  const std::string& bytes() const { return out_; }

  // The low n bytes of v, lowest first; higher bytes are dropped. le(0x1140, 2) gives 40 11.
  static std::string le(uint64_t v, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return s;
  }

 private:
  std::string out_;
};

std::string Fixed(double v, int decimals) {
  char t[64];
  std::snprintf(t, sizeof t, "%.*f", decimals, v);
  return t;
}

// One slice of a CT series: the meta group, patient, study, series,
// equipment, acquisition and image attributes, a referenced-image sequence,
// a code sequence nested in a sequence, a private block and 64 x 64 pixels.
std::string Ct_Slice(int i) {
  const std::string study = "1.2.826.0.1.3680043.9.7133.1.20210314.1";
  const std::string series = study + ".2";
  const std::string instance = series + "." + std::to_string(i + 1);
  // Slices lie 1.25 apart: slice 0 at -120.00, slice 299 at 253.75. The same z goes into the
  // position and the slice location below, so the two agree.
  const double z = -120.0 + 1.25 * i;
  // Seconds wrap after 60 slices and carry into the minute. Slice 299 has second 59 and minute 14,
  // which makes acq_time "101459.093".
  const int second = i % 60, minute = (10 + i / 60) % 60;
  char time[32];
  std::snprintf(time, sizeof time, "1015%02d.%06d", second, (i * 37117) % 1000000);
  char acq_time[32];
  std::snprintf(acq_time, sizeof acq_time, "10%02d%02d.%03d", minute, second, (i * 7) % 1000);

  Dicom_Writer d;
  d.text(0x0008, 0x0005, "CS", "ISO_IR 100");
  // The backslash separates the values of one attribute, so every tenth slice has four values here
  // and the others three.
  d.text(0x0008, 0x0008, "CS", i % 10 == 0 ? "ORIGINAL\\PRIMARY\\AXIAL\\HELIX" : "ORIGINAL\\PRIMARY\\AXIAL");
  d.text(0x0008, 0x0012, "DA", "20210314");
  d.text(0x0008, 0x0013, "TM", time);
  d.text(0x0008, 0x0016, "UI", "1.2.840.10008.5.1.4.1.1.2");
  d.text(0x0008, 0x0018, "UI", instance);
  d.text(0x0008, 0x0020, "DA", "20210314");
  d.text(0x0008, 0x0021, "DA", "20210314");
  d.text(0x0008, 0x0022, "DA", "20210314");
  d.text(0x0008, 0x0023, "DA", "20210314");
  d.text(0x0008, 0x0030, "TM", "101200");
  d.text(0x0008, 0x0031, "TM", "101455");
  d.text(0x0008, 0x0032, "TM", acq_time);
  d.text(0x0008, 0x0033, "TM", time);
  d.text(0x0008, 0x0050, "SH", "A20210314-0042");
  d.text(0x0008, 0x0060, "CS", "CT");
  d.text(0x0008, 0x0070, "LO", "Vorlan Imaging Systems");
  d.text(0x0008, 0x0080, "LO", "Northfield General Hospital");
  d.text(0x0008, 0x0090, "PN", "Okafor^Adaeze^^Dr");
  d.text(0x0008, 0x1010, "SH", "CT-ROOM-3");
  d.text(0x0008, 0x1030, "LO", "CT CHEST ABDOMEN PELVIS WITH CONTRAST");
  d.text(0x0008, 0x103E, "LO", "Axial 1.25mm Soft Tissue");
  d.text(0x0008, 0x1090, "LO", "Helix 128");
  d.sequence(0x0008, 0x1140);
  // One referenced image for even slices, two for odd ones, so the length of the data set varies
  // within the series.
  for (int k = 0; k < 1 + i % 2; ++k) {
    d.item();
    d.text(0x0008, 0x1150, "UI", "1.2.840.10008.5.1.4.1.1.2");
    d.text(0x0008, 0x1155, "UI", series + ".900." + std::to_string(k + 1));
    d.item_end();
  }
  d.sequence_end();
  {
    // Built from the inside out: the innermost item first, then the region that holds it, then the
    // data set, because a defined length can only be written once the content is finished.
    Dicom_Writer modifier;
    modifier.text(0x0008, 0x0100, "SH", i % 2 ? "G-A101" : "G-A100");
    modifier.text(0x0008, 0x0102, "SH", "SRT");
    modifier.text(0x0008, 0x0104, "LO", i % 2 ? "Left" : "Right");
    Dicom_Writer region;
    region.text(0x0008, 0x0100, "SH", "T-D3000");
    region.text(0x0008, 0x0102, "SH", "SRT");
    region.text(0x0008, 0x0104, "LO", "Chest");
    region.sequence_of(0x0008, 0x2220, modifier.bytes());
    d.sequence_of(0x0008, 0x2218, region.bytes());
  }
  // Group 0009 is odd and therefore private. This element reserves block 10 for the named creator,
  // which is what makes 1001 and 1002 below belong to it, so it has to come before them.
  d.text(0x0009, 0x0010, "LO", "VORLAN CT 1.0");
  d.text(0x0009, 0x1001, "LO", "RECON KERNEL B30f");
  d.text(0x0009, 0x1002, "DS", Fixed(0.5 + 0.01 * (i % 50), 2));
  d.text(0x0010, 0x0010, "PN", "Lindqvist^Maren^Elise");
  d.text(0x0010, 0x0020, "LO", "NGH-00731942");
  d.text(0x0010, 0x0030, "DA", "19630522");
  d.text(0x0010, 0x0040, "CS", "F");
  d.text(0x0010, 0x1010, "AS", "057Y");
  d.text(0x0010, 0x1020, "DS", "1.68");
  d.text(0x0010, 0x1030, "DS", "64.5");
  d.text(0x0018, 0x0015, "CS", "CHEST");
  d.text(0x0018, 0x0022, "CS", "HELICAL MODE");
  d.text(0x0018, 0x0050, "DS", "1.25");
  d.text(0x0018, 0x0060, "DS", "120");
  d.text(0x0018, 0x0090, "DS", "500");
  d.text(0x0018, 0x1000, "LO", "SN41877");
  d.text(0x0018, 0x1020, "LO", "VX 4.2.1");
  d.text(0x0018, 0x1030, "LO", "3.2 CAP Contrast");
  d.text(0x0018, 0x1100, "DS", "380");
  d.text(0x0018, 0x1110, "DS", "949.075012");
  d.text(0x0018, 0x1111, "DS", "541");
  d.text(0x0018, 0x1120, "DS", "0");
  d.text(0x0018, 0x1130, "DS", "165");
  d.text(0x0018, 0x1140, "CS", "CW");
  d.text(0x0018, 0x1150, "IS", "500");
  d.text(0x0018, 0x1151, "IS", std::to_string(180 + (i * 13) % 120));
  d.text(0x0018, 0x1152, "IS", std::to_string(90 + (i * 7) % 60));
  d.text(0x0018, 0x1160, "SH", "BODY FILTER");
  d.text(0x0018, 0x1170, "IS", "24");
  d.text(0x0018, 0x1190, "DS", "0.7\\0.8");
  d.text(0x0018, 0x1210, "SH", "STANDARD");
  d.text(0x0018, 0x5100, "CS", "FFS");
  d.fd(0x0018, 0x9306, 0.625);
  d.fd(0x0018, 0x9311, 0.984375);
  d.text(0x0020, 0x000D, "UI", study);
  d.text(0x0020, 0x000E, "UI", series);
  d.text(0x0020, 0x0010, "SH", "42");
  d.text(0x0020, 0x0011, "IS", "3");
  d.text(0x0020, 0x0012, "IS", "1");
  d.text(0x0020, 0x0013, "IS", std::to_string(i + 1));
  d.text(0x0020, 0x0032, "DS", "-187.5\\-210.25\\" + Fixed(z, 2));
  d.text(0x0020, 0x0037, "DS", "1\\0\\0\\0\\1\\0");
  d.text(0x0020, 0x0052, "UI", study + ".4");
  // An element with no value: its header is written with length 0 and the next tag follows
  // directly.
  d.text(0x0020, 0x1040, "LO", "");
  d.text(0x0020, 0x1041, "DS", Fixed(z, 2));
  d.us(0x0028, 0x0002, 1);
  d.text(0x0028, 0x0004, "CS", "MONOCHROME2");
  d.us(0x0028, 0x0010, 64);
  d.us(0x0028, 0x0011, 64);
  d.text(0x0028, 0x0030, "DS", "0.742188\\0.742188");
  d.us(0x0028, 0x0100, 16);
  d.us(0x0028, 0x0101, 12);
  d.us(0x0028, 0x0102, 11);
  d.us(0x0028, 0x0103, 0);
  // Every third slice has two window centres, and the next line then gives two widths, so that the
  // values pair up.
  d.text(0x0028, 0x1050, "DS", i % 3 ? "40" : "40\\400");
  d.text(0x0028, 0x1051, "DS", i % 3 ? "400" : "400\\2000");
  d.text(0x0028, 0x1052, "DS", "-1024");
  d.text(0x0028, 0x1053, "DS", "1");
  d.text(0x0028, 0x1054, "LO", "HU");
  d.text(0x0040, 0x0244, "DA", "20210314");
  d.text(0x0040, 0x0245, "TM", "101200");
  d.text(0x0040, 0x0253, "SH", "PPS-" + std::to_string(7000 + i / 100));
  // 8192 bytes, the only value of a slice above Header_Keep, so a headers-only read leaves just
  // this one in the file.
  std::string pixels(64 * 64 * 2, '\0');
  for (std::size_t p = 0; p < pixels.size() / 2; ++p) {
    // The remainder keeps values within the 12 stored bits declared above. For slice 1, p = 200
    // gives 6217 % 4096 = 2121, or 0x849, stored as 49 08.
    const uint16_t v = static_cast<uint16_t>((p * 31 + static_cast<std::size_t>(i) * 17) % 4096);
    pixels[2 * p] = static_cast<char>(v & 0xFF);
    pixels[2 * p + 1] = static_cast<char>(v >> 8);
  }
  d.element(0x7FE0, 0x0010, "OW", pixels);

  // The meta group has a writer of its own because its first element states how many bytes of the
  // group follow it.
  Dicom_Writer meta;
  // The explicit size 2 is needed: without it the string would end at the leading NUL and the
  // value would be empty.
  meta.element(0x0002, 0x0001, "OB", std::string("\0\1", 2));
  meta.text(0x0002, 0x0002, "UI", "1.2.840.10008.5.1.4.1.1.2");
  meta.text(0x0002, 0x0003, "UI", instance);
  // This UID names Explicit VR Little Endian, the encoding Dicom_Writer produces. A change of the
  // writer's encoding must change it too.
  meta.text(0x0002, 0x0010, "UI", "1.2.840.10008.1.2.1");
  meta.text(0x0002, 0x0012, "UI", "1.2.826.0.1.3680043.9.7133.21.7");
  meta.text(0x0002, 0x0013, "SH", "VORLAN_21_7");
  Dicom_Writer group_length;
  group_length.ul(0x0002, 0x0000, static_cast<uint32_t>(meta.bytes().size()));
  // A DICOM file begins with 128 preamble bytes and the mark "DICM"; the group length must then
  // come first, as its count starts right after itself.
  return std::string(128, '\0') + "DICM" + group_length.bytes() + meta.bytes() + d.bytes();
}

// --- The file sets and the peer's figures ---------------------------------------------

struct File_Set {
  std::vector<std::string> paths;
  // Parallel to paths: images[i] holds the bytes of paths[i]. Run_Peer appends to both together,
  // and Parse uses one index for either source.
  std::vector<std::vector<uint8_t>> images;
};

struct Peer_Time {
  // Stays 0 until a TIME line gives a figure; Parse also uses 0 for a missing entry.
  double seconds_per_file = 0;
};

struct Bench_Data {
  // Empty if no temporary directory could be made; then no slices are generated and the destructor
  // removes nothing.
  std::string series_dir;
  std::map<std::string, File_Set> sets;              // "pydicom", "series"
  std::map<std::string, Peer_Time> peer;              // "<set> <kind> <source>"
  std::string problem;                                // why the peer could not run

  Bench_Data() {
    // An array rather than a pointer to a literal, since mkdtemp writes the final name over the
    // X's.
    char dir[] = "/tmp/vorlan_bench_dicom_XXXXXX";
    if (mkdtemp(dir) != nullptr) series_dir = dir;
    std::vector<std::string> series;
    for (int i = 0; !series_dir.empty() && i < Series_Files; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "CT%04d.dcm", i + 1);
      const std::string path = series_dir + "/" + name;
      // The stream is a temporary, closed at the end of this statement, so the slice is complete
      // on disk before the peer opens it.
      std::ofstream(path, std::ios::binary) << Ct_Slice(i);
      series.push_back(path);
    }
    std::vector<std::string> samples;
    std::error_code ec;
    // With the error code a missing directory gives an empty range instead of an exception, and
    // the series can still be measured.
    for (const auto& entry : fs::recursive_directory_iterator(Pydicom_Files, ec)) {
      if (!entry.is_regular_file()) continue;
      const std::string ext = entry.path().extension().string();
      // Drops files by extension only. What remains is a list of candidates; the FILE lines the
      // peer prints decide which are used.
      if (ext == ".txt" || ext == ".json" || ext == ".dump" || ext == ".gz" || ext == ".py") continue;
      samples.push_back(entry.path().string());
    }
    Run_Peer({{"pydicom", samples}, {"series", series}});
  }
  ~Bench_Data() {
    std::error_code ec;
    if (!series_dir.empty()) fs::remove_all(series_dir, ec);
  }

  // Runs the peer once; the sets are the files it reads, in its order.
  void Run_Peer(const std::vector<std::pair<std::string, std::vector<std::string>>>& candidates) {
    const std::string list = series_dir + "/files.txt";
    {
      // The inner block closes the stream, so the list is flushed before the script starts to read
      // it.
      std::ofstream out(list);
      for (const auto& [name, paths] : candidates)
        for (const std::string& p : paths) out << name << ' ' << p << '\n';
    }
    const std::string script = VORLAN_BENCH_DIR "/pydicom_parse.py";
    const std::string cmd = "/usr/bin/python3 '" + script + "' '" + list + "'";
    FILE* p = popen(cmd.c_str(), "r");
    if (p == nullptr) {
      problem = "cannot start /usr/bin/python3";
      return;
    }
    char buf[4096];
    // The peer answers in lines: "FILE set path" for a file it uses and "TIME set kind source
    // seconds" for a figure. Lines with another first word are ignored. A line has to fit in the
    // buffer, newline included, to be taken as one.
    while (std::fgets(buf, sizeof buf, p)) {
      std::string line(buf);
      if (!line.empty() && line.back() == '\n') line.pop_back();
      std::istringstream in(line);
      std::string what, set;
      in >> what >> set;
      if (what == "FILE") {
        // The path is cut from the line by position, not read as a word, so spaces in it survive.
        // For "FILE series /tmp/a" the offset is 4 + 6 + 2 = 12.
        const std::string path = line.substr(what.size() + set.size() + 2);
        File_Set& s = sets[set];
        std::ifstream f(path, std::ios::binary);
        s.images.emplace_back(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
        s.paths.push_back(path);
      } else if (what == "TIME") {
        std::string kind, source;
        double seconds = 0;
        in >> kind >> source >> seconds;
        // The same key Parse builds, such as "series header memory".
        peer[set + " " + kind + " " + source].seconds_per_file = seconds;
      }
    }
    // pclose waits for the script and answers its exit status. Sets already loaded stay usable:
    // Parse shows this text only when its own set is missing or empty.
    if (pclose(p) != 0 || sets.empty()) problem = "the pydicom peer failed (is python3-pydicom installed?)";
  }
};

// Built on the first call, which runs the peer, and destroyed at exit, which removes the temporary
// directory.
Bench_Data& Data() {
  static Bench_Data data;
  return data;
}

int Quiet(Message_Owner, int, const char*) { return 0; }

void Setup_Library() {
  // Parse calls this on each run, and the flag limits the setup to the first.
  static bool done = false;
  if (done) return;
  done = true;
  // Warnings about odd sample files are not what is measured.
  User_Error_Fct = Quiet;
  (void)DICOM_Module_Setup(nullptr, DICOMLIB_TABLES_SOURCE_DIR);
}

// --- The closing table ------------------------------------------------------------

struct Row {
  // Both times are in seconds per file; Print_Rows turns them into microseconds.
  std::size_t files;
  double ours;
  double peer;
};
// The map sorts by key, so the table comes out in alphabetical order, not in the order of the
// runs.
std::map<std::string, Row>& Rows() {
  static std::map<std::string, Row> rows;
  return rows;
}

void Print_Rows() {
  if (Rows().empty()) return;
  std::printf("\nDICOM parse, time per file (pydicom measured in the same run):\n");
  std::printf("  %-28s %6s %14s %14s %10s\n", "set kind source", "files", "ours (us)", "pydicom (us)", "x faster");
  for (const auto& [name, r] : Rows())
    std::printf("  %-28s %6zu %14.2f %14.2f %10.1f\n", name.c_str(), r.files, r.ours * 1e6, r.peer * 1e6,
                r.ours > 0 ? r.peer / r.ours : 0.0);
}

// --- The benchmarks ----------------------------------------------------------------

enum class Kind { Header, Full };
enum class Source { Memory, Disk };

void Parse(benchmark::State& state, const char* set_name, Kind kind, Source source) {
  Setup_Library();
  // The first call makes the files and runs the peer. It stands before the timed loop, so none of
  // that counts.
  Bench_Data& data = Data();
  const auto it = data.sets.find(set_name);
  if (it == data.sets.end() || it->second.paths.empty()) {
    state.SkipWithError(data.problem.empty() ? "no files in this set" : data.problem.c_str());
    return;
  }
  const File_Set& set = it->second;
  const uint32_t keep = kind == Kind::Header ? Header_Keep : 0;
  // Counts the reads that gave a tree. Divided by the iterations it becomes the files read per
  // pass, to be held against the files counter.
  std::size_t read = 0;
  // The ratio to the peer needs seconds per file within this function, so a clock of its own
  // brackets the loop.
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    for (std::size_t i = 0; i < set.paths.size(); ++i) {
      // A fresh root for each file, reset before the read fills it. The reset and the delete after
      // the read are part of the measured time.
      DICOM_Root root;
      DICOM_Attribute_Sequence_Reset(nullptr, &root);
      int complete = 0;
      DICOM_List* tree =
          source == Source::Memory
              ? DICOM_Attribute_Read_Image(nullptr, &root, set.images[i].data(), set.images[i].size(), keep, &complete)
              : DICOM_Attribute_Read_File(nullptr, &root, set.paths[i].c_str(), keep, &complete);
      read += tree != nullptr;
      benchmark::DoNotOptimize(tree);
      (void)DICOM_Attribute_Delete(&root, &tree, 0xFFFF, 0xFFFF);
    }
  }
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // Ten iterations over 300 files make 3000 files, and elapsed is divided by that.
  const double files = static_cast<double>(state.iterations()) * static_cast<double>(set.paths.size());
  const double ours = files > 0 ? elapsed / files : 0;
  const std::string key = std::string(set_name) + (kind == Kind::Header ? " header" : " full") +
                          (source == Source::Memory ? " memory" : " disk");
  const double peer = data.peer.count(key) ? data.peer.at(key).seconds_per_file : 0;
  state.SetItemsProcessed(static_cast<int64_t>(files));
  state.counters["files"] = static_cast<double>(set.paths.size());
  state.counters["read"] = static_cast<double>(read) / static_cast<double>(state.iterations());
  // The rate is files per second, and the invert flag turns it into seconds per file: 3000 files
  // in 1.5 s show as 0.5 ms.
  state.counters["per_file"] = benchmark::Counter(files, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["pydicom_per_file"] = peer;
  state.counters["x_pydicom"] = ours > 0 ? peer / ours : 0;
  // The last run of a benchmark is the one the library reports.
  Rows()[key] = Row{set.paths.size(), ours, peer};
  // Registered once, and only after Rows has built its map above. Exit handlers and static
  // destructors run in reverse order, so the table is printed while the map still exists;
  // registering earlier would reverse that.
  static const bool printer = std::atexit(Print_Rows) == 0;
  (void)printer;
}

// Real time is used because a read from disk also waits, which processor time would not show.
BENCHMARK_CAPTURE(Parse, pydicom_header_memory, "pydicom", Kind::Header, Source::Memory)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Parse, pydicom_full_memory, "pydicom", Kind::Full, Source::Memory)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Parse, pydicom_header_disk, "pydicom", Kind::Header, Source::Disk)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Parse, pydicom_full_disk, "pydicom", Kind::Full, Source::Disk)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Parse, series_header_memory, "series", Kind::Header, Source::Memory)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Parse, series_full_memory, "series", Kind::Full, Source::Memory)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Parse, series_header_disk, "series", Kind::Header, Source::Disk)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Parse, series_full_disk, "series", Kind::Full, Source::Disk)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
