#include "host/draw/draw_3d.h"

#include <GL/glew.h>

#include "core/geometry/database_3d.h"
#include "core/geometry/iterators_3d.h"
#include "core/geometry/geom_3d.h"
#include "core/geometry/tree_3d.h"
#include "core/gpu_volume/cuda_vars.h"
#include "core/model/model_variables.h"
#include "core/model/shared_word.h"
#include "core/view/vorlan_window.h"
#include "core/model/tree_2d.h"
#include "core/opengl/ogl_context.h"
#include "core/services/read_clock.h"
#include "core/view/object_callbacks.h"
#include "core/view/view_common.h"
#include "host/draw/draw_2d.h"
#include "host/draw/draw_texts.h"
#include "host/draw/splash.h"
#include "plugin_api/names/system_gl_names.h"
#include "plugin_api/names/system_gpu_names.h"
#include "plugin_api/names/system_scene_names.h"
#include "support/utilcore/identity.h"
#include "support/utilcore/messages.h"

namespace {

Model_Variable speed_var(var_names::OPENGL_SPEED);

// One series for the program.
struct Series {
  unsigned index = 0;
  unsigned passes = 1;
  int period = 1000;
  std::uint64_t flags = 0;
} series;

unsigned Quarter(std::uint64_t word, int k) { return static_cast<unsigned>((word >> (16 * k)) & 0xFFFFu); }

void Group(std::uint64_t flags, int first, int last, Vorlan_Window* window, int arg) {
  for (int k = first; k <= last; ++k)
    if (flags & (1ull << k)) Main_Draw_Modules(k, window, arg);
}

bool Root_Empty_3D() {
  const Vorlan_3D* root = Model_3D_Store().root;
  return root == nullptr || root->Child_Get_Nb() == 0;
}

void Draw_Geometry(Vorlan_Window* window) {
  glEnable(GL_CULL_FACE);
  const std::uint16_t slot = Iterator_Init("Main: Main_3D_Draw_Image", nullptr);
  if (slot != 0) {
    while (Vorlan_3D* object = Iterator_Class_3D(slot, 0x3FFF, nullptr, 0))
      (void)Fct_Callback_Draw_Geom(static_cast<Vorlan_3D_Geom*>(object), series.flags, window,
                                   static_cast<int>(series.index), series.period);
    Iterator_End(slot);
  }
  glDisable(GL_CULL_FACE);
}

// `number` is the window's (1 for the first), for the read clock.
void Draw_Window(std::uint64_t flags, Vorlan_Window* window, bool last, int number) {
  // The window's word as the last pass starts; only these bits are taken off
  // after it: a request made while it draws (a mode's worker broadcasts
  // without waiting for this pass) stays for the next one, and the modules
  // of the first group still see the word (the frame module draws a
  // window's border only while its word asks for something).
  const std::uint64_t seen = last ? Shared_Load(&window->Redraw) : 0;
  std::uint8_t mode = 0;
  if (flags & REDRAW_3D_WINDOWS) mode = Main_3D_Draw_OpenGL_Init(flags, window);
  Group(flags, 32, 34, window, static_cast<int>(series.index));
  if (flags & DRAW_3D_SERIES) Main_3D_Clear(window);
  auto* cuda = cuda_vars::flag.Get();
  // While the headset draws, the window is left to it, its word kept.
  if (cuda && (Shared_Load(cuda) & 0x1000000u)) return;
  Group(flags, 35, 43, window, static_cast<int>(series.index));
  if (flags & DRAW_3D_SERIES) Group(flags, 44, 46, window, static_cast<int>(series.passes));
  Draw_Geometry(window);
  Group(series.flags, 53, 55, window, static_cast<int>(series.index));
  if (last) {
    Group(flags, 56, 56, window, 0);
    (void)Shared_Clear_Bits(&window->Redraw, seen);
    if (Vorlan_2D* root = view::Root()) root->Redraw_Set_Off(0x30, window, REDRAW_3D_WINDOWS);
  }
  Group(flags, 57, 57, window, 0);
  Vorlan_2D* root_2d = view::Root();
  const bool objects = !Root_Empty_3D();
  const bool splash = (root_2d == nullptr || root_2d->Child_Get_Nb() == 0) && !objects;
  if (splash) (void)Main_Add_Splash(window);
  if (mode != 0) (void)OpenGL_Context_Off(window->Draw_Handle, mode);
  // The last pass of a series of passes is the frame the user sees.
  if (last && mode != 0) Read_Clock_Frame(number, !splash, objects);
}

}  // namespace

