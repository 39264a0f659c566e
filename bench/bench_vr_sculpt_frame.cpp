// The headset sculpting mode's frame on the demo series, on the simulated
// headset at its default buffer size (two eyes of 1344 x 1600) on Mesa's
// llvmpipe, the GPU pipeline on the CPU device. The series is written by the
// phantom tool, read through its script, loaded into the GPU volume,
// thresholded at the bones and given its whole surface through the
// plug-ins and the pipeline (the segmentation road's own steps), then drawn
// by the mode loaded as the host loads it, window 0 a headless 3D window of
// 320 x 200 that takes the desktop mirror:
//   - the set-up: open, threshold and surface times, triangles;
//   - the first frame after Ctrl_Open (swap chain, frame buffer, panels,
//     hands; in the process's very first one also the surface's GL buffers
//     and the driver's first programs) against the later ones, and the
//     check that the eyes show the surface (surface_px; without it nothing
//     here measures the demo);
//   - a later frame in each mirror mode (0 off, 1 right eye, 2 both eyes,
//     3 anaglyph) with the mode's own frame clock (each eye's pass and the
//     mirror on the drawing thread);
//   - the mirror's share: rounds of one frame in each mode, in turn, so the
//     load of other processes falls on every mode alike; per mode the median
//     frame and the median of the frame's excess over the round's frame
//     without mirror, with its quartiles as the spread;
//   - the surface alone drawn once into one eye's frame buffer by the
//     geometry draw the eye pass calls;
//   - the peer: the bare headset layer's frame in the same process (the
//     same swap chain size cleared, committed and submitted, as the modes
//     call it), so what the mode adds per frame is the difference.
// The lighting tool is loaded as in the program (without it the eyes have
// no light and the surface is black), and the pictures and controller
// models are the program's own (bin/Icons/: without the instruction
// pictures the room tries to read them again every frame). The desktop
// sculpting mode is loaded too, as in the program: it owns $SCULPT_RESTORE,
// without which the controller step stays unbound. The headset keeps the
// simulator's default pose, the room's panels shown as the mode starts.
// Every timed frame ends with glFinish in the window's context, so that
// llvmpipe's deferred work is counted where it was made. Each figure carries
// the machine's one-minute load average (load1) of its run.
#include <benchmark/benchmark.h>

#include <GL/glew.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "bench/bench_eye_layer.h"
#include "core/geometry/geom_3d.h"
#include "core/model/broadcast.h"
#include "core/model/module_tables.h"
#include "core/model/pipeline_words.h"
#include "core/model/shared_word.h"
#include "core/opengl/ogl_context.h"
#include "core/opengl/ogl_internal.h"
#include "core/view/object_callbacks.h"
#include "core/view/vorlan_window.h"
#include "gpu/dispatch/draw_geom.h"
#include "platform/headset/headset.h"
#include "platform/headset/headset_sim.h"
#include "platform/window/win_platform.h"
#include "platform/window/win_queue.h"
#include "platform/window/win_window.h"
#include "plugin_api/names/system_gpu_names.h"
#include "plugin_api/names/system_viewport_names.h"
#include "plugin_api/plugin_contract.h"
#include "support/utilcore/messages.h"
#include "tests/plugins/end_to_end/segment_road.h"
#include "tools/phantom/phantom.h"
#include "vr/modes/common/vr_frame_clock.h"

