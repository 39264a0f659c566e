// One record per thread: a worker's failure never replaces the failure the
// GUI thread is about to read with ovr_GetLastErrorInfo.
#include "platform/headset/headset_error.h"

#include <cstdio>

#include "platform/headset/headset.h"

namespace {

// Per thread, not a cache: the last failure of this thread's calls, as the
// runtime keeps it.
thread_local Headset_Error_Info last_error = {HEADSET_SUCCESS, ""};

}  // namespace

namespace headset {

int Set_Error(int code, const char* text) {
  last_error.result = code;
  std::snprintf(last_error.text, sizeof last_error.text, "%s", text != nullptr ? text : "");
  return code;
}

int Last_Code() { return last_error.result; }

}  // namespace headset

extern "C" void ovr_GetLastErrorInfo(Headset_Error_Info* info) {
  if (info != nullptr) *info = last_error;
}
