// The rotation page of the headset menu: the volume's rotation in the room
// (the grab gesture's, folded into the placement) shown as three angles,
// typed in with the sliders or turned by quarter turns about the volume's
// own axes (patient row) or the grid's (grid row); the grid the volume will
// be resampled into, drawn in the room; a trackball on the Paint trigger
// that turns the view and springs back; and "Apply transformation", which
// resamples the volume into the grid on the page's worker.
//
// The worker gets the rotation as a matrix of its own, taken when "Apply"
// is pressed; it resamples (the GPU lock held throughout) and asks for the
// full refresh. What it leaves of the room matrices (their scales only) is
// written by the page's finish on the drawing thread, which reads them
// without a lock. One rotation at a time: "Apply" is refused until the last
// one has finished. The room matrices are written under "Critical_Region_VR",
// which the edit worker reads them under.
//
// Threads: every slot runs on the drawing thread.
#include <GL/glew.h>

#include <cmath>
#include <cstdint>

#include "core/gpu_volume/cuda_vars.h"
#include "core/model/pipeline_words.h"
#include "core/model/shared_word.h"
#include "core/model/window_record.h"
#include "core/opengl/ogl_context.h"
#include "gpu/dispatch/update_dispatch.h"
#include "vr/lib/widgets/vr_boxes.h"
#include "vr/lib/widgets/vr_buttons.h"
#include "vr/lib/widgets/vr_colors.h"
#include "vr/lib/widgets/vr_valuators.h"
#include "vr/modes/common/vr_board.h"
#include "vr/modes/common/vr_page_place.h"
#include "vr/modes/common/vr_handles.h"
#include "vr/modes/common/vr_page_worker.h"
#include "vr/modes/common/vr_ray.h"
#include "vr/modes/common/vr_scene.h"
#include "vr/modes/common/vr_vars.h"
#include "vr/modes/sculpt/kernels/vr_rotate.h"
#include "vr/modes/sculpt/sculpt_pages.h"
#include "vr/modes/sculpt/sculpt_rot_rules.h"
#include "vr/modes/sculpt/sculpt_state.h"
#include "vr/modes/sculpt/sculpt_vars.h"

