// Group 0028: image size, samples, bits, photometric interpretation,
// rescale, window, palettes, the retired ACR-NEMA compression elements and
// the pixel-measure sequences of multi-frame files.
#include <cstdlib>
#include <cstring>

#include "imgconv/core/held_integer.h"
#include "imgconv/dicom/nema_group_util.h"
#include "support/dicomlib/element.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/util_hooks.h"

namespace {

using namespace nema_group;

// Fills the pixel description of an image record from group 0028. NEMA_Parse_0028 finds the target
// record, stores plain numbers in its own switch and leaves text, frame counts, spacing and
// palettes to helpers, whose Take result decides between marking the attribute and answering null
// after a memory failure. The order of elements matters: signedness is needed before pixel limits
// and palette descriptors, stored bits before the red descriptor, and a descriptor before its
// table data. The palette helpers share Colour, which hands them pointers into the record, so that
// the same code serves red, green and blue.
constexpr char Source[] = "NEMA_Parse_Group_0028";

constexpr const char* Photometric_Names[] = {
    "MONOCHROME1", "MONOCHROME2", "PALETTE COLOR", "RGB", "HSV", "ARGB", "CMYK",
    "YBR_FULL_422", "YBR_FULL", "YBR_PARTIAL_422", "YBR_PARTIAL_420", "YBR_ICT", "YBR_RCT"};

// Pixel values follow the pixel representation.
uint16_t Pixel_VR(const Kest_Image* t) { return t->g2.pix_signed ? DICOM_VR_SS : DICOM_VR_US; }

// Keeps the text whether or not it is a known name; an unknown one just adds a warning. Names are
// compared as prefixes and in upper case, so "RGB " with trailing padding still matches.
Take Photometric(Kest_Image* t, const DICOM_List* e) {
  const Take r = Set_Text(&t->g2.pix_photometric, e, Source, "ima->g2.pix_photometric");
  if (r != Take_Done) return r;
  const char* v = First_Str(e, 0);
  for (const char* name : Photometric_Names)
    if (std::strncmp(v, name, std::strlen(name)) == 0) return r;
  Error_Fct(hwnd, Flag_Error_Warning,
            NEMA_WARNING " Unrecognized Photometric Interpretation (0028,0004): " STYLE_BLUE "%s", v);
  return r;
}

Take Number_Of_Frames(Kest_Image* t, const DICOM_List* e) {
  int32_t n = 0;
  if (!First_Int(e, 0, &n)) return Take_None;
  // The count ends up in a 16-bit field, hence the upper bound. A value outside the range changes
  // nothing in the record.
  if (n < 1 || n > 65535) {
    Error_Fct(hwnd, Flag_Error_Warning,
              "    " NEMA_WARNING " (0028,0008) Invalid number of frames " STYLE_BLUE "%d", n);
    return Take_None;
  }
  // The old image count has to be read before res_z or res_t changes, since Fit_Per_Image resizes
  // from it.
  const std::size_t had = Kest_Per_Image(*t);
  if (had == static_cast<std::size_t>(n)) return Take_Done;
  // dim.w is set by the temporal resolution in group 0020. While it is unset the frames are
  // slices; once set they are steps in time, and res_z stays as it was.
  if (t->g1.dim.w == Kest_Unset)
    t->res_z = static_cast<uint16_t>(n);
  else
    t->res_t = static_cast<uint16_t>(n);
  // The progress hook is optional. A record of 40 slices announces 5 * 40 = 200 steps.
  if (Util_Progress_Start) Util_Progress_Start(5 * t->res_z);
  return Fit_Per_Image(t, had, Source) ? Take_Done : Take_Memory;
}

// The first number is the distance between rows and goes to y, the second to x: 0.5, 0.7 gives
// dim.y 0.5 and dim.x 0.7. With a zero second value, or a count other than two, the first serves
// for both and the attribute is marked as unknown.
Take Pixel_Spacing(Kest_Image* t, DICOM_List* e) {
  uint32_t count = 0;
  const float* v = NEMA_Value_Float(e, 0, &count);
  if (v == nullptr || count == 0) return Take_None;
  t->g1.dim.y = v[0];
  if (count == 2 && v[1] != 0) {
    t->g1.dim.x = v[1];
    Mark(e, DICOM_Flag_Taken);
  } else {
    t->g1.dim.x = v[0];
    Mark(e, DICOM_Flag_Unknown);
  }
  // Answering Take_Done would make the dispatcher put its own Taken mark on top of the one chosen
  // above.
  return Take_None;  // marked here
}

Take Aspect_Ratio(Kest_Image* t, const DICOM_List* e) {
  uint32_t count = 0;
  const float* v = NEMA_Value_Float(e, 0, &count);
  if (v == nullptr || count == 0) return Take_None;
  // A single number is read as the denominator under 1: the pair 4, 3 gives 1.33, a lone 2 gives
  // 0.5. A zero denominator leaves the old ratio in place.
  const float num = count >= 2 ? v[0] : 1.0f;
  const float den = count >= 2 ? v[1] : v[0];
  if (den == 0) return Take_None;
  t->g4.pixel_aspect = num / den;
  return Take_Done;
}

// The retired ACR-NEMA compression code.
void Compression_Code(Kest_Image* t, DICOM_List* e) {
  const char* v = First_Str(e, 0);
  if (v == nullptr) return;
  // The mark is set before the code is interpreted, so a text that matches none of the prefixes
  // below is marked too.
  Mark(e, DICOM_Flag_Taken | DICOM_Flag_Retired);
  if (std::strncmp(v, "NONE", 4) == 0) return;
  // Tested as a prefix, like the words below, and leaves the file format unchanged.
  if (std::strncmp(v, "10", 2) == 0) {
    t->g2.compression = 27;
    return;
  }
  struct Kind {
    const char* prefix;
    const char* word;
    const char* format;
  };
  // Each format takes group, element and word in that order, so a new row must keep the same three
  // placeholders.
  static constexpr Kind kinds[] = {
      {"DEF", "Defined", "\t" STYLE_BOLD STYLE_YELLOW "\t WARNING:" STYLE_BLACK " (" STYLE_BLUE "%04X" STYLE_BLACK "," STYLE_BLUE "%04X" STYLE_BLACK ") -> \"%s\" NEMA compression"},
      {"CONT", "Contained", "\t" STYLE_BOLD STYLE_YELLOW "\t WARNING:" STYLE_BLACK " (" STYLE_BLUE "%04X" STYLE_BLACK "," STYLE_BLUE "%04X" STYLE_BLACK ") -> \"%s\" NEMA compression"},
      {"IMP", "Implied", "\t" NEMA_WARNING " (" STYLE_BLUE "%04X" STYLE_BLACK "," STYLE_BLUE "%04X" STYLE_BLACK ") -> \"%s\" NEMA compression"},
      {"PROP", "Propriatery", "\t" NEMA_WARNING " (" STYLE_BLUE "%04X" STYLE_BLACK "," STYLE_BLUE "%04X" STYLE_BLACK ") -> \"%s\" NEMA compression"},
  };
  for (const Kind& k : kinds) {
    if (std::strncmp(v, k.prefix, std::strlen(k.prefix)) != 0) continue;
    // DEF alone sets the compression number; the other words change the format and leave
    // g2.compression as it was.
    if (k.prefix[0] == 'D') t->g2.compression = 1;
    t->format = Image_Format_Id::Nema_Compressed;
    Error_Fct(hwnd, Flag_Error_Warning, k.format, e->group, e->element, k.word);
    return;
  }
}

// Gathers the palette fields of one colour as pointers into the record. Writing, dropping or
// growing through them changes the record itself, so a Palette must not outlive it.
struct Palette {
  uint16_t* nb;
  int16_t* first;
  int16_t* bits;
  uint16_t** table;
  uint16_t** seg;
  uint16_t* seg_nb;
  const char* var;
  const char* seg_var;
};

// Maps 0 to red, 1 to green and any other number to blue; the dispatcher passes 0 to 2.
Palette Colour(Kest_Image* t, int c) {
  auto& g = t->g2;
  switch (c) {
    case 0: return {&g.palette_red_nb, &g.palette_red_first, &g.palette_red_bits, &g.palette_red,
                    &g.palette_seg_red, &g.palette_seg_red_nb, "ima->g2.palette_red", "ima->g2.palette_seg_red"};
    case 1: return {&g.palette_grn_nb, &g.palette_grn_first, &g.palette_grn_bits, &g.palette_grn,
                    &g.palette_seg_grn, &g.palette_seg_grn_nb, "ima->g2.palette_grn", "ima->g2.palette_seg_grn"};
    default: return {&g.palette_blu_nb, &g.palette_blu_first, &g.palette_blu_bits, &g.palette_blu,
                     &g.palette_seg_blu, &g.palette_seg_blu_nb, "ima->g2.palette_blu", "ima->g2.palette_seg_blu"};
  }
}

// Reads the entry count, the first mapped value and the bits per entry, in that order. Fewer than
// three values leave the record untouched.
Take Palette_Descriptor(Kest_Image* t, const DICOM_List* e, int c) {
  uint32_t count = 0;
  const int32_t* v = NEMA_Value_Int(e, Pixel_VR(t), &count);
  if (v == nullptr || count < 3) return Take_None;
  Palette p = Colour(t, c);
  // Saved before nb is overwritten, because resizing an existing table needs its old length.
  const uint16_t had = *p.nb;
  *p.nb = static_cast<uint16_t>(v[0]);
  *p.first = static_cast<int16_t>(v[1]);
  *p.bits = static_cast<int16_t>(v[2]);
  // A table read before keeps as many entries as the record says it has.
  if (*p.table != nullptr &&
      !Grow(p.table, Kest_Palette_Count(*p.nb), Kest_Palette_Count(had), Source, p.var))
    return Take_Memory;
  // Red alone sets the pixel type, from the stored bits: 8 gives 0xB2, 12 gives 0xB4, and so does
  // a width still at 0.
  if (c == 0) {
    t->g2.pix_type = (t->g2.pix_store >= 1 && t->g2.pix_store <= 8) ? 0xB2 : 0xB4;
    return Take_Done;
  }
  // Green and blue are measured against red, whose descriptor must therefore come first. A
  // difference in count or bits is reported, but the colour keeps its own values.
  const Palette red = Colour(t, 0);
  const char* format = NEMA_WARNING
      " (%04X,%04X) Palette Table Descriptor, element should be equal in all 3 colors " STYLE_BLUE "%d" STYLE_BLACK " /vs/ " STYLE_BLUE "%d" STYLE_BLACK;
  if (*p.nb != *red.nb)
    Error_Fct(hwnd, Flag_Error_Warning, format, e->group, e->element, static_cast<int>(*p.nb),
              static_cast<int>(*red.nb));
  if (*p.bits != *red.bits)
    Error_Fct(hwnd, Flag_Error_Warning, format, e->group, e->element, static_cast<int>(*p.bits),
              static_cast<int>(*red.bits));
  return Take_Done;
}

Take Palette_Data(Kest_Image* t, const DICOM_List* e, int c) {
  uint32_t count = 0;
  const int32_t* v = NEMA_Value_Int(e, DICOM_VR_US, &count);
  if (v == nullptr) return Take_None;
  Palette p = Colour(t, c);
  const uint32_t n = static_cast<uint32_t>(Kest_Palette_Count(*p.nb));
  // Two sizes are accepted: one word per entry, or half as many words when two entries share one.
  // For 256 entries that means 256 or 128 words; with another count the old table stays.
  if (count != n && count != n / 2) {
    Error_Fct(hwnd, Flag_Error_Warning,
              NEMA_WARNING " (%04X,%04X) Palette Table Data, expecting " STYLE_BLUE "%d" STYLE_BLACK " element but got " STYLE_BLUE "%d",
              e->group, e->element, static_cast<int>(n), static_cast<int>(count));
    return Take_None;
  }
  Drop(p.table);
  if (!Grow(p.table, n, 0, Source, p.var)) return Take_Memory;
  uint16_t* out = *p.table;
  // Length is in bytes, so equality with n means one byte per entry. The word 0x0201 then gives
  // out[0] = 1 and out[1] = 2. The sign test comes first because a negative length would turn into
  // a large number in the cast.
  if (e->length >= 0 && static_cast<uint32_t>(e->length) == n) {
    // 8-bit entries packed two to a word, low byte first; an odd count
    // leaves the high byte of the last word unused.
    for (uint32_t j = 0; j < n && j / 2 < count; ++j)
      out[j] = static_cast<uint16_t>((j % 2 ? v[j / 2] >> 8 : v[j / 2]) & 0xFF);
  } else {
    for (uint32_t j = 0; j < n && j < count; ++j) out[j] = static_cast<uint16_t>(v[j]);
  }
  return Take_Done;
}

Take Palette_Segments(Kest_Image* t, const DICOM_List* e, int c) {
  uint32_t count = 0;
  const int32_t* v = NEMA_Value_Int(e, DICOM_VR_US, &count);
  if (v == nullptr || count == 0) return Take_None;
  // The segment count is held in 16 bits; values beyond the limit are left out.
  if (count > 65535) count = 65535;
  Palette p = Colour(t, c);
  Drop(p.seg);
  *p.seg_nb = 0;
  // The count is already 0 here, so a failure does not leave a length that belongs to the dropped
  // array. It is set again after the copy.
  if (!Grow(p.seg, count, 0, Source, p.seg_var)) return Take_Memory;
  for (uint32_t j = 0; j < count; ++j) (*p.seg)[j] = static_cast<uint16_t>(v[j]);
  *p.seg_nb = static_cast<uint16_t>(count);
  return Take_Done;
}

}  // namespace

