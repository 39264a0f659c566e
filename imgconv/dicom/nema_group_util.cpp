// Shared steps of the standard group parsers.
#include "imgconv/dicom/nema_group_util.h"

#include <cstdlib>
#include <cstring>

#include "imgconv/core/image_fields.h"
#include "support/dicomlib/element.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/strings.h"

namespace nema_group {

// On false *value is left as it was, so a caller may preset a default.
bool First_Float(const DICOM_List* element, uint16_t vr, float* value) {
  uint32_t n = 0;
  const float* v = NEMA_Value_Float(element, vr, &n);
  if (v == nullptr || n == 0) return false;
  *value = v[0];
  return true;
}

bool First_Int(const DICOM_List* element, uint16_t vr, int32_t* value) {
  uint32_t n = 0;
  const int32_t* v = NEMA_Value_Int(element, vr, &n);
  if (v == nullptr || n == 0) return false;
  *value = v[0];
  return true;
}

// The count is not asked for; a non-null answer is taken to hold at least one entry, which may
// itself be null.
const char* First_Str(const DICOM_List* element, uint16_t vr) {
  char** v = NEMA_Value_Str(element, vr, nullptr);
  return v == nullptr ? nullptr : v[0];
}

// The old text is freed before the new one is read, so `text` must not point into *field. After a
// memory failure the field is NULL, not the old text.
Take Copy_Text(char** field, const char* text, const char* source, const char* var) {
  std::free(*field);
  *field = nullptr;
  // Clearing counts as done, not as Take_None: the field did change.
  if (text == nullptr) return Take_Done;
  char* copy = strdup(text);
  if (copy == nullptr) {
    Error_Memory(Memory_Call::Strdup, __LINE__, source, var, 0, 0);
    return Take_Memory;
  }
  // Trimming works on the copy because the source is const. A text of blanks only ends up empty
  // and is freed, which leaves the field NULL.
  Str_Strip_Spaces(copy);
  if (copy[0] == '\0') {
    std::free(copy);
    return Take_Done;
  }
  *field = copy;
  return Take_Done;
}

// An element without a value keeps the old text, whereas a null text given to Copy_Text clears it.
Take Set_Text(char** field, const DICOM_List* element, const char* source, const char* var) {
  const char* text = First_Str(element, 0);
  if (text == nullptr) return Take_None;
  return Copy_Text(field, text, source, var);
}

Take Set_Date(Kestrovane_Date* field, const DICOM_List* element) {
  const Kestrovane_Date* d = NEMA_Value_Date(element, 0, nullptr);
  if (d == nullptr) return Take_None;
  Date_Copy(field, d);
  return Take_Done;
}

Take Set_Time(Kestrovane_Time* field, const DICOM_List* element) {
  const Kestrovane_Time* t = NEMA_Value_Time(element, 0, nullptr);
  if (t == nullptr) return Take_None;
  Time_Copy(field, t);
  return Take_Done;
}

Take Set_Name(Kestrovane_Name* field, const DICOM_List* element, const char* source,
              const char* var) {
  const Kestrovane_Name* n = NEMA_Value_Name(element, 0, nullptr);
  if (n == nullptr) return Take_None;
  // A result of 0 is a memory failure only when the source name is set; for an unset name it is
  // accepted as done.
  if (Name_Copy(field, n) == 0 && n->set) {
    Error_Memory(Memory_Call::Strdup, __LINE__, source, var, 0, 0);
    return Take_Memory;
  }
  return Take_Done;
}

int Depth(const DICOM_Root* root) { return root ? DICOM_Attribute_Sequence_Querry(root) : 0; }

// Depth is 0 for a null root or outside any sequence, so the range test then refuses every level.
bool Sequence_Is(const DICOM_Root* root, int level, uint16_t group, uint16_t element) {
  uint16_t g = 0, e = 0;
  if (root == nullptr || level < 0 || level >= Depth(root)) return false;
  if (DICOM_Attribute_Sequence_Get(root, level, &g, &e) == 0) return false;
  return g == group && e == element;
}

// Outside any sequence this asks for level -1, which Sequence_Is answers with false.
bool Innermost_Is(const DICOM_Root* root, uint16_t group, uint16_t element) {
  return Sequence_Is(root, Depth(root) - 1, group, element);
}

// Looks at all levels, not just the innermost, so a public sequence nested in a private one still
// counts. A level that cannot be read is skipped.
bool In_Private_Sequence(const DICOM_Root* root) {
  for (int level = 0; level < Depth(root); ++level) {
    uint16_t g = 0, e = 0;
    if (DICOM_Attribute_Sequence_Get(root, level, &g, &e) != 0 && (g & 1) != 0) return true;
  }
  return false;
}

// Levels count from 0 here but from 1 in the item query, hence the added one.
int Item_Of(const DICOM_Root* root, int level) {
  if (root == nullptr || level < 0 || level >= Depth(root)) return -1;
  return DICOM_Attribute_Item_Querry(root, level + 1);
}

Kest_Image** Walk(Message_Owner window, DICOM_Root* root, DICOM_List* element, Kest_Image** list) {
  if (element->nb_items == 0 || element->items == nullptr) return list;
  return NEMA_Parse_Items(window, root, element, list);
}

// --- Arrays ---------------------------------------------------------------

namespace {

// Lengths of the arrays allocated on this thread, most recent first to be
// overwritten. A length found here only decides which entries are zeroed
// inside a block just (re)allocated, so a forgotten one costs values, never
// bounds.
struct Known {
  // Null marks an unused slot.
  const void* block = nullptr;
  std::size_t bytes = 0;
};
constexpr int Known_Max = 256;
// Per-thread cache. Key: the block's address. Invalidated: forgotten when
// Grow moves a block or Drop frees it; overwritten oldest first. A block
// freed elsewhere (a record's arrays go with the record, perhaps on another
// thread) leaves its length behind: an array later put at that address is
// grown to at least that length and zeroed only beyond it, which may cost
// values, never bounds. Test: tests/imgconv/dicom/test_group_grow.cpp.
thread_local Known known[Known_Max];
// The slot that the next new address takes. After 256 new addresses it wraps to 0, and the oldest
// entry is overwritten.
thread_local int known_next = 0;

// A null address is refused first; otherwise it would match any unused slot.
Known* Find(const void* block) {
  if (block == nullptr) return nullptr;
  for (Known& k : known)
    if (k.block == block) return &k;
  return nullptr;
}

// A known address is updated in place, so that an address holds one slot at most and Find cannot
// meet an older length for it.
void Remember(const void* block, std::size_t bytes) {
  Known* k = Find(block);
  if (k == nullptr) {
    k = &known[known_next];
    known_next = (known_next + 1) % Known_Max;
  }
  k->block = block;
  k->bytes = bytes;
}

void Forget(const void* block) {
  if (Known* k = Find(block)) *k = Known{};
}

}  // namespace

// With 4-byte entries, a remembered 24 bytes and 10 entries wanted, the block is reallocated to 40
// bytes and the 16 bytes from offset 24 are zeroed. The stored values stay, but the block may
// move, so pointers into the old one must not be kept.
bool Grow(void** array, std::size_t size, std::size_t entries, std::size_t had,
          const char* source, const char* var, int report) {
  // A realloc to 0 bytes may free the block or answer null, so at least one entry is asked for.
  if (entries == 0) entries = 1;
  std::size_t bytes = size * entries;
  std::size_t old = 0;
  if (*array != nullptr) {
    // A remembered length is never trusted to skip the reallocation: the
    // block is reallocated to at least that length, so a stale entry can
    // only leave entries unzeroed, never make a write run past the block.
    if (const Known* k = Find(*array)) {
      // A smaller request does not shrink the block: with 40 bytes remembered and 24 wanted, it
      // stays at 40 and nothing is zeroed.
      old = k->bytes;
      if (old > bytes) bytes = old;
    } else {
      // For a block with no remembered length the caller's `had` is the only measure. If it
      // already covers the request, the block is left alone and not remembered.
      old = size * had;
      if (old >= bytes) return true;
    }
  }
  // When realloc fails the old block stays valid and *array still points to it, so the record
  // keeps its values and its ownership.
  void* grown = std::realloc(*array, bytes);
  if (grown == nullptr) {
    const Memory_Call call = report >= 0 ? static_cast<Memory_Call>(report)
                             : *array == nullptr ? Memory_Call::Calloc
                                                 : Memory_Call::Realloc;
    Error_Memory(call, __LINE__, source, var, static_cast<long long>(entries),
                 static_cast<long long>(size));
    return false;
  }
  // The old address is dropped from the cache before the new one is entered, since the allocator
  // may hand the old one out again.
  if (*array != nullptr) Forget(*array);
  // For a new array `old` is 0, so the whole block is zeroed.
  std::memset(static_cast<char*>(grown) + old, 0, bytes - old);
  *array = grown;
  Remember(grown, bytes);
  return true;
}

// The length is forgotten along with the block, so that a later array at the same address does not
// inherit it. A null array passes through harmlessly.
void Drop(void** array) {
  Forget(*array);
  std::free(*array);
  *array = nullptr;
}

// Call it once res_z and res_t hold their new values, as the new length is taken from the record;
// `had` is the number of images before the change.
bool Fit_Per_Image(Kest_Image* r, std::size_t had, const char* source) {
  const std::size_t n = Kest_Per_Image(*r);
  bool ok = true;
// Arrays that are null stay null. After the first failure the remaining fields are skipped, so
// some arrays may be longer than others, but none is shorter than before.
#define NEMA_FIT_IMAGE(field) \
  if (ok && r->field != nullptr) ok = Grow(&r->field, n, had, source, "ima->" #field);
  KEST_IMAGE_PER_IMAGE_ARRAYS(NEMA_FIT_IMAGE)
#undef NEMA_FIT_IMAGE
  return ok;
}

// The record must already hold the new count, as the lengths are read from it. If nb_phases went
// from 2 to 4, `had` is 2 and each existing phase array gets two zeroed entries.
bool Fit_Count(Kest_Image* r, Count count, std::size_t had, const char* source) {
  bool ok = true;
  // Generic over the element type, so that Grow takes the entry size from each array. Once one
  // call fails, the later ones do nothing.
  auto fit = [&](auto** array, std::size_t n, const char* var) {
    if (ok && *array != nullptr) ok = Grow(array, n, had, source, var);
  };
  auto& nm = r->g4.nm;
  switch (count) {
    case Count::Energy_Windows:
      fit(&nm.energy_window_lower_limit, nm.nb_energy_windows, "ima->g4.nm.energy_window_lower_limit");
      fit(&nm.energy_window_upper_limit, nm.nb_energy_windows, "ima->g4.nm.energy_window_upper_limit");
      fit(&nm.energy_window_name, nm.nb_energy_windows, "ima->g4.nm.energy_window_name");
      break;
    case Count::Phases:
      fit(&nm.nb_frame_in_phases, nm.nb_phases, "ima->g4.nm.nb_frame_in_phases");
      fit(&nm.phase_delay, nm.nb_phases, "ima->g4.nm.phase_delay");
      fit(&nm.frame_duration, nm.nb_phases, "ima->g4.nm.frame_duration");
      fit(&nm.phase_pause, nm.nb_phases, "ima->g4.nm.phase_pause");
      break;
    case Count::Rotations:
      fit(&nm.start_angle, nm.nb_rotations, "ima->g4.nm.start_angle");
      fit(&nm.scan_arc, nm.nb_rotations, "ima->g4.nm.scan_arc");
      fit(&nm.angular_step, nm.nb_rotations, "ima->g4.nm.angular_step");
      fit(&nm.table_pos, nm.nb_rotations, "ima->g4.nm.table_pos");
      fit(&nm.table_height, nm.nb_rotations, "ima->g4.nm.table_height");
      fit(&nm.nb_frame_in_rotation, nm.nb_rotations, "ima->g4.nm.nb_frame_in_rotation");
      break;
    case Count::RR_Intervals:
      fit(&nm.nominal_interval, nm.nb_RR_intervals, "ima->g4.nm.nominal_interval");
      fit(&nm.frame_time, nm.nb_RR_intervals, "ima->g4.nm.frame_time");
      fit(&nm.low_RR_value, nm.nb_RR_intervals, "ima->g4.nm.low_RR_value");
      fit(&nm.high_RR_value, nm.nb_RR_intervals, "ima->g4.nm.high_RR_value");
      fit(&nm.interval_acquired, nm.nb_RR_intervals, "ima->g4.nm.interval_acquired");
      fit(&nm.interval_rejected, nm.nb_RR_intervals, "ima->g4.nm.interval_rejected");
      break;
    case Count::Time_Slots:
      fit(&nm.time_slot_time, nm.nb_time_slots, "ima->g4.nm.time_slot_time");
      break;
    // These two arrays and their count sit in g1, not in the nm block used by the other cases.
    case Count::Dimension_Index:
      fit(&r->g1.dimension_index_pt, r->g1.nb_dimension_index, "ima->g1.dimension_index_pt");
      fit(&r->g1.dimension_index_val, r->g1.nb_dimension_index, "ima->g1.dimension_index_val");
      break;
  }
  return ok;
}

}  // namespace nema_group
