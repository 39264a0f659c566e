// GE Signa 4, 5 and 5B image files: a 156-byte pixel header starting with
// "IMGF" (at 0, or somewhere in the 256 bytes from 3,072) points at the
// pixels, the compression tables and the suite, exam, series and image
// header blocks. The blocks lie where the pixel header says (explicit
// layout), one after the other from the histogram position or the start
// (fixed layout), or behind a size block (database form, which Signa 4
// files use too: their blocks are found by the suite identifier). The
// generation found picks the parsers (ge_signa.h).
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "imgconv/core/image_names.h"
#include "imgconv/readers/ge_signa.h"
#include "imgconv/readers/reader_fields.h"
#include "imgconv/readers/reader_input.h"
#include "imgconv/readers/reader_pixels.h"
#include "imgconv/readers/vendor_readers.h"
#include "support/dicomlib/element.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"

namespace {

constexpr char Ge_Signa_5_Module[] = "local_Ge_Signa_5";
constexpr char Bad_Magic[] = "    " STYLE_ERROR STYLE_NORMAL STYLE_BLACK " Bad Magic Number in GE SIGNA_5 header's";
constexpr char Bad_Control[] = "    " STYLE_ERROR " Bad control block in GE SIGNA_5 header's";
constexpr char Bad_Suite[] = "    " STYLE_ERROR " Bad suite ID in GE SIGNA_5 header's";
constexpr char Bad_Block[] = "    " STYLE_ERROR " Bad header block in GE SIGNA_5 header's";
constexpr char No_Exam[] = "    " STYLE_ERROR " Unable to locate Exam header";
constexpr char No_Serie[] = "    " STYLE_ERROR " Unable to locate Serie header";
constexpr char No_Image[] = "    " STYLE_ERROR " Unable to locate Image header";

// Where the search for "IMGF" starts when the file does not begin with it.
constexpr int64_t Search_At = 3072;
// The first three sizes also serve as the test for the explicit layout: the pixel header must
// state exactly these lengths. All four give the steps of the fixed layout.
constexpr int64_t Suite_Size = 114, Exam_Size = 1024, Serie_Size = 1020, Fixed_Image_Size = 1022;
constexpr int64_t Signa_4_Image_Size = 1024;

// Signa_5 is the default. Signa_4 is set when the size block does not fit Signa 5, and Signa_5B
// when the exam block was found a few bytes further on. Parse picks the parsers by it.
enum class Generation { Signa_4, Signa_5, Signa_5B };

// An absolute file position and a length. Both are 64 bits wide, so adding 32-bit header values to
// a base cannot overflow. The size may come from the file and be negative; Read_Place checks that.
struct Place {
  int64_t at;
  int64_t size;
};

// The trace formats take an int, so positions outside its range are shown as the nearest limit.
int Trace_Int(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

bool Read_Place(Reader_Input& input, const Place& p, Header_Block* b) {
  // Must be tested before the cast below, which would turn -1 into a huge length.
  if (p.size < 0) {
    Reader_Report_End_Of_File(input.window(), Ge_Signa_5_Module, __LINE__, 0, static_cast<uint64_t>(p.size), input.name());
    return false;
  }
  return input.Seek(p.at) && input.Read_Block(static_cast<std::size_t>(p.size), 1, b);
}

// First offset in [0, last] of `bytes` where the 4 bytes of `id` start; -1
// when none.
int64_t Find(const uint8_t* bytes, std::size_t n, const uint8_t* id, int64_t last) {
  // Two limits apply: the last offset wanted and the room for four bytes. In a block of 20 bytes
  // with last 19, the search ends at 16.
  for (int64_t k = 0; k <= last && static_cast<std::size_t>(k) + 4 <= n; ++k)
    if (std::memcmp(bytes + k, id, 4) == 0) return k;
  return -1;
}

// Reads up to `n` bytes at `at` (fewer when the input ends first).
bool Read_Search(Reader_Input& input, int64_t at, std::size_t n, std::vector<uint8_t>* out) {
  const uint64_t size = input.size();
  const uint64_t from = at < 0 ? 0 : static_cast<uint64_t>(at);
  // In a file of 10000 bytes, a request for 1024 at 9000 gets 1000. A start at or past the end
  // gets none, and the search that follows then finds nothing.
  const std::size_t room = from < size ? static_cast<std::size_t>(std::min<uint64_t>(n, size - from)) : 0;
  out->assign(room, 0);
  return input.Seek(static_cast<int64_t>(from < size ? from : size)) && input.Read(out->data(), room);
}

// Accepts capitals, digits, dots and blanks in the first four bytes. The long form compares the
// later blocks with this identifier, so it must be plausible before it is used.
bool Suite_Id_Ok(const Header_Block& suite) {
  for (int i = 0; i < 4; ++i) {
    const uint8_t c = suite.Byte(i);
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == ' ')) return false;
  }
  return true;
}

