// Group writers of relationship and geometry (0020) and of the image pixel
// description (0028).
#include <cstdlib>
#include <cstring>
#include <string>

#include "imgconv/core/dicom_export.h"
#include "imgconv/core/dicom_group_write.h"
#include "imgconv/core/held_integer.h"
#include "imgconv/core/image_names.h"
#include "imgconv/core/pixel_coherence.h"
#include "support/dicomlib/element.h"
#include "support/utilcore/matrix4x4.h"
#include "support/utilcore/messages.h"

namespace {

// Writes the position, orientation and numbering attributes of group 0020 and the pixel
// description of group 0028, one module-table entry per call. Both module functions build a
// context, answer simple elements directly and pass the geometry, frame pointer and palette
// elements to the helpers above them. The context's sequence level and item numbers decide whether
// a value describes the whole image or one frame. Some calls do more than add their own attribute:
// Orientation can add warnings to other groups, and Frame_Increment can store a frame time vector
// in the record.
constexpr char Warn_Unreliable[] = "WARNING: Image orientation is unreliable";
constexpr char Warn_Inverted[] = "WARNING: 3D reconstructions may be inverted";

// Each half of the code holds one direction, the low half first: 0x31 gives "RA". A half of 0 or
// above 6 adds nothing.
void Letters(uint8_t code, std::string& out) {
  static const char* const letters[] = {"", "R", "L", "A", "P", "F", "H"};
  const int low = code & 0x0F, high = code >> 4;
  if (low >= 1 && low <= 6) out += letters[low];
  if (high >= 1 && high <= 6) out += letters[high];
}

DICOM_List* Position(const Group_Ctx& c, const Vector_4& p) {
  const float v[3] = {p.x, p.y, p.z};
  return DICOM_Attribute_Add(c.window, c.root, c.list, 0x0020, 0x0032, DICOM_VR_DS, -3, v);
}

// Writes the row and column directions. At the top level it first adds a warning text to four
// other attributes if the edge labels or the slice direction are not established. This comes
// before the zero test, so the warning is written even when the orientation itself is omitted.
DICOM_List* Orientation(const Group_Ctx& c) {
  const Kest_Image* ima = c.ima;
  if (c.level == 0) {
    const char* warning = !(ima->flags & Image_Flag_Edge_Labels)      ? Warn_Unreliable
                           : !(ima->flags & Image_Flag_Direction_Set) ? Warn_Inverted
                                                                      : nullptr;
    if (warning) {
      DICOM_Attribute_Add(c.window, c.root, c.list, 0x0010, 0x4000, DICOM_VR_LT, 1, warning);
      DICOM_Attribute_Add(c.window, c.root, c.list, 0x0020, 0x4000, DICOM_VR_LT, 1, warning);
      DICOM_Attribute_Add(c.window, c.root, c.list, 0x0008, 0x1030, DICOM_VR_LO, 1, warning);
      DICOM_Attribute_Add(c.window, c.root, c.list, 0x0008, 0x103E, DICOM_VR_LO, 1, warning);
    }
  }
  const Vector_4& h = ima->g1.orient_h;
  const Vector_4& v = ima->g1.orient_v;
  const float o[6] = {h.x, h.y, h.z, v.x, v.y, v.z};
  if (o[0] == 0 && o[1] == 0 && o[2] == 0 && o[3] == 0 && o[4] == 0 && o[5] == 0) return nullptr;
  return DICOM_Attribute_Add(c.window, c.root, c.list, 0x0020, 0x0037, DICOM_VR_DS, -6, o);
}

// Chooses the origin by context: the record's own at the top level, the frame's inside
// (0020,9113), and the item's inside (0054,0022).
DICOM_List* Image_Position(const Group_Ctx& c) {
  const Kest_Image* ima = c.ima;
  if (c.level == 0) return Position(c, ima->g1.org);
  if (Group_In(c, 0x0020, 0x9113)) {
    const int g = c.frame_item < 0 ? 0 : c.frame_item;
    // A recorded origin is preferred, with one per slice and time step; the rest of this branch
    // computes a position when there is none.
    if (ima->g1.org_vect && g < static_cast<int>(ima->res_z) * ima->res_t) return Position(c, ima->g1.org_vect[g]);
    Vector_4 n = ima->g1.normal;
    if (ima->modality == Kest_Modality_CT && ima->g4.gantry_tilt != 0 && Group_Float_Set(ima->g4.gantry_tilt)) {
      // The CT normal is turned about the x axis by the gantry tilt, converted from degrees to
      // radians, before the slices are stepped along it.
      Matrix_4x4 m;
      m.init();
      m.rot_x(ima->g4.gantry_tilt * 0.017453292, 2);
      n = n.orient(m);
    }
    const float d = Group_Float_Set(ima->g1.dim.z) ? ima->g1.dim.z : 0.0f;
    // Later time steps repeat the slice positions: with 10 slices, frame 23 is slice 3, and a
    // spacing of 5 puts it 15 along n. An unset spacing leaves every frame at org.
    const int slice = ima->res_z ? g % ima->res_z : 0;
    return Position(c, ima->g1.org + n * (static_cast<float>(slice) * d));
  }
  if (Group_In(c, 0x0054, 0x0022)) {
    const int i = c.item;
    if (ima->g1.org_vect && i >= 0 && i < static_cast<int>(ima->res_z) * ima->res_t)
      return Position(c, ima->g1.org_vect[i]);
    return Position(c, ima->g1.org);
  }
  // Any other sequence: the orientation, as the position has no meaning there.
  return Orientation(c);
}

// Tries the recorded slice location, then the table position, then org.z for axial, sagittal and
// coronal images. Comparing with Kest_Unset lets a location of 0 count as set.
DICOM_List* Slice_Location(const Group_Ctx& c) {
  const Kest_Image* ima = c.ima;
  if (ima->g4.slice_location < Kest_Unset) return Group_DS_Always(c, ima->g4.slice_location);
  if (ima->g4.table_pos < Kest_Unset) return Group_DS_Always(c, ima->g4.table_pos);
  if (ima->image_type & (Image_Type_Axial | Image_Type_Sagittal | Image_Type_Coronal))
    return Group_DS_Always(c, ima->g1.org.z);
  return nullptr;
}

// Frame increment pointer pairs as (group, element) ints.
DICOM_List* Frame_Increment(const Group_Ctx& c) {
  Kest_Image* ima = c.ima;
  // Room for six pairs, which "GATED TOMO" fills completely; a longer list needs a larger array.
  int tags[12];
  int n = 0;
  auto add = [&](int g, int e) {
    tags[n++] = g;
    tags[n++] = e;
  };
  if (ima->modality == Kest_Modality_NM) {
    const char* t = ima->g4.nm.image_type_3;
    // The type text must match one of the names below exactly; a missing or different text ends in
    // the error message and no attribute.
    const std::string type = t ? t : "";
    if (type == "STATIC" || type == "WHOLE BODY") {
      add(0x54, 0x10), add(0x54, 0x20);
    } else if (type == "DYNAMIC") {
      add(0x54, 0x10), add(0x54, 0x20), add(0x54, 0x30), add(0x54, 0x100);
    } else if (type == "GATED") {
      add(0x54, 0x10), add(0x54, 0x20), add(0x54, 0x60), add(0x54, 0x70);
    } else if (type == "TOMO") {
      add(0x54, 0x10), add(0x54, 0x20), add(0x54, 0x50), add(0x54, 0x90);
    } else if (type == "GATED TOMO") {
      add(0x54, 0x10), add(0x54, 0x20), add(0x54, 0x50), add(0x54, 0x60), add(0x54, 0x70), add(0x54, 0x90);
    } else if (type == "RECON TOMO") {
      add(0x54, 0x80);
    } else if (type == "RECON GATED TOMO") {
      add(0x54, 0x60), add(0x54, 0x70), add(0x54, 0x80);
    } else {
      Error_Fct(c.window, Flag_Error_Error,
                STYLE_BOLD STYLE_RED "ERROR:" STYLE_NORMAL " Internal Variable \"Image Type\" not defined for NM image! Please contact Kestrovane!");
      return nullptr;
    }
  } else if (ima->res_t >= 2) {
    if (ima->modality == 0x5343 && ima->g1.frame_time_vector == nullptr) {
      auto* v = static_cast<float*>(std::malloc(sizeof(float) * ima->res_t));
      if (v == nullptr) {
        Error_Fct(hwnd, Level_Error, "line %-4d of %s \nmemory error in malloc (var=%s, dim=%dx%d)", __LINE__,
                  "NEMA_Write_Group_0028", "ima->g1.frame_time_vector", ima->res_t, 4);
        return nullptr;
      }
      for (int i = 0; i < ima->res_t; ++i) v[i] = static_cast<float>(i) * ima->g1.frame_time;
      // The vector stays in the record, so later reads of frame_time_vector find it. A repeated
      // call skips the allocation and still points to 0x1063 for this modality.
      ima->g1.frame_time_vector = v;
      add(0x18, 0x1063);
    } else {
      add(0x18, ima->modality != 0x5343 && ima->g1.frame_time_vector ? 0x1065 : 0x1063);
    }
  } else if (ima->res_z >= 2) {
    // Several slices at a single time point refer to the slice location vector, which the 0018
    // writer builds from the same res_z.
    add(0x18, 0x2005);
  } else {
    return nullptr;
  }
  return DICOM_Attribute_Add(c.window, c.root, c.list, 0x0028, 0x0009, DICOM_VR_AT, -n, tags);
}

// Writes a palette descriptor for the 0x11xx elements and the table itself for the 0x12xx ones,
// with the colour taken from the last hex digit. Only pixel types 178 and 180 have a palette here.
DICOM_List* Palette(const Group_Ctx& c) {
  const Kest_Image_G2& g = c.ima->g2;
  if (g.pix_type != 178 && g.pix_type != 180) return nullptr;
  const int i = c.element & 0x0F;  // 1 red, 2 green, 3 blue
  if (i < 1 || i > 3) return nullptr;
  const uint16_t nb[3] = {g.palette_red_nb, g.palette_grn_nb, g.palette_blu_nb};
  const int16_t first[3] = {g.palette_red_first, g.palette_grn_first, g.palette_blu_first};
  const int16_t bits[3] = {g.palette_red_bits, g.palette_grn_bits, g.palette_blu_bits};
  const uint16_t* data[3] = {g.palette_red, g.palette_grn, g.palette_blu};
  if ((c.element & 0xFF00) == 0x1100) {
    const int d[3] = {nb[i - 1], first[i - 1], bits[i - 1]};
    return DICOM_Attribute_Add(c.window, c.root, c.list, 0x0028, c.element, DICOM_VR_US, -3, d);
  }
  if (data[i - 1] == nullptr) return nullptr;
  // A 16-bit count cannot hold 65536, so 0 stands for a full table. The descriptor above passes
  // that 0 on unchanged.
  const int n = nb[i - 1] ? nb[i - 1] : 65536;
  int* values = static_cast<int*>(std::malloc(sizeof(int) * static_cast<std::size_t>(n)));
  if (values == nullptr) return nullptr;
  for (int k = 0; k < n; ++k) values[k] = data[i - 1][k];
  DICOM_List* added = DICOM_Attribute_Add(c.window, c.root, c.list, 0x0028, c.element, DICOM_VR_OW, -n, values);
  std::free(values);
  return added;
}

// Compares exactly two characters, so a one-digit type must be given with its padding space: "1 "
// and "1C" are different types.
bool Type_Is(const DICOM_List* entry, const char* type) {
  return entry->type[0] == type[0] && entry->type[1] == type[1];
}

}  // namespace