namespace {

using Clock = std::chrono::steady_clock;
using vr_frame_clock::Frame_Times;

constexpr int Mirror_W = 320, Mirror_H = 200;
constexpr int Mirror_Modes = 4;
constexpr std::uint64_t Headset_Frame_Bit = 1ull << 58;
constexpr std::uint16_t Show_Surface = 0x100;  // $CUDA_DISPLAY: the main surface

int Quiet_Box(const char*, const char*, const char*, short, short) { return 0; }

double Ms_Since(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

// The machine's one-minute load average, as uptime shows it.
double Load_1() {
  double load = 0.0;
  if (std::FILE* f = std::fopen("/proc/loadavg", "r")) {
    if (std::fscanf(f, "%lf", &load) != 1) load = 0.0;
    std::fclose(f);
  }
  return load;
}

// The `q` quantile (0..1) of `v`, by the nearest rank.
double Quantile(std::vector<double> v, double q) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  const std::size_t i = std::min(v.size() - 1, std::size_t(q * double(v.size() - 1) + 0.5));
  return v[i];
}

// A folder of the process's own, removed at the end.
struct Scratch {
  std::filesystem::path path;
  Scratch() {
    std::string t = (std::filesystem::temp_directory_path() / "vr_frame_XXXXXX").string();
    if (mkdtemp(t.data()) != nullptr) path = t;
  }
  ~Scratch() {
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
  }
};

// The demo series on the GPU with its bone surface, and the mode loaded
// once for the whole run, window 0 its mirror.
class Vr_Host {
 public:
  static Vr_Host& Get() {
    static Vr_Host host;
    return host;
  }
  const std::string& why() const { return why_; }
  Module_Functions* mode() const { return mode_; }
  Win_Handle gl_window() const { return gl_window_; }
  Vorlan_Window* window() const { return window_; }
  Vorlan_3D_Geom* surface() const { return surface_; }
  const Frame_Times& times() const { return *times_; }

  // The set-up's figures.
  double open_ms = 0, threshold_ms = 0, surface_ms = 0;
  std::uint32_t triangles = 0;
  long long surface_px = 0;  // pixels of both eyes the surface changes

  template <class T>
  T* Var(const char* name) {
    return static_cast<T*>(Fct_Variable_Get(name, nullptr, nullptr, nullptr, 1));
  }
  int Frame() { return mode_->Draw(Headset_Frame_Bit, window_, 0); }
  // After a change of $CUDA_DISPLAY: the surface's buffers to refresh, as
  // the colour stage that the program's own switches ask for leaves them.
  // The drawer takes the main count at a refresh (none while hidden) and
  // keeps it until the next one, so without this a refresh pending in the
  // hidden frame kept the surface out of the eyes once shown again.
  void Show_Changed() {
    if (std::uint32_t* flag = Var<std::uint32_t>(var_names::CUDA_FLAG))
      (void)Shared_Set_Bits(flag, CUDA_FLAG_VBO_SURFACE.bits);
  }
  // Waits for the GL work of the last frame.
  void Finish() {
    if (OpenGL_Context_On(gl_window_, 1) != 1) return;
    glFinish();
    (void)OpenGL_Context_Off(gl_window_, 1);
  }
  // One frame waited for, in milliseconds; negative when Draw failed.
  double Timed_Frame() {
    const Clock::time_point t0 = Clock::now();
    if (Frame() != 1) return -1.0;
    Finish();
    return Ms_Since(t0);
  }

