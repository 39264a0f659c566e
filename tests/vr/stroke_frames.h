// Strokes played frame by frame against a headset mode's edit worker: the
// controller handler both modes share runs each frame on the simulated
// headset, with the variables it binds added to a worker world's; then the
// eyes' part, the brush drawn where the hand holds it (its transform and
// `Tool_Fresh` written under the region, as the drawing writes them, and
// nothing drawn while the hand is not tracked); and the edit worker's
// passes come where a row puts them. Between passes the test holds the GPU
// lock, where the worker waits before it takes anything, so a row plays a
// slow worker whose passes come frames apart, or a pass that falls between
// the handler and the eyes. A table may also run under interruptions
// (Interruptions): while the brush step gives the lock up, a surface stage
// runs now and then, and now and then the work volume's labels are moved
// to another buffer, as the pipeline does when it replaces the volume.
//
// The worlds place the volume in the room with the identity view, so the
// brush's place in the room is its place in volume millimetres. A sphere of
// radius 2.5 mm (the radius setting 500: radius / 200 room units) marks
// every voxel whose middle lies within 2.5 of its centre. What a row
// expects is the union of the brush's spheres laid along each of its paths
// (the places of the frames read with the trigger held, a path broken where
// the brush went out of sight): a sphere on the path's first place, then
// from each place to the next one sphere every half radius or less, evenly
// spaced, the last on the next place. For a path along a line from one
// voxel middle to another that is exactly the voxels whose middles lie
// within 2.5 of the line (no middle lies between 2.42 and 2.5 of it).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include "core/gpu_volume/undo_voxel.h"
#include "core/model/pipeline_words.h"
#include "core/model/shared_word.h"
#include "core/model/undo_ring.h"
#include "core/services/script_vars.h"
#include "gpu/access/access_hold.h"
#include "gpu/access/chunked_launch.h"
#include "platform/device/device_runtime.h"
#include "platform/headset/headset.h"
#include "platform/headset/headset_sim.h"
#include "plugin_api/names/system_gpu_names.h"
#include "plugin_api/names/vr_mode_names.h"
#include "plugins/modes/common/mode_frame.h"
#include "plugins/modes/mode_paint/mode_paint_names.h"
#include "tests/core/model/fake_variables.h"
#include "tests/testkit/patience.h"
#include "tests/vr/sculpt_step/sculpt_step_world.h"
#include "vr/modes/common/vr_brush.h"
#include "vr/modes/common/vr_keys.h"
#include "vr/modes/common/vr_scene.h"
#include "vr/modes/common/vr_stroke_queue.h"
#include "vr/modes/common/vr_touch.h"

class Vorlan_Window;

namespace vrstroke {

// Where a row lets the edit worker take what the frames queued.
enum Pass : std::uint8_t {
  No_Pass,      // held back: a slow worker
  After_Eyes,   // after the frame's brush was drawn
  Before_Eyes,  // between the controller handler and the eyes
};

// A place in volume millimetres (the middle of voxel i is i + 0.5).
struct Place {
  float x, y, z;
};

// One frame: the brush's centre (the hand is 0.2 behind it), the trigger
// bound to Paint, the worker's pass, the button bound to Erase, whether
// the hand that holds the brush is tracked, the brush mode switched to in
// this frame before the handler reads it (as the mode button does; 0
// keeps it), and the buttons bound to Undo (X) and Redo (Y).
struct Frame {
  Place brush;
  float paint;
  Pass pass;
  bool erase = false;
  bool tracked = true;
  std::uint8_t mode = 0;
  bool undo = false;
  bool redo = false;
};

// The places a stroke is brushed along, in order, where nothing broke it.
using Path = std::vector<Place>;

struct Row {
  const char* why;
  std::vector<Frame> frames;
  std::vector<Path> paths;    // what the frames should brush, and nothing else
  bool left_handed = false;   // the brush on the left hand
  bool paint_left = false;    // Paint on the left index trigger (else the dominant one's)
  int gaps = 0;               // paths that go on the stroke before them (the brush was out of sight)