DICOM_List* DICOM_Module_0020(Message_Owner window, DICOM_Root* root, DICOM_List** list, DICOM_List* entry,
                              void* record) {
  const Group_Ctx c = Group_Context(window, root, list, entry, record, "DICOM_Module_0020");
  const Kest_Image* ima = c.ima;
  switch (c.element) {
    // The study and series UIDs belong to the image as a whole and are refused inside sequences.
    case 0x000D: return c.level ? nullptr : Group_UID(c, Kest_UID_Study);
    case 0x000E: return c.level ? nullptr : Group_UID(c, Kest_UID_Series);
    case 0x0011: return Group_Int(c, DICOM_VR_IS, ima->g1.series_num);
    case 0x0012: return Group_Int(c, DICOM_VR_IS, ima->g1.acquisition_num);
    case 0x0013: return Group_Int(c, DICOM_VR_IS, ima->g1.image_num);
    case 0x0020: {
      if (ima->g1.orient_row == 0 || ima->g1.orient_col == 0) return nullptr;
      std::string row, col;
      Letters(ima->g1.orient_row, row);
      Letters(ima->g1.orient_col, col);
      const char* v[2] = {row.c_str(), col.c_str()};
      return Group_Texts(c, DICOM_VR_CS, v, 2);
    }
    case 0x0032: return Image_Position(c);
    case 0x0037: return Orientation(c);
    // Kest_DICOM_UID handles this kind in its default branch, from the study parts and without the
    // series.
    case 0x0052: return Group_UID(c, Kest_UID_Frame);
    case 0x0100: return Group_Int(c, DICOM_VR_IS, ima->g1.temporal_pos);
    case 0x0105: return Group_Int(c, DICOM_VR_IS, ima->g1.nb_temporal_pos);
    case 0x0110: return ima->res_t >= 2 ? Group_DS(c, ima->g1.dim.w) : nullptr;
    case 0x1002: return Group_Int(c, DICOM_VR_IS, ima->g1.nb_image_acquisition);
    case 0x1040: return Group_Str(c, DICOM_VR_LO, ima->g4.anatomical_reference);
    case 0x1041: return Slice_Location(c);
    case 0x4000: return Group_Str(c, DICOM_VR_LT, ima->g1.image_comment);
    case 0x9111: {
      if (c.level == 0) return nullptr;
      // With several time steps or a time vector the frame content goes into the per-frame groups
      // (5200,9230), otherwise into the shared ones (5200,9229). In other sequences the list is
      // returned unchanged.
      const bool per_frame = ima->res_t >= 2 || ima->g1.frame_time_vector != nullptr;
      if (Group_In(c, 0x5200, per_frame ? 0x9230 : 0x9229)) return Group_Sequence(c, 1);
      return *list;
    }
    case 0x9113:
      if (c.level == 0) return nullptr;
      return Group_In(c, 0x5200, 0x9230) ? Group_Sequence(c, 1) : *list;
    // Counts from 1, while frame_item counts from 0.
    case 0x9128: return ima->res_t >= 2 ? Group_Int_Always(c, DICOM_VR_UL, c.frame_item + 1) : nullptr;
    default: return Group_Generic(c);
  }
}