// Reads a block that must start with the suite identifier; when it does
// not, the identifier found within its first 20 bytes moves it (and, through
// *moved, what follows it). false after the failure lines.
bool Read_Identified(Message_Owner window, Reader_Input& input, Place* p, const uint8_t* id, Header_Block* b,
                     const char* moved_trace, int64_t* moved) {
  *moved = 0;
  if (!Read_Place(input, *p, b)) return false;
  // A block shorter than four bytes cannot hold the identifier, so its length is tested before the
  // comparison.
  if (b->Has(0, 4) && std::memcmp(b->data(), id, 4) == 0) return true;
  // Starts 0 to 19 are tried.
  const int64_t k = Find(b->data(), b->size(), id, 19);
  if (k < 0) {
    Error_Fct(window, Level_Trace, "file:%s line:%d", Ge_Signa_5_Module, __LINE__);
    Error_Fct(window, Flag_Error_Error, Bad_Block);
    return false;
  }
  // Changes the caller's place, so that it gives the position where the block really starts.
  p->at += k;
  *moved = k;
  Error_Fct(window, Level_Trace_2, moved_trace, Trace_Int(k), Trace_Int(p->at));
  // Read again with the same size from the new start, so that field offsets count from the
  // identifier and the end of the block is included.
  return Read_Place(input, *p, b);
}

// The storage record of compression codes 2 to 4: the fill value and the
// two tables, read from where the pixel header says.
bool Read_Storage(Reader_Input& input, const Header_Block& h, int64_t base, Kest_Image* r) {
  // Zeroed memory, so both table pointers are null until their tables are allocated and
  // GE_SIGNA_5_Free can release a half-filled record.
  auto* s = static_cast<Ge_Signa_Storage*>(std::calloc(1, sizeof(Ge_Signa_Storage)));
  if (s == nullptr) {
    MEMORY_ERROR_CALLOC("comp", 1, sizeof(Ge_Signa_Storage));
    return false;
  }
  // Releases the record of an earlier read, but only once the new one exists; when the allocation
  // fails, the old one stays.
  GE_SIGNA_5_Free(input.window(), r);
  // The image owns the record from here on. A failure further down therefore just returns, and
  // GE_SIGNA_5_Free later releases whatever was allocated.
  r->g2.storage = s;
  s->fill = h.Int(32);
  s->unpack_size = h.Int(68);
  s->compress_size = h.Int(76);
  const auto read = [&](int64_t at, int32_t size, uint8_t** out, const char* var) {
    // An empty table is no failure: its pointer stays null. GE_SIGNA_5_Read_Header has already
    // held both sizes to 0 to 4106.
    if (size <= 0) return true;
    *out = static_cast<uint8_t*>(std::malloc(static_cast<std::size_t>(size)));
    if (*out == nullptr) {
      MEMORY_ERROR_MALLOC(var, size, 1);
      return false;
    }
    // The buffer already hangs in the record, so a failed read does not leak it.
    return input.Seek(at) && input.Read(*out, static_cast<std::size_t>(size));
  };
  // Table positions count from the "IMGF" mark, hence the base.
  if (!read(base + h.Int(64), s->unpack_size, &s->unpack, "comp->unpack") ||
      !read(base + h.Int(72), s->compress_size, &s->compress, "comp->compress"))
    return false;
  Error_Fct(input.window(), Level_Trace_2, "--> unpack: %x (size=%d)",
            static_cast<unsigned>(reinterpret_cast<uintptr_t>(s->unpack)), s->unpack_size);
  Error_Fct(input.window(), Level_Trace_2, "--> compress: %x (size=%d)",
            static_cast<unsigned>(reinterpret_cast<uintptr_t>(s->compress)), s->compress_size);
  return true;
}

