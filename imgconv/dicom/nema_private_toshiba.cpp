// Toshiba NM files describe their acquisition in group 6B01 rather than in
// the standard NM attributes: the kind, and per phase or rotation a frame
// range "first-last". The parser turns them into the per-frame vectors the
// standard group 0054 would give, so such frames are grouped as any NM file's.
#include "imgconv/dicom/nema_private_toshiba.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "imgconv/core/held_integer.h"
#include "imgconv/dicom/nema_group_util.h"
#include "support/dicomlib/element.h"
#include "support/utilcore/messages.h"

namespace {

using namespace nema_group;

constexpr char Source[] = "NEMA_Private_TOSHIBA_MEC_1";

constexpr char Msg_Rotations[] =
    "    " NEMA_WARNING " tag(%04x,%04x) mismatched with the number of rotations in this file!";
constexpr char Msg_Raw_CT[] = "    " NEMA_ERROR " This is not an image!  This file contains the raw CT data.";
constexpr char Raw_Comment[] = "RAW DATA (not an image)";

// Image Type value 3 of the NM Image Module (DICOM PS3.3): the terms for
// tomographic and gated tomographic acquisitions.
constexpr char Type_Tomo[] = "TOMO";
constexpr char Type_Gated_Tomo[] = "GATED TOMO";

// Both ends are inclusive and frames are numbered through the whole file, so 61-120 is a range of
// 60 frames, not one that restarts at 1.
struct Range {
  int first;  // 1-based
  int last;
};

// The texts of an element, an empty last text dropped.
std::vector<std::string> Texts(const DICOM_List* e) {
  std::vector<std::string> out;
  char** v = NEMA_Value_Str(e, 0);
  if (v == nullptr) return out;
  for (; *v != nullptr; ++v) out.emplace_back(*v);
  // At most one empty text is dropped, and just at the end. Empty texts elsewhere stay, since
  // callers match texts to phases and rotations by position.
  if (!out.empty() && out.back().empty()) out.pop_back();
  return out;
}

// "first-last" per text; a text that does not read as two numbers is 0-0.
std::vector<Range> Ranges(const DICOM_List* e) {
  std::vector<Range> out;
  for (std::string t : Texts(e)) {
    // The dash has to go before scanning: "%d %d" would read "1-60" as 1 and -60. The edit is made
    // on the loop's own copy of the text.
    for (char& c : t) c = c == '-' ? ' ' : c;
    Range r{0, 0};
    // With a single number sscanf has already stored `first` when it fails, so both ends are reset
    // together.
    if (std::sscanf(t.c_str(), "%d %d", &r.first, &r.last) != 2) r = {0, 0};
    out.push_back(r);
  }
  return out;
}

// Takes the end of the last range as the number of frames, which relies on the ranges being in
// ascending order: 1-60 and 61-120 give 120.
int Total(const std::vector<Range>& ranges) { return ranges.empty() ? 0 : ranges.back().last; }

// Calls frame(a, i, position) for frame a (0-based) of range i, position
// being its 1-based place inside the range, for every frame up to the
// total and at most `limit` of them. Answers the last range used, -1 for none.
template <typename F>
int Walk_Frames(const std::vector<Range>& ranges, std::size_t limit, F frame) {
  const long total = Total(ranges);
  std::size_t i = 0;
  int last = -1;
  // The total comes from the file and can exceed the record's frames. Callers pass the length of
  // their vectors as `limit`, which keeps the writes in `frame` inside them.
  for (long a = 0; a < total && static_cast<std::size_t>(a) < limit; ++a) {
    while (i < ranges.size() && ranges[i].last < a + 1) ++i;
    if (i >= ranges.size()) break;
    // `a` counts from 0 and `first` from 1, hence the 2: frame a = 60 in range 61-120 has position
    // 60 - 61 + 2 = 1.
    frame(static_cast<std::size_t>(a), static_cast<int>(i), a - ranges[i].first + 2);
    last = static_cast<int>(i);
  }
  // The index is 0-based, so callers store last + 1 as their count. When no frame was visited, -1
  // turns into a count of 0.
  return last;
}

// Clamps instead of wrapping: 70000 becomes 65535 and -9 becomes 0. A frame in a gap before its
// range's first one has a position below 1 and is stored as 0.
uint16_t U16(long v) { return static_cast<uint16_t>(v < 0 ? 0 : v > 65535 ? 65535 : v); }

// A prefix test, so text after the word is ignored. A null text matches nothing, which sends a
// record without a scanning sequence to the default branch of the callers.
bool Starts(const char* text, const char* word) {
  return text != nullptr && std::strncmp(text, word, std::strlen(word)) == 0;
}

// Per-image vectors of the record, each grown to res_z × res_t entries.
struct Vector_Ref {
  // Points to the record's own field, so that growing or dropping the vector updates the record;
  // `var` names it for the error message.
  uint16_t** vector;
  const char* var;
};
bool Size_Vectors(Kest_Image* t, std::initializer_list<Vector_Ref> vectors) {
  const std::size_t n = Kest_Per_Image(*t);
  for (const Vector_Ref& v : vectors) {
    if (n == 0) {
      // A record without frames loses its vectors and this still counts as success. Walk_Frames
      // then gets a limit of 0 and writes nothing.
      Drop(v.vector);
    } else if (!Grow(v.vector, n, n, Source, v.var)) {
      return false;
    }
  }
  return true;
}

// A count that sizes arrays, set and its arrays fitted.
bool Set_Count(Kest_Image* t, uint16_t* field, long value, Count which) {
  // The old count has to be read before the field is overwritten, because Fit_Count needs both to
  // fit the arrays that depend on it.
  const std::size_t had = *field;
  *field = U16(value);
  return Fit_Count(t, which, had, Source);
}

// Entries m of a per-phase or per-rotation array: frames of range m.
bool Frames_In(uint16_t** array, uint16_t count, const std::vector<Range>& ranges, const char* var) {
  if (count == 0) return true;
  if (!Grow(array, count, count, Source, var)) return false;
  // Range 61-120 gives 60. Entries beyond the ranges that were read are set to 0, so none is left
  // undefined.
  for (std::size_t m = 0; m < count; ++m) {
    (*array)[m] = m < ranges.size() ? U16(static_cast<long>(ranges[m].last) - ranges[m].first + 1) : 0;
  }
  return true;
}

Take Set_Type(Kest_Image* t, const char* type) {
  return Copy_Text(&t->g4.nm.image_type_3, type, Source, "ima->g4.nm.image_type_3");
}

// (6B01,xx01): the number of frames.
Take Frames(Message_Owner window, Kest_Image* t, const DICOM_List* e) {
  int32_t n = 0;
  if (!First_Int(e, 0, &n)) return Take_None;
  auto& nm = t->g4.nm;
  // The resize comes first because the vectors below are sized from the record's dimensions.
  if (Nema_Private_Resize(window, e, t, -1, -1, -1, n, Source) < 0) return Take_Memory;
  if (Copy_Text(&nm.image_type_4, "EMISSION", Source, "ima->g4.nm.image_type_4") == Take_Memory) return Take_Memory;
  // With several frames the kind is not known yet; the range elements xx11, xx13 and xx15 set it.
  // The element stays unmarked although the frame count has been used.
  if (n != 1) return Take_None;
  if (Set_Type(t, Starts(t->g4.scanning_sequence, "WHOLEBODY") ? "WHOLE BODY" : "STATIC") == Take_Memory) {
    return Take_Memory;
  }
  // At least one entry is allocated even if the record has no frames, since entry 0 is written
  // below.
  const std::size_t entries = Kest_Per_Image(*t) > 1 ? Kest_Per_Image(*t) : 1;
  if (!Grow(&nm.energy_window_vector, entries, entries, Source, "ima->g4.nm.energy_window_vector") ||
      !Grow(&nm.detector_vector, entries, entries, Source, "ima->g4.nm.detector_vector")) {
    return Take_Memory;
  }
  nm.energy_window_vector[0] = 1;
  nm.detector_vector[0] = 1;
  nm.nb_detectors = 1;
  return Set_Count(t, &nm.nb_energy_windows, 1, Count::Energy_Windows) ? Take_Done : Take_Memory;
}

// (6B01,xx11): frame ranges of the phases (or of the gated intervals).
Take Phase_Ranges(Kest_Image* t, const DICOM_List* e) {
  const std::vector<Range> ranges = Ranges(e);
  if (ranges.empty()) return Take_None;
  auto& nm = t->g4.nm;
  const char* sequence = t->g4.scanning_sequence;
  const long total = Total(ranges);
  // For this sequence only a slot count is taken. Rotation_Ranges later builds the vectors and
  // sets the count again from its own ranges.
  if (Starts(sequence, "SPECT ECG")) {
    return Set_Count(t, &nm.nb_time_slots, total, Count::Time_Slots) ? Take_Done : Take_Memory;
  }
  const std::size_t n = Kest_Per_Image(*t);
  if (Starts(sequence, "EQULIB")) {
    if (Set_Type(t, "GATED") == Take_Memory ||
        !Size_Vectors(t, {{&nm.energy_window_vector, "ima->g4.nm.energy_window_vector"},
                          {&nm.detector_vector, "ima->g4.nm.detector_vector"},
                          {&nm.RR_interval_vector, "ima->g4.nm.RR_interval_vector"},
                          {&nm.time_slot_vector, "ima->g4.nm.time_slot_vector"}})) {
      return Take_Memory;
    }
    // The range gives the R-R interval and the place inside it the time slot: with 1-16 and 17-32,
    // frame 17 belongs to interval 2, slot 1.
    const int last = Walk_Frames(ranges, n, [&nm](std::size_t a, int i, long position) {
      nm.energy_window_vector[a] = 1;
      nm.detector_vector[a] = 1;
      nm.RR_interval_vector[a] = U16(i + 1);
      nm.time_slot_vector[a] = U16(position);
    });
    nm.nb_detectors = 1;
    return Set_Count(t, &nm.nb_energy_windows, 1, Count::Energy_Windows) &&
                   Set_Count(t, &nm.nb_RR_intervals, last + 1, Count::RR_Intervals) &&
                   Set_Count(t, &nm.nb_time_slots, total, Count::Time_Slots)
               ? Take_Done
               : Take_Memory;
  }
  if (Set_Type(t, "DYNAMIC") == Take_Memory ||
      !Size_Vectors(t, {{&nm.energy_window_vector, "ima->g4.nm.energy_window_vector"},
                        {&nm.detector_vector, "ima->g4.nm.detector_vector"},
                        {&nm.phase_vector, "ima->g4.nm.phase_vector"},
                        {&nm.time_slice_vector, "ima->g4.nm.time_slice_vector"}})) {
    return Take_Memory;
  }
  // Here a range is a phase: with 1-30 and 31-40, frame 31 is slice 1 of phase 2. nb_phases
  // becomes last + 1, so phases wholly beyond the record's frames are not counted.
  const int last = Walk_Frames(ranges, n, [&nm](std::size_t a, int i, long position) {
    nm.energy_window_vector[a] = 1;
    nm.detector_vector[a] = 1;
    nm.phase_vector[a] = U16(i + 1);
    nm.time_slice_vector[a] = U16(position);
  });
  nm.nb_detectors = 1;
  nm.nb_time_slices = U16(total);
  if (!Set_Count(t, &nm.nb_energy_windows, 1, Count::Energy_Windows) ||
      !Set_Count(t, &nm.nb_phases, last + 1, Count::Phases)) {
    return Take_Memory;
  }
  // Must follow the setting of nb_phases, which sizes this array.
  return Frames_In(&nm.nb_frame_in_phases, nm.nb_phases, ranges, "ima->g4.nm.nb_frame_in_phases") ? Take_Done
                                                                                                  : Take_Memory;
}

// (6B01,xx12): frame durations, or the time of the gated frames.
Take Durations(Kest_Image* t, const DICOM_List* e) {
  const std::vector<std::string> texts = Texts(e);
  if (texts.empty()) return Take_None;
  auto& nm = t->g4.nm;
  const char* sequence = t->g4.scanning_sequence;
  if (!Starts(sequence, "EQULIB") && !Starts(sequence, "SPECT ECG")) {
    // The larger count is used so that writing the texts stays in bounds and each phase has an
    // entry: 3 texts for 2 phases need 3 entries. The phases must come from xx11 first.
    const std::size_t n = texts.size() > nm.nb_phases ? texts.size() : nm.nb_phases;
    if (!Grow(&nm.frame_duration, n, nm.nb_phases, Source, "ima->g4.nm.frame_duration")) return Take_Memory;
    for (std::size_t k = 0; k < texts.size(); ++k) {
      // strtol stops at the first character that is not part of an integer: "20.5" gives 20 and an
      // unreadable text gives 0.
      nm.frame_duration[k] = static_cast<int32_t>(std::strtol(texts[k].c_str(), nullptr, 10));
    }
    return Take_Done;
  }
  // Gated data has one time for all slots, so only the first text is read. It is copied to each
  // slot counted so far; with no slots, just g1.frame_time is set.
  const float time = static_cast<float>(std::strtod(texts[0].c_str(), nullptr));
  t->g1.frame_time = time;
  if (nm.nb_time_slots > 0) {
    if (!Grow(&nm.time_slot_time, nm.nb_time_slots, nm.nb_time_slots, Source, "ima->g4.nm.time_slot_time")) {
      return Take_Memory;
    }
    for (std::size_t k = 0; k < nm.nb_time_slots; ++k) nm.time_slot_time[k] = time;
  }
  return Take_Done;
}

// (6B01,xx13) and (6B01,xx15): frame ranges of the rotations.
Take Rotation_Ranges(Kest_Image* t, const DICOM_List* e) {
  const std::vector<Range> ranges = Ranges(e);
  if (ranges.empty()) return Take_None;
  auto& nm = t->g4.nm;
  const std::size_t n = Kest_Per_Image(*t);
  // An earlier xx11 may have described the same frames as phases and time slices. Those vectors
  // are dropped, because the frames are now grouped by rotation.
  Drop(&nm.phase_vector);
  Drop(&nm.time_slice_vector);
  if (!Starts(t->g4.scanning_sequence, "SPECT ECG")) {
    if (Set_Type(t, Type_Tomo) == Take_Memory ||
        !Size_Vectors(t, {{&nm.energy_window_vector, "ima->g4.nm.energy_window_vector"},
                          {&nm.detector_vector, "ima->g4.nm.detector_vector"},
                          {&nm.rotation_vector, "ima->g4.nm.rotation_vector"},
                          {&nm.angular_view_vector, "ima->g4.nm.angular_view_vector"}})) {
      return Take_Memory;
    }
    // A range is one rotation and the place inside it the angular view: with 1-60 and 61-120,
    // frame 61 is view 1 of rotation 2.
    const int last = Walk_Frames(ranges, n, [&nm](std::size_t a, int i, long position) {
      nm.energy_window_vector[a] = 1;
      nm.detector_vector[a] = 1;
      nm.rotation_vector[a] = U16(i + 1);
      nm.angular_view_vector[a] = U16(position);
    });
    if (!Set_Count(t, &nm.nb_rotations, last + 1, Count::Rotations)) return Take_Memory;
  } else {
    if (Set_Type(t, Type_Gated_Tomo) == Take_Memory ||
        !Size_Vectors(t, {{&nm.energy_window_vector, "ima->g4.nm.energy_window_vector"},
                          {&nm.detector_vector, "ima->g4.nm.detector_vector"},
                          {&nm.rotation_vector, "ima->g4.nm.rotation_vector"},
                          {&nm.RR_interval_vector, "ima->g4.nm.RR_interval_vector"},
                          {&nm.time_slot_vector, "ima->g4.nm.time_slot_vector"},
                          {&nm.angular_view_vector, "ima->g4.nm.angular_view_vector"}})) {
      return Take_Memory;
    }
    // In gated data the ranges are the time slots of a single rotation, so with 1-60 and 61-120
    // frame 61 is view 1 of slot 2, still in rotation 1.
    const int last = Walk_Frames(ranges, n, [&nm](std::size_t a, int i, long position) {
      nm.energy_window_vector[a] = 1;
      nm.detector_vector[a] = 1;
      nm.rotation_vector[a] = 1;
      nm.RR_interval_vector[a] = 1;
      nm.time_slot_vector[a] = U16(i + 1);
      nm.angular_view_vector[a] = U16(position);
    });
    nm.nb_phases = 0;
    nm.nb_time_slices = 0;
    if (!Set_Count(t, &nm.nb_rotations, 1, Count::Rotations) ||
        !Set_Count(t, &nm.nb_RR_intervals, 1, Count::RR_Intervals) ||
        !Set_Count(t, &nm.nb_time_slots, last + 1, Count::Time_Slots)) {
      return Take_Memory;
    }
  }
  nm.nb_detectors = 1;
  if (!Set_Count(t, &nm.nb_energy_windows, 1, Count::Energy_Windows)) return Take_Memory;
  // Needs nb_rotations from above. For gated data that is 1, so one entry is written from the
  // first range: the views of a single slot.
  return Frames_In(&nm.nb_frame_in_rotation, nm.nb_rotations, ranges, "ima->g4.nm.nb_frame_in_rotation")
             ? Take_Done
             : Take_Memory;
}

// (6B01,xx14) and (6B01,xx16): one angular step per rotation.
Take Angular_Steps(Message_Owner window, Kest_Image* t, const DICOM_List* e) {
  const std::vector<std::string> texts = Texts(e);
  auto& nm = t->g4.nm;
  // One step per rotation is required, so the rotation ranges must have been read before. Too few
  // texts give a warning and change nothing; surplus texts are ignored.
  if (texts.size() < nm.nb_rotations) {
    Error_Fct(window, Flag_Error_Warning, Msg_Rotations, e->group, e->element);
    return Take_None;
  }
  const uint16_t rotations = nm.nb_rotations;
  if (rotations == 0) return Take_Done;
  if (!Grow(&nm.angular_step, rotations, rotations, Source, "ima->g4.nm.angular_step") ||
      !Grow(&nm.scan_arc, rotations, rotations, Source, "ima->g4.nm.scan_arc")) {
    return Take_Memory;
  }
  bool half_or_full = false;
  // The added 0.1 lifts a product that float rounding left slightly under a whole number, such as
  // 359.95, before it is converted and compared with 180 and 360.
  const auto whole = [](float arc) { return Held_Integer<long>(arc + 0.1f, 0); };
  for (std::size_t m = 0; m < rotations; ++m) {
    nm.angular_step[m] = static_cast<float>(std::strtod(texts[m].c_str(), nullptr));
    const float frames = nm.nb_frame_in_rotation != nullptr ? nm.nb_frame_in_rotation[m] : 0.0f;
    // 60 frames at a step of 6 give an arc of 360. Without frame counts the arc is 0 and no start
    // angle follows from it.
    nm.scan_arc[m] = frames * nm.angular_step[m];
    // strtod accepts texts such as "inf" and "nan", so an arc that is not finite is treated as 0
    // instead of being converted.
    const long arc = std::isfinite(nm.scan_arc[m]) ? whole(nm.scan_arc[m]) : 0;
    if (arc == 180 || arc == 360) half_or_full = true;
  }
  if (!half_or_full) return Take_Done;
  if (!Grow(&nm.start_angle, rotations, rotations, Source, "ima->g4.nm.start_angle")) return Take_Memory;
  for (std::size_t m = 0; m < rotations; ++m) {
    const long arc = std::isfinite(nm.scan_arc[m]) ? whole(nm.scan_arc[m]) : 0;
    // A half turn starts at 225, other arcs at 0. arc_kind is a single value for the record: if
    // rotations differ, the last one of 180 or 360 decides it.
    nm.start_angle[m] = arc == 180 ? 225.0f : 0.0f;
    if (arc == 180) nm.arc_kind = 1;
    if (arc == 360) nm.arc_kind = 2;
  }
  return Take_Done;
}

// (7FF1,xx04): raw CT data files carry no image.
Take Raw_Data(Message_Owner window, Kest_Image* t, const DICOM_List* e) {
  const char* text = First_Str(e, 0);
  if (text == nullptr) return Take_None;
  // Any other text is accepted as it is: the element is marked as taken and the record stays
  // unchanged.
  if (!Starts(text, "RAW")) return Take_Done;
  Error_Fct(window, Flag_Error_Error, Msg_Raw_CT);
  // Only a record without a width gets these sizes and this format; dimensions that were already
  // read are kept.
  if (t->res_x == 0) {
    t->res_x = 1024;
    t->res_y = 1000;
    t->g2.compression = 1;
    t->format = Image_Format_Id::Isac;
  }
  auto& g1 = t->g1;
  // Copy_Text runs only when the comment is missing or empty, so a comment from the file itself is
  // never overwritten.
  if ((g1.study_comment == nullptr || g1.study_comment[0] == '\0') &&
      Copy_Text(&g1.study_comment, Raw_Comment, Source, "ima->g1.study_comment") == Take_Memory) {
    return Take_Memory;
  }
  if ((g1.series_comment == nullptr || g1.series_comment[0] == '\0') &&
      Copy_Text(&g1.series_comment, Raw_Comment, Source, "ima->g1.series_comment") == Take_Memory) {
    return Take_Memory;
  }
  return Take_Done;
}

}  // namespace

NEMA_PRIVATE_HANDLER(Private_Parse_TOSHIBA_MEC_1) {
  (void)context;
  (void)root;
  DICOM_List* const e = element;
  if (list == nullptr || list[0] == nullptr) return list;
  Kest_Image* t = list[0];
  Take r = Take_None;
  if (e->group == 0x6B01) {
    // The low byte is compared because the high byte is the private block, which can vary. DICOM
    // stores elements in ascending order, so the counts from 11, 13 and 15 are set before 12, 14
    // and 16 use them.
    switch (e->element & 0xFF) {
      case 0x01: r = Frames(window, t, e); break;
      case 0x11: r = Phase_Ranges(t, e); break;
      case 0x12: r = Durations(t, e); break;
      case 0x13:
      case 0x15: r = Rotation_Ranges(t, e); break;
      case 0x14:
      case 0x16: r = Angular_Steps(window, t, e); break;
      default: break;
    }
  } else if (e->group == 0x7FF1 && (e->element & 0xFF) == 0x04) {
    r = Raw_Data(window, t, e);
  }
  if (r == Take_Memory) return nullptr;
  if (r == Take_Done) Mark(e, DICOM_Flag_Taken);
  return list;
}