DICOM_List* DICOM_Module_0028(Message_Owner window, DICOM_Root* root, DICOM_List** list, DICOM_List* entry,
                              void* record) {
  const Group_Ctx c = Group_Context(window, root, list, entry, record, "DICOM_Module_0028");
  const Kest_Image* ima = c.ima;
  const Kest_Image_G2& g2 = ima->g2;
  // Pixels stored in 32 bits or more are described as 16-bit unsigned. The four elements 0x0100 to
  // 0x0103 must change together, or size, high bit and sign would contradict each other.
  const bool wide = g2.pix_store > 31;
  switch (c.element) {
    // Reduced to 1 or 3: two samples are declared as 1, four as 3.
    case 0x0002: return Group_Int_Always(c, DICOM_VR_US, g2.pix_samples < 3 ? 1 : 3);
    case 0x0004:
      if (g2.pix_samples >= 3) return Group_Str(c, DICOM_VR_CS, "RGB");
      return Group_Str(c, DICOM_VR_CS, Group_Str_Set(g2.pix_photometric) ? g2.pix_photometric : "MONOCHROME2");
    case 0x0006: return g2.pix_samples < 2 ? nullptr : Group_Int_Always(c, DICOM_VR_US, g2.pix_config);
    case 0x0008: return Group_Int_Always(c, DICOM_VR_IS, static_cast<long>(ima->res_t) * ima->res_z);
    case 0x0009: return Frame_Increment(c);
    case 0x0010: return Group_Int_Always(c, DICOM_VR_US, ima->res_y);
    case 0x0011: return Group_Int_Always(c, DICOM_VR_US, ima->res_x);
    case 0x0014: return ima->modality == Kest_Modality_US ? Group_Int_Always(c, DICOM_VR_US, 1) : nullptr;
    case 0x0030: {
      if (!Group_Float_Set(ima->g1.dim.x) || !Group_Float_Set(ima->g1.dim.y)) return nullptr;
      // The row spacing comes first, hence y before x.
      const float v[2] = {ima->g1.dim.y, ima->g1.dim.x};
      return DICOM_Attribute_Add(c.window, c.root, c.list, 0x0028, 0x0030, DICOM_VR_DS, -2, v);
    }
    case 0x0034: {
      int v[2];
      // The ratio is written as two integers: an aspect of 1.5 gives 1500 and 1000. Without one,
      // spacings of y = 0.75 and x = 0.5 give 750 and 500. Equal spacings write nothing.
      if (ima->g4.pixel_aspect != 1.0f && Group_Float_Set(ima->g4.pixel_aspect)) {
        v[0] = Held_Integer<int>(ima->g4.pixel_aspect * 1000.0f, 0), v[1] = 1000;
      } else if (Group_Float_Set(ima->g1.dim.x) && Group_Float_Set(ima->g1.dim.y) && ima->g1.dim.x != ima->g1.dim.y) {
        v[0] = Held_Integer<int>(ima->g1.dim.y * 1000.0f, 0), v[1] = Held_Integer<int>(ima->g1.dim.x * 1000.0f, 0);
      } else {
        return nullptr;
      }
      return DICOM_Attribute_Add(c.window, c.root, c.list, 0x0028, 0x0034, DICOM_VR_IS, -2, v);
    }
    case 0x0051: {
      const Kest_Image_NM& nm = ima->g4.nm;
      return nm.image_correction ? Group_Texts(c, DICOM_VR_CS, nm.image_correction, nm.nb_image_corrections) : nullptr;
    }
    case 0x0100: return Group_Int_Always(c, DICOM_VR_US, wide ? 16 : g2.pix_store);
    case 0x0101: return Group_Int_Always(c, DICOM_VR_US, wide ? 16 : g2.pix_size);
    case 0x0102: return Group_Int_Always(c, DICOM_VR_US, wide ? 15 : g2.pix_high_bit);
    case 0x0103: return Group_Int_Always(c, DICOM_VR_US, wide ? 0 : g2.pix_signed);
    case 0x0106: case 0x0107: case 0x0120:
      if (g2.pix_samples != 1 || g2.pix_fill == Kest_No_Fill) return nullptr;
      // All three elements lead to the one padding value 0x0120. The first entry to arrive adds
      // it, and later ones find it in the list and return it, which avoids a duplicate.
      if (DICOM_List* old = DICOM_Attribute_Get(c.root, *c.list, 0x0028, 0x0120, 0)) return old;
      return DICOM_Attribute_Add(c.window, c.root, c.list, 0x0028, 0x0120, g2.pix_signed ? DICOM_VR_SS : DICOM_VR_US,
                                 1, g2.pix_fill);
    // Written only where the module table makes the element type 1 or 1C.
    case 0x0301: return Type_Is(entry, "1 ") || Type_Is(entry, "1C") ? Group_Str(c, DICOM_VR_CS, "NO") : nullptr;
    case 0x1040: return Group_Str(c, DICOM_VR_CS, ima->g4.pixel_int_relationship);
    case 0x1050: case 0x1051:
      // Only a pair of zeros means no window; centre 0 with width 400 is written.
      if (g2.window_center == 0 && g2.window_width == 0) return nullptr;
      return Group_DS_Always(c, static_cast<float>(c.element == 0x1050 ? g2.window_center : g2.window_width));
    case 0x1052: case 0x1053: case 0x1054:
      // An optional rescale that changes nothing, intercept 0 with slope 1, is left out. For other
      // entry types these values are still written.
      if (Type_Is(entry, "3 ") && g2.rescale_intercept == 0 && g2.rescale_slope == 1) return *list;
      if (c.element == 0x1052) return Group_DS_Always(c, g2.rescale_intercept);
      if (c.element == 0x1053) return Group_DS_Always(c, g2.rescale_slope);
      return Group_Str(c, DICOM_VR_LO, ima->modality == Kest_Modality_CT ? "SS" : "US");
    case 0x1055: return nullptr;
    case 0x1101: case 0x1102: case 0x1103: case 0x1201: case 0x1202: case 0x1203: return Palette(c);
    case 0x2110: return Group_Str(c, DICOM_VR_CS, ima->g4.lossy ? "01" : "00");
    // The ratio is written only beside a lossy flag of "01".
    case 0x2112: return ima->g4.lossy ? Group_DS(c, ima->g4.lossy_ratio) : nullptr;
    default: return Group_Generic(c);
  }
}