namespace {

constexpr char Rot_Unit[] = "menu_rotate";
constexpr char Rot_Region[] = "VR_Page_Rot";
constexpr int Rot_Height = 443;
constexpr float Rot_Scroll_Dead = 0.05f;
constexpr float Rot_Drag_Off_Panel = 4.0f;
constexpr float Rot_No_Ball = 3.0f;
constexpr double Rot_Quarter = 1.5707963267948966;
constexpr float Rot_Marker_Radius = 0.025f;
// After the resampling: the whole pipeline again, from the filter on.
constexpr Dispatch_Word Rot_Refresh = CUDA_UPDATE_FULL | CUDA_UPDATE_COLOR | CUDA_UPDATE_SHELL | CUDA_UPDATE_CLIP_GLI |
                                      CUDA_UPDATE_CLIP_TAG | CUDA_UPDATE_THRESHOLD | CUDA_UPDATE_FILTER;

enum Rot_Axis { Rot_X = 0, Rot_Y = 1, Rot_Z = 2 };

struct Rot_Widgets {
  VR_Boxs colour_box, apply_box, hint_box, angles_box;
  VR_Colors picker;
  VR_Buttons apply;
  VR_Labels paint_hint, grab_hint, patient, grid;
  VR_Buttons patient_turn[3], grid_turn[3], reset;
  VR_Valuators slider[3];  // by axis: X, Y, Z
};

struct Rot_State {
  Rot_Widgets w;
  sculpt_rot::Angles angles;
  std::uint32_t grid_colour = 0x00FF0000u;  // (0, 0, 255)
  bool drag = false;
  sculpt_rot::Trackball ball;
  Matrix_4x4 turn;  // the worker's rotation, set before it starts
  VR_Page_Worker worker{Rot_Unit};
};

Rot_State& Rot() {
  static Rot_State state;
  return state;
}

float& Rot_Angle(int axis) {
  sculpt_rot::Angles& a = Rot().angles;
  return axis == Rot_X ? a.x : axis == Rot_Y ? a.y : a.z;
}

// The window's own view rotation (the window matrix); NULL without one.
Matrix_4x4* Rot_Window_Matrix() {
  Window_Record* w = Window_Record_Of(sculpt::S.window);
  return w != nullptr ? &w->View_Rotation : nullptr;
}

// The placement from the three angles.
void Rot_Placement() {
  mode_frame::Region::Hold hold(vr_scene::Vr_Region(), Rot_Region);
  if (!hold.Held()) return;
  vr_scene::Place_Matrix = sculpt_rot::Placement_Of(vr_scene::Place_Matrix, Rot().angles);
}

void Rot_Set_Slider(int axis, float value) {
  VR_Valuators& s = Rot().w.slider[axis];
  s.Value = value;
  s.Adjust();
  Rot_Angle(axis) = s.Value;
}

void Rot_Set_Colour(std::uint32_t colour) {
  Rot_State& st = Rot();
  st.grid_colour = colour;
  st.w.picker.Value = colour;
  st.w.picker.Adjust();
}

// The worker's body: the resampling, then the whole pipeline. The
// resampling checks the GPU memory itself and may refuse; the refresh and
// the matrices' finish follow either way.
void Rot_Thread() {
  (void)Rotate_Cuda_Compute(Rot().turn);
  (void)Fct_Cuda_Dispatch(Rot_Refresh);
}

// On the drawing thread once the worker has ended: the rotation now lives
// in the data, so the room matrices keep only their scales (the sliders
// follow back to 0 on the next draw).
void Rot_Thread_Finish() {
  mode_frame::Region::Hold hold(vr_scene::Vr_Region(), Rot_Region);
  if (!hold.Held()) return;
  if (Matrix_4x4* window = Rot_Window_Matrix()) *window = sculpt_rot::Scales_Only(*window);
  vr_scene::Place_Matrix = sculpt_rot::Scales_Only(vr_scene::Place_Matrix);
}

const char* Rot_Name() { return "Rot."; }

// A rotation still running goes on: showing the page again does not forget it.
int Rot_Enter(int) {
  // No clip lines while the page is shown.
  (void)Shared_Set_Bits(&sculpt::vars::overlay, vr_vars::Overlay_Hide_Clip);
  return 1;
}

int Rot_Leave(int) {
  (void)Shared_Clear_Bits(&sculpt::vars::overlay, vr_vars::Overlay_Hide_Clip);
  (void)Fct_Cuda_Dispatch(CUDA_UPDATE_COLOR);
  return 1;
}

int Rot_Layout(Vorlan_Window* window, int width) {
  Rot_State& st = Rot();
  Rot_Widgets& w = st.w;
  const Win_Handle handle = VR_Board_Handle(window);
  struct Box_Row {
    VR_Boxs* box;
    const char* name;
    int y, h;
  };
  for (const Box_Row& r : {Box_Row{&w.colour_box, "Grid Color", 0, 91},
                           Box_Row{&w.apply_box, "Recompute volume in the grid system", 101, 64},
                           Box_Row{&w.hint_box, nullptr, 175, 54}, Box_Row{&w.angles_box, "Current Rotations", 239, 204}}) {
    if (r.name != nullptr) (void)r.box->Set_Name("%s", r.name);
    VR_Page_Place(r.box, 0, r.y, width, r.h, 2, 0x1212);
    r.box->Init(handle);
  }
  VR_Page_Place(&w.picker, 7, 7, width - 14, 57, 2, 0x1100, 8);
  w.picker.Value = st.grid_colour;
  w.picker.Init(handle);
  (void)w.apply.Set_Name("Apply transformation");
  VR_Page_Place(&w.apply, 7, 108, width - 14, 30, 3, 0x1100);
  w.apply.Value = std::int16_t(st.worker.Busy() ? 1 : 0);
  w.apply.Init(handle);

  struct Label_Row {
    VR_Labels* label;
    const char* name;
    int y, w, h;
    std::int32_t style;
  };
  for (const Label_Row& r : {Label_Row{&w.paint_hint, "Use \"Paint\" trigger to change viewpoint", 182, width - 14, 20, 0x1100},
                             Label_Row{&w.grab_hint, "Use \"Grab\" trigger to rotate volume", 202, width - 14, 20, 0x1100},
                             Label_Row{&w.patient, "Patient System", 246, 200, 30, 0x2100},
                             Label_Row{&w.grid, "Grid System", 281, 200, 30, 0x2100}}) {
    (void)r.label->Set_Name("%s", r.name);
    VR_Page_Place(r.label, 7, r.y, r.w, r.h, 3, r.style);
    r.label->Set_Color(64, 64, 230);
    r.label->Init(handle);
  }
  const char* turn_names[3] = {"+90 X", "+90 Y", "+90 Z"};
  const int qw = sculpt_rot::Quarter_W(width);
  for (int i = 0; i < 3; ++i) {
    for (VR_Buttons* b : {&w.patient_turn[i], &w.grid_turn[i]}) {
      (void)b->Set_Name("%s", turn_names[i]);
      VR_Page_Place(b, sculpt_rot::Quarter_X(width, i), b == &w.patient_turn[i] ? 246 : 281, qw, 30, 2, 0x1100);
      b->Init(handle);
    }
  }
  (void)w.reset.Set_Name("Reset");
  VR_Page_Place(&w.reset, sculpt_rot::Quarter_X(width, 3), 246, qw, 65, 2, 0x1100);
  w.reset.Init(handle);

  const char* slider_names[3] = {"X", "Y", "Z"};
  const int slider_y[3] = {386, 351, 316};
  for (int a = 0; a < 3; ++a) {
    VR_Valuators& s = w.slider[a];
    (void)s.Set_Name("%s", slider_names[a]);
    VR_Page_Place(&s, 7, slider_y[a], width - 14, 30, 2, 0x201100);
    s.Min = -180.0f;
    s.Max = 180.0f;
    s.Value = Rot_Angle(a);
    s.Init(handle);
  }
  return 1;
}

// The grid the volume will be resampled into: three planes through its
// centre, 1.5 times the volume, 32 steps each way, in room space.
void Rot_Draw_Grid() {
  const Rot_State& st = Rot();
  const std::uint16_t* res = cuda_vars::car_res.Value();
  const float* org = cuda_vars::car_org.Value();
  const float* inc = cuda_vars::car_inc.Value();
  if (res == nullptr || org == nullptr || inc == nullptr) return;
  const Window_Record* window = Window_Record_Of(sculpt::S.window);
  float f[16];
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  if (st.ball.Turned()) glMultMatrixf(vr_scene::View_Matrix.to_float(f));
  const float extent = window != nullptr && window->View_Extent > 0.0f ? window->View_Extent : 1.0f;
  glScalef(1.0f / extent, 1.0f / extent, 1.0f / extent);
  if (window != nullptr) glTranslatef(-window->View_Centre.x, -window->View_Centre.y, -window->View_Centre.z);
  glTranslatef(org[0], org[1], org[2]);
  glScalef(inc[0], inc[1], inc[2]);
  // What the grid switches is given back for the drawing that follows.
  glPushAttrib(GL_ENABLE_BIT | GL_LINE_BIT | GL_CURRENT_BIT);
  glDisable(GL_LIGHTING);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_LINE_SMOOTH);
  glLineWidth(1.0f);
  const float nx = res[0], ny = res[1], nz = res[2];
  glTranslatef(-nx / 4.0f, -ny / 4.0f, -nz / 4.0f);
  glScalef(1.5f, 1.5f, 1.5f);
  glColor4ub(GLubyte(st.grid_colour & 0xFF), GLubyte((st.grid_colour >> 8) & 0xFF),
             GLubyte((st.grid_colour >> 16) & 0xFF), 255);
  glBegin(GL_LINES);
  for (int i = 0; i <= 32; ++i) {
    const float x = float(i) * nx / 32.0f, y = float(i) * ny / 32.0f, z = float(i) * nz / 32.0f;
    // The plane z = nz / 2.
    glVertex3f(x, 0.0f, nz / 2.0f), glVertex3f(x, ny, nz / 2.0f);
    glVertex3f(0.0f, y, nz / 2.0f), glVertex3f(nx, y, nz / 2.0f);
    // The plane y = ny / 2.
    glVertex3f(x, ny / 2.0f, 0.0f), glVertex3f(x, ny / 2.0f, nz);
    glVertex3f(0.0f, ny / 2.0f, z), glVertex3f(nx, ny / 2.0f, z);
    // The plane x = nx / 2.
    glVertex3f(nx / 2.0f, y, 0.0f), glVertex3f(nx / 2.0f, y, nz);
    glVertex3f(nx / 2.0f, 0.0f, z), glVertex3f(nx / 2.0f, ny, z);
  }
  glEnd();
  glPopAttrib();
  glPopMatrix();
  Ogl_Errors(Rot_Unit, __LINE__, "VR_Page_Rot: grid");
}

