// The record-name table of the rule variables: names of Kest_Image fields.
#include <cstring>

#include "imgconv/core/convert_config.h"
#include "imgconv/core/kest_image.h"
#include "imgconv/core/rules_vars.h"

namespace {

using Getter = void* (*)(Kest_Image*);

// One rule variable: its name, the kind of its value and a function that finds the value for a
// given image. A function is stored because the address differs from image to image.
struct Record_Name {
  const char* name;
  // Must match the type behind the address. The getter answers void*, so the compiler cannot check
  // this, and readers cast by the kind alone: an RV_USHORT field listed as RV_INT would be read as
  // four bytes instead of two.
  int kind;
  Getter get;
};

// The combined date and time has no field in the image, so it is computed at each lookup and put
// into a slot whose address can be handed out like that of a field. Writing to that address
// changes the slot and not the image.
uint32_t* Date_Time_Slot(const Kestrovane_Date& date, const Kestrovane_Time& time) {
  int32_t* slot = Rules_Slot_Int();
  if (slot == nullptr) return nullptr;
  // The slot is an int32_t but the value is unsigned. Both types have the same size, and C++
  // allows an integer to be accessed through its unsigned counterpart.
  auto* value = reinterpret_cast<uint32_t*>(slot);
  *value = Rules_Date_Time_Value(&date, &time);
  return value;
}

// Wraps the expression in a lambda without captures, which converts to a plain function pointer.
// The expression therefore runs at lookup, with im as the image asked about. Entries that point to
// globals do not use im, hence the maybe_unused.
#define RN(NAME_, KIND_, EXPR_) \
  {NAME_, KIND_, []([[maybe_unused]] Kest_Image* im) -> void* { return (void*)(EXPR_); }}
// Expands to six entries: the whole name and its five parts. Adjacent string literals join, so
// "PATIENT_NAME" gives "PATIENT_NAME_FAMILY" and the rest. For a part the address is that of the
// field holding the text pointer, as RV_STRING expects.
#define RN_NAME(NAME_, FIELD_)                                 \
  RN(NAME_, RV_NAME, &im->g3.FIELD_),                          \
  RN(NAME_ "_FAMILY", RV_STRING, &im->g3.FIELD_.family),       \
  RN(NAME_ "_GIVEN", RV_STRING, &im->g3.FIELD_.given),         \
  RN(NAME_ "_MIDDLE", RV_STRING, &im->g3.FIELD_.middle),       \
  RN(NAME_ "_PREFIX", RV_STRING, &im->g3.FIELD_.prefix),       \
  RN(NAME_ "_SUFFIX", RV_STRING, &im->g3.FIELD_.suffix)

// Searched from the top, so a name should appear once. Two names may share a field: PIXEL_OFFSET
// and RESCALE_INTERCEPT both reach rescale_intercept, and setting one changes the other. The
// BACKGROUND entries point to globals, so a change there is not tied to one image.
const Record_Name Record_Names[] = {
    RN("FORMAT", RV_FORMAT, &im->format),
    RN("SCAN_TYPE", RV_IMAGE_TYPE, &im->image_type),
    RN("MODALITY", RV_MODALITY, &im->modality),
    RN("MANUFACTURER", RV_STRING, &im->g4.manufacturer),
    RN("MODEL", RV_STRING, &im->g4.model),
    RN_NAME("PATIENT_NAME", patient_name),
    RN("PATIENT_ID", RV_STRING, &im->g3.patient_ID),
    RN("PATIENT_SEX", RV_CHAR, &im->g3.patient_sex),
    RN("PATIENT_WEIGHT", RV_FLOAT, &im->g3.patient_weight),
    RN("PATIENT_DOB", RV_DATE, &im->g3.patient_birth_date),
    RN("HOSPITAL", RV_STRING, &im->g3.hospital_name),
    RN_NAME("OPERATOR_NAME", operator_name),
    RN_NAME("PHYSICIAN_NAME", physician_name),
    RN_NAME("RADIOLOGIST_NAME", radiologist_name),
    RN("STUDY_DATE", RV_DATE, &im->g1.study_date),
    RN("SERIES_DATE", RV_DATE, &im->g1.series_date),
    RN("ACQUISITION_DATE", RV_DATE, &im->g1.acquisition_date),
    RN("IMAGE_DATE", RV_DATE, &im->g1.image_date),
    RN("STUDY_TIME", RV_TIME, &im->g1.study_time),
    RN("SERIES_TIME", RV_TIME, &im->g1.series_time),
    RN("ACQUISITION_TIME", RV_TIME, &im->g1.acquisition_time),
    RN("IMAGE_TIME", RV_TIME, &im->g1.image_time),
    RN("STUDY_DATE_TIME", RV_UINT, Date_Time_Slot(im->g1.study_date, im->g1.study_time)),
    RN("SERIES_DATE_TIME", RV_UINT, Date_Time_Slot(im->g1.series_date, im->g1.series_time)),
    RN("ACQUISITION_DATE_TIME", RV_UINT, Date_Time_Slot(im->g1.acquisition_date, im->g1.acquisition_time)),
    RN("IMAGE_DATE_TIME", RV_UINT, Date_Time_Slot(im->g1.image_date, im->g1.image_time)),
    RN("STUDY_NUM", RV_UINT, &im->g1.study_num),
    RN("SERIES_NUM", RV_UINT, &im->g1.series_num),
    RN("ACQUISITION_NUM", RV_UINT, &im->g1.acquisition_num),
    RN("IMAGE_NUM", RV_UINT, &im->g1.image_num),
    RN("STUDY_ID", RV_STRING, &im->g1.study_ID),
    RN("ACCESSION", RV_STRING, &im->g1.accession_num),
    RN("STUDY_DESCRIPTION", RV_STRING, &im->g1.study_comment),
    RN("SERIES_DESCRIPTION", RV_STRING, &im->g1.series_comment),
    RN("IMAGE_COMMENTS", RV_STRING, &im->g1.image_comment),
    RN("PATIENT_COMMENTS", RV_STRING, &im->g1.image_comment),
    RN("PATIENT_HISTORY", RV_STRING, &im->g3.patient_history),
    RN("PATIENT_DIAGNOSTIC", RV_STRING, &im->g3.diagnostic),
    RN("COMMENT_1", RV_STRING, &im->g3.comments[0]),
    RN("COMMENT_2", RV_STRING, &im->g3.comments[1]),
    RN("COMMENT_3", RV_STRING, &im->g3.comments[2]),
    RN("COMMENT_4", RV_STRING, &im->g3.comments[3]),
    RN("COMMENT_5", RV_STRING, &im->g3.comments[4]),
    RN("COMMENT_6", RV_STRING, &im->g3.comments[5]),
    RN("COMMENT_7", RV_STRING, &im->g3.comments[6]),
    RN("COMMENT_8", RV_STRING, &im->g3.comments[7]),
    RN("COMMENT_9", RV_STRING, &im->g3.comments[8]),
    RN("PIXEL_FILL", RV_INT, &im->g2.pix_fill),
    RN("PIXEL_OFFSET", RV_FLOAT, &im->g2.rescale_intercept),
    RN("RESCALE_INTERCEPT", RV_FLOAT, &im->g2.rescale_intercept),
    RN("PIXEL_SCALE", RV_FLOAT, &im->g2.rescale_slope),
    RN("RESCALE_SLOPE", RV_FLOAT, &im->g2.rescale_slope),
    RN("WINDOW_CENTER", RV_INT, &im->g2.window_center),
    RN("WINDOW_WIDTH", RV_INT, &im->g2.window_width),
    RN("PHOTOMETRIC", RV_STRING, &im->g2.pix_photometric),
    RN("FLOAT_MIN", RV_FLOAT, &im->g2.float_min),
    RN("FLOAT_MAX", RV_FLOAT, &im->g2.float_max),
    RN("FLOAT_OFFSET", RV_FLOAT, &im->g2.float_offset),
    RN("FLOAT_SCALE", RV_FLOAT, &im->g2.float_scale),
    RN("IMAGE_FLAG", RV_HEX, &im->flags),
    RN("IMAGE_POS_X", RV_FLOAT, &im->g1.org.x),
    RN("IMAGE_POS_Y", RV_FLOAT, &im->g1.org.y),
    RN("IMAGE_POS_Z", RV_FLOAT, &im->g1.org.z),
    RN("IMAGE_ORIENTATION_H_X", RV_FLOAT, &im->g1.orient_h.x),
    RN("IMAGE_ORIENTATION_H_Y", RV_FLOAT, &im->g1.orient_h.y),
    RN("IMAGE_ORIENTATION_H_Z", RV_FLOAT, &im->g1.orient_h.z),
    RN("IMAGE_ORIENTATION_V_X", RV_FLOAT, &im->g1.orient_v.x),
    RN("IMAGE_ORIENTATION_V_Y", RV_FLOAT, &im->g1.orient_v.y),
    RN("IMAGE_ORIENTATION_V_Z", RV_FLOAT, &im->g1.orient_v.z),
    RN("PIXEL_SPACING_H", RV_FLOAT, &im->g1.dim.x),
    RN("PIXEL_SPACING_V", RV_FLOAT, &im->g1.dim.y),
    RN("PIXEL_SPACING_D", RV_FLOAT, &im->g1.dim.z),
    RN("IMAGE_ROWS", RV_USHORT, &im->res_x),
    RN("IMAGE_COLUMN", RV_USHORT, &im->res_y),
    RN("BACKGROUND_R", RV_UCHAR, &Background_R),
    RN("BACKGROUND_G", RV_UCHAR, &Background_G),
    RN("BACKGROUND_B", RV_UCHAR, &Background_B),
    RN("GANTRY_TILT", RV_FLOAT, &im->g4.gantry_tilt),
    RN("TABLE_POSITION", RV_FLOAT, &im->g4.table_pos),
    RN("IMAGE_POS_D", RV_FLOAT, &im->g1.pos_d),
    RN("SCAN_SEQUENCE", RV_STRING, &im->g4.scanning_sequence),
    RN("SCAN_DIAMETER", RV_FLOAT, &im->g4.scan_diameter),
    RN("SCAN_TIME", RV_FLOAT, &im->g4.scan_time),
    RN("CT_TUBE_VOLTAGE", RV_FLOAT, &im->g4.kvp),
    RN("CT_TUBE_CURRENT", RV_FLOAT, &im->g4.tube_current),
    RN("CT_EXPOSURE", RV_FLOAT, &im->g4.exposure),
    RN("MR_FIELD_STRENGTH", RV_FLOAT, &im->g4.mr.field_strength),
    RN("MR_TR", RV_FLOAT, &im->g4.mr.TR),
    RN("MR_TE", RV_FLOAT, &im->g4.mr.TE),
    RN("MR_TI", RV_FLOAT, &im->g4.mr.TI),
};

#undef RN_NAME
#undef RN

// Compares addresses of the fields, not texts: two names with equal family names are still told
// apart.
bool Is_Part_Of(const Kestrovane_Name& name, const void* part) {
  return part == &name.family || part == &name.given || part == &name.middle || part == &name.prefix ||
         part == &name.suffix;
}

}  // namespace

