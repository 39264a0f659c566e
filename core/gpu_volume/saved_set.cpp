#include "core/gpu_volume/saved_set.h"

#include <cstdio>

#include "imgconv/core/kest_image.h"

bool Saved_Set_Names_Of(const Kest_Image* record, int siblings, Saved_Set_Names* out) {
  if (record == nullptr || out == nullptr || record->input == nullptr || record->input[0] == 0) return false;
  out->base = record->input;
  if (siblings > 1) {
    char tail[48];
    std::snprintf(tail, sizeof tail, ".%03d.%03d", static_cast<int>(record->g1.series_num),
                  static_cast<int>(record->g1.acquisition_num));
    out->base += tail;
  }
  out->script = out->base + ".scp";
  out->gli = out->base + ".gli";
  out->tag = out->base + ".tag";
  return true;
}
