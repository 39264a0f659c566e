/*
 * Turns a sub-command word and its number texts into an edit of one image record. Find picks the
 * row of Edits that gives the caller its argument limits, Value_Read converts each text, and Apply
 * writes the values according to the row's kind.
 */
#include "plugins/system/system_paths/paths_fields.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "imgconv/core/orientation.h"
#include "plugins/common/module_words.h"
#include "plugins/system/system_paths/paths_texts.h"
#include "support/utilcore/messages.h"

namespace paths_fields {

namespace {

constexpr Field_Edit Edits[] = {
    {"dim", Dim, 5, 5, paths_texts::Usage_Dim},
    {"d_h", D_H, 5, 5, paths_texts::Usage_D_H},
    {"d_v", D_V, 5, 5, paths_texts::Usage_D_V},
    {"org", Org, 5, 6, paths_texts::Usage_Org},
    {"rescale", Rescale, 4, 4, paths_texts::Usage_Rescale},
};

// x, y, z (and w when asked) of `target`; a 0 keeps the component.
void Keep_Zero(Vector_4* target, const float values[4], int count) {
  // For org given with three values, the caller's zero in the fourth place keeps w.
  float* parts[4] = {&target->x, &target->y, &target->z, &target->w};
  for (int i = 0; i < count; ++i)
    if (values[i] != 0.0f) *parts[i] = values[i];
}

}  // namespace

const Field_Edit* Find(const char* arg) {
  for (const Field_Edit& edit : Edits)
    if (module_words::Sub_Is(arg, edit.word, 3)) return &edit;
  return nullptr;
}

bool Value_Read(const char* text, float* value) {
  if (text == nullptr || *text == '\0') return false;
  char* end = nullptr;
  // strtof sets errno only on failure, so a stale ERANGE would reject a good number.
  errno = 0;
  const float read = std::strtof(text, &end);
  // Refuses text without a number, trailing characters as in "12mm", values out of float range,
  // and inf or nan.
  if (end == text || *end != '\0' || errno == ERANGE || !std::isfinite(read)) return false;
  *value = read;
  return true;
}

void Apply(const Field_Edit& edit, const float values[4], Kest_Image* record) {
  if (record == nullptr) return;
  switch (edit.kind) {
    case Dim: Keep_Zero(&record->g1.dim, values, 3); break;
    case D_H: Keep_Zero(&record->g1.orient_h, values, 3); break;
    case D_V: Keep_Zero(&record->g1.orient_v, values, 3); break;
    case Org: Keep_Zero(&record->g1.org, values, 4); break;
    // Returns before the matrix rebuild, since no geometry changes; "rescale 0 -1024" keeps the
    // slope and sets the intercept.
    case Rescale:
      if (values[0] != 0.0f) record->g2.rescale_slope = values[0];
      record->g2.rescale_intercept = values[1];
      return;
  }
  (void)Kest_Image_Header_Matrix(hwnd, record);
}

}  // namespace paths_fields
