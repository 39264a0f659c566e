// The standard TIFF tags into the record: through libtiff for the files it
// opened, and through our own directory walk for the pictures another
// decoder reads.
#include <tiffio.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "imgconv/readers/reader_fields.h"
#include "imgconv/readers/reader_input.h"
#include "imgconv/readers/tiff_deff.h"
#include "imgconv/readers/tiff_directory.h"
#include "imgconv/readers/tiff_dsr.h"
#include "imgconv/readers/tiff_handle.h"
#include "imgconv/readers/vendor_readers.h"
#include "support/dicomlib/element.h"
#include "support/dicomlib/values.h"
#include "support/utilcore/messages.h"

namespace {

constexpr char Module[] = "local_TIFF_header";

// Millimetres in the units of ResolutionUnit.
constexpr double Mm_Per_Inch = 25.3998;
constexpr double Mm_Per_Cm = 10.0;
constexpr double Inch_To_Cm = 0.3937039;

// ---------------------------------------------------------------------------
// Values through libtiff. A tag is asked for only when libtiff knows it with
// the storage the call expects: a tag libtiff met only in the file (an
// anonymous field) is stored another way, and asking for it with the wrong
// arguments would write past them.

enum class Kind { U16, U32, Real, Double, Text };

bool Known(TIFF* t, uint32_t tag, Kind kind, int count = 1) {
  const TIFFField* f = TIFFFindField(t, tag, TIFF_ANY);
  if (f == nullptr || TIFFFieldIsAnonymous(f) || TIFFFieldPassCount(f)) return false;
  if (kind == Kind::Text) return TIFFFieldDataType(f) == TIFF_ASCII;
  if (TIFFFieldReadCount(f) != count) return false;
  const int size = TIFFFieldSetGetSize(f);
  const TIFFDataType type = TIFFFieldDataType(f);
  const bool real = type == TIFF_RATIONAL || type == TIFF_SRATIONAL || type == TIFF_FLOAT;
  switch (kind) {
    case Kind::U16: return size == 2;
    case Kind::U32: return size == 4 && !real;
    case Kind::Real: return size == 4 && real;
    case Kind::Double: return size == 8 && type == TIFF_DOUBLE;
    default: return false;
  }
}

bool Get_U16(TIFF* t, uint32_t tag, uint16_t* v) { return Known(t, tag, Kind::U16) && TIFFGetField(t, tag, v) == 1; }
bool Get_U32(TIFF* t, uint32_t tag, uint32_t* v) { return Known(t, tag, Kind::U32) && TIFFGetField(t, tag, v) == 1; }
bool Get_Real(TIFF* t, uint32_t tag, float* v) { return Known(t, tag, Kind::Real) && TIFFGetField(t, tag, v) == 1; }
bool Get_Text(TIFF* t, uint32_t tag, const char** v) {
  char* text = nullptr;
  if (!Known(t, tag, Kind::Text) || TIFFGetField(t, tag, &text) != 1 || text == nullptr) return false;
  *v = text;
  return true;
}

// ---------------------------------------------------------------------------
// The header listing.

void Line(Message_Owner window, int tag, const char* label, const std::string& value) {
  Reader_List(window, STYLE_BLUE "(%d) " STYLE_BLACK "%-18s" STYLE_BLUE " %s", tag, label, value.c_str());
}

std::string Number(long long v) { return std::to_string(v); }
std::string Real(double v, const char* format = "%-.2f") {
  char text[64];
  std::snprintf(text, sizeof text, format, v);
  return text;
}

struct Coded {
  uint32_t tag;
  const char* label;
  std::vector<std::pair<int, const char*>> words;  // none: the number itself
};

const std::vector<Coded>& Coded_Tags() {
  static const std::vector<Coded> table = {
      {255, "Old Subfile Type:", {}},
      {258, "Bits per Sample:", {}},
      {259, "Compression:", {{1, "NONE"}, {2, "CCITT RLE"}, {3, "CCITT FAX3"}, {4, "CCITT FAX4"}, {5, "LZW"},
                             {6, "OJPEG"}, {7, "JPEG"}, {32766, "NEXT"}, {32771, "CCITT RLEW"},
                             {32773, "PACKBITS"}, {32809, "THUNDERSCAN"}, {32908, "PIXARFILM"},
                             {32909, "PIXARLOG"}, {32947, "DCS"}, {34661, "JBIG"}}},
      {262, "Photometric:", {{0, "MIN IS WHITE"}, {1, "MIN IS BLACK"}, {2, "RGB"}, {3, "PALETTE"}, {4, "MASK"},
                             {5, "SEPARATED"}, {6, "YCBCR"}, {8, "CIELAB"}}},
      {263, "Thresholding:", {{1, "BI LEVEL"}, {2, "HALFTONE"}, {3, "ERROR DIFFUSE"}}},
      {264, "Cell Width:", {}},
      {265, "Cell Length:", {}},
      {266, "Fill Order:", {{1, "MSB2LSB"}, {2, "LSB2MSB"}}},
      {274, "Orientation:", {{1, "Top Left"}, {2, "Top Right"}, {3, "Bottom Right"}, {4, "Bottom Left"},
                             {5, "Left Top"}, {6, "Right Top"}, {7, "Right Bottom"}, {8, "Left Bottom"}}},
      {277, "Samples per Pixel:", {}},
      {280, "Min Sample Value:", {}},
      {281, "Max Sample Value:", {}},
      {284, "Planar Config.:", {{1, "Contiguous"}, {2, "Separate"}}},
      {290, "Gray Response Unit:", {{1, "1/10"}, {2, "1/100"}, {3, "1/1000"}, {4, "1/10000"}, {5, "1/100000"}}},
      {296, "Resolution Unit:", {{1, "None"}, {2, "Inches"}, {3, "Metric"}}},
      {317, "Predictor:", {}},
      {327, "Regenerated Line:", {{0, "no errors detected"}, {1, "receiver regenerated lines"},
                                  {2, "uncorrected errors exist"}}},
      {334, "Number of Inks:", {}},
      {339, "Sample Format:", {{1, "Unsigned Integer data"}, {2, "Signed Integer data"},
                               {3, "IEEE Floating point data"}, {4, "Untyped data"}}},
      {531, "YCbCr Positioning:", {{1, "Centered (PostScript Level 2)"}, {2, "Cosited (CCIR 601-1)"}}},
  };
  return table;
}

const char* Word(const Coded& c, int v) {
  for (const auto& [code, word] : c.words)
    if (code == v) return word;
  return nullptr;
}

void List_Strips(Message_Owner window, TIFF* t, uint32_t tag, const char* label) {
  const TIFFField* f = TIFFFindField(t, tag, TIFF_ANY);
  uint64_t* values = nullptr;
  if (f == nullptr || TIFFFieldIsAnonymous(f) || TIFFFieldSetGetSize(f) != 8 ||
      TIFFGetField(t, tag, &values) != 1 || values == nullptr)
    return;
  const uint32_t n = TIFFNumberOfStrips(t);
  if (n == 0) return;
  Line(window, static_cast<int>(tag), label, Number(static_cast<long long>(values[0])));
  for (uint32_t i = 1; i < n && i < 16; ++i)
    Reader_List(window, "\t\t\t\t  " STYLE_BLACK "[%d]:  " STYLE_BLUE " %d", static_cast<int>(i),
                static_cast<int>(values[i]));
  if (n > 16) {
    Reader_List(window, "\t\t\t\t " STYLE_BLACK "[...]:   " STYLE_BLUE "...");
    Reader_List(window, "\t\t\t\t " STYLE_BLACK "[%d]:   " STYLE_BLUE "%d", static_cast<int>(n - 1),
                static_cast<int>(values[n - 1]));
  }
}

void List_Header(Message_Owner window, TIFF* t) {
  if (!Reader_Listing_On()) return;
  uint16_t samples = 1;
  TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &samples);
  const char* per_sample = samples >= 2 ? " ..." : "";
  uint16_t unit = 2;
  const bool has_unit = Get_U16(t, TIFFTAG_RESOLUTIONUNIT, &unit);
  const char* unit_text = !has_unit || unit == 2 ? " (pixel/inch)" : unit == 1 ? " (no units)" : unit == 3 ? " (pixel/cm)" : "";
  uint32_t u32 = 0;
  uint16_t u16 = 0, u16b = 0;
  float real = 0;
  const char* text = nullptr;
  auto coded = [&](uint32_t tag) {
    for (const Coded& c : Coded_Tags()) {
      if (c.tag != tag || !Get_U16(t, tag, &u16)) continue;
      if (c.words.empty()) {
        const bool sample_value = tag == 280 || tag == 281;
        Line(window, static_cast<int>(tag), c.label, Number(u16) + (sample_value ? per_sample : ""));
      } else if (const char* w = Word(c, u16)) {
        Line(window, static_cast<int>(tag), c.label, w);
      }
    }
  };
  auto whole = [&](uint32_t tag, const char* label) {
    if (Get_U32(t, tag, &u32)) Line(window, static_cast<int>(tag), label, Number(u32));
  };
  auto words = [&](uint32_t tag, const char* label) {
    if (Get_Text(t, tag, &text)) Line(window, static_cast<int>(tag), label, text);
  };
  auto position = [&](uint32_t tag, const char* label, const char* after) {
    if (Get_Real(t, tag, &real)) Line(window, static_cast<int>(tag), label, Real(real) + after);
  };
  Reader_List(window, STYLE_BLACK "------ ------ TIFF header ------ ------" STYLE_BLUE);
  whole(254, "Subfile Type:");
  coded(255);
  whole(256, "Image Width:");
  whole(257, "Image Length:");
  for (uint32_t tag : {258u, 259u, 262u, 263u, 264u, 265u, 266u}) coded(tag);
  words(269, "Docment Name:");
  words(270, "Image Description:");
  words(271, "Make:");
  words(272, "Model:");
  List_Strips(window, t, 273, "Strip Offset[0]:");
  coded(274);
  coded(277);
  whole(278, "Rows per Strip:");
  List_Strips(window, t, 279, "Strip size [0]:");
  coded(280);
  coded(281);
  position(282, "X Resolution:", unit_text);
  position(283, "Y Resolution:", unit_text);
  coded(284);
  words(285, "Page Name:");
  position(286, "X Position:", "");
  position(287, "Y Position:", "");
  coded(290);
  if (Get_U32(t, 292, &u32)) {
    if (u32 & 1) Line(window, 292, "T4 Option:", "2D Encoding");
    if (u32 & 2) Line(window, 292, "T4 Option:", "Uncompressed");
    if (u32 & 4) Line(window, 292, "T4 Option:", "Fill to byte boundary");
  }
  if (Get_U32(t, 293, &u32) && (u32 & 2)) Line(window, 293, "T6 Option:", "Uncompressed");
  coded(296);
  if (Known(t, 297, Kind::U16, 2) && TIFFGetField(t, 297, &u16, &u16b) == 1)
    Reader_List(window, STYLE_BLUE "(297) " STYLE_BLACK "%-18s" STYLE_BLUE " %d " STYLE_BLACK "of" STYLE_BLUE " %d",
                "Frame number:", u16, u16b);
  words(305, "Software:");
  words(306, "Date/Time:");
  if (Known(t, 315, Kind::Text)) words(316, "Host Computer:");
  coded(317);
  if (Known(t, 321, Kind::U16, 2) && TIFFGetField(t, 321, &u16, &u16b) == 1)
    Line(window, 321, "Halftone Hints:", Number(u16) + " " + Number(u16b));
  whole(322, "Tile Width");
  whole(323, "Tile Length");
  whole(326, "Bad FAX lines:");
  coded(327);
  whole(328, "max consecutive bad lines:");
  if (Get_U16(t, 332, &u16) && u16 == 1) Line(window, 332, "Ink Set:", "CMYK");
  words(333, "Ink Name:");
  coded(334);
  if (Known(t, 336, Kind::U16, 2) && TIFFGetField(t, 336, &u16, &u16b) == 1)
    Line(window, 336, "Dot range:", Number(u16) + " " + Number(u16b));
  words(337, "Target Printer:");
  {
    uint16_t extra = 0;
    uint16_t* kinds = nullptr;
    if (TIFFGetField(t, TIFFTAG_EXTRASAMPLES, &extra, &kinds) == 1 && extra > 0 && kinds != nullptr) {
      const char* info[] = {"Unspecified data", "Associated Alpha data", "Unassociated Alpha data"};
      if (kinds[0] < 3) Line(window, 338, "Extra Sample Info:", info[kinds[0]]);
    }
  }
  coded(339);
  coded(531);
  if (Known(t, 530, Kind::U16, 2) && TIFFGetField(t, 530, &u16, &u16b) == 1)
    Line(window, 530, "YCbCr SubSampling:", Number(u16) + " " + Number(u16b));
  whole(32997, "SGI Image Depth:");
  words(33432, "Copyright:");
}

