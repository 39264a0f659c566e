// The Projection page of the headset menu: while it is shown the brush
// projects voxels along `$CUDA_PROJECT_DIR`. The page sets that direction
// (six axis buttons, two angle sliders, or a handle dragged over a sphere
// in the room while in set mode), shows the clip and outside overlays and a
// rain falling along the direction, and runs three whole-volume steps on a
// page worker: delete the projection mask, burn the projection into the
// grey levels, delete the outside mask.
//
// One step at a time: a step button pressed while a step runs is refused.
// The worker records the undo around its step, hands the recomputation to
// the refresh worker through the stage word and the request word (atomic
// ORs, no lock held) and clears busy as its last act; the button it pressed
// is let go by the next frame once busy is clear.
//
// Threads: every slot runs on the drawing thread; the steps run on the
// page worker (vr_page_worker.h) and take the GPU lock themselves.
#include <GL/glew.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "core/gpu_volume/cuda_vars.h"
#include "core/gpu_volume/undo_voxel.h"
#include "core/model/pipeline_words.h"
#include "core/model/random_numbers.h"
#include "core/model/shared_word.h"
#include "core/model/undo_ring.h"
#include "core/opengl/ogl_context.h"
#include "gpu/dispatch/update_dispatch.h"
#include "support/utilcore/strings.h"
#include "vr/lib/widgets/vr_boxes.h"
#include "vr/lib/widgets/vr_buttons.h"
#include "vr/lib/widgets/vr_valuators.h"
#include "vr/modes/common/vr_board.h"
#include "vr/modes/common/vr_page_place.h"
#include "vr/modes/common/vr_handles.h"
#include "vr/modes/common/vr_menu.h"
#include "vr/modes/common/vr_mode_link.h"
#include "vr/modes/common/vr_page_worker.h"
#include "vr/modes/common/vr_ray.h"
#include "vr/modes/common/vr_vars.h"
#include "vr/modes/sculpt/kernels/vr_project.h"
#include "vr/modes/sculpt/sculpt_pages.h"
#include "vr/modes/sculpt/sculpt_proj_rules.h"
#include "vr/modes/sculpt/sculpt_state.h"
#include "vr/modes/sculpt/sculpt_vars.h"