// The four header blocks as read and the generation found on the way. Both forms fill it, and
// Parse uses it.
struct Blocks {
  Header_Block suite, exam, serie, image;
  Generation generation = Generation::Signa_5;
};

// Explicit or fixed layout.
bool Read_Long_Form(Message_Owner window, Reader_Input& input, const Header_Block& h, int64_t base, Kest_Image* r,
                    Blocks* out) {
  Place suite, exam, serie, image;
  // Explicit layout only when all three lengths match. The image length is not part of the test
  // and is taken as stated.
  if (h.Int(128) == Suite_Size && h.Int(136) == Exam_Size && h.Int(144) == Serie_Size) {
    suite = {base + h.Int(124), Suite_Size};
    exam = {base + h.Int(132), Exam_Size};
    serie = {base + h.Int(140), Serie_Size};
    image = {base + h.Int(148), h.Int(152)};
  } else {
    // A histogram position below 152 and not zero places the suite block and marks the pixels as
    // signed. Otherwise the suite is expected at the very start of the file, without the base.
    const int32_t histogram = h.Int(80);
    suite = {0, Suite_Size};
    if (histogram != 0 && histogram < 152) {
      suite.at = base + histogram;
      r->g2.pix_signed = 1;
    }
    // Each block follows the one before without a gap: with the suite at 0, the exam starts at
    // 114, the series at 1138 and the image at 2158.
    exam = {suite.at + Suite_Size, Exam_Size};
    serie = {exam.at + Exam_Size, Serie_Size};
    image = {serie.at + Serie_Size, Fixed_Image_Size};
  }
  Error_Fct(window, Level_Trace_2, "--> suite header data: %d bytes at 0x%04x", Trace_Int(suite.size),
            Trace_Int(suite.at));
  if (!Read_Place(input, suite, &out->suite)) return false;
  Error_Fct(window, Level_Trace_2, "--> suite header:   %4.4s", std::string(out->suite.Text(0, 4)).c_str());
  if (!Suite_Id_Ok(out->suite)) {
    Error_Fct(window, Level_Trace, "file:%s line:%d", Ge_Signa_5_Module, __LINE__);
    Error_Fct(window, Flag_Error_Error, Bad_Suite);
    return false;
  }
  // Each block must start with the suite identifier; a block found a few
  // bytes further moves the blocks after it too (an exam moved: Signa 5B).
  struct Step {
    // Points at the places above, so a shift made in the loop is seen when the later steps are
    // read.
    Place* place;
    Header_Block* block;
    const char *data, *moved, *shown;
  };
  // The order is that of the blocks in the file; the loop relies on it to shift only what follows.
  const Step steps[] = {
      {&exam, &out->exam, "--> exam header data: %d bytes at 0x%04x", "--> exam header moved: %d bytes at 0x%04x",
       "--> exam header:    %4.4s"},
      {&serie, &out->serie, "--> series header data: %d bytes at 0x%04x",
       "--> series header moved: %d bytes at 0x%04x", "--> series header:  %4.4s"},
      {&image, &out->image, "--> image header data: %d bytes at 0x%04x",
       "--> image header moved: %d bytes at 0x%04x", "--> image header:   %4.4s"},
  };
  // Points into the suite block, which must not be read again while the loop runs.
  const uint8_t* id = out->suite.data();
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    const Step& step = steps[i];
    Error_Fct(window, Level_Trace_2, step.data, Trace_Int(step.place->size), Trace_Int(step.place->at));
    int64_t moved = 0;
    if (!Read_Identified(window, input, step.place, id, step.block, step.moved, &moved)) return false;
    // With an exam found 2 bytes further on, the series moves from 1138 to 1140 and the image from
    // 2158 to 2160. A later shift adds to this.
    for (std::size_t j = i + 1; j < std::size(steps); ++j) steps[j].place->at += moved;
    // Only a shift of the exam marks Signa 5B; a moved series or image block does not change the
    // generation.
    if (i == 0 && moved != 0) out->generation = Generation::Signa_5B;
    Error_Fct(window, Level_Trace_2, step.shown, std::string(step.block->Text(0, 4)).c_str());
  }
  return true;
}