 private:
  Vr_Host() {
    setenv("VORLAN_HEADSET", "sim", 1);
    unsetenv("VORLAN_HEADSET_SCRIPT");
    unsetenv("VORLAN_HEADSET_CAPTURE");
    Headset_Sim_Reset();
    if (scratch_.path.empty()) {
      why_ = "no temporary folder";
      return;
    }
    User_Error_Fct = segment_road::Keep;
    if (DICOM_Module_Setup(nullptr, DICOMLIB_TABLES_BUILD_DIR) == nullptr) {
      why_ = "no DICOM tables";
      return;
    }
    const std::string series = (scratch_.path / "series").string();
    if (phantom::Write_Series(nullptr, series, phantom::Size{}) != 1) {
      why_ = "the demo series was not written";
      return;
    }
    road_.emplace(VORLAN_BENCH_BIN, scratch_.path.string() + "/");
    for (const char* name : {"system_pointer", "system_gl", "system_scene"})
      road_->Also_Install(Category_System, name, VORLAN_BENCH_BIN);
    road_->Also_Install(Category_Tool, "tool_lighting", VORLAN_BENCH_BIN);  // the lights the eyes use
    road_->Also_Install(Category_Mode_VR, "mode_vrsculpt", VORLAN_BENCH_VR_BIN);
    // The desktop sculpting mode owns $SCULPT_RESTORE: with it the
    // controller step is bound, as in the program.
    road_->Also_Install(Category_Mode_Geom, "mode_paint", VORLAN_BENCH_BIN);
    if (!road_->Install(&why_)) return;
    if (road_->Start() != 1 || Module_Vorlan_Nb[Category_Mode_VR] != 1) {
      why_ = "the modules did not start";
      return;
    }
    for (const char* name : {"VR BENCH MAIN", "VR BENCH GL"}) {
      Win_Class cls;
      cls.name = name;
      cls.proc = Win_Default_Proc;
      (void)Win_Register_Class(cls);
    }
    hwnd = Win_Create_Window("VR BENCH MAIN", "main", WS_OVERLAPPEDWINDOW, 0, 0, 0, 1000, 800, nullptr, 0, nullptr);

    // The demo as a user brings it up: read, loaded on the GPU, the bones
    // thresholded, their whole surface.
    Clock::time_point t0 = Clock::now();
    if (!road_->Open(series, &why_)) return;
    open_ms = Ms_Since(t0);
    t0 = Clock::now();
    if (road_->Threshold(phantom::Bone_Threshold_Stored) != 1) {
      why_ = "the threshold line was refused";
      return;
    }
    threshold_ms = Ms_Since(t0);
    t0 = Clock::now();
    (void)Fct_Cuda_Dispatch(segment_road::Full_Surface);
    surface_ms = Ms_Since(t0);
    triangles = road_->Triangle_Count();
    Vorlan_3D_Geom** geom = Var<Vorlan_3D_Geom*>(var_names::CUDA_GEOM);
    surface_ = geom != nullptr ? *geom : nullptr;
    if (triangles == 0 || surface_ == nullptr) {
      why_ = "no surface of the bones";
      return;
    }

    // From here the bench draws: changes are taken without a redraw pump.
    Change_Sink sink;
    sink.post = [](Change_Channel, std::uint64_t) { return 1; };
    Change_Sink_Install(sink);
    sink_installed_ = true;
    gl_window_ = Win_Create_Window("VR BENCH GL", "gl", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 0, Mirror_W, Mirror_H,
                                   nullptr, 0, nullptr);
    Ogl_Context_Forget();
    Ogl_Message_Box = &Quiet_Box;
    if (gl_window_ == nullptr || OpenGL_PixelFormat_RGB(gl_window_) != 1) {
      why_ = "no GL window";
      return;
    }
    // Window 0 shows the series; it becomes the 3D window the headset
    // frame is drawn for, centred on the volume as the load centres it.
    Vorlan_Window** windows = Var<Vorlan_Window*>(var_names::WINDOW_PT);
    window_ = windows != nullptr ? windows[0] : nullptr;
    if (window_ == nullptr) {
      why_ = "no window 0";
      return;
    }
    window_->Class_A_Set(WINDOW_MODE_3D);
    window_->Image_W = Mirror_W;
    window_->Image_H = Mirror_H;
    window_->Draw_Handle = gl_window_;
    Cuda_Geom_Center(window_);
    // The program's pictures and controller models, as the build makes
    // them beside the program (the install tree here is the bench's own).
    icon_folder_ = std::string(VORLAN_BENCH_BIN) + "Icons/";
    if (!std::filesystem::exists(icon_folder_ + "VR_Inst_Left.tga")) {
      why_ = "the program's pictures are not built (vorlan_icon_files)";
      return;
    }
    saved_icon_path_ = *Var<char*>("$DEFAULT_ICON_PATH");
    *Var<char*>("$DEFAULT_ICON_PATH") = icon_folder_.data();
    *Var<std::uint8_t>("$VR_HAND_MODEL") = 1;

    int count = 0;
    Var_Type type = 0;
    Module_Functions* mode = Module_Vorlan_Pt[Category_Mode_VR][0];
    void* slot = mode->Variable_Get(vr_frame_clock::Variable_Name, &count, &type, nullptr);
    times_ = slot != nullptr ? *static_cast<const Frame_Times* const*>(slot) : nullptr;
    if (times_ == nullptr) {
      why_ = "the mode gives no frame times";
      return;
    }
    mode_ = mode;
  }

