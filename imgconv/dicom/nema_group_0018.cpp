// Group 0018: acquisition parameters of CT, MR, NM, computed radiography,
// secondary capture and ultrasound, contrast, patient position and frame
// timing; ultrasound regions calibrate images that carry no pixel size.
#include <cstdlib>
#include <cstring>

#include "imgconv/core/held_integer.h"
#include "imgconv/dicom/nema_group_util.h"
#include "support/dicomlib/element.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"

namespace {

using namespace nema_group;

// Stores one acquisition element in an image record. NEMA_Parse_0018 first sends the listed
// sequences to Walk, then lets Table_Rows try the elements that go straight into one field, and
// leaves to the switch those that need a conversion, several fields or their place in a sequence.
// NM and ultrasound values find their slot from the item number of the enclosing sequence, and the
// NM ones need their item counts in the record by then. At the end Take_Done marks the element and
// Take_Memory becomes a null return.
constexpr char Source[] = "NEMA_Parse_Group_0018";

// A text field of the record and the name its memory report gives.
struct Text_Row {
  uint16_t element;
  // Field casts this spot to a char*, so a row has to name a member of that very type.
  std::size_t offset;  // of the char* inside Kest_Image
  const char* var;
};
// The field is written once and gives both the offset and the report name: g4.filter becomes
// "ima->g4.filter".
#define NEMA_TEXT(el, field) {el, offsetof(Kest_Image, field), "ima->" #field}
// An element listed here is settled before the switch of NEMA_Parse_0018 is reached, so a case for
// it there would never run.
const Text_Row Text_Rows[] = {
    NEMA_TEXT(0x0015, g4.anatomical_location),   NEMA_TEXT(0x0021, g4.mr.sequence_variant),
    NEMA_TEXT(0x0022, g4.scan_options),          NEMA_TEXT(0x0023, g4.mr.acquisition_type),
    NEMA_TEXT(0x0024, g4.mr.pulse_seq),          NEMA_TEXT(0x0025, g4.mr.angio_flag),
    NEMA_TEXT(0x0085, g4.mr.imaging_nucleus),    NEMA_TEXT(0x1000, g4.serial_number),
    NEMA_TEXT(0x1004, g4.cr.plate_ID),           NEMA_TEXT(0x1016, g4.sc.manufacturer),
    NEMA_TEXT(0x1018, g4.sc.model),              NEMA_TEXT(0x1019, g4.sc.software_version),
    NEMA_TEXT(0x1020, g4.software_version),      NEMA_TEXT(0x1023, g4.sc.image_format_acquired),
    NEMA_TEXT(0x1030, g4.scan_protocol),         NEMA_TEXT(0x1155, g4.cr.radiation_setting),
    NEMA_TEXT(0x1160, g4.filter),                NEMA_TEXT(0x1180, g4.collimator_name),
    NEMA_TEXT(0x1260, g4.cr.plate_type),         NEMA_TEXT(0x1261, g4.cr.phosphor_type),
    NEMA_TEXT(0x1312, g4.mr.phase_encoding_dir), NEMA_TEXT(0x1400, g4.cr.processing_desc),
    NEMA_TEXT(0x1401, g4.cr.processing_code),    NEMA_TEXT(0x1402, g4.cr.cassette_orient),
    NEMA_TEXT(0x1403, g4.cr.cassette_size),
};
#undef NEMA_TEXT

// A float field taken as it is, or scaled.
struct Float_Row {
  uint16_t element;
  std::size_t offset;  // of the float inside Kest_Image
  // Exposure Time (0018,1150) comes in milliseconds, so 500 times 0.001 stores 0.5 seconds in
  // scan_time. Acquisition Duration (0018,9073) is in seconds already and goes to the same field
  // with scale 1, so the later of the two stays.
  float scale;
};
#define NEMA_FLOAT(el, field, scale) {el, offsetof(Kest_Image, field), scale}
const Float_Row Float_Rows[] = {
    NEMA_FLOAT(0x0060, g4.kvp, 1),
    NEMA_FLOAT(0x0080, g4.mr.TR, 1),
    NEMA_FLOAT(0x0081, g4.mr.TE, 1),
    NEMA_FLOAT(0x0082, g4.mr.TI, 1),
    NEMA_FLOAT(0x0084, g4.mr.frequency, 1),
    NEMA_FLOAT(0x0088, g1.dim.z, 1),
    NEMA_FLOAT(0x0090, g4.scan_diameter, 1),
    NEMA_FLOAT(0x0093, g4.mr.sampling, 1),
    NEMA_FLOAT(0x1041, g4.contrast_volume, 1),
    NEMA_FLOAT(0x1044, g4.contrast_dose, 1),
    NEMA_FLOAT(0x1071, g4.nm.radio_volume, 1),
    NEMA_FLOAT(0x1074, g4.nm.radio_dose, 1),
    NEMA_FLOAT(0x1075, g4.nm.half_life, 1),
    NEMA_FLOAT(0x1076, g4.nm.positron_fraction, 1),
    NEMA_FLOAT(0x1077, g4.nm.specific_activity, 1),
    NEMA_FLOAT(0x1100, g4.recon_diameter, 1),
    NEMA_FLOAT(0x1110, g4.distance_source_detector, 1),
    NEMA_FLOAT(0x1111, g4.distance_source_patient, 1),
    NEMA_FLOAT(0x1120, g4.gantry_tilt, 1),
    NEMA_FLOAT(0x1121, g4.gantry_slew, 1),
    NEMA_FLOAT(0x1150, g4.scan_time, 0.001f),
    NEMA_FLOAT(0x1151, g4.tube_current, 1),
    NEMA_FLOAT(0x1152, g4.exposure, 1),
    NEMA_FLOAT(0x1170, g4.generator_power, 1),
    NEMA_FLOAT(0x1190, g4.focal_spot, 1),
    NEMA_FLOAT(0x1314, g4.mr.flip_angle, 1),
    NEMA_FLOAT(0x1404, g4.cr.exposures, 1),
    NEMA_FLOAT(0x1405, g4.cr.relative_exposure, 1),
    NEMA_FLOAT(0x24BB, g4.cr.values[0], 1),
    NEMA_FLOAT(0x24E9, g4.cr.values[3], 1),
    NEMA_FLOAT(0x6000, g4.cr.sensitivity, 1),
    NEMA_FLOAT(0x9073, g4.scan_time, 1),
    NEMA_FLOAT(0x9220, g1.frame_time, 1),
};
#undef NEMA_FLOAT

// Patient Position (0018,5100), whole value.
struct Position_Row {
  const char* text;
  uint8_t posture;
  uint8_t entry;  // 0: unchanged
};
// FFDL gives posture 3 and entry 0x20. PRONE and SUPINE say nothing about the entry, so their 0
// keeps one set by another element.
constexpr Position_Row Position_Rows[] = {
    {"HFP", 2, 0x10},  {"HFS", 1, 0x10},  {"HFDR", 4, 0x10}, {"HFDL", 3, 0x10}, {"FFDR", 4, 0x20},
    {"FFDL", 3, 0x20}, {"FFP", 2, 0x20},  {"FFS", 1, 0x20},  {"PRONE", 2, 0},   {"SUPINE", 1, 0},
};

// Sequences whose items are walked.
constexpr uint16_t Walked[] = {0x6011, 0x9042, 0x9049, 0x9112, 0x9114, 0x9115,
                               0x9119, 0x9125, 0x9226, 0x9806, 0x9807};

template <typename T>
T& Field(Kest_Image* t, std::size_t offset) {
  // T has to be the true type of the member at `offset`, which comes from offsetof; text and float
  // rows therefore stay in separate tables.
  return *reinterpret_cast<T*>(reinterpret_cast<char*>(t) + offset);
}

// The first value as written, without the one space that pads it to an even
// length: the codes compared whole must match exactly.
bool Exact_Value(const DICOM_List* e, char* out, std::size_t size) {
  if (e->data == nullptr || e->length <= 0) return false;
  std::size_t n = static_cast<std::size_t>(e->length);
  const char* s = reinterpret_cast<const char*>(e->data);
  std::size_t end = 0;
  while (end < n && s[end] != '\\' && s[end] != '\0') ++end;
  // "HFS " is 4 bytes long and becomes "HFS". One space goes, and just when the value fills the
  // whole even length; a value ended by a backslash or a null keeps its spaces.
  if (end == n && n % 2 == 0 && end > 0 && s[end - 1] == ' ') --end;
  // A value that does not fit with its end mark is refused, not cut, so a long text cannot pass
  // for a code it merely starts with.
  if (end >= size) return false;
  std::memcpy(out, s, end);
  out[end] = '\0';
  return true;
}

Take Scanning_Sequence(Kest_Image* t, const DICOM_List* e) {
  const Take r = Set_Text(&t->g4.scanning_sequence, e, Source, "ima->g4.scanning_sequence");
  const char* s = t->g4.scanning_sequence;
  if (r != Take_Done || s == nullptr) return r;
  // SCANOSCOPE has to be tried before SCAN, which it begins with; the other way round it would get
  // 0x1 in place of 0x10.
  if (std::strncmp(s, "SCANOSCOPE", 10) == 0)
    t->image_type |= 0x10;
  else if (std::strncmp(s, "SCAN", 4) == 0)
    t->image_type |= 0x1;
  else if (std::strncmp(s, "TOPO", 4) == 0)
    t->image_type |= 0x10;
  else if (std::strncmp(s, "TSE", 3) == 0)
    t->image_type |= 0x1;
  // Tested apart from the chain above. EMISSION then takes the place of a fourth Image Type value,
  // which (0008,0008) stored earlier.
  if (std::strncmp(s, "SPECT STEP", 10) == 0 || std::strncmp(s, "SPECT ECG", 9) == 0)
    return Copy_Text(&t->g4.nm.image_type_4, "EMISSION", Source, "ima->g4.nm.image_type_4");
  return r;
}

Take Contrast_Agent(Kest_Image* t, const DICOM_List* e) {
  const Take r = Set_Text(&t->g4.contrast_str, e, Source, "ima->g4.contrast_str");
  // A text starting with NONE is stored but sets no contrast_kind. The 1 is assigned, while the
  // route (0018,1040) adds its bits afterwards: an agent given by IV ends as 3. In the reverse
  // order the assignment would wipe the route.
  if (r == Take_Done && t->g4.contrast_str != nullptr &&
      std::strncmp(t->g4.contrast_str, "NONE", 4) != 0)
    t->g4.contrast_kind = 1;
  return r;
}

Take Radionuclide(Kest_Image* t, const DICOM_List* e) {
  auto& nm = t->g4.nm;
  const Take r = Set_Text(&nm.radionuclide.original_name, e, Source,
                          "ima->g4.nm.radionuclide.original_name");
  if (r != Take_Done) return r;
  // The nuclide name stands in for the radiopharmaceutical until (0018,0031), which follows in
  // ascending order, brings its own text.
  return Copy_Text(&nm.radiopharmaceutical.original_name, nm.radionuclide.original_name, Source,
                   "ima->g4.nm.radiopharmaceutical.original_name");
}

// Two spacing values; a missing or zero second one repeats the first (or,
// for `keep_second`, leaves it) and marks the element with a reservation.
void Pair(DICOM_List* e, float* first, float* second, bool keep_second) {
  // Marks the element itself, so the callers leave their Take at Take_None. For 0.2\0 both fields
  // become 0.2, or with `keep_second` the second keeps its former value.
  uint32_t count = 0;
  const float* v = NEMA_Value_Float(e, 0, &count);
  if (v == nullptr || count == 0) return;
  *first = v[0];
  if (count >= 2 && v[1] != 0) {
    *second = v[1];
    Mark(e, DICOM_Flag_Taken);
    return;
  }
  if (!keep_second) *second = v[0];
  Mark(e, DICOM_Flag_Unknown);
}

Take Patient_Position(Kest_Image* t, const DICOM_List* e) {
  char v[32] = "";
  // When no exact text can be had, First_Str decides whether a value exists at all; one too long
  // for the buffer counts as taken and changes nothing.
  if (!Exact_Value(e, v, sizeof v)) return First_Str(e, 0) ? Take_Done : Take_None;
  for (const Position_Row& p : Position_Rows) {
    if (std::strcmp(v, p.text) != 0) continue;
    t->g3.patient_posture = p.posture;
    if (p.entry) t->g3.patient_entry = p.entry;
    break;
  }
  return Take_Done;
}

// Per-item NM values of the table-height, traverse, arc, step, R-R and
// frame-duration elements.
Take NM_Item(Kest_Image* t, DICOM_Root* root, DICOM_List* e, float value) {
  auto& nm = t->g4.nm;
  const int depth = Depth(root);
  const bool duration = e->element == 0x1242;
  // Outside a sequence the value belongs to the whole image. A frame duration of 20000
  // milliseconds is stored as 20 seconds; the R-R limits, scan arc and angular step have no field
  // at this level and stay unmarked.
  if (depth == 0) {
    if (e->element == 0x1130) t->g4.table_height = value;
    else if (e->element == 0x1131) t->g4.table_pos = value;
    else if (duration) t->g1.thick.w = value / 1000.0f;
    else return Take_None;
    return Take_Done;
  }
  // The rotation items of (0054,0052) are the default. R-R limits belong to (0054,0062), and a
  // frame duration can also stand in a phase item of (0054,0032). `seq`, `count` and `count_tag`
  // have to change together, since the count bounds the items of that sequence.
  uint16_t seq = 0x0052, count = nm.nb_rotations;
  const char* count_tag = "(0054,0051)";
  if (e->element == 0x1081 || e->element == 0x1082) {
    seq = 0x0062;
    count = nm.nb_RR_intervals;
    count_tag = "(0054,0061)";
  } else if (duration && Innermost_Is(root, 0x0054, 0x0032)) {
    seq = 0x0032;
    count = nm.nb_phases;
    count_tag = "(0054,0031)";
  }
  // Inside some other sequence nothing is stored.
  if (!Innermost_Is(root, 0x0054, seq)) return duration ? Take_None : Take_Done;
  const int k = Item_Of(root, depth - 1);
  // Items count from 0, so a count of 2 admits 0 and 1. A count still at 0 makes every item a
  // mismatch, which is why the number of items has to be read before the sequence. The value is
  // then dropped with a warning.
  if (k < 0 || k >= count) {
    Error_Fct(hwnd, Flag_Error_Warning,
              "    " NEMA_WARNING " (" STYLE_BLUE "%04x" STYLE_BLACK "," STYLE_BLUE "%04x" STYLE_BLACK ") Mismatch with %s", e->group,
              e->element, count_tag);
    return Take_None;
  }
  bool ok = true;
  switch (e->element) {
    case 0x1081:
      // The check above keeps k below `count`, so a list of `count` entries has room for it. Each
      // case asks Grow first because the list may not exist yet.
      ok = Grow(&nm.low_RR_value, count, count, Source, "ima->g4.nm.low_RR_value");
      if (ok) nm.low_RR_value[k] = Held_Integer<int32_t>(value, 0);
      break;
    case 0x1082:
      ok = Grow(&nm.high_RR_value, count, count, Source, "ima->g4.nm.high_RR_value");
      if (ok) nm.high_RR_value[k] = Held_Integer<int32_t>(value, 0);
      break;
    case 0x1130:
      ok = Grow(&nm.table_height, count, count, Source, "ima->g4.nm.table_height");
      if (ok) nm.table_height[k] = value;
      break;
    case 0x1131:
      ok = Grow(&nm.table_pos, count, count, Source, "ima->g4.nm.table_pos");
      if (ok) nm.table_pos[k] = value;
      break;
    case 0x1143:
      ok = Grow(&nm.scan_arc, count, count, Source, "ima->g4.nm.scan_arc");
      if (ok) nm.scan_arc[k] = value;
      break;
    case 0x1144:
      ok = Grow(&nm.angular_step, count, count, Source, "ima->g4.nm.angular_step");
      if (ok) nm.angular_step[k] = value;
      break;
    default: {
      // Counted by the phases in the record, indexed by phases or rotations
      // here: long enough for both.
      const std::size_t n = nm.nb_phases > count ? nm.nb_phases : count;
      ok = Grow(&nm.frame_duration, n, nm.nb_phases, Source, "ima->g4.nm.frame_duration");
      if (ok) nm.frame_duration[k] = Held_Integer<int32_t>(value, 0);
      return ok ? Take_None : Take_Memory;  // stored, not marked
    }
  }
  return ok ? Take_Done : Take_Memory;
}

// Frame Time Vector and Frame Delay: per-frame origin times.
Take Frame_Times(Kest_Image* t, DICOM_List* e) {
  uint32_t n = 0;
  const float* v = NEMA_Value_Float(e, 0, &n);
  if (v == nullptr || n == 0) return Take_None;
  const bool delay = e->element == 0x1066;
  float& step = t->g1.dim.w;
  if (delay && n == 1) {
    // A single delay is added to the frame step in seconds, an unset step counting as 0: a step of
    // 0.04 and a delay of 10 give 0.05.
    step = (step == Kest_Unset ? 0.0f : step) + v[0] / 1000.0f;
    return Take_Done;
  }
  std::size_t entries = Kest_Per_Image(*t);
  if (t->g1.org_vect == nullptr) {
    const std::size_t images = entries;
    // With more values than images the new list is made long enough for all the values.
    if (n > entries) entries = n;
    if (!Grow(&t->g1.org_vect, entries, images, Source, "ima->g1.org_vect",
              static_cast<int>(Memory_Call::Malloc)))
      return Take_Memory;
    // For a delay list, frame i starts from i regular steps, as far as (0018,1063) has set dim.w
    // before. A Frame Time Vector holds the steps itself and starts from the plain origin.
    const float frame_step = (delay && step != Kest_Unset) ? step : 0.0f;
    for (std::size_t i = 0; i < entries; ++i) {
      // Each entry needs the record's origin first, because the loop below adds to w and does not
      // set it.
      t->g1.org_vect[i] = t->g1.org;
      if (delay) t->g1.org_vect[i].w += static_cast<float>(i) * frame_step;
    }
  }
  // An origin list made before keeps its own length.
  const std::size_t last = n < entries ? n : entries;
  float sum = 0;
  for (std::size_t i = 0; i < last; ++i) {
    // The offsets are running sums, turned from milliseconds to seconds: 0\40\40 adds 0, 0.04 and
    // 0.08 to the first three frames. Entries past the last value keep their start.
    sum += v[i];
    t->g1.org_vect[i].w += sum / 1000.0f;
  }
  return Take_Done;
}

// Ultrasound regions: the value goes to the region of the current item; the
// first region in centimetres calibrates an image without a pixel size.
Take US_Region(Kest_Image* t, DICOM_Root* root, DICOM_List* e) {
  // The reference values and physical deltas are floats, the other region elements integers; the
  // value is read once here, in the right type, for all the cases below.
  const bool is_float = e->element >= 0x6028 && e->element <= 0x602E;
  float f = 0;
  int32_t i = 0;
  if (is_float ? !First_Float(e, 0, &f) : !First_Int(e, 0, &i)) return Take_None;
  int k = Item_Of(root, Depth(root) - 1);
  // A Physical Delta Y found outside any item counts for region 0; the other elements are dropped
  // without an item.
  if (k < 0 && e->element == 0x602E) k = 0;
  if (k < 0) return Take_None;
  auto& us = t->g4.us;
  // The list grows to include the current item: item 2 with one region present makes three.
  if (k >= us.nb_region) {
    const std::size_t had = us.nb_region > 0 ? us.nb_region : 0;
    if (!Grow(&us.region, static_cast<std::size_t>(k) + 1, had, Source, "ima->g4.us.region",
              static_cast<int>(Memory_Call::Realloc)))
      return Take_Memory;
    us.nb_region = k + 1;
  }
  // Taken after Grow, which may move the list; a reference from before could point to released
  // memory.
  Kest_US_Region& g = us.region[k];
  const auto u = static_cast<uint32_t>(i);
  switch (e->element) {
    case 0x6012: g.spatial_format = static_cast<uint16_t>(u); break;
    case 0x6014: g.data_type = static_cast<uint16_t>(u); break;
    case 0x6016: g.flags = u; break;
    case 0x6018: g.region_min_x = i; break;
    case 0x601A: g.region_min_y = i; break;
    case 0x601C: g.region_max_x = i; break;
    case 0x601E: g.region_max_y = i; break;
    case 0x6020: g.ref_pixel_x = i; break;
    case 0x6022: g.ref_pixel_y = i; break;
    case 0x6024: g.physical_units_x = static_cast<uint16_t>(u); break;
    case 0x6026: g.physical_units_y = static_cast<uint16_t>(u); break;
    case 0x6028: g.ref_value_x = f; break;
    case 0x602A: g.ref_value_y = f; break;
    case 0x602C: g.physical_delta_x = f; break;
    case 0x602E: g.physical_delta_y = f; break;
    case 0x6030: g.transducer_frequency = u; break;
    case 0x6032: g.pulse_repetition_frequency = u; break;
    default: return Take_None;
  }
  // Calibration waits for Physical Delta Y, which in ascending order comes after the units,
  // reference values and delta X it needs.
  if (e->element != 0x602E) return Take_None;
  Vector_4& size = t->g1.thick;
  // Unit code 3 is the centimetre and has to hold on both axes. Once size.x is set, by a pixel
  // size or an earlier region, later regions change nothing here.
  if (size.x != Kest_Unset || g.spatial_format > 1 || g.data_type > 2 || g.physical_units_x != 3 ||
      g.physical_units_y != 3)
    return Take_None;
  constexpr float cm_to_mm = 10.0f;
  size.x = g.physical_delta_x * cm_to_mm;
  size.y = g.physical_delta_y * cm_to_mm;
  // The reference pixel counts from the region's corner, so region_min is added to place it in the
  // image. With 0.05 cm per pixel, size.x is 0.5 mm; reference value 0 at pixel 100 of a region
  // starting at 20 puts the origin at -60 mm.
  t->g1.org.x = g.ref_value_x * cm_to_mm - static_cast<float>(g.ref_pixel_x + g.region_min_x) * size.x;
  t->g1.org.y = g.ref_value_y * cm_to_mm - static_cast<float>(g.ref_pixel_y + g.region_min_y) * size.y;
  t->flags |= Image_Flag_Edge_Labels;
  return Take_None;  // region elements are not marked
}

Take Frame_DateTime(Kest_Image* t, const DICOM_List* e) {
  const Kestrovane_Date* d = NEMA_Value_Date(e, DICOM_VR_DT, nullptr);
  const Kestrovane_Time* h = NEMA_Value_Time(e, DICOM_VR_DT, nullptr);
  // Both halves have to be set before either is copied, so the record never gets the date of one
  // source with the time of another from here.
  if (d == nullptr || h == nullptr || !d->set || !h->set) return Take_None;
  Date_Copy(&t->g1.image_date, d);
  Time_Copy(&t->g1.image_time, h);
  return Take_Done;
}

Take Table_Rows(Kest_Image* t, DICOM_List* e, bool* handled) {
  *handled = true;
  // `handled` stays true for a listed element even when its value is missing, which keeps the
  // caller from trying the switch.
  for (const Text_Row& row : Text_Rows)
    if (row.element == e->element) return Set_Text(&Field<char*>(t, row.offset), e, Source, row.var);
  for (const Float_Row& row : Float_Rows) {
    if (row.element != e->element) continue;
    float f = 0;
    if (!First_Float(e, 0, &f)) return Take_None;
    Field<float>(t, row.offset) = f * row.scale;
    return Take_Done;
  }
  *handled = false;
  return Take_None;
}

}  // namespace