  int Strokes() const { return int(paths.size()) - gaps; }
};

inline constexpr Place A{8.5f, 8.5f, 3.5f}, B{8.5f, 8.5f, 12.5f};
// A place inside the volume farther than the brush from the line A-B.
inline constexpr Place Parked{4.5f, 12.5f, 8.5f};
inline constexpr Place Z(float z) { return {8.5f, 8.5f, z}; }

// Every frame boundary of a stroke. The first three show what a user lost:
// a flick of the controller, a release one frame after the last move, and a
// press in the frame the hand arrives. A stroke ends at the last place read
// with the trigger held: the frame that reads the release was sampled with
// the trigger up.
inline std::vector<Row> Rows() {
  return {
      {"a one-frame flick: the press, one move, the release, then the worker's pass",
       {{A, 0, After_Eyes}, {A, 1, No_Pass}, {B, 1, No_Pass}, {B, 0, After_Eyes}},
       {{A, B}}},
      {"the release one frame after the last move, the worker's pass after it",
       {{A, 0, After_Eyes},
        {A, 1, After_Eyes},
        {Z(6.5f), 1, After_Eyes},
        {Z(9.5f), 1, After_Eyes},
        {B, 1, No_Pass},
        {B, 0, After_Eyes}},
       {{A, B}}},
      {"the press in the frame the hand arrives from a place in the volume",
       {{Parked, 0, After_Eyes}, {A, 1, After_Eyes}, {B, 1, After_Eyes}, {B, 0, After_Eyes}},
       {{A, B}}},
      {"a pass between the handler and the eyes in the frame of the press",
       {{Parked, 0, After_Eyes}, {A, 1, Before_Eyes}, {B, 1, After_Eyes}, {B, 0, After_Eyes}},
       {{A, B}}},
      {"the release read in the frame the hand moved on: the stroke is the press place alone",
       {{A, 0, After_Eyes}, {A, 1, After_Eyes}, {B, 0, After_Eyes}},
       {{A, A}}},
      {"a pass between the handler and the eyes in the frame of the release",
       {{A, 0, After_Eyes}, {A, 1, After_Eyes}, {Z(9.5f), 1, No_Pass}, {B, 0, Before_Eyes}, {Z(14.5f), 0, After_Eyes}},
       {{A, Z(9.5f)}}},
      {"the press and the release between two passes, and the hand on past the release",
       {{Z(2.5f), 0, After_Eyes},
        {A, 1, No_Pass},
        {Z(8.5f), 1, After_Eyes},
        {B, 0, No_Pass},
        {Z(14.5f), 0, After_Eyes}},
       {{A, Z(8.5f)}}},
      {"the worker's pass several frames late, after the release",
       {{A, 0, After_Eyes}, {A, 1, No_Pass}, {Z(6.5f), 1, No_Pass}, {Z(9.5f), 1, No_Pass}, {B, 1, No_Pass},
        {B, 0, No_Pass}, {B, 0, After_Eyes}},
       {{A, B}}},
      {"a press and a release in one frame (Erase let go as Paint goes down): one brush",
       {{A, 0, After_Eyes, true}, {A, 1, After_Eyes, false}, {B, 1, After_Eyes}, {B, 0, After_Eyes}},
       {{A, A}}},
      {"two strokes before one pass: the second is not joined to the first",
       {{{4.5f, 4.5f, 3.5f}, 0, After_Eyes},
        {{4.5f, 4.5f, 3.5f}, 1, No_Pass},
        {{4.5f, 4.5f, 12.5f}, 1, No_Pass},
        {{4.5f, 4.5f, 12.5f}, 0, No_Pass},
        {{11.5f, 11.5f, 3.5f}, 0, No_Pass},
        {{11.5f, 11.5f, 3.5f}, 1, No_Pass},
        {{11.5f, 11.5f, 12.5f}, 1, No_Pass},
        {{11.5f, 11.5f, 12.5f}, 0, After_Eyes},
        {{11.5f, 11.5f, 12.5f}, 0, After_Eyes}},
       {{{4.5f, 4.5f, 3.5f}, {4.5f, 4.5f, 12.5f}}, {{11.5f, 11.5f, 3.5f}, {11.5f, 11.5f, 12.5f}}}},
      {"a flick with Paint on the other hand's trigger: the brush is the dominant hand's",
       {{A, 0, After_Eyes}, {A, 1, No_Pass}, {B, 1, No_Pass}, {B, 0, After_Eyes}},
       {{A, B}},
       false,
       true},
      {"a left-handed flick: the brush and Paint on the left hand",
       {{A, 0, After_Eyes}, {A, 1, No_Pass}, {B, 1, No_Pass}, {B, 0, After_Eyes}},
       {{A, B}},
       true,
       true},
  };
}

// The side of the volume the hand's rows draw in.
inline constexpr int Hand_Side = 32;

// Strokes a hand draws while the worker's passes come frames apart (in a
// volume of Hand_Side³ voxels): a stroke is brushed along every place the
// hand had with the trigger held, however few passes the worker made.
inline std::vector<Row> Hand_Rows() {
  // The frames of a stroke along `places`, pressed at the first and
  // released a frame after the last, with a pass every `every` frames and
  // one after the release.
  const auto stroke = [](const Path& places, int every, std::vector<Frame>* frames) {
    for (std::size_t i = 0; i < places.size(); ++i)
      frames->push_back({places[i], 1, every > 0 && (i + 1) % std::size_t(every) == 0 ? After_Eyes : No_Pass});
    frames->push_back({places.back(), 0, No_Pass});
  };
  // The places from `from` to `to` in `n` equal moves, `from` included.
  const auto line = [](Place from, Place to, int n, Path* out) {
    for (int i = out->empty() ? 0 : 1; i <= n; ++i) {
      const float t = float(i) / float(n);
      out->push_back({from.x + t * (to.x - from.x), from.y + t * (to.y - from.y), from.z + t * (to.z - from.z)});
    }
  };
  const auto rest = [](Place at) { return Frame{at, 0, After_Eyes}; };
  std::vector<Row> rows;

  // A V: pressed at P, three frames down to its corner Q, three up to R.
  const Place P{6.5f, 16.5f, 24.5f}, Q{16.5f, 16.5f, 8.5f}, R{26.5f, 16.5f, 24.5f};
  Path v;
  line(P, Q, 3, &v);
  line(Q, R, 3, &v);
  {
    Row r{"a V drawn alone, the worker's passes at the press and after the release", {rest(P)}, {v}};
    stroke(v, 0, &r.frames);
    r.frames.back().pass = After_Eyes;
    rows.push_back(r);
  }
  {
    // A circle of twelve frames, closed.
    Path circle;
    for (int k = 0; k <= 12; ++k) {
      const double a = 3.14159265358979 * double(k) / 6.0;
      circle.push_back({float(16.5 + 8.0 * std::cos(a)), float(16.5 + 8.0 * std::sin(a)), 14.5f});
    }
    Row r{"a circle of twelve frames, a pass every fourth frame", {rest(circle[0])}, {circle}};
    stroke(circle, 4, &r.frames);
    r.frames.back().pass = After_Eyes;
    rows.push_back(r);
  }
  {
    // A flick, then at once the V: pressed in the frame after the flick's
    // release, before the worker took anything of the flick.
    const Place F1{5.5f, 5.5f, 5.5f}, F2{5.5f, 26.5f, 6.5f};
    Row r{"a V right after a flick, one pass at the end", {rest(F1)}, {{F1, F2}, v}};
    stroke({F1, F2}, 0, &r.frames);
    stroke(v, 0, &r.frames);
    r.frames.back().pass = After_Eyes;
    rows.push_back(r);
  }
  {
    // Three flicks across the volume in nine frames.
    const Place a1{4.5f, 6.5f, 8.5f}, a2{27.5f, 7.5f, 8.5f}, b1{4.5f, 16.5f, 16.5f}, b2{27.5f, 17.5f, 16.5f},
        c1{4.5f, 26.5f, 24.5f}, c2{27.5f, 25.5f, 24.5f};
    Row r{"three flicks in nine frames, a pass after each second frame", {rest(a1)}, {{a1, a2}, {b1, b2}, {c1, c2}}};
    for (const Path& p : r.paths) stroke(p, 2, &r.frames);
    r.frames.back().pass = After_Eyes;
    rows.push_back(r);
  }
  {
    // The hand still moving when the trigger reads released: the place of
    // that frame is not the stroke's.
    const Place m0{5.5f, 22.5f, 20.5f};
    Path moving;
    line(m0, {21.4f, 22.5f, 20.5f}, 3, &moving);
    Row r{"a release with the hand moving", {rest(m0)}, {moving}};
    stroke(moving, 0, &r.frames);
    r.frames.back().brush = {26.7f, 22.5f, 20.5f};
    r.frames.back().pass = After_Eyes;
    rows.push_back(r);
  }
  {
    // The hand untracked for twenty frames with the trigger held, tracked
    // again far from where it went: no line across the gap.
    const Place L1{5.5f, 10.5f, 24.5f}, L2{12.3f, 10.5f, 24.5f}, L3{20.5f, 22.5f, 8.5f}, L4{26.7f, 22.5f, 8.5f};
    Row r{"a tracking loss of twenty frames with the trigger held", {rest(L1)}, {{L1, L2}, {L3, L4}}};
    r.gaps = 1;
    r.frames.push_back({L1, 1, No_Pass});
    r.frames.push_back({L2, 1, No_Pass});
    for (int i = 1; i <= 20; ++i) {
      const float t = float(i) / 21.0f;
      Frame lost{{L2.x + t * (L3.x - L2.x), L2.y + t * (L3.y - L2.y), L2.z + t * (L3.z - L2.z)}, 1,
                 i % 7 == 0 ? After_Eyes : No_Pass};
      lost.tracked = false;
      r.frames.push_back(lost);
    }
    r.frames.push_back({L3, 1, No_Pass});
    r.frames.push_back({L4, 1, No_Pass});
    r.frames.push_back({L4, 0, After_Eyes});
    rows.push_back(r);
  }
  return rows;
}

// A stroke of more frames than the stroke queue holds: the hand zig-zags
// across a slab of the volume (Hand_Side³) with the trigger held, moving
// less than half a radius a frame; no pass in between.
inline Row Long_Row(int frames) {
  Row r{"a stroke longer than the stroke queue", {}, {Path{}}};
  for (int i = 0; i < frames; ++i) {
    const int phase = i % 80;
    const float across = float(phase < 40 ? phase : 80 - phase) / 40.0f;
    r.paths[0].push_back({6.5f + 19.0f * across, 6.5f + 19.0f * float(i) / float(frames - 1), 16.5f});
  }
  r.frames.push_back({r.paths[0][0], 0, No_Pass});
  for (const Place& p : r.paths[0]) r.frames.push_back({p, 1, No_Pass});
  r.frames.push_back({r.paths[0].back(), 0, No_Pass});
  return r;
}

// The centres of the brush's spheres along `path` for a brush of radius
// `r`: on the first place, then from each place to the next every half
// radius or less, evenly spaced, the last on the next place.
inline std::vector<Place> Brush_Centres(const Path& path, double r) {
  std::vector<Place> out;
  if (path.empty()) return out;
  out.push_back(path[0]);
  for (std::size_t i = 1; i < path.size(); ++i) {
    const Place a = path[i - 1], b = path[i];
    const double d = std::sqrt(std::pow(double(b.x) - a.x, 2) + std::pow(double(b.y) - a.y, 2) +
                               std::pow(double(b.z) - a.z, 2));
    const int n = d > 0.5 * r ? int(std::ceil(d / (0.5 * r))) : 1;
    for (int k = 1; k <= n; ++k) {
      const double t = double(k) / double(n);
      out.push_back({float(a.x + t * (b.x - a.x)), float(a.y + t * (b.y - a.y)), float(a.z + t * (b.z - a.z))});
    }
  }
  return out;
}

// Whether the voxels changed from `before` to `after` (labels or grey
// levels of side³ voxels) are exactly those whose middles lie within `r`
// of one of `centres`; the first few voxels that differ are named. A
// middle within 0.001 mm² of a sphere's surface (the places go through the
// hand's pose in single precision) counts either way.
template <class T>
testing::AssertionResult Changed_Exactly(const std::vector<T>& before, const std::vector<T>& after, int side,
                                         const std::vector<Place>& centres, double r) {
  std::vector<double> nearest(std::size_t(side) * side * side, 1e30);
  for (const Place& c : centres) {
    const int lo[3] = {int(std::floor(c.x - r)), int(std::floor(c.y - r)), int(std::floor(c.z - r))};
    for (int k = std::max(lo[2], 0); k <= std::min(lo[2] + int(2 * r) + 2, side - 1); ++k)
      for (int j = std::max(lo[1], 0); j <= std::min(lo[1] + int(2 * r) + 2, side - 1); ++j)
        for (int i = std::max(lo[0], 0); i <= std::min(lo[0] + int(2 * r) + 2, side - 1); ++i) {
          const double d2 = std::pow(i + 0.5 - c.x, 2) + std::pow(j + 0.5 - c.y, 2) + std::pow(k + 0.5 - c.z, 2);
          double& n = nearest[(std::size_t(k) * side + j) * side + i];
          n = std::min(n, d2);
        }
  }
  long missed = 0, extra = 0, brushed = 0;
  testing::Message named;
  for (int k = 0; k < side; ++k)
    for (int j = 0; j < side; ++j)
      for (int i = 0; i < side; ++i) {
        const std::size_t at = (std::size_t(k) * side + j) * side + i;
        if (std::fabs(nearest[at] - r * r) < 1e-3) continue;
        const bool in = nearest[at] < r * r;
        const bool changed = after[at] != before[at];
        brushed += in ? 1 : 0;
        if (in == changed) continue;
        (in ? missed : extra) += 1;
        if (missed + extra <= 6) named << " (" << i << ' ' << j << ' ' << k << (in ? " unchanged)" : " changed)");
      }
  if (missed == 0 && extra == 0) return testing::AssertionSuccess();
  return testing::AssertionFailure() << missed << " of the " << brushed << " voxels under the brush unchanged, "
                                     << extra << " changed off it:" << named;
}

// The same for the brush's spheres along `paths`.
inline testing::AssertionResult Brushed_Exactly(const std::vector<std::uint8_t>& before,
                                                const std::vector<std::uint8_t>& after, int side,
                                                const std::vector<Path>& paths, double r) {
  std::vector<Place> centres;
  for (const Path& path : paths)
    for (const Place& c : Brush_Centres(path, r)) centres.push_back(c);
  return Changed_Exactly(before, after, side, centres, r);
}

// While the brush step gives the GPU lock up, now and then a surface stage
// runs (`CUDA_FLAG_SHELL_BUSY` until the step's next pause) and now and
// then the work volume's labels move to a buffer of their own (the same
// bytes), as the pipeline replaces the volume. Every chunk takes 3 ms of a
// scripted clock, so the step's chunk exponents stay as set and the step
// pauses between its chunks. A brush tried again after a replacement has
// Replace_Every pauses before the next one: a step set to fewer pauses a
// brush (the tests' exponents give 8 to 10) gets through.
class Interruptions {
 public:
  static constexpr int Stage_Every = 5, Replace_Every = 23;