void Set_Text(Message_Owner window, char** field, const char* text, const char* var, bool* ok) {
  (void)window;
  if (!Reader_Replace_Text(field, text, var)) *ok = false;
}

// DateTime "yyyy:mm:dd hh:mm:ss": the date from the start, the time from the
// twelfth character; a text too short for a part leaves that part unset.
void Set_Date_Time(Kest_Image* r, const char* text) {
  const std::size_t n = std::strlen(text);
  if (n >= 10) (void)Make_Kest_Date_Len(&r->g1.image_date, text, 10, "yyyy:mm:dd");
  if (n >= 19) (void)Make_Kest_Time_Len(&r->g1.image_time, text + 11, 8, "hh:mm:ss");
}

}  // namespace

int TIFF_Read_Header_Tags(Message_Owner window, Kest_Image* r) {
  auto* storage = static_cast<Tiff_Storage*>(r->g2.storage);
  if (storage == nullptr || storage->handle == nullptr) return 0;
  TIFF* t = storage->handle;
  r->g2.pix_signed = 0;
  uint32_t width = 0, length = 0;
  if (TIFFGetField(t, TIFFTAG_IMAGELENGTH, &length) == 1) r->res_y = Reader_Count(length);
  if (TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &width) == 1) r->res_x = Reader_Count(width);
  if (width > 65535 || length > 65535) {
    Error_Fct(window, Flag_Error_Error, "    " STYLE_ERROR " TIFF image of %u x %u pixels: at most 65535 a side",
              width, length);
    return 0;
  }
  float v = 0;
  bool has_x = false, has_y = false, has_h = false, has_v = false;
  if (Get_Real(t, TIFFTAG_XPOSITION, &v)) r->g1.org.x = v, has_x = true;
  if (Get_Real(t, TIFFTAG_YPOSITION, &v)) r->g1.org.y = v, has_y = true;
  if (Get_Real(t, TIFFTAG_XRESOLUTION, &v) && v > 0) r->g1.dim.x = 1.0f / v, has_h = true;
  if (Get_Real(t, TIFFTAG_YRESOLUTION, &v) && v > 0) r->g1.dim.y = 1.0f / v, has_v = true;
  uint16_t unit = RESUNIT_INCH;
  (void)Get_U16(t, TIFFTAG_RESOLUTIONUNIT, &unit);
  const double scale = unit == RESUNIT_INCH ? Mm_Per_Inch : unit == RESUNIT_CENTIMETER ? Mm_Per_Cm : 1.0;
  if (has_h) r->g1.dim.x = static_cast<float>(r->g1.dim.x * scale);
  if (has_v) r->g1.dim.y = static_cast<float>(r->g1.dim.y * scale);
  if (has_x) r->g1.org.x = static_cast<float>(r->g1.org.x * scale);
  if (has_y) r->g1.org.y = static_cast<float>(r->g1.org.y * scale);

  bool ok = true;
  const char* text = nullptr;
  if (Get_Text(t, TIFFTAG_DOCUMENTNAME, &text)) {
    Name_Free(&r->g3.patient_name);
    (void)Make_Kest_Name_From_Str(&r->g3.patient_name, text, 0);
  }
  if (Get_Text(t, TIFFTAG_IMAGEDESCRIPTION, &text)) Set_Text(window, &r->g3.comments[0], text, "ima->g3.comments[0]", &ok);
  if (Get_Text(t, TIFFTAG_MAKE, &text)) Set_Text(window, &r->g4.manufacturer, text, "ima->g4.manufacturer", &ok);
  if (Get_Text(t, TIFFTAG_MODEL, &text)) Set_Text(window, &r->g4.model, text, "ima->g4.model", &ok);
  if (!ok) return 0;
  if (Get_Text(t, TIFFTAG_DATETIME, &text)) Set_Date_Time(r, text);

  List_Header(window, t);
  // A DSR clip, then a DEFF clip, adds its own fields; their results
  // (a failure is reported) do not stop the header.
  if (storage->dsr != nullptr) (void)TIFF_Read_DSR(window, r, *storage->dsr);
  if (storage->deff != nullptr) (void)TIFF_Read_DEFF(window, r, *storage->deff);

  // The pixel description: as the samples are stored, then as the read will
  // leave them (two 8-bit grey samples in one 16-bit value, colour models as
  // 8-bit RGB).
  uint16_t samples = 1, bits = 0;
  if (TIFFGetField(t, TIFFTAG_SAMPLESPERPIXEL, &samples) == 1) r->g2.pix_samples = static_cast<uint8_t>(samples);
  if (TIFFGetField(t, TIFFTAG_BITSPERSAMPLE, &bits) != 1 || bits == 0) bits = 8;
  r->g2.pix_size = bits;
  r->g2.pix_store = bits;
  r->g2.pix_high_bit = static_cast<uint8_t>(bits - 1);
  r->g2.pix_signed = 0;
  const Tiff_Pixels kind = Tiff_Pixel_Kind(t);
  if (kind.decode != Tiff_Decode::None) {
    r->g2.pix_samples = static_cast<uint8_t>(kind.samples);
    r->g2.pix_store = static_cast<uint16_t>(kind.bits);
    r->g2.pix_size = static_cast<uint16_t>(kind.bits);
    r->g2.pix_high_bit = static_cast<uint8_t>(kind.bits - 1);
    r->g2.pix_signed = kind.sign ? 1 : 0;
    r->g2.pix_config = kind.float_type;
    if (!Reader_Replace_Text(&r->g2.pix_photometric, kind.photometric, "ima->g2.pix_photometric")) return 0;
  }
  Reader_List(window, STYLE_BLACK "------ ------ ------ ------ ------" STYLE_BLUE);
  return 1;
}

