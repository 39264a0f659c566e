#include "vr/modes/sculpt/kernels/vr_rotate.h"

#include <cstdint>

#include "core/gpu_volume/cuda_db.h"
#include "core/model/model_variables.h"
#include "core/model/shared_word.h"
#include "core/model/undo_ring.h"
#include "gpu/dispatch/edit_rotate.h"
#include "plugin_api/names/vr_mode_names.h"
#include "support/utilcore/matrix4x4.h"

namespace {

Model_Variable v_vr_overlay(var_names::VR_OVERLAY);

}  // namespace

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
  if (auto* overlay = v_vr_overlay.As<std::uint8_t>())
    (void)Shared_Change_Bits(overlay, VR_Rotate_Overlay_Clear, VR_Rotate_Overlay_Set);
  return 1;
}
