// The headset sculpting mode's frame on the simulated headset at its default
// buffer size (two eyes of 1344 x 1600) on Mesa's llvmpipe, with the mode
// loaded as the host loads it (GPU module on the CPU device, pipeline
// dispatches answered by the stand-in) and window 0 a headless 3D window of
// 320 x 200 that takes the desktop mirror:
//   - the first frame after Ctrl_Open (swap chain, frame buffer and panels
//     made) against the later ones;
//   - a later frame in each mirror mode (0 off, 1 right eye, 2 both eyes,
//     3 anaglyph): mode 0 against the others is the mirror's share;
//   - the surface alone drawn once into one eye's frame buffer by the
//     geometry draw the eye pass calls;
//   - the peer: the bare headset layer's frame in the same process (the
//     same swap chain size cleared, committed and submitted, as the modes
//     call it), so what the mode adds per frame and per eye is the
//     difference, halved for an eye.
// The hands are drawn from small model files as the tests write them; the
// scene list is empty (no surface is loaded into the bench's database).
// Every timed frame ends with glFinish in the window's context, so that
// llvmpipe's deferred work is counted where it was made.
#include <benchmark/benchmark.h>

#include <GL/glew.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "core/geometry/database_3d.h"
#include "core/geometry/geom_3d.h"
#include "core/model/change_words.h"
#include "core/model/broadcast.h"
#include "core/model/module_tables.h"
#include "core/services/script_engine.h"
#include "core/opengl/ogl_context.h"
#include "core/opengl/ogl_internal.h"
#include "core/view/object_callbacks.h"
#include "core/view/vorlan_window.h"
#include "gpu/dispatch/dispatch_stand_in.h"
#include "host/startup/host_runtime.h"
#include "bench/bench_eye_layer.h"
#include "platform/headset/headset.h"
#include "platform/headset/headset_sim.h"
#include "platform/window/win_platform.h"
#include "platform/window/win_queue.h"
#include "platform/window/win_window.h"
#include "plugin_api/plugin_contract.h"
#include "support/meshlib/movie_mesh.h"
#include "support/utilcore/images.h"
#include "support/utilcore/messages.h"

namespace {

constexpr int Mirror_W = 320, Mirror_H = 200;
constexpr std::uint64_t Headset_Frame_Bit = 1ull << 58;
constexpr int Rings = 256, Sectors = 512;  // 262,144 triangles

int Quiet_Sink(Win_Handle, int, const char*) { return 0; }
int Quiet_Box(const char*, const char*, const char*, short, short) { return 0; }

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

// Controller models of seven one-triangle objects and their two pictures.
void Write_Hands(const std::filesystem::path& dir) {
  for (const char* name : {"Oculus_Touch_Left", "Oculus_Touch_Right"}) {
    std::ofstream f(dir / (std::string(name) + ".obj"));
    for (int i = 0; i < 7; ++i) f << "v 0 0 " << i << "\nv 1 0 " << i << "\nv 0 1 " << i << "\n";
    for (int i = 0; i < 7; ++i) f << "o part" << i << "\nf " << 3 * i + 1 << ' ' << 3 * i + 2 << ' ' << 3 * i + 3 << "\n";
  }
  for (const char* name : {"OculusTouchDark.tga", "OculusTouchOrange.tga"}) {
    std::uint8_t px[16] = {};
    IGB_data image;
    image.width = 2;
    image.height = 2;
    image.bytes_per_pixel = 4;
    image.pixels = px;
    (void)TGA_Write_Image((dir / name).c_str(), &image, 1);
  }
}

// A sphere of `rings` x `sectors` quads in two triangles each, radius r at
// the origin: a surface of the demo's order of size for the scene pass.
Movie_Objs* Sphere(int rings, int sectors, float r) {
  const int nodes = (rings + 1) * (sectors + 1);
  Movie_Objs* m = Movie_New(nodes, 2 * rings * sectors);
  for (int i = 0; i <= rings; ++i)
    for (int j = 0; j <= sectors; ++j) {
      const double a = 3.14159265358979 * i / rings, b = 2 * 3.14159265358979 * j / sectors;
      Movie_Node& n = m->node[i * (sectors + 1) + j];
      n.x = float(r * std::sin(a) * std::cos(b));
      n.y = float(r * std::cos(a));
      n.z = float(r * std::sin(a) * std::sin(b));
      n.pos = Vector_4(n.x, n.y, n.z, 1.0f);
    }
  int t = 0;
  for (int i = 0; i < rings; ++i)
    for (int j = 0; j < sectors; ++j) {
      const int a = i * (sectors + 1) + j, b = a + sectors + 1;
      const int tris[2][3] = {{a, b, a + 1}, {a + 1, b, b + 1}};
      for (const auto& tri : tris) {
        for (int k = 0; k < 3; ++k) m->poly[t].vertex[k] = tri[k];
        m->poly[t].nb_vertex = 3;
        ++t;
      }
    }
  Movie_Init_Norm(m);
  return m;
}

// The mode loaded once for the whole run, window 0 its mirror.
class Vr_Host {
 public:
  static Vr_Host& Get() {
    static Vr_Host host;
    return host;
  }
  const std::string& why() const { return why_; }
  Module_Functions* mode() const { return mode_; }
  Win_Handle gl_window() const { return gl_window_; }
  Vorlan_3D_Geom* surface() const { return surface_; }
  Vorlan_Window* window() { return &window_; }

