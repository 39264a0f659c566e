// Group 0054 of nuclear imaging: the frame vectors and the values of the
// energy-window, phase, rotation and time-slot items.
#include <cstdlib>
#include <cstring>

#include "imgconv/dicom/nema_group_util.h"
#include "support/dicomlib/element.h"
#include "support/utilcore/messages.h"

namespace {

using namespace nema_group;

// Stores the nuclear-imaging attributes of group 0054 in the nm part of the record.
// NEMA_Parse_0054 applies a storage rule to suit the element: Vector for a list of values, Counted
// for a count that sizes arrays, Item for a value placed by its sequence item and Window_Slot for
// the energy windows. A count has to arrive before the items that Item checks against it, while
// Window_Slot raises its count itself. The rules answer with a Take code, and a memory failure
// becomes a null list.
constexpr char Source[] = "NEMA_Parse_Group_0054";

// Vector rule: one 16-bit entry per value (the array never shorter than the
// record's images, which its copy trusts).
Take Vector(Kest_Image* t, const DICOM_List* e, uint16_t** vector, const char* var) {
  uint32_t count = 0;
  const int32_t* v = NEMA_Value_Int(e, 0, &count);
  if (v == nullptr || count == 0) {
    // An attribute of zero length removes the old vector; one that has a length but yields no
    // values leaves it in place.
    if (e->length == 0) Drop(vector);
    return Take_None;
  }
  const std::size_t images = Kest_Per_Image(*t);
  // With 60 images, 64 values give 64 entries, while 10 values still give 60, of which the first
  // 10 are written here.
  if (!Grow(vector, count > images ? count : images, images, Source, var)) return Take_Memory;
  for (uint32_t i = 0; i < count; ++i) (*vector)[i] = static_cast<uint16_t>(v[i]);
  return Take_Done;
}

// A count that sizes arrays of the record.
Take Counted(Kest_Image* t, const DICOM_List* e, uint16_t* field, Count which) {
  int32_t n = 0;
  if (!First_Int(e, 0, &n)) return Take_None;
  // The old count is needed after the field has changed, as Fit_Count adapts the arrays from the
  // old length to the new. Out-of-range numbers are clamped: -3 becomes 0 and 70000 becomes 65535.
  const std::size_t had = *field;
  *field = static_cast<uint16_t>(n < 0 ? 0 : n > 65535 ? 65535 : n);
  return Fit_Count(t, which, had, Source) ? Take_Done : Take_Memory;
}

// Item rule: the value of item k of the innermost sequence (0054,seq) goes
// to entry k of an array of `count` entries.
template <typename T>
Take Item(DICOM_Root* root, const DICOM_List* e, uint16_t seq, uint16_t count,
          T** array, T value, const char* var, const char* count_tag) {
  if (Depth(root) == 0 || !Innermost_Is(root, 0x0054, seq)) return Take_None;
  const int k = Item_Of(root, Depth(root) - 1);
  if (k < 0) return Take_None;
  // The count is not raised to fit: with nb_phases 2 the third item, k = 2, is reported and
  // dropped. The count element must therefore be read before its sequence.
  if (k >= count) {
    Error_Fct(hwnd, Flag_Error_Warning,
              "    " NEMA_WARNING " (" STYLE_BLUE "%04x" STYLE_BLACK "," STYLE_BLUE "%04x" STYLE_BLACK ") Mismatch with %s", e->group,
              e->element, count_tag);
    return Take_None;
  }
  // Old and new length are both the count, since storing an item does not change how long the
  // array is.
  if (!Grow(array, count, count, Source, var)) return Take_Memory;
  (*array)[k] = value;
  return Take_Done;
}

// Energy-window item rule: values of the energy window range items; the
// window is the item of the sequence around them. Makes room for entry *k
// of the array (the count grows to it).
template <typename T>
Take Window_Slot(Kest_Image* t, DICOM_Root* root, T** array, const char* var, int* index) {
  const int depth = Depth(root);
  if (depth == 0 || !Innermost_Is(root, 0x0054, 0x0013)) return Take_None;
  // The innermost level is the range and the one around it the window, hence depth - 2. Several
  // ranges in one window share an entry, and the last value read remains.
  const int k = Item_Of(root, depth - 2);
  // The count becomes k + 1 and must fit in 16 bits, so 65534 is the highest usable index.
  if (k < 0 || k >= 65535) return Take_None;
  auto& nm = t->g4.nm;
  // A third window, k = 2, in a record that knows one raises the count to 3. Fit_Count then brings
  // the arrays that depend on it along, and a lower k leaves the count alone.
  if (k >= nm.nb_energy_windows) {
    const std::size_t had = nm.nb_energy_windows;
    nm.nb_energy_windows = static_cast<uint16_t>(k + 1);
    if (!Fit_Count(t, Count::Energy_Windows, had, Source)) return Take_Memory;
  }
  if (!Grow(array, nm.nb_energy_windows, nm.nb_energy_windows, Source, var)) return Take_Memory;
  *index = k;
  return Take_Done;
}

Take Window_Limit(Kest_Image* t, DICOM_Root* root, const DICOM_List* e, float** array,
                  const char* var) {
  float f = 0;
  int k = -1;
  // Read before a slot is requested, so an empty limit neither raises the window count nor
  // allocates an array.
  if (!First_Float(e, 0, &f)) return Take_None;
  const Take r = Window_Slot(t, root, array, var, &k);
  if (r == Take_Done) (*array)[k] = f;
  return r;
}

Take Window_Name(Kest_Image* t, DICOM_Root* root, const DICOM_List* e) {
  const char* v = First_Str(e, 0);
  if (v == nullptr) return Take_None;
  // Window_Slot fills k only when it answers Take_Done, so the index must not be used after
  // another answer.
  int k = -1;
  const Take r = Window_Slot(t, root, &t->g4.nm.energy_window_name,
                             "ima->g4.nm.energy_window_name", &k);
  if (r != Take_Done) return r;
  // The copy's own result is passed on, so a failure here also reaches the dispatcher as a memory
  // failure.
  return Copy_Text(&t->g4.nm.energy_window_name[k], v, Source, "ima->g4.nm.energy_window_name[i]");
}

}  // namespace

