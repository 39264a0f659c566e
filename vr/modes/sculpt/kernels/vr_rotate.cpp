#include "vr/modes/sculpt/kernels/vr_rotate.h"

#include <cstdint>

#include "core/gpu_volume/cuda_db.h"
#include "core/model/shared_word.h"
#include "core/model/undo_ring.h"
#include "gpu/dispatch/edit_rotate.h"
#include "support/utilcore/matrix4x4.h"
#include "vr/modes/common/vr_vars.h"

int Rotate_Cuda_Compute(const Matrix_4x4& rotation) {
  float turn[16], back[16];
  (void)rotation.to_float(turn);
  (void)(!rotation).to_float(back);
  if (Rotate_Cuda_Resample(turn, back, Rotate_Budget::Free_Per_Axis) != 1) return 0;
  // Records and copies laid out for the old grid would be read voxel for
  // voxel in the new one.
  (void)Undo_Reset();
  Cuda_Car_Reset(nullptr);
  Cuda_Wrk_Reset(nullptr);
  (void)Cuda_Car_2_Sav(0);
  // The outside lines' planes lay in the old grid: they are switched off and
  // shown as suppressed.
  if (std::uint8_t* overlay = vr_vars::overlay.Get())
    (void)Shared_Change_Bits(overlay, vr_vars::Overlay_Outside, vr_vars::Overlay_Hide_Outside);
  return 1;
}