  using Timing_Fct = void (*)(const Chunk_Clock* clock, void (*pause)());

  // `flag` is the world's `$CUDA_FLAG`, `labels` the storage of its
  // `$CUDA_WRK_TAG` (`bytes` long), `timing` the mode's step timing.
  Interruptions(std::uint32_t* flag, std::uint8_t** labels, std::size_t bytes, Timing_Fct timing)
      : timing_(timing) {
    State& s = Now();
    s.Reset();
    s.flag = flag;
    s.labels = labels;
    s.bytes = bytes;
    Delay_Loop = 1;
    timing_(&clock_, &Pause);
  }
  ~Interruptions() {
    timing_(nullptr, nullptr);
    Delay_Loop = 0;
    State& s = Now();
    (void)Shared_Clear_Bits(s.flag, CUDA_FLAG_SHELL_BUSY.bits);
    if (s.spare != nullptr) (void)cudaFree(s.spare);
    s.Reset();
  }
  Interruptions(const Interruptions&) = delete;
  Interruptions& operator=(const Interruptions&) = delete;

  static int Surface_Stages() { return Now().stages.load(); }
  static int Replacements() { return Now().replaced.load(); }

 private:
  struct State {
    std::uint32_t* flag = nullptr;
    std::uint8_t** labels = nullptr;
    std::size_t bytes = 0;
    std::uint8_t* spare = nullptr;
    int calls = 0;
    bool busy = false;
    std::atomic<int> stages{0}, replaced{0};
    void Reset() {
      flag = nullptr;
      labels = nullptr;
      bytes = 0;
      spare = nullptr;
      calls = 0;
      busy = false;
      stages = 0;
      replaced = 0;
    }
  };
  static State& Now() {
    static State s;
    return s;
  }
  // [the edit worker, the lock given up]
  static void Pause() {
    State& s = Now();
    ++s.calls;
    if (s.busy) {
      (void)Shared_Clear_Bits(s.flag, CUDA_FLAG_SHELL_BUSY.bits);
      s.busy = false;
    }
    if (s.calls % Replace_Every == 0 && s.labels != nullptr) {
      Access_Cuda_Hold gpu("test: the work volume replaced");
      if (s.spare == nullptr && cudaMalloc(reinterpret_cast<void**>(&s.spare), s.bytes) != cudaSuccess) return;
      if (cudaMemcpy(s.spare, *s.labels, s.bytes, cudaMemcpyDeviceToDevice) != cudaSuccess) return;
      std::swap(s.spare, *s.labels);
      ++s.replaced;
    } else if (s.calls % Stage_Every == 0) {
      (void)Shared_Set_Bits(s.flag, CUDA_FLAG_SHELL_BUSY.bits);
      s.busy = true;
      ++s.stages;
    }
  }
  static cudaError_t Start(void*) { return cudaSuccess; }
  static cudaError_t Stop(void*, float* ms) {
    *ms = 3.0f;
    return cudaSuccess;
  }

