// The headset sculpting mode's world: the mode loaded as the host loads it
// beside the GPU module and the window modules, every dispatch and broadcast
// recorded (modetest::Mode_World), the simulated headset reset for each
// test, and window 0 a headless 3D window with its own GL context, which the
// frame draws the mirror into.
#pragma once

#include <GL/glew.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <type_traits>
#include <vector>

#include "core/model/change_words.h"
#include "core/model/shared_word.h"
#include "core/opengl/ogl_context.h"
#include "core/view/vorlan_window.h"
#include "platform/headset/headset_sim.h"
#include "platform/window/win_platform.h"
#include "platform/window/win_window.h"
#include "support/utilcore/images.h"
#include "tests/core/opengl/ogl_boxes.h"
#include "tests/plugins/modes/mode_world.h"
#include "tests/plugins/panel_harness.h"

namespace vrtest {

inline constexpr int Window_W = 320, Window_H = 200;
inline constexpr std::uint64_t Headset_Bit = 1ull << 58, Headset_End_Bit = 1ull << 59;

// The controller files in `dir` under their own names: a model of `parts`
// objects of one triangle each per hand (`left_parts` for the left one) and
// two 2 × 2 pictures.
inline void Hand_Files(const std::filesystem::path& dir, int left_parts = 7) {
  const auto model = [&](const char* name, int parts) {
    std::ofstream f(dir / (std::string(name) + ".obj"));
    for (int i = 0; i < parts; ++i) f << "v 0 0 " << i << "\nv 1 0 " << i << "\nv 0 1 " << i << "\n";
    for (int i = 0; i < parts; ++i) f << "o part" << i << "\nf " << 3 * i + 1 << ' ' << 3 * i + 2 << ' ' << 3 * i + 3 << "\n";
  };
  if (left_parts > 0) model("Oculus_Touch_Left", left_parts);
  model("Oculus_Touch_Right", 7);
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

class Vr_World : public modetest::Mode_World {
 protected:
  // Loads `name` from `bin` (the installed build by default), beside the
  // desktop modes `geom_modes` and the headset modes `vr_beside` (installed
  // builds, loaded first).
  void Start_Vr(const char* name = "mode_vrsculpt", const std::string& bin = VORLAN_PLUGIN_BIN,
                std::initializer_list<const char*> geom_modes = {},
                std::initializer_list<const char*> vr_beside = {}) {
    setenv("VORLAN_HEADSET", "sim", 1);
    unsetenv("VORLAN_HEADSET_SCRIPT");
    unsetenv("VORLAN_HEADSET_CAPTURE");
    Headset_Sim_Reset();
    plugin_test::Headless_Main({"VR TEST MAIN", "MODE", "VR GL"});
    if (HasFatalFailure()) return;
    for (const char* m : {"system_ui", "system_pointer", "system_viewport", "system_gl", "system_load"})
      Add(Category_System, m);
    for (const char* m : vr_beside) Add(Category_Mode_VR, m);
    Add_From(bin, Category_Mode_VR, name);
    Start_Modes(geom_modes);
    if (HasFatalFailure()) return;
    const int count = int(vr_beside.size()) + 1;
    ASSERT_EQ(Module_Vorlan_Nb[Category_Mode_VR], count);
    vr_ = Module_Vorlan_Pt[Category_Mode_VR][0];
    // With others beside it, the mode under test is the one registering
    // `vr_name_`.
    for (int i = 0; i < count && vr_name_ != nullptr; ++i)
      if (std::string(Module_Vorlan_Pt[Category_Mode_VR][i]->Register(0)) == vr_name_)
        vr_ = Module_Vorlan_Pt[Category_Mode_VR][i];
    gl_window_ = Win_Create_Window("VR GL", "gl", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 0, Window_W, Window_H,
                                   nullptr, 0, nullptr);
    ASSERT_NE(gl_window_, nullptr);
    ogltest::Fresh_Gl_Run();
    ASSERT_EQ(OpenGL_PixelFormat_RGB(gl_window_), 1);
    window_.Class_A_Set(WINDOW_MODE_3D);
    window_.Image_W = Window_W;
    window_.Image_H = Window_H;
    window_.Draw_Handle = gl_window_;
    Var<Vorlan_Window*>("$WINDOW_PT")[0] = &window_;
    *Var<std::int32_t>("$WINDOW_NB") = 1;
    Flag_Trace = 19;
    Clear();
    Redraws().clear();
    Change_Sink sink;
    sink.post = [](Change_Channel channel, std::uint64_t mask) {
      std::lock_guard<std::mutex> lock(modetest::Record().mutex);
      (channel == Change_Channel::Update ? modetest::Record().updates : Redraws()).push_back(mask);
      return 1;
    };
    Change_Sink_Install(sink);
  }

  void TearDown() override {
    if (vr_ != nullptr && vr_->Ctrl_Query() != 0) (void)vr_->Ctrl_Close();
    Flag_Trace = 0;
    if (Vorlan_Window** list = Var<Vorlan_Window*>("$WINDOW_PT")) list[0] = nullptr;
    Mode_World::TearDown();
    plugin_test::Headless_End();
  }

  static std::vector<std::uint64_t>& Redraws() {
    static std::vector<std::uint64_t> r;
    return r;
  }

  // A word the mode's workers read while its session runs, written as the
  // program writes it (core/model/shared_word.h): one whole-word store, a
  // pointer published with what it points at.
  template <class T>
  void Store(const char* name, std::type_identity_t<T> value) {
    T* word = Var<T>(name);
    ASSERT_NE(word, nullptr) << name;
    if constexpr (std::is_pointer_v<T>) {
      Shared_Publish(word, value);
    } else {
      Shared_Store(word, value);
    }
  }

  // One headset frame as the host asks for it.
  int Frame(std::uint64_t bits = Headset_Bit) { return vr_->Draw(bits, &window_, 0); }

  std::uint32_t Cuda_Flag() { return Shared_Load(Var<std::uint32_t>("$CUDA_FLAG")); }
  int Said_Count(int level, const std::string& fragment) const {
    int n = 0;
    for (const testkit::Message& m : sink_.messages()) n += m.level == level && m.text.find(fragment) != std::string::npos;
    return n;
  }

  // The window's own pixels (0x00BBGGRR as read, RGBA bytes), rows bottom up.
  std::vector<std::uint32_t> Window_Pixels() {
    std::vector<std::uint32_t> p(std::size_t(Window_W) * Window_H);
    if (OpenGL_Context_On(gl_window_, 1) != 1) return {};
    glFinish();
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, Window_W, Window_H, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
    (void)OpenGL_Context_Off(gl_window_, 1);
    return p;
  }

  Module_Functions* vr_ = nullptr;
  const char* vr_name_ = nullptr;  // the registered name of the mode under test
  Win_Handle gl_window_ = nullptr;
  Vorlan_Window window_;
};

}  // namespace vrtest