namespace {

constexpr char Proj_Unit[] = "menu_project";
constexpr int Proj_Height = 416;
constexpr float Proj_Scroll_Dead = 0.05f;
constexpr float Proj_Drag_Off_Panel = 4.0f;
constexpr float Proj_Handle_Radius = 0.05f;
constexpr std::uint16_t Proj_Edit_Mode = 16;
constexpr std::uint32_t Proj_Hover_Colour = 0x0000FFu;   // (255, 0, 0)
constexpr std::uint32_t Proj_Handle_Colour = 0x00FFFFu;  // (255, 255, 0)
constexpr std::int32_t Proj_Locked = TOOL_FLAT | TOOL_INERT;
constexpr std::uint8_t Proj_Mask_Project = 0x08, Proj_Mask_Outside = 0x40;
// What the refresh worker recomputes after each step.
constexpr Dispatch_Word Proj_After_Clear = CUDA_UPDATE_FULL | CUDA_UPDATE_COLOR | CUDA_UPDATE_SHELL |
                                           CUDA_UPDATE_CLIP_TAG;
constexpr Dispatch_Word Proj_After_Burn = CUDA_UPDATE_FULL | CUDA_UPDATE_COLOR | CUDA_UPDATE_SHELL |
                                          CUDA_UPDATE_CLIP_GLI | CUDA_UPDATE_OPTIMIZE | CUDA_UPDATE_HOLES |
                                          CUDA_UPDATE_THRESHOLD | CUDA_UPDATE_FILTER;

constexpr char Proj_Line_Project[] = "Use \"Paint\" trigger to project voxels";
constexpr char Proj_Line_Direction[] = "Use \"Paint\" trigger to change projection direction";
constexpr char Proj_Line_Done[] = "Press \"Done\" when finished.";
constexpr char Proj_Thread_Clear[] = "VR_Thread_TAG_Del";
constexpr char Proj_Thread_Burn[] = "VR_Thread_Project_2_GLI";

enum Proj_Step { Step_Clear_Project = 0, Step_Burn = 1, Step_Clear_Outside = 2, Proj_Steps = 3 };

struct Proj_Widgets {
  VR_Boxs options, steps, lines, direction;
  VR_Buttons option[3];  // "Clip Lines", "Outside Lines", "Proj. Rain"
  VR_Labels number[Proj_Steps];
  VR_Buttons step[Proj_Steps];  // bottom to top: projection, burn, outside
  VR_Labels line[2];            // line 1 (upper), line 2
  VR_Buttons set;
  VR_Buttons axis[6];
  VR_Valuators azimuth, elevation;
};

struct Proj_State {
  Proj_Widgets w;
  bool set_mode = false;
  bool handle_hovered = false, handle_dragged = false;
  bool slider_drag = false;
  std::uint8_t options = sculpt_proj::Option_Start;
  Point_3D shown;
  sculpt_proj::Rain rain;
};

Proj_State& Proj() {
  static Proj_State state;
  return state;
}

// The page's one worker; joined at the mode's close.
VR_Page_Worker& Proj_Worker() {
  static VR_Page_Worker worker(Proj_Unit);
  return worker;
}

Point_3D* Proj_Direction() { return cuda_vars::project_dir.Get(); }

void Proj_Request(Dispatch_Word stages) {
  (void)Shared_Set_Bits(&sculpt::Pending_Dispatch, stages.bits);
  sculpt::Request().Set(vr_request::Refresh);
}

// The page workers' bodies. They touch no widget.
void VR_Thread_TAG_Del(std::uint8_t mask) {
  const bool undo = Undo_Test() != 0;
  if (undo) (void)Undo_Voxel_Start_TAG();
  Cuda_Car_TAG_Clear(mask);
  if (undo) {
    if (Undo_Cuda_TAG* record = Undo_Voxel_Stop_TAG()) {
      char size[Int_Text_Size];
      (void)Int_2_Byte(Undo_Cuda_TAG_Size(record), size);
      if (Undo_Save_Command(3, record, sculpt_proj::Clear_Undo_Format(mask), size) == 0) std::free(record);
    }
  }
  Proj_Request(Proj_After_Clear);
}

void VR_Thread_Project_2_GLI() {
  const bool undo = Undo_Test() != 0;
  if (undo) (void)Undo_Voxel_Start_GLI();
  Cuda_Project_Burn();
  if (undo) {
    if (Undo_Cuda_GLI* record = Undo_Voxel_Stop_GLI()) {
      char size[Int_Text_Size];
      (void)Int_2_Byte(Undo_Cuda_GLI_Size(record), size);
      if (Undo_Save_Command(4, record, sculpt_proj::Burn_Undo_Format(), size) == 0) std::free(record);
    }
  }
  Proj_Request(Proj_After_Burn);
}

void Proj_Press(VR_Buttons* b, std::int16_t value) {
  if (b->Value == value) return;
  b->Value = value;
  b->Adjust();
}

void Proj_Relabel(VR_Labels* l, const char* text) {
  (void)l->Set_Name("%s", text);
  l->Init(nullptr);
}

void Proj_Lock(bool locked) {
  Proj_Widgets& w = Proj().w;
  auto lock = [locked](VR_Tools* t) {
    t->Style = locked ? (t->Style | Proj_Locked) : (t->Style & ~Proj_Locked);
  };
  for (VR_Buttons& b : w.axis) {
    lock(&b);
    b.Adjust();
  }
  for (VR_Valuators* s : {&w.azimuth, &w.elevation}) {
    lock(s);
    s->Adjust();
  }
}

// The sliders, and the direction last shown, from the direction.
void Proj_Show_Direction() {
  Proj_State& st = Proj();
  const Point_3D* d = Proj_Direction();
  if (d == nullptr) return;
  const sculpt_proj::Angles a = sculpt_proj::Angles_Of(d->x, d->y, d->z);
  st.w.azimuth.Value = a.azimuth;
  st.w.elevation.Value = a.elevation;
  st.w.azimuth.Adjust();
  st.w.elevation.Adjust();
  st.shown = *d;
}

// The direction from both sliders (the tag byte kept).
void Proj_From_Sliders() {
  Proj_State& st = Proj();
  Point_3D* d = Proj_Direction();
  if (d == nullptr) return;
  float x = 0.0f, y = 0.0f, z = 0.0f;
  sculpt_proj::Direction_Of({st.w.azimuth.Value, st.w.elevation.Value}, &x, &y, &z);
  d->Set(x, y, z);
  st.shown = *d;
}

// Also when the page is left in set mode: the two lines then no longer ask
// for a "Done" the page will not show.
void Proj_Leave_Set_Mode() {
  Proj_State& st = Proj();
  const bool was = st.set_mode;
  st.set_mode = false;
  (void)st.w.set.Set_Name("Set");
  st.w.set.Init(nullptr);
  Proj_Lock(true);
  if (was) {
    Proj_Relabel(&st.w.line[0], Proj_Line_Project);
    Proj_Relabel(&st.w.line[1], "");
  }
}

void Proj_Enter_Set_Mode() {
  Proj_State& st = Proj();
  st.set_mode = true;
  Proj_Relabel(&st.w.line[0], Proj_Line_Direction);
  Proj_Relabel(&st.w.line[1], Proj_Line_Done);
  (void)st.w.set.Set_Name("Done");
  st.w.set.Init(nullptr);
  Proj_Show_Direction();
  Proj_Lock(false);
}

const char* Proj_Name() { return "Proj."; }

int Proj_Enter(int) {
  sculpt::vars::overlay = std::uint8_t(sculpt::vars::overlay | vr_vars::Overlay_Clip);
  if (std::uint16_t* mode = cuda_vars::edit_mode.Get()) Shared_Store(mode, Proj_Edit_Mode);
  vr_link::Changed();
  // Busy stays as it is: only the worker's own end clears it.
  return 1;
}

int Proj_Leave(int) {
  Proj_Leave_Set_Mode();
  (void)Fct_Cuda_Dispatch(CUDA_UPDATE_COLOR);
  return 1;
}

int Proj_Layout(Vorlan_Window* window, int width) {
  Proj_State& st = Proj();
  Proj_Widgets& w = st.w;
  const Win_Handle handle = VR_Board_Handle(window);
  st.set_mode = false;
  st.slider_drag = false;
  st.handle_hovered = st.handle_dragged = false;

  (void)w.options.Set_Name("Graphic Options");
  VR_Page_Place(&w.options, 0, 0, width, 64, 2, 0x1212);
  w.options.Init(handle);
  const int third = (width - 24) / 3;
  const char* option_names[3] = {"Clip Lines", "Outside Lines", "Proj. Rain"};
  for (int i = 0; i < 3; ++i) {
    (void)w.option[i].Set_Name("%s", option_names[i]);
    VR_Page_Place(&w.option[i], 7 + i * (third + 5), 7, third, 30, 3, 0x1100);
    w.option[i].Value = std::int16_t((st.options >> i) & 1);
    w.option[i].Init(handle);
  }

  (void)w.steps.Set_Name("Optional: Transform Mask in GLI");
  VR_Page_Place(&w.steps, 0, 74, width, 134, 2, 0x1212);
  w.steps.Init(handle);
  const char* step_names[Proj_Steps] = {"Delete Mask \"projection\"", "Burn projection in GLI",
                                        "Delete Mask \"outside\""};
  const char* numbers[Proj_Steps] = {"3", "2", "1"};
  for (int k = 0; k < Proj_Steps; ++k) {
    const int y = 81 + 35 * k;
    (void)w.number[k].Set_Name("%s", numbers[k]);
    VR_Page_Place(&w.number[k], 7, y, 20, 30, 3, 0x1100);
    w.number[k].Set_Color(0, 0, 1);
    w.number[k].Init(handle);
    (void)w.step[k].Set_Name("%s", step_names[k]);
    VR_Page_Place(&w.step[k], 27, y, width - 34, 30, 3, 0x1100);
    w.step[k].Value = std::int16_t(Proj_Worker().Busy() ? w.step[k].Value : 0);
    w.step[k].Init(handle);
  }

  (void)w.lines.Set_Name("%s", "");
  VR_Page_Place(&w.lines, 0, 218, width, 54, 2, 0x2112);
  w.lines.Init(handle);
  const char* line_texts[2] = {Proj_Line_Project, ""};
  const int line_y[2] = {245, 225};
  for (int k = 0; k < 2; ++k) {
    (void)w.line[k].Set_Name("%s", line_texts[k]);
    VR_Page_Place(&w.line[k], 7, line_y[k], width - 14, 20, 3, 0x1100);
    w.line[k].Set_Color(64, 64, 230);
    w.line[k].Init(handle);
  }

  (void)w.direction.Set_Name("Projection Direction");
  VR_Page_Place(&w.direction, 0, 282, width, 134, 2, 0x1212);
  w.direction.Init(handle);
  (void)w.set.Set_Name("Set");
  VR_Page_Place(&w.set, 7, 289, 80, 100, 2, 0x1100);
  w.set.Value = 0;
  w.set.Init(handle);
  const int sixth = (width - 124) / 6;
  const char* axis_names[6] = {"+X", "-X", "+Y", "-Y", "+Z", "-Z"};
  for (int i = 0; i < 6; ++i) {
    (void)w.axis[i].Set_Name("%s", axis_names[i]);
    VR_Page_Place(&w.axis[i], 92 + i * (sixth + 5), 289, sixth, 30, 2, 0x1122);
    w.axis[i].Init(handle);
  }
  struct Slider_Row {
    VR_Valuators* s;
    const char* name;
    int y;
    float min, max;
    std::int32_t style;
  };
  for (const Slider_Row& r : {Slider_Row{&w.azimuth, "Azimuth", 324, -180.0f, 180.0f, 0x201122},
                              Slider_Row{&w.elevation, "Elevation", 359, 0.0f, 180.0f, 0x1122}}) {
    (void)r.s->Set_Name("%s", r.name);
    VR_Page_Place(r.s, 92, r.y, width - 99, 30, 2, r.style);
    r.s->Min = r.min;
    r.s->Max = r.max;
    r.s->Init(handle);
  }
  Proj_Show_Direction();
  return 1;
}

// The direction gizmo in the volume frame: the handle and the meridian and
// parallel through it on the unit sphere.
void Proj_Draw_Gizmo() {
  Proj_State& st = Proj();
  const Point_3D* d = Proj_Direction();
  if (d == nullptr) return;
  float f[16];
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  glPushMatrix();
  glMultMatrixf(sculpt::S.volume_matrix.to_float(f));
  (void)VR_Draw_Sphere(*d, Proj_Handle_Radius, st.handle_hovered ? Proj_Hover_Colour : Proj_Handle_Colour);
  glDisable(GL_LIGHTING);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_LINE_SMOOTH);
  glLineWidth(2.0f);
  glColor3ub(0, 255, 0);
  const double polar = std::acos(std::fmax(-1.0, std::fmin(1.0, double(d->y))));
  const double azimuth = std::atan2(double(d->x), double(d->z));
  constexpr int points = 360;
  constexpr double step = 2.0 * 3.14159265358979323846 / points;
  glBegin(GL_LINE_LOOP);  // the meridian, polar angle from +Y
  for (int i = 0; i < points; ++i) {
    const double p = i * step;
    glVertex3d(std::sin(p) * std::sin(azimuth), std::cos(p), std::sin(p) * std::cos(azimuth));
  }
  glEnd();
  glBegin(GL_LINE_LOOP);  // the parallel
  for (int i = 0; i < points; ++i) {
    const double a = i * step;
    glVertex3d(std::sin(polar) * std::sin(a), std::cos(polar), std::sin(polar) * std::cos(a));
  }
  glEnd();
  glEnable(GL_LIGHTING);
  Ogl_Errors(Proj_Unit, __LINE__, "VR_Page_Proj: direction");
}

