// Shared steps of the standard group parsers (groups 0008 to 5200): taking
// first values, the text rule, the sequence cursor questions, and arrays of
// the record that must stay at least as long as the counts the record's copy
// and release trust (image_fields.h).
//
// Internal to imgconv/dicom. [any thread, one record list per thread]
#pragma once

#include <cstddef>
#include <cstdint>

#include "imgconv/core/image_fields.h"
#include "imgconv/core/kest_image.h"
#include "imgconv/dicom/nema_parsers.h"
#include "support/dicomlib/lists.h"

namespace nema_group {

// Outcome of a value step.
enum Take : int {
  Take_Memory = -1,  // a memory failure was reported: the parser answers NULL
  Take_None = 0,     // no usable value: nothing stored, nothing marked
  Take_Done = 1,     // stored (or cleared, for texts that trim to nothing)
};

// First value of an element, read as `vr` (0: its own VR). False when there is none.
bool First_Float(const DICOM_List* element, uint16_t vr, float* value);
bool First_Int(const DICOM_List* element, uint16_t vr, int32_t* value);
// First text value (padding removed), NULL when there is none. The text lives
// in dicomlib's answer ring of the calling thread.
const char* First_Str(const DICOM_List* element, uint16_t vr);

// The text rule: the old text of *field is freed and set NULL; the first
// value, trimmed, is copied in when not empty. `source` and `var` name the
// memory report ("ima->g4.station").
Take Set_Text(char** field, const DICOM_List* element, const char* source, const char* var);
// The same for a text the parser already holds (NULL or empty clears).
Take Copy_Text(char** field, const char* text, const char* source, const char* var);
// Dates, times and person names of the first value, copied into the record.
Take Set_Date(Kestrovane_Date* field, const DICOM_List* element);
Take Set_Time(Kestrovane_Time* field, const DICOM_List* element);
Take Set_Name(Kestrovane_Name* field, const DICOM_List* element, const char* source,
              const char* var);

inline void Mark(DICOM_List* element, uint16_t bits) { element->flag |= bits; }

// Sequence cursor questions.
// Depth of the walk (0 outside any sequence).
int Depth(const DICOM_Root* root);
// Whether the sequence at `level` (0 the outermost) is (group, element).
bool Sequence_Is(const DICOM_Root* root, int level, uint16_t group, uint16_t element);
// Whether the innermost sequence is (group, element).
bool Innermost_Is(const DICOM_Root* root, uint16_t group, uint16_t element);
// Whether any sequence of the walk is a private one (an odd group).
bool In_Private_Sequence(const DICOM_Root* root);
// Index from 0 of the current item of the sequence at `level` (0 the
// outermost); -1 before its first item or out of range.
int Item_Of(const DICOM_Root* root, int level);

// Walks the items of a sequence element when it has any (the nested-sequence
// rule); answers `list` unchanged for an element without items.
Kest_Image** Walk(Message_Owner window, DICOM_Root* root, DICOM_List* element, Kest_Image** list);

// Arrays. Every array the parsers allocate is zeroed; its length is
// remembered on the calling thread so that growing it keeps what was stored.
// An array the parsers did not allocate is taken to hold `had` entries.
// Grows (or allocates) *array to at least `entries` entries of `size` bytes,
// the new entries zeroed. False after a memory report naming `source`, `var`.
// `report` names the call in the memory report (Memory_Call of
// memory_error.h as an int); -1: calloc for a new array, realloc otherwise.
bool Grow(void** array, std::size_t size, std::size_t entries, std::size_t had,
          const char* source, const char* var, int report = -1);
template <typename T>
bool Grow(T** array, std::size_t entries, std::size_t had, const char* source, const char* var,
          int report = -1) {
  void* p = *array;
  const bool ok = Grow(&p, sizeof(T), entries, had, source, var, report);
  *array = static_cast<T*>(p);
  return ok;
}
// Frees an array (and forgets its length); *array becomes NULL.
void Drop(void** array);
template <typename T>
void Drop(T** array) {
  void* p = *array;
  Drop(&p);
  *array = nullptr;
}

// After `res_z` or `res_t` of the record changed from `had` images: every
// per-image array that exists is grown to res_z × res_t entries. False after
// a memory report.
bool Fit_Per_Image(Kest_Image* record, std::size_t had, const char* source);

// The counts that size arrays of the record (image_fields.h).
enum class Count { Energy_Windows, Phases, Rotations, RR_Intervals, Time_Slots, Dimension_Index };
// After a count changed from `had`: the arrays it counts that exist are grown
// to it. False after a memory report.
bool Fit_Count(Kest_Image* record, Count count, std::size_t had, const char* source);

}  // namespace nema_group