// The trackball's two points and, turned further, its circle about the
// room's origin perpendicular to its axis.
void Rot_Draw_Ball() {
  const sculpt_rot::Trackball& ball = Rot().ball;
  if (!ball.Turned()) return;
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  for (const Vector_4* p : {&ball.grab, &ball.current})
    (void)VR_Draw_Sphere(Point_3D(SPACE_NONE, *p), Rot_Marker_Radius, 0x0000FFu);
  if (ball.cosine < 0.996f) {
    // Two unit vectors across the axis span the circle's plane.
    Vector_4 axis = ball.axis;
    Vector_4 helper = std::fabs(axis.x) < 0.9f ? Vector_4(1.0f, 0.0f, 0.0f) : Vector_4(0.0f, 1.0f, 0.0f);
    Vector_4 u = axis ^ helper;
    u.normalise();
    const Vector_4 v = axis ^ u;
    glDisable(GL_LIGHTING);
    glLineWidth(1.0f);
    glColor4ub(0, 255, 0, 255);
    glBegin(GL_LINE_LOOP);
    for (int i = 0; i < 360; ++i) {
      const float a = float(i) * 0.017453292f;
      const Vector_4 p = u * std::cos(a) + v * std::sin(a);
      glVertex3f(p.x, p.y, p.z);
    }
    glEnd();
  }
  glPopMatrix();
  Ogl_Errors(Rot_Unit, __LINE__, "VR_Page_Rot: trackball");
}

