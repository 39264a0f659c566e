// Toshiba VF files: a small database of blocks. Typed attribute blocks ("VF")
// form a tree of patient, study, series and image levels whose links name
// the pixels; directory blocks ("AA") name data blocks; long unknown
// stretches may be raw images. The file is read whole and every block,
// record and value is addressed inside it. A companion patient database in
// the parent folder adds patient and study texts first.
//
// All work state lives in one read (Vf_Read): nothing carries from one file
// to the next, the raw-image switch included.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "imgconv/core/image_names.h"
#include "imgconv/core/header_read.h"
#include "imgconv/core/image_record.h"
#include "imgconv/readers/reader_companion.h"
#include "imgconv/readers/reader_dates.h"
#include "imgconv/readers/reader_fields.h"
#include "imgconv/readers/reader_input.h"
#include "imgconv/readers/vendor_readers.h"
#include "support/dicomlib/lists.h"
#include "support/dicomlib/values.h"
#include "support/utilcore/file_status.h"
#include "support/utilcore/memory_error.h"
#include "support/dicomlib/element.h"
#include "support/utilcore/messages.h"

namespace {

constexpr char Toshiba_VF_Module[] = "local_Toshiba_VF";
// When the word at a VF block's declared end holds this mark, a chain of 16-byte trailer entries
// follows and Vf_Block_End walks it, so the block is longer than its header states.
constexpr uint32_t Trailer_Mark = 0xFFFFF002u;
constexpr uint32_t Directory_Mark = 0x01000719u;
// An image link with exactly this offset, met while the raw switch is off, sends the read to a
// separate numbered data file instead of this one.
constexpr uint32_t Data_File_Offset = 0xC000u;
// A gap must be larger than this to count as a possible raw image; one of exactly 32768 bytes
// stays a plain gap.
constexpr std::size_t Raw_Stretch = 32768;
constexpr std::size_t Max_Text = 1023;
// Tied to the 512-byte cap in Decode: 512 / 4 = 128 values fill the arrays exactly. Raising the
// cap without raising this would write past them.
constexpr int Max_Values = 128;
// Deeper trees are not walked: each level costs stack, and no file of the
// format nests more than a handful of levels.
constexpr int Max_Depth = 64;

constexpr char First_Bytes[] = "    " STYLE_WARNING " first 2 bytes should be \"VF\" or \"FV\"";
constexpr char Raw_Data[] = STYLE_WARNING " Not an image: *** Raw Data *** ";
constexpr char Problems[] = STYLE_WARNING " Problems with this file!";
constexpr char Part_Of[] = STYLE_WARNING " Multi-part file format!";
constexpr char Part_Of_2[] = "    " STYLE_BOLD " This file (" STYLE_BLUE "%s" STYLE_BLACK "), shoul already";
constexpr char Part_Of_3[] = "    " STYLE_BOLD " be included in file: " STYLE_BLUE "%s";
constexpr char Unable_Data_File[] = STYLE_WARNING " Unable to open: " STYLE_BLUE "%s";
constexpr char Too_Deep[] = STYLE_WARNING " Blocks nested deeper than %d levels are not read [%08X]";

// Vf and Aa blocks are recognised by their headers, Data blocks are named by the entries of an Aa
// directory, and Gap is whatever lies between. A long Gap is turned into Raw once the scan is
// over.
enum class Kind { Gap, Vf, Aa, Raw, Data };

// One stretch of the file, as byte offset and length. Vf_Read::blocks keeps these sorted by start,
// which the binary search in Find_Block relies on.
struct Vf_Block {
  Kind kind;
  uint32_t start, size;
  // Set as soon as the tree walk enters the block, before its records are read, so a link that
  // leads back to it cannot recurse without end.
  bool analysed = false;
  // Set when an image link names the block; the last pass then passes it over, so the same pixels
  // are not added again as a raw image.
  bool used = false;
};

const char* Kind_Text(Kind k) {
  switch (k) {
    case Kind::Gap: return "--";
    case Kind::Vf: return "VF";
    case Kind::Aa: return "AA";
    case Kind::Raw: return "II";
    case Kind::Data: return "BB";
  }
  return "??";
}

// The values one attribute record decodes into; what a record does not
// decode keeps the earlier contents.
struct Values {
  std::string text;
  int32_t i[Max_Values] = {};
  float f[Max_Values] = {};
};

// The state shared by the whole read. Attributes met during the tree walk are stored here, and an
// image link later copies the current values into a record, so an attribute acts on the images
// that follow it until it is overwritten.
struct Vf_Read {
  Vf_Read(Message_Owner win, Kest_Image** l) : window(win), list(l) {}
  Message_Owner window;
  // Growing the list goes through this member and may replace it, so code that runs after the
  // first image must use it and not the pointer the caller passed in.
  Kest_Image** list;
  Header_Block file;  // the whole file, in its byte order
  std::vector<Vf_Block> blocks;
  bool failed = false;  // a memory failure: the read ends

  // Taken from a marker record of code 10 and used when a long raw stretch has to be split into
  // equal images.
  uint16_t images_in_series = 0;
  int index = 0;  // the record the next image fills
  int series_num = 1;
  int image_num = 1;
  // True lets the last pass turn raw stretches into images. False disables that and lets an image
  // link at Data_File_Offset switch to the external data file.
  bool raw_switch = true;
  // Once set, offsets and lengths of image links are checked against data_size instead of this
  // file's size. It is cleared before each block that starts a new tree.
  bool data_file = false;
  std::string data_path;
  uint64_t data_size = 0;
  int data_number = 0;
  // x and y are the in-plane directions and z is a third direction that stands in when y is
  // missing. p is the position, scaled by 1000 when stored.
  Vector_4 x, y, z, p;
  float d = 0.0f, thickness = 0.0f, fov_h = 0.0f, fov_v = 0.0f;
  int64_t series_date = 0;
  int rows = 0, columns = 0;
  std::string description, comment;

