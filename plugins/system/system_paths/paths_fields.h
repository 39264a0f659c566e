// The geometry and rescale fields the file module edits: the five
// sub-commands, their argument counts and usage lines, the reading of their
// values and the edit of one image record.
#pragma once

#include "imgconv/core/kest_image.h"

namespace paths_fields {

enum Field_Kind : int { Dim, D_H, D_V, Org, Rescale };

struct Field_Edit {
  const char* word;   // compared on its first 3 letters without regard to case
  Field_Kind kind;
  int min_args;       // whole line: template, sub-command, values
  int max_args;
  const char* usage;  // shown on a wrong count
};

// [any thread] The sub-command named by `arg`, or NULL when it is none of
// the five (also for NULL).
const Field_Edit* Find(const char* arg);

// [any thread] Reads a value: the whole text must be a finite number. False
// (nothing written) otherwise.
bool Value_Read(const char* text, float* value);

// [one thread per record] Writes `values` (3 for the directions and dim,
// x y z t for org, slope and intercept for rescale) into the record. A 0
// keeps its field, except the intercept, which is always written; the slope
// is written only when it is not 0. Geometry edits rebuild the record's
// matrices so the new geometry is what the frames convert with.
void Apply(const Field_Edit& edit, const float values[4], Kest_Image* record);

}  // namespace paths_fields