// Signa 4 in the database form: each block is the first place after the
// one before where the suite identifier occurs. The search windows are
// read as far as the file goes.
bool Find_Signa_4(Message_Owner window, Reader_Input& input, int64_t after, std::size_t window_size,
                  const uint8_t* id, const char* missing, int64_t* at) {
  std::vector<uint8_t> mom;
  if (!Read_Search(input, after, window_size, &mom)) return false;
  // In a window of 1024 bytes the last start tried is 1019. When the file ended sooner, Find stops
  // at the bytes that were read.
  const int64_t k = Find(mom.data(), mom.size(), id, static_cast<int64_t>(window_size) - 5);
  if (k < 0) {
    // The text comes from the caller and tells which of the three blocks was not found.
    Error_Fct(window, Flag_Error_Error, "%s", missing);
    return false;
  }
  *at = after + k;
  return true;
}

// Handles files whose blocks lie behind a size block. A suite size of 114 there means Signa 5,
// with blocks one after the other in the stated sizes; anything else is taken as Signa 4, whose
// blocks have fixed sizes and are searched for. The blocks are read at the end, once all places
// are known.
bool Read_Database_Form(Message_Owner window, Reader_Input& input, const Header_Block& h, int64_t base,
                        Blocks* out) {
  const int64_t db = base + h.Int(104);
  Header_Block sizes;
  // Four 32-bit sizes: suite, exam, series and image.
  if (!Read_Place(input, {db, 16}, &sizes)) return false;
  Place suite{db + 16, Suite_Size}, exam, serie, image;
  Error_Fct(window, Level_Trace_2, "--> suite header data (in DataBase): %d bytes at 0x%04x", sizes.Int(0),
            Trace_Int(suite.at));
  if (sizes.Int(0) == Suite_Size) {
    if (!Read_Place(input, suite, &out->suite)) return false;
    // The start of each block depends on the size of the one before, so these three lines must
    // stay in order. A negative size is refused when the block is read.
    exam = {suite.at + Suite_Size, sizes.Int(4)};
    serie = {exam.at + exam.size, sizes.Int(8)};
    image = {serie.at + serie.size, sizes.Int(12)};
  } else {
    out->generation = Generation::Signa_4;
    // Here the suite position counts from the size block itself, not from its end.
    suite.at = db + 69;
    if (!Read_Place(input, suite, &out->suite)) return false;
    const uint8_t* id = out->suite.data();
    exam.size = Exam_Size;
    serie.size = Serie_Size;
    image.size = Signa_4_Image_Size;
    // Each search starts where the block found before it ends, so the order matters, and the chain
    // stops at the first block that is missing. The exam is sought within 1024 bytes, the other
    // two within 10240.
    if (!Find_Signa_4(window, input, suite.at + Suite_Size, 1024, id, No_Exam, &exam.at) ||
        !Find_Signa_4(window, input, exam.at + Exam_Size, 10240, id, No_Serie, &serie.at) ||
        !Find_Signa_4(window, input, serie.at + Serie_Size, 10240, id, No_Image, &image.at))
      return false;
  }
  Error_Fct(window, Level_Trace_2, "--> exam header data (in DataBase): %d bytes at 0x%04x", Trace_Int(exam.size),
            Trace_Int(exam.at));
  Error_Fct(window, Level_Trace_2, "--> serie header data (in DataBase): %d bytes at 0x%04x", Trace_Int(serie.size),
            Trace_Int(serie.at));
  Error_Fct(window, Level_Trace_2, "--> image header data (in DataBase): %d bytes at 0x%04x", Trace_Int(image.size),
            Trace_Int(image.at));
  return Read_Place(input, exam, &out->exam) && Read_Place(input, serie, &out->serie) &&
         Read_Place(input, image, &out->image);
}