  template <class T>
  T* Var(const char* name) {
    return static_cast<T*>(Fct_Variable_Get(name, nullptr, nullptr, nullptr, 1));
  }
  int Frame() { return mode_->Draw(Headset_Frame_Bit, &window_, 0); }
  // Waits for the GL work of the last frame.
  void Finish() {
    if (OpenGL_Context_On(gl_window_, 1) != 1) return;
    glFinish();
    (void)OpenGL_Context_Off(gl_window_, 1);
  }

 private:
  Vr_Host() {
    setenv("VORLAN_HEADSET", "sim", 1);
    unsetenv("VORLAN_HEADSET_SCRIPT");
    unsetenv("VORLAN_HEADSET_CAPTURE");
    Headset_Sim_Reset();
    if (tree_.path.empty() || icons_.path.empty()) {
      why_ = "no temporary folder";
      return;
    }
    Write_Hands(icons_.path);
    const std::string bin = VORLAN_BENCH_BIN;
    const struct {
      int category;
      const char* name;
      std::string from;
    } plugins[] = {{Category_System, "system_ui", bin},       {Category_System, "system_pointer", bin},
                   {Category_System, "system_viewport", bin}, {Category_System, "system_gl", bin},
                   {Category_System, "system_load", bin},     {Category_System, "system_gpu", bin},
                   {Category_System, "system_scene", bin},
                   {Category_Mode_VR, "mode_vrsculpt", VORLAN_BENCH_VR_BIN}};
    for (const auto& p : plugins) {
      const std::string folder = std::string("Pomu_") + Module_Category_Name[p.category];
      std::error_code ec;
      std::filesystem::create_directories(tree_.path / folder, ec);
      std::filesystem::copy_file(p.from + folder + "/" + p.name + ".so", tree_.path / folder / (std::string(p.name) + ".so"),
                                 std::filesystem::copy_options::overwrite_existing, ec);
      if (ec) {
        why_ = std::string("plug-in not built: ") + p.name;
        return;
      }
    }
    if (Win_Init("headless") != 1) {
      why_ = "no headless window layer";
      return;
    }
    for (const char* name : {"VR BENCH MAIN", "VR BENCH GL"}) {
      Win_Class cls;
      cls.name = name;
      cls.proc = Win_Default_Proc;
      (void)Win_Register_Class(cls);
    }
    hwnd = Win_Create_Window("VR BENCH MAIN", "main", WS_OVERLAPPEDWINDOW, 0, 0, 0, 1000, 800, nullptr, 0, nullptr);
    const std::string root = tree_.path.string() + "/";
    Host_Runtime::Options options;
    options.module_root = root.c_str();
    options.sink = Quiet_Sink;
    runtime_.emplace(options);
    (void)runtime_->Load_Modules();
    if (runtime_->Start_Modules() != 1 || Module_Vorlan_Nb[Category_Mode_VR] != 1) {
      why_ = "the modes did not start";
      return;
    }
    mode_ = Module_Vorlan_Pt[Category_Mode_VR][0];
    (void)Cuda_Dispatch_Stand_In([](Dispatch_Word) { return 1; });
    Change_Sink sink;
    sink.post = [](Change_Channel, std::uint64_t) { return 1; };
    Change_Sink_Install(sink);
    gl_window_ = Win_Create_Window("VR BENCH GL", "gl", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 0, Mirror_W, Mirror_H,
                                   nullptr, 0, nullptr);
    Ogl_Context_Forget();
    Ogl_Message_Box = &Quiet_Box;
    if (gl_window_ == nullptr || OpenGL_PixelFormat_RGB(gl_window_) != 1) {
      why_ = "no GL window";
      mode_ = nullptr;
      return;
    }
    window_.Class_A_Set(WINDOW_MODE_3D);
    window_.Image_W = Mirror_W;
    window_.Image_H = Mirror_H;
    window_.Draw_Handle = gl_window_;
    Var<Vorlan_Window*>("$WINDOW_PT")[0] = &window_;
    *Var<std::int32_t>("$WINDOW_NB") = 1;
    icon_folder_ = icons_.path.string() + "/";
    saved_icon_path_ = *Var<char*>("$DEFAULT_ICON_PATH");
    *Var<char*>("$DEFAULT_ICON_PATH") = icon_folder_.data();
    *Var<std::uint8_t>("$VR_HAND_MODEL") = 1;
    // The surface as the read module lists a file of one mesh, shown in
    // window 0.
    auto** list = static_cast<Vorlan_3D_File**>(std::calloc(1, sizeof(Vorlan_3D_File*)));
    auto** meshes = static_cast<void**>(std::calloc(1, sizeof(void*)));
    meshes[0] = Sphere(Rings, Sectors, 0.25f);
    list[0] = new Vorlan_3D_File("/bench/surface.stl", 1, meshes);
    if (Var<Vorlan_3D_File**>("$DB_3D_FILE_PT") == nullptr) {
      why_ = "no 3D database";
      mode_ = nullptr;
      return;
    }
    *Var<Vorlan_3D_File**>("$DB_3D_FILE_PT") = list;
    *Var<std::uint32_t>("$DB_3D_FILE_NB") = 1;
    Vorlan_3D* tree = Script_Read_Text("3D: update") == 1 ? *Var<Vorlan_3D*>("$DB_3D_ROOT_PT") : nullptr;
    if (tree == nullptr || tree->Child_Get_Nb() != 1) {
      why_ = "the surface is not in the 3D tree";
      mode_ = nullptr;
      return;
    }
    tree->Child_At(0)->Flag_Set_On(FLAG_MODE_SELF, &window_, FLAG_SELECTED);
    surface_ = dynamic_cast<Vorlan_3D_Geom*>(tree->Child_At(0));
  }