// The rain falling along the direction inside the ROI box, in the
// projection colour.
void Proj_Draw_Rain() {
  Proj_State& st = Proj();
  const Point_3D* d = Proj_Direction();
  const float* org = cuda_vars::car_org.Value();
  const float* inc = cuda_vars::car_inc.Value();
  const std::uint16_t* lo = cuda_vars::roi_min.Value();
  const std::uint16_t* hi = cuda_vars::roi_max.Value();
  const std::uint32_t* colour = cuda_vars::project_color.Get();
  if (d == nullptr || org == nullptr || inc == nullptr || lo == nullptr || hi == nullptr) return;
  sculpt_proj::Rain_Seed(&st.rain, Fct_Random_Float);
  // +Z turned onto the direction (no turn when they are parallel).
  const Vector_4 z_axis(0.0f, 0.0f, 1.0f), dir(d->x, d->y, d->z);
  Matrix_4x4 turn;
  const Vector_4 axis = z_axis ^ dir;
  const float len = dir.norm();
  if (axis.norm() > 1e-6f && len > 0.0f) {
    const float c = std::fmax(-1.0f, std::fmin(1.0f, (z_axis * dir) / len));
    (void)turn.pivot(std::acos(c), axis, COMBINE_REPLACE);
  } else if (d->z < 0.0f) {
    (void)turn.pivot(3.14159265358979323846, Vector_4(1.0f, 0.0f, 0.0f), COMBINE_REPLACE);
  }
  Matrix_4x4 voxel = sculpt::S.scene_matrix;
  (void)voxel.translate(org[0], org[1], org[2], COMBINE_PRE);
  (void)voxel.scale(inc[0], inc[1], inc[2], COMBINE_PRE);
  (void)voxel.translate(-0.5, -0.5, -0.5, COMBINE_PRE);
  float f[16];
  // Out of the panel's transformation, into the volume's voxel units.
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  glPushMatrix();
  glMultMatrixf(voxel.to_float(f));
  const double planes[6][4] = {
      {1, 0, 0, -double(lo[0])}, {-1, 0, 0, double(hi[0]) + 1.0}, {0, 1, 0, -double(lo[1])},
      {0, -1, 0, double(hi[1]) + 1.0}, {0, 0, 1, -double(lo[2])}, {0, 0, -1, double(hi[2]) + 1.0}};
  for (int k = 0; k < 6; ++k) {
    glClipPlane(GLenum(GL_CLIP_PLANE0 + k), planes[k]);
    glEnable(GLenum(GL_CLIP_PLANE0 + k));
  }
  glDisable(GL_LIGHTING);
  glLineWidth(1.3f);
  const std::uint32_t c = colour != nullptr ? *colour : 0u;
  glColor3ub(GLubyte(c & 0xFF), GLubyte((c >> 8) & 0xFF), GLubyte((c >> 16) & 0xFF));
  const Matrix_4x4 to_voxels = sculpt::S.volume_matrix * !voxel;
  glBegin(GL_LINES);
  for (int i = 0; i < sculpt_proj::Rain_Drops; ++i) {
    if (!sculpt_proj::Rain_Drawn(st.options, i)) continue;
    const Vector_4& drop = st.rain.drop[i];
    const Vector_4 a(drop.x, drop.y, std::fmax(drop.z, -1.0f), 1.0f);
    const Vector_4 b(drop.x, drop.y, std::fmin(drop.z + sculpt_proj::Rain_Length, 1.0f), 1.0f);
    const Vector_4 pa = a.transform(turn).transform(to_voxels), pb = b.transform(turn).transform(to_voxels);
    glVertex3f(pa.x, pa.y, pa.z);
    glVertex3f(pb.x, pb.y, pb.z);
  }
  glEnd();
  for (int k = 0; k < 6; ++k) glDisable(GLenum(GL_CLIP_PLANE0 + k));
  glEnable(GL_LIGHTING);
  sculpt_proj::Rain_Advance(&st.rain);
  Ogl_Errors(Proj_Unit, __LINE__, "VR_Page_Proj: rain");
}