// Calls suite, exam, series and image parsers in this order and stops at the first that returns 0.
// The order matters: the Signa 4 series and image parsers read the modality that the exam parser
// stores.
int Parse(Message_Owner window, const Blocks& b, Kest_Image* r) {
  switch (b.generation) {
    case Generation::Signa_4:
      return GE_SIGNA_4_Header_Suite(window, b.suite) && GE_SIGNA_4_Header_Exam(window, b.exam, r) &&
             GE_SIGNA_4_Header_Serie(window, b.serie, r) && GE_SIGNA_4_Header_Image(window, b.image, r);
    case Generation::Signa_5B:
      return GE_SIGNA_5_Header_Suite(window, b.suite) && GE_SIGNA_5B_Header_Exam(window, b.exam, r) &&
             GE_SIGNA_5B_Header_Serie(window, b.serie, r) && GE_SIGNA_5B_Header_Image(window, b.image, r);
    // Leaves the switch for the return below it, so every path of the function returns a value.
    case Generation::Signa_5:
      break;
  }
  return GE_SIGNA_5_Header_Suite(window, b.suite) && GE_SIGNA_5_Header_Exam(window, b.exam, r) &&
         GE_SIGNA_5_Header_Serie(window, b.serie, r) && GE_SIGNA_5_Header_Image(window, b.image, r);
}

// True means bad, and the error has then been reported. Both limits are allowed: with most 94,
// lengths 0 and 94 pass, while -1 and 95 do not.
bool Bad_Length(Message_Owner window, int32_t length, int32_t most) {
  if (length >= 0 && length <= most) return false;
  Error_Fct(window, Level_Trace, "file:%s line:%d", Ge_Signa_5_Module, __LINE__);
  Error_Fct(window, Flag_Error_Error, Bad_Control);
  return true;
}

// The position and length rows of the pixel header, traced.
void Trace_Block(Message_Owner window, const char* format, const Header_Block& h, uint64_t at, int64_t base) {
  // A row is two 32-bit values, the position at `at` and the length 4 bytes later. Base 0 shows
  // the position as the header states it.
  Error_Fct(window, Level_Trace_2, format, h.Int(at + 4), Trace_Int(base + h.Int(at)));
}

}  // namespace

