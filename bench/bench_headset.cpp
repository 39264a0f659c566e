// The headset layer's cost per frame at the default eye size (two eyes of
// 1344 x 1600 side by side, 2688 x 1600) on Mesa's llvmpipe, each against a
// peer doing the same OpenGL work without the layer, in one process:
//   - the simulated headset's frame in the VR modes' order of calls, with
//     capture off and on, against a plain frame buffer cleared the same way;
//   - the OpenXR backend's commit (acquire, the upside-down copy into the
//     runtime's image, release) against the same copy between two textures
//     of our own, and its whole frame, on a GLX window under an Xvfb of its
//     own, against the simulated OpenXR runtime of the tests.
// Every iteration ends with glFinish, so that llvmpipe's deferred work is
// counted in the iteration that made it.
#include <benchmark/benchmark.h>

#include <GL/glew.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/bench_eye_layer.h"
#include "platform/gl/gl_context.h"
#include "platform/gl/gl_error.h"
#include "platform/gl/gl_format.h"
#include "platform/gl/gl_glew.h"
#include "platform/headset/headset.h"
#include "platform/headset/headset_sim.h"
#include "tests/testkit/xvfb.h"

namespace {

constexpr int Eye_W = 1344, Eye_H = 1600, W = 2 * Eye_W, H = Eye_H;

// Chooses the target's format and makes a context of it current with GLEW
// loaded; NULL with the reason in *why.
Gl_Context* Current_Context(const Gl_Target& t, std::string* why) {
  const int format = Gl_Format_Choose(t, Gl_Format_Request{});
  if (format == Gl_Format_None || Gl_Format_Set(t, format) != 1) {
    *why = std::string("no GL format: ") + Gl_Error_Text();
    return nullptr;
  }
  Gl_Context* context = Gl_Context_Create(t, format);
  if (context == nullptr || Gl_Context_Make_Current(context) != 1 || Gl_Glew_Init(nullptr) != GLEW_OK) {
    *why = std::string("no GL context: ") + Gl_Error_Text();
    Gl_Context_Destroy(context);
    return nullptr;
  }
  return context;
}

// An off-screen context for the simulated headset's benchmarks.
struct Off_Screen {
  std::string why;
  Gl_Context* context = nullptr;
  Off_Screen() {
    Gl_Target t;
    t.width = 64;
    t.height = 64;
    context = Current_Context(t, &why);
  }
  ~Off_Screen() {
    Gl_Context_Destroy(context);
    Gl_Shutdown();
  }
};

// One frame buffer over the bound texture, cleared as the modes clear theirs.
void Clear_Into(GLuint fbo, GLuint texture) {
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
  glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
  glViewport(0, 0, W, H);
  glClearColor(0.1f, 0.2f, 0.3f, 0.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
}

GLuint Texture() {
  GLuint t = 0;
  glGenTextures(1, &t);
  glBindTexture(GL_TEXTURE_2D, t);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_SRGB8_ALPHA8, W, H, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glBindTexture(GL_TEXTURE_2D, 0);
  return t;
}

// The session, chain and layer as the modes make them; one frame at a time.
struct Mode_Frames {
  Headset_Session* session = nullptr;
  Headset_Chain* chain = nullptr;
  Headset_Eye_Layer layer{};
  Headset_Vector3 offsets[2]{};
  GLuint fbo = 0;
  bool ok = false;

  Mode_Frames() {
    if (ovr_Initialize(nullptr) != HEADSET_SUCCESS || ovr_Create(&session, nullptr) != HEADSET_SUCCESS) return;
    const Headset_Size size = Bench_Eye_Layer(session, layer, offsets);
    const Headset_Chain_Desc d{HEADSET_TEXTURE_2D, HEADSET_FORMAT_RGBA8_SRGB, 1, size.w, size.h, 1, 1, 0};
    if (size.w != W || size.h != H || ovr_CreateTextureSwapChainGL(session, &d, &chain) != HEADSET_SUCCESS) return;
    layer.header = {HEADSET_LAYER_EYE_FOV, 0};
    layer.chain[0] = layer.chain[1] = chain;
    glGenFramebuffers(1, &fbo);
    ok = true;
  }
  ~Mode_Frames() {
    if (fbo != 0) glDeleteFramebuffers(1, &fbo);
    if (chain != nullptr) ovr_DestroyTextureSwapChain(session, chain);
    if (session != nullptr) ovr_Destroy(session);
    ovr_Shutdown();
  }

  // The modes' calls of one frame around a cleared picture.
  bool Frame() {
    int index = 0;
    unsigned texture = 0;
    if (ovr_GetTextureSwapChainCurrentIndex(session, chain, &index) != HEADSET_SUCCESS ||
        ovr_GetTextureSwapChainBufferGL(session, chain, index, &texture) != HEADSET_SUCCESS)
      return false;
    Clear_Into(fbo, texture);
    const double t = ovr_GetPredictedDisplayTime(session, 0);
    const Headset_Tracking tracking = ovr_GetTrackingState(session, t, 1);
    ovr_CalcEyePoses(tracking.head, offsets, layer.render_pose);
    const Headset_Layer_Header* layers[1] = {&layer.header};
    Headset_Session_Status status{};
    return ovr_CommitTextureSwapChain(session, chain) == HEADSET_SUCCESS &&
           ovr_SubmitFrame(session, 0, nullptr, layers, 1) == HEADSET_SUCCESS &&
           ovr_GetSessionStatus(session, &status) == HEADSET_SUCCESS;
  }
};

void Per_Frame(benchmark::State& state) {
  state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_Plain_Frame(benchmark::State& state) {
  Off_Screen gl;
  if (gl.context == nullptr) return state.SkipWithError(gl.why.c_str());
  const GLuint texture = Texture();
  GLuint fbo = 0;
  glGenFramebuffers(1, &fbo);
  for (auto _ : state) {
    Clear_Into(fbo, texture);
    glFinish();
  }
  Per_Frame(state);
  glDeleteFramebuffers(1, &fbo);
  glDeleteTextures(1, &texture);
}
BENCHMARK(BM_Plain_Frame)->Unit(benchmark::kMillisecond);

void Sim_Frames(benchmark::State& state, bool capture) {
  Off_Screen gl;
  if (gl.context == nullptr) return state.SkipWithError(gl.why.c_str());
  setenv("VORLAN_HEADSET", "sim", 1);
  unsetenv("VORLAN_HEADSET_SCRIPT");
  unsetenv("VORLAN_HEADSET_CAPTURE");
  Headset_Sim_Reset();
  Headset_Sim_Capture(capture, 1);
  Mode_Frames frames;
  if (!frames.ok) return state.SkipWithError("the simulated headset did not open");
  for (auto _ : state) {
    if (!frames.Frame()) return state.SkipWithError("a frame failed");
    glFinish();
  }
  Per_Frame(state);
}

void BM_Sim_Frame_Capture_Off(benchmark::State& state) { Sim_Frames(state, false); }
void BM_Sim_Frame_Capture_On(benchmark::State& state) { Sim_Frames(state, true); }
BENCHMARK(BM_Sim_Frame_Capture_Off)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sim_Frame_Capture_On)->Unit(benchmark::kMillisecond);

// An Xvfb of the benchmark's own, a window on it and a GLX context current.
struct X_Window {
  testkit::Xvfb_Server xvfb;
  std::string why;
  Display* display = nullptr;
  Window window = 0;
  Gl_Context* context = nullptr;

  X_Window() {
    if (xvfb.display().empty()) {
      why = "no Xvfb: " + xvfb.why();
      return;
    }
    display = XOpenDisplay(xvfb.display().c_str());
    if (display == nullptr) {
      why = "cannot open " + xvfb.display();
      return;
    }
    const int screen = DefaultScreen(display);
    window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, 64, 64, 0, 0, 0);
    XMapWindow(display, window);
    XSync(display, False);
    Gl_Target t;
    t.x11_display = display;
    t.x11_window = window;
    context = Current_Context(t, &why);
  }
  ~X_Window() {
    Gl_Context_Destroy(context);
    if (display != nullptr) {
      XDestroyWindow(display, window);
      XCloseDisplay(display);
    }
  }
};

// One X server and context for the process: the framework calls each
// benchmark several times, and a server started again at once on the
// display number just freed could refuse the next connection.
X_Window& Shared_X() {
  static X_Window x;
  return x;
}

// The same copy the OpenXR backend makes at commit, between two textures
// of our own.
void BM_Plain_Flip(benchmark::State& state) {
  X_Window& x = Shared_X();
  if (x.context == nullptr) return state.SkipWithError(x.why.c_str());
  const GLuint from = Texture(), to = Texture();
  GLuint fbo[2];
  glGenFramebuffers(2, fbo);
  for (auto _ : state) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo[0]);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, from, 0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo[1]);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, to, 0);
    glBlitFramebuffer(0, 0, W, H, 0, H, W, 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glFinish();
  }
  Per_Frame(state);
  glDeleteFramebuffers(2, fbo);
  glDeleteTextures(1, &from);
  glDeleteTextures(1, &to);
}
BENCHMARK(BM_Plain_Flip)->Unit(benchmark::kMillisecond);