  ~Vr_Host() {
    // The runtime frees what its variables point to: give it back its own.
    if (road_) {
      if (char** icon = Var<char*>("$DEFAULT_ICON_PATH"); icon != nullptr && *icon == icon_folder_.data())
        *icon = saved_icon_path_;
      if (window_ != nullptr) window_->Draw_Handle = nullptr;
    }
    if (sink_installed_) Change_Sink_Install(Change_Sink{});
    road_.reset();
    hwnd = nullptr;
  }

  Scratch scratch_;
  std::string why_, icon_folder_;
  char* saved_icon_path_ = nullptr;
  std::optional<segment_road::Road> road_;
  bool sink_installed_ = false;
  Module_Functions* mode_ = nullptr;
  Win_Handle gl_window_ = nullptr;
  Vorlan_Window* window_ = nullptr;
  Vorlan_3D_Geom* surface_ = nullptr;
  const Frame_Times* times_ = nullptr;
};

Vr_Host* Ready(benchmark::State& state) {
  Vr_Host& host = Vr_Host::Get();
  if (host.mode() == nullptr) {
    state.SkipWithError(host.why().c_str());
    return nullptr;
  }
  state.counters["load1"] = Load_1();
  return &host;
}

void Per_Frame(benchmark::State& state) {
  state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// The pixels the surface changes in both eyes: a frame with the surface
// shown against one without, in one session, the same pose, the brush (its
// texture moves from frame to frame) left out.
long long Surface_Pixels(Vr_Host& host) {
  std::uint16_t* display = host.Var<std::uint16_t>(var_names::CUDA_DISPLAY);
  std::uint8_t* edit = host.Var<std::uint8_t>("$VR_EDIT");
  if (display == nullptr || edit == nullptr || host.mode()->Ctrl_Open(0) != 1) return -1;
  const std::uint16_t saved = *display;
  const std::uint8_t saved_edit = *edit;
  *edit = 0;
  Headset_Sim_Capture(true, 2);
  *display = saved & std::uint16_t(~Show_Surface);
  host.Show_Changed();
  (void)host.Frame();
  *display = saved | Show_Surface;
  host.Show_Changed();
  (void)host.Frame();
  const std::vector<Headset_Sim_Capture_Frame> frames = Headset_Sim_Captured();
  Headset_Sim_Capture(false);
  *display = saved;
  *edit = saved_edit;
  (void)host.mode()->Ctrl_Close();
  if (frames.size() != 2) return -1;
  long long changed = 0;
  for (int e = 0; e < 2; ++e) {
    const std::vector<std::uint8_t>& a = frames[0].eye[e];
    const std::vector<std::uint8_t>& b = frames[1].eye[e];
    if (a.size() != b.size()) return -1;
    for (std::size_t i = 0; i + 3 < a.size(); i += 4)
      changed += a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2];
  }
  return changed;
}

// The demo brought up once per process: the figures of its set-up, and the
// check that the headset's eyes show its surface.
void BM_Demo_Set_Up(benchmark::State& state) {
  Vr_Host* host = Ready(state);
  if (host == nullptr) return;
  for (auto _ : state) state.SetIterationTime((host->open_ms + host->threshold_ms + host->surface_ms) / 1000.0);
  state.counters["open_ms"] = host->open_ms;
  state.counters["threshold_ms"] = host->threshold_ms;
  state.counters["surface_ms"] = host->surface_ms;
  state.counters["triangles"] = double(host->triangles);
  state.SetLabel("demo 128x128x96");
}
BENCHMARK(BM_Demo_Set_Up)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

// The first frame of a session: Ctrl_Open and Ctrl_Close outside the clock.
// The process's very first headset frame is reported apart (first_ms, with
// the mode's clock of it); the later sessions' first frames are the
// iterations. Then the check that the eyes show the surface (surface_px).
void BM_Mode_First_Frame(benchmark::State& state) {
  Vr_Host* host = Ready(state);
  if (host == nullptr) return;
  *host->Var<std::uint8_t>("$VR_MIRROR") = 1;
  if (host->mode()->Ctrl_Open(0) != 1) return state.SkipWithError("Ctrl_Open failed");
  const double first = host->Timed_Frame();
  const Frame_Times first_times = host->times();
  (void)host->mode()->Ctrl_Close();
  if (first < 0) return state.SkipWithError("Draw failed");
  std::vector<double> later;
  for (auto _ : state) {
    if (host->mode()->Ctrl_Open(0) != 1) return state.SkipWithError("Ctrl_Open failed");
    const double ms = host->Timed_Frame();
    (void)host->mode()->Ctrl_Close();
    if (ms < 0) return state.SkipWithError("Draw failed");
    later.push_back(ms);
    state.SetIterationTime(ms / 1000.0);
  }
  state.counters["first_ms"] = first;
  state.counters["first_eye0_ms"] = first_times.eye_ms[0];
  state.counters["first_eye1_ms"] = first_times.eye_ms[1];
  state.counters["first_mirror_clock_ms"] = first_times.mirror_ms;
  state.counters["later_median_ms"] = Quantile(later, 0.5);
  const long long px = Surface_Pixels(*host);
  state.counters["surface_px"] = double(px);
  if (px <= 0) state.SkipWithError("the eyes do not show the surface");
}
BENCHMARK(BM_Mode_First_Frame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(8);

// Sums of the mode's clock over frames.
struct Clock_Sums {
  double eye[2] = {0, 0}, mirror = 0, frame = 0;
  int n = 0;
  void Add(const Frame_Times& t) {
    eye[0] += t.eye_ms[0];
    eye[1] += t.eye_ms[1];
    mirror += t.mirror_ms;
    frame += t.frame_ms;
    ++n;
  }
  void Report(benchmark::State& state, const std::string& prefix = "") const {
    const double d = n > 0 ? double(n) : 1.0;
    state.counters[prefix + "eye0_ms"] = eye[0] / d;
    state.counters[prefix + "eye1_ms"] = eye[1] / d;
    state.counters[prefix + "mirror_clock_ms"] = mirror / d;
    state.counters[prefix + "draw_ms"] = frame / d;
  }
};

// A session opened, three frames to settle, then one timed frame an
// iteration with the mode's clock summed; the session closed.
void Timed_Session_Frames(benchmark::State& state, Vr_Host* host) {
  if (host->mode()->Ctrl_Open(0) != 1) return state.SkipWithError("Ctrl_Open failed");
  for (int i = 0; i < 3; ++i) (void)host->Frame();
  host->Finish();
  Clock_Sums sums;
  for (auto _ : state) {
    if (host->Frame() != 1) {
      state.SkipWithError("Draw failed");
      break;
    }
    host->Finish();
    sums.Add(host->times());
  }
  (void)host->mode()->Ctrl_Close();
  sums.Report(state);
  Per_Frame(state);
}

// A later frame in mirror mode `range(0)`, with the mode's clock: eye0_ms,
// eye1_ms and mirror_clock_ms on the drawing thread, draw_ms the whole Draw
// before the wait for the driver.
void BM_Mode_Frame(benchmark::State& state) {
  Vr_Host* host = Ready(state);
  if (host == nullptr) return;
  *host->Var<std::uint8_t>("$VR_MIRROR") = std::uint8_t(state.range(0));
  Timed_Session_Frames(state, host);
}
BENCHMARK(BM_Mode_Frame)->ArgName("mirror")->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();

// The room's panels' share: later frames without mirror, the panels hidden
// ($VR_BOX 0), against BM_Mode_Frame/mirror:0 (the anaglyph mirror leaves
// the panels out as well, which is most of its lead).
void BM_Mode_Frame_No_Panels(benchmark::State& state) {
  Vr_Host* host = Ready(state);
  if (host == nullptr) return;
  std::uint8_t* box = host->Var<std::uint8_t>("$VR_BOX");
  const std::uint8_t saved = *box;
  *box = 0;
  *host->Var<std::uint8_t>("$VR_MIRROR") = 0;
  Timed_Session_Frames(state, host);
  *box = saved;
}
BENCHMARK(BM_Mode_Frame_No_Panels)->Unit(benchmark::kMillisecond)->UseRealTime();

// The mirror's share: each iteration is a round of one frame in every
// mirror mode, the order turning by one mode a round. Per mode m: m<m>_ms
// the median frame, m<m>_share_ms the median of (frame in m - frame without
// mirror) within the same round, with m<m>_share_p25/p75 its quartiles, and
// the clock's medians (eye, mirror).
void BM_Mirror_Share(benchmark::State& state) {
  Vr_Host* host = Ready(state);
  if (host == nullptr) return;
  std::uint8_t* mirror = host->Var<std::uint8_t>("$VR_MIRROR");
  if (host->mode()->Ctrl_Open(0) != 1) return state.SkipWithError("Ctrl_Open failed");
  for (int m = 0; m < Mirror_Modes; ++m) {  // each mode's first frame out of the count
    *mirror = std::uint8_t(m);
    for (int i = 0; i < 2; ++i) (void)host->Frame();
  }
  host->Finish();
  std::array<std::vector<double>, Mirror_Modes> frame, eye, mirror_clock;
  std::array<std::vector<double>, Mirror_Modes> share;
  int round = 0;
  for (auto _ : state) {
    double ms[Mirror_Modes] = {};
    double total = 0;
    for (int k = 0; k < Mirror_Modes; ++k) {
      const int m = (round + k) % Mirror_Modes;
      *mirror = std::uint8_t(m);
      ms[m] = host->Timed_Frame();
      if (ms[m] < 0) {
        state.SkipWithError("Draw failed");
        break;
      }
      total += ms[m];
      frame[m].push_back(ms[m]);
      eye[m].push_back(0.5 * (host->times().eye_ms[0] + host->times().eye_ms[1]));
      mirror_clock[m].push_back(host->times().mirror_ms);
    }
    if (state.error_occurred()) break;
    for (int m = 0; m < Mirror_Modes; ++m) share[m].push_back(ms[m] - ms[0]);
    state.SetIterationTime(total / 1000.0);
    ++round;
  }
  (void)host->mode()->Ctrl_Close();
  for (int m = 0; m < Mirror_Modes; ++m) {
    std::string p = "m";
    p += std::to_string(m);
    p += '_';
    state.counters[p + "ms"] = Quantile(frame[m], 0.5);
    state.counters[p + "eye_ms"] = Quantile(eye[m], 0.5);
    state.counters[p + "mirror_clock_ms"] = Quantile(mirror_clock[m], 0.5);
    if (m == 0) continue;
    state.counters[p + "share_ms"] = Quantile(share[m], 0.5);
    state.counters[p + "share_p25"] = Quantile(share[m], 0.25);
    state.counters[p + "share_p75"] = Quantile(share[m], 0.75);
  }
  state.counters["m0_p25"] = Quantile(frame[0], 0.25);
  state.counters["m0_p75"] = Quantile(frame[0], 0.75);
}
BENCHMARK(BM_Mirror_Share)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(100);

// One eye's scene alone: the demo's surface through the geometry draw the
// mode's eye pass calls, into a frame buffer of one eye's size with depth,
// under a perspective camera one metre from the volume scaled to a metre,
// lit by one light.
// Bounds the scene's share of an eye.
void BM_Surface_One_Eye(benchmark::State& state) {
  Vr_Host* host = Ready(state);
  if (host == nullptr) return;
  if (OpenGL_Context_On(host->gl_window(), 1) != 1) return state.SkipWithError("no GL context");
  constexpr int Eye_W = 1344, Eye_H = 1600;
  GLuint fbo = 0, colour = 0, depth = 0;
  glGenTextures(1, &colour);
  glBindTexture(GL_TEXTURE_2D, colour);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_SRGB8_ALPHA8, Eye_W, Eye_H, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glBindTexture(GL_TEXTURE_2D, 0);
  glGenRenderbuffers(1, &depth);
  glBindRenderbuffer(GL_RENDERBUFFER, depth);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, Eye_W, Eye_H);
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
  glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour, 0);
  glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
  glViewport(0, 0, Eye_W, Eye_H);
  const Vorlan_Window* w = host->window();
  const float extent = w->View_Extent > 0.0f ? w->View_Extent : 1.0f;
  // One white light from the viewer's side, where the eye pass has the
  // room's lights.
  glEnable(GL_LIGHT0);
  for (auto _ : state) {
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-0.1, 0.1, -0.12, 0.12, 0.1, 50.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(0.0f, 0.0f, -1.0f);
    glScalef(1.0f / extent, 1.0f / extent, 1.0f / extent);
    glTranslatef(-w->View_Centre.x, -w->View_Centre.y, -w->View_Centre.z);
    (void)Fct_Callback_Draw_Geom(host->surface(), 0, host->window(), 1, 1);
    glFinish();
  }
  glDisable(GL_LIGHT0);
  glDisable(GL_CULL_FACE);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glDeleteFramebuffers(1, &fbo);
  glDeleteRenderbuffers(1, &depth);
  glDeleteTextures(1, &colour);
  (void)OpenGL_Context_Off(host->gl_window(), 1);
  state.counters["triangles"] = double(host->triangles);
  Per_Frame(state);
}
BENCHMARK(BM_Surface_One_Eye)->Unit(benchmark::kMillisecond)->UseRealTime();

