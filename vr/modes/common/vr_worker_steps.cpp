/*
 * Helpers for the headset modes' edit workers, which turn queued stroke marks and the drawn brush
 * into brush steps in volume coordinates. In a pass, Take_Pass copies the request bits and pose,
 * then Brush_Pass runs the marks before it considers a preview. When a session ends, Brush_Left
 * drains the queue and Take_Left hands over the box still waiting for a refresh. The mode's region
 * guards the pose, request bits and dirty boxes.
 */
#include "vr/modes/common/vr_worker_steps.h"

#include <cerrno>
#include <chrono>
#include <thread>

#include "core/gpu_volume/cuda_db.h"
#include "core/gpu_volume/cuda_vars.h"
#include "core/model/model_variables.h"
#include "core/model/shared_word.h"
#include "core/model/window_record.h"
#include "gpu/access/access_hold.h"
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

constexpr char Left_Unbrushed[] = "VR: %d brush places of the last stroke were not applied: the volume stayed busy as the session ended";

}  // namespace

void Worker_Start(const char* name, int priority, const char* unit, int line) {
  if (Os_Thread_Priority_Set(priority) == 0) {
    // Saved before the first message, since a later call may overwrite errno.
    const int code = errno;
    Error_Fct(hwnd, Level_Trace, "file:%s line:%d", unit, line);
    Error_Fct(hwnd, Level_Warning, STYLE_BOLD STYLE_YELLOW "WARINIG:" STYLE_BLACK " Unable to set priority");
    Error_Fct(hwnd, Level_Warning, "%s", Error_Windows(code));
  }
  // The priority is read back, so after a refusal the trace shows the one in force, and the worker
  // runs on.
  Error_Fct(hwnd, Level_Trace, "%s: Starting (priority=%d)", name, Os_Thread_Priority_Get());
}

Matrix_4x4 Brush_In_Volume(const Matrix_4x4& tool, const Matrix_4x4& grab, const Matrix_4x4& place,
                           const Window_Record& view) {
  Matrix_4x4 m = tool * !grab * !place;
  // An extent of zero or less counts as 1, which keeps the scale from collapsing or mirroring the
  // brush.
  const double extent = view.View_Extent > 0.0f ? view.View_Extent : 1.0;
  (void)m.scale(extent, extent, extent, COMBINE_POST);
  m = m * !view.View_Rotation;
  (void)m.translate(view.View_Centre.x, view.View_Centre.y, view.View_Centre.z, COMBINE_POST);
  return m;
}

void Take_Pass(mode_frame::Workers& self, std::uint32_t mask, Pass_Take* take) {
  take->fresh = Tool_Pose_Take(&take->at);
  take->flags = self.Take(mask);
}

bool Brush_Pass(Stroke_Path& path, const Pass_Take& take, Stroke_Steps& steps) {
  const Window_Record* view = Window_Record_Of(First_Window());
  if (!path.Run(Stroke_Marks(), view, steps)) return false;
  // A preview only between strokes, with the brush in sight: during a
  // stroke the marks are the brush.
  if ((take.flags & vr_request::Preview) == 0 || !take.fresh || path.Open() || !mode_frame::Preview_On() ||
      view == nullptr)
    return true;
  (void)steps.Brush(Brush_In_Volume(take.at.tool, take.at.grab, take.at.place, *view), Brush_Kind::Preview,
                    cuda_vars::Edit_Brush_Now());
  // The preview's result is dropped: only a stroke mark that could not be applied makes the pass
  // answer false.
  return true;
}

int Brush_Left(Stroke_Path& path, Stroke_Steps& steps, std::chrono::milliseconds patience) {
  Stroke_Queue& marks = Stroke_Marks();
  const Window_Record* view = Window_Record_Of(First_Window());
  const auto limit = std::chrono::steady_clock::now() + patience;
  while (!marks.Empty()) {
    // The time limit is looked at only after a failed run, so progress is never cut short and even
    // a patience of 0 gets one try.
    if (path.Run(marks, view, steps)) continue;
    if (std::chrono::steady_clock::now() >= limit) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const int left = marks.Size();
  if (left > 0) Error_Fct(hwnd, Level_Warning, Left_Unbrushed, left);
  return left;
}

void Refresh_Car_Box(const Region_3D& box, const char* gpu_label) {
  Access_Cuda_Hold gpu_hold(gpu_label);
  const Region_3D car = Cuda_Wrk_2_Car(box);
  if (Region_3D* refresh = cuda_vars::refresh_car.Get()) *refresh = car;
}

bool Take_Left(Dirty_Regions* dirty, const char* who, const char* gpu_label, std::uint8_t* changed) {
  Region_3D box;
  {
    mode_frame::Region::Hold hold(Vr_Region(), who);
    if (!hold.Held()) return false;
    // Take empties just the box that becomes current; the reset after it also clears the one taken
    // and sets the index back to 0.
    dirty->Take(&box, changed);
    *dirty = Dirty_Regions{};
  }
  // An empty box has x_min above x_max; `changed` has been written even then. The region is
  // already released here, before the GPU lock is taken.
  if (box.x_min > box.x_max) return false;
  Refresh_Car_Box(box, gpu_label);
  return true;
}

std::uint8_t Changed_By(std::uint8_t mode) {
  // Compared as whole values, not as bits: 2 gives Changed_Labels, but 3 (1 and 2 together) gives
  // 0.
  switch (mode) {
    case 1:
    case 2:
      return Changed_Labels;
    case 4:
    case 8:
      return Changed_Grey;
    case 16:
      return Changed_Projection;
    default:
      return 0;
  }
}

Vorlan_Window* First_Window() {
  Vorlan_Window** windows = v_windows.As<Vorlan_Window*>();
  return windows != nullptr ? Shared_Acquire(windows) : nullptr;
}

}  // namespace vr_scene