// Finds a variable by its exact name, in upper case as in the table, and answers the address of
// its value. A null answer means an unknown name, a missing image or no free slot for a date with
// time.
void* Rules_Record_Variable(const char* name, Kest_Image* image, int* kind) {
  if (name == nullptr || image == nullptr) return nullptr;
  for (const Record_Name& entry : Record_Names) {
    if (std::strcmp(entry.name, name) != 0) continue;
    // Only the matching entry runs its getter, so the slots for combined dates are used just when
    // such a variable is asked for.
    void* address = entry.get(image);
    // The kind is written only along with a usable address; on failure the caller's value stays as
    // it was, and callers may pass null for it.
    if (address && kind) *kind = entry.kind;
    return address;
  }
  return nullptr;
}

// Leads from a part, such as the address answered for PATIENT_NAME_GIVEN, back to the name that
// contains it. Addresses of other strings, such as that of PATIENT_ID, give null.
Kestrovane_Name* Rules_Record_Name_Of(Kest_Image* image, const void* part) {
  if (image == nullptr || part == nullptr) return nullptr;
  // These are the four names entered with RN_NAME in the table. A name added there must be added
  // here too, or its parts will not be recognised.
  Kestrovane_Name* names[] = {&image->g3.patient_name, &image->g3.operator_name, &image->g3.physician_name,
                              &image->g3.radiologist_name};
  for (Kestrovane_Name* name : names)
    if (Is_Part_Of(*name, part)) return name;
  return nullptr;
}