  uint32_t size() const { return static_cast<uint32_t>(file.size()); }
  // Counts up to the terminating null pointer, so the result is also the index of that terminator.
  int Count() const {
    int n = 0;
    while (list[n] != nullptr) ++n;
    return n;
  }
};

// The value type of a type word: its low 16 bits, their bytes swapped in a
// little-endian file.
uint16_t Value_Type(const Vf_Read& w, uint32_t word) {
  // The swap lets both byte orders share one set of type codes. For example, 0xFF002400 in a
  // little-endian file has the low half 0x2400, which becomes 0x0024 = 36; 0x00FF0024 in a
  // big-endian file gives 36 directly.
  const uint16_t t = static_cast<uint16_t>(word & 0xFFFF);
  return w.file.order() == 0 ? static_cast<uint16_t>((t >> 8) | (t << 8)) : t;
}

// Accepts the marker word in either byte arrangement, so callers can pass the word as read without
// first going through Value_Type.
bool Is_Marker(uint32_t word) { return word == 0x00FF0024u || word == 0xFF002400u; }

// Inserts after blocks with the same start, which keeps the list sorted and leaves the earliest
// added of equal starts in front; that one is what Find_Block returns. Insertion can move the
// elements, so pointers to blocks may be kept only after the scan is complete.
void Add_Block(Vf_Read& w, Kind kind, uint32_t start, uint32_t size) {
  const auto at = std::upper_bound(w.blocks.begin(), w.blocks.end(), start,
                                   [](uint32_t s, const Vf_Block& b) { return s < b.start; });
  w.blocks.insert(at, Vf_Block{kind, start, size});
}

// ---------------------------------------------------------------------------
// Block scan.

// The end of the VF block at s: its declared length, or past its trailer.
uint64_t Vf_Block_End(Vf_Read& w, uint32_t s) {
  // The 16-bit length at byte 14 counts from the block's start. The sum is made in 64 bits so that
  // a block near the top of the 32-bit range does not wrap.
  const uint64_t end = static_cast<uint64_t>(s) + w.file.UShort(s + 14);
  if (!w.file.Has(end, 4) || w.file.UInt(end) != Trailer_Mark) return std::min<uint64_t>(end, w.size());
  uint64_t at = end;
  while (w.file.Has(at, 16)) {
    // The last word of a trailer entry is the offset, from the block's start, of the next entry,
    // and zero ends the chain. Entries are expected back to back: a different offset is reported,
    // but the walk still moves on by 16 bytes, which guarantees that it ends.
    const uint32_t next = w.file.UInt(at + 12);
    if (next == 0) return at + 16;
    if (static_cast<uint64_t>(s) + next != at + 16)
      Error_Fct(w.window, Level_Warning, "mismatch at offset:0x%08X", static_cast<unsigned>(at));
    at += 16;
  }
  return w.size();
}

// The raw-image switch from the marker records of code 5 of the first block.
void Read_Raw_Switch(Vf_Read& w, uint32_t s) {
  // The words at bytes 8 and 10 bound the 16-byte attribute records, relative to the block. Each
  // record holds an id, a type word, a length and a value or offset; the low byte of the id is the
  // code of a marker record.
  const uint64_t a = s + static_cast<uint64_t>(w.file.UShort(s + 8));
  const uint64_t b = s + static_cast<uint64_t>(w.file.UShort(s + 10));
  for (uint64_t r = a; r + 16 <= b && w.file.Has(r, 16); r += 16)
    if (Is_Marker(w.file.UInt(r + 4)) && (w.file.UInt(r) & 0xFF) == 5) w.raw_switch = w.file.UInt(r + 12) == 0;
}

// The number of entries of a valid AA directory at s, else 0.
uint32_t Directory_Entries(const Vf_Read& w, uint32_t s) {
  // The directory's entries are 16 bytes each and start 32 bytes into the block. The last words of
  // the first three entries hold the total count, the used count and a third count.
  const uint64_t h = static_cast<uint64_t>(s) + 32;
  if (!w.file.Has(h, 48)) return 0;
  const uint64_t n = w.file.UInt(h + 12);
  const uint64_t used = w.file.UInt(h + 28);
  const uint64_t third = w.file.UInt(h + 44);
  // The total must equal the other two counts plus the three entries that hold the counts: 5 used
  // and 10 in the third count need a total of 18. This check and the room for the whole table keep
  // a chance match of the mark in pixel data from being taken for a directory.
  if (n != used + third + 3 || !w.file.Has(h, 16 * n)) return 0;
  return static_cast<uint32_t>(n);
}

// Records the directory itself and then one Data block for each entry on its chain of used
// entries. It expects n from Directory_Entries, which has already established that the table lies
// inside the file.
void Add_Directory(Vf_Read& w, uint32_t s, uint32_t n) {
  const uint64_t h = static_cast<uint64_t>(s) + 32;
  Error_Fct(w.window, Level_Trace_1, "AA   [%08X] (%d used, for %d bytes)", s, static_cast<int>(w.file.UInt(h + 28)),
            static_cast<int>(w.file.UInt(s + 12)));
  Add_Block(w, Kind::Aa, s, 32 + 16 * n);
  // The chain ends at entry 1; a chain longer than the table loops.
  uint32_t e = w.file.UShort(h + 18);
  for (uint32_t steps = 0; e != 1 && e < n && steps < n; ++steps) {
    // In an entry, the 16-bit word at byte 2 is the index of the next one, the word at byte 4 is
    // the data's start and the word at byte 12 its size. The chain starts from the link in entry 1
    // and returns there at its end.
    const uint64_t entry = h + 16ull * e;
    Add_Block(w, Kind::Data, w.file.UInt(entry + 4), w.file.UInt(entry + 12));
    e = w.file.UShort(entry + 2);
  }
}

// Cuts the file into blocks in one forward pass. At each position it tries a VF header, then an AA
// directory, and otherwise extends the current gap by four bytes. The tree walk needs the finished
// list, since links can point forward as well as back.
void Step_1_Analyse_VF(Vf_Read& w) {
  const uint64_t size = w.size();
  // The two letters as they stand in the file: "VF" when the order is 1 and "FV" when it is 0,
  // compared below byte by byte.
  const uint16_t signature = static_cast<uint16_t>(w.file.order() == 1 ? 0x5646 : 0x4656);
  // The start of the open gap, or -1 while there is none. It is signed so that a gap starting at
  // byte 0 can be told from no gap.
  int64_t gap = -1;
  int per_type[256] = {};
  bool first = true;
  // Stores the open gap as a block ending at `at`; it does nothing when no gap is open, as between
  // two adjoining blocks. It has to run before the block that ends the gap is added.
  auto close_gap = [&](uint64_t at) {
    if (gap < 0) return;
    Error_Fct(w.window, Level_Trace_1, "--   [%08X]", static_cast<unsigned>(gap));
    Add_Block(w, Kind::Gap, static_cast<uint32_t>(gap), static_cast<uint32_t>(at - gap));
    gap = -1;
  };
  uint64_t i = 0;
  while (i + 32 < size) {
    const auto s = static_cast<uint32_t>(i);
    // Two letters alone would match often inside pixel data, so a header must also have a nonzero
    // length and four zero words from byte 16 to 31. The nonzero length also ensures that the scan
    // advances past the block.
    const bool vf = w.file.Byte(i) == (signature >> 8) && w.file.Byte(i + 1) == (signature & 0xFF) &&
                    w.file.UShort(i + 14) != 0 && w.file.UInt(i + 16) == 0 && w.file.UInt(i + 20) == 0 &&
                    w.file.UInt(i + 24) == 0 && w.file.UInt(i + 28) == 0;
    if (vf) {
      const uint64_t end = Vf_Block_End(w, s);
      // The switch is taken from a VF block only if no other VF block or directory came before it;
      // otherwise the default, true, stands.
      if (first) Read_Raw_Switch(w, s);
      first = false;
      close_gap(i);
      const uint8_t type = w.file.Byte(i + 2);
      ++per_type[type];
      Error_Fct(w.window, Level_Trace_1, "VF%02X [%08X]", type, s);
      Add_Block(w, Kind::Vf, s, static_cast<uint32_t>(end - i));
      i = end;
      continue;
    }
    const uint32_t n = w.file.UInt(i + 4) == Directory_Mark ? Directory_Entries(w, s) : 0;
    if (n != 0) {
      first = false;
      close_gap(i);
      Add_Directory(w, s, n);
      i += 32 + 16ull * n;
      continue;
    }
    if (gap < 0) gap = static_cast<int64_t>(i);
    // Blocks after a gap are therefore found at multiples of four bytes from where the gap began.
    i += 4;
  }
  // The stretch after the last block runs to the end of the file.
  close_gap(size);
  for (Vf_Block& b : w.blocks)
    if (b.kind == Kind::Gap && b.size > Raw_Stretch) b.kind = Kind::Raw;
  for (int t = 0; t < 256; ++t)
    if (per_type[t] > 0) Error_Fct(w.window, Level_Trace_1, "%3d VF%02X", per_type[t], t);
}

// Resolves a file offset to the block that starts exactly there; an offset into the middle of a
// block finds nothing. Null is an ordinary result that callers must test. The pointer stays valid
// during the tree walk, because no blocks are added after the scan.
Vf_Block* Find_Block(Vf_Read& w, uint32_t offset) {
  if (offset == 0) return nullptr;
  if (offset > w.list[0]->file_size) {
    Error_Fct(w.window, Level_Trace_1, STYLE_WARNING " next > file_size [%08X]", offset);
    return nullptr;
  }
  const auto at = std::lower_bound(w.blocks.begin(), w.blocks.end(), offset,
                                   [](const Vf_Block& b, uint32_t o) { return b.start < o; });
  if (at != w.blocks.end() && at->start == offset) return &*at;
  Error_Fct(w.window, Level_Trace_1, STYLE_WARNING " Unable to locate block [%08X]", offset);
  return nullptr;
}

// ---------------------------------------------------------------------------
// Width and height of raw images.

int Height_For(int width, uint64_t bytes) {
  // Finds the largest even height whose rows fit into the 16-bit samples, kept between 32 and 514.
  // With width 256 and 131072 bytes there are 65536 samples, and 256 rows fill them exactly. The
  // lower bound holds even when fewer than 32 rows are present.
  int h = 32;
  while (static_cast<uint64_t>(h + 2) * static_cast<uint64_t>(width) <= bytes / 2 && h < 514) h += 2;
  return h;
}

// Guesses the width of an image without a header: at the right width, neighbouring rows line up
// and differ little. Each candidate is scored by the summed differences between adjacent rows, and
// the lowest sum wins. Returns 0 when the scores are too close together to decide.
int Toshiba_VF_Guess_Width(const Vf_Read& w, uint64_t start, uint64_t bytes) {
  uint64_t n = bytes / 2;
  if (n % 2 != 0) --n;
  // 65536 samples are taken as 256 x 256 without a search.
  if (n == 65536) return 256;
  // Half the side of a square image of n samples, made even. For n = 262144, n / 4 is 65536 and
  // its root 256, so the even widths from 256 to 1022 are tried, from half the square's side to
  // just under twice it.
  const int w0 = 2 * (static_cast<int>(std::sqrt(static_cast<float>(n / 4))) / 2);
  auto sample = [&](uint64_t k) { return static_cast<int>(w.file.Short(start + 2 * k)); };
  double smallest = 0.0, largest = 0.0;
  int best = 0;
  bool any = false;
  for (int width = w0; width < 4 * w0; width += 2) {
    // A quarter of the rows at this width. Rows q to 3q, the middle half, are compared, one pair
    // in every eight rows, which leaves out the top and bottom of the image and keeps the search
    // affordable. Too few rows give q = 0 and a sum of 0.
    const uint64_t q = (n / static_cast<uint64_t>(width)) / 4;
    double sum = 0.0;
    for (uint64_t r = q; q > 0 && r < 3 * q; r += 8)
      for (int x = 0; x < width; ++x) {
        const int a = sample(r * width + x);
        const int b = sample((r + 1) * width + x);
        // A pair in which either sample is 254 adds nothing to the sum.
        if (a != 254 && b != 254) sum += std::abs(a - b);
      }
    if (!any || sum < smallest) {
      smallest = sum;
      best = width;
    }
    if (!any || sum > largest) largest = sum;
    any = true;
  }
  Error_Fct(w.window, Level_Trace_1, "x:%d delta:%.4f", best, largest - smallest);
  // The best width counts only if the worst one scored clearly higher. Nearly equal sums mean that
  // no width stands out, as with flat data.
  if (any && largest - smallest > 3000.0) return best;
  Error_Fct(w.window, Level_Trace_1, "min -> x:%d coher:%.4f", best, smallest);
  return 0;
}

// ---------------------------------------------------------------------------
// Images.

// The record the next image fills, the list grown to it when needed.
Kest_Image* Next_Record(Vf_Read& w) {
  // Index 0 uses the record the caller supplied, so the list grows from the second image on. A
  // failed growth sets w.failed, which ends the walk in all its loops; callers just return on
  // null.
  if (w.index > 0 && w.index >= w.Count() && Kest_Image_Header_Adjust_NbSlices(&w.list, w.index + 1) == 0) {
    w.failed = true;
    return nullptr;
  }
  return w.list[w.index];
}

// Gives the record the current series and image number and advances the latter, so images without
// a number attribute of their own are counted on from the last one.
void Number(Vf_Read& w, Kest_Image* r) {
  r->g1.series_num = w.series_num;
  r->g1.image_num = w.image_num++;
}

// Turns the state gathered so far into an image whose pixels are `length` bytes at `offset`, in
// this file or in the external data file. The matrix, directions and position must have been read
// by then, which holds when the walk applies a block's attributes before its links.
void Toshiba_VF_Add_Image(Vf_Read& w, uint32_t offset, uint32_t length) {
  if (!w.raw_switch && offset == Data_File_Offset) {
    w.data_file = true;
    // The input's path with the number from attribute 110 appended, such as ".5": the same form of
    // name from which Part_Number takes a part number.
    w.data_path = std::string(w.list[0]->input) + "." + std::to_string(w.data_number);
    std::error_code ec;
    w.data_size = 0;
    if (!Is_File(w.data_path.c_str()))
      Error_Fct(w.window, Flag_Error_Warning, Unable_Data_File, w.data_path.c_str());
    else
      w.data_size = std::filesystem::file_size(w.data_path, ec);
    if (ec) w.data_size = 0;
  }
  const uint64_t limit = w.data_file ? w.data_size : w.size();
  // With a missing data file the limit is 0, so every link with a nonzero end is dropped here,
  // before a record is taken and numbered.
  if (static_cast<uint64_t>(offset) + length > limit) return;
  Kest_Image* r = Next_Record(w);
  if (r == nullptr) return;
  ++w.index;
  r->res_x = static_cast<uint16_t>(w.columns);
  r->res_y = static_cast<uint16_t>(w.rows);
  r->pixel_offset = offset;
  if (w.data_file && !w.data_path.empty() && !Reader_Set_Data_File(r, w.data_path)) {
    w.failed = true;
    return;
  }
  // Only a description that is exactly "LOC" sets 16, while "SAG" may stand anywhere in the text.
  // The assignment also clears the type the first record was given at the start.
  r->image_type = w.description == "LOC" ? 16 : 0;
  if (w.description.find("SAG") != std::string::npos) r->image_type |= 2;
  Number(w, r);
  // An empty text is not written, so a comment already in the record, for instance from the
  // patient database, remains.
  if ((!w.description.empty() && !Reader_Replace_Text(&r->g1.series_comment, w.description, "ima->g1.series_comment")) ||
      (!w.comment.empty() && !Reader_Replace_Text(&r->g1.image_comment, w.comment, "ima->g1.image_comment"))) {
    w.failed = true;
    return;
  }
  r->g4.table_pos = w.d;
  r->g1.thick.z = w.thickness;

  const Vector_4 h = w.x;
  Vector_4 v;
  // Without a y direction, the vertical one is derived from z and x. The signs of z's x and y
  // parts are turned first, except that y keeps its sign when z points mainly along it (above
  // 0.8). A given y is simply negated.
  if (w.y.x == 0.0f && w.y.y == 0.0f && w.y.z == 0.0f) {
    const Vector_4 z(-w.z.x, std::fabs(w.z.y) > 0.8f ? w.z.y : -w.z.y, w.z.z);
    v = z ^ w.x;
  } else {
    v = -w.y;
    v.w = 0.0f;
    r->image_type |= 32;
  }
  const Vector_4 n = h ^ v;
  // The x and y signs are turned here as well, so that the position is in the same axes as the
  // directions.
  const Vector_4 p(-w.p.x, -w.p.y, w.p.z);
  r->g1.orient_h = h;
  r->g1.orient_v = v;
  r->g1.normal = n;
  // The in-plane parts of the origin come from the position, projected on h and v, but the
  // distance along the normal is w.d, the image's own position. Images of a series that share one
  // position are thus still placed apart.
  r->g1.org = h * (p * h) + v * (p * v) + n * w.d;
  r->g1.fov.x = w.fov_h;
  r->g1.fov.y = w.fov_v;
  if (w.series_date != 0) {
    // Dates already in the record are kept; the series date only fills what is unset.
    if (r->g1.image_date.set == 0) (void)Make_Kest_Date(&r->g1.image_date, w.series_date);
    if (r->g1.image_time.set == 0) (void)Make_Kest_Time(&r->g1.image_time, w.series_date);
  }
  r->flags |= Image_Flag_Edge_Labels | Image_Flag_Direction_Set;
  Reader_List(w.window, STYLE_BLACK STYLE_BOLD "----- ----- Toshiba VF Header ----- -----");
  Reader_List(w.window, "    x:      %d", r->res_x);
  Reader_List(w.window, "    y:      %d", r->res_y);
  Reader_List(w.window, "    nb ima: %d", w.index);
  Error_Fct(w.window, Level_Trace_1,
            "        " STYLE_WHITE " Add image: " STYLE_BLACK "series:%d ima:%d start:%08x size:%08x (%d x %d)",
            r->g1.series_num, r->g1.image_num, offset, length, r->res_x, r->res_y);
}

// A raw image of `width` columns, its height from the `bytes` of one image.
void Fill_Raw(Vf_Read& w, Kest_Image* r, int width, uint64_t bytes, uint32_t start, uint32_t length) {
  r->flags |= 0x8000;
  Number(w, r);
  r->g4.table_pos = w.d;
  r->res_x = static_cast<uint16_t>(width);
  r->res_y = static_cast<uint16_t>(Height_For(width, bytes));
  Error_Fct(w.window, Level_Trace_1,
            "        " STYLE_WHITE " Add image: " STYLE_BLACK "series:%d ima:%d start:%08x size:%08x (%d x %d)",
            r->g1.series_num, r->g1.image_num, start, length, r->res_x, r->res_y);
}

// Makes images of a long unknown stretch. If the number of images in the series is known, nothing
// has been added yet and each share is large enough, the stretch becomes one record with `count`
// slices; otherwise it becomes a single image.
void Toshiba_VF_Add_Raw_Image(Vf_Read& w, uint32_t start, uint32_t length) {
  if (static_cast<uint64_t>(start) + length > w.size()) return;
  const uint16_t count = w.images_in_series;
  // The share of each image must be worth at least 200 x 200 samples. 2621440 bytes for 20 images
  // give 65536 samples each, whose root is 256, so they are split; a smaller share suggests that
  // the count does not belong to this stretch.
  if (w.index == 0 && count > 0 &&
      static_cast<int>(std::sqrt(static_cast<double>((length / 2) / count))) >= 200) {
    const uint32_t q = length / count;
    // The width is guessed from the middle image of the stack and applied to all of them. With 20
    // images that is the eleventh, at start + 10 * q.
    const int width = Toshiba_VF_Guess_Width(w, start + static_cast<uint64_t>(count / 2) * q, q);
    // Allocated with malloc because the record takes ownership and its vector is released with
    // std::free, as the old one is just below.
    auto* offsets = static_cast<int32_t*>(std::malloc(static_cast<std::size_t>(count) * sizeof(int32_t)));
    if (offsets == nullptr) {
      MEMORY_ERROR_MALLOC("ima->ima_offset_vect", count, 4);
      w.failed = true;
      return;
    }
    // The slices lie back to back, q bytes apart; a remainder of the division by count is left at
    // the end of the stretch.
    for (uint32_t k = 0; k < count; ++k) offsets[k] = static_cast<int32_t>(start + k * q);
    Kest_Image* r = w.list[0];
    std::free(r->ima_offset_vect);
    r->ima_offset_vect = offsets;
    r->res_z = count;
    Fill_Raw(w, r, width, q, start, length);
    return;
  }
  const int width = Toshiba_VF_Guess_Width(w, start, length);
  Kest_Image* r = Next_Record(w);
  if (r == nullptr) return;
  ++w.index;
  r->pixel_offset = start;
  Fill_Raw(w, r, width, length, start, length);
}

// ---------------------------------------------------------------------------
// Attributes.

// Decodes one attribute record at `rec` into `v`. false when its value lies
// (even in part) beyond the file.
bool Decode(const Vf_Read& w, uint64_t rec, uint16_t type, Values* v) {
  const Header_Block& f = w.file;
  const uint32_t t = f.UInt(rec + 8);
  const uint32_t offset = f.UInt(rec + 12);
  // Callers of `ints` and `floats` must keep n within Max_Values and check the range in the file
  // first.
  auto ints = [&](int n, uint64_t at) {
    for (int k = 0; k < n; ++k) v->i[k] = f.Int(at + 4ull * k);
  };
  auto floats = [&](int n, uint64_t at, int first = 0) {
    for (int k = 0; k < n; ++k) v->f[first + k] = f.Float(at + 4ull * k);
  };
  // Checks the range before the length, so a record whose offset leaves no room for the expected
  // bytes is an error even when its stated length differs. A fitting offset with another length is
  // merely ignored.
  auto fixed = [&](uint32_t want, uint32_t bytes) -> int {  // -1 beyond, 0 other length, 1 read
    if (!f.Has(offset, bytes)) return -1;
    return t == want ? 1 : 0;
  };
  switch (type) {
    case 1: case 4: case 36: case 42: case 50: case 6000:
    case 5: case 8: case 40: {
      const bool is_float = type == 5 || type == 8 || type == 40;
      // A value of four bytes stands in the record itself, in the word that otherwise holds the
      // offset. Shorter lengths decode nothing and leave the earlier values in place.
      if (t == 4) {
        if (is_float) v->f[0] = f.Float(rec + 12); else v->i[0] = f.Int(rec + 12);
      } else if (t > 4) {
        const uint32_t n = std::min<uint32_t>(t, 512);
        if (!f.Has(offset, n)) return false;
        const int values = static_cast<int>((n + 3) / 4);
        if (is_float) floats(values, offset); else ints(values, offset);
      }
      return true;
    }
    case 6:
      if (t == 12) {
        if (!f.Has(offset, 12)) return false;
        floats(3, offset);
      }
      return true;
    case 3:
    case 44: {
      // Texts of up to four bytes are likewise stored inside the record, longer ones at the
      // offset.
      const uint64_t at = t <= 4 ? rec + 12 : offset;
      const uint32_t n = std::min<uint32_t>(t, Max_Text);
      if (!f.Has(at, n)) return false;
      const auto* bytes = reinterpret_cast<const char*>(f.At(at, n));
      // For type 3, a first byte of 0xDF stands for an empty text; it must not reach the name and
      // comment fields as a character.
      if (type == 3 && n > 0 && static_cast<uint8_t>(bytes[0]) == 0xDF) {
        v->text.clear();
      } else {
        v->text.assign(bytes, n);
        // The bytes need not be terminated in the file. The string adds its own end, and cutting
        // at the first zero byte drops the padding.
        v->text.resize(std::strlen(v->text.c_str()));
      }
      return true;
    }
    case 7000: {
      const int got = fixed(8, 8);
      if (got < 0) return false;
      if (got > 0) {
        // A mixed pair: the integer goes to i[0] and the float to f[1], each at its position in
        // the pair.
        v->i[0] = f.Int(offset);
        v->f[1] = f.Float(offset + 4);
      }
      return true;
    }
    case 7001:
    case 7002:
    case 7004:
    case 7005: {
      const int n = type == 7001 ? 7 : type == 7002 ? 6 : type == 7004 ? 3 : 2;
      const int got = fixed(4 * n, 4 * n);
      if (got < 0) return false;
      if (got > 0 && type < 7004) ints(n, offset);
      if (got > 0 && type >= 7004) floats(n, offset);
      return true;
    }
    default:
      return true;
  }
}

// A vector of the first three decoded floats. The position passes 1000 as the scale, the factor
// also used for thickness, field of view and image position, so that lengths share one unit.
Vector_4 Three(const Values& v, float scale = 1.0f) { return {v.f[0] * scale, v.f[1] * scale, v.f[2] * scale}; }

// Applies attribute `id` to the work state and to R (NULL when no record is
// there yet: the record-level attributes are then dropped). false after a
// memory failure.
bool Apply(Vf_Read& w, Kest_Image* r, uint32_t id, Values& v) {
  const Message_Owner win = w.window;
  const char* t = v.text.c_str();
  switch (id) {
    case 9:
      // A new series must not inherit directions from the one before, above all y, whose absence
      // selects another way to compute the orientation.
      w.x = w.y = w.z = Vector_4();
      // Series numbers run 1, 101, 201 and so on, and image numbers start again at 1.
      w.series_num += 100;
      w.image_num = 1;
      Reader_List(win, "    New series:             %d", w.series_num);
      return true;
    case 103:
      // Rows come first in the pair, columns second.
      w.rows = v.i[0];
      w.columns = v.i[1];
      Reader_List(win, "    Matrix:                 %d x %d", w.rows, w.columns);
      return true;
    case 110:
      w.data_number = v.i[1];
      Reader_List(win, "    Data file:              %d", w.data_number);
      return true;
    case 7113:
      // The stored number is ten times the image number: 30 gives 3. The next image takes this
      // value and Number counts on from it.
      w.image_num = v.i[0] / 10;
      Reader_List(win, "    Image number:           %d", w.image_num);
      return true;
    case 43000:
      w.comment = v.text;
      Reader_List(win, "    Series comment:         %s", t);
      return true;
    case 43201:
      w.description = v.text;
      Reader_List(win, "    Series description:     %s", t);
      return true;
    case 65000:
      // -1 marks a missing date, and the date of an earlier record is then kept.
      if (v.i[0] != -1) w.series_date = v.i[0];
      Reader_List(win, "    Series date:            %s", Reader_Clock_Text(v.i[0]).c_str());
      return true;
    case 83000: w.z = Three(v); Reader_List(win, "    dir \"z\":                %.2f %.2f %.2f", w.z.x, w.z.y, w.z.z); return true;
    case 83001:
    case 166004: w.x = Three(v); Reader_List(win, "    dir \"x\":                %.2f %.2f %.2f", w.x.x, w.x.y, w.x.z); return true;
    case 166005: w.y = Three(v); Reader_List(win, "    dir \"y\":                %.2f %.2f %.2f", w.y.x, w.y.y, w.y.z); return true;
    case 83002: w.p = Three(v, 1000.0f); Reader_List(win, "    Position:               %.2f %.2f %.2f", w.p.x, w.p.y, w.p.z); return true;
    case 166003: w.thickness = 1000.0f * v.f[0]; Reader_List(win, "    Thickness:              %.2f", w.thickness); return true;
    case 166007:
      // The vertical extent is stored first, the reverse of the horizontal and vertical order used
      // in the record.
      w.fov_v = 1000.0f * v.f[0];
      w.fov_h = 1000.0f * v.f[1];
      Reader_List(win, "    Field of view:          %.2f %.2f", w.fov_h, w.fov_v);
      return true;
    case 186001: w.d = 1000.0f * v.f[0]; Reader_List(win, "    Image position:         %.2f", w.d); return true;
    case 22026: Reader_List(win, "    Nb Images in Study:     %d", v.i[0]); return true;
    default: break;
  }
  // From here on the attributes go straight into a record. The list grows when an image is added,
  // so after the last existing record has been filled there may be none to write to.
  if (r == nullptr) return true;
  // Texts that fill a field of R while it is empty.
  auto field = [&](uint32_t i) -> char** {
    switch (i) {
      case 20003: return &r->g4.software_version;
      case 22001: return &r->g1.study_ID;
      case 22022: case 22040: return &r->g3.hospital_name;
      case 22027: return &r->g3.patient_ID;
      case 22032: return &r->g1.study_comment;
      default: return nullptr;
    }
  };
  static constexpr struct {
    uint32_t id;
    const char* label;
    const char* var;
  } Texts[] = {
      {20003, "    Software version:       %s", "ima->g4.software_version"},
      {22001, "    Study ID:               %s", "ima->g1.study_ID"},
      {22022, "    Hospital:               %s", "ima->g3.hospital_name"},
      {22040, "    Hospital:               %s", "ima->g3.hospital_name"},
      {22027, "    Patient ID:             %s", "ima->g3.patient_ID"},
      {22032, "    Study comment:          %s", "ima->g1.study_comment"},
  };
  // Each id in Texts needs its own case in `field`, because the pointer found there is handed on
  // without a test.
  for (const auto& f : Texts)
    if (f.id == id) {
      Reader_List(win, f.label, t);
      return Reader_Fill_Text(field(id), v.text, f.var);
    }
  switch (id) {
    case 20002: {
      DICOM_Root root{};
      DICOM_Attribute_Sequence_Reset(win, &root);
      (void)DICOM_Attribute_Add(win, &root, &r->DICOM_list, 0x0020, 0x000D, DICOM_VR_UI, 1, t);
      Reader_List(win, "    Study UID:              %s", t);
      return true;
    }
    case 22002:
    case 22028:
      Reader_List(win, "    Patient family name:    %s", t);
      // Family and given name arrive as separate attributes, so each call passes just its own part
      // of the name.
      if (!v.text.empty()) (void)Make_Kest_Name(&r->g3.patient_name, t, nullptr, nullptr, nullptr, nullptr);
      return true;
    case 22003:
    case 22029:
      Reader_List(win, "    Patient given name:     %s", t);
      if (!v.text.empty()) (void)Make_Kest_Name(&r->g3.patient_name, nullptr, t, nullptr, nullptr, nullptr);
      return true;
    case 22012:
    case 22034:
      Reader_List(win, "    Referring physician:    %s", t);
      if (!v.text.empty()) {
        // The physician's name comes as one whole string, so an earlier name is released before
        // the new one is parsed.
        Name_Free(&r->g3.referring_physician_name);
        (void)Make_Kest_Name_From_Str(&r->g3.referring_physician_name, t, Name_Mode_Auto);
      }
      return true;
    case 22015:
      Reader_List(win, "    Study date:             %s", Reader_Clock_Text(v.i[0]).c_str());
      // Unlike the patient database, which fills only an unset study date, this sets date and time
      // whenever the value is not -1.
      if (v.i[0] != -1) {
        (void)Make_Kest_Date(&r->g1.study_date, static_cast<int64_t>(v.i[0]));
        (void)Make_Kest_Time(&r->g1.study_time, static_cast<int64_t>(v.i[0]));
      }
      return true;
    default:
      return true;
  }
}

int Step_3_Analyse_VF(Vf_Read& w, Vf_Block& block, int depth);

// The child blocks of a link of value type 0xF002.
void Walk_Children(Vf_Read& w, uint32_t length, uint32_t offset, int depth) {
  if (offset > w.size()) return;
  // A length of 4 means a single child, with `offset` pointing at the block itself. Any longer
  // length describes a table of 32-bit block offsets: 12 bytes at `offset` name three children.
  if (length == 4) {
    if (Vf_Block* child = Find_Block(w, offset)) (void)Step_3_Analyse_VF(w, *child, depth + 1);
    return;
  }
  // A table cut by the end of the file ends there.
  const uint64_t count = std::min<uint64_t>(length / 4, (w.size() - offset) / 4);
  int skipped = 0;
  // The children's return values are ignored, so one bad child does not stop its siblings. A
  // memory failure does, through w.failed.
  for (uint64_t k = 0; k < count && !w.failed; ++k) {
    const uint32_t at = w.file.UInt(offset + 4 * k);
    if (Vf_Block* child = Find_Block(w, at))
      (void)Step_3_Analyse_VF(w, *child, depth + 1);
    else
      ++skipped;
  }
  if (skipped > 0)
    Error_Fct(w.window, Level_Trace_1, STYLE_YELLOW "==> Skipping %d Blocks [%08X] to [%08X]", skipped, offset,
              static_cast<unsigned>(offset + 4 * count));
}

// Reads one VF block in three steps: the image count from its marker records, then its attributes
// into the work state, then its links, which add images or descend into child blocks. Children
// thus see what their ancestors set. Returns 0 if the block was already read, a value lies beyond
// the file, or memory ran out.
int Step_3_Analyse_VF(Vf_Read& w, Vf_Block& block, int depth) {
  if (block.analysed) {
    Error_Fct(w.window, Level_Trace_1, STYLE_BOLD STYLE_RED "ERROR" STYLE_BLACK " In Step_3_Analyse_VF(), block already used!");
    return 0;
  }
  block.analysed = true;
  // The block is already marked as analysed, so the main loop will not start again from a block
  // that was too deep here.
  if (depth > Max_Depth) {
    Error_Fct(w.window, Flag_Error_Warning, Too_Deep, Max_Depth, block.start);
    return 1;
  }
  // The record the next image will fill, so that attributes reach it before its pixels are linked.
  Kest_Image* r = w.index < w.Count() ? w.list[w.index] : nullptr;
  const uint64_t s = block.start;
  const uint64_t end = s + block.size;
  // Three ranges, relative to the block: attributes from the offset at byte 8 to the one at byte
  // 10, and links from there to the one at byte 12. When that last offset is zero, the links run
  // to the declared length at byte 14.
  const uint64_t a = s + w.file.UShort(s + 8);
  const uint64_t b = s + w.file.UShort(s + 10);
  const uint16_t c = w.file.UShort(s + 12);
  const uint64_t links_end = s + (c != 0 ? c : w.file.UShort(s + 14));
  Error_Fct(w.window, Level_Trace_1, "%*sVF%02X [%08X] (images so far: %d)", 4 * depth + 4, "", w.file.Byte(s + 2),
            block.start, w.index);

  // Bounded by the block's size too, because the offsets come from the file and may exceed it.
  for (uint64_t rec = a; rec + 16 <= std::min(b, end); rec += 16)
    if (Is_Marker(w.file.UInt(rec + 4)) && (w.file.UInt(rec) & 0xFF) == 10)
      w.images_in_series = static_cast<uint16_t>(w.file.UInt(rec + 12));

  // On the heap, since this function calls itself for each level and the arrays take 1024 bytes. A
  // fresh set per block keeps undecoded records from picking up values of the parent block.
  auto values = std::make_unique<Values>();
  for (uint64_t rec = a; rec + 16 <= std::min(b, end); rec += 16) {
    // Records with a zero length or a zero last word are passed over, so the state keeps its
    // earlier value.
    if (w.file.UInt(rec + 8) == 0 || w.file.UInt(rec + 12) == 0) continue;
    // A value beyond the file ends the block here, before its links, so neither its images nor its
    // children are reached from it.
    if (!Decode(w, rec, Value_Type(w, w.file.UInt(rec + 4)), values.get())) return 0;
    if (!Apply(w, r, w.file.UInt(rec), *values)) {
      w.failed = true;
      return 0;
    }
  }

  for (uint64_t rec = b; rec + 16 <= std::min(links_end, end) && !w.failed; rec += 16) {
    const uint32_t id = w.file.UInt(rec);
    const uint16_t type = Value_Type(w, w.file.UInt(rec + 4));
    const uint32_t length = w.file.UInt(rec + 8);
    const uint32_t offset = w.file.UInt(rec + 12);
    if (type == 34 && id == 7107) {
      Error_Fct(w.window, Level_Trace_1, "%*s" STYLE_RED "Icon: %08x bytes at [%08x]", 4 * depth + 4, "", length, offset);
    } else if (type == 34 && id == 100) {
      // Marks the pixels as taken before the image is added, so even a link that is then rejected
      // keeps the stretch out of the raw pass.
      if (Vf_Block* data = Find_Block(w, offset)) data->used = true;
      Error_Fct(w.window, Level_Trace_1, "%*s" STYLE_RED "Image: %08x bytes at [%08x]", 4 * depth + 4, "", length, offset);
      Toshiba_VF_Add_Image(w, offset, length);
    } else if (type == 0xF002) {
      Walk_Children(w, length, offset, depth);
    }
  }
  return 1;
}

// ---------------------------------------------------------------------------
// The patient database beside the folder: blocks of records after a mark,
// read in chunks of 512 bytes from byte 1536 on.

constexpr uint64_t Db_Start = 1536;
constexpr uint64_t Db_Chunk = 512;
constexpr char Db_Mark[] = "RELEASE_NUM_REC1.00";
constexpr char Db_Not_Found[] = "\t" STYLE_WARNING " We where unable to find \"%s\" in the database";

bool Digit(uint8_t c) { return c >= '0' && c <= '9'; }

// The database key of a VF file: its name from the fourth character on,
// dots made underscores; empty without "un" at its second and third.
std::string Db_Key(const std::string& name) {
  // "Run1234.5" gives the key "1234_5". At most 79 characters are taken after the first three.
  if (name.size() < 4 || name.compare(1, 2, "un") != 0) return {};
  std::string key = name.substr(3, 79);
  std::replace(key.begin(), key.end(), '.', '_');
  return key;
}

// The family and given name of one database block, kept until the later records that depend on
// them are read.
struct Db_Texts {
  std::string a, b;
};

// Applies one record of the block sought. false after a memory failure.
bool Db_Apply(Message_Owner window, const Header_Block& db, uint64_t value_at, uint16_t code, const std::string& value,
              Db_Texts* texts, Kest_Image* r) {
  const char* v = value.c_str();
  switch (code) {
    case 1:
      Reader_List(window, "    01 patient ID:    %s", v);
      return Reader_Fill_Text(&r->g3.patient_ID, value, "ima->g3.patient_ID");
    case 2:
      Reader_List(window, "    02 family name:   %s", v);
      texts->a = value;
      return true;
    case 3:
      Reader_List(window, "    03 given name:    %s", v);
      // A name that is already set is kept, and texts->b then stays empty, which also affects how
      // code 7 is handled.
      if (Name_Is_Set(&r->g3.patient_name) != 0) return true;
      texts->b = value;
      // Relies on the family name (code 2) coming before the given name (code 3). Without it, the
      // text is parsed as a complete name.
      if (texts->a.empty())
        (void)Make_Kest_Name_From_Str(&r->g3.patient_name, v, Name_Mode_Auto);
      else
        (void)Make_Kest_Name(&r->g3.patient_name, texts->a.c_str(), v, nullptr, nullptr, nullptr);
      return true;
    case 4:
      Reader_List(window, "    04 birth date:    %s", v);
      if (r->g3.patient_birth_date.set == 0) (void)Make_Kest_Date(&r->g3.patient_birth_date, v, "mm/dd/yyyy");
      return true;
    case 5:
      Reader_List(window, "    05 ?:   %f", db.Float(value_at));
      return true;
    case 6:
      Reader_List(window, "    06 ?:             %s", v);
      return true;
    case 7:
      Reader_List(window, "    07 comment:       %s", v);
      // With both name parts read from this block, the text is a comment. Otherwise it is taken as
      // the patient's whole name and replaces the current one.
      if (!texts->a.empty() && !texts->b.empty())
        return Reader_Fill_Text(&r->g1.series_comment, value, "ima->g1.series_comment");
      Name_Free(&r->g3.patient_name);
      (void)Make_Kest_Name_From_Str(&r->g3.patient_name, v, Name_Mode_Auto);
      return true;
    case 12:
      Reader_List(window, "    0C study date:    %s", v);
      if (r->g1.study_date.set == 0) (void)Make_Kest_Date(&r->g1.study_date, v, "mm/dd/yyyy");
      return true;
    case 13:
      Reader_List(window, "    0D study time:    %s", v);
      if (r->g1.study_time.set == 0) (void)Make_Kest_Time(&r->g1.study_time, v, "hh:mm:ss");
      return true;
    case 14: Reader_List(window, "    0E ?:             %s", v); return true;
    case 15: Reader_List(window, "    0F ?:             %s", v); return true;
    case 16: Reader_List(window, "    10 Exam date:     %s", v); return true;
    case 17: Reader_List(window, "    11 ?:   %s", v); return true;
    case 18:
      // The two bytes before the value are its length. A value of exactly 8 bytes is listed as two
      // words; any other length is a study comment.
      if (db.UShort(value_at - 2) == 8) {
        Reader_List(window, "    12 ?:   %08X  %08X", db.UInt(value_at), db.UInt(value_at + 4));
        return true;
      }
      Reader_List(window, "    12 comment:       %s", v);
      return Reader_Fill_Text(&r->g1.study_comment, value, "ima->g1.study_comment");
    case 23:
      Reader_List(window, "    17 ?:   %08X", db.UInt(value_at));
      return true;
    default:
      return true;
  }
}

// Go_On moves to the next chunk, Found ends the search with success, and Failed ends it after a
// memory failure.
enum class Db_Chunk_End { Go_On, Found, Failed };

// Parses one chunk [chunk, chunk + n) of the database from `start`.
Db_Chunk_End Db_Parse_Chunk(Message_Owner window, const Header_Block& db, uint64_t chunk, uint64_t n, uint64_t start,
                            const std::string& key, Kest_Image* r) {
  const uint64_t end = chunk + n;
  // A chunk is parsed only if it has a digit at its starting point, since a block begins with its
  // identifier.
  uint64_t p = chunk + start;
  if (p >= end || !Digit(db.Byte(p))) return Db_Chunk_End::Go_On;
  bool found = false;
  for (;;) {
    // The identifier, up to its first byte below 32.
    std::string id;
    // The byte below 32 that ends the identifier is already the first byte of the first record's
    // code, so q stays on it.
    uint64_t q = p;
    for (; q < end && db.Byte(q) >= 32; ++q) {
      const uint8_t c = db.Byte(q);
      if (!Digit(c) && c != '.') return found ? Db_Chunk_End::Found : Db_Chunk_End::Go_On;
      id.push_back(static_cast<char>(c));
    }
    if (q >= end) return found ? Db_Chunk_End::Found : Db_Chunk_End::Go_On;
    std::string compared = id;
    std::replace(compared.begin(), compared.end(), '.', '_');
    Error_Fct(window, Level_Trace_2, "pos:0x%06X, offset:0x%06X, size:%d, block: %s", static_cast<unsigned>(p - chunk),
              static_cast<unsigned>(chunk), static_cast<int>(n), id.c_str());
    // The file's key has to begin with the block's identifier, dots again read as underscores: the
    // block 1234.5 serves the key "1234_5_102" as well as "1234_5".
    const bool sought = !found && key.compare(0, compared.size(), compared) == 0 && key.size() >= compared.size();
    // Declared anew for each block, so names do not carry over from one patient to the next.
    Db_Texts texts;
    if (sought) {
      found = true;
      if (!Reader_Fill_Text(&r->g1.study_ID, id, "ima->g1.study_ID")) return Db_Chunk_End::Failed;
      Error_Fct(window, Level_Trace_2, "Found: %s at pos [%08X]", key.c_str(), static_cast<unsigned>(p - chunk));
    }
    bool next_block = false;
    // Each record is a 16-bit code, a 16-bit length and the value. The blocks of other patients
    // are stepped through in the same way, but nothing is applied from them.
    while (q + 4 <= end) {
      const uint16_t code = db.UShort(q);
      const uint16_t length = db.UShort(q + 2);
      // Values outside these ranges mean that the bytes are no longer records, so the rest of the
      // chunk is given up.
      if (length == 0 || length > 127 || code > 256) return found ? Db_Chunk_End::Found : Db_Chunk_End::Go_On;
      const uint64_t value_at = q + 4;
      // A value that crosses the end of the chunk is cut there.
      const uint64_t inside = std::min<uint64_t>(length, end > value_at ? end - value_at : 0);
      if (sought) {
        std::string value(reinterpret_cast<const char*>(db.At(value_at, inside)), inside);
        value.resize(std::strlen(value.c_str()));
        std::string hex;
        char byte[8];
        for (uint64_t k = 0; k < inside; ++k) {
          std::snprintf(byte, sizeof byte, " %02X", db.Byte(value_at + k));
          hex += byte;
        }
        Error_Fct(window, Level_Trace_1, "code:%02X, (size:%-2d) " STYLE_BLUE "%s", code, length, hex.c_str());
        if (!Db_Apply(window, db, value_at, code, value, &texts, r)) return Db_Chunk_End::Failed;
      }
      q = value_at + length;
      // Code 23 closes a block. Another one follows directly only if two digits come next, and it
      // is looked at only while the block sought has not been found.
      if (code == 23) {
        next_block = !sought && db.Has(q, 2) && Digit(db.Byte(q)) && Digit(db.Byte(q + 1));
        break;
      }
    }
    if (!next_block) return found ? Db_Chunk_End::Found : Db_Chunk_End::Go_On;
    p = q;
  }
}

// Reads the block of `name` from the patient database `db` into `r`.
// 1 when found, 0 otherwise (no key, not found, a memory failure).
int Toshiba_VF_Read_db_A(Message_Owner window, const Header_Block& db, const std::string& name, Kest_Image* r) {
  Error_Fct(window, Level_Trace_2, "In Toshiba_VF_Read_db_A()");
  const std::string key = Db_Key(name);
  if (key.empty()) return 0;
  const uint64_t size = db.size();
  // Each chunk is parsed on its own, as blocks are looked for at chunk starts or directly behind
  // one another. Reaching the last ten bytes without a match ends the search with a warning.
  for (uint64_t pos = Db_Start;; pos += Db_Chunk) {
    if (pos + 10 >= size) {
      Error_Fct(window, Flag_Error_Warning, Db_Not_Found, name.c_str());
      return 0;
    }
    const uint64_t n = std::min<uint64_t>(size - pos, Db_Chunk);
    uint64_t start = 0;
    if (pos == Db_Start) {
      start = n;  // a first chunk without the mark is not parsed
      for (uint64_t k = 0; k + 19 <= n; ++k)
        if (std::memcmp(db.At(pos + k, 19), Db_Mark, 19) == 0) {
          // Skips the 19 characters of the mark and the one byte after it.
          start = k + 20;
          break;
        }
    }
    switch (Db_Parse_Chunk(window, db, pos, n, start, key, r)) {
      case Db_Chunk_End::Found: return 1;
      case Db_Chunk_End::Failed: return 0;
      case Db_Chunk_End::Go_On: break;
    }
  }
}

// The part number of a file of a multi-part set: the number after the last
// "." beyond the fourth character of a name that begins with "R"; 0 when
// there is none. *cut is where the main file's name ends.
int Part_Number(const std::string& name, std::size_t* cut) {
  // "Run1234.5" gives 5 with *cut = 7, so the main name is "Run1234". Without a dot, *cut is left
  // untouched; text after the dot that is not a number gives 0.
  if (name.empty() || name[0] != 'R') return 0;
  for (std::size_t i = name.size(); i-- > 4;)
    if (name[i] == '.') {
      *cut = i;
      return std::atoi(name.c_str() + i + 1);
    }
  return 0;
}

}  // namespace

