/*
 * Measures device time with three CUDA events recorded on the default stream: a start, a movable
 * mark and a reading. Each reading blocks the CPU until earlier work on that stream has finished,
 * so tracing can slow the step. While on_ is false nothing is recorded.
 */
#include "vr/modes/sculpt/kernels/vr_edit_trace.h"

#include <initializer_list>

#include "platform/device/device_runtime.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/util_hooks.h"

namespace {

float Elapsed(void* from, void* to) {
  float ms = 0.0f;
  auto a = static_cast<cudaEvent_t>(from), b = static_cast<cudaEvent_t>(to);
  if (cudaEventRecord(b, nullptr) != cudaSuccess || cudaEventSynchronize(b) != cudaSuccess ||
      cudaEventElapsedTime(&ms, a, b) != cudaSuccess)
    return 0.0f;
  return ms;
}

}  // namespace

VR_Edit_Trace::VR_Edit_Trace() {
  if (Flag_Trace < 2) return;
  cudaEvent_t e[3] = {};
  for (auto& x : e) {
    if (cudaEventCreate(&x) != cudaSuccess) {
      // Slots not yet created are still null from the initializer, so only real events are
      // destroyed.
      for (auto y : e)
        if (y != nullptr) (void)cudaEventDestroy(y);
      return;
    }
  }
  begin_ = e[0], mark_ = e[1], now_ = e[2], on_ = true;
  (void)cudaEventRecord(e[0], nullptr);
  (void)cudaEventRecord(e[1], nullptr);
}

VR_Edit_Trace::~VR_Edit_Trace() {
  for (void* e : {begin_, mark_, now_})
    if (e != nullptr) (void)cudaEventDestroy(static_cast<cudaEvent_t>(e));
}

void VR_Edit_Trace::Step(const char* label) {
  if (!on_) return;
  const float ms = Elapsed(mark_, now_);
  Error_Fct(hwnd, Level_Trace_2, "%-36s %7.2f ms", label, static_cast<double>(ms));
  Reset();
}

void VR_Edit_Trace::Reset() {
  if (on_) (void)cudaEventRecord(static_cast<cudaEvent_t>(mark_), nullptr);
}

void VR_Edit_Trace::End(const char* label) {
  if (!on_) return;
  // begin_ is never recorded again, so waits that Reset drops from sub-steps count here.
  const float ms = Elapsed(begin_, now_);
  Error_Fct(hwnd, Level_Trace_1, "%-40s %7.2f ms", label, static_cast<double>(ms));
}