  Timing_Fct timing_;
  Chunk_Clock clock_{nullptr, &Start, &Stop};
};

// The handler's variables a worker world lacks, its own session on the
// simulated headset (or the world's), and the frames.
class Stroke_Frames {
 public:
  static constexpr float Radius_Setting = 500.0f;  // a brush of 2.5 mm
  static constexpr double Radius = 2.5;

  // `workers` is the mode's request word, `window` the world's first window;
  // `session` the world's headset session, or NULL for one of our own.
  Stroke_Frames(coretest::Fake_Variables& vars, mode_frame::Workers& workers, Vorlan_Window* window,
                Headset_Session* session)
      : workers_(workers), window_(window), session_(session) {
    const struct {
      const char* name;
      void* storage;
    } own[] = {
        {var_names::CUDA_EDIT_RADIUS, &radius_},   {var_names::CUDA_EDIT_SHAPE, &shape_},
        {var_names::CUDA_EDIT_PRESSURE, &pressure_}, {var_names::VR_HANDEDNESS, &handedness_},
        {var_names::VR_HAPTIC, &haptic_},         {var_names::VR_MENU_FLAG, &menu_flag_},
        {var_names::VR_MENU_CLICK, &menu_click_}, {var_names::VR_MENU_ON, &menu_on_},
        {var_names::VR_MENU_SCROLL, &menu_scroll_}, {var_names::VR_MOTION_ON, &motion_on_},
        {var_names::VR_EDIT, &edit_},             {var_names::VR_HAND_RIGHT, &right_pt_},
        {var_names::VR_HAND_LEFT, &left_pt_},     {var_names::VR_FRAME, &frame_},
        {var_names::SCULPT_RESTORE, &restore_},
    };
    // The world's own words stay the ones its workers read.
    for (const auto& v : own)
      if (Fct_Main_Var_Get(v.name, nullptr, nullptr, nullptr) == nullptr) vars.Add(v.name, v.storage);
    // The workers may run: the words they read are stored whole.
    Shared_Store(static_cast<float*>(Fct_Main_Var_Get(var_names::CUDA_EDIT_RADIUS, nullptr, nullptr, nullptr)),
                 Radius_Setting);
    Shared_Store(static_cast<std::uint8_t*>(Fct_Main_Var_Get(var_names::CUDA_EDIT_SHAPE, nullptr, nullptr, nullptr)),
                 std::uint8_t{vr_brush::Shape_Sphere});
    handedness_pt_ = static_cast<std::uint8_t*>(Fct_Main_Var_Get(var_names::VR_HANDEDNESS, nullptr, nullptr, nullptr));
    mode_pt_ = static_cast<std::uint16_t*>(Fct_Main_Var_Get(var_names::CUDA_EDIT_MODE, nullptr, nullptr, nullptr));
    eye_height_ = vr_scene::Eye_Height;
    vr_scene::Eye_Height = 1.0f;  // the room not lowered: the hands are where the headset puts them
    if (session_ == nullptr) {
      setenv("VORLAN_HEADSET", "sim", 1);
      unsetenv("VORLAN_HEADSET_SCRIPT");
      unsetenv("VORLAN_HEADSET_CAPTURE");
      Headset_Sim_Reset();
      Headset_Adapter_Id adapter{};
      if (ovr_Initialize(nullptr) == HEADSET_SUCCESS && ovr_Create(&own_session_, &adapter) == HEADSET_SUCCESS)
        session_ = own_session_;
    }
    vr_touch::Touch_Reset();
    held_.Release();
  }
  ~Stroke_Frames() {
    held_.Release();
    vr_touch::Touch_Reset();
    vr_scene::Eye_Height = eye_height_;
    if (own_session_ != nullptr) {
      ovr_Destroy(own_session_);
      ovr_Shutdown();
    }
  }
  Stroke_Frames(const Stroke_Frames&) = delete;
  Stroke_Frames& operator=(const Stroke_Frames&) = delete;

