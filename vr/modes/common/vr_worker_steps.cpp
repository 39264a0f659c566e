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
#include "plugins/modes/common/mode_workers.h"
#include "support/utilcore/error_text.h"
#include "support/utilcore/matrix4x4.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/strings.h"
#include "vr/modes/common/vr_request.h"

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

bool Take_Pass(mode_frame::Workers& self, std::uint32_t mask, Pass_Take* take) {
  if (!Tool_Pose_Take(&take->at)) return false;
  take->flags = self.Take(mask);
  // The press and the release places stand for the hand's place now.
  take->has_press = (take->flags & vr_request::Stroke_Start) != 0 && Stroke_Pose_Take(false, &take->press);
  if ((take->flags & vr_request::Stroke_End) != 0) (void)Stroke_Pose_Take(true, &take->at);
  return true;
}

Brush_Kind Brush_Kind_Of(std::uint32_t flags) {
  if ((flags & vr_request::Restore) != 0) return Brush_Kind::Restore;
  if ((flags & vr_request::Paint) != 0) return Brush_Kind::Paint;
  if ((flags & vr_request::Preview) != 0) return Brush_Kind::Preview;
  return Brush_Kind::None;
}

Pass_Brushes Stroke_Path::Pass(const Pass_Take& take, const Window_Record* view) {
  Pass_Brushes out;
  const bool start = (take.flags & vr_request::Stroke_Start) != 0;
  const bool end = (take.flags & vr_request::Stroke_End) != 0;
  if (view == nullptr) {
    // No view to place the brush in: the stroke's ends still count.
    if (start || end) End();
    return out;
  }
  if (start) {
    const Matrix_4x4 press = Brush_In_Volume(take.press.tool, take.press.grab, take.press.place, *view);
    Start(take.has_press ? &press : nullptr);
  }
  const Brush_Kind kind = Brush_Kind_Of(take.flags);
  if (kind == Brush_Kind::Preview && !mode_frame::Preview_On()) {
    if (end) End();
    return out;
  }
  if (kind != Brush_Kind::None) {
    out.kind = kind;
    const Matrix_4x4 to = Brush_In_Volume(take.at.tool, take.at.grab, take.at.place, *view);
    if (kind == Brush_Kind::Preview) {
      out.at.push_back(to);
    } else {
      const int n = Brushes(to);
      out.at.reserve(std::size_t(n));
      for (int i = 1; i <= n; ++i) out.at.push_back(Brush(to, i, n));
      Reached(to);
    }
  }
  if (end) End();
  return out;
}

int Stroke_Path::Brushes(const Matrix_4x4& to) const {
  if (!has_last_) return 1;
  const double radius = std::hypot(to[0][0], to[0][1], to[0][2]);
  const double d = std::hypot(to[3][0] - last_[0], to[3][1] - last_[1], to[3][2] - last_[2]);
  int steps = 1;
  if (radius > 0.0 && d > 0.5 * radius) steps = int(std::min<double>(Max_Brushes, std::ceil(d / (0.5 * radius))));
  // A press place not brushed yet comes first, unless the step is on it.
  return last_brushed_ || !(d > 0.0) ? steps : steps + 1;  // NaN: `to` alone
}

Matrix_4x4 Stroke_Path::Brush(const Matrix_4x4& to, int i, int n) const {
  Matrix_4x4 m = to;
  if (!has_last_ || n <= 1 || i >= n) return m;
  const int segments = last_brushed_ ? n : n - 1;
  const double t = double(last_brushed_ ? i : i - 1) / double(segments);
  for (int k = 0; k < 3; ++k) m[3][k] = last_[k] + t * (to[3][k] - last_[k]);
  return m;
}

void Stroke_Path::Start(const Matrix_4x4* press) {
  has_last_ = press != nullptr;
  last_brushed_ = press == nullptr;
  if (press != nullptr)
    for (int k = 0; k < 3; ++k) last_[k] = (*press)[3][k];
}

void Stroke_Path::Reached(const Matrix_4x4& to) {
  for (int k = 0; k < 3; ++k) last_[k] = to[3][k];
  has_last_ = true;
  last_brushed_ = true;
}

Vorlan_Window* First_Window() {
  Vorlan_Window** windows = v_windows.As<Vorlan_Window*>();
  return windows != nullptr ? Shared_Acquire(windows) : nullptr;
}

std::uint8_t Brush_Mode() { return std::uint8_t(cuda_vars::edit_mode.Load(0) & 0xFF); }

}  // namespace vr_scene