// Reads in a fixed order: the byte order from the first two bytes, then the patient database, then
// the whole file, its block scan, the tree walk and the raw stretches. Because the database comes
// first, its texts win over attributes that only fill empty fields. Returns the list, possibly
// grown, or the result of Reader_Fail_List.
Kest_Image** Toshiba_VF_Read_Header(Message_Owner window, Kest_Image** list) {
  Error_Fct(window, Level_Trace_2, "in Toshiba_VF_Read_Header()");
  if (list == nullptr || list[0] == nullptr) return Reader_Fail_List(window, list);
  Kest_Image* first = list[0];
  first->flags |= SLICE_ORG_CENTER_HORIZ | SLICE_ORG_CENTER_VERT | Image_Flag_Mirror_X | Image_Flag_Mirror_Y;
  first->modality = Kest_Image_From_Modality_Str("MR");
  first->image_type = 1;
  first->res_z = 1;
  first->res_t = 1;
  first->pixel_offset = 0;
  first->g2.pix_size = 16;
  first->g2.pix_signed = 1;
  if (Reader_Multi_Part_From_Memory(window, first)) return Reader_Fail_List(window, list);

  const std::string folder = first->path != nullptr ? first->path : "";
  const std::string name = std::string(first->name) + (first->ext != nullptr ? first->ext : "");
  std::size_t cut = 0;
  const int part = Part_Number(name, &cut);
  // Parts below 100 are never read on their own; the messages naming the main file appear only if
  // that file exists. Parts from 100 on are read as files, and their number is added to the series
  // numbers at the end, so part 102 turns series 1 into 103.
  if (part != 0 && part < 100) {
    const std::string main_file = name.substr(0, cut);
    if (Is_File((folder + main_file).c_str())) {
      Error_Fct(window, Flag_Error_Warning, Part_Of);
      Error_Fct(window, Flag_Error_Warning, Part_Of_2, name.c_str());
      Error_Fct(window, Flag_Error_Warning, Part_Of_3, main_file.c_str());
    }
    return Reader_Fail_List(window, list);
  }
  const int series_offset = part >= 100 ? part : 0;

  Vf_Read w(window, list);
  {
    Reader_Input in(window, Toshiba_VF_Module);
    // Just two bytes are read here, because the byte order they reveal is needed to read
    // everything else.
    Header_Block head;
    if (!in.Open(first) || !in.Read_Block(2, 0, &head)) return Reader_Fail_List(window, list);
    if (head.Text(0, 2) == "VF") {
      first->g2.pix_swap = 1;
    } else if (head.Text(0, 2) == "FV") {
      first->g2.pix_swap = 0;
    } else {
      Error_Fct(window, Flag_Error_Warning, First_Bytes);
      return Reader_Fail_List(window, list);
    }
  }
  const int order = first->g2.pix_swap;

  const std::string parent = folder + "../";
  if (Is_File((parent + "patient_database").c_str())) {
    Reader_List(window, STYLE_BLACK STYLE_BOLD "----- ----- Flexart \"patient database\" Header ----- -----");
    Reader_Input db(window, Toshiba_VF_Module);
    Header_Block bytes;
    // Read with the same byte order as the VF file.
    if (!db.Open_File(parent + "patient_database") || !db.Read_Block(db.size(), order, &bytes))
      return Reader_Fail_List(window, list);
    (void)Toshiba_VF_Read_db_A(window, bytes, name, first);
    Reader_Watch(first, parent + "patient_database");
  }
  if (Is_File((parent + "patientDatabase").c_str())) {
    Reader_List(window, STYLE_BLACK STYLE_BOLD "----- ----- Flexart \"patient database\" Header ----- -----");
    Reader_Input db(window, Toshiba_VF_Module);
    if (!db.Open_File(parent + "patientDatabase")) return Reader_Fail_List(window, list);
  }

  {
    Reader_Input in(window, Toshiba_VF_Module);
    if (!in.Open(first) || !in.Read_Block(in.size(), order, &w.file)) return Reader_Fail_List(window, list);
  }
  if (w.file.UShort(10) < w.file.UShort(12)) Error_Fct(window, Level_Trace_1, "Not an image: *** Dir file ***");
  if (w.file.Has(60, 4) && w.file.UInt(60) == 0xFFFFFFFFu) {
    Error_Fct(window, Flag_Error_Warning, Raw_Data);
    return Reader_Fail_List(window, w.list);
  }
  if (!Reader_Fill_Text(&first->g4.manufacturer, "Toshiba", "ima->g4.manufacturer") ||
      !Reader_Fill_Text(&first->g4.model, "Art Series", "ima->g4.model"))
    return Reader_Fail_List(window, w.list);

  Step_1_Analyse_VF(w);
  Error_Fct(window, Level_Trace, "We read %d blocks", static_cast<int>(w.blocks.size()));
  for (std::size_t k = 0; k < w.blocks.size(); ++k)
    Error_Fct(window, Level_Trace_1, "    [%04d] %s [%08X] size:%08X", static_cast<int>(k), Kind_Text(w.blocks[k].kind),
              w.blocks[k].start, w.blocks[k].size);

  // Every VF block not yet reached through a link starts a tree of its own, in file order. Blocks
  // of type 8 are not used as starting points but can still be reached through links.
  for (std::size_t k = 0; k < w.blocks.size() && !w.failed; ++k) {
    Vf_Block& b = w.blocks[k];
    if (b.kind != Kind::Vf || b.analysed || w.file.Byte(b.start + 2) == 8) continue;
    Error_Fct(window, Level_Trace, STYLE_BLUE " VF [%08X]", b.start);
    // The external data file and the directions belong to one tree; the other state, such as the
    // series number and matrix, carries on to the next.
    w.data_file = false;
    w.x = w.y = w.z = Vector_4();
    if (Step_3_Analyse_VF(w, b, 0) == 0 && !w.failed) Error_Fct(window, Level_Warning, Problems);
  }
  // Runs after all trees, when the used marks are complete, so only stretches that no image link
  // claimed are considered as raw images.
  for (std::size_t k = 0; k < w.blocks.size() && !w.failed; ++k) {
    const Vf_Block b = w.blocks[k];
    if (b.used || (b.kind == Kind::Vf && b.analysed)) continue;
    if (b.kind == Kind::Vf)
      Error_Fct(window, Level_Trace, STYLE_WARNING " Unused [%08X] (mode:" STYLE_RED "VF" STYLE_BLACK ") size:%08x",
                b.start, b.size);
    if (b.kind != Kind::Raw) continue;
    if (w.raw_switch) Toshiba_VF_Add_Raw_Image(w, b.start, b.size);
    Error_Fct(window, Level_Trace, STYLE_WARNING " Unused [%08X] (mode:" STYLE_RED "IM" STYLE_BLACK ") size:%08x",
              b.start, b.size);
  }
  if (w.failed) return Reader_Fail_List(window, w.list);
  // Done last and over the whole list, so the offset is applied exactly once to each record,
  // whichever way it was filled.
  for (Kest_Image** p = w.list; *p != nullptr; ++p) (*p)->g1.series_num += series_offset;
  return w.list;
}
