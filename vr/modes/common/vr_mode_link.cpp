/*
 * Keeps one set of mode links in a function-local static and forwards the shared pages' calls
 * through it, testing each pointer before the call.
 */
#include "vr/modes/common/vr_mode_link.h"

namespace vr_link {

namespace {
Mode& Links() {
  static Mode links;
  return links;
}
}  // namespace

void Install(const Mode& mode) { Links() = mode; }

Headset_Session* Session() { return Links().session != nullptr ? Links().session() : nullptr; }

void Request(std::uint32_t request, std::uint32_t stages) {
  if (Links().request != nullptr) Links().request(request, stages);
}

void Changed() {
  if (Links().ctrl_update != nullptr) (void)Links().ctrl_update(Config_Changed);
}

}  // namespace vr_link
