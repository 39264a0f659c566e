// Format detection by name and by content.
#include "imgconv/core/format_detect.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <strings.h>
#include <string>
#include <sys/stat.h>

#include "support/dicomlib/element.h"
#include "support/utilcore/error_text.h"
#include "support/utilcore/fields.h"
#include "imgconv/core/byte_source.h"
#include "support/utilcore/file_status.h"
#include "support/utilcore/generic_name.h"
#include "support/utilcore/messages.h"

namespace {

constexpr char Source_Name[] = "conv_format_get";

std::atomic<Kest_Format_Probe_Fct> Probe_NEMA{nullptr};
std::atomic<Kest_Format_Probe_Fct> Probe_TIFF{nullptr};

Kest_Format_Probe_Fct Nema_Probe() {
  Kest_Format_Probe_Fct probe = Probe_NEMA.load();
  return probe != nullptr ? probe : &Kest_Format_Probe_Preamble;
}

// Set once the "still in development" warning was given; never reset. Atomic
// so that two threads detecting at once print it once between them.
std::atomic<uint8_t> Warning_Given{0};

void Development_Warning(Win_Handle window, const char* what) {
  if (Warning_Given.exchange(1) != 0) return;
  Error_Fct(window, Flag_Error_Warning, "    \xF1\x05WARNING:\x02%s", what);
  Error_Fct(window, Flag_Error_Warning,
            "    \xF1\x02\t\t\t If you notice any problems please contact Kestrovane.");
}

// The bytes under test: a file (opened on demand) or a stream.
class Source {
 public:
  Source(Win_Handle window, int stream_size, const char* input)
      : window_(window), input_(input != nullptr ? input : "") {
    if (stream_size != 0) {
      stream_ = true;
      size_ = stream_size;
      slot_ = File_Work_File_Open(stream_size > 0 ? static_cast<uint32_t>(stream_size) : 0u);
      if (stream_size > 0) bytes_ = Byte_Source::Memory(input_, static_cast<uint64_t>(stream_size));
    }
  }
  Source(const Source&) = delete;
  Source& operator=(const Source&) = delete;

  bool stream() const { return stream_; }
  int64_t size() const { return size_; }

  // Opens `path` (the input when NULL; its size is then the input's size);
  // 0 after the open-failure lines.
  int Open(int line, const char* path = nullptr) {
    Close();
    const char* name = path != nullptr ? path : input_;
    int err = 0;
    bytes_ = Byte_Source_Open(name, &err);
    if (bytes_ != nullptr) {
      if (path == nullptr) size_ = static_cast<int64_t>(bytes_->size());
      return 1;
    }
    Error_Fct(window_, 11, "file:%s line:%d", Source_Name, line);
    Error_Fct(window_, 2, "\xF1\x04" "ERROR:\x02 Unable to open file");
    Error_Fct(window_, 2, "%s", Error_Perror(err));
    Error_Fct(window_, 2, "file: (%s)", name);
    return 0;
  }
  void Close() {
    if (!stream_) bytes_.reset();
  }

  // Reads n bytes at offset o into buf. For a file: 0 after the failure
  // lines. For a stream: bounded by its length (0 when the bytes lie past it).
  int Read(int64_t o, size_t n, uint8_t* buf, int line, const char* name = nullptr) {
    int err = 0;
    if (bytes_ == nullptr) return 0;
    if (o >= 0 && bytes_->Read_At(static_cast<uint64_t>(o), buf, n, &err)) {
      if (slot_ >= 0) File_Work_File_Pos[slot_] = static_cast<int32_t>(o + static_cast<int64_t>(n));
      return 1;
    }
    if (stream_) return 0;
    const char* shown = name != nullptr ? name : input_;
    Error_Fct(window_, 11, "file:%s line:%d", Source_Name, line);
    if (err != 0) {
      Error_Fct(window_, 2, "Error reading file %s", shown);
      Error_Fct(window_, 2, "%s", Error_Perror(err));
      return 0;
    }
    const uint64_t have = o < 0 || static_cast<uint64_t>(o) >= bytes_->size()
                              ? 0
                              : bytes_->size() - static_cast<uint64_t>(o);
    Error_Fct(window_, 2, "End of File while reading: (%d /vs/ %d) (%s)",
              static_cast<int>(have < n ? have : n), static_cast<int>(n), shown);
    return 0;
  }

  int Probe(Kest_Format_Probe_Fct probe) {
    if (probe == nullptr || bytes_ == nullptr) return 0;
    return probe(window_, *bytes_, stream_ ? slot_ : -1);
  }