// ---------------------------------------------------------------------------
// The raw path.

int TIFF_Raw_Tag_Fill(Kest_Image* r, int order, const Tiff_Entry& e, const std::vector<uint8_t>& data) {
  const std::string words = Tiff_Text(e, data);
  auto text = [&](char** field, const char* var) {
    if (e.type != Tiff_Ascii) return 0;
    return Reader_Replace_Text(field, words, var) ? 1 : 0;
  };
  double v = 0;
  switch (e.tag) {
    case 269:
      if (e.type != Tiff_Ascii) return 0;
      Name_Free(&r->g3.patient_name);
      (void)Make_Kest_Name_From_Str(&r->g3.patient_name, words.c_str(), 0);
      return 1;
    case 270: return text(&r->g3.comments[0], "ima->g3.comments[0]");
    case 271: return text(&r->g4.manufacturer, "ima->g4.manufacturer");
    case 272: return text(&r->g4.model, "ima->g4.model");
    case 305: return text(&r->g4.software_version, "ima->g4.software_version");
    case 282: case 283:
      if (!Tiff_First_Real(e, data, order, &v)) return 0;
      if (v > 0) (e.tag == 282 ? r->g1.dim.x : r->g1.dim.y) = static_cast<float>(Mm_Per_Inch / v);
      return 1;
    case 286: case 287:
      if (!Tiff_First_Real(e, data, order, &v)) return 0;
      (e.tag == 286 ? r->g1.org.x : r->g1.org.y) = static_cast<float>(v * Mm_Per_Inch);
      return 1;
    case 296: {
      const std::vector<int64_t> unit = Tiff_Integers(e, data, order);
      if (unit.empty()) return 0;
      if (unit[0] != RESUNIT_CENTIMETER) return 1;
      if (r->g1.dim.x != Kest_Unset) r->g1.dim.x = static_cast<float>(r->g1.dim.x * Inch_To_Cm);
      if (r->g1.dim.y != Kest_Unset) r->g1.dim.y = static_cast<float>(r->g1.dim.y * Inch_To_Cm);
      r->g1.org.x = static_cast<float>(r->g1.org.x * Inch_To_Cm);
      r->g1.org.y = static_cast<float>(r->g1.org.y * Inch_To_Cm);
      return 1;
    }
    case 306:
      if (e.type != Tiff_Ascii) return 0;
      Set_Date_Time(r, words.c_str());
      return 1;
    default: return 1;
  }
}

