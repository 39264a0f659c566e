// The ROI page of the headset menu: the region box the work volume is
// clipped to, set with six sliders or by dragging six handle spheres on the
// box's faces in the room, and the two overlay toggles "Clip Lines" and
// "Outside Lines". Every change asks the refresh worker to clip again.
//
// The box is read and written under the GPU lock, as the clip stage reads
// and fits it under that lock; the request bits are set afterwards with
// atomic ORs, so the page never takes "Critical_Region_VR" with the GPU
// lock held nor the reverse.
//
// Threads: every slot runs on the drawing thread.
#include <GL/glew.h>

#include <cmath>
#include <cstdint>

#include "core/gpu_volume/cuda_vars.h"
#include "core/model/pipeline_words.h"
#include "core/model/shared_word.h"
#include "core/opengl/ogl_context.h"
#include "gpu/access/access_hold.h"
#include "gpu/dispatch/update_dispatch.h"
#include "vr/lib/widgets/vr_boxes.h"
#include "vr/lib/widgets/vr_buttons.h"
#include "vr/lib/widgets/vr_valuators.h"
#include "vr/modes/common/vr_board.h"
#include "vr/modes/common/vr_page_place.h"
#include "vr/modes/common/vr_handles.h"
#include "vr/modes/common/vr_ray.h"
#include "vr/modes/common/vr_vars.h"
#include "vr/modes/sculpt/sculpt_pages.h"
#include "vr/modes/sculpt/sculpt_roi_rules.h"
#include "vr/modes/sculpt/sculpt_state.h"
#include "vr/modes/sculpt/sculpt_vars.h"

