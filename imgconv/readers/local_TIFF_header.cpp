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
#include "imgconv/readers/tiff_get.h"
#include "imgconv/readers/tiff_handle.h"
#include "imgconv/readers/tiff_listing.h"
#include "imgconv/readers/tiff_texts.h"
#include "imgconv/readers/vendor_readers.h"
#include "support/dicomlib/element.h"
#include "support/dicomlib/values.h"
#include "support/utilcore/messages.h"

namespace {

// Fills an image record with size, spacing, origin, texts, dates and pixel layout taken from TIFF
// tags. One route asks an already open libtiff handle and then settles how the pixel read will
// deliver the samples. The other walks the directories of the input itself and passes the entries
// it wants, one by one, to a tag switch, touching no pixel layout beyond clearing the sign. Both
// share the date splitting and the millimetre constants, but they apply the resolution unit
// differently: the first looks it up before scaling, the second assumes inches and corrects when
// the unit entry arrives.
constexpr char TIFF_header_Module[] = "local_TIFF_header";

// Millimetres in the units of ResolutionUnit.
constexpr double Mm_Per_Inch = 25.3998;
constexpr double Mm_Per_Cm = 10.0;
// Equals 10 / 25.3998, so it turns a length already scaled as inches into the one meant in
// centimetres.
constexpr double Inch_To_Cm = 0.3937039;

// Only ever clears ok, so one flag can gather the outcome of several calls and be tested once
// after the last.
void Set_Text(Message_Owner window, char** field, const char* text, const char* var, bool* ok) {
  (void)window;
  if (!Reader_Replace_Text(field, text, var)) *ok = false;
}

// DateTime "yyyy:mm:dd hh:mm:ss": the date from the start, the time from the
// twelfth character; a text too short for a part leaves that part unset.
void Set_Date_Time(Kest_Image* r, const char* text) {
  const std::size_t n = std::strlen(text);
  if (n >= 10) (void)Make_Kest_Date_Len(&r->g1.image_date, text, 10, "yyyy:mm:dd");
  // The time starts at index 11, past the separator, and 11 + 8 = 19 is the length tested.
  // "2004:03:15 10:22" has 16 characters, so it gives a date but no time.
  if (n >= 19) (void)Make_Kest_Time_Len(&r->g1.image_time, text + 11, 8, "hh:mm:ss");
}

}  // namespace

int TIFF_Read_Header_Tags(Message_Owner window, Kest_Image* r) {
  // The handle must already be open: without storage or handle the record is left untouched and 0
  // is returned.
  auto* storage = static_cast<Tiff_Storage*>(r->g2.storage);
  if (storage == nullptr || storage->handle == nullptr) return 0;
  TIFF* t = storage->handle;
  r->g2.pix_signed = 0;
  uint32_t width = 0, length = 0;
  if (TIFFGetField(t, TIFFTAG_IMAGELENGTH, &length) == 1) r->res_y = Reader_Count(length);
  if (TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &width) == 1) r->res_x = Reader_Count(width);
  // The test uses the full 32-bit values, not the record's fields: 65535 passes, 65536 is refused.
  // An absent tag leaves its variable at 0 and passes.
  if (width > 65535 || length > 65535) {
    Error_Fct(window, Flag_Error_Error, "    " STYLE_ERROR " TIFF image of %u x %u pixels: at most 65535 a side",
              width, length);
    return 0;
  }
  float v = 0;
  // These flags mark which values came from this file, so the scaling below leaves alone whatever
  // the record held before.
  bool has_x = false, has_y = false, has_h = false, has_v = false;
  if (Tiff_Get_Real(t, TIFFTAG_XPOSITION, &v)) r->g1.org.x = v, has_x = true;
  if (Tiff_Get_Real(t, TIFFTAG_YPOSITION, &v)) r->g1.org.y = v, has_y = true;
  // Resolution is pixels per unit and the record wants the size of a pixel, hence the reciprocal;
  // v > 0 also keeps out a division by zero.
  if (Tiff_Get_Real(t, TIFFTAG_XRESOLUTION, &v) && v > 0) r->g1.dim.x = 1.0f / v, has_h = true;
  if (Tiff_Get_Real(t, TIFFTAG_YRESOLUTION, &v) && v > 0) r->g1.dim.y = 1.0f / v, has_v = true;
  uint16_t unit = RESUNIT_INCH;
  (void)Tiff_Get_U16(t, TIFFTAG_RESOLUTIONUNIT, &unit);
  // An absent unit tag counts as inches, and any unit other than inch or centimetre leaves values
  // unscaled. At 300 per inch the spacing is 1 / 300 * 25.3998, about 0.0847 mm.
  const double scale = unit == RESUNIT_INCH ? Mm_Per_Inch : unit == RESUNIT_CENTIMETER ? Mm_Per_Cm : 1.0;
  if (has_h) r->g1.dim.x = static_cast<float>(r->g1.dim.x * scale);
  if (has_v) r->g1.dim.y = static_cast<float>(r->g1.dim.y * scale);
  if (has_x) r->g1.org.x = static_cast<float>(r->g1.org.x * scale);
  if (has_y) r->g1.org.y = static_cast<float>(r->g1.org.y * scale);

  bool ok = true;
  const char* text = nullptr;
  if (Tiff_Get_Text(t, TIFFTAG_DOCUMENTNAME, &text)) {
    Name_Free(&r->g3.patient_name);
    (void)Make_Kest_Name_From_Str(&r->g3.patient_name, text, 0);
  }
  if (Tiff_Get_Text(t, TIFFTAG_IMAGEDESCRIPTION, &text)) Set_Text(window, &r->g3.comments[0], text, "ima->g3.comments[0]", &ok);
  if (Tiff_Get_Text(t, TIFFTAG_MAKE, &text)) Set_Text(window, &r->g4.manufacturer, text, "ima->g4.manufacturer", &ok);
  if (Tiff_Get_Text(t, TIFFTAG_MODEL, &text)) Set_Text(window, &r->g4.model, text, "ima->g4.model", &ok);
  // Tested only here, so a failed text does not keep the others from being tried.
  if (!ok) return 0;
  if (Tiff_Get_Text(t, TIFFTAG_DATETIME, &text)) Set_Date_Time(r, text);

  Tiff_List_Header(window, t);
  // A DSR clip, then a DEFF clip, adds its own fields; their results
  // (a failure is reported) do not stop the header.
  if (storage->dsr != nullptr) (void)TIFF_Read_DSR(window, r, *storage->dsr);
  if (storage->deff != nullptr) (void)TIFF_Read_DEFF(window, r, *storage->deff);

  // The pixel description: as the samples are stored, then as the read will
  // leave them (two 8-bit grey samples in one 16-bit value, colour models as
  // 8-bit RGB).
  uint16_t samples = 1, bits = 0;
  if (TIFFGetField(t, TIFFTAG_SAMPLESPERPIXEL, &samples) == 1) r->g2.pix_samples = static_cast<uint8_t>(samples);
  // Absent or zero bits count as 8, which also keeps bits - 1 below from wrapping to 255.
  if (TIFFGetField(t, TIFFTAG_BITSPERSAMPLE, &bits) != 1 || bits == 0) bits = 8;
  r->g2.pix_size = bits;
  r->g2.pix_store = bits;
  r->g2.pix_high_bit = static_cast<uint8_t>(bits - 1);
  r->g2.pix_signed = 0;
  const Tiff_Pixels kind = Tiff_Pixel_Kind(t);
  // With no known decoding the stored description above stands; otherwise it is replaced by what
  // the frame read will write into the block.
  if (kind.decode != Tiff_Decode::None) {
    r->g2.pix_samples = static_cast<uint8_t>(kind.samples);
    r->g2.pix_store = static_cast<uint16_t>(kind.bits);
    r->g2.pix_size = static_cast<uint16_t>(kind.bits);
    r->g2.pix_high_bit = static_cast<uint8_t>(kind.bits - 1);
    r->g2.pix_signed = kind.sign ? 1 : 0;
    r->g2.pix_config = kind.float_type;
    if (!Reader_Replace_Text(&r->g2.pix_photometric, kind.photometric, "ima->g2.pix_photometric")) return 0;
    // The raster route yields 8 bits a channel, so deeper samples lose precision; that is a
    // warning and the header still succeeds.
    if (kind.decode == Tiff_Decode::Rgba && kind.bits_in > 8)
      Error_Fct(window, Flag_Error_Warning, tiff_text::Precision_Dropped, kind.bits_in);
  }
  Reader_List(window, STYLE_BLACK "------ ------ ------ ------ ------" STYLE_BLUE);
  return 1;
}