  // Binds the row's hands and holds the worker back until a frame's pass.
  bool Begin(const Row& row) {
    Shared_Store(handedness_pt_, std::uint8_t(row.left_handed ? 1 : 0));
    std::fill(std::begin(right_), std::end(right_), std::uint8_t{0});
    std::fill(std::begin(left_), std::end(left_), std::uint8_t{0});
    (row.paint_left ? left_ : right_)[Index_Control] = vr_keys::Action_Paint;
    right_[0] = vr_keys::Action_Erase;  // A
    left_[0] = vr_keys::Action_Undo;    // X
    left_[1] = vr_keys::Action_Redo;    // Y
    paint_left_ = row.paint_left;
    left_handed_ = row.left_handed;
    held_.Retake();
    return session_ != nullptr && vr_touch::VR_Touch_Bind() == 1;
  }

  // One frame of the row.
  bool Play(const Frame& f) {
    Headset_Sim_State s;
    const int brush_hand = left_handed_ ? 0 : 1;
    s.hand[brush_hand].position = {f.brush.x, f.brush.y, f.brush.z + 0.2f};
    if (!f.tracked) s.hand_status[brush_hand] = 0;
    s.input.index_trigger[paint_left_ ? 0 : 1] = f.paint;
    s.input.buttons = (f.erase ? unsigned(HEADSET_BUTTON_A) : 0u) | (f.undo ? unsigned(HEADSET_BUTTON_X) : 0u) |
                      (f.redo ? unsigned(HEADSET_BUTTON_Y) : 0u);
    Headset_Sim_Set_State(s);
    // The mode button's command writes the low byte before the stroke is read.
    if (f.mode != 0 && mode_pt_ != nullptr)
      Shared_Store(mode_pt_, std::uint16_t((Shared_Load(mode_pt_) & 0xFF00) | f.mode));
    const bool touched = vr_touch::VR_Touch(Host(), window_, 0.0) == 1;
    bool passed = true;
    if (f.pass == Before_Eyes) passed = Worker_Pass();
    Eyes();
    if (f.pass == After_Eyes) passed = Worker_Pass() && passed;
    return touched && passed;
  }