// The simulated runtime's script for the benchmarks: frames unpaced, since
// its pacing would measure the display period, not the layer's work.
struct Unpaced_Script {
  std::string path;
  Unpaced_Script() {
    char name[] = "/tmp/vorlan_bench_xrsim_XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0) return;
    const char text[] = "pace off\n";
    const bool written = write(fd, text, sizeof text - 1) == static_cast<ssize_t>(sizeof text - 1);
    close(fd);
    if (written) path = name;
    else unlink(name);
  }
  ~Unpaced_Script() {
    if (!path.empty()) unlink(path.c_str());
  }
};

// Points the OpenXR loader at the tests' simulated runtime, without the
// validation layer (its checks are not what is measured).
bool OpenXr_Environment() {
  static const Unpaced_Script script;
  const std::string manifest = std::string(VORLAN_XRSIM_DIR) + "/vorlan_xrsim.json";
  if (access(manifest.c_str(), R_OK) != 0 || script.path.empty()) return false;
  setenv("VORLAN_HEADSET", "openxr", 1);
  setenv("XR_RUNTIME_JSON", manifest.c_str(), 1);
  unsetenv("XR_ENABLE_API_LAYERS");
  setenv("VORLAN_XRSIM_SCRIPT", script.path.c_str(), 1);
  unsetenv("VORLAN_XRSIM_CAPTURE");
  unsetenv("VORLAN_XRSIM_LOG");
  return true;
}

