// JPEG files, JP2 files and bare JPEG 2000 code streams: the marker analysis
// gives the geometry and the kind of the stream, which chooses the decoder
// at the image read (the program's own lossless and DCT decoders, OpenJPEG,
// libjpeg-turbo for colour, CharLS for JPEG-LS). The image reader also
// decodes any record whose pixel offset and file size delimit one JPEG
// stream.
#include <cctype>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "imgconv/core/image_names.h"
#include "imgconv/core/pixel_reformat.h"
#include "imgconv/dicom/codecs.h"
#include "imgconv/dicom/jpeg_decoder.h"
#include "imgconv/dicom/nema_jpeg_dispatch.h"
#include "imgconv/readers/reader_fields.h"
#include "imgconv/readers/reader_input.h"
#include "imgconv/readers/reader_whole.h"
#include "imgconv/readers/vendor_readers.h"
#include "support/dicomlib/element.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/pixel_memory.h"
#include "support/utilcore/trace_scope.h"

namespace {

constexpr char JPEG_Module[] = "local_JPEG";
constexpr char Unable_To_Read[] = "    " STYLE_ERROR " Unable to read JPEG image";
// Boxes nest a few levels at most; deeper nesting is not walked.
constexpr int Box_Depth = 4;

bool Is_Jp2(const std::vector<uint8_t>& b) {
  static constexpr uint8_t Signature[8] = {0, 0, 0, 0x0C, 'j', 'P', ' ', ' '};
  return b.size() >= 8 && std::memcmp(b.data(), Signature, 8) == 0;
}

uint32_t Be32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}
uint16_t Be16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

// A JP2 palette (the "pclr" box) and how the channels map the code
// stream's components through it (the "cmap" box).
struct Jp2_Palette {
  bool present = false;
  uint32_t entries = 0;
  std::vector<int> bits;                       // a column's bits (1 to 38; signed columns refused)
  std::vector<bool> signs;
  std::vector<std::vector<uint32_t>> columns;  // entries values each
  struct Channel {
    uint16_t component;
    uint8_t kind;    // 0 the component itself, 1 through the palette
    uint8_t column;  // the palette column
  };
  std::vector<Channel> channels;
};

// The "pclr" box: entry count (16 bits), column count, each column's bit
// depth less one (0x80: signed), then the entries row by row, each value in
// as many whole bytes as its depth needs, most significant first.
void Read_Palette(const uint8_t* p, uint32_t n, Jp2_Palette* palette) {
  if (n < 3) return;
  const uint32_t entries = Be16(p);
  const uint32_t count = p[2];
  if (entries == 0 || count == 0 || n < 3 + count) return;
  palette->bits.clear();
  palette->signs.clear();
  uint32_t row = 0;
  for (uint32_t c = 0; c < count; ++c) {
    palette->bits.push_back((p[3 + c] & 0x7F) + 1);
    palette->signs.push_back((p[3 + c] & 0x80) != 0);
    row += (palette->bits.back() + 7) / 8;
  }
  if (uint64_t{row} * entries > n - 3 - count) return;
  palette->columns.assign(count, std::vector<uint32_t>(entries, 0));
  const uint8_t* q = p + 3 + count;
  for (uint32_t e = 0; e < entries; ++e)
    for (uint32_t c = 0; c < count; ++c) {
      uint64_t v = 0;
      for (int b = 0; b < (palette->bits[c] + 7) / 8; ++b) v = (v << 8) | *q++;
      palette->columns[c][e] = static_cast<uint32_t>(v);
    }
  palette->entries = entries;
  palette->present = true;
}

void Read_Channels(const uint8_t* p, uint32_t n, Jp2_Palette* palette) {
  palette->channels.clear();
  for (uint32_t at = 0; at + 4 <= n; at += 4) palette->channels.push_back({Be16(p + at), p[at + 2], p[at + 3]});
}