  // The row's frames on a thread of their own, as the drawing thread plays
  // them, while this one waits for it (a generous bound, for a hang only):
  // false, after `unblock` let the frames go and they ended, when they did
  // not all come through. The worker is not held back between them.
  template <class Unblock>
  bool Play_Elsewhere(const Row& row, Unblock unblock) {
    std::atomic<int> played{0};
    std::atomic<bool> done{false};
    std::thread drawing([&] {
      for (const Frame& f : row.frames) {
        Frame free = f;
        free.pass = No_Pass;
        played += Play(free) ? 1 : 0;
      }
      done = true;
    });
    const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<long long>(
                                                             60000 * testkit::Patience()));
    while (!done && std::chrono::steady_clock::now() < limit) std::this_thread::yield();
    const bool through = done.load();
    if (!through) unblock();
    drawing.join();
    return through && played.load() == int(row.frames.size());
  }

  // The worker free again, without waiting for it.
  void Let_Go() { held_.Release(); }

  // The worker free again, and what it has left to do done.
  bool Finish() {
    held_.Release();
    workers_.Set(0);
    return workers_.Wait_Idle(std::chrono::milliseconds(static_cast<long long>(20000 * testkit::Patience())));
  }

  // Every stroke of the session undone, newest first, as Ctrl+Z undoes
  // them; the number of commands undone.
  static int Undo_All() {
    Undo_Appliers standard;
    standard.voxel_tag = Undo_Voxel_UndoRedo_TAG;
    standard.voxel_gli = Undo_Voxel_UndoRedo_GLI;
    Undo_Appliers_Install(standard);
    int undone = 0;
    while (Undo_Undo_Enable() != 0 && Undo_Undo_Command() != 0) ++undone;
    Undo_Appliers_Install(Undo_Appliers{});
    return undone;
  }

 private:
  static constexpr int Index_Control = 6;

  vr_touch::Host Host() {
    vr_touch::Host h;
    h.session = session_;
    h.request = &workers_;
    h.pending = &pending_;
    return h;
  }

  // What the brush drawing leaves for the worker (without GL): the brush
  // at the hand that holds it, drawn; none while that hand is not tracked.
  void Eyes() {
    if (!vr_scene::Hand_Shown[left_handed_ ? 0 : 1]) {
      vr_scene::Tool_Fresh = false;
      return;
    }
    const std::uint8_t shape = vr_brush::Shape_Sphere;
    const Matrix_4x4 tool = vr_brush::VR_Tool_Transform(
        left_handed_ ? vr_scene::Hand_Matrix_Left : vr_scene::Hand_Matrix_Right, shape, Radius_Setting);
    mode_frame::Region::Hold hold(vr_scene::Vr_Region(), "test");
    ASSERT_TRUE(hold.Held());
    vr_scene::Tool_Matrix = tool;
    vr_scene::Tool_Fresh = true;
  }

  // The worker takes what the frames queued so far, and is held back again.
  bool Worker_Pass() {
    if (!Finish()) return false;
    held_.Retake();
    return true;
  }

  mode_frame::Workers& workers_;
  Vorlan_Window* window_;
  Headset_Session* session_;
  Headset_Session* own_session_ = nullptr;
  // The GPU lock, held while the worker is held back: it waits for it
  // before it takes anything of a pass.
  Access_Cuda_Hold held_{"test: a slow edit worker"};
  std::uint8_t* handedness_pt_ = nullptr;
  std::uint16_t* mode_pt_ = nullptr;
  bool paint_left_ = false, left_handed_ = false;
  float eye_height_ = 0.0f;
  std::uint32_t pending_ = 0;
  // The storage of the variables the world lacks.
  float radius_ = 0.0f, pressure_ = 0.1f, menu_scroll_ = 0.0f;
  std::uint8_t shape_ = 0, handedness_ = 0, haptic_ = 0, menu_click_ = 0, menu_on_ = 0, motion_on_ = 0, edit_ = 2,
               frame_ = 0, restore_ = 0;
  std::uint16_t menu_flag_ = 0;
  std::uint8_t right_[8] = {}, left_[8] = {};
  std::uint8_t* right_pt_ = right_;
  std::uint8_t* left_pt_ = left_;
};

// What the stroke tables need of a mode's worker world: the brush step's
// volumes, the mode's request word and first window, the world's headset
// session (or NULL), and the mode's step: its timing and how its chunk
// exponents cut each loop over a brush's box into three slices.
struct World_Face {
  vrsculpt::Step_World* step;
  mode_frame::Workers* workers;
  Vorlan_Window* window;
  Headset_Session* session;
  Interruptions::Timing_Fct timing;
  void (*three_slices)();
};

