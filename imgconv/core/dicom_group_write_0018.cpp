// Group writer of the acquisition attributes (0018): contrast, acquisition
// values, per-frame times, ultrasound regions, patient position and the
// contributing-equipment item.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "imgconv/core/convert_config.h"
#include "imgconv/core/dicom_group_write.h"
#include "imgconv/core/held_integer.h"
#include "imgconv/core/image_names.h"
#include "imgconv/core/orientation.h"
#include "imgconv/core/pixel_coherence.h"
#include "support/utilcore/identity.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/strings.h"

namespace {

// Turns the acquisition fields of an image record into DICOM attributes of group 0018, one
// module-table entry per call. DICOM_Module_0018 builds the context, offers the entry to Per_Item,
// then to US_Region_Value for the region elements, and answers the rest from its switch. One
// element can have several sources: the open sequence and its current item, both held in the
// context, decide which array or field is read. The result is NULL where there is nothing to
// write, and the unchanged list head for a few entries that are passed over.
constexpr uint16_t Seq_US_Regions = 0x6011;

// Picks the agent text by contrast_kind: 2 reads the IV name, 4 the oral name, 6 both joined by a
// space, and other non-zero kinds the free text. Missing names count as empty.
DICOM_List* Contrast_Agent(const Group_Ctx& c) {
  const Kest_Image_G4& g = c.ima->g4;
  std::string text;
  switch (g.contrast_kind) {
    case 0: return nullptr;
    case 6: text = std::string(g.contrast_IV ? g.contrast_IV : "") + " " + (g.contrast_oral ? g.contrast_oral : ""); break;
    case 2: text = g.contrast_IV ? g.contrast_IV : ""; break;
    case 4: text = g.contrast_oral ? g.contrast_oral : ""; break;
    default: text = g.contrast_str ? g.contrast_str : ""; break;
  }
  std::vector<char> buffer(text.begin(), text.end());
  // Str_Strip_Spaces works in place, so it needs a writable, terminated buffer. For kind 6 with a
  // name missing, the joining space is left over at one end.
  buffer.push_back(0);
  Str_Strip_Spaces(buffer.data());
  return Group_Str(c, DICOM_VR_LO, buffer.data());
}

// Joins an entry code and a posture code, for CT and MR only: entry 16 with posture 1 gives "HFS",
// entry 32 with posture 3 gives "FFDL". Codes outside these tables add no text.
DICOM_List* Patient_Position(const Group_Ctx& c) {
  const Kest_Image* ima = c.ima;
  if (ima->modality != Kest_Modality_CT && ima->modality != Kest_Modality_MR) return nullptr;
  int posture = ima->g3.patient_posture, entry = ima->g3.patient_entry;
  if (posture == 0 || entry == 0) {
    // The pair is replaced as a whole when either half is missing, so a recorded posture is not
    // mixed with a configured entry. An incomplete configured pair writes nothing.
    posture = Config_Patient_Pos_V;
    entry = Config_Patient_Pos_D;
    if (posture == 0 || entry == 0) return nullptr;
  }
  std::string text = entry == 16 ? "HF" : entry == 32 ? "FF" : "";
  static const char* const postures[] = {"", "S", "P", "DL", "DR"};
  if (posture >= 1 && posture <= 4) text += postures[posture];
  return Group_Str(c, DICOM_VR_CS, text.c_str());
}

// Writes one position for each of the res_z slices, computed by Image_Org_2_Pos_d from the slice
// origin and the normal. Recorded origins are used if present; otherwise they are stepped from org
// by slice index.
DICOM_List* Slice_Location_Vector(const Group_Ctx& c) {
  const Kest_Image* ima = c.ima;
  const int n = ima->res_z;
  if (n == 0) return nullptr;
  auto* pos_d = static_cast<float*>(std::malloc(sizeof(float) * static_cast<std::size_t>(n)));
  if (pos_d == nullptr) {
    Error_Fct(hwnd, Level_Error, "line %-4d of %s \nmemory error in malloc (var=%s, dim=%dx%d)", __LINE__,
              "NEMA_Write_Group_0018", "pos_d", n, 4);
    return nullptr;
  }
  const float step = ima->g1.dim * ima->g1.normal;
  for (int i = 0; i < n; ++i) {
    const Vector_4 point = ima->g1.org_vect ? ima->g1.org_vect[i] : ima->g1.org + step * static_cast<float>(i);
    pos_d[i] = Image_Org_2_Pos_d(&point, &ima->g1.normal);
  }
  // The negative count goes with a pointer to that many values, as in the other array calls here.
  // The buffer stays owned by this function.
  DICOM_List* added = DICOM_Attribute_Add(c.window, c.root, c.list, 0x0018, 0x2005, DICOM_VR_DS, -n, pos_d);
  std::free(pos_d);
  return added;
}

// Gives the current frame's date and time as the image time plus an offset in hours. Both image
// date and image time must be set. Without a frame item, frame 0 is assumed and the offset is 0.
DICOM_List* Frame_DateTime(const Group_Ctx& c) {
  const Kest_Image* ima = c.ima;
  if (!ima->g1.image_date.set || !ima->g1.image_time.set) return nullptr;
  float hours = 0;
  Get_Kest_Time(&ima->g1.image_time, &hours);
  const int k = c.frame_item < 0 ? 0 : c.frame_item;
  double offset = 0;
  if (ima->g1.frame_time_vector) {
    double sum = 0;
    // Adds the milliseconds of the frames before k, so frame 0 starts at the image time. The res_t
    // bound keeps a larger index inside the vector.
    for (int i = 0; i < k && i < ima->res_t; ++i) sum += ima->g1.frame_time_vector[i];
    offset = sum / 3600000.0;
  } else if (ima->res_t >= 2) {
    const float dt = ima->g1.dim.w;
    // The integer division turns the frame index into a time step: frame 25 with 10 slices is at
    // step 2, which for a dt of 2 seconds means 4 seconds. The res_z test also prevents a division
    // by zero.
    if (Group_Float_Set(dt) && ima->res_z > 0) offset = (k / ima->res_z) * static_cast<double>(dt) / 3600.0;
  }
  const double total = hours + offset;
  // A damaged frame time or time step can make any total; the time of day
  // wraps whatever whole hours and minutes it is given.
  const int h = Held_Integer<int>(total, 0);
  // A total of 10.51 hours gives h = 10, then 30.6 minutes, so m = 30 and 36 seconds remain.
  const double minutes = (total - h) * 60.0;
  const int m = Held_Integer<int>(minutes, 0);
  Kestrovane_Time t{};
  Make_Kest_Time(&t, h, m, (minutes - m) * 60.0);
  return DICOM_Attribute_Add(c.window, c.root, c.list, 0x0018, c.element, DICOM_VR_DT, 1, &ima->g1.image_date, &t);
}

// Finds the region behind the current item. NULL outside the region sequence or past the last
// region, so US_Region_Value needs no bounds test of its own.
const Kest_US_Region* Region(const Group_Ctx& c) {
  const Kest_Image_US& us = c.ima->g4.us;
  if (!Group_In(c, 0x0018, Seq_US_Regions) || us.region == nullptr || c.item < 0 || c.item >= us.nb_region)
    return nullptr;
  return &us.region[c.item];
}

DICOM_List* US_Region_Value(const Group_Ctx& c) {
  const Kest_US_Region* r = Region(c);
  if (r == nullptr) return nullptr;
  switch (c.element) {
    // The Always form writes zeros too, such as a region that begins at pixel 0. The two
    // frequencies further down use Group_Int and are left out when 0.
    case 0x6012: return Group_Int_Always(c, DICOM_VR_US, r->spatial_format);
    case 0x6014: return Group_Int_Always(c, DICOM_VR_US, r->data_type);
    case 0x6016: return Group_Int_Always(c, DICOM_VR_UL, static_cast<long>(r->flags));
    case 0x6018: return Group_Int_Always(c, DICOM_VR_UL, r->region_min_x);
    case 0x601A: return Group_Int_Always(c, DICOM_VR_UL, r->region_min_y);
    case 0x601C: return Group_Int_Always(c, DICOM_VR_UL, r->region_max_x);
    case 0x601E: return Group_Int_Always(c, DICOM_VR_UL, r->region_max_y);
    case 0x6020: case 0x6022:
      // A reference pixel of (0, 0) counts as not set. The reference values 0x6028 and 0x602A
      // repeat this test, so a value is not written without its pixel.
      if (r->ref_pixel_x == 0 && r->ref_pixel_y == 0) return nullptr;
      return Group_Int_Always(c, DICOM_VR_SL, c.element == 0x6020 ? r->ref_pixel_x : r->ref_pixel_y);
    case 0x6024: return Group_Int_Always(c, DICOM_VR_US, r->physical_units_x);
    case 0x6026: return Group_Int_Always(c, DICOM_VR_US, r->physical_units_y);
    case 0x6028: case 0x602A:
      if (r->ref_pixel_x == 0 && r->ref_pixel_y == 0) return nullptr;
      return Group_FD(c, c.element == 0x6028 ? r->ref_value_x : r->ref_value_y);
    case 0x602C: return Group_FD(c, r->physical_delta_x);
    case 0x602E: return Group_FD(c, r->physical_delta_y);
    case 0x6030: return Group_Int(c, DICOM_VR_UL, static_cast<long>(r->transducer_frequency));
    case 0x6032: return Group_Int(c, DICOM_VR_UL, static_cast<long>(r->pulse_repetition_frequency));
    default: return nullptr;
  }
}

// Per-item arrays of the NM record inside (0054,gggg) sequences.
template <typename T>
const T* Item_Of(const T* array, int item, int count) {
  // Covers absent arrays and the item number -1 that the context holds outside any sequence.
  return array && item >= 0 && item < count ? &array[item] : nullptr;
}

// Answers the elements whose source depends on the open sequence. *handled separates a NULL for
// "nothing to write" from one for "not answered here". Only the default branch clears it, so a
// case added here takes its element away from the switch in DICOM_Module_0018.
DICOM_List* Per_Item(const Group_Ctx& c, bool* handled) {
  const Kest_Image* ima = c.ima;
  const Kest_Image_NM& nm = ima->g4.nm;
  const bool gated = Group_In(c, 0x0054, 0x0063);
  const bool rotation = Group_In(c, 0x0054, 0x0052);
  *handled = true;
  switch (c.element) {
    case 0x1062: {
      const int32_t* v = gated ? Item_Of(nm.nominal_interval, c.item, nm.nb_RR_intervals) : nullptr;
      return v ? Group_Int_Always(c, DICOM_VR_IS, *v) : nullptr;
    }
    case 0x1063: {
      if (gated) {
        const float* v = Item_Of(nm.frame_time, c.item, nm.nb_RR_intervals);
        return v ? Group_DS_Always(c, *v) : nullptr;
      }
      // Outside the gated sequence the single frame time is written only when there is no vector;
      // otherwise 0x1065 carries the times.
      if (ima->res_t && ima->g1.frame_time != 0 && ima->g1.frame_time_vector == nullptr)
        return Group_DS_Always(c, ima->g1.frame_time);
      return nullptr;
    }
    case 0x1065:
      if (ima->res_t == 0 || ima->g1.frame_time_vector == nullptr) return nullptr;
      return DICOM_Attribute_Add(c.window, c.root, c.list, 0x0018, 0x1065, DICOM_VR_DS, -static_cast<int>(ima->res_t),
                                 ima->g1.frame_time_vector);
    case 0x1081: case 0x1082: case 0x1083: case 0x1084: {
      if (!gated) return nullptr;
      const int32_t* arr = c.element == 0x1081 ? nm.low_RR_value : c.element == 0x1082 ? nm.high_RR_value
                           : c.element == 0x1083 ? nm.interval_acquired : nm.interval_rejected;
      const int32_t* v = Item_Of(arr, c.item, nm.nb_RR_intervals);
      return v ? Group_Int_Always(c, DICOM_VR_IS, *v) : nullptr;
    }
    case 0x1130: case 0x1131: {
      const bool height = c.element == 0x1130;
      if (rotation) {
        const float* v = Item_Of(height ? nm.table_height : nm.table_pos, c.item, nm.nb_rotations);
        return v ? Group_DS_Always(c, *v) : nullptr;
      }
      // Other sequences get no table value; only the top level uses the record's own. The
      // comparison with Kest_Unset keeps a height or position of 0, which Group_Float_Set would
      // drop.
      if (c.level > 0) return nullptr;
      const float v = height ? ima->g4.table_height : ima->g4.table_pos;
      return v < Kest_Unset ? Group_DS_Always(c, v) : nullptr;
    }
    case 0x1143: case 0x1144: {
      const float* v = Item_Of(c.element == 0x1143 ? nm.scan_arc : nm.angular_step, c.item, nm.nb_rotations);
      return v && c.level > 0 ? Group_DS_Always(c, *v) : nullptr;
    }
    case 0x1242: {
      // One array serves two sequences, so its limit has to follow the open one: phases in
      // (0054,0032), rotations in (0054,0052).
      const int32_t* v = Group_In(c, 0x0054, 0x0032) ? Item_Of(nm.frame_duration, c.item, nm.nb_phases)
                         : rotation                  ? Item_Of(nm.frame_duration, c.item, nm.nb_rotations)
                                                     : nullptr;
      return v ? Group_Int_Always(c, DICOM_VR_IS, *v) : nullptr;
    }
    case 0x2005: return Slice_Location_Vector(c);
    case 0x9074: case 0x9151: return Frame_DateTime(c);
    case 0x9220: {
      if (ima->res_t == 0) return nullptr;
      if (ima->g1.frame_time_vector) {
        // Without a frame item the first frame's time is used.
        const float* v = Item_Of(ima->g1.frame_time_vector, c.frame_item < 0 ? 0 : c.frame_item, ima->res_t);
        return v ? Group_FD(c, *v) : nullptr;
      }
      return Group_FD(c, ima->g1.frame_time);
    }
    default:
      *handled = false;
      return nullptr;
  }
}

}  // namespace