uint32_t Box_Walk(const uint8_t* data, uint32_t length, uint32_t base, int depth, Jp2_Palette* palette) {
  uint32_t at = 0;
  while (length - at >= 8) {
    const uint32_t size = Be32(data + at);
    const uint8_t* type = data + at + 4;
    Error_Fct(hwnd, Level_Trace_1, "-> Box:\"%4.4s\", %d bytes", reinterpret_cast<const char*>(type),
              static_cast<int>(size));
    const uint32_t room = length - at - 8;
    const uint8_t* contents = data + at + 8;
    if (std::memcmp(type, "jP  ", 4) == 0) {
      static constexpr uint8_t Mark[4] = {0x0D, 0x0A, 0x87, 0x0A};
      if (room < 4 || std::memcmp(contents, Mark, 4) != 0) {
        Error_Fct(hwnd, Flag_Error_Error, "    " STYLE_ERROR " JPEG2000 image is corrupted!");
        return 0;
      }
    } else if (std::memcmp(type, "jp2h", 4) == 0 && depth < Box_Depth && size >= 8) {
      (void)Box_Walk(contents, size - 8 < room ? size - 8 : room, base + at + 8, depth + 1, palette);
    } else if (std::memcmp(type, "pclr", 4) == 0 && size >= 8) {
      Read_Palette(contents, size - 8 < room ? size - 8 : room, palette);
    } else if (std::memcmp(type, "cmap", 4) == 0 && size >= 8) {
      Read_Channels(contents, size - 8 < room ? size - 8 : room, palette);
    } else if (std::memcmp(type, "ihdr", 4) == 0 && room >= 14) {
      Error_Fct(hwnd, Level_Trace_1, "-> H:%d W:%d C:%d Beta:%d CT:%d UC:%d IP:%d",
                static_cast<int>(Be32(contents)), static_cast<int>(Be32(contents + 4)), Be16(contents + 8),
                contents[10], contents[11], contents[12], contents[13]);
    } else if (std::memcmp(type, "jp2c", 4) == 0) {
      return base + at + 8;
    }
    if (size < 2 || size > length - at) return 0;
    at += size;
  }
  return 0;
}

// A palette that maps the one component of the code stream to red, green
// and blue becomes the record's palette, its pixels the indices; any other
// palette cannot be shown here and is said so. false after a memory report.
bool Apply_Palette(Message_Owner window, const Jp2_Palette& palette, Kest_Image* r) {
  if (!palette.present || r == nullptr || r->g2.palette_red != nullptr) return true;
  const auto& ch = palette.channels;
  bool mapped = ch.size() == 3 && palette.entries <= 65536;
  for (std::size_t i = 0; mapped && i < ch.size(); ++i)
    mapped = ch[i].component == 0 && ch[i].kind == 1 && ch[i].column < palette.columns.size() &&
             palette.bits[ch[i].column] <= 16 && !palette.signs[ch[i].column];
  if (!mapped) {
    Error_Fct(window, Flag_Error_Warning,
              "    " STYLE_WARNING " JPEG 2000 palette of " STYLE_BLUE "%zu" STYLE_BLACK
              " columns not applied: its indices are read as grey",
              palette.columns.size());
    return true;
  }
  Kest_Image_G2& g = r->g2;
  uint16_t** tables[3] = {&g.palette_red, &g.palette_grn, &g.palette_blu};
  uint16_t* counts[3] = {&g.palette_red_nb, &g.palette_grn_nb, &g.palette_blu_nb};
  int16_t* firsts[3] = {&g.palette_red_first, &g.palette_grn_first, &g.palette_blu_first};
  int16_t* widths[3] = {&g.palette_red_bits, &g.palette_grn_bits, &g.palette_blu_bits};
  const char* names[3] = {"ima->g2.palette_red", "ima->g2.palette_grn", "ima->g2.palette_blu"};
  for (int c = 0; c < 3; ++c) {
    const std::vector<uint32_t>& column = palette.columns[ch[c].column];
    auto* table = static_cast<uint16_t*>(std::malloc(column.size() * sizeof(uint16_t)));
    if (table == nullptr) {
      MEMORY_ERROR_MALLOC(names[c], static_cast<long long>(column.size()), 2);
      return false;
    }
    for (std::size_t e = 0; e < column.size(); ++e) table[e] = static_cast<uint16_t>(column[e]);
    std::free(*tables[c]);
    *tables[c] = table;
    *counts[c] = static_cast<uint16_t>(column.size() & 0xFFFF);  // 0 stands for 65536
    *firsts[c] = 0;
    *widths[c] = static_cast<int16_t>(palette.bits[ch[c].column]);
  }
  return Reader_Replace_Text(&g.pix_photometric, "PALETTE COLOR", "ima->g2.pix_photometric");
}