Draw_3D_Series_Plan Main_3D_Series_Plan(std::uint32_t speed) {
  // A speed set directly as a variable may be 0 or huge; both would break
  // the period arithmetic.
  if (speed < 1) speed = 1;
  if (speed > 100) speed = 100;
  Draw_3D_Series_Plan plan;
  plan.period = static_cast<int>(1000.0 / speed);
  plan.passes = (static_cast<unsigned>(plan.period) + 999u) / static_cast<unsigned>(plan.period);
  return plan;
}

std::uint64_t Main_3D_Draw_Image(std::uint64_t flags) {
  if (Flag_Trace > 3)
    Error_Fct(hwnd, Level_Trace_1, draw_texts::In_Main_3D_Draw_Image_Flag, Quarter(flags, 3),
              Quarter(flags, 2), Quarter(flags, 1), Quarter(flags, 0));
  if (flags & DRAW_3D_HEADSET_END) {
    Main_Draw_Modules(59, Window_List_Get(0), 0);
    return DRAW_3D_HEADSET | DRAW_3D_HEADSET_END;
  }
  if (flags & DRAW_3D_HEADSET) {
    Main_Draw_Modules(58, Window_List_Get(0), 0);
    if ((flags & ~DRAW_3D_HEADSET) == 0) return 0;
  }
  if (flags & DRAW_3D_SERIES) {
    auto* speed = speed_var.As<std::uint32_t>();
    const Draw_3D_Series_Plan plan = Main_3D_Series_Plan(speed ? *speed : 1);
    series.index = 0;
    series.period = plan.period;
    series.passes = plan.passes;
    series.flags = flags & ~DRAW_3D_SERIES;
  } else {
    flags |= series.flags;
  }
  const bool last = series.index + 1 >= series.passes;
  const int count = Window_List_Count();
  for (int i = 0; i < count; ++i) {
    Vorlan_Window* window = Window_List_Get(i);
    if (window == nullptr || window->State == 0 || window->Class_A_Get() != 4) continue;
    Draw_Window(flags, window, last, i + 1);
  }
  ++series.index;
  Error_Fct(hwnd, Level_Trace_1, draw_texts::Main_3D_Draw_Image);
  if (series.index < series.passes) return flags & DRAW_3D_SERIES;
  series.flags = 0;
  return flags & REDRAW_3D_WINDOWS;
}

std::uint8_t Main_3D_Draw_OpenGL_Init(std::uint64_t flags, Vorlan_Window* window) {
  const std::uint8_t mode = (flags & DRAW_3D_SERIES) ? OGL_PASS_BACK_BUFFER : 1;
  if (!OpenGL_Context_On(window->Draw_Handle, mode)) return 0;
  for (GLenum cap : {GL_SCISSOR_TEST, GL_ALPHA_TEST, GL_STENCIL_TEST, GL_DITHER, GL_BLEND, GL_INDEX_LOGIC_OP,
                     GL_LIGHTING})
    glDisable(cap);
  glEnable(GL_DEPTH_TEST);
  glViewport(0, 0, window->Image_W, window->Image_H);
  view::Gl_Errors("main_win_3D_draw", __LINE__, "glViewport");
  GLfloat in_force[4] = {};
  glGetFloatv(GL_VIEWPORT, in_force);
  window->Viewport_Org = Vector_4(in_force[0], in_force[1], 0.0f);
  window->Viewport_Dim = Vector_4(in_force[2], in_force[3], 0.0f);
  glEnable(GL_NORMALIZE);
  return mode;
}

void Main_3D_Clear(Vorlan_Window* window) {
  const std::uint32_t c = window->Image_Box.Color.get();
  glClearColor((c & 0xFF) / 255.0f, ((c >> 8) & 0xFF) / 255.0f, ((c >> 16) & 0xFF) / 255.0f, 0.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glClear(GL_DEPTH_BUFFER_BIT);
}
