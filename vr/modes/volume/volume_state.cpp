#include "vr/modes/volume/volume_state.h"

namespace volume_vr {

Settings Set;
Frame_State F;
std::uint32_t Open_State = 0;
Vorlan_2D* Group_At_Open = nullptr;
std::atomic<std::uint32_t> Pending_Dispatch{0};

mode_frame::Workers& Request() {
  static mode_frame::Workers workers;
  return workers;
}

void Request_Refresh(std::uint32_t request, std::uint32_t stages) {
  // The stages first: the refresh worker that wakes on the request bit
  // must find them.
  if (stages != 0) Pending_Dispatch.fetch_or(stages);
  if (request != 0) Request().Set(request);
}

}  // namespace volume_vr