// IMAGE_NUM from the last run of digits of the file's name, SERIES_NUM from
// the run before it: "ct_0003_0127" gives image 127 of series 3.
void Numbers_From_Name(Kest_Image* r) {
  if (r->g1.image_num != 0 || r->source != Image_Source_File || r->name == nullptr) return;
  std::vector<std::string> runs;
  std::string run;
  for (const char* c = r->name;; ++c) {
    if (*c != '\0' && std::isdigit(static_cast<unsigned char>(*c))) {
      run += *c;
      continue;
    }
    if (!run.empty()) runs.push_back(run);
    run.clear();
    if (*c == '\0') break;
  }
  auto number = [](const std::string& digits) {
    return static_cast<int32_t>(std::strtol(digits.substr(digits.size() > 9 ? digits.size() - 9 : 0).c_str(),
                                            nullptr, 10));
  };
  if (runs.empty()) return;
  r->g1.image_num = number(runs.back());
  if (runs.size() > 1) r->g1.series_num = number(runs[runs.size() - 2]);
}

void Hook(int level, const char* label, const char* format, va_list args) {
  char text[512];
  std::vsnprintf(text, sizeof text, format, args);
  std::size_t n = std::strlen(text);
  while (n > 0 && text[n - 1] == '\n') text[--n] = '\0';
  Error_Fct(hwnd, level, "    %s %s", label, text);
}

// Colour frames come out as three bytes a pixel; a grey frame of a kind the
// analysis could not decode itself stays one.
void As_Colour(Kest_Image* r) {
  r->g2.compression = JPEG_Kind_Multi;
  r->res_z = r->res_t = 1;
  r->g2.pix_store = r->g2.pix_size = 8;
  r->g2.pix_high_bit = 7;
  r->g2.pix_samples = r->g2.pix_samples == 1 ? 1 : 3;
  r->g2.pix_config = 0;
  r->g2.pix_signed = 0;
  r->g2.pix_swap = 0;
}

}  // namespace

void JPEG_Hook_Error(const char* format, va_list args) { Hook(Flag_Error_Error, STYLE_ERROR, format, args); }
void JPEG_Hook_Warning(const char* format, va_list args) {
  Hook(Flag_Error_Warning, STYLE_WARNING, format, args);
}

void JPEG_2000_Order_Stated(Kest_Image* r) {
  r->g2.pix_swap = 0;
  Reader_Order_Stated(r);
}

uint32_t JPG2K_Box(const uint8_t* data, uint32_t length, Kest_Image* r) {
  Error_Fct(hwnd, Level_Trace_1, "In JPG2K_Box()");
  if (data == nullptr) return 0;
  Jp2_Palette palette;
  const uint32_t at = Box_Walk(data, length, 0, 0, &palette);
  return Apply_Palette(hwnd, palette, r) ? at : 0;
}

int JPEG_Read_Header(Message_Owner window, Kest_Image* r) {
  Reader_Begin(window, r, "JPEG_Read_Header", nullptr, 0);
  r->g2.pix_signed = 0;
  // The stream states its samples: unsigned integers of the frame's
  // precision (T.81, T.87), or each component's sign and depth in the
  // JPEG 2000 SIZ; each decoder hands them over in an order known below. No
  // value range may reopen them.
  r->flags = 0;
  Reader_Order_Stated(r);
  Numbers_From_Name(r);
  r->g2.compression = 1;
  if (r->modality == 0) r->modality = Kest_Image_From_Modality_Str("SC");

  Reader_Input input(window, JPEG_Module);
  std::vector<uint8_t> b;
  if (!input.Open(r) || !Reader_Read_Whole(input, "ima_in", &b)) return 0;
  if (b.size() > UINT32_MAX) b.resize(UINT32_MAX);
  const auto size = static_cast<uint32_t>(b.size());
  const uint32_t d = Is_Jp2(b) ? JPG2K_Box(b.data(), size, r) : 0;
  if (size - d < 2 || b[d] != 0xFF || (b[d + 1] != 0xD8 && b[d + 1] != 0x4F)) {
    Error_Fct(window, Flag_Error_Error, "    " STYLE_ERROR " invalid JPEG stream!");
    return 0;
  }
  const uint8_t kind = JPEG_Analyse_Header(b.data() + d, size - d, r);
  r->g2.compression = kind;
  switch (kind) {
    case JPEG_Kind_Lossless:
    case JPEG_Kind_J2K:
      r->g2.pix_swap = 0;
      return 1;
    case JPEG_Kind_DCT_Grey:
      // The DCT decoder gives samples wider than a byte most significant byte first.
      r->g2.pix_swap = r->g2.pix_size > 8 ? 1 : 0;
      return 1;
    case JPEG_Kind_LS: {
      // Read by the colour decoder like the others, but grey JPEG-LS wider
      // than a byte keeps its samples (16 bits, host order).
      const uint16_t bits = r->g2.pix_size;
      As_Colour(r);
      if (r->g2.pix_samples == 1 && bits > 8 && bits <= 16) {
        r->g2.pix_store = 16;
        r->g2.pix_size = bits;
        r->g2.pix_high_bit = static_cast<uint8_t>(bits - 1);
      }
      return 1;
    }
    case JPEG_Kind_Arithmetic:
    case JPEG_Kind_Multi:
      As_Colour(r);
      return 1;
    default:
      Error_Fct(window, Flag_Error_Error, "    " STYLE_ERROR " unrecognized JPEG image");
      return 0;
  }
}

