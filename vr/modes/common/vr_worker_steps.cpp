#include "vr/modes/common/vr_worker_steps.h"

#include <cerrno>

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

Vorlan_Window* First_Window() {
  Vorlan_Window** windows = v_windows.As<Vorlan_Window*>();
  return windows != nullptr ? Shared_Acquire(windows) : nullptr;
}

std::uint8_t Brush_Mode() { return std::uint8_t(cuda_vars::edit_mode.Load(0) & 0xFF); }

}  // namespace vr_scene