int Rot_Draw() {
  Rot_State& st = Rot();
  Rot_Widgets& w = st.w;
  // The angles of the placement as it is now (a grab in progress too).
  const sculpt_rot::Angles now = sculpt_rot::Angles_Of(vr_scene::Place_Matrix * vr_scene::Grab_Matrix, st.angles);
  const float shown[3] = {now.x, now.y, now.z};
  for (int a = 0; a < 3; ++a)
    if (shown[a] != Rot_Angle(a)) Rot_Set_Slider(a, shown[a]);
  const std::int16_t pressed = std::int16_t(st.worker.Busy() ? 1 : 0);
  if (w.apply.Value != pressed) {
    w.apply.Value = pressed;
    w.apply.Adjust();
  }
  w.apply_box.Draw();
  w.apply.Draw();
  w.hint_box.Draw();
  w.paint_hint.Draw();
  w.grab_hint.Draw();
  w.angles_box.Draw();
  w.patient.Draw();
  w.grid.Draw();
  for (VR_Valuators& s : w.slider) s.Draw();
  for (int i = 0; i < 3; ++i) {
    w.patient_turn[i].Draw();
    w.grid_turn[i].Draw();
  }
  w.reset.Draw();
  w.colour_box.Draw();
  w.picker.Draw();
  Rot_Draw_Grid();
  Rot_Draw_Ball();
  return 1;
}

void Rot_Deselect_Buttons() {
  Rot_Widgets& w = Rot().w;
  w.apply.Deselect();
  w.reset.Deselect();
  for (int i = 0; i < 3; ++i) {
    w.patient_turn[i].Deselect();
    w.grid_turn[i].Deselect();
  }
}

int Rot_Deselect(int) {
  Rot_Deselect_Buttons();
  for (VR_Valuators& s : Rot().w.slider) s.Deselect();
  return 1;
}

// Where the controller ray meets the trackball's sphere; false when it misses.
bool Rot_Ball_Point(Vector_4* point, float* t) {
  const VR_Ray_State ray = VR_Ray_Now();
  *t = VR_Ray_Sphere(Vector_4(0.0f, 0.0f, 0.0f), 1.0f, ray.origin, ray.dir);
  if (*t >= VR_Page_No_Hit) return false;
  *point = ray.origin + ray.dir * *t;
  return true;
}

void Rot_View(const Matrix_4x4& view) {
  if (view == vr_scene::View_Matrix) return;
  mode_frame::Region::Hold hold(vr_scene::Vr_Region(), Rot_Region);
  if (hold.Held()) vr_scene::View_Matrix = view;
}

float Rot_Ray_Distance(int, float held, float) {
  Rot_State& st = Rot();
  if (held < 0.5f) st.ball.dragged = false;
  if (!st.ball.dragged) return Rot_No_Ball;
  Vector_4 point;
  float t = VR_Page_No_Hit;
  (void)Rot_Ball_Point(&point, &t);
  return t;
}

// A slider's value taken from where the ray points (`read`) or moved by
// the scroll.
void Rot_Slider_Take(int axis, bool read, float scroll) {
  VR_Valuators& s = Rot().w.slider[axis];
  Rot_Set_Slider(axis, read ? s.Read() : s.Scroll(scroll));
}

