// Group 0020: study, series, acquisition and image numbers, the position
// and orientation of the image plane, multi-frame dimension indexes and
// frame positions.
#include <cstdlib>
#include <cstring>

#include "imgconv/core/held_integer.h"
#include "imgconv/dicom/nema_group_util.h"
#include "support/dicomlib/element.h"
#include "support/utilcore/messages.h"

namespace {

using namespace nema_group;

// Turns one attribute of group 0020 into fields of an image record. NEMA_Parse_0020 has
// NEMA_Target_Record pick the record, switches on the element number and stores the value itself
// or through a helper. Simple cases leave a Take result, which the shared tail turns into a mark
// on the attribute or, after a memory failure, a null answer; helpers that mark the attribute
// themselves return past that tail. Order matters: the retired orientation is compared with
// letters stored earlier, dimension values with a pointer count already in the record, and a time
// offset with the frame before it.
constexpr char Source[] = "NEMA_Parse_Group_0020";

void Warn(const DICOM_List* e, const char* what) {
  Error_Fct(hwnd, Flag_Error_Warning, "    " NEMA_WARNING " (" STYLE_BLUE "%04x" STYLE_BLACK "," STYLE_BLUE "%04x" STYLE_BLACK ") %s", e->group,
            e->element, what);
}

// Letter codes of the patient-orientation values.
uint8_t Letter_Code(char c) {
  // Zero stands for no usable letter, so callers can skip it. The codes stay below 16 and fit in
  // four bits; lower-case letters give 0 as well.
  switch (c) {
    case 'R': return 1;
    case 'L': return 2;
    case 'A': return 3;
    case 'P': return 4;
    case 'F': return 5;
    case 'H': return 6;
    default: return 0;
  }
}

// Instance Number of SPI and NEMA 1 files: a text whose letters count too.
int32_t Old_Instance_Number(const char* text) {
  // Unsigned arithmetic lets an overlong number wrap instead of overflowing a signed integer.
  uint32_t n = 0;
  for (const char* p = text; *p; ++p) {
    // Going through unsigned char keeps bytes above 127 positive, so they take the letter branch
    // below and not the last one.
    const auto c = static_cast<unsigned char>(*p);
    // A letter counts from A = 0 and may exceed 9, which carries into the tens: "1:2" gives 12,
    // "B3" gives 10 * 1 + 3 = 13 and "1K" gives 10 * 1 + 10 = 20. Other characters below 'A' add
    // their character code.
    if (c >= '0' && c <= '9')
      n = 10 * n + (c - '0');
    else if (c == ' ' || c == ':' || c == ';')
      continue;
    else if (c >= 'A')
      n = 10 * n + (c - 'A');
    else
      n = 10 * n + c;
  }
  return static_cast<int32_t>(n);
}

// Packs the letters of each direction into one byte, the first in the low four bits and the second
// in the high four: "AL" becomes 3 | 2 << 4 = 0x23. A third letter is not looked at.
void Patient_Orientation(Kest_Image* t, DICOM_List* e) {
  uint32_t count = 0;
  char** v = NEMA_Value_Str(e, 0, &count);
  if (v == nullptr) return;
  // Marked before the count is tested, so a malformed value carries the mark too.
  Mark(e, DICOM_Flag_Unknown);
  if (count != 2) {
    Warn(e, "Invalid Patient Orientation");
    return;
  }
  uint8_t* code[2] = {&t->g1.orient_row, &t->g1.orient_col};
  for (int i = 0; i < 2; ++i) {
    const char* s = v[i];
    // An empty component keeps the code the record had, and leaving here also stops s[1] from
    // being read beyond the terminator.
    if (s[0] == '\0') continue;
    if (uint8_t c = Letter_Code(s[0])) *code[i] = c;
    if (uint8_t c = Letter_Code(s[1])) *code[i] |= static_cast<uint8_t>(c << 4);
  }
  // Edge labels need both directions; one usable code alone does not set the flag.
  if (t->g1.orient_row && t->g1.orient_col) t->flags |= Image_Flag_Edge_Labels;
}

// The position of the first pixel; per-frame origins move with it.
void Position(Kest_Image* t, const float* v) {
  // The fourth component goes back to 0 here; Time_Offset uses it for the time of the frame.
  t->g1.org = Vector_4(v[0], v[1], v[2], 0.0f);
  t->flags &= ~0xF0u;
  if (t->g1.org_vect == nullptr) return;
  const unsigned long long n = Kest_Per_Image(*t);
  for (unsigned long long i = 0; i < n; ++i) {
    // The entries act as offsets: (0, 0, 5) with a position of (10, 20, 30) becomes (10, 20, 35).
    t->g1.org_vect[i].x += v[0];
    t->g1.org_vect[i].y += v[1];
    t->g1.org_vect[i].z += v[2];
  }
}

// Image Position (Patient). Answers false after a memory failure.
bool Position_Patient(Kest_Image* t, DICOM_Root* root, DICOM_List* e) {
  uint32_t count = 0;
  const float* v = NEMA_Value_Float(e, 0, &count);
  // A missing value is no memory failure, so the caller goes on with its list.
  if (v == nullptr) return true;
  // A vendor's private item may carry its own copy of the position (one
  // writer's nested item per frame holds the corner of the first pixel, not
  // its centre): the standard element, at the top or in the functional
  // groups, is the one the record keeps.
  if (In_Private_Sequence(root)) return true;
  t->flags &= ~0xF0u;
  if (count < 3) {
    Warn(e, "Invalid image position");
    // A lone number cannot be a point and is kept as the table position; the warning is given all
    // the same.
    if (count == 1) {
      t->g4.table_pos = v[0];
      Mark(e, DICOM_Flag_Taken | DICOM_Flag_Unknown);
    }
    return true;
  }
  Mark(e, DICOM_Flag_Taken);
  const int depth = Depth(root);
  // Outside a plane-position sequence the value holds for the whole record and goes through
  // Position, which also shifts the per-frame origins.
  if (!Innermost_Is(root, 0x0020, 0x9113)) {
    Position(t, v);
    return true;
  }
  // The sequence one level further out decides. Under (5200,9230) just the origin of the target
  // record is set, and org_vect is left alone.
  if (Sequence_Is(root, depth - 2, 0x5200, 0x9230)) {
    t->g1.org = Vector_4(v[0], v[1], v[2], 0.0f);
    return true;
  }
  // Plane positions of the shared groups: one origin per item.
  const int k = Item_Of(root, depth - 2);
  if (k < 0 || k >= 65535) return true;  // slices are counted in 16 bits
  // Taken before res_z grows, because Grow and Fit_Per_Image need the old number of entries. Item
  // k = 4 in a record with res_z 1 raises res_z to 5.
  const std::size_t had = Kest_Per_Image(*t);
  if (t->res_z < k + 1) t->res_z = static_cast<uint16_t>(k + 1);
  const std::size_t n = Kest_Per_Image(*t);
  // The length is the larger of the image count and k + 1, which keeps the write to entry k in
  // range.
  if (!Grow(&t->g1.org_vect, n > static_cast<std::size_t>(k) + 1 ? n : k + 1, had, Source,
            "ima->g1.org_vect") ||
      !Fit_Per_Image(t, had, Source))
    return false;
  t->g1.org_vect[k] = Vector_4(v[0], v[1], v[2], 0.0f);
  return true;
}

// Stores the row direction, then the column direction: 1, 0, 0, 0, 1, 0 gives orient_h (1, 0, 0)
// and orient_v (0, 1, 0). Fewer than six numbers give a warning and leave flags and vectors as
// they were.
void Orientation(Kest_Image* t, DICOM_List* e, const float* v, uint32_t count) {
  if (count < 6) {
    Warn(e, "Invalid image orientation");
    return;
  }
  t->flags |= Image_Flag_Edge_Labels | Image_Flag_Direction_Set;
  t->g1.orient_h = Vector_4(v[0], v[1], v[2], 0.0f);
  t->g1.orient_v = Vector_4(v[3], v[4], v[5], 0.0f);
}

// The retired orientation is checked against the orientation letters.
void Orientation_Contradiction(Kest_Image* t, const DICOM_List* e) {
  // Copies the letter codes but points at the vectors, so both must be in the record before the
  // table is built.
  struct Side {
    uint8_t code;
    const Vector_4* vector;
    const char* title;
  } sides[2] = {{t->g1.orient_row, &t->g1.orient_h, "Image Horizontal Direction"},
                {t->g1.orient_col, &t->g1.orient_v, "Image Vertical Direction"}};
  for (const Side& s : sides) {
    // The halves are checked apart, matching the packing in Patient_Orientation: 0x23 asks about
    // 3, then about 2. One contradicting half is enough, and two still give a single report per
    // direction.
    const bool low = NEMA_Orientation_Check(t, s.code & 0x0F, *s.vector);
    const bool high = NEMA_Orientation_Check(t, s.code >> 4, *s.vector);
    if (!low && !high) continue;
    Error_Fct(hwnd, Flag_Error_Report, "    (" STYLE_BLUE "%04x" STYLE_BLACK "," STYLE_BLUE "%04x" STYLE_BLACK ") \"%s\"", e->group, e->element,
              s.title);
    Error_Fct(hwnd, Flag_Error_Report,
              "    \t" STYLE_BLACK " Contradiction between tags (0020,0020) and (0020,0035).");
  }
}

// Replaces (0020,element) of the record's own attribute list.
void Replace(Message_Owner window, Kest_Image* t, uint16_t element, uint16_t vr, float value) {
  DICOM_Root context;
  DICOM_Attribute_Sequence_Reset(window, &context);
  // The old attribute goes first, so that the list does not end up with two of the same tag.
  DICOM_Attribute_Delete(&context, &t->DICOM_list, 0x0020, element);
  if (vr == DICOM_VR_IS)
    DICOM_Attribute_Add(window, &context, &t->DICOM_list, 0x0020, element, vr, 1,
                        Held_Integer<int>(value, 0));
  else
    DICOM_Attribute_Add(window, &context, &t->DICOM_list, 0x0020, element, vr, 1, &value);
}

// Stores a pointer at the position of its item in a top-level (0020,9222), raising the count to
// fit: item 2 in an empty record makes the count 3. Anywhere else the element is passed over
// without an error.
bool Dimension_Pointer(Kest_Image* t, DICOM_Root* root, DICOM_List* e) {
  if (Depth(root) != 1 || !Sequence_Is(root, 0, 0x0020, 0x9222)) return true;
  int32_t value = 0;
  const int k = Item_Of(root, 0);
  if (k < 0 || !First_Int(e, 0, &value)) return true;
  const std::size_t had = t->g1.nb_dimension_index;
  if (t->g1.nb_dimension_index < static_cast<uint32_t>(k) + 1)
    t->g1.nb_dimension_index = static_cast<uint32_t>(k) + 1;
  if (!Grow(&t->g1.dimension_index_pt, t->g1.nb_dimension_index, had, Source,
            "ima->g1.dimension_index_pt") ||
      !Fit_Count(t, Count::Dimension_Index, had, Source))
    return false;
  t->g1.dimension_index_pt[k] = static_cast<uint32_t>(value);
  Mark(e, DICOM_Flag_Taken);
  return true;
}

// Accepts the values only if there is one for each pointer already counted; otherwise the older
// array stays and the attribute is not marked. Accepted values replace the whole array and are cut
// to 16 bits.
bool Dimension_Values(Kest_Image* t, DICOM_List* e) {
  uint32_t count = 0;
  const int32_t* v = NEMA_Value_Int(e, 0, &count);
  if (v == nullptr || count == 0 || count != t->g1.nb_dimension_index) return true;
  Drop(&t->g1.dimension_index_val);
  if (!Grow(&t->g1.dimension_index_val, count, 0, Source, "ima->g1.dimension_index_val"))
    return false;
  for (uint32_t i = 0; i < count; ++i) t->g1.dimension_index_val[i] = static_cast<uint16_t>(v[i]);
  Mark(e, DICOM_Flag_Taken);
  return true;
}

// Temporal Position Time Offset: a change of time between frames starts a
// new acquisition.
void Time_Offset(Kest_Image** list, Kest_Image* t, int frame, float value) {
  // Stored before the test below, so the next frame can compare with it even when this one returns
  // early.
  t->g1.org.w = value;
  // The frame before must already have its time, so frames have to come in order. With times 0, 0,
  // 2.5, 2.5 the third frame alone starts an acquisition.
  if (frame <= 0 || list[frame - 1]->g1.org.w == value) return;
  NEMA_Parse_State* state = NEMA_Parse_State_Get();
  state->image_counter = 0;
  state->acquisition_counter += 1;
  t->g1.acquisition_num = state->acquisition_counter;
  t->g1.image_num = 0;
}

}  // namespace

