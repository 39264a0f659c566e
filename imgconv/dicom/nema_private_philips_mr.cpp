// Philips MR private groups: geometry and acquisition values that older files
// keep under "PHILIPS MR" (groups 0019 and 0021) and newer ones under "Philips
// MR Imaging DD 001"/"DD 005" (group 2005), and the slices of "Philips3D"
// volume files (group 3001). Positions in group 0019 are stored with x and y
// negated against the patient coordinates the record holds.
#include <cstdint>

#include "imgconv/dicom/nema_group_util.h"
#include "imgconv/dicom/nema_parsers.h"
#include "imgconv/dicom/nema_private.h"
#include "support/dicomlib/element.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/util_hooks.h"

namespace {

constexpr char Source[] = "NEMA_Private_Philips_MR_Imaging_DD";
// Centred clears these two corner bits before it sets the two centre bits of the next constant, so
// a record does not claim both kinds of origin at once.
constexpr uint32_t Origin_Corner = SLICE_ORG_BOT | SLICE_ORG_RIGHT;
constexpr uint32_t Origin_Centre = SLICE_ORG_CENTER_HORIZ | SLICE_ORG_CENTER_VERT;

// Private elements are told apart by their low byte, since the high byte is the block that the
// creator reserved: (2005,100A) and (2005,110A) both give 0x0A.
uint8_t Low(const DICOM_List* element) { return static_cast<uint8_t>(element->element & 0xFF); }

// A centred origin given along one axis.
void Centred(Kest_Image* r, uint32_t more) { r->flags = (r->flags & ~Origin_Corner) | Origin_Centre | more; }

// Joins both halves into one number for the switches: group 0x0019 and element 0x100B give
// 0x0019100B. The block byte stays in, so the "PHILIPS MR" elements match only in the blocks
// written out here.
constexpr uint32_t Tag(uint16_t group, uint16_t element) { return (uint32_t{group} << 16) | element; }

// Asked before the value is read as a float. The table must hold the same tags as the cases of
// Float_Element: a tag missing here never reaches its case, and one missing there would be marked
// as taken without being stored.
bool Is_Float_Element(uint16_t group, uint16_t element) {
  constexpr uint32_t tags[] = {0x00191006, 0x00191007, 0x0019100B, 0x0019100C, 0x0019100D,
                               0x0019100E, 0x0019101A, 0x001910D7, 0x0019110B, 0x0019110C,
                               0x0019110D, 0x00191209};
  for (uint32_t t : tags)
    if (t == Tag(group, element)) return true;
  return false;
}

// The float elements of "PHILIPS MR": where each value goes.
bool Float_Element(Kest_Image* r, uint16_t group, uint16_t element, float v) {
  switch (Tag(group, element)) {
    case 0x00191006: r->g4.gantry_slew = v; return true;
    case 0x00191007: r->g4.gantry_tilt = v; return true;
    // Elements 100B to 100D also declare the origin to be the slice centre. Elements 110B to 110D
    // below store the same coordinates but leave the corner and centre bits alone, which is why
    // the whole tag is compared and not the low byte.
    case 0x0019100B: r->g1.org.x = -v; Centred(r, 0); return true;
    case 0x0019100C: r->g1.org.z = v; Centred(r, Image_Flag_Direction_Set); return true;
    case 0x0019100D: r->g1.org.y = -v; Centred(r, 0); return true;
    case 0x0019100E:
      // Kest_Unset marks a thickness that nothing has filled in yet; with any other value there,
      // the private one is dropped but still counts as handled.
      if (r->g1.thick.z == Kest_Unset) r->g1.thick.z = v;  // a standard thickness wins
      return true;
    case 0x0019101A: r->g4.mr.flip_angle = v; return true;
    case 0x001910D7: r->g4.mr.sampling = v; return true;
    case 0x0019110B: r->g1.org.x = -v; return true;
    case 0x0019110C: r->g1.org.z = v; r->flags |= Image_Flag_Direction_Set; return true;
    case 0x0019110D: r->g1.org.y = -v; return true;
    case 0x00191209: r->g4.mr.field_strength = v; return true;
    default: return false;
  }
}

// Keep this list in step with Int_Element. Its default case stores into image_num, so a tag added
// only here would overwrite the image number.
bool Is_Int_Element(uint16_t group, uint16_t element) {
  switch (Tag(group, element)) {
    case 0x00191008: case 0x00191009: case 0x0019100F: case 0x0019101B: case 0x00211020:
      return true;
    default:
      return false;
  }
}

void Int_Element(Kest_Image* r, uint16_t group, uint16_t element, int32_t v) {
  switch (Tag(group, element)) {
    case 0x00191008:
      // Values other than 1 and 2 leave the patient entry as it was.
      if (v == 1) r->g3.patient_entry = 0x10;
      if (v == 2) r->g3.patient_entry = 0x20;
      break;
    case 0x00191009:
      if (v >= 1 && v <= 4) r->g3.patient_posture = static_cast<uint8_t>(v);
      break;
    case 0x0019100F: r->g1.nb_image_acquisition = static_cast<int16_t>(v); break;
    case 0x0019101B: r->g1.nb_temporal_pos = static_cast<int16_t>(v); break;
    default: r->g1.image_num = v; break;  // (0021,1020)
  }
}

}  // namespace