Kest_Image** NEMA_Parse_0018(Message_Owner window, DICOM_Root* root, DICOM_List* e,
                             Kest_Image** list) {
  // Tested before the trace below, which reads the group and element numbers.
  if (e == nullptr) return list;
  Error_Fct(window, Level_Trace_4, "in NEMA_Parse_0018(%04x,%04x)", e->group, e->element);
  Kest_Image* t = NEMA_Target_Record(root, list, nullptr);
  if (t == nullptr) return list;
  // A walked sequence returns what Walk answers and is not marked here.
  for (uint16_t s : Walked)
    if (s == e->element) return Walk(window, root, e, list);
  bool handled = false;
  Take r = Table_Rows(t, e, &handled);
  float f = 0;
  int32_t i = 0;
  auto& g4 = t->g4;
  if (!handled) {
    switch (e->element) {
      case 0x0010: r = Contrast_Agent(t, e); break;
      case 0x0020: r = Scanning_Sequence(t, e); break;
      case 0x0030: r = Radionuclide(t, e); break;
      case 0x0031:
        r = Set_Text(&g4.nm.radiopharmaceutical.original_name, e, Source,
                     "ima->g4.nm.radiopharmaceutical.original_name");
        break;
      case 0x0050:
        // The comma ties the store to the result: without a readable number neither the field nor
        // `r` changes.
        if (First_Float(e, 0, &f)) t->g1.thick.z = f, r = Take_Done;
        break;
      case 0x0070:
        if (First_Int(e, 0, &i)) g4.nm.counts = static_cast<uint32_t>(i), r = Take_Done;
        break;
      case 0x0083:
        if (First_Int(e, 0, &i)) g4.mr.nex = static_cast<float>(i), r = Take_Done;
        break;
      case 0x0086:
        if (First_Int(e, 0, &i)) g4.mr.echo_num = static_cast<int16_t>(i), r = Take_Done;
        break;
      // 15000 becomes 1.5 tesla, while 3 is taken as tesla already.
      case 0x0087:
        // Values above 100 can only be gauss.
        if (First_Float(e, 0, &f)) g4.mr.field_strength = f > 100 ? f / 10000.0f : f, r = Take_Done;
        break;
      case 0x0089:
        if (First_Int(e, 0, &i)) g4.mr.nb_phase_steps = static_cast<int16_t>(i), r = Take_Done;
        break;
      case 0x0091:
        if (First_Int(e, 0, &i)) g4.mr.echo_train = static_cast<int16_t>(i), r = Take_Done;
        break;
      case 0x1012: r = Set_Date(&g4.sc.date, e); break;
      case 0x1014: r = Set_Time(&g4.sc.time, e); break;
      case 0x1040: {
        const char* v = First_Str(e, 0);
        if (v == nullptr) break;
        // The bits are added, so a text naming both routes sets 0x6 beside the 1 that a contrast
        // agent may have left.
        if (std::strstr(v, "IV")) g4.contrast_kind |= 0x2;
        if (std::strstr(v, "oral")) g4.contrast_kind |= 0x4;
        r = Take_Done;
        break;
      }
      case 0x1042: r = Set_Time(&g4.contrast_start, e); break;
      case 0x1043: r = Set_Time(&g4.contrast_stop, e); break;
      case 0x1063:
        // 40 is kept as 40 milliseconds in frame_time and as 0.04 seconds in dim.w, the step that
        // Frame_Times reads for a delay.
        if (First_Float(e, 0, &f)) t->g1.frame_time = f, t->g1.dim.w = f / 1000.0f, r = Take_Done;
        break;
      case 0x1065: case 0x1066: r = Frame_Times(t, e); break;
      case 0x1072: r = Set_Time(&g4.nm.radio_start, e); break;
      case 0x1073: r = Set_Time(&g4.nm.radio_stop, e); break;
      case 0x1081: case 0x1082: case 0x1130: case 0x1131: case 0x1143: case 0x1144: case 0x1242:
        if (First_Float(e, 0, &f)) r = NM_Item(t, root, e, f);
        break;
      case 0x1140: {
        char v[8] = "";
        // A value too long for the buffer leaves `v` empty, so it matches neither direction but
        // still counts as taken.
        if (!Exact_Value(e, v, sizeof v) && First_Str(e, 0) == nullptr) break;
        if (std::strcmp(v, "CW") == 0) g4.rotation_dir = 1;
        else if (std::strcmp(v, "CC") == 0) g4.rotation_dir = 2;
        r = Take_Done;
        break;
      }
      // `r` stays at Take_None on purpose, as Pair has chosen the mark already and the common end
      // would set another.
      case 0x1164: Pair(e, &g4.cr.imager_spacing[0], &g4.cr.imager_spacing[1], false); break;
      case 0x24BC: Pair(e, &g4.cr.values[1], &g4.cr.values[2], true); break;
      case 0x1310: {
        uint32_t count = 0;
        const int32_t* v = NEMA_Value_Int(e, 0, &count);
        if (v == nullptr) break;
        // Stops at four entries even if the element holds more; a shorter list leaves the
        // remaining ones unchanged.
        for (uint32_t j = 0; j < count && j < 4; ++j) g4.mr.matrix[j] = static_cast<uint32_t>(v[j]);
        r = Take_Done;
        break;
      }
      case 0x4000:
        r = Set_Text(&t->g1.image_comment, e, Source, "ima->g1.image_comment");
        // Copies the stored text, so it has to wait until Set_Text has succeeded.
        if (r == Take_Done)
          r = Copy_Text(&t->g3.comments[2], t->g1.image_comment, Source, "ima->g3.comments[2]");
        break;
      case 0x5100: r = Patient_Position(t, e); break;
      case 0x9074: r = Frame_DateTime(t, e); break;
      default:
        // Even numbers from 0x6012 to 0x6032 are region elements. US_Region answers Take_None or
        // Take_Memory, so these stay unmarked.
        if (e->element >= 0x6012 && e->element <= 0x6032 && e->element % 2 == 0)
          r = US_Region(t, root, e);
        break;
    }
  }
  // Null tells the caller that memory ran out; in the other cases the list goes back, stored value
  // or not.
  if (r == Take_Memory) return nullptr;
  if (r == Take_Done) Mark(e, DICOM_Flag_Taken);
  return list;
}