// Finds the pixel header, stores its fields, checks the lengths in it, reads the blocks in the
// form the file uses and has them parsed. The parsers run last, so what they store wins over
// values from the pixel header. On failure the image keeps what was stored so far, including a
// storage record, which GE_SIGNA_5_Free releases.
int GE_SIGNA_5_Read_Header(Message_Owner window, Kest_Image* r) {
  Reader_Begin(window, r, "GE_SIGNA_5_Read_Header", nullptr, 1);
  // Defaults for unsigned 12-bit pixels; Read_Long_Form may still set the sign.
  r->g2.pix_signed = 0;
  r->g2.pix_high_bit = 11;
  r->g2.pix_size = 12;
  Reader_Input input(window, Ge_Signa_5_Module);
  if (!input.Open(r)) return 0;
  uint8_t magic[4];
  if (!input.Read(magic, 4)) return 0;
  int64_t base = 0;
  if (std::memcmp(magic, "IMGF", 4) != 0) {
    uint8_t w[256];
    // The seek below needs a file that reaches the search area, so a shorter one is reported as
    // ended.
    if (input.size() < Search_At) {
      Reader_Report_End_Of_File(window, Ge_Signa_5_Module, __LINE__, 0, sizeof w, input.name());
      return 0;
    }
    if (!input.Seek(Search_At) || !input.Read(w, sizeof w)) return 0;
    // The last start tried is 251, so the four bytes compared stay within the 256 read.
    const int64_t k = Find(w, sizeof w, reinterpret_cast<const uint8_t*>("IMGF"), 251);
    if (k < 0) {
      Error_Fct(window, Level_Trace, "file:%s line:%d", Ge_Signa_5_Module, __LINE__);
      Error_Fct(window, Flag_Error_Error, Bad_Magic);
      return 0;
    }
    // Positions in the pixel header count from the mark, so they need this base added before a
    // seek.
    base = Search_At + k;
  }
  Header_Block h;
  // The whole header is read afresh from its start, so offsets into h do not depend on where the
  // mark was found.
  if (!Read_Place(input, {base, 156}, &h)) return 0;
  if (std::memcmp(h.data(), "IMGF", 4) != 0) {
    Error_Fct(window, Flag_Error_Error, Bad_Magic);
    return 0;
  }
  r->image_type = 0;
  if (!Reader_Replace_Text(&r->g4.manufacturer, "GE", "ima->g4.manufacturer")) return 0;

  // The sum is made in 64 bits and held to what the 32-bit field can take, so a negative position
  // becomes 0 and does not wrap.
  r->pixel_offset = static_cast<uint32_t>(std::clamp<int64_t>(base + h.Int(4), 0, UINT32_MAX));
  Error_Fct(window, Level_Trace_2, "--> offset: %06x", r->pixel_offset);
  r->res_x = static_cast<uint16_t>(h.Int(8));
  r->res_y = static_cast<uint16_t>(h.Int(12));
  Error_Fct(window, Level_Trace_2, "--> x: %d", r->res_x);
  Error_Fct(window, Level_Trace_2, "--> y: %d", r->res_y);
  r->g2.pix_store = static_cast<uint16_t>(h.Int(16));
  Error_Fct(window, Level_Trace_2, "--> pix_store: %d", r->g2.pix_store);
  r->g2.compression = static_cast<uint8_t>(h.Int(20));
  Error_Fct(window, Level_Trace_2, "--> compression: %d", r->g2.compression);
  // The decoders of codes 1 to 4 always give 16-bit pixels.
  if (r->g2.compression >= 1 && r->g2.compression <= 4) r->g2.pix_store = 16;
  r->g2.window_center = h.Int(24);
  r->g2.window_width = h.Int(28);
  Error_Fct(window, Level_Trace_2, "--> Window: %d  / level: %d", r->g2.window_width, r->g2.window_center);
  // Keeps the low 16 bits as a signed value, so 63488 becomes -2048. The storage record keeps the
  // full 32 bits.
  r->g2.pix_fill = static_cast<int16_t>(h.Int(32) & 0xFFFF);
  Error_Fct(window, Level_Trace_2, "--> pix_fill: %d", r->g2.pix_fill);
  Error_Fct(window, Level_Trace_2, "--> img_ovrflow: %d", h.Int(36));
  Error_Fct(window, Level_Trace_2, "--> img_undflow: %d", h.Int(40));
  Error_Fct(window, Level_Trace_2, "--> img_top_offset: %d", h.Int(44));
  Error_Fct(window, Level_Trace_2, "--> img_bot_offset: %d", h.Int(48));
  Trace_Block(window, "--> unique image identifier: %d bytes at 0x%04x", h, 56, base);
  if (Bad_Length(window, h.Int(60), 94)) return 0;
  Trace_Block(window, "--> unpack header: %d bytes at 0x%04x", h, 64, base);
  // This length and the one at 76 are the sizes Read_Storage allocates and reads, so they must be
  // checked before it is called.
  if (Bad_Length(window, h.Int(68), 4106)) return 0;
  Trace_Block(window, "--> compression: %d bytes at 0x%04x", h, 72, base);
  if (Bad_Length(window, h.Int(76), 4106)) return 0;
  Trace_Block(window, "--> histo cntrl data: %d bytes at 0x%04x", h, 80, base);
  if (Bad_Length(window, h.Int(84), 2078)) return 0;
  Trace_Block(window, "--> text plane data: %d bytes at 0x%04x", h, 88, base);
  Trace_Block(window, "--> graphic plane data: %d bytes at 0x%04x", h, 96, base);
  Trace_Block(window, "--> data base: %d bytes at 0x%04x", h, 104, base);
  // The position of the image identifier decides the form: at 124 or below, base included, the
  // file has a size block, otherwise the long form.
  const bool database = base + h.Int(56) <= 124;
  // In the database form this length is not tested, as the size block gives the lengths.
  if (!database && Bad_Length(window, h.Int(108), 3280)) return 0;
  r->g2.rescale_intercept = static_cast<float>(h.Int(112));
  Trace_Block(window, "--> user defined: %d bytes at 0x%04x", h, 116, base);
  Trace_Block(window, "--> suite header:  %d bytes at 0x%04x", h, 124, 0);
  Trace_Block(window, "--> exam header:   %d bytes at 0x%04x", h, 132, 0);
  Trace_Block(window, "--> series header: %d bytes at 0x%04x", h, 140, 0);
  Trace_Block(window, "--> image header:  %d bytes at 0x%04x", h, 148, 0);

  // Codes 2 to 4 need the fill value and tables of the storage record; code 1 does without.
  const bool stored = r->g2.compression >= 2 && r->g2.compression <= 4;
  Blocks blocks;
  // The two forms differ in whether the tables or the blocks are read first. Each read seeks to
  // its own position, so neither depends on where the other stopped.
  if (database) {
    if ((stored && !Read_Storage(input, h, base, r)) || !Read_Database_Form(window, input, h, base, &blocks))
      return 0;
  } else {
    if (!Read_Long_Form(window, input, h, base, r, &blocks) || (stored && !Read_Storage(input, h, base, r)))
      return 0;
  }
  if (Parse(window, blocks, r) == 0) return 0;
  Reader_List(window, "------ ------ ------ ------ ------");
  Error_Fct(window, Level_Trace, "--> pix_fill: %d", r->g2.pix_fill);
  return 1;
}