Kest_Image** NEMA_Parse_0054(Message_Owner window, DICOM_Root* root, DICOM_List* e,
                             Kest_Image** list) {
  if (e == nullptr) return list;
  Error_Fct(window, Level_Trace_4, "in NEMA_Parse_0054(%04x,%04x)", e->group, e->element);
  Kest_Image* t = NEMA_Target_Record(root, list, nullptr);
  if (t == nullptr) return list;
  auto& nm = t->g4.nm;
  Take r = Take_None;
  // Cases that set this to 0 store their value but leave the attribute unmarked; the tail tests
  // for it.
  uint16_t mark = DICOM_Flag_Taken;
  float f = 0;
  int32_t i = 0;
  switch (e->element) {
    case 0x0010: r = Vector(t, e, &nm.energy_window_vector, "ima->g4.nm.energy_window_vector"); break;
    case 0x0011: r = Counted(t, e, &nm.nb_energy_windows, Count::Energy_Windows); break;
    case 0x0014:
      r = Window_Limit(t, root, e, &nm.energy_window_lower_limit,
                       "ima->g4.nm.energy_window_lower_limit");
      break;
    case 0x0015:
      r = Window_Limit(t, root, e, &nm.energy_window_upper_limit,
                       "ima->g4.nm.energy_window_upper_limit");
      break;
    case 0x0018: r = Window_Name(t, root, e); break;
    case 0x0020: r = Vector(t, e, &nm.detector_vector, "ima->g4.nm.detector_vector"), mark = 0; break;
    case 0x0021:
      // Stored directly and not through Counted, so no array is resized and a number above 65535
      // is cut to its low 16 bits instead of clamped. The slice and time-slice counts work the
      // same way.
      if (First_Int(e, 0, &i)) nm.nb_detectors = static_cast<uint16_t>(i), r = Take_Done;
      break;
    case 0x0030: r = Vector(t, e, &nm.phase_vector, "ima->g4.nm.phase_vector"), mark = 0; break;
    case 0x0031: r = Counted(t, e, &nm.nb_phases, Count::Phases); break;
    case 0x0033:
      // The cast gives the value the element type of the array; Item deduces T from both arguments
      // and would not compile if they differed.
      if (First_Int(e, 0, &i))
        r = Item(root, e, 0x0032, nm.nb_phases, &nm.nb_frame_in_phases, static_cast<uint16_t>(i),
                 "ima->g4.nm.nb_frame_in_phases", "(0054,0031)");
      mark = 0;
      break;
    case 0x0036:
      if (First_Int(e, 0, &i))
        r = Item(root, e, 0x0032, nm.nb_phases, &nm.phase_delay, i, "ima->g4.nm.phase_delay",
                 "(0054,0031)");
      mark = 0;
      break;
    case 0x0038:
      if (First_Int(e, 0, &i))
        r = Item(root, e, 0x0032, nm.nb_phases, &nm.phase_pause, i, "ima->g4.nm.phase_pause",
                 "(0054,0031)");
      mark = 0;
      break;
    case 0x0050: r = Vector(t, e, &nm.rotation_vector, "ima->g4.nm.rotation_vector"), mark = 0; break;
    case 0x0051: r = Counted(t, e, &nm.nb_rotations, Count::Rotations); break;
    case 0x0053:
      // Frames per rotation and the start angle both belong to items of (0054,0052), so the two
      // arrays share nb_rotations as their length.
      if (First_Int(e, 0, &i))
        r = Item(root, e, 0x0052, nm.nb_rotations, &nm.nb_frame_in_rotation,
                 static_cast<uint16_t>(i), "ima->g4.nm.nb_frame_in_rotation", "(0054,0051)");
      break;
    case 0x0060:
      r = Vector(t, e, &nm.RR_interval_vector, "ima->g4.nm.RR_interval_vector"), mark = 0;
      break;
    case 0x0061: r = Counted(t, e, &nm.nb_RR_intervals, Count::RR_Intervals); break;
    case 0x0070: r = Vector(t, e, &nm.time_slot_vector, "ima->g4.nm.time_slot_vector"), mark = 0; break;
    case 0x0071: r = Counted(t, e, &nm.nb_time_slots, Count::Time_Slots); break;
    case 0x0073:
      // Time slots are the one sequence here whose items supply a float read with First_Float and
      // are checked against (0054,0071).
      if (First_Float(e, 0, &f))
        r = Item(root, e, 0x0072, nm.nb_time_slots, &nm.time_slot_time, f,
                 "ima->g4.nm.time_slot_time", "(0054,0071)");
      break;
    case 0x0080: r = Vector(t, e, &nm.slice_vector, "ima->g4.nm.slice_vector"), mark = 0; break;
    case 0x0081:
      if (First_Int(e, 0, &i)) nm.nb_slices = static_cast<uint16_t>(i), r = Take_Done;
      break;
    case 0x0090:
      r = Vector(t, e, &nm.angular_view_vector, "ima->g4.nm.angular_view_vector"), mark = 0;
      break;
    case 0x0100:
      r = Vector(t, e, &nm.time_slice_vector, "ima->g4.nm.time_slice_vector"), mark = 0;
      break;
    case 0x0101:
      if (First_Int(e, 0, &i)) nm.nb_time_slices = static_cast<uint16_t>(i), r = Take_Done;
      break;
    case 0x0200:
      if (First_Float(e, 0, &f))
        r = Item(root, e, 0x0052, nm.nb_rotations, &nm.start_angle, f, "ima->g4.nm.start_angle",
                 "(0054,0051)");
      break;
    case 0x0202: r = Set_Text(&t->g4.detector_motion, e, Source, "ima->g4.detector_motion"); break;
    // Sequences hold no value of their own to store; Walk's answer goes straight back, past the
    // marking below.
    case 0x0013: case 0x0022: case 0x0032: case 0x0052: case 0x0072: case 0x0300: case 0x0304:
      return Walk(window, root, e, list);
    default: return list;
  }
  // The null answer tells the caller to stop; for an attribute merely skipped the list comes back
  // and parsing can go on.
  if (r == Take_Memory) return nullptr;
  if (r == Take_Done && mark) Mark(e, mark);
  return list;
}
