// The owned name texts of numbered entries (labels, markers): a script's
// text replaces a slot's text with its quotes removed and cut to a fixed
// length; an empty text leaves the slot without a name.
#pragma once

namespace name_slots {

// Characters kept of a name text.
inline constexpr int Name_Max = 39;

// [script thread] Frees *slot and stores a heap copy of `text` (quotes
// removed, cut to Name_Max characters), or NULL for an empty text. 0 when
// the copy failed (reported with `source` and `var`; the slot is then NULL).
int Set(char** slot, const char* text, const char* source, const char* var);

}  // namespace name_slots
