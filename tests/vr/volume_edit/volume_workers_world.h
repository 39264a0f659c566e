// The volume mode's two workers over the brush's world (volume_edit_world.h)
// with every pipeline dispatch recorded instead of run, window 0 with the
// identity view (volume coordinates are room units), editing on, and the
// brush a sphere of radius 1 on GPU voxel (8, 8, 8), in a volume of 16³
// voxels unless a test asks for another side. The workers are the mode's
// own (volume_vr::Request()), started as the open starts them; a test
// raises request bits or queues stroke marks and waits until both have
// nothing left to do.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "core/model/undo_ring.h"
#include "core/model/window_record.h"
#include "core/view/vorlan_window.h"
#include "gpu/dispatch/dispatch_stand_in.h"
#include "support/utilcore/messages.h"
#include "tests/testkit/capture_sink.h"
#include "tests/testkit/patience.h"
#include "tests/vr/stroke_marks.h"
#include "tests/vr/volume_edit/volume_edit_world.h"
#include "vr/modes/common/vr_scene.h"
#include "vr/modes/volume/volume_state.h"
#include "vr/modes/volume/volume_steps.h"

namespace voledit {

// The words dispatched, in order; a dispatch may be held until released.
struct Dispatches {
  std::mutex mutex;
  std::vector<std::uint32_t> codes;
  std::atomic<bool> hold{false};
  std::atomic<bool> inside{false};
  std::atomic<bool> returned{false};
};
inline Dispatches& Dispatch_Log() {
  static Dispatches d;
  return d;
}

inline std::chrono::milliseconds Patient(int ms) {
  return std::chrono::milliseconds(static_cast<long long>(ms * testkit::Patience()));
}

class Workers_World {
 public:
  explicit Workers_World(std::uint16_t mode = 2, std::uint8_t label = 0x00, float grey = 100.0f, int side = 16)
      : edit(side, label, grey) {
    edit.step.mode = mode;
    auto& v = edit.step.w.vars;
    v.Add("$CUDA_PREVIEW_MODE", &preview_mode);
    v.Add("$CUDA_EDIT_SHAPE", &edit_shape);
    v.Add("$CUDA_REFRESH_CAR", &refresh_car);
    v.Add("$VR_MENU_FLAG", &menu_flag);
    v.Add("$VR_EDIT", &vr_edit);
    window.View_Rotation.init();
    windows[0] = &window;
    v.Add("$WINDOW_PT", windows);
    Dispatches& log = Dispatch_Log();
    {
      std::lock_guard<std::mutex> lock(log.mutex);
      log.codes.clear();
    }
    log.hold = false;
    log.inside = false;
    log.returned = false;
    previous_ = Cuda_Dispatch_Stand_In([](Dispatch_Word code) {
      Dispatches& d = Dispatch_Log();
      {
        std::lock_guard<std::mutex> lock(d.mutex);
        d.codes.push_back(code);
      }
      d.inside = true;
      while (d.hold) std::this_thread::yield();
      d.returned = true;
      return 1;
    });
    vr_scene::Grab_Matrix.init();
    vr_scene::Place_Matrix.init();
    vr_scene::Tool_Matrix = On_Voxel(1.0f, 8, 8, 8);
    vr_scene::Tool_Fresh = true;  // as the frame leaves it after drawing the brush
    volume_vr::Pending_Dispatch = 0;
    (void)Undo_Reset();
    saved_trace_ = Flag_Trace;
    Flag_Trace = 1;  // the trace lines reach the sink; the step times nothing
  }
  ~Workers_World() {
    Dispatch_Log().hold = false;
    volume_vr::Request().Stop();
    Flag_Trace = saved_trace_;
    (void)Undo_Reset();
    (void)Cuda_Dispatch_Stand_In(previous_);
  }
  Workers_World(const Workers_World&) = delete;
  Workers_World& operator=(const Workers_World&) = delete;

  // Starts the two workers of the frame's table as the open does.
  static int Start() {
    const volume_steps::Table& t = volume_steps::Steps();
    static const char* const names[] = {"Volume_Thread_Edit", "Volume_Thread_Refresh"};
    const mode_frame::Workers::Body bodies[] = {t.edit_thread, t.refresh_thread};
    return volume_vr::Request().Start(names, bodies, 2);
  }
  // Raises `bits` and waits until both workers have nothing left to do.
  static bool Request(std::uint32_t bits) {
    volume_vr::Request().Set(bits);
    return volume_vr::Request().Wait_Idle(Patient(20000));
  }
  // The same with the stroke marks the controller handler queues with
  // those bits, at the brush as drawn.
  static bool Stroke(std::uint32_t bits) {
    vrstroke::Queue_Marks(bits);
    return Request(bits);
  }
  static std::uint32_t Word() { return volume_vr::Request().Word(); }
  static std::vector<std::uint32_t> Codes() {
    std::lock_guard<std::mutex> lock(Dispatch_Log().mutex);
    return Dispatch_Log().codes;
  }
  std::uint8_t Car_Tag(int x, int y, int z) const { return edit.step.Car_Tags()[edit.step.Car(x, y, z)]; }

  Edit_World edit;
  std::uint8_t preview_mode = 0;
  std::uint8_t edit_shape = 1;
  Region_3D refresh_car{0};
  std::uint16_t menu_flag = 0;
  std::uint8_t vr_edit = 1;
  Vorlan_Window window;
  Vorlan_Window* windows[10] = {};
  testkit::Capture_Sink sink;

 private:
  Cuda_Dispatch_Fct previous_ = nullptr;
  int saved_trace_ = 0;
};

}  // namespace voledit
