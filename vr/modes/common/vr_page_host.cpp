/*
 * Holds one mode's request word and change handler, and drops a page's call when the pointer it
 * needs is null.
 */
#include "vr/modes/common/vr_page_host.h"

namespace vr_page_host {

namespace {
Host installed;
}  // namespace

void Install(const Host& host) { installed = host; }

void Request_Set(std::uint32_t bits) {
  if (installed.request != nullptr) installed.request->Set(bits);
}

void Update(std::uint64_t bits) {
  if (installed.ctrl_update != nullptr) (void)installed.ctrl_update(bits);
}

}  // namespace vr_page_host
