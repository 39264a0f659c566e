#include "plugins/modes/mode_paint/edit_thread.h"

#include <atomic>
#include <cstdint>
#include <mutex>

#include "core/gpu_volume/cuda_vars.h"
#include "core/gpu_volume/undo_voxel.h"
#include "core/model/broadcast.h"
#include "core/model/model_variables.h"
#include "core/model/undo_ring.h"
#include "gpu/access/access_lock.h"
#include "gpu/dispatch/update_dispatch.h"
#include "plugin_api/names/system_gpu_names.h"
#include "plugins/modes/common/mode_frame.h"
#include "plugins/modes/common/mode_workers.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/strings.h"

namespace sculpt {

namespace {

using namespace std::chrono_literals;



mode_frame::Region region("Edit");
mode_frame::Brush_Workers kit(Dispatch_Grey, Dispatch_Labels, Dispatch_Colours, "Edit_Thread_Refresh");
mode_frame::Workers& workers = kit.Threads();

// Guarded by `region`.
Edit_Hit shared_hit;

// One brush step at a time: the edit worker's and the release's. The step
// runs outside `region` (the GPU lock is never taken under it), so a
// release holding `step` knows that no step of its stroke is still under
// way, and the stroke's undo record closes after the last of them.
std::mutex step;
// Guarded by `step`: the marks are shown; the stroke has changed voxels.
bool marks = false;
bool stroke_sculpted = false;

std::atomic<std::uint8_t> cursor_valid{0};
std::atomic<std::uint8_t> edit_busy{0};
std::atomic<std::uint32_t> stroke{0};
std::atomic<Vorlan_Window*> stroke_window{nullptr};

std::uint16_t Mode_Read(const char* caller, bool* ok) {
  mode_frame::Region::Hold hold(region, caller);
  *ok = hold.Held();
  const std::uint16_t* mode = cuda_vars::edit_mode.Get();
  return hold.Held() && mode != nullptr ? *mode : 0;
}

bool Ready(mode_frame::Workers& self, int index, std::uint32_t work, bool busy) {
  return mode_frame::Ready(self, index, work, busy, "Edit_Thread_Edit");
}

void Mouse_Body(mode_frame::Workers& self, int index) {
  while (self.Running()) {
    if (!Ready(self, index, Req_Locate, edit_busy.load() != 0)) continue;
    const std::uint32_t taken = self.Take(Req_Locate | Req_Left | Req_Right);
    bool ok = false;
    const std::uint16_t mode = Mode_Read("Edit_Thread_Mouse", &ok);
    if (!ok) continue;
    Edit_Hit hit;
    if (Cuda_Edit_Locate(stroke_window.load(), &hit, mode) != 0) {
      {
        mode_frame::Region::Hold hold(region, "Edit_Thread_Mouse");
        if (!hold.Held()) continue;
        shared_hit = hit;
        // Under the mutex, so a release either sees this request or the
        // request sees the stroke ended.
        if (stroke.load() != 0) {
          if ((taken & Req_Left) != 0) self.Set(Req_Edit_Left);
          if ((taken & Req_Right) != 0) self.Set(Req_Edit_Right);
        } else if (mode_frame::Preview_On()) {
          self.Set(Req_Mark);
        }
      }
      cursor_valid.store(1);
      kit.Countdown().Arm(2);
    } else {
      if (mode_frame::Preview_On()) self.Set(Req_Unmark);
      cursor_valid.store(0);
      if (kit.Countdown().Left() != 0) (void)Fct_Redraw(REDRAW_3D_WINDOWS, nullptr, nullptr, nullptr);
    }
  }
}

// [step held] The brush sphere marked at `hit` and, for an edit, the
// brush applied there with the buttons `mode` holds (none: nothing
// changes, but the refresh still runs).
void Brush_Step(const Edit_Hit& hit, std::uint16_t mode, bool edit) {
  marks = Cuda_Edit_Mark_Set(hit) != 0;
  if (!edit) return;
  if (Cuda_Edit_Sculpt(hit, mode) == 1 && stroke.load() != 0) stroke_sculpted = true;
  workers.Set((mode & (EDIT_MODE_GREY_DOWN | EDIT_MODE_GREY_UP)) != 0 ? Req_Grey : Req_Labels);
}

void Edit_Body(mode_frame::Workers& self, int index) {
  constexpr std::uint32_t work = Req_Mark | Req_Unmark | Req_Edit_Left | Req_Edit_Right;
  while (self.Running()) {
    if (!Ready(self, index, work, false)) continue;
    std::lock_guard<std::mutex> one_step(step);
    Edit_Hit hit;
    std::uint16_t mode = 0;
    {
      mode_frame::Region::Hold hold(region, "Edit_Thread_Edit");
      if (!hold.Held()) continue;
      hit = shared_hit;
      const std::uint16_t* m = cuda_vars::edit_mode.Get();
      mode = m != nullptr ? *m : 0;
      edit_busy.store(1);
    }
    if ((self.Word() & Req_Unmark) != 0) {
      (void)self.Take(work);
      if (marks) {
        (void)Cuda_Edit_Mark_Del();
        self.Set(Req_Colours);
        marks = false;
      }
    } else {
      const std::uint32_t taken = self.Take(work);
      Brush_Step(hit, mode, (taken & (Req_Edit_Left | Req_Edit_Right)) != 0);
      if ((taken & Req_Mark) != 0) self.Set(Req_Colours);
    }
    edit_busy.store(0);
  }
}

void Refresh_Body(mode_frame::Workers& self, int index) { kit.Refresh_Body(self, index); }

// The held buttons of the event into the high byte of `$CUDA_EDIT_MODE`.
bool Buttons_Set(int flags, const char* caller) {
  mode_frame::Region::Hold hold(region, caller);
  if (!hold.Held()) return false;
  if (std::uint16_t* mode = cuda_vars::edit_mode.Get()) {
    std::uint16_t m = std::uint16_t(*mode & 0xFF);
    if ((flags & 0x40) != 0) m |= EDIT_MODE_RIGHT;
    if ((flags & 0x10) != 0) m |= EDIT_MODE_LEFT;
    *mode = m;
  }
  return true;
}

std::uint16_t Brush_Mode() {
  bool ok = false;
  return std::uint16_t(Mode_Read("Ima_Click_3D", &ok) & 0xFF);
}

// The end of a stroke. What the workers have not done yet is done here, so
// that the undo record holds the whole stroke and a quick stroke (the
// press, moves and release handled before a worker ran) edits as a slow
// one does: a place located but not yet edited is edited, and a stroke
// whose moves were not located yet, or that has changed nothing so far, is
// applied at the release point.
int Release_3D(Vorlan_Window* window) {
  if (stroke.load() == 0) return 0;
  std::lock_guard<std::mutex> last_step(step);
  std::uint16_t mode = 0;
  std::uint32_t located = 0, unlocated = 0;
  bool sculpted = false;
  {
    mode_frame::Region::Hold hold(region, "Ima_Click_3D");
    if (stroke.exchange(0) == 0) return 0;
    std::uint16_t* m = hold.Held() ? cuda_vars::edit_mode.Get() : nullptr;
    if (m != nullptr) {
      mode = *m;
      *m = std::uint16_t(mode & 0xFF);
      located = workers.Take(Req_Edit_Left | Req_Edit_Right);
      unlocated = workers.Take(Req_Left | Req_Right);
      sculpted = stroke_sculpted;
    }
  }
  stroke_sculpted = false;
  if (mode == 0) (void)Buttons_Set(0, "Ima_Click_3D");
  // Stopped workers mean a closed mode: its stroke ends without editing.
  if ((mode & (EDIT_MODE_LEFT | EDIT_MODE_RIGHT)) != 0 && kit.Running()) {
    Edit_Hit hit;
    bool ok = false;
    {
      mode_frame::Region::Hold hold(region, "Ima_Click_3D");
      hit = shared_hit;
      ok = hold.Held() && located != 0;
    }
    if (!ok && (unlocated != 0 || !sculpted) && Cuda_Edit_Locate(window, &hit, mode) != 0) {
      mode_frame::Region::Hold hold(region, "Ima_Click_3D");
      if (hold.Held()) shared_hit = hit, ok = true;
    }
    if (ok) Brush_Step(hit, mode, true);
  }
  // After the last step's request: the slice frames follow the stroke once
  // its refresh has run (a grey stroke's threshold changes labels there).
  workers.Set(Req_Stroke_End);
  const std::uint16_t brush = std::uint16_t((mode != 0 ? mode : Brush_Mode()) & 0xFF);
  char size[32];
  if (brush == EDIT_MODE_REMOVE || brush == EDIT_MODE_FILL) {
    if (Undo_Test() != 0) {
      if (Undo_Cuda_TAG* record = Undo_Voxel_Stop_TAG()) {
        (void)Int_2_Byte(Undo_Cuda_TAG_Size(record), size);
        if (Undo_Save_Command(3, record, "Edit 3D Mask%s: \x01(%s)", brush == EDIT_MODE_REMOVE ? "-" : "+", size) == 0)
          std::free(record);
      }
    }
    (void)Fct_Redraw(REDRAW_FRAME_IMAGES, nullptr, nullptr, nullptr);
  } else if (brush == EDIT_MODE_GREY_DOWN || brush == EDIT_MODE_GREY_UP) {
    if (Undo_Test() != 0) {
      if (Undo_Cuda_GLI* record = Undo_Voxel_Stop_GLI()) {
        (void)Int_2_Byte(Undo_Cuda_GLI_Size(record), size);
        if (Undo_Save_Command(4, record, "Edit 3D Grey%s: \x01(%s)", brush == EDIT_MODE_GREY_DOWN ? "-" : "+", size) ==
            0)
          std::free(record);
      }
    }
    (void)Fct_Update(UPDATE_FRAME_GREY, nullptr, nullptr, nullptr);
    (void)Fct_Redraw(REDRAW_FRAME_IMAGES, nullptr, nullptr, nullptr);
  } else {
    (void)Fct_Redraw(REDRAW_FRAME_IMAGES, nullptr, nullptr, nullptr);
  }
  return 1;
}

}  // namespace

mode_frame::Brush_Workers& Workers() { return kit; }

int Workers_Start() {
  static const char* const names[] = {"Edit_Thread_Mouse", "Edit_Thread_Edit", "Edit_Thread_Refresh"};
  return kit.Start(names, Mouse_Body, Edit_Body, Refresh_Body);
}

void Workers_Stop() { kit.Stop(); }

int Click_3D(Vorlan_Window* window, int flags) {
  if (mode_frame::Stroke_Declined()) return 0;
  if (flags == 0) return Release_3D(window);
  bool ok = false;
  const std::uint16_t mode = Mode_Read("Edit: Ima_Click_3D", &ok);
  if (!ok) return 1;
  Edit_Hit probe;
  if (Cuda_Edit_Locate(window, &probe, std::uint16_t((mode & 0xFF) | ((flags & 0x40) != 0 ? EDIT_MODE_RIGHT : 0))) ==
      0)
    return 0;
  const std::uint16_t brush = std::uint16_t(mode & 0xFF);
  if (Undo_Test() != 0) {
    // The stroke's writes (Cuda_Edit_Mark_Set, Cuda_Edit_Sculpt) declare
    // their boxes: the snapshot copies what the brush reaches as it goes.
    if (brush == EDIT_MODE_REMOVE || brush == EDIT_MODE_FILL) (void)Undo_Voxel_Start_Lazy_TAG();
    if (brush == EDIT_MODE_GREY_DOWN || brush == EDIT_MODE_GREY_UP) (void)Undo_Voxel_Start_Lazy_GLI();
  }
  if (!Buttons_Set(flags, "Edit: Ima_Click_3D")) return 1;
  stroke.store(1);
  stroke_window.store(window);
  workers.Set(mode_frame::Locate_Bits(flags));
  return 1;
}

int Motion_3D(Vorlan_Window* window, int flags) {
  if (mode_frame::Stroke_Declined()) return 0;
  const int buttons = flags & 0x70;
  if (buttons != 0 && stroke.load() == 0) return 0;
  if (buttons == 0 && stroke.load() != 0) return Release_3D(window);
  if (!Buttons_Set(flags, "Ima_Motion_3D")) return 1;
  stroke_window.store(window);
  workers.Set(mode_frame::Locate_Bits(flags));
  return 1;
}

void Leave() {
  if (cursor_valid.exchange(0) != 0) workers.Set(Req_Unmark);
}

bool Cursor(Edit_Hit* hit) {
  mode_frame::Region::Hold hold(region, "Draw");
  if (!hold.Held()) return false;
  *hit = shared_hit;
  return cursor_valid.load() != 0;
}

void Edit_Mode_Set(std::uint16_t mode) {
  mode_frame::Region::Hold hold(region, "Script_Parse");
  if (!hold.Held()) return;
  if (std::uint16_t* m = cuda_vars::edit_mode.Get()) *m = mode;
}

}  // namespace sculpt