void BM_OpenXr_Commit_Flip(benchmark::State& state) {
  if (!OpenXr_Environment()) return state.SkipWithError("the simulated OpenXR runtime is not built");
  X_Window& x = Shared_X();
  if (x.context == nullptr) return state.SkipWithError(x.why.c_str());
  Mode_Frames frames;
  if (!frames.ok) return state.SkipWithError("the OpenXR session did not open");
  for (auto _ : state) {
    if (ovr_CommitTextureSwapChain(frames.session, frames.chain) != HEADSET_SUCCESS)
      return state.SkipWithError("a commit failed");
    glFinish();
    state.PauseTiming();
    const Headset_Layer_Header* layers[1] = {&frames.layer.header};
    if (ovr_SubmitFrame(frames.session, 0, nullptr, layers, 1) != HEADSET_SUCCESS)
      return state.SkipWithError("a submit failed");
    state.ResumeTiming();
  }
  Per_Frame(state);
}
BENCHMARK(BM_OpenXr_Commit_Flip)->Unit(benchmark::kMillisecond);

void BM_OpenXr_Frame(benchmark::State& state) {
  if (!OpenXr_Environment()) return state.SkipWithError("the simulated OpenXR runtime is not built");
  X_Window& x = Shared_X();
  if (x.context == nullptr) return state.SkipWithError(x.why.c_str());
  Mode_Frames frames;
  if (!frames.ok) return state.SkipWithError("the OpenXR session did not open");
  for (auto _ : state) {
    if (!frames.Frame()) return state.SkipWithError("a frame failed");
    glFinish();
  }
  Per_Frame(state);
}
BENCHMARK(BM_OpenXr_Frame)->Unit(benchmark::kMillisecond);

}  // namespace