// Hands the image to the decoder for its compression code. GE_SIGNA_5_Read_Header must have run
// before, since it sets the code and the matrix and, for codes 2 to 4, the storage record.
int GE_SIGNA_5_Read_Image(Message_Owner window, Kest_Image* r) {
  Error_Fct(window, Level_Trace_2, "in GE_SIGNA_5_Read_Image()");
  // Codes 2 to 4 fill what the unpack table and the code leave out, so the
  // matrix alone sizes the picture: no more than the 1,026 rows its table
  // can describe, rounded to the scanners' 1,024 a side.
  if (r->g2.compression >= 2 && r->g2.compression <= 4 && !Reader_Picture_Within(window, r, 1024, "GE Signa"))
    return 0;
  switch (r->g2.compression) {
    case 1: return GE_SIGNA_5_Read_Image_Rect(window, r);
    case 2: return GE_SIGNA_5_Read_Image_Packed(window, r);
    case 3: return GE_SIGNA_5_Read_Image_Compress(window, r);
    case 4: return GE_SIGNA_5_Read_Image_Compack(window, r);
    // Code 0 and codes above 4 have no decoder in this switch and end with an error.
    default:
      Error_Fct(window, Flag_Error_Error,
                "    " STYLE_ERROR " GE Signa pixels of an unknown code (" STYLE_BLUE "%d" STYLE_BLACK ")",
                r->g2.compression);
      return 0;
  }
}

