// The step's own timing trace, on while Flag_Trace is 2 or more: a line
// per sub-step at level 13 ("%-36s %7.2f ms", the device time since the
// previous mark) and the whole call at level 12 ("%-40s %7.2f ms"). The
// mark is set again after every time the step gave the GPU lock up, so the
// wait for the lock is not counted in a sub-step.
#pragma once

class VR_Edit_Trace {
 public:
  VR_Edit_Trace();
  ~VR_Edit_Trace();
  VR_Edit_Trace(const VR_Edit_Trace&) = delete;
  VR_Edit_Trace& operator=(const VR_Edit_Trace&) = delete;

  // [holding the GPU lock] Traces the time since the last mark; sets the mark.
  void Step(const char* label);
  // [holding the GPU lock] Sets the mark without a line (after a yield).
  void Reset();
  // [holding the GPU lock] Traces the time since construction.
  void End(const char* label);

 private:
  bool on_ = false;
  void* begin_ = nullptr;
  void* mark_ = nullptr;
  void* now_ = nullptr;
};