int Proj_Draw() {
  Proj_State& st = Proj();
  Proj_Widgets& w = st.w;
  const Point_3D* d = Proj_Direction();
  if (d != nullptr && *d != st.shown) Proj_Show_Direction();
  for (int k = 0; k < 2; ++k) {
    const std::int16_t on = std::int16_t((sculpt::vars::overlay & vr_vars::Overlay_Lines[k]) != 0 ? 1 : 0);
    if (w.option[k].Value != on) {
      Proj_Press(&w.option[k], on);
      st.options = std::uint8_t(on != 0 ? (st.options | (1u << k)) : (st.options & ~(1u << k)));
    }
  }
  if ((sculpt::vars::overlay & vr_vars::Overlay_Hide_Outside) != 0 &&
      (w.option[1].Style & Proj_Locked) != Proj_Locked) {
    w.option[1].Style |= Proj_Locked;
    w.option[1].Adjust();
  }
  // A step's button shows pressed while its worker runs.
  if (!Proj_Worker().Busy())
    for (VR_Buttons& b : w.step) Proj_Press(&b, 0);

  w.direction.Draw();
  w.set.Draw();
  w.azimuth.Draw();
  w.elevation.Draw();
  for (VR_Buttons& b : w.axis) b.Draw();
  w.lines.Draw();
  for (VR_Labels& l : w.line) l.Draw();
  w.steps.Draw();
  for (VR_Buttons& b : w.step) b.Draw();
  for (VR_Labels& l : w.number) l.Draw();
  w.options.Draw();
  for (VR_Buttons& b : w.option) b.Draw();
  sculpt::vars::overlay = sculpt_proj::Overlay_After_Frame(sculpt::vars::overlay, st.options);
  Ogl_Errors(Proj_Unit, __LINE__, "VR_Page_Proj: widgets");

  if (st.set_mode) Proj_Draw_Gizmo();
  if ((st.options & sculpt_proj::Option_Rain) != 0) Proj_Draw_Rain();
  return 1;
}