 private:
  Win_Handle window_;
  const char* input_;
  bool stream_ = false;
  int64_t size_ = 0;
  int slot_ = -1;
  std::shared_ptr<Byte_Source> bytes_;
};

// Byte-for-byte comparison of `text` at offset `at` of `buf` (`len` bytes);
// false when the text would not lie within them.
bool At(const uint8_t* buf, size_t len, int64_t at, const char* text, size_t n = 0) {
  if (n == 0) n = std::strlen(text);
  if (at < 0 || static_cast<uint64_t>(at) + n > len) return false;
  return std::memcmp(buf + at, text, n) == 0;
}

bool Bytes(const uint8_t* buf, size_t len, int64_t at, std::initializer_list<uint8_t> bytes) {
  if (at < 0 || static_cast<uint64_t>(at) + bytes.size() > len) return false;
  size_t i = 0;
  for (uint8_t b : bytes)
    if (buf[at + static_cast<int64_t>(i++)] != b) return false;
  return true;
}

// A C-string search of `text` in buf[from..len), ending at the first zero
// byte or at `len`, whichever comes first (the buffer need not hold a zero).
bool Find(const uint8_t* buf, size_t len, const char* text, size_t from = 0) {
  size_t end = from;
  while (end < len && buf[end] != 0) ++end;
  const size_t n = std::strlen(text);
  if (n == 0) return true;
  for (size_t i = from; i + n <= end; ++i)
    if (std::memcmp(buf + i, text, n) == 0) return true;
  return false;
}

bool Ext_Is(const char* ext, const char* wanted) { return strcasecmp(ext, wanted) == 0; }

// The zero test of the 74 leading bytes shared by two steps.
bool Zero_Test(const uint8_t* b) {
  for (int i : {24, 25, 50, 51, 58, 59, 64, 65, 70, 71})
    if (b[i] != 0) return false;
  return true;
}

// 120 (plain TIFF) of a file becomes 113 beside a calibration companion and
// a study file in the parent folder.
int Tiff_Companion(int id, const char* folder, const char* name) {
  if (id != 120) return id;
  if (Is_File(folder, name, ".cal") && Is_File(folder, "../", "study.dat")) return 113;
  return id;
}

// The file name parts; empty for a stream.
struct Name_Parts {
  char folder[Generic_Name_Max] = "";
  char name[Generic_Name_Max] = "";
  char ext[Generic_Name_Max] = "";
};

// The name tests. -1: no decision; otherwise the result.
int Name_Tests(Win_Handle window, Source& src, const Name_Parts& parts) {
  uint8_t b[32] = {};
  const char* ext = parts.ext;
  if (Ext_Is(ext, ".dcm")) {
    if (!src.Open(__LINE__)) return 0;
    const int id = src.Probe(Nema_Probe());
    src.Close();
    if (id != 0) return id;
  } else if (Ext_Is(ext, ".tif")) {
    if (!src.Open(__LINE__)) return 0;
    int id = src.Probe(Probe_TIFF.load());
    src.Close();
    if (id != 0) return Tiff_Companion(id, parts.folder, parts.name);
  } else if (Ext_Is(ext, ".jpg")) {
    if (!src.Open(__LINE__)) return 0;
    const int ok = src.Read(0, 10, b, __LINE__);
    src.Close();
    if (!ok) return 0;
    if (Bytes(b, 10, 0, {0xFF, 0xD8, 0xFF})) return 123;
    if (Bytes(b, 10, 0, {0xFF, 0x4F, 0xFF, 0x51})) return 125;
    if (Bytes(b, 10, 0, {0, 0, 0, 0x0C}) && At(b, 10, 4, "jP  ")) return 124;
  } else if (Ext_Is(ext, ".bmp") || Ext_Is(ext, ".gif") || Ext_Is(ext, ".png")) {
    if (!src.Open(__LINE__)) return 0;
    const int ok = src.Read(0, 8, b, __LINE__);
    src.Close();
    if (!ok) return 0;
    if (Ext_Is(ext, ".bmp") && At(b, 8, 0, "BM")) return 126;
    if (Ext_Is(ext, ".gif") && (At(b, 8, 0, "GIF87a") || At(b, 8, 0, "GIF89a"))) return 122;
    if (Ext_Is(ext, ".png") && Bytes(b, 8, 0, {0x89, 0x50, 0x4E, 0x47})) return 128;
  } else if (Ext_Is(ext, ".mvl")) {
    if (!src.Open(__LINE__)) return 0;
    if (src.size() > 1044) {
      if (!src.Read(1024, 20, b, __LINE__)) return 0;
      if (Bytes(b, 20, 0, {0x52, 0, 0x6F, 0, 0x6F, 0, 0x74, 0})) return 117;
    }
    if (src.size() > 17953) {
      if (!src.Read(0, 1, b, __LINE__)) return 0;
      const int64_t at = 17745 + 4 * static_cast<int64_t>(b[0]);
      if (!src.Read(at, 8, b, __LINE__)) return 0;
      if (At(b, 8, 0, "Medison", 8)) return 116;
    }
    src.Close();
  }
  if (std::strncmp(parts.name, "XA", 2) == 0 && Is_File(parts.folder, "ARCHIVE", ".PAT")) {
    const std::string archive = std::string(parts.folder) + "ARCHIVE.PAT";
    if (!src.Open(__LINE__, archive.c_str())) return 0;
    const int ok = src.Read(0, 4, b, __LINE__, archive.c_str());
    src.Close();
    if (!ok) return 0;
    if (At(b, 4, 0, "1.0", 4) || At(b, 4, 0, "2.0", 4)) return 119;
  }
  (void)window;
  return -1;
}

// The content tests, with the source open. Returns the result.
int Content_Tests(Win_Handle window, Source& src, const Name_Parts& parts) {
  const int64_t size = src.size();
  const bool file = !src.stream();
  if (size < 80) return 1;
  uint8_t h[80];
  if (!src.Read(0, 80, h, __LINE__)) return 0;
  constexpr size_t H = sizeof(h);

  if (Find(h, H, "RAW_DATA")) return 4;
  if (Find(h, H, "MATERIALISE_IMAGE_FILE")) return 106;
  if (At(h, H, 0, "adac01")) {
    Development_Warning(window, " ADAC format is still in development.");
    return 137;
  }
  if (At(h, H, 0, "ATLI")) return 7;
  if (Bytes(h, H, 0, {0x89, 0x50, 0x4E, 0x47})) return 128;
  if (At(h, H, 0, "BM")) return 126;
  if (At(h, H, 0, "GIF87a") || At(h, H, 0, "GIF89a")) return 122;
  if (At(h, H, 2, "!IND")) return 84;
  if (At(h, H, 0, "INTERFILE") || At(h, H, 1, "INTERFILE")) return 91;
  if (At(h, H, 0, "9800")) return 16;
  if (At(h, H, 0, "MRH1")) return 71;
  if (At(h, H, 0, "JUSTFF")) {
    Development_Warning(window, " JUSTFF format is still in development.");
    return 72;
  }
  if (Find(h, H, "x:") && Find(h, H, "y:") && Find(h, H, "type:")) return 5;
  if (Find(h, H, "##TITLE")) return 9;
  if (At(h, H, 0, "KRETZFILE 1.0   ")) return 115;
  if (At(h, H, 4, "lumisys")) {
    if (h[3] == 0xEE) return 32;
    if (h[3] == 0x63) return 33;
  }
  if (At(h, H, 0, "t11 = ") || At(h, H, 0, "dl1 = ") || At(h, H, 0, "ncaara")) return 64;
  if (h[0] == 'I') {
    if (h[1] == 'f' && h[2] == 0) return 81;
  } else if (h[0] == 0) {
    if (Bytes(h, H, 0, {0, 0, 0, 0, 0x01, 0x30, 0x91, 0x94, 0, 0, 0, 0, 0, 0, 0, 0})) {
      if (size == 1050072 || (file && strcasecmp(parts.name, "header") == 0)) return 2;
      return 118;
    }
  }
  if (At(h, H, 0, "TABLE:PATIENT\n", 14)) return 30;
  if (At(h, H, 0, "DIMA") && h[4] == 0x02) return 119;
  if (At(h, H, 0, "GEMS PET", 8)) return 135;
  if (At(h, H, 0, "# AVS field fi")) return 133;
  if (At(h, H, 0, "MATRIX7")) return 136;
  if (At(h, H, 0, "3DVolume {")) return 132;
  if (At(h, H, 0, "NUCM")) return 1;
  if (At(h, H, 0, "VF") || At(h, H, 0, "FV")) {
    Development_Warning(window, " Thosiba \"VF\" format is still in development.");
    return 67;
  }
  if (h[38] == 'r') {
    for (int order : {1, 0}) {
      const int32_t extents = Get_Int(order, h + 32);
      const int32_t first = Get_Int(order, h);
      if ((extents == 0 || (extents >= 14336 && extents <= 18432)) &&
          static_cast<int64_t>(first) == size)
        return order == 1 ? 104 : 105;
    }
  }
  if (Bytes(h, H, 0, {5, 0, 0, 0}) &&
      (Bytes(h, H, 4, {0x49, 0x06, 0, 0}) || Bytes(h, H, 4, {0xF9, 0x05, 0, 0}))) {
    Development_Warning(window, " pQCT format is still in development.");
    return 86;
  }
  if (At(h, H, 0, ">>> ")) return 260;
  if (Bytes(h, H, 0, {0x11, 0, 0, 0}) && At(h, H, 4, "JmVolumeVersion")) return 79;
  if (Bytes(h, H, 0, {0xEF, 0xBB, 0xBF}) && At(h, H, 3, "<?xm") && Find(h, H, "<Panorama"))
    return 2;
  if (Bytes(h, H, 0, {0x1F, 0x8B, 0x08}) && (!file || std::strstr(parts.name, "_vol_") != nullptr))
    return 78;
  // Byte 12 is a signed offset from 18; only offsets that keep the five
  // bytes inside the header can match.
  if (At(h, H, 18 + static_cast<int64_t>(static_cast<int8_t>(h[12])), "scan_")) return 150;

  if (size < 512) return 1;
  if (At(h, H, 0, "!STD")) return 14;
  if (At(h, H, 7, "Sytec")) return 15;
  if (At(h, H, 0, "PAPYRUS")) return 101;
  if (Bytes(h, H, 0, {0xCE, 0xFA})) return 62;
  {
    const int id = src.Probe(Nema_Probe());
    if (id != 0) return id;
  }
  if (!src.Read(0, 80, h, __LINE__)) return 0;
  if (Bytes(h, H, 0, {0x49, 0x49, 0x2A, 0}) || Bytes(h, H, 0, {0x4D, 0x4D, 0})) {
    const int id = src.Probe(Probe_TIFF.load());
    if (id != 0) return file ? Tiff_Companion(id, parts.folder, parts.name) : id;
  }
  if (Bytes(h, H, 0, {0xFF, 0xD8, 0xFF})) return 123;
  uint8_t t[301] = {};
  constexpr size_t T = 300;
  if (Bytes(h, H, 0, {0xFF, 0x4F, 0xFF, 0x51})) {
    if (!src.Read(0, T, t, __LINE__)) return 0;
    if (At(t, T, 86, "Pegasus Imaging ")) return 95;
    return 125;
  }
  if (Bytes(h, H, 0, {0, 0, 0, 0x0C}) && At(h, H, 4, "jP  ")) return 124;
  if (At(h, H, 0, "IMGF")) return 12;

  if (!src.Read(0, T, t, __LINE__)) return 0;
  t[T] = 0;
  for (int o = 96; o <= 254; o += 2) {
    if (At(t, T, o, "SIENET")) return 45;
    if (At(t, T, o, "ISNETE")) return 46;
  }
  if (At(t, T, 0, "HDL1")) {
    const uint8_t c = t[112];
    return (c == 'A' || c == 'I' || c == 'P' || c == 'R') ? 65 : 70;
  }
  if (Find(t, T, "dbrec") && Find(t, T, "rdb  ")) return 80;
  if (At(t, T, 96, "SIEMENS")) return Find(t, T, "SOMATOM AR", 280) ? 54 : 57;
  if (At(t, T, 0, "SIEMENS DATA SET")) return 53;
  if (At(t, T, 1, "Somatom_SF")) {
    Error_Fct(window, Flag_Error_Report, "You have a \"Somatom SF\" image");
    Error_Fct(window, Flag_Error_Report, "Please contact Kestrovane for more");
    Error_Fct(window, Flag_Error_Report, "information on decoding your image.");
    return 1;
  }
  if (Find(t, T, "*storage")) return 108;
  if (t[82] == '-' && t[85] == '-' && t[90] == ':' && t[93] == ':' && At(t, T, 112, "TR=") &&
      At(t, T, 120, "TE="))
    return 77;
  {
    const int32_t a = Get_Int(0, t), b = Get_Int(0, t + 4), c = Get_Int(0, t + 8);
    if (a >= 17 && a <= 511 && b >= 17 && b <= 511 && c >= 1 && c <= 511 && t[109] == 0x0C &&
        t[18] <= 6)
      return 82;
  }
  if (At(t, T, 257, "ustar  ", 8)) return 6;

  uint8_t w[256];
  if (size < 514) return 1;
  if (!src.Read(512, 2, w, __LINE__)) return 0;
  if (w[0] == 0x80 && w[1] == 0x80) {
    if (!src.Read(0, 74, w, __LINE__)) return 0;
    if (Zero_Test(w)) return 75;
  }
  if (size < 520) return 1;
  if (!src.Read(512, 8, w, __LINE__)) return 0;
  if (At(w, 8, 0, "SOMATOM")) return 55;
  if (size < 528) return 1;
  if (!src.Read(0, 12, w, __LINE__)) return 0;
  if ((w[8] == 'P' || w[8] == 'p') && (w[9] == 'D' || w[9] == 'd') && w[10] == 0 && w[11] == 0) {
    if (!src.Read(512, 16, w, __LINE__)) return 0;
    if (w[4] == '-' && w[8] == '-') return 68;
  }
  if (size < 560) return 1;
  if (!src.Read(512, 48, w, __LINE__)) return 0;
  {
    bool records = true;
    for (int r = 0; r < 4 && records; ++r) {
      const uint8_t* q = w + 12 * r;
      records = q[0] >= 'A' && q[0] <= 'Z' && q[6] == 0 && (q[7] == 'B' || q[7] == 'F' || q[7] == 'I');
    }
    if (At(w, 48, 0, "IFHLEN") || records) return 85;
  }
  if (size < 676) return 1;
  if (!src.Read(664, 12, w, __LINE__)) return 0;
  if (At(w, 12, 0, "SOMATOM PLUS")) return 52;
  if (size < 1044) return 1;
  if (!src.Read(1024, 20, w, __LINE__)) return 0;
  if (Bytes(w, 20, 0, {0x52, 0, 0x6F, 0, 0x6F, 0, 0x74, 0})) return 117;
  if (size < 1492) return 1;
  if (!src.Read(1490, 2, w, __LINE__)) return 0;
  if (At(w, 2, 0, "ZZ")) return 112;
  if (size < 1538) return 1;
  if (!src.Read(1536, 2, w, __LINE__)) return 0;
  if (w[0] == 0x80 && w[1] == 0x80) {
    if (!src.Read(0, 74, w, __LINE__)) return 0;
    if (Zero_Test(w)) return 75;
  }
  if (size < 2568) return 1;
  if (!src.Read(2560, 8, w, __LINE__)) return 0;
  if (At(w, 8, 0, "SOMATOM")) return 56;
  if (size < 3086) return 1;
  if (!src.Read(3072, 14, w, __LINE__)) return 0;
  if (At(w, 14, 0, "STUDY HEAD")) return 10;
  if (size < 3328) return 1;
  if (!src.Read(3072, 256, w, __LINE__)) return 0;
  for (int o = 0; o <= 251; ++o)
    if (At(w, 256, o, "IMGF")) return 12;
  if (!src.Read(0, 1, w, __LINE__)) return 0;
  const int64_t at = 17745 + 4 * static_cast<int64_t>(w[0]);
  if (size < at + 8) return 1;
  if (!src.Read(at, 8, w, __LINE__)) return 0;
  if (At(w, 8, 0, "Medison", 8)) return 116;
  Error_Fct(window, 12, "--> no known format");
  return 1;
}

}  // namespace