// Answers the list to go on with, or null after a memory failure. Without a target record, or for
// an element not handled here, the list comes back unchanged.
Kest_Image** NEMA_Parse_0020(Message_Owner window, DICOM_Root* root, DICOM_List* e,
                             Kest_Image** list) {
  int frame = 0;
  Kest_Image* t = NEMA_Target_Record(root, list, &frame);
  if (t == nullptr || e == nullptr) return list;
  // A case that breaks off for want of a value leaves this as it is, and the attribute then stays
  // unmarked.
  Take r = Take_None;
  uint16_t mark = DICOM_Flag_Taken;
  float f = 0;
  int32_t i = 0;
  switch (e->element) {
    case 0x0010:
      r = Set_Text(&t->g1.study_ID, e, Source, "ima->g1.study_ID");
      // atoi reads leading digits only: "12A" gives 12, "CT5" gives 0.
      if (r == Take_Done) t->g1.study_num = t->g1.study_ID ? std::atoi(t->g1.study_ID) : 0;
      mark = DICOM_Flag_Unknown;
      break;
    case 0x0011:
      if (First_Int(e, 0, &i)) t->g1.series_num = i, r = Take_Done;
      break;
    case 0x0012:
      if (First_Int(e, 0, &i)) t->g1.acquisition_num = i, r = Take_Done;
      break;
    case 0x0013:
      if (t->format == Image_Format_Id::Spi || t->format == Image_Format_Id::Nema_1) {
        const char* v = First_Str(e, DICOM_VR_SH);
        if (v != nullptr) t->g1.image_num = Old_Instance_Number(v), r = Take_Done;
        mark = DICOM_Flag_Unknown;
      } else if (First_Int(e, 0, &i)) {
        t->g1.image_num = i, r = Take_Done;
      }
      break;
    case 0x0020: Patient_Orientation(t, e); return list;
    case 0x0030: {
      uint32_t count = 0;
      const float* v = NEMA_Value_Float(e, 0, &count);
      if (v == nullptr || count < 3) break;
      Position(t, v);
      r = Take_Done;
      break;
    }
    case 0x0032: return Position_Patient(t, root, e) ? list : nullptr;
    case 0x0035:
    case 0x0037: {
      uint32_t count = 0;
      const float* v = NEMA_Value_Float(e, DICOM_VR_DS, &count);
      if (v == nullptr) break;
      Orientation(t, e, v, count);
      // The retired element is compared with the letters, while the current one clears bits 8 to
      // 10 of the flags.
      if (e->element == 0x0035)
        Orientation_Contradiction(t, e);
      else
        t->flags &= ~0x700u;
      r = Take_Done;
      break;
    }
    case 0x0050:
      if (First_Float(e, DICOM_VR_DS, &f)) t->g4.table_pos = f, r = Take_Done;
      break;
    case 0x0060: {
      const char* v = First_Str(e, 0);
      if (v == nullptr) break;
      // The value is not stored; its first letter just decides how the attribute is marked.
      mark = (v[0] == 'R' || v[0] == 'L') ? DICOM_Flag_Taken : DICOM_Flag_Unknown;
      r = Take_Done;
      break;
    }
    case 0x0100:
      if (First_Int(e, 0, &i)) t->g1.temporal_pos = static_cast<uint16_t>(i), r = Take_Done;
      break;
    case 0x0105:
      if (First_Int(e, 0, &i)) t->g1.nb_temporal_pos = static_cast<int16_t>(i), r = Take_Done;
      break;
    case 0x0110:
      // Filling dim.w has an effect in group 0028: the number of frames then sets res_t instead of
      // res_z.
      if (First_Float(e, 0, &f)) t->g1.temporal_resolution = t->g1.dim.w = f, r = Take_Done;
      break;
    case 0x1000:
      if (First_Int(e, 0, &i)) t->g1.nb_series = static_cast<int16_t>(i), r = Take_Done;
      break;
    case 0x1002:
      if (First_Int(e, 0, &i)) t->g1.nb_image_acquisition = static_cast<int16_t>(i), r = Take_Done;
      break;
    case 0x1004:
      if (First_Int(e, 0, &i)) t->g1.nb_acquisitions = static_cast<int16_t>(i), r = Take_Done;
      break;
    case 0x1040:
      r = Set_Text(&t->g4.anatomical_reference, e, Source, "ima->g4.anatomical_reference");
      break;
    case 0x1041:
      if (!First_Float(e, 0, &f)) break;
      t->g4.table_pos = t->g4.slice_location = f;
      // Inside a functional group of a frame the frame's own list carries it.
      if (Depth(root) == 2 && Sequence_Is(root, 0, 0x5200, 0x9230))
        Replace(window, t, 0x1041, DICOM_VR_DS, f);
      r = Take_Done;
      break;
    case 0x4000:
      r = Set_Text(&t->g1.image_comment, e, Source, "ima->g1.image_comment");
      // The second copy's result replaces the first, so its failure also ends in a null answer.
      if (r == Take_Done)
        r = Copy_Text(&t->g3.comments[3], t->g1.image_comment, Source, "ima->g3.comments[3]");
      break;
    case 0x9057:
      if (!First_Int(e, 0, &i)) break;
      t->g1.image_num = i;
      // Keeps (0020,0013) in the record's own list in step with image_num.
      Replace(window, t, 0x0013, DICOM_VR_IS, static_cast<float>(i));
      r = Take_Done;
      break;
    case 0x9128:
      if (!First_Int(e, 0, &i)) break;
      t->g1.acquisition_num = i;
      Replace(window, t, 0x0012, DICOM_VR_IS, static_cast<float>(i));
      r = Take_Done;
      break;
    case 0x9157: return Dimension_Values(t, e) ? list : nullptr;
    case 0x9165: return Dimension_Pointer(t, root, e) ? list : nullptr;
    case 0x9301: {
      uint32_t count = 0;
      const float* v = NEMA_Value_Float(e, 0, &count);
      if (v == nullptr) break;
      if (count == 3) {
        // Set one by one to keep org.w, which may hold the time offset; assigning a whole Vector_4
        // would overwrite it.
        t->g1.org.x = v[0];
        t->g1.org.y = v[1];
        t->g1.org.z = v[2];
        t->flags &= ~0xF0u;
      } else {
        Warn(e, "Invalid image position");
      }
      r = Take_Done;
      break;
    }
    case 0x9302: {
      uint32_t count = 0;
      const float* v = NEMA_Value_Float(e, 0, &count);
      if (v == nullptr) break;
      Orientation(t, e, v, count);
      r = Take_Done;
      break;
    }
    case 0x930D:
      if (!First_Float(e, 0, &f)) break;
      Time_Offset(list, t, frame, f);
      r = Take_Done;
      break;
    case 0x9071: case 0x9111: case 0x9113: case 0x9116: case 0x9222: case 0x930E:
    case 0x930F: case 0x9310:
      return Walk(window, root, e, list);
    default: return list;
  }
  if (r == Take_Memory) return nullptr;
  if (r == Take_Done) Mark(e, mark);
  return list;
}