int Proj_Deselect(int) {
  Proj_Widgets& w = Proj().w;
  w.set.Deselect();
  w.azimuth.Deselect();
  w.elevation.Deselect();
  for (VR_Buttons& b : w.axis) b.Deselect();
  for (VR_Buttons& b : w.option) b.Deselect();
  for (VR_Buttons& b : w.step) b.Deselect();
  return 1;
}

// A point of the volume frame carried into the room.
Vector_4 Proj_In_Room(const Vector_4& p) { return Vector_4(p.x, p.y, p.z, 1.0f).transform(sculpt::S.volume_matrix); }

// The sphere of radius 1 (room units) around the volume frame's origin the
// handle is dragged over; with a scaled volume frame the direction taken
// back from it is not of length 1.
float Proj_Sphere_Param() {
  const VR_Ray_State ray = VR_Ray_Now();
  return VR_Ray_Sphere(Proj_In_Room(Vector_4(0.0f, 0.0f, 0.0f)), 1.0f, ray.origin, ray.dir);
}

float Proj_Ray_Distance(int, float held, float) {
  Proj_State& st = Proj();
  if (held < 0.5f) st.handle_dragged = false;
  if (!st.set_mode) return VR_Page_No_Hit;
  if (!st.handle_dragged) {
    const Point_3D* d = Proj_Direction();
    if (d != nullptr) {
      const VR_Ray_State ray = VR_Ray_Now();
      const float t = VR_Ray_Sphere(Proj_In_Room(Vector_4(d->x, d->y, d->z)), Proj_Handle_Radius, ray.origin, ray.dir);
      st.handle_hovered = t < VR_Page_No_Hit;
      if (st.handle_hovered) return t;
    }
  }
  return Proj_Sphere_Param();
}