int Rot_Hit(float u, float v, int flags, float held, float scroll) {
  Rot_State& st = Rot();
  Rot_Widgets& w = st.w;
  if (st.ball.dragged) return 0;
  const int click = flags & VR_Page_Flag_Click;
  const bool on_panel = (flags & VR_Page_Flag_On_Frame) != 0;
  Rot_Deselect_Buttons();

  if (held == 0.0f && std::fabs(scroll) < Rot_Scroll_Dead) st.drag = false;
  if (st.drag) {
    if (!on_panel) VR_Ray_Set_Distance(Rot_Drag_Off_Panel);
    if (w.picker.Is_Select(u) == 0) {
      bool changed = false;
      for (int a = 0; a < 3; ++a) {
        if (w.slider[a].Is_Select(u) == 0) continue;
        if (held <= 0.5f && std::fabs(scroll) < Rot_Scroll_Dead) return 1;
        Rot_Slider_Take(a, held > 0.5f, scroll);
        changed = true;
      }
      if (changed) Rot_Placement();
    } else if (held > 0.0f || std::fabs(scroll) >= Rot_Scroll_Dead) {
      Rot_Set_Colour(held > 0.0f ? w.picker.Read() : w.picker.Scroll(scroll));
    }
    return 1;
  }
  if (!on_panel) return 0;

  if (w.picker.Select(click, u, v) != 0) {
    if (click != 0) {
      st.drag = true;
      Rot_Set_Colour(w.picker.Read());
    } else if (held > 0.0f) {
      Rot_Set_Colour(w.picker.Read());
    } else if (std::fabs(scroll) < Rot_Scroll_Dead) {
      return 1;
    } else {
      st.drag = true;
      Rot_Set_Colour(w.picker.Scroll(scroll));
    }
    return 1;
  }

  for (int i = 0; i < 3; ++i) {
    for (const int combine : {COMBINE_PRE, COMBINE_POST}) {
      VR_Buttons& b = combine == COMBINE_PRE ? w.patient_turn[i] : w.grid_turn[i];
      if (b.Select(click, u, v) == 0) continue;
      if (click == 0) return 0;
      mode_frame::Region::Hold hold(vr_scene::Vr_Region(), Rot_Region);
      if (!hold.Held()) return 1;
      Matrix_4x4& place = vr_scene::Place_Matrix;
      (void)(i == Rot_X ? place.rot_x(Rot_Quarter, combine)
                        : i == Rot_Y ? place.rot_y(Rot_Quarter, combine) : place.rot_z(Rot_Quarter, combine));
      return 1;
    }
  }

  if (w.reset.Select(click, u, v) != 0) {
    if (click == 0) return 0;
    mode_frame::Region::Hold hold(vr_scene::Vr_Region(), Rot_Region);
    if (!hold.Held()) return 1;
    vr_scene::Place_Matrix.init();
    if (Matrix_4x4* window = Rot_Window_Matrix()) window->init();
    return 1;
  }

  for (int a = 0; a < 3; ++a) {
    if (w.slider[a].Select(click, u, v) == 0) continue;
    if (click == 0 && std::fabs(scroll) < Rot_Scroll_Dead) return 1;
    st.drag = true;
    Rot_Slider_Take(a, click != 0, scroll);
    Rot_Placement();
    return 1;
  }

  if (w.apply.Select(click, u, v) == 0 || click == 0) return 0;
  // One rotation at a time: a press while one runs is taken and does nothing.
  if (st.worker.Busy()) return 1;
  {
    const Matrix_4x4* window = Rot_Window_Matrix();
    const Matrix_4x4 r = (window != nullptr ? *window : Matrix_4x4()) * vr_scene::Place_Matrix * vr_scene::Grab_Matrix;
    st.turn = sculpt_rot::Pure_Rotation(r);
  }
  if (st.worker.Start("VR_Thread_Rotate", Rot_Thread, __LINE__, Rot_Thread_Finish) != 1) return 0;
  w.apply.Value = 1;
  w.apply.Adjust();
  return 1;
}

int Rot_Scene_Action(int flags, float, float) {
  Rot_State& st = Rot();
  if (st.worker.Busy()) return 1;
  Vector_4 point;
  float t = VR_Page_No_Hit;
  if (!st.ball.dragged) {
    if ((flags & VR_Page_Flag_On_Frame) != 0) return 0;
    if ((flags & VR_Page_Flag_Click) != 0 && Rot_Ball_Point(&point, &t)) {
      sculpt_rot::Trackball_Grab(&st.ball, point);
      return 1;
    }
    Rot_View(sculpt_rot::Trackball_Spring(&st.ball));
    return 0;
  }
  if (!Rot_Ball_Point(&point, &t)) return 0;
  Rot_View(sculpt_rot::Trackball_Drag(&st.ball, point));
  return 1;
}

int Rot_Page_Height() { return Rot_Height; }

}  // namespace

const VR_Page& VR_Page_Rot() {
  static const VR_Page page{Rot_Name,     Rot_Enter,        Rot_Leave, Rot_Layout,       Rot_Draw,
                            Rot_Deselect, Rot_Ray_Distance, Rot_Hit,   Rot_Scene_Action, Rot_Page_Height};
  return page;
}