Kest_Image** NEMA_Parse_0028(Message_Owner window, DICOM_Root* root, DICOM_List* e,
                             Kest_Image** list) {
  // Tested ahead of the trace call, which reads the group and element.
  if (e == nullptr) return list;
  Error_Fct(window, Level_Trace_4, "in NEMA_Parse_0028(%04x,%04x)", e->group, e->element);
  Kest_Image* t = NEMA_Target_Record(root, list, nullptr);
  if (t == nullptr) return list;
  Take r = Take_None;
  float f = 0;
  int32_t i = 0;
  auto& g = t->g2;
  switch (e->element) {
    case 0x0002:
      if (First_Int(e, 0, &i)) g.pix_samples = static_cast<uint8_t>(i), r = Take_Done;
      break;
    case 0x0004:
      // Returns past the tail, so this element gets no mark here even when its text was stored.
      if (Photometric(t, e) == Take_Memory) return nullptr;
      return list;
    case 0x0006:
      if (First_Int(e, 0, &i)) g.pix_config = static_cast<uint8_t>(i), r = Take_Done;
      break;
    case 0x0008: r = Number_Of_Frames(t, e); break;
    case 0x0010:
      if (First_Int(e, 0, &i)) t->res_y = static_cast<uint16_t>(i), r = Take_Done;
      break;
    case 0x0011:
      if (First_Int(e, 0, &i)) t->res_x = static_cast<uint16_t>(i), r = Take_Done;
      break;
    case 0x0030: r = Pixel_Spacing(t, e); break;
    case 0x0034: r = Aspect_Ratio(t, e); break;
    case 0x0060: Compression_Code(t, e); return list;
    case 0x0100:
      if (First_Int(e, 0, &i)) g.pix_store = static_cast<uint16_t>(i), r = Take_Done;
      break;
    case 0x0101:
      if (First_Int(e, 0, &i)) g.pix_size = static_cast<uint16_t>(i), r = Take_Done;
      break;
    case 0x0102:
      if (First_Int(e, 0, &i)) g.pix_high_bit = static_cast<uint8_t>(i), r = Take_Done;
      break;
    case 0x0103:
      // Pixel_VR reads this field, so the value decides whether the limits, fill value and palette
      // descriptors that follow are asked for as SS or US.
      if (First_Int(e, 0, &i)) g.pix_signed = static_cast<uint8_t>(i), r = Take_Done;
      break;
    case 0x0106:
      if (First_Int(e, Pixel_VR(t), &i)) g.pix_smallest = i, r = Take_Done;
      break;
    case 0x0107:
      if (First_Int(e, Pixel_VR(t), &i)) g.pix_largest = i, r = Take_Done;
      break;
    case 0x0108:
      if (First_Int(e, Pixel_VR(t), &i)) g.series_smallest = i, r = Take_Done;
      break;
    case 0x0109:
      if (First_Int(e, Pixel_VR(t), &i)) g.series_largest = i, r = Take_Done;
      break;
    case 0x0120:
      if (First_Int(e, Pixel_VR(t), &i)) g.pix_fill = i, r = Take_Done;
      break;
    case 0x0800: {
      const char* v = First_Str(e, 0);
      if (v == nullptr) break;
      // The whole text must match; another value leaves the format alone but is still marked as
      // taken.
      if (std::strcmp(v, "LEMPEL_ZIV") == 0) t->format = Image_Format_Id::Spi_Lempel_Ziv;
      r = Take_Done;
      break;
    }
    case 0x1050:
      if (First_Float(e, 0, &f)) g.window_center = Held_Integer<int32_t>(f, 0), r = Take_Done;
      break;
    case 0x1051:
      if (First_Float(e, 0, &f)) g.window_width = Held_Integer<int32_t>(f, 0), r = Take_Done;
      break;
    case 0x1052:
      if (First_Float(e, 0, &f)) g.rescale_intercept = f, r = Take_Done;
      break;
    case 0x1053:
      // A slope of 0 would map all pixels to the intercept, so it is replaced by 1.
      if (First_Float(e, 0, &f)) g.rescale_slope = f == 0 ? 1.0f : f, r = Take_Done;
      break;
    case 0x1101: case 0x1102: case 0x1103:
      // The distance from the red element gives the colour index: 0x1102 - 0x1101 = 1, green. The
      // table and segment cases count the same way.
      r = Palette_Descriptor(t, e, e->element - 0x1101);
      break;
    case 0x1201: case 0x1202: case 0x1203:
      r = Palette_Data(t, e, e->element - 0x1201);
      break;
    case 0x1221: case 0x1222: case 0x1223:
      r = Palette_Segments(t, e, e->element - 0x1221);
      break;
    case 0x2110:
      // A zero does not clear the flag, so a record once known as lossy stays so.
      if (First_Int(e, 0, &i)) t->g4.lossy = i != 0 ? 1 : t->g4.lossy, r = Take_Done;
      break;
    case 0x2112:
      if (First_Float(e, 0, &f)) t->g4.lossy_ratio = f, r = Take_Done;
      break;
    case 0x9110: case 0x9132: case 0x9145: return Walk(window, root, e, list);
    default: return list;
  }
  if (r == Take_Memory) return nullptr;
  if (r == Take_Done) Mark(e, DICOM_Flag_Taken);
  return list;
}