NEMA_PRIVATE_HANDLER(Private_Parse_PHILIPS_MR) {
  (void)root, (void)context, (void)window;
  const uint16_t g = element->group, e = element->element;
  // Everything below writes to the first record only, so an empty list has nothing to receive the
  // values.
  if ((g != 0x0019 && g != 0x0021) || list[0] == nullptr) return list;
  Kest_Image* r = list[0];
  nema_group::Take took = nema_group::Take_None;
  float f = 0;
  int32_t i = 0;
  // Date and time compare the full element number too, and their setters report whether a value
  // was stored; only Take_Done leads to the mark at the end.
  if (g == 0x0021 && e == 0x1100) {
    took = nema_group::Set_Date(&r->g1.series_date, element);
  } else if (g == 0x0021 && e == 0x1110) {
    took = nema_group::Set_Time(&r->g1.series_time, element);
  } else if (Is_Int_Element(g, e)) {
    if (!nema_group::First_Int(element, 0, &i)) return list;
    Int_Element(r, g, e, i);
    took = nema_group::Take_Done;
  } else {
    // The tag test comes first, so an element of unknown meaning is never read as a number and
    // stays unmarked.
    if (!Is_Float_Element(g, e) || !nema_group::First_Float(element, 0, &f)) return list;
    (void)Float_Element(r, g, e, f);
    took = nema_group::Take_Done;
  }
  if (took == nema_group::Take_Done) nema_group::Mark(element, DICOM_Flag_Taken);
  return list;
}

NEMA_PRIVATE_HANDLER(Private_Parse_Philips_MR_Imaging_DD_001) {
  (void)context;
  if (element->group != 0x2005) return list;
  Kest_Image* r = NEMA_Target_Record(root, list, nullptr);
  if (r == nullptr) return list;
  switch (Low(element)) {
    case 0x0A: {
      int32_t v = 0;
      // The number is replaced only while it is still 1: with 1 in the record a value of 7 is
      // stored, and a later 9 then changes nothing.
      if (nema_group::First_Int(element, 0, &v) && r->g1.image_num == 1) r->g1.image_num = v;
      return list;
    }
    case 0x11: {
      const nema_group::Take took =
          nema_group::Set_Text(&r->g1.image_comment, element, Source, "ima->g1.image_comment");
      // Running out of memory ends the read with a null list, while a missing text merely leaves
      // the record as it is.
      if (took == nema_group::Take_Memory) return nullptr;
      if (took == nema_group::Take_None) return list;
      // The comment the export writes is the one of the attribute list.
      DICOM_Root scratch;
      DICOM_Attribute_Sequence_Reset(window, &scratch);
      // The old (0020,4000) is deleted before the new one is added, so the attribute list does not
      // end up with two comments. If the record holds no comment now, the attribute stays deleted.
      DICOM_Attribute_Delete(&scratch, &r->DICOM_list, 0x0020, 0x4000);
      if (r->g1.image_comment != nullptr &&
          DICOM_Attribute_Add(window, &scratch, &r->DICOM_list, 0x0020, 0x4000, DICOM_VR_LT, 1,
                              static_cast<const char*>(r->g1.image_comment)) == nullptr)
        return nullptr;
      return list;
    }
    default:
      return list;
  }
}

NEMA_PRIVATE_HANDLER(Private_Parse_Philips_MR_Imaging_DD_005) {
  (void)context;
  // Only xx0F is of interest here; its content is handed on to the group walk, which gets the root
  // and the list.
  if (element->group != 0x2005 || Low(element) != 0x0F) return list;
  return nema_group::Walk(window, root, element, list);
}

NEMA_PRIVATE_HANDLER(Private_Parse_Philips_MR_Imaging_DD) {
  (void)root, (void)context;
  if (element->group != 0x3001 || list[0] == nullptr) return list;
  Kest_Image* r = list[0];
  switch (Low(element)) {
    case 0x01: {
      int32_t v = 0;
      if (!nema_group::First_Int(element, 0, &v)) return list;
      // The slice count is applied only to a record that still has one slice, so a count set
      // earlier is kept. A negative value is passed as 0, and -1 stands for the sizes this element
      // does not give.
      if (r->res_z == 1 && Nema_Private_Resize(window, element, r, -1, -1, v > 0 ? v : 0, -1, Source) < 0)
        return nullptr;
      // The hook is optional, hence the test. It is called after the resize so that the total,
      // five steps a slice, uses the new count: 40 slices give 200.
      if (Util_Progress_Start) Util_Progress_Start(5 * r->res_z);
      break;
    }
    case 0x03: {
      float v = 0;
      if (!nema_group::First_Float(element, 0, &v)) return list;
      // A stored 0.15 becomes a voxel depth of 1.5.
      r->g1.dim.z = v * 10;  // cm to mm
      break;
    }
    default:
      return list;
  }
  nema_group::Mark(element, DICOM_Flag_Taken);
  return list;
}