// Makes a copy with tables of its own, so that source and copy can be freed independently. The
// caller owns the result. Null means either that the source has no record or that memory ran out.
void* GE_SIGNA_5_Copy_Compression(Message_Owner window, const Kest_Image* source) {
  Error_Fct(window, Level_Trace_2, "in GE_SIGNA_5_Copy_Compression()");
  const auto* from = static_cast<const Ge_Signa_Storage*>(source->g2.storage);
  if (from == nullptr) return nullptr;
  auto* copy = static_cast<Ge_Signa_Storage*>(std::calloc(1, sizeof(Ge_Signa_Storage)));
  if (copy == nullptr) {
    MEMORY_ERROR_MALLOC("data", 1, sizeof(Ge_Signa_Storage));
    return nullptr;
  }
  *copy = *from;
  // The assignment above also copied the source's pointers. They must be cleared before anything
  // can fail, or the cleanup below would free the source's tables.
  copy->unpack = copy->compress = nullptr;
  const auto dup = [](const uint8_t* bytes, int32_t size, uint8_t** out, const char* var) {
    // A table the source does not have stays null in the copy and counts as success.
    if (bytes == nullptr || size <= 0) return true;
    *out = static_cast<uint8_t*>(std::malloc(static_cast<std::size_t>(size)));
    if (*out == nullptr) {
      MEMORY_ERROR_MALLOC(var, size, 1);
      return false;
    }
    std::memcpy(*out, bytes, static_cast<std::size_t>(size));
    return true;
  };
  if (!dup(from->compress, from->compress_size, &copy->compress, "t_comp->compress") ||
      !dup(from->unpack, from->unpack_size, &copy->unpack, "t_comp->unpack")) {
    // Only the first table can exist here, since the second is the last thing allocated. If the
    // first one failed, its pointer is null and free does nothing.
    std::free(copy->compress);
    std::free(copy);
    return nullptr;
  }
  return copy;
}

// Releases the tables first and then the record that holds their pointers. An image without a
// record is left alone.
void GE_SIGNA_5_Free(Message_Owner window, Kest_Image* r) {
  Error_Fct(window, Level_Trace_2, "in GE_SIGNA_5_Free()");
  auto* s = static_cast<Ge_Signa_Storage*>(r->g2.storage);
  if (s == nullptr) return;
  std::free(s->unpack);
  std::free(s->compress);
  std::free(s);
  // Cleared so that a second call finds nothing to free.
  r->g2.storage = nullptr;
}

// The planes are bits, but only the sums listed here have names: 18 is oblique (16) with axial
// (2). Any other sum gives "Unknow". The texts are literals and must not be freed.
const char* GE_SIGNA_Get_Str_Plane(int32_t value) {
  switch (value) {
    case 1: return "Scout";
    case 2: return "Axial";
    case 4: return "Sagittal";
    case 8: return "Coronal";
    case 16: return "Oblique";
    case 18: return "Oblique Axial";
    case 20: return "Oblique Sagittal";
    case 24: return "Oblique Coronal";
    case 32: return "ParAxial";
    case 64: return "Reformated";
    case 128: return "Projected";
    case 256: return "Mixed";
    default: return "Unknow";
  }
}

// One bit per algorithm; a value with several bits set matches no case and gives "Unknow".
const char* GE_SIGNA_Get_Str_Algo(uint32_t value) {
  switch (value) {
    case 1: return "Smooth";
    case 2: return "Soft";
    case 4: return "Stand";
    case 8: return "Detail";
    case 16: return "Bone";
    case 32: return "Edge";
    case 64: return "Sharp";
    case 128: return "Experimental";
    default: return "Unknow";
  }
}

const char* GE_SIGNA_Get_Str_Scan_Mode(int32_t value) {
  // The position in the list is the bit number, so the order must not change.
  static constexpr const char* Modes[] = {"Axial mode",        "Dynamic mode",     "Scout mode",     "Axial Xron mode",
                                          "Axial Xroff mode",  "Static Xroff mode", "Static Xron mode", "Tube Heat mode",
                                          "Das mode",          "Tube Cal mode",    "Biopsy mode",    "Cine mode",
                                          "Helical mode",      "Rotgencal mode"};
  // The value must equal a single bit: 4096 is bit 12 and gives "Helical mode", while 3 matches
  // none. The limit 14 is the length of the list.
  for (int bit = 0; bit < 14; ++bit)
    if (value == (1 << bit)) return Modes[bit];
  return "Unknow";
}

// Compares whole values, so 0 and sums of bits give "Unknow".
const char* GE_SIGNA_Get_Str_Sfov(uint32_t value) {
  switch (value) {
    case 1: return "Ped Head";
    case 2: return "Adult Head";
    case 4: return "Small";
    case 8: return "Medium";
    case 16: return "Large";
    case 32: return "No SfovType";
    default: return "Unknow";
  }
}
