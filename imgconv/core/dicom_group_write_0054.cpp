// Group writer of the nuclear and positron imaging attributes (0054).
#include <cstdlib>
#include <cstring>

#include "imgconv/core/dicom_group_write.h"
#include "imgconv/core/pixel_coherence.h"
#include "support/utilcore/messages.h"

namespace {

// Turns the nuclear medicine part of an image record into DICOM elements, one table entry per
// call. DICOM_Module_0054 builds a context, then a switch on the element number picks the source
// field and the adder. Sequence elements go to Group_Sequence, which hands each member entry to
// DICOM_Module_Add; per-item elements then find their array index in the context's item numbers. A
// null result tells the caller that nothing was added. Code sequences also depend on a shared code
// state that is loaded before the sequence and reset after it.
constexpr char Code_File_PET[] = "DICOM_CodeSequence_PET_Radionuclide.txt";
constexpr char Code_File_Radiopharmaceuticals[] = "DICOM_CodeSequence_Radiopharmaceuticals.txt";
constexpr char Code_File_Orientation[] = "DICOM_CodeSequence_Patient_Orientation.txt";
constexpr uint16_t Modality_PT = 0x5054;

// Adds one value per frame, so the array must hold res_z * res_t entries: 30 slices at 2 times
// make 60 values. The count goes in negated because the values come through a pointer, as in
// Group_Texts. The widened copy exists only for the add call; a missing array, no frames or a
// failed allocation all give null.
DICOM_List* Vector(const Group_Ctx& c, const uint16_t* array) {
  const int n = static_cast<int>(c.ima->res_z) * c.ima->res_t;
  if (array == nullptr || n == 0) return nullptr;
  int* values = static_cast<int*>(std::malloc(sizeof(int) * static_cast<std::size_t>(n)));
  if (values == nullptr) return nullptr;
  for (int i = 0; i < n; ++i) values[i] = array[i];
  DICOM_List* added = DICOM_Attribute_Add(c.window, c.root, c.list, 0x0054, c.element, DICOM_VR_US, -n, values);
  std::free(values);
  return added;
}

// Bounds-checked access to a per-item array. The item number is -1 outside a sequence, so an
// element asked for at the top level gives null here instead of reading before the array.
template <typename T>
const T* Item(const T* array, int item, int count) {
  return array && item >= 0 && item < count ? &array[item] : nullptr;
}

DICOM_List* Radionuclide(const Group_Ctx& c) {
  Kest_Image_NM& nm = c.ima->g4.nm;
  if (c.ima->modality == Modality_PT) return Group_Code_Sequence(c, &nm.radionuclide, Code_File_PET);
  if (c.ima->modality != Kest_Modality_NM) return nullptr;
  if (!DICOM_Macro_CodeSequence_Set(c.window, &nm.radionuclide, Code_File_Radiopharmaceuticals)) return nullptr;
  // This step has to fall between the table lookup and the sequence, which is why
  // Group_Code_Sequence is not used for this modality. The new scheme text stays in the record
  // after the writer returns.
  if (!Group_Replace_Text(&nm.radionuclide.coding_scheme, "99SDM", "NEMA_Write_Group_0054",
                          "ima->g4.nm.radionuclide.coding_scheme")) {
    // The lookup has already succeeded, so the shared code state must be reset on this early exit
    // too.
    DICOM_Macro_Code_Sequence_Reset();
    return nullptr;
  }
  DICOM_List* head = Group_Sequence(c, 1);
  DICOM_Macro_Code_Sequence_Reset();
  return head;
}

// Milliseconds from the series time to the image time. A series at 10:00:00 and an image at
// 10:01:30.5 differ by 90.5 s, which gives 90500; an image time before the series time gives a
// negative value.
DICOM_List* Frame_Reference_Time(const Group_Ctx& c) {
  const Kest_Image_G1& g1 = c.ima->g1;
  if (!g1.image_time.set || !g1.series_time.set) return nullptr;
  // Seconds as doubles: a float of hours loses the milliseconds.
  int h, m;
  float s;
  Get_Kest_Time(&g1.image_time, &h, &m, &s);
  const double a = h * 3600.0 + m * 60.0 + s;
  Get_Kest_Time(&g1.series_time, &h, &m, &s);
  const double b = h * 3600.0 + m * 60.0 + s;
  // Zero is a real result when both times are equal, so the adder that keeps zeros is used.
  // Narrowing to float comes only after the subtraction.
  return Group_DS_Always(c, static_cast<float>((a - b) * 1000.0));
}

}  // namespace