namespace {

constexpr char Roi_Unit[] = "sculpt_roi_page";
constexpr char Roi_Lock[] = "Menu_ROI";
constexpr int Roi_Height = 323;
// Clip the label and grey volumes into the work volume, whole.
constexpr Dispatch_Word Roi_Clip = CUDA_UPDATE_FULL | CUDA_UPDATE_CLIP;
// The ray parameter of a ray that met no handle, and of a slider drag that
// left the panel.
constexpr float Roi_No_Handle = 3.0f;
constexpr float Roi_Drag_Off_Panel = 4.0f;
constexpr float Roi_Scroll_Dead = 0.05f;
constexpr std::uint32_t Roi_Selected_Colour = 0x0000FFu;  // (255, 0, 0)
constexpr std::uint32_t Roi_Handle_Colour = 0x00FFFFu;    // (255, 255, 0)

struct Roi_Widgets {
  VR_Boxs options, planes;
  VR_Buttons toggle[2];
  VR_Valuators slider[sculpt_roi::Handle_Count];  // by handle: X min, X max, Y min ...
};

struct Roi_State {
  Roi_Widgets w;
  sculpt_roi::Sliders values;
  Vector_4 points[sculpt_roi::Handle_Count];
  float radius = 0.0f;
  int grabbed = -1, selected = -1, last_grabbed = -1;
  bool drag = false;
};

Roi_State& Roi() {
  static Roi_State state;
  return state;
}

// The box as the GPU module holds it (all zero without its variables: no
// volume, so the rules move only the sliders).
roi::Box Roi_Read() {
  roi::Box box;
  const std::uint16_t* lo = cuda_vars::roi_min.Value();
  const std::uint16_t* hi = cuda_vars::roi_max.Value();
  const std::uint16_t* res = cuda_vars::car_res.Value();
  if (lo == nullptr || hi == nullptr || res == nullptr) return box;
  for (int a = 0; a < 3; ++a) {
    box.min[a] = lo[a];
    box.max[a] = hi[a];
    box.res[a] = res[a];
  }
  return box;
}

void Roi_Write(const roi::Box& box) {
  std::uint16_t* lo = cuda_vars::roi_min.Value();
  std::uint16_t* hi = cuda_vars::roi_max.Value();
  if (lo == nullptr || hi == nullptr || box.Largest() == 0) return;
  for (int a = 0; a < 3; ++a) {
    lo[a] = box.min[a];
    hi[a] = box.max[a];
  }
}

void Roi_Relayout(unsigned sliders) {
  Roi_State& st = Roi();
  for (int h = 0; h < sculpt_roi::Handle_Count; ++h) {
    if ((sliders & sculpt_roi::Slider_Bit(h)) == 0) continue;
    st.w.slider[h].Value = h % 2 == 0 ? st.values.min[h / 2] : st.values.max[h / 2];
    st.w.slider[h].Adjust();
  }
}

// One slider's new value through its rule, on the box read and written
// under one hold (a clip stage between them would have its fit undone).
void Roi_Apply(int handle, float v) {
  Roi_State& st = Roi();
  unsigned relayout = 0;
  {
    const Access_Cuda_Hold hold(Roi_Lock);
    roi::Box box = Roi_Read();
    relayout = handle % 2 == 0 ? sculpt_roi::Min_Rule(handle / 2, v, &st.values, &box) : sculpt_roi::Max_Rule(handle / 2, v, &st.values, &box);
    Roi_Write(box);
  }
  Roi_Relayout(relayout);
}

void Roi_Request() {
  (void)Shared_Set_Bits(&sculpt::Pending_Dispatch, Roi_Clip.bits);
  sculpt::Request().Set(vr_request::Refresh);
}

// The scale and the handles of the box as it is now; the radius too when
// there is a volume.
sculpt_roi::Scale Roi_Scale(bool points, bool radius) {
  Roi_State& st = Roi();
  roi::Box box;
  {
    const Access_Cuda_Hold hold(Roi_Lock);
    box = Roi_Read();
  }
  const sculpt_roi::Scale s = sculpt_roi::Scale_Of(box);
  if (points) sculpt_roi::Handle_Points(box, st.points);
  if (radius && s.n > 0) st.radius = sculpt_roi::Handle_Radius(s);
  return s;
}

// The volume transform; false without the volume's origin and voxel size.
bool Roi_Volume(Matrix_4x4* m) {
  const float* org = cuda_vars::car_org.Value();
  const float* inc = cuda_vars::car_inc.Value();
  if (org == nullptr || inc == nullptr) return false;
  *m = sculpt_roi::Volume_Transform(sculpt::S.scene_matrix, {org[0], org[1], org[2]}, {inc[0], inc[1], inc[2]});
  return true;
}

// The ray's two ends in voxel units; false when the volume has no inverse.
bool Roi_Ray_In_Volume(const Matrix_4x4& volume, Vector_4* o, Vector_4* p) {
  const float* inc = cuda_vars::car_inc.Value();
  if (inc == nullptr || inc[0] == 0.0f || inc[1] == 0.0f || inc[2] == 0.0f) return false;
  const Matrix_4x4 back = !volume;
  const VR_Ray_State ray = VR_Ray_Now();
  *o = ray.origin.transform(back);
  *p = ray.end.transform(back);
  return true;
}

const char* Roi_Name() { return "ROI"; }

int Roi_Enter(int) {
  sculpt::vars::overlay = std::uint8_t(sculpt::vars::overlay | vr_vars::Overlay_Clip);
  return 1;
}

int Roi_Leave(int) {
  (void)Fct_Cuda_Dispatch(CUDA_UPDATE_COLOR);
  return 1;
}

int Roi_Layout(Vorlan_Window* window, int width) {
  Roi_State& st = Roi();
  const Win_Handle handle = VR_Board_Handle(window);
  const int half = (width - 19) / 2;

  Roi_Widgets& w = st.w;
  struct Box_Row {
    VR_Boxs* box;
    const char* name;
    int y, h;
  };
  for (const Box_Row& r : {Box_Row{&w.options, "Graphic Options", 0, 64}, Box_Row{&w.planes, "Clip Planes", 74, 249}}) {
    (void)r.box->Set_Name("%s", r.name);
    r.box->X = 0;
    r.box->Y = std::int16_t(r.y);
    r.box->W = std::int16_t(width);
    r.box->H = std::int16_t(r.h);
    r.box->Style = 0x1212;
    r.box->Bevel = 2;
    VR_Page_Font(r.box);
    r.box->Init(handle);
  }
  const char* toggle_names[2] = {"Clip Lines", "Outside Lines"};
  for (int k = 0; k < 2; ++k) {
    VR_Buttons& b = w.toggle[k];
    (void)b.Set_Name("%s", toggle_names[k]);
    b.X = std::int16_t(7 + k * (half + 5));
    b.Y = 7;
    b.W = std::int16_t(half);
    b.H = 30;
    b.Style = 0x1100;
    b.Bevel = 3;
    b.Value = std::int16_t((sculpt::vars::overlay & vr_vars::Overlay_Lines[k]) != 0 ? 1 : 0);
    VR_Page_Font(&b);
    b.Init(handle);
  }
  const char* slider_names[sculpt_roi::Handle_Count] = {"X min", "X max", "Y min", "Y max", "Z min", "Z max"};
  const int slider_y[sculpt_roi::Handle_Count] = {266, 231, 191, 156, 116, 81};
  for (int h = 0; h < sculpt_roi::Handle_Count; ++h) {
    VR_Valuators& s = w.slider[h];
    (void)s.Set_Name("%s", slider_names[h]);
    s.X = 7;
    s.Y = std::int16_t(slider_y[h]);
    s.W = std::int16_t(width - 14);
    s.H = 30;
    s.Style = 0x1100;
    s.Bevel = 3;
    s.Min = 0.0f;
    s.Max = 1.0f;
    s.Value = h % 2 == 0 ? st.values.min[h / 2] : st.values.max[h / 2];
    VR_Page_Font(&s);
    s.Init(handle);
  }
  return 1;
}

int Roi_Draw() {
  Roi_State& st = Roi();
  {
    // The sliders follow a box changed elsewhere (a script, the clip stage).
    unsigned relayout = 0;
    {
      const Access_Cuda_Hold hold(Roi_Lock);
      relayout = sculpt_roi::Follow_Box(&st.values, Roi_Read());
    }
    Roi_Relayout(relayout);
  }
  const std::uint8_t overlay = sculpt::vars::overlay;
  for (int k = 0; k < 2; ++k) {
    const std::int16_t on = std::int16_t((overlay & vr_vars::Overlay_Lines[k]) != 0 ? 1 : 0);
    if (st.w.toggle[k].Value != on) {
      st.w.toggle[k].Value = on;
      st.w.toggle[k].Adjust();
    }
  }
  // Outside lines suppressed: the toggle looks flat until the next layout
  // (a click still switches the bit).
  if ((overlay & vr_vars::Overlay_Hide_Outside) != 0 && (st.w.toggle[1].Style & TOOL_FLAT) == 0) {
    st.w.toggle[1].Style |= TOOL_FLAT | TOOL_INERT;
    st.w.toggle[1].Adjust();
  }
  st.w.planes.Draw();
  for (VR_Valuators& s : st.w.slider) s.Draw();
  st.w.options.Draw();
  for (VR_Buttons& b : st.w.toggle) b.Draw();

  Matrix_4x4 volume;
  if (!Roi_Volume(&volume)) return 1;
  float f[16];
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  glPushMatrix();
  glMultMatrixf(volume.to_float(f));
  for (int h = 0; h < sculpt_roi::Handle_Count; ++h) {
    const Vector_4& c = st.points[h];
    (void)VR_Draw_Sphere(Point_3D(SPACE_NONE, c), st.radius, h == st.selected ? Roi_Selected_Colour : Roi_Handle_Colour);
  }
  Ogl_Errors(Roi_Unit, __LINE__, "VR_Page_ROI: handles");
  return 1;
}

int Roi_Deselect(int) {
  Roi_State& st = Roi();
  for (VR_Valuators& s : st.w.slider) s.Deselect();
  for (VR_Buttons& b : st.w.toggle) b.Deselect();
  return 1;
}

float Roi_Ray_Distance(int, float held, float) {
  Roi_State& st = Roi();
  if (held < 0.5f) st.grabbed = -1;
  (void)Roi_Scale(true, false);
  Matrix_4x4 volume;
  Vector_4 o, p;
  if (!Roi_Volume(&volume) || !Roi_Ray_In_Volume(volume, &o, &p)) return Roi_No_Handle;
  const sculpt_roi::Handle_Hit hit = sculpt_roi::Pick_Handle(st.points, st.radius, o, p);
  if (hit.handle < 0) return Roi_No_Handle;
  st.selected = hit.handle;
  const Vector_4 point = (o + (p - o) * hit.t).transform(volume);
  const VR_Ray_State ray = VR_Ray_Now();
  return VR_Ray_Param(point, ray.origin, ray.dir);
}

int Roi_Hit(float u, float v, int flags, float held, float scroll) {
  Roi_State& st = Roi();
  (void)Roi_Scale(true, true);
  const int click = flags & VR_Page_Flag_Click;
  const bool on_panel = (flags & VR_Page_Flag_On_Frame) != 0;
  for (VR_Buttons& b : st.w.toggle) b.Deselect();

  if (held > 0.0f || std::fabs(scroll) >= Roi_Scroll_Dead) {
    if (st.drag) {
      if (!on_panel) VR_Ray_Set_Distance(Roi_Drag_Off_Panel);
      for (int h = 0; h < sculpt_roi::Handle_Count; ++h) {
        if (st.w.slider[h].Is_Select(u) == 0) continue;
        float value = 0.0f;
        if (held > 0.5f) {
          value = st.w.slider[h].Read();
        } else if (std::fabs(scroll) <= Roi_Scroll_Dead) {
          return 1;
        } else {
          value = st.w.slider[h].Scroll(scroll);
        }
        Roi_Apply(h, value);
      }
      Roi_Request();
      return 1;
    }
  } else {
    st.drag = false;
  }
  if (!on_panel) return 0;

  for (int k = 0; k < 2; ++k) {
    VR_Buttons& b = st.w.toggle[k];
    if (b.Select(click, u, v) == 0) continue;
    if (click == 0) return 1;
    b.Value = std::int16_t(b.Value != 0 ? 0 : 1);
    b.Adjust();
    const std::uint8_t bit = vr_vars::Overlay_Lines[k];
    sculpt::vars::overlay = std::uint8_t(b.Value != 0 ? (sculpt::vars::overlay | bit) : (sculpt::vars::overlay & ~bit));
    return 1;
  }

  bool changed = false;
  for (int h = 0; h < sculpt_roi::Handle_Count; ++h) {
    VR_Valuators& s = st.w.slider[h];
    if (s.Select(click, u, v) == 0) continue;
    st.selected = h;
    float value = 0.0f;
    if (click != 0) {
      st.drag = true;
      value = s.Read();
    } else if (std::fabs(scroll) <= Roi_Scroll_Dead) {
      return 1;
    } else {
      st.drag = true;
      value = s.Scroll(scroll);
    }
    Roi_Apply(h, value);
    changed = true;
  }
  if (changed) Roi_Request();
  return 0;
}

int Roi_Scene_Action(int flags, float, float) {
  Roi_State& st = Roi();
  (void)Roi_Scale(false, true);
  Matrix_4x4 volume;
  Vector_4 o, p;
  if (!Roi_Volume(&volume) || !Roi_Ray_In_Volume(volume, &o, &p)) return 0;
  if (st.grabbed < 0 && (flags & VR_Page_Flag_Click) != 0 && (flags & VR_Page_Flag_On_Frame) == 0 && st.selected >= 0) {
    st.grabbed = st.selected;
    st.last_grabbed = st.selected;
  }
  if (st.grabbed < 0) return 0;
  st.selected = st.grabbed;
  bool changed = false;
  unsigned relayout = 0;
  {
    const Access_Cuda_Hold hold(Roi_Lock);
    roi::Box box = Roi_Read();
    relayout = sculpt_roi::Drag_Handle(st.grabbed, o, p, &st.values, &box, &changed);
    if (changed) Roi_Write(box);
  }
  Roi_Relayout(relayout);
  if (changed) Roi_Request();
  return 0;
}

int Roi_Page_Height() { return Roi_Height; }

}  // namespace

const VR_Page& VR_Page_ROI() {
  static const VR_Page page{Roi_Name,     Roi_Enter,        Roi_Leave, Roi_Layout,       Roi_Draw,
                            Roi_Deselect, Roi_Ray_Distance, Roi_Hit,   Roi_Scene_Action, Roi_Page_Height};
  return page;
}
