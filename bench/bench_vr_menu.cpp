// The headset menu per frame on Mesa's llvmpipe, every page open in turn
// (the nine heights of the sculpting mode's pages, pages that draw nothing
// of their own): the controller ray's pick with the ray on the page, and the
// menu drawn for both eyes, each frame finished before the clock stops. The
// peer is the same frame, tabs and exit button driven directly (the panel
// plane met with the same arithmetic, the same widgets hit and drawn under
// the same transform), so the difference is what the page table, the
// target choice and the variables cost.
#include <benchmark/benchmark.h>

#include <GL/glew.h>

#include <cstdint>

#include "core/view/vorlan_window.h"
#include "tests/core/model/fake_variables.h"
#include "tests/vr/vr_gl_panel.h"
#include "vr/lib/widgets/vr_boxes.h"
#include "vr/lib/widgets/vr_buttons.h"
#include "vr/modes/common/vr_menu.h"
#include "vr/modes/common/vr_page.h"
#include "vr/modes/common/vr_ray.h"
#include "vr/modes/common/vr_scene.h"

namespace {

constexpr int Pages = 9;
const int Heights[Pages] = {548, 559, 559, 323, 263, 443, 416, 529, 680};
const char* const Captions[Pages] = {"VR", "Keys", "Light", "ROI", "Clean", "Rot.", "Proj.", "Fill", "Mask"};

template <int P>
VR_Page Bench_Page() {
  VR_Page page;
  page.name = [] { return Captions[P - 1]; };
  page.height = [] { return Heights[P - 1]; };
  return page;
}

VR_Page_Table Bench_Table() {
  VR_Page_Table t;
  t.column[0] = Bench_Page<1>();
  t.column[1] = Bench_Page<2>();
  t.column[2] = Bench_Page<3>();
  t.column[3] = Bench_Page<4>();
  t.column[4] = Bench_Page<5>();
  t.column[5] = Bench_Page<6>();
  t.column[6] = Bench_Page<7>();
  t.column[7] = Bench_Page<8>();
  t.column[8] = Bench_Page<9>();
  return t;
}

// About a metre of the room at one pixel a millimetre: the whole menu.
struct World {
  vrtest::Gl_Panel panel{700, 900};
  coretest::Fake_Variables vars;
  std::uint16_t flag = 0x90;
  std::uint8_t handedness = 0, box = 0, edit = 0;
  std::uint32_t cuda_flag = 0;
  VR_Page_Table table = Bench_Table();
  Vorlan_Window window;
  // The peer's own widgets.
  VR_Frames frame;
  VR_Tabs tabs;
  VR_Buttons exit_button;

  World() {
    vars.Add("$VR_MENU_FLAG", &flag);
    vars.Add("$VR_HANDEDNESS", &handedness);
    vars.Add("$VR_BOX", &box);
    vars.Add("$VR_EDIT", &edit);
    vars.Add("$CUDA_FLAG", &cuda_flag);
    if (!panel.ok()) return;
    window.Draw_Handle = panel.window();
    VR_Menu_Use(&table);
    (void)VR_Menu_Layout(&window);
    Peer_Layout();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0.0, 0.7, -0.4, 0.5, -2.0, 2.0);
    glMatrixMode(GL_MODELVIEW);
  }
  void Peer_Layout() {
    frame.X = -10;
    frame.Y = -60;
    frame.W = 600;
    frame.H = 100;
    frame.Set_Color(220, 220, 220);
    frame.Thickness = 3 * Pages;
    frame.Init(panel.window());
    (void)exit_button.Set_Name("Exit");
    exit_button.Style = TOOL_TEXT_HCENTER | TOOL_TEXT_VCENTER;
    exit_button.Y = -50;
    exit_button.W = 580;
    exit_button.H = 40;
    exit_button.Bevel = 3;
    exit_button.Font_Weight = "bold";
    exit_button.Font_Size = 18;
    exit_button.Set_Color(230, 150, 150);
    exit_button.Init(panel.window());
    tabs.Style = TOOL_TEXT_HCENTER | TOOL_TEXT_VCENTER;
    tabs.Y = 40;
    tabs.W = 580;
    tabs.H = 30;
    tabs.Bevel = 3;
    tabs.Font_Weight = "bold";
    tabs.Font_Size = 16;
    (void)tabs.Grow(Pages, 0);
    for (int i = 0; i < Pages; ++i) (void)tabs.Items[i]->Set_Name("%s", Captions[i]);
    tabs.Init(panel.window());
  }
  // The dominant hand half a metre in front of the middle of page p.
  void Aim(int p) {
    const Matrix_4x4 m = VR_Menu_Transform(vr_scene::Hand_Matrix_Left, Heights[p - 1], 0);
    const Vector_4 at = Vector_4(290.0f, float(Heights[p - 1]) / 2.0f, 0.0f).transform(m);
    (void)vr_scene::Hand_Matrix_Right.translate(at.x, at.y, at.z + 0.5, COMBINE_REPLACE);
  }
};