// ---------------------------------------------------------------------------
// The raw path.

int TIFF_Raw_Tag_Fill(Kest_Image* r, int order, const Tiff_Entry& e, const std::vector<uint8_t>& data) {
  const std::string words = Tiff_Text(e, data);
  auto text = [&](char** field, const char* var) {
    // A text tag of another type is refused with 0 and the field keeps its value.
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
      // Inches are assumed until the unit entry is met. A value of zero or less leaves the spacing
      // alone yet still returns 1.
      if (v > 0) (e.tag == 282 ? r->g1.dim.x : r->g1.dim.y) = static_cast<float>(Mm_Per_Inch / v);
      return 1;
    case 286: case 287:
      if (!Tiff_First_Real(e, data, order, &v)) return 0;
      (e.tag == 286 ? r->g1.org.x : r->g1.org.y) = static_cast<float>(v * Mm_Per_Inch);
      return 1;
    case 296: {
      const std::vector<int64_t> unit = Tiff_Integers(e, data, order);
      if (unit.empty()) return 0;
      // Inch scaling is already in place, so only centimetres need correcting.
      if (unit[0] != RESUNIT_CENTIMETER) return 1;
      // An unset spacing must stay exactly the marker; scaled, it would pass for a real value. At
      // 100 per centimetre, 0.253998 becomes 0.1 mm. This relies on the unit entry following the
      // resolution and position entries, as ascending tag order gives.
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
  Reader_Input input(window, TIFF_header_Module);
  if (!input.Open(r)) return 0;
  // The walk receives its address and the entry hook captures it by reference, so each entry is
  // decoded with the value the walk has put there.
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
    // Skipped before any data is loaded, so bulky entries of other tags cost no memory here.
    if (!wanted) return Tiff_Visit::Go_On;
    // Unreadable data ends the walk, whereas an entry that loads but cannot be used is passed
    // over.
    if (!Tiff_Entry_Data(input, e, &data)) return Tiff_Visit::Stop;
    (void)TIFF_Raw_Tag_Fill(r, order, e, data);
    return Tiff_Visit::Go_On;
  };
  const Tiff_Walk_End end = Tiff_Walk(input, &order, hooks);
  Error_Fct(window, Flag_Error_Report, "TIFF: dir end");
  Error_Fct(window, Flag_Error_Report, "--------------- ------------ ---------------");
  // A chain that ends, or one pointing outside the file, counts as success; other endings return
  // 0, but fields filled before then stay in the record.
  return end == Tiff_Walk_End::Chain_End || end == Tiff_Walk_End::Dir_Outside ? 1 : 0;
}
