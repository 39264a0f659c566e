#include "vr/modes/common/vr_worker_steps.h"

#include <algorithm>
#include <cerrno>
#include <cmath>

#include "core/gpu_volume/cuda_vars.h"
#include "core/model/model_variables.h"
#include "core/model/shared_word.h"
#include "core/model/window_record.h"
#include "platform/os/os_thread.h"
#include "plugin_api/names/system_viewport_names.h"
#include "support/utilcore/error_text.h"
#include "support/utilcore/matrix4x4.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/strings.h"

namespace vr_scene {

namespace {

Model_Variable v_windows(var_names::WINDOW_PT);

}  // namespace

void Worker_Start(const char* name, int priority, const char* unit, int line) {
  if (Os_Thread_Priority_Set(priority) == 0) {
    const int code = errno;
    Error_Fct(hwnd, Level_Trace, "file:%s line:%d", unit, line);
    Error_Fct(hwnd, Level_Warning, STYLE_BOLD STYLE_YELLOW "WARINIG:" STYLE_BLACK " Unable to set priority");
    Error_Fct(hwnd, Level_Warning, "%s", Error_Windows(code));
  }
  Error_Fct(hwnd, Level_Trace, "%s: Starting (priority=%d)", name, Os_Thread_Priority_Get());
}

Matrix_4x4 Brush_In_Volume(const Matrix_4x4& tool, const Matrix_4x4& grab, const Matrix_4x4& place,
                           const Window_Record& view) {
  Matrix_4x4 m = tool * !grab * !place;
  const double extent = view.View_Extent > 0.0f ? view.View_Extent : 1.0;
  (void)m.scale(extent, extent, extent, COMBINE_POST);
  m = m * !view.View_Rotation;
  (void)m.translate(view.View_Centre.x, view.View_Centre.y, view.View_Centre.z, COMBINE_POST);
  return m;
}

int Stroke_Path::Brushes(const Matrix_4x4& to) const {
  if (!has_last_) return 1;
  const double radius = std::hypot(to[0][0], to[0][1], to[0][2]);
  const double d = std::hypot(to[3][0] - last_[0], to[3][1] - last_[1], to[3][2] - last_[2]);
  if (!(radius > 0.0) || !(d > 0.5 * radius)) return 1;  // NaN too
  return int(std::min<double>(Max_Brushes, std::ceil(d / (0.5 * radius))));
}

Matrix_4x4 Stroke_Path::Brush(const Matrix_4x4& to, int i, int n) const {
  Matrix_4x4 m = to;
  if (!has_last_ || n <= 1 || i >= n) return m;
  const double t = double(i) / double(n);
  for (int k = 0; k < 3; ++k) m[3][k] = last_[k] + t * (to[3][k] - last_[k]);
  return m;
}

void Stroke_Path::Reached(const Matrix_4x4& to) {
  for (int k = 0; k < 3; ++k) last_[k] = to[3][k];
  has_last_ = true;
}

Vorlan_Window* First_Window() {
  Vorlan_Window** windows = v_windows.As<Vorlan_Window*>();
  return windows != nullptr ? Shared_Acquire(windows) : nullptr;
}

std::uint8_t Brush_Mode() { return std::uint8_t(cuda_vars::edit_mode.Load(0) & 0xFF); }

}  // namespace vr_scene
