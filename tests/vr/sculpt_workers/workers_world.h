// The headset sculpting's two workers over a small GPU volume on the CPU
// device (the brush step's own world), with every pipeline dispatch
// recorded instead of run, a simulated headset session for the vibration,
// window 0 with the identity view (volume millimetres are room units) and
// the brush drawn as a sphere of radius 1 on GPU voxel (8, 8, 8); a volume
// of 16³ voxels unless a test asks for another side. Tests start the
// workers, raise request bits or queue stroke marks, and wait for both
// workers to be idle.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "core/model/undo_ring.h"
#include "core/model/window_record.h"
#include "core/view/vorlan_window.h"
#include "gpu/dispatch/dispatch_stand_in.h"
#include "platform/headset/headset.h"
#include "platform/headset/headset_sim.h"
#include "support/utilcore/messages.h"
#include "tests/testkit/capture_sink.h"
#include "tests/testkit/patience.h"
#include "tests/vr/sculpt_step/sculpt_step_world.h"
#include "tests/vr/stroke_marks.h"
#include "vr/modes/common/vr_request.h"
#include "vr/modes/common/vr_scene.h"
#include "vr/modes/sculpt/sculpt_state.h"
#include "vr/modes/sculpt/sculpt_workers.h"

namespace vrworkers {

// The codes the refresh and edit workers dispatched, in order.
struct Dispatched {
  std::mutex mutex;
  std::vector<std::uint32_t> codes;
};
inline Dispatched& Dispatch_Log() {
  static Dispatched d;
  return d;
}

inline std::chrono::milliseconds Patient(int ms) {
  return std::chrono::milliseconds(static_cast<long long>(ms * testkit::Patience()));
}

class Workers_World {
 public:
  explicit Workers_World(std::uint16_t mode = 1, std::uint8_t label = 0x01, float grey = 100.0f, int side = 16)
      : step(side, label, grey) {
    step.mode = mode;
    step.w.vars.Add("$CUDA_PREVIEW_MODE", &preview_mode);
    step.w.vars.Add("$CUDA_EDIT_SHAPE", &edit_shape);
    step.w.vars.Add("$CUDA_REFRESH_CAR", &refresh_car);
    step.w.vars.Add("$VR_HAPTIC", &haptic);
    step.w.vars.Add("$VR_HANDEDNESS", &handedness);
    step.w.vars.Add("$VR_MENU_FLAG", &menu_flag);
    window.View_Rotation.init();
    windows[0] = &window;
    step.w.vars.Add("$WINDOW_PT", windows);
    {
      std::lock_guard<std::mutex> lock(Dispatch_Log().mutex);
      Dispatch_Log().codes.clear();
    }
    previous_ = Cuda_Dispatch_Stand_In([](Dispatch_Word code) {
      std::lock_guard<std::mutex> lock(Dispatch_Log().mutex);
      Dispatch_Log().codes.push_back(code);
      return 1;
    });
    vr_scene::Grab_Matrix.init();
    vr_scene::Place_Matrix.init();
    vr_scene::Tool_Matrix = vrsculpt::Sphere_Tool(1, 8.5f, 8.5f, 8.5f);
    vr_scene::Tool_Fresh = true;  // as the frame leaves it after drawing the brush
    sculpt::Pending_Dispatch = 0;
    setenv("VORLAN_HEADSET", "sim", 1);
    unsetenv("VORLAN_HEADSET_SCRIPT");
    unsetenv("VORLAN_HEADSET_CAPTURE");
    Headset_Sim_Reset();
    Headset_Adapter_Id adapter{};
    if (ovr_Initialize(nullptr) == HEADSET_SUCCESS && ovr_Create(&sculpt::S.session, &adapter) != HEADSET_SUCCESS)
      sculpt::S.session = nullptr;
    (void)Undo_Reset();
    saved_trace_ = Flag_Trace;
    Flag_Trace = 1;  // the trace lines reach the sink; the step times nothing
  }
  ~Workers_World() {
    workers.Stop();
    Flag_Trace = saved_trace_;
    (void)Undo_Reset();
    (void)Cuda_Dispatch_Stand_In(previous_);
    if (sculpt::S.session != nullptr) ovr_Destroy(sculpt::S.session);
    sculpt::S.session = nullptr;
    ovr_Shutdown();
  }
  Workers_World(const Workers_World&) = delete;
  Workers_World& operator=(const Workers_World&) = delete;

  // Starts the edit and the refresh worker as the mode does.
  int Start() {
    static const char* const names[] = {"VR_Thread_Edit", "VR_Thread_Refresh"};
    static const mode_frame::Workers::Body bodies[] = {sculpt::VR_Thread_Edit, sculpt::VR_Thread_Refresh};
    return workers.Start(names, bodies, 2);
  }
  // Raises `bits` and waits until both workers have nothing left to do.
  bool Request(std::uint32_t bits) {
    workers.Set(bits);
    return workers.Wait_Idle(Patient(20000));
  }
  // The same with the stroke marks the controller handler queues with
  // those bits, at the brush as drawn.
  bool Stroke(std::uint32_t bits) {
    vrstroke::Queue_Marks(bits);
    return Request(bits);
  }
  static std::vector<std::uint32_t> Codes() {
    std::lock_guard<std::mutex> lock(Dispatch_Log().mutex);
    return Dispatch_Log().codes;
  }
  std::uint8_t Car_Tag(int x, int y, int z) const { return step.Car_Tags()[step.Car(x, y, z)]; }

  vrsculpt::Step_World step;
  std::uint8_t preview_mode = 0;
  std::uint8_t edit_shape = VR_SHAPE_SPHERE;
  Region_3D refresh_car{SPACE_NONE};
  std::uint8_t haptic = 0;
  std::uint8_t handedness = 0;
  std::uint16_t menu_flag = 0;
  Vorlan_Window window;
  Vorlan_Window* windows[10] = {};
  testkit::Capture_Sink sink;
  mode_frame::Workers workers;

 private:
  Cuda_Dispatch_Fct previous_ = nullptr;
  int saved_trace_ = 0;
};

}  // namespace vrworkers