DICOM_List* DICOM_Module_0054(Message_Owner window, DICOM_Root* root, DICOM_List** list, DICOM_List* entry,
                              void* record) {
  const Group_Ctx c = Group_Context(window, root, list, entry, record, "DICOM_Module_0054");
  Kest_Image* ima = c.ima;
  Kest_Image_NM& nm = ima->g4.nm;
  switch (c.element) {
    case 0x0010: return Vector(c, nm.energy_window_vector);
    case 0x0011: return Group_Int(c, DICOM_VR_US, nm.nb_energy_windows);
    case 0x0020: return Vector(c, nm.detector_vector);
    case 0x0021: return Group_Int(c, DICOM_VR_US, nm.nb_detectors);
    case 0x0030: return Vector(c, nm.phase_vector);
    case 0x0031: return Group_Int(c, DICOM_VR_US, nm.nb_phases);
    case 0x0050: return Vector(c, nm.rotation_vector);
    case 0x0051: return Group_Int(c, DICOM_VR_US, nm.nb_rotations);
    case 0x0060: return Vector(c, nm.RR_interval_vector);
    case 0x0061: return Group_Int(c, DICOM_VR_US, nm.nb_RR_intervals);
    case 0x0070: return Vector(c, nm.time_slot_vector);
    case 0x0071: return Group_Int(c, DICOM_VR_US, nm.nb_time_slots);
    case 0x0080: return Vector(c, nm.slice_vector);
    case 0x0081: return Group_Int(c, DICOM_VR_US, nm.nb_slices);
    case 0x0090: return Vector(c, nm.angular_view_vector);
    case 0x0100: return Vector(c, nm.time_slice_vector);
    case 0x0101: return Group_Int(c, DICOM_VR_US, nm.nb_time_slices);
    // A count of zero leaves the element out; Group_Sequence would otherwise add a sequence
    // without items.
    case 0x0012: return nm.nb_energy_windows ? Group_Sequence(c, nm.nb_energy_windows) : nullptr;
    case 0x0022: return nm.nb_detectors ? Group_Sequence(c, nm.nb_detectors) : nullptr;
    case 0x0032: return nm.nb_phases ? Group_Sequence(c, nm.nb_phases) : nullptr;
    case 0x0052: return nm.nb_rotations ? Group_Sequence(c, nm.nb_rotations) : nullptr;
    case 0x0062: return nm.nb_RR_intervals ? Group_Sequence(c, nm.nb_RR_intervals) : nullptr;
    case 0x0072: return nm.nb_time_slots ? Group_Sequence(c, nm.nb_time_slots) : nullptr;
    case 0x0013:
      // Nested in an item of 0x0012, so the current item is the energy window; each window gets a
      // single range.
      return c.item >= 0 && c.item < nm.nb_energy_windows ? Group_Sequence(c, 1) : nullptr;
    case 0x0014: case 0x0015: {
      // The limits sit one level deeper, inside the range item, so the window is the outer item.
      // For window index 2 the range item is 0 and the value comes from entry 2 of the limit
      // array.
      const float* v = Item(c.element == 0x0014 ? nm.energy_window_lower_limit : nm.energy_window_upper_limit,
                            c.outer_item, nm.nb_energy_windows);
      return v ? Group_DS(c, *v) : nullptr;
    }
    case 0x0018: {
      char* const* v = Item(nm.energy_window_name, c.item, nm.nb_energy_windows);
      return v ? Group_Str(c, DICOM_VR_SH, *v) : nullptr;
    }
    case 0x0033: {
      const uint16_t* v = Item(nm.nb_frame_in_phases, c.item, nm.nb_phases);
      return v ? Group_Int(c, DICOM_VR_US, *v) : nullptr;
    }
    case 0x0036: case 0x0038: {
      const int32_t* v = Item(c.element == 0x0036 ? nm.phase_delay : nm.phase_pause, c.item, nm.nb_phases);
      return v ? Group_Int(c, DICOM_VR_IS, *v) : nullptr;
    }
    case 0x0053: {
      const uint16_t* v = Item(nm.nb_frame_in_rotation, c.item, nm.nb_rotations);
      return v ? Group_Int(c, DICOM_VR_US, *v) : nullptr;
    }
    case 0x0073: {
      const float* v = Item(nm.time_slot_time, c.item, nm.nb_time_slots);
      return v ? Group_DS(c, *v) : nullptr;
    }
    case 0x0200: {
      // A start angle of 0 degrees is valid and must be written, unlike a slot time, which goes
      // through Group_DS and its test for unset values.
      const float* v = Item(nm.start_angle, c.item, nm.nb_rotations);
      return v ? Group_DS_Always(c, *v) : nullptr;
    }
    case 0x0300: return Radionuclide(c);
    case 0x0302: return nullptr;
    case 0x0304: return Group_Code_Sequence(c, &nm.radiopharmaceutical, Code_File_Radiopharmaceuticals);
    case 0x0410: return Group_Code_Sequence(c, &nm.patient_orientation, Code_File_Orientation);
    case 0x0412: return Group_Code_Sequence(c, &nm.patient_orientation_modif, Code_File_Orientation);
    case 0x0414: return Group_Code_Sequence(c, &nm.patient_gantry_relationship, Code_File_Orientation);
    case 0x0202: return Group_Str(c, DICOM_VR_CS, ima->g4.detector_motion);
    case 0x0400: return Group_Str(c, DICOM_VR_SH, ima->g1.image_comment);
    case 0x1000: return Group_Str(c, DICOM_VR_CS, nm.series_type);
    case 0x1001: return Group_Str(c, DICOM_VR_CS, nm.units);
    case 0x1002: return Group_Str(c, DICOM_VR_CS, nm.counts_source);
    case 0x1102: return nm.decay_correction ? Group_Texts(c, DICOM_VR_CS, nm.decay_correction, nm.nb_decay_corrections) : nullptr;
    case 0x1300: return Frame_Reference_Time(c);
    case 0x1330: return Group_Int(c, DICOM_VR_US, ima->g1.image_num);
    default: return Group_Generic(c);
  }
}