DICOM_List* DICOM_Module_0018(Message_Owner window, DICOM_Root* root, DICOM_List** list, DICOM_List* entry,
                              void* record) {
  const Group_Ctx c = Group_Context(window, root, list, entry, record, "DICOM_Module_0018");
  const Kest_Image* ima = c.ima;
  const Kest_Image_G4& g = ima->g4;
  const bool contrast = g.contrast_kind != 0;
  const bool equipment = Group_In(c, 0x0018, 0xA001);
  bool handled = false;
  // A NULL from Per_Item is final once handled is set. Falling through would let Group_Generic
  // answer an element that is already decided.
  if (DICOM_List* added = Per_Item(c, &handled); handled) return added;
  // Starts after 0x6011, which opens the region sequence and is answered in the switch.
  if (c.element >= 0x6012 && c.element <= 0x6032) return US_Region_Value(c);
  switch (c.element) {
    case 0x0010: return Contrast_Agent(c);
    case 0x0015: return Group_Str(c, DICOM_VR_CS, g.anatomical_location);
    case 0x0020: return Group_Str(c, DICOM_VR_CS, g.scanning_sequence);
    case 0x0021: return Group_Str(c, DICOM_VR_CS, g.mr.sequence_variant);
    case 0x0022: return Group_Str(c, DICOM_VR_CS, g.scan_options);
    case 0x0023: return Group_Str(c, DICOM_VR_CS, g.mr.acquisition_type);
    case 0x0024: return Group_Str(c, DICOM_VR_SH, g.mr.pulse_seq);
    case 0x0025: return Group_Str(c, DICOM_VR_CS, g.mr.angio_flag);
    case 0x0031: return Group_Str(c, DICOM_VR_LO, g.nm.radiopharmaceutical.original_name);
    case 0x0040:
      // Turns milliseconds per frame into frames per second, with the added half for rounding: 40
      // ms gives 25. For frame times above 2000 ms the result is 0, which Group_Int leaves out.
      return ima->g1.frame_time > 0
                 ? Group_Int(c, DICOM_VR_IS, Held_Integer<int32_t>(1000.0f / ima->g1.frame_time + 0.5f, 0))
                 : nullptr;
    case 0x0050: return Group_DS(c, ima->g1.thick.z);
    case 0x0060: return Group_DS(c, g.kvp);
    case 0x0070: return Group_Int(c, DICOM_VR_IS, static_cast<long>(g.nm.counts));
    case 0x0072:
      if (ima->g1.frame_time == 0 || ima->g1.nb_temporal_pos == 0) return nullptr;
      // Total time in seconds: 500 ms for each of 20 temporal positions gives 10.
      return Group_DS(c, ima->g1.frame_time / 1000.0f * ima->g1.nb_temporal_pos);
    case 0x0080: return Group_DS_Always(c, g.mr.TR);
    case 0x0081: return Group_DS_Always(c, g.mr.TE);
    case 0x0082: return Group_DS_Always(c, g.mr.TI);
    case 0x0083: return Group_DS(c, g.mr.nex);
    case 0x0084: return Group_DS(c, g.mr.frequency);
    case 0x0085: return Group_Str(c, DICOM_VR_SH, g.mr.imaging_nucleus);
    case 0x0086: return Group_Int(c, DICOM_VR_IS, g.mr.echo_num);
    case 0x0087: return Group_DS(c, g.mr.field_strength);
    case 0x0088: return Group_DS(c, ima->g1.dim.z);
    case 0x0089: return Group_Int(c, DICOM_VR_IS, g.mr.nb_phase_steps);
    case 0x0090: return Group_DS(c, g.scan_diameter);
    case 0x0091: return Group_Int(c, DICOM_VR_IS, g.mr.echo_train);
    case 0x0093: return Group_DS(c, g.mr.sampling);
    case 0x1000: return Group_Str(c, DICOM_VR_LO, g.serial_number);
    case 0x1010: return Group_Str(c, DICOM_VR_LO, g.sc.device_ID);
    case 0x1012: return Group_Date(c, &g.sc.date);
    case 0x1014: return Group_Time(c, &g.sc.time);
    case 0x1016: return Group_Str(c, DICOM_VR_LO, g.sc.manufacturer);
    case 0x1018: return Group_Str(c, DICOM_VR_LO, g.sc.model);
    case 0x1019: return Group_Str(c, DICOM_VR_LO, g.sc.software_version);
    // Inside the contributing-equipment item this is the version of the converting program;
    // elsewhere it is the version stored in the record.
    case 0x1020: return Group_Str(c, DICOM_VR_LO, equipment ? Prog_Version : g.software_version);
    case 0x1030: return Group_Str(c, DICOM_VR_LO, g.scan_protocol);
    case 0x1040: {
      if (!contrast) return nullptr;
      const int k = g.contrast_kind;
      return Group_Str(c, DICOM_VR_LO, k == 6 ? "IV & oral" : k == 2 ? "IV" : k == 4 ? "oral" : "unknown");
    }
    case 0x1041: return contrast ? Group_DS(c, g.contrast_volume) : nullptr;
    case 0x1042: return Group_Time(c, &g.contrast_start);
    case 0x1043: return contrast ? Group_Time(c, &g.contrast_stop) : nullptr;
    case 0x1044: return contrast ? Group_DS(c, g.contrast_dose) : nullptr;
    // Answered here so that these elements do not reach Group_Generic.
    case 0x1046: case 0x1047: case 0x1048: case 0x1049: return nullptr;
    case 0x1071: return Group_DS(c, g.nm.radio_volume);
    case 0x1072: return Group_Time(c, &g.nm.radio_start);
    case 0x1073: return Group_Time(c, &g.nm.radio_stop);
    case 0x1074: return Group_DS(c, g.nm.radio_dose);
    case 0x1075: return Group_DS(c, g.nm.half_life);
    case 0x1076: return Group_DS(c, g.nm.positron_fraction);
    case 0x1077: return Group_DS(c, g.nm.specific_activity);
    case 0x1088: return Group_Int(c, DICOM_VR_IS, ima->g3.heart_rate);
    case 0x1100: return Group_DS(c, g.recon_diameter);
    case 0x1110: return Group_DS(c, g.distance_source_detector);
    case 0x1111: return Group_DS(c, g.distance_source_patient);
    case 0x1120: return Group_DS(c, g.gantry_tilt);
    case 0x1121: return Group_DS(c, g.gantry_slew);
    case 0x1140:
      return g.rotation_dir == 1 ? Group_Str(c, DICOM_VR_CS, "CW")
             : g.rotation_dir == 2 ? Group_Str(c, DICOM_VR_CS, "CC") : nullptr;
    // IS holds 32 bits: a damaged record's float is held there, not a number
    // gives 0 and so nothing.
    case 0x1150: return Group_Float_Set(g.scan_time) ? Group_Int(c, DICOM_VR_IS, Held_Integer<int32_t>(g.scan_time * 1000.0f, 0)) : nullptr;
    case 0x1151: return Group_Float_Set(g.tube_current) ? Group_Int(c, DICOM_VR_IS, Held_Integer<int32_t>(g.tube_current, 0)) : nullptr;
    case 0x1152: return Group_Float_Set(g.exposure) ? Group_Int(c, DICOM_VR_IS, Held_Integer<int32_t>(g.exposure, 0)) : nullptr;
    case 0x1155: return Group_Str(c, DICOM_VR_CS, g.cr.radiation_setting);
    case 0x1160: return Group_Str(c, DICOM_VR_SH, g.filter);
    case 0x1170: return Group_Float_Set(g.generator_power) ? Group_Int(c, DICOM_VR_IS, Held_Integer<int32_t>(g.generator_power, 0)) : nullptr;
    case 0x1180: return Group_Str(c, DICOM_VR_SH, g.collimator_name);
    case 0x1190: return Group_DS(c, g.focal_spot);
    case 0x1210: return Group_Str(c, DICOM_VR_SH, g.convolution_kernel);
    case 0x1250: return Group_Str(c, DICOM_VR_SH, g.mr.receiving_coil);
    case 0x1251: return Group_Str(c, DICOM_VR_SH, g.mr.transmitting_coil);
    case 0x1310: {
      if (g.mr.matrix[0] == 0) return nullptr;
      const int m[4] = {static_cast<int>(g.mr.matrix[0]), static_cast<int>(g.mr.matrix[1]),
                        static_cast<int>(g.mr.matrix[2]), static_cast<int>(g.mr.matrix[3])};
      return DICOM_Attribute_Add(c.window, c.root, c.list, 0x0018, 0x1310, DICOM_VR_US, -4, m);
    }
    case 0x1312: return Group_Str(c, DICOM_VR_CS, g.mr.phase_encoding_dir);
    case 0x1314: return Group_DS(c, g.mr.flip_angle);
    case 0x5100: return Patient_Position(c);
    case 0x9004: return Group_Str(c, DICOM_VR_CS, ima->flags ? "PRODUCT" : "RESEARCH");
    // The same scan_time as in 0x1150, but not scaled: 2.5 is written as 2.5 here and as 2500
    // there.
    case 0x9073: return Group_Float_Set(g.scan_time) ? Group_FD(c, g.scan_time) : nullptr;
    // Leaves the list as it is; the default branch would open a one-item sequence for an SQ entry.
    case 0x9360: return *list;
    // Without a region array the count is 0 whatever nb_region says, so no empty items are built.
    case Seq_US_Regions: return Group_Sequence(c, g.us.region ? g.us.nb_region : 0);
    case 0xA001:
      if (!DICOM_Flag_Contibuting_Equip) return *list;
      // The members of this item are the ones for which `equipment` is true, such as 0xA002 and
      // 0xA003 below.
      return Group_Sequence(c, 1, 0x8000);
    case 0xA002: {
      if (!equipment) return nullptr;
      const int64_t now = static_cast<int64_t>(std::time(nullptr));
      Kestrovane_Date d{};
      Kestrovane_Time t{};
      // Date and time come from one clock reading, so midnight cannot fall between them. If either
      // conversion fails, the attribute is omitted.
      if (!Make_Kest_Date(&d, now) || !Make_Kest_Time(&t, now)) return nullptr;
      return DICOM_Attribute_Add(c.window, c.root, c.list, 0x0018, 0xA002, DICOM_VR_DT, 1, &d, &t);
    }
    case 0xA003: {
      if (!equipment) return nullptr;
      char text[256];
      std::snprintf(text, sizeof text, "Converted from %s", Kest_Image_Get_Str_Format(ima->format));
      return Group_Str(c, DICOM_VR_ST, text);
    }
    default:
      return Group_Generic(c);
  }
}