// Plays `row` through the controller handler against the mode's workers,
// optionally under interruptions: what it changed is the brush along its
// paths, each stroke is one undo command, and undoing them gives every
// label back.
inline void Play_Row(const World_Face& w, const Row& row, bool interrupted) {
  Stroke_Frames frames(w.step->w.vars, *w.workers, w.window, w.session);
  std::unique_ptr<Interruptions> interruptions;
  if (interrupted) {
    w.three_slices();
    interruptions = std::make_unique<Interruptions>(&w.step->w.flag, &w.step->w.wrk_tag, w.step->Wrk_Nb(), w.timing);
  }
  ASSERT_TRUE(frames.Begin(row));
  const std::vector<std::uint8_t> before = w.step->Car_Tags();
  for (std::size_t f = 0; f < row.frames.size(); ++f) ASSERT_TRUE(frames.Play(row.frames[f])) << "frame " << f;
  ASSERT_TRUE(frames.Finish());
  EXPECT_TRUE(Brushed_Exactly(before, w.step->Car_Tags(), w.step->side, row.paths, Stroke_Frames::Radius));
  if (interrupted) {
    EXPECT_GT(Interruptions::Surface_Stages(), 0) << "surface stages ran during the strokes";
    EXPECT_GT(Interruptions::Replacements(), 0) << "the work volume was replaced during the strokes";
  }
  EXPECT_EQ(Undo_Undo_Enable(), row.Strokes()) << "one undo command a stroke";
  EXPECT_EQ(Stroke_Frames::Undo_All(), row.Strokes());
  EXPECT_TRUE(w.step->Car_Tags() == before) << "Ctrl+Z gives every label back";
}

// A stroke of more frames than the stroke queue holds while the worker
// waits for the surface's buffers to be drawn, which no frame does while it
// waits for room in the queue: the frame goes on as the worker makes room,
// and the stroke is brushed along every one of its places.
inline void Play_Long_Stroke(const World_Face& w) {
  Stroke_Frames frames(w.step->w.vars, *w.workers, w.window, w.session);
  const Row row = Long_Row(vr_scene::Stroke_Queue::Capacity + 100);
  ASSERT_TRUE(frames.Begin(row));
  ASSERT_TRUE(frames.Finish()) << "the worker free";
  const std::vector<std::uint8_t> before = w.step->Car_Tags();
  std::uint32_t* flag = &w.step->w.flag;
  (void)Shared_Set_Bits(flag, CUDA_FLAG_VBO_SURFACE.bits);
  EXPECT_TRUE(frames.Play_Elsewhere(row, [&] { (void)Shared_Clear_Bits(flag, CUDA_FLAG_VBO_SURFACE.bits); }))
      << "the frame waited for room from a worker that waited for the frame";
  // The next frame draws the buffers.
  (void)Shared_Clear_Bits(flag, CUDA_FLAG_VBO_SURFACE.bits);
  ASSERT_TRUE(frames.Finish());
  EXPECT_TRUE(Brushed_Exactly(before, w.step->Car_Tags(), w.step->side, row.paths, Stroke_Frames::Radius));
  EXPECT_EQ(Stroke_Frames::Undo_All(), 1);
  EXPECT_TRUE(w.step->Car_Tags() == before) << "Ctrl+Z gives every label back";
}

// Strokes whose brush mode is switched, or that an undo or a redo
// follows, while the worker is strokes behind the frames: each place is
// brushed with the mode of the frame that read it, and an undo or a redo
// takes the stroke just drawn. What the row expects: the labels changed
// exactly under the spheres `labels`, the grey levels exactly under
// `greys` (none: not a byte changed), the commands that can be undone and
// redone after the frames; and undoing every command gives back every
// label and grey level, byte for byte.
struct Edit_Row {
  const char* why;
  std::uint8_t mode;  // the brush mode before the first frame
  std::vector<Frame> frames;
  std::vector<Place> labels, greys;
  int undoable, redoable;
};

// The modes the rows switch between (the low byte of `$CUDA_EDIT_MODE`).
inline constexpr std::uint8_t Mode_Fill = 2, Mode_Grey_Down = 4, Mode_Grey_Up = 8;