// A slider's value stored and the direction made from both sliders. A
// locked slider changes nothing (it would read 0).
void Proj_Slider_Value(VR_Valuators* s, float value) {
  if ((s->Style & TOOL_INERT) != 0) return;
  s->Value = value;
  s->Adjust();
  Proj_From_Sliders();
}

// A step's press: refused while a step runs; the pressed look is let go by
// the frame once the worker has ended (or at once when it could not start).
int Proj_Start_Step(int k) {
  Proj_State& st = Proj();
  VR_Page_Worker& worker = Proj_Worker();
  if (worker.Busy()) return 1;
  Proj_Press(&st.w.step[k], 1);
  int started = 0;
  switch (k) {
    case Step_Clear_Project:
      started = worker.Start(Proj_Thread_Clear, [] { VR_Thread_TAG_Del(Proj_Mask_Project); }, __LINE__);
      break;
    case Step_Clear_Outside:
      started = worker.Start(Proj_Thread_Clear, [] { VR_Thread_TAG_Del(Proj_Mask_Outside); }, __LINE__);
      break;
    default:
      started = worker.Start(Proj_Thread_Burn, [] { VR_Thread_Project_2_GLI(); }, __LINE__);
      break;
  }
  if (started == 0) {
    Proj_Press(&st.w.step[k], 0);
    return 0;
  }
  return 1;
}