  ~Vr_Host() {
    // The runtime frees what its variables point to: give it back its own.
    if (char** icon = Var<char*>("$DEFAULT_ICON_PATH"); icon != nullptr && *icon == icon_folder_.data())
      *icon = saved_icon_path_;
    if (Vorlan_Window** list = Var<Vorlan_Window*>("$WINDOW_PT")) list[0] = nullptr;
    (void)Cuda_Dispatch_Stand_In(nullptr);
    Change_Sink_Install(Change_Sink{});
    runtime_.reset();
    Win_Shutdown();
    hwnd = nullptr;
  }

  Scratch tree_, icons_;
  std::string why_, icon_folder_;
  char* saved_icon_path_ = nullptr;
  std::optional<Host_Runtime> runtime_;
  Module_Functions* mode_ = nullptr;
  Win_Handle gl_window_ = nullptr;
  Vorlan_3D_Geom* surface_ = nullptr;
  Vorlan_Window window_;
};

Vr_Host* Ready(benchmark::State& state) {
  Vr_Host& host = Vr_Host::Get();
  if (host.mode() == nullptr) {
    state.SkipWithError(host.why().c_str());
    return nullptr;
  }
  return &host;
}

void Per_Frame(benchmark::State& state) {
  state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// The first frame of a session: Ctrl_Open and Ctrl_Close outside the clock.
void BM_Mode_First_Frame(benchmark::State& state) {
  Vr_Host* host = Ready(state);
  if (host == nullptr) return;
  *host->Var<std::uint8_t>("$VR_MIRROR") = 1;
  for (auto _ : state) {
    state.PauseTiming();
    if (host->mode()->Ctrl_Open(0) != 1) return state.SkipWithError("Ctrl_Open failed");
    state.ResumeTiming();
    if (host->Frame() != 1) return state.SkipWithError("Draw failed");
    host->Finish();
    state.PauseTiming();
    (void)host->mode()->Ctrl_Close();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_Mode_First_Frame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(8);

// A later frame in mirror mode `range(0)`.
void BM_Mode_Frame(benchmark::State& state) {
  Vr_Host* host = Ready(state);
  if (host == nullptr) return;
  *host->Var<std::uint8_t>("$VR_MIRROR") = std::uint8_t(state.range(0));
  if (host->mode()->Ctrl_Open(0) != 1) return state.SkipWithError("Ctrl_Open failed");
  for (int i = 0; i < 3; ++i) (void)host->Frame();
  host->Finish();
  for (auto _ : state) {
    if (host->Frame() != 1) return state.SkipWithError("Draw failed");
    host->Finish();
  }
  (void)host->mode()->Ctrl_Close();
  Per_Frame(state);
}
BENCHMARK(BM_Mode_Frame)->ArgName("mirror")->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();

// One eye's scene alone: the surface through the geometry draw the mode's
// eye pass calls, into a frame buffer of one eye's size with depth, under a
// perspective camera one metre away. Bounds the scene's share of an eye.
void BM_Surface_One_Eye(benchmark::State& state) {
  Vr_Host* host = Ready(state);
  if (host == nullptr) return;
  if (host->surface() == nullptr) return state.SkipWithError("no surface");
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
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_CULL_FACE);
  for (auto _ : state) {
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-0.1, 0.1, -0.12, 0.12, 0.1, 50.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(0.0f, 0.0f, -1.0f);
    (void)Fct_Callback_Draw_Geom(host->surface(), 0, host->window(), 1, 1);
    glFinish();
  }
  glDisable(GL_CULL_FACE);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glDeleteFramebuffers(1, &fbo);
  glDeleteRenderbuffers(1, &depth);
  glDeleteTextures(1, &colour);
  (void)OpenGL_Context_Off(host->gl_window(), 1);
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
