#include "vr/modes/sculpt/kernels/vr_cleanup.h"

#include "core/model/window_record.h"
#include "gpu/dispatch/edit_cleanup.h"

std::uint32_t Cleanup_Locate(const Point_3D& origin, const Point_3D& dir) {
  // No window, no session to pick in: the numbers may belong to a volume
  // that is being closed.
  if (Window_List_Get(0) == nullptr) return 0;
  const float o[3] = {origin.x, origin.y, origin.z};
  const float d[3] = {dir.x, dir.y, dir.z};
  return Cleanup_Walk_Work(o, d, "Cleanup_Locate");
}
