#include "plugins/modes/mode_project/project_thread.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "core/gpu_volume/undo_voxel.h"
#include "core/model/broadcast.h"
#include "core/model/undo_ring.h"
#include "gpu/dispatch/edit_project.h"
#include "plugins/modes/mode_project/project_texts.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/strings.h"

namespace project {

namespace {

constexpr std::uint32_t Edit_Work = Req_Preview | Req_Unpreview | Req_Mark | Req_Unmark;

// The mutex's name is the one its messages give.
mode_frame::Region region("Edit");
mode_frame::Brush_Workers kit(Dispatch_New_Data, Dispatch_Labels, Dispatch_Colours, "Projection_Thread_Refresh");
mode_frame::Workers& workers = kit.Threads();
std::atomic<float> size{15.0f};

// Guarded by `region`: the bundle of the last hit, the cursor point with
// it, the stroke flag and its button (left: set the marks), and whether the
// work labels show a preview.
Projection_Bundle shared_bundle;
Point_3D shared_cursor;
bool stroke = false;
bool stroke_sets = true;
bool preview_shown = false;

// Each owned by one thread: the mouse worker's and the GUI thread's.
Projection_Bundle mouse_bundle;
Projection_Bundle probe_bundle;

std::atomic<std::uint8_t> cursor_valid{0};
std::atomic<Vorlan_Window*> stroke_window{nullptr};


// [region held] The preview goes, if shown.
void Preview_Off() {
  if (!preview_shown) return;
  (void)Projection_Preview_Reset();
  workers.Set(Req_Colours);
  preview_shown = false;
}

// [region held] Sets or clears the marks along the bundle's hits.
void Paint(bool set, const Projection_Bundle& bundle = shared_bundle) {
  Preview_Off();
  (void)Projection_Edit(set ? 1 : 0, bundle);
  workers.Set(Req_Labels);
}

void Mouse_Body(mode_frame::Workers& self, int index) {
  while (self.Running()) {
    if (!mode_frame::Ready(self, index, Req_Locate, false, "Projection_Thread_Mouse")) continue;
    const std::uint32_t taken = self.Take(Req_Locate | Req_Left | Req_Right);
    Point_3D cursor;
    if (Projection_Locate(stroke_window.load(), Size(), &mouse_bundle, &cursor) != 0) {
      {
        mode_frame::Region::Hold hold(region, "Projection_Thread_Mouse");
        if (!hold.Held()) continue;
        std::swap(mouse_bundle, shared_bundle);
        shared_cursor = cursor;
        // Under the mutex, so a release either sees this request or the
        // request sees the stroke ended.
        if (stroke) {
          if ((taken & Req_Left) != 0) self.Set(Req_Mark);
          if ((taken & Req_Right) != 0) self.Set(Req_Unmark);
        } else if (mode_frame::Preview_On()) {
          self.Set(Req_Preview);
        }
      }
      cursor_valid.store(1);
      kit.Countdown().Arm(2);
    } else {
      if (mode_frame::Preview_On()) self.Set(Req_Unpreview);
      cursor_valid.store(0);
      if (kit.Countdown().Left() == 0) continue;
    }
    (void)Fct_Redraw(REDRAW_3D_WINDOWS, nullptr, nullptr, nullptr);
  }
}

void Edit_Body(mode_frame::Workers& self, int index) {
  while (self.Running()) {
    if (!mode_frame::Ready(self, index, Edit_Work, false, "Projection_Thread_Edit")) continue;
    // The whole step under the mutex: the GUI thread's waits end after it.
    mode_frame::Region::Hold hold(region, "Projection_Thread_Edit");
    if (!hold.Held()) continue;
    const std::uint32_t taken = self.Take(Edit_Work);
    if ((taken & (Req_Mark | Req_Unmark)) != 0) {
      Paint((taken & Req_Mark) != 0);
    } else if ((taken & Req_Unpreview) != 0) {
      Preview_Off();
    } else if ((taken & Req_Preview) != 0) {
      (void)Projection_Preview_Reset();
      preview_shown = Projection_Preview_Set(&shared_bundle) != 0;
      self.Set(Req_Colours);
    }
  }
}

void Refresh_Body(mode_frame::Workers& self, int index) { kit.Refresh_Body(self, index); }

// The end of a stroke's snapshot: one undo command for what it changed.
void Save_Stroke_Undo() {
  if (Undo_Test() == 0) return;
  if (Undo_Cuda_TAG* record = Undo_Voxel_Stop_TAG()) {
    char bytes[32];
    (void)Int_2_Byte(Undo_Cuda_TAG_Size(record), bytes);
    if (Undo_Save_Command(3, record, texts::Undo_Stroke, bytes) == 0) std::free(record);
  }
}

// The release: what the workers have not done yet is done here, so the
// snapshot holds the whole stroke; then one undo command. Marks located but
// not yet painted are painted, and the disc under the release point is
// painted too, since the mouse worker may not have located the last moves
// (it waits while the pipeline is busy): a quick drag or a click marks as
// a slow one does. Painting a place twice changes nothing more.
int Stroke_End(Vorlan_Window* window) {
  {
    mode_frame::Region::Hold hold(region, texts::Region_Click);
    if (!hold.Held() || !stroke) return 0;
    stroke = false;
    const std::uint32_t taken = workers.Take(Req_Mark | Req_Unmark);
    if (taken != 0) Paint((taken & Req_Mark) != 0);
    if (Projection_Locate(window, Size(), &probe_bundle, nullptr) != 0) Paint(stroke_sets, probe_bundle);
    // After the last paint's request: the slice frames follow the stroke
    // once its refresh has run.
    workers.Set(Req_Stroke_End);
  }
  Save_Stroke_Undo();
  return 1;
}

}  // namespace

mode_frame::Brush_Workers& Workers() { return kit; }

int Workers_Start() {
  static const char* const names[] = {"Projection_Thread_Mouse", "Projection_Thread_Edit",
                                      "Projection_Thread_Refresh"};
  return kit.Start(names, Mouse_Body, Edit_Body, Refresh_Body);
}

bool Workers_Stop() {
  kit.Stop();
  // No worker runs now: the bundles can go, and a preview left shown is
  // taken out of the work labels.
  for (Projection_Bundle* b : {&mouse_bundle, &shared_bundle, &probe_bundle}) Projection_Bundle_Free(b);
  cursor_valid.store(0);
  mode_frame::Region::Hold hold(region, "Ctrl_Close");
  // A stroke the close cut short keeps what it painted, as one undo command.
  if (stroke) Save_Stroke_Undo();
  stroke = false;
  const bool shown = preview_shown;
  preview_shown = false;
  return shown && Projection_Preview_Reset() != 0;
}


float Size() { return size.load(); }

void Size_Set(float s) {
  if (!(s > PROJECTION_SIZE_MIN)) s = PROJECTION_SIZE_MIN;  // NaN too
  if (s > PROJECTION_SIZE_MAX) s = PROJECTION_SIZE_MAX;
  size.store(s);
}

int Click_3D(Vorlan_Window* window, int flags) {
  if (mode_frame::Stroke_Declined()) return 0;
  if (flags == 0) {
    if (Stroke_End(window) == 0) return 0;
    return Motion_3D(window, 0);
  }
  if (Projection_Locate(window, Size(), &probe_bundle, nullptr) == 0) return 0;
  {
    mode_frame::Region::Hold hold(region, texts::Region_Click);
    if (!hold.Held()) return 1;
    if (Undo_Test() != 0) (void)Undo_Voxel_Start_TAG();
    stroke = true;
    stroke_sets = (flags & 0x40) == 0;
  }
  return Motion_3D(window, flags);
}

int Motion_3D(Vorlan_Window* window, int flags) {
  if (mode_frame::Stroke_Declined()) return 0;
  const int buttons = flags & 0x70;
  bool under_way = false;
  {
    mode_frame::Region::Hold hold(region, texts::Region_Motion);
    if (!hold.Held()) return 1;
    under_way = stroke;
  }
  if (buttons != 0 && !under_way) return 0;
  if (buttons == 0 && under_way) return Click_3D(window, 0);
  stroke_window.store(window);
  workers.Set(mode_frame::Locate_Bits(flags));
  return 1;
}

bool Cursor(Point_3D* point) {
  mode_frame::Region::Hold hold(region, "Draw");
  if (!hold.Held()) return false;
  *point = shared_cursor;
  return cursor_valid.load() != 0;
}


mode_frame::Region& Mode_Region() { return region; }

}  // namespace project