void Kest_Format_Set_Probe_NEMA(Kest_Format_Probe_Fct probe) { Probe_NEMA.store(probe); }
void Kest_Format_Set_Probe_TIFF(Kest_Format_Probe_Fct probe) { Probe_TIFF.store(probe); }

int Kest_Format_Probe_Preamble(Win_Handle, Byte_Source& bytes, int) {
  for (uint64_t at : {128u, 256u}) {
    uint8_t b[4];
    if (!bytes.Read_At(at, b, 4, nullptr)) break;
    if (std::memcmp(b, "DICM", 4) == 0) return 25;
  }
  return 0;
}

int Kest_Image_Format_Get(Win_Handle window, int stream_size, const char* input) {
  Error_Fct(window, 12, "in Kest_Image_Format_Get(stream:%d,file:%s)", stream_size,
            stream_size == 0 && input != nullptr ? input : "");
  Error_Fct(window, 12, stream_size == 0 ? "--> input is a file" : "--> input is a data stream");
  if (input == nullptr) {
    if (stream_size != 0) return 1;
    Source none(window, 0, "");
    none.Open(__LINE__);
    return 0;
  }
  Source src(window, stream_size, input);
  Name_Parts parts;
  if (!src.stream()) {
    Get_Generic_Name(input, parts.folder, parts.name, parts.ext);
    const int named = Name_Tests(window, src, parts);
    if (named >= 0) return named;
    if (!src.Open(__LINE__)) return 0;
  }
  return Content_Tests(window, src, parts);
}