int Proj_Hit(float u, float v, int flags, float held, float scroll) {
  Proj_State& st = Proj();
  Proj_Widgets& w = st.w;
  if (st.handle_dragged) return 0;
  const int click = flags & VR_Page_Flag_Click;
  const bool on_panel = (flags & VR_Page_Flag_On_Frame) != 0;
  for (VR_Buttons& b : w.step) b.Deselect();
  for (VR_Buttons& b : w.axis) b.Deselect();
  for (VR_Buttons& b : w.option) b.Deselect();

  if (held == 0.0f && std::fabs(scroll) < Proj_Scroll_Dead) {
    st.slider_drag = false;
  } else if (st.slider_drag) {
    if (!on_panel) VR_Ray_Set_Distance(Proj_Drag_Off_Panel);
    for (VR_Valuators* s : {&w.azimuth, &w.elevation}) {
      if (s->Is_Select(u) == 0) continue;
      if (held > 0.5f)
        Proj_Slider_Value(s, s->Read());
      else if (std::fabs(scroll) >= Proj_Scroll_Dead)
        Proj_Slider_Value(s, s->Scroll(scroll));
    }
    return 1;
  }
  if (!on_panel) return 0;

  if (w.set.Select(click, u, v) != 0) {
    if (click == 0) return 1;
    if (st.set_mode) {
      Proj_Leave_Set_Mode();
    } else {
      Proj_Enter_Set_Mode();
    }
    return 1;
  }
  for (int i = 0; i < 3; ++i) {
    VR_Buttons& b = w.option[i];
    if (b.Select(click, u, v) == 0) continue;
    if (click == 0) return 1;
    Proj_Press(&b, std::int16_t(b.Value != 0 ? 0 : 1));
    const std::uint8_t bit = std::uint8_t(1u << i);
    st.options = std::uint8_t(b.Value != 0 ? (st.options | bit) : (st.options & ~bit));
    sculpt::vars::overlay = sculpt_proj::Overlay_After_Press(sculpt::vars::overlay, st.options);
    return 1;
  }
  static const float axes[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (int i = 0; i < 6; ++i) {
    if (w.axis[i].Select(click, u, v) == 0) continue;
    if (click == 0) return 1;
    if (Point_3D* d = Proj_Direction()) {
      d->Set(axes[i][0], axes[i][1], axes[i][2]);
      Proj_Show_Direction();
    }
    return 1;
  }
  for (int k = 0; k < Proj_Steps; ++k) {
    if (w.step[k].Select(click, u, v) == 0) continue;
    if (click == 0) return 1;
    return Proj_Start_Step(k);
  }
  for (VR_Valuators* s : {&w.azimuth, &w.elevation}) {
    if (s->Select(click, u, v) == 0) continue;
    if (click != 0) {
      st.slider_drag = true;
      Proj_Slider_Value(s, s->Read());
    } else if (std::fabs(scroll) >= Proj_Scroll_Dead) {
      st.slider_drag = true;
      Proj_Slider_Value(s, s->Scroll(scroll));
    }
    return 1;
  }
  return 0;
}

int Proj_Scene_Action(int flags, float, float) {
  Proj_State& st = Proj();
  if (Proj_Worker().Busy()) return 1;
  if (!st.set_mode) {
    st.handle_hovered = st.handle_dragged = false;
    return 0;
  }
  if (!st.handle_dragged) {
    if ((flags & VR_Page_Flag_Click) == 0 || (flags & VR_Page_Flag_On_Frame) != 0) return 0;
    if (!(Proj_Sphere_Param() < VR_Page_No_Hit)) return 0;
    st.handle_dragged = true;
  }
  st.handle_hovered = true;
  const float t = Proj_Sphere_Param();
  if (!(t < VR_Page_No_Hit)) return 0;
  const VR_Ray_State ray = VR_Ray_Now();
  const Vector_4 hit = ray.origin + ray.dir * t;
  const Vector_4 back = Vector_4(hit.x, hit.y, hit.z, 1.0f).transform(!sculpt::S.volume_matrix);
  if (Point_3D* d = Proj_Direction()) d->Set(back.x, back.y, back.z);
  return 0;
}

int Proj_Page_Height() { return Proj_Height; }

}  // namespace

const VR_Page& VR_Page_Proj() {
  static const VR_Page page{Proj_Name,     Proj_Enter,        Proj_Leave, Proj_Layout,       Proj_Draw,
                            Proj_Deselect, Proj_Ray_Distance, Proj_Hit,   Proj_Scene_Action, Proj_Page_Height};
  return page;
}