int JPEG_Store_Stream(Message_Owner window, Kest_Image* r, const uint8_t* data, uint32_t n, unsigned decoders) {
  uint8_t* pixels = nullptr;
  uint64_t bytes = 0;
  int w = 0, h = 0, c = 0, word = 0;
  uint32_t got = 0;
  const uint8_t kind = r->g2.compression;
  if (kind == JPEG_Kind_Lossless && (decoders & JPEG_Decode_Lossless) != 0) {
    pixels = JPEG_Lossless_Image(data, n, &w, &h, &c, &word);
    bytes = uint64_t(w) * h * c * word;
  } else if (kind == JPEG_Kind_DCT_Grey && (decoders & JPEG_Decode_Grey) != 0 && n <= INT32_MAX) {
    Jpeg_Set_Warning_Callback(JPEG_Hook_Warning);
    Jpeg_Set_Error_Callback(JPEG_Hook_Error);
    Jpeg_Set_Trace_Callback(nullptr);
    pixels = Jpeg_Decode_Memory(data, static_cast<int>(n), &w, &h, &c, &word, static_cast<char>(Trace_Level_Here()));
    bytes = uint64_t(w) * h * c * word;
    // The decoder writes wide samples most significant byte first.
    if (pixels != nullptr) r->g2.pix_swap = word == 2 ? 1 : 0;
  } else if (kind == JPEG_Kind_J2K && (decoders & JPEG_Decode_J2K) != 0) {
    pixels = JPG_Decode_JasPer(window, r, data, n, &got);
    bytes = got;
  } else if (kind == JPEG_Kind_Multi && (decoders & JPEG_Decode_Colour) != 0) {
    pixels = JPG_Decode_GDI(window, r, data, n, &got);
    bytes = got;
  }
  // A stream whose frame differs from what its header read found cannot be
  // laid out as the record says.
  if (pixels != nullptr && bytes != Kest_Image_Raw_Size(r)) {
    Pixel_Free(pixels);
    pixels = nullptr;
  }
  if (pixels == nullptr) {
    Error_Fct(window, Flag_Error_Error, Unable_To_Read);
    return 0;
  }
  // The decoders hand their samples over in the order set above, and a
  // lossless or DCT stream's samples are unsigned integers of its precision:
  // whatever reader framed the stream, no value range may reopen that.
  Reader_Order_Stated(r);
  r->data = Kest_Image_Image_Reformat_Sized(window, r, pixels, bytes);
  return r->data != nullptr ? 1 : 0;
}

int JPEG_Read_Image(Message_Owner window, Kest_Image* r) {
  Error_Fct(window, Level_Trace_2, "in JPEG_Read_Image()");
  Reader_Input input(window, JPEG_Module);
  const bool own_file = r->source == Image_Source_File && r->file_data != nullptr && r->input != nullptr &&
                        std::strcmp(r->file_data, r->input) != 0;
  std::vector<uint8_t> b;
  if (!(own_file ? input.Open_File(r->file_data) : input.Open(r)) ||
      !Reader_Read_Whole(input, "ima_in", &b, r->pixel_offset, r->file_size))
    return 0;
  if (b.size() > UINT32_MAX) b.resize(UINT32_MAX);
  const auto length = static_cast<uint32_t>(b.size());
  // The header read took the palette already.
  const uint32_t d = Is_Jp2(b) ? JPG2K_Box(b.data(), length, nullptr) : 0;
  return JPEG_Store_Stream(window, r, b.data() + d, length - d, JPEG_Decode_Any);
}