int TIFF_Read_Header_Raw(Message_Owner window, Kest_Image* r) {
  r->g2.pix_signed = 0;
  Reader_Input input(window, Module);
  if (!input.Open(r)) return 0;
  int order = 0;
  std::vector<uint8_t> data;
  Tiff_Walk_Hooks hooks;
  hooks.directory = [&](uint32_t at, int n) {
    Error_Fct(window, Level_Trace, "TIFF: dir at " STYLE_BLUE "%08x" STYLE_BLACK " has " STYLE_BLUE "%d" STYLE_BLACK
              " entries", at, n);
  };
  hooks.entry = [&](const Tiff_Entry& e, int) {
    if (e.tag == 33799 || e.tag == 33858) return Tiff_Visit::Jump_To_Field;
    // Only the texts, reals and units below are kept: their data is small
    // except for texts, whose length the file's size bounds.
    const bool wanted = e.tag == 269 || e.tag == 270 || e.tag == 271 || e.tag == 272 || e.tag == 305 ||
                        e.tag == 282 || e.tag == 283 || e.tag == 286 || e.tag == 287 || e.tag == 296 ||
                        e.tag == 306;
    if (!wanted) return Tiff_Visit::Go_On;
    if (!Tiff_Entry_Data(input, e, &data)) return Tiff_Visit::Stop;
    (void)TIFF_Raw_Tag_Fill(r, order, e, data);
    return Tiff_Visit::Go_On;
  };
  const Tiff_Walk_End end = Tiff_Walk(input, &order, hooks);
  Error_Fct(window, Flag_Error_Report, "TIFF: dir end");
  Error_Fct(window, Flag_Error_Report, "--------------- ------------ ---------------");
  return end == Tiff_Walk_End::Chain_End || end == Tiff_Walk_End::Dir_Outside ? 1 : 0;
}