// The peer: the layer's own frame in the window's context, a chain of the
// same size cleared (colour and depth), committed and submitted.
void BM_Bare_Layer_Frame(benchmark::State& state) {
  Vr_Host* host = Ready(state);
  if (host == nullptr) return;
  // The mode's session is closed here; the layer's session is the peer's.
  Headset_Session* session = nullptr;
  Headset_Chain* chain = nullptr;
  if (ovr_Initialize(nullptr) != HEADSET_SUCCESS || ovr_Create(&session, nullptr) != HEADSET_SUCCESS)
    return state.SkipWithError("no headset session");
  Headset_Eye_Layer layer{};
  Headset_Vector3 offsets[2]{};
  const Headset_Size size = Bench_Eye_Layer(session, layer, offsets);
  const int w = size.w, h = size.h;
  Win_Handle gl = host->gl_window();
  if (OpenGL_Context_On(gl, 1) != 1) return state.SkipWithError("no GL context");
  const Headset_Chain_Desc d{HEADSET_TEXTURE_2D, HEADSET_FORMAT_RGBA8_SRGB, 1, w, h, 1, 1, 0};
  GLuint fbo = 0, depth = 0;
  if (ovr_CreateTextureSwapChainGL(session, &d, &chain) == HEADSET_SUCCESS) {
    layer.header = {HEADSET_LAYER_EYE_FOV, 0};
    layer.chain[0] = layer.chain[1] = chain;
    glGenFramebuffers(1, &fbo);
    glGenRenderbuffers(1, &depth);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
    for (auto _ : state) {
      int index = 0;
      unsigned texture = 0;
      (void)ovr_GetTextureSwapChainCurrentIndex(session, chain, &index);
      (void)ovr_GetTextureSwapChainBufferGL(session, chain, index, &texture);
      glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
      glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
      glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
      glViewport(0, 0, w, h);
      glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
      glClearDepth(1.0);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
      glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
      const double t = ovr_GetPredictedDisplayTime(session, 0);
      const Headset_Tracking tracking = ovr_GetTrackingState(session, t, 1);
      ovr_CalcEyePoses(tracking.head, offsets, layer.render_pose);
      const Headset_Layer_Header* layers[1] = {&layer.header};
      if (ovr_CommitTextureSwapChain(session, chain) != HEADSET_SUCCESS ||
          ovr_SubmitFrame(session, 0, nullptr, layers, 1) != HEADSET_SUCCESS) {
        state.SkipWithError("submit failed");
        break;
      }
      glFinish();
    }
    glDeleteRenderbuffers(1, &depth);
    glDeleteFramebuffers(1, &fbo);
    ovr_DestroyTextureSwapChain(session, chain);
  } else {
    state.SkipWithError("no swap chain");
  }
  (void)OpenGL_Context_Off(gl, 1);
  ovr_Destroy(session);
  ovr_Shutdown();
  Per_Frame(state);
}
BENCHMARK(BM_Bare_Layer_Frame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