World& The_World() {
  static World world;
  return world;
}

void Eyes_Clear() {
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glLoadIdentity();
}

void BM_Menu_Frames(benchmark::State& state) {
  World& w = The_World();
  if (!w.panel.ok()) {
    state.SkipWithError("no GL context");
    return;
  }
  for (auto _ : state) {
    for (int p = 1; p <= Pages; ++p) {
      w.flag = std::uint16_t(0x90 | p);
      w.Aim(p);
      benchmark::DoNotOptimize(VR_Ray_Pick(&w.window, w.flag, 0, 0.0f, 0.0f));
      Eyes_Clear();
      for (int eye = 0; eye < 2; ++eye) (void)VR_Menu_Draw();
      glFinish();
    }
  }
  state.counters["frames"] = benchmark::Counter(double(state.iterations()) * Pages, benchmark::Counter::kIsRate);
}

void BM_Menu_Frames_Direct(benchmark::State& state) {
  World& w = The_World();
  if (!w.panel.ok()) {
    state.SkipWithError("no GL context");
    return;
  }
  for (auto _ : state) {
    for (int p = 1; p <= Pages; ++p) {
      const int h = Heights[p - 1];
      w.Aim(p);
      if (w.frame.H != h + 70) {
        w.frame.H = std::int16_t(h + 70);
        w.frame.Init(nullptr);
        w.tabs.Y = std::int16_t(h + 10);
        w.tabs.Value = std::int16_t(p - 1);
        w.tabs.Init(nullptr);
      }
      const Matrix_4x4 m = VR_Menu_Transform(vr_scene::Hand_Matrix_Left, h, 0);
      Vector_4 origin, far;
      VR_Ray_From_Hand(vr_scene::Hand_Matrix_Right, &origin, &far);
      float u = 0.0f, v = 0.0f, t = 0.0f;
      if (VR_Panel_Meet(m, origin, far, &u, &v, &t) == 1 && w.frame.Select(0, u, v) != 0) {
        benchmark::DoNotOptimize(w.exit_button.Select(0, u, v));
        benchmark::DoNotOptimize(w.tabs.Select(0, u, v));
      }
      Eyes_Clear();
      float f[16];
      for (int eye = 0; eye < 2; ++eye) {
        glEnable(GL_DEPTH_TEST);
        glPushMatrix();
        glMultMatrixf(m.to_float(f));
        w.frame.Draw();
        w.tabs.Draw();
        w.exit_button.Draw();
        glPopMatrix();
        glDisable(GL_DEPTH_TEST);
      }
      glFinish();
    }
  }
  state.counters["frames"] = benchmark::Counter(double(state.iterations()) * Pages, benchmark::Counter::kIsRate);
}

BENCHMARK(BM_Menu_Frames)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Menu_Frames_Direct)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