inline std::vector<Edit_Row> Edit_Rows() {
  const double r = 2.5;  // Stroke_Frames::Radius
  // The frames of a stroke along `places` with no pass among them, pressed
  // at the first place and released a frame after the last.
  const auto stroke = [](const Path& places, std::vector<Frame>* frames) {
    for (const Place& p : places) frames->push_back({p, 1, No_Pass});
    frames->push_back({places.back(), 0, No_Pass});
  };
  const auto rest = [](Place at) { return Frame{at, 0, After_Eyes}; };
  const auto centres = [r](const Path& path, bool joined) {
    std::vector<Place> c = Brush_Centres(path, r);
    // A path joined to the place before: that place's own sphere was
    // brushed in the mode before.
    if (joined && !c.empty()) c.erase(c.begin());
    return c;
  };
  const auto both = [](std::vector<Place> a, const std::vector<Place>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const Path line{A, Z(6.5f), Z(9.5f), B};
  const Path first{{4.5f, 4.5f, 3.5f}, {4.5f, 4.5f, 8.5f}, {4.5f, 4.5f, 12.5f}};
  const Path second{{11.5f, 11.5f, 3.5f}, {11.5f, 11.5f, 8.5f}, {11.5f, 11.5f, 12.5f}};
  std::vector<Edit_Row> rows;
  {
    Edit_Row row{"a fill stroke, the mode switched to grey down in its release frame: a label stroke throughout",
                 Mode_Fill, {rest(A)}, centres(line, false), {}, 1, 0};
    stroke(line, &row.frames);
    row.frames.back().mode = Mode_Grey_Down;
    row.frames.push_back(rest(B));
    rows.push_back(row);
  }
  {
    Edit_Row row{"a grey-up stroke, the mode switched to fill in its release frame: no label changed",
                 Mode_Grey_Up, {rest(A)}, {}, centres(line, false), 1, 0};
    stroke(line, &row.frames);
    row.frames.back().mode = Mode_Fill;
    row.frames.push_back(rest(B));
    rows.push_back(row);
  }
  {
    // The third place is read in grey down: the segment to it and on is grey.
    Edit_Row row{"a fill stroke switched to grey down at its third place: each place in its own frame's mode",
                 Mode_Fill, {rest(A)}, centres({A, Z(6.5f)}, false), centres({Z(6.5f), Z(9.5f), B}, true), 2, 0};
    stroke(line, &row.frames);
    row.frames[3].mode = Mode_Grey_Down;
    row.frames.push_back(rest(B));
    rows.push_back(row);
  }
  // Two strokes, the second undone while the worker has not yet brushed
  // the first: pressed in the second's release frame or in the frame after.
  for (const bool later : {false, true}) {
    for (const bool redo : {false, true}) {
      Edit_Row row{nullptr, Mode_Fill, {rest(first[0])}, centres(first, false), {}, 1, 1};
      row.why = later ? (redo ? "undo a frame after the release of the second stroke, then redo"
                              : "undo a frame after the release of the second stroke")
                      : (redo ? "undo in the release frame of the second stroke, then redo"
                              : "undo in the release frame of the second stroke");
      stroke(first, &row.frames);
      stroke(second, &row.frames);
      if (later) row.frames.push_back({second.back(), 0, No_Pass});
      row.frames.back().undo = true;
      // The worker's pass, then the frame that finds the strokes brushed.
      row.frames.push_back(rest(second.back()));
      row.frames.push_back(rest(second.back()));
      if (redo) {
        row.frames.push_back({second.back(), 0, After_Eyes, false, true, 0, false, true});
        row.frames.push_back(rest(second.back()));
        row.labels = both(row.labels, centres(second, false));
        row.undoable = 2;
        row.redoable = 0;
      }
      rows.push_back(row);
    }
  }
  return rows;
}

// Plays `row` through the controller handler against the mode's workers
// (a volume of 16³ voxels), with the undo ring's voxel appliers installed.
inline void Play_Edit_Row(const World_Face& w, const Edit_Row& row) {
  Stroke_Frames frames(w.step->w.vars, *w.workers, w.window, w.session);
  w.step->mode = row.mode;
  Undo_Appliers standard;
  standard.voxel_tag = Undo_Voxel_UndoRedo_TAG;
  standard.voxel_gli = Undo_Voxel_UndoRedo_GLI;
  Undo_Appliers_Install(standard);
  Row bindings{row.why, {}, {}};
  ASSERT_TRUE(frames.Begin(bindings));
  const std::vector<std::uint8_t> labels = w.step->Car_Tags();
  const std::vector<float> greys = w.step->Car_Greys();
  for (std::size_t f = 0; f < row.frames.size(); ++f) ASSERT_TRUE(frames.Play(row.frames[f])) << "frame " << f;
  ASSERT_TRUE(frames.Finish());
  EXPECT_TRUE(Changed_Exactly(labels, w.step->Car_Tags(), w.step->side, row.labels, Stroke_Frames::Radius))
      << "the labels";
  EXPECT_TRUE(Changed_Exactly(greys, w.step->Car_Greys(), w.step->side, row.greys, Stroke_Frames::Radius))
      << "the grey levels";
  EXPECT_EQ(Undo_Undo_Enable(), row.undoable);
  EXPECT_EQ(Undo_Redo_Enable(), row.redoable);
  EXPECT_EQ(Stroke_Frames::Undo_All(), row.undoable);
  EXPECT_TRUE(w.step->Car_Tags() == labels) << "Ctrl+Z gives every label back";
  EXPECT_TRUE(w.step->Car_Greys() == greys) << "Ctrl+Z gives every grey level back";
  Undo_Appliers_Install(Undo_Appliers{});
}

// A stroke still held, its places queued behind a held-back worker, when
// the session ends (the workers stop): every place is brushed before the
// worker goes, and the stroke is one command that Ctrl+Z takes back.
inline void Play_Stop_Mid_Stroke(const World_Face& w) {
  Stroke_Frames frames(w.step->w.vars, *w.workers, w.window, w.session);
  Row row = Long_Row(200);
  row.frames.pop_back();  // no release
  ASSERT_TRUE(frames.Begin(row));
  const std::vector<std::uint8_t> before = w.step->Car_Tags();
  for (std::size_t f = 0; f < row.frames.size(); ++f) ASSERT_TRUE(frames.Play(row.frames[f])) << "frame " << f;
  ASSERT_GT(vr_scene::Stroke_Marks().Size(), 64) << "more places queued than one pass takes";
  // The stop comes while the worker waits for the GPU lock; it is let go
  // once its run bit is gone.
  std::thread stop([&] { w.workers->Stop(); });
  const auto limit = std::chrono::steady_clock::now() +
                     std::chrono::milliseconds(static_cast<long long>(20000 * testkit::Patience()));
  while (w.workers->Running() && std::chrono::steady_clock::now() < limit) std::this_thread::yield();
  frames.Let_Go();
  stop.join();
  EXPECT_TRUE(vr_scene::Stroke_Marks().Empty());
  EXPECT_TRUE(Brushed_Exactly(before, w.step->Car_Tags(), w.step->side, row.paths, Stroke_Frames::Radius));
  EXPECT_EQ(Stroke_Frames::Undo_All(), 1) << "the stroke the stop cut short is one command";
  EXPECT_TRUE(w.step->Car_Tags() == before);
}

}  // namespace vrstroke
