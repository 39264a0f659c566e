/*
 * Runs one GPU stage over the label volume and keeps the open state of the modes that do so.
 * Apply_Labels puts the reset and the dispatch between the start and the stop of an undo snapshot,
 * then saves the resulting record as one command. The Stage functions change the open word and the
 * panel together, and dispatch new data only when the volume has lost its owner.
 */
#include "plugins/modes/common/mode_apply.h"

#include <cstdlib>

#include "core/gpu_volume/cuda_db.h"
#include "core/gpu_volume/undo_voxel.h"
#include "core/model/undo_ring.h"
#include "gpu/dispatch/update_dispatch.h"
#include "plugins/modes/common/mode_frame.h"
#include "support/utilcore/strings.h"

namespace mode_frame {

int Apply_Labels(int (*reset)(), Dispatch_Word code, const char* undo_format) {
  // The snapshot comes before the reset: started after it, the cleared
  // marks would already be its "before" and undo could not bring them back.
  const bool undo = Undo_Test() != 0;
  if (undo) (void)Undo_Voxel_Start_TAG();
  if (reset != nullptr) (void)reset();
  (void)Fct_Cuda_Dispatch(code);
  if (!undo) return 0;
  Undo_Cuda_TAG* record = Undo_Voxel_Stop_TAG();
  if (record == nullptr) return 0;
  // The payload is record[0].index + 1 records, so an index of 4 gives five times the record size.
  const long long bytes = (long long)(record[0].index + 1) * (long long)sizeof(Undo_Cuda_TAG);
  if (Undo_Save_Command(UNDO_KIND_CUDA_TAG, record, undo_format, Int_2_Byte(bytes)) == 1) return 1;
  // Reached only when the save did not answer 1, which leaves the record to be released here.
  std::free(record);
  return 0;
}

int Stage_Leave(tool_frame::Panel& p, bool ready, void (*deselect)()) {
  if (!ready || !p.Visible() || p.inside == 0) return 1;
  p.inside = 0;
  deselect();
  tool_frame::Show_Drawn(p);
  return 1;
}

int Stage_Open(std::uint32_t* open_state, tool_frame::Panel& p, int (*update)(std::uint64_t), std::uint64_t bits) {
  *open_state = Window_Style_Open();
  p.open = 1;
  Display_Changed();
  (void)update(bits);
  return 1;
}

int Stage_New_Data(std::uint64_t word) {
  const Update_Word w(word);
  if (!w.Meets(Stage_New_Data_Listens) || !w.Meets(UPDATE_2D) || !Cuda_Host_Owner_Lost()) return 0;
  (void)Fct_Cuda_Group();
  return Fct_Cuda_Dispatch(DISPATCH_NEW_DATA);
}

int Stage_Close(std::uint32_t* open_state, tool_frame::Panel& p) {
  *open_state = 0;
  p.open = 0;
  Display_Changed();
  return 1;
}

}  // namespace mode_frame
