#include "plugins/modes/common/mode_apply.h"

#include <cstdlib>

#include "core/gpu_volume/undo_voxel.h"
#include "core/model/undo_ring.h"
#include "gpu/update_dispatch.h"
#include "support/utilcore/strings.h"

namespace mode_frame {

int Apply_Labels(int (*reset)(), std::uint32_t code, const char* undo_format) {
  // The snapshot comes before the reset: started after it, the cleared
  // marks would already be its "before" and undo could not bring them back.
  const bool undo = Undo_Test() != 0;
  if (undo) (void)Undo_Voxel_Start_TAG();
  if (reset != nullptr) (void)reset();
  (void)Fct_Cuda_Dispatch(code);
  if (!undo) return 0;
  Undo_Cuda_TAG* record = Undo_Voxel_Stop_TAG();
  if (record == nullptr) return 0;
  const long long bytes = (long long)(record[0].index + 1) * (long long)sizeof(Undo_Cuda_TAG);
  if (Undo_Save_Command(UNDO_KIND_CUDA_TAG, record, undo_format, Int_2_Byte(bytes)) == 1) return 1;
  std::free(record);
  return 0;
}

}  // namespace mode_frame
