// The headset volume mode's change handler (Ctrl_Update): what the host's
// broadcasts and the mode's own calls ask of the panel and the workers.
#include <cstdint>

#include "core/gpu_volume/cuda_vars.h"
#include "core/model/broadcast.h"
#include "core/model/change_words.h"
#include "core/model/pipeline_words.h"
#include "core/model/shared_word.h"
#include "core/view/window_changes.h"
#include "gpu/dispatch/update_dispatch.h"
#include "support/utilcore/messages.h"
#include "vr/modes/common/vr_request.h"
#include "vr/modes/volume/volume_frame.h"
#include "vr/modes/volume/volume_state.h"
#include "vr/modes/volume/volume_texts.h"

namespace volume_vr {

namespace {

// What a change of the 2D tree asks the refresh worker for: the group
// again, filtered, thresholded, clipped, and its gradient.
constexpr Dispatch_Word Group_Refresh = CUDA_UPDATE_LOAD | CUDA_UPDATE_FILTER | CUDA_UPDATE_THRESHOLD |
                                        CUDA_UPDATE_CLIP_TAG | CUDA_UPDATE_CLIP_GLI | CUDA_UPDATE_GRADIENT;

}  // namespace

int Ctrl_Update(std::uint64_t bits) {
  if (Open_State == 0) return 1;
  Error_Fct(hwnd, Level_Trace_3, volume_texts::Trace_Update, static_cast<unsigned long long>(bits));
  const Update_Word w(bits);
  if (w.Meets(UPDATE_HANDEDNESS)) Panel_Select();
  if (w.Meets(UPDATE_DISPLAY_GLI)) Request().Set(vr_request::Refresh);
  if ((w.Meets(UPDATE_TREE) || w.Meets(UPDATE_SELECTION)) && w.Meets(UPDATE_2D)) {
    (void)Fct_Cuda_Group();
    Request_Refresh(vr_request::Refresh, Group_Refresh.bits);
  }
  if ((bits & Own_Bit) != 0) {
    if ((bits & Own_Redraw) != 0) (void)Fct_Redraw(REDRAW_3D_WINDOWS, nullptr, nullptr, nullptr);
    if ((bits & Own_Cuda_Flag) != 0)
      if (std::uint32_t* flag = cuda_vars::flag.Get()) (void)Shared_Set_Bits(flag, CUDA_FLAG_VBO_VERTEX.bits);
    if ((bits & Own_Preview) != 0) Panel_Preview();
    if ((bits & Own_Config) != 0) Panel_Config();
  }
  return 1;
}

}  // namespace volume_vr
