// The 3D overlay tool ("3D Overlay"): orientation aids drawn into every 3D
// window at bit 57, chosen by the bits of $OVERLAY_3D: an axis cross in the
// lower left corner (1), the box of the GPU volume with its region of
// interest (2), the shell of the source data set (4) and the outlines of the
// 2D frames (8). It shares the command word "Overlay" with the 2D text
// overlay, which hands on every line that is not about 2D items.
#include <GL/glew.h>
#include <GL/glu.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "core/gpu_volume/cuda_vars.h"
#include "core/model/broadcast.h"
#include "core/model/change_words.h"
#include "core/model/class_ids.h"
#include "core/model/frame_2d.h"
#include "core/model/iterators.h"
#include "core/model/root_2d.h"
#include "core/model/tree_2d.h"
#include "core/opengl/ogl_text.h"
#include "core/services/help_pages.h"
#include "core/services/script_checks.h"
#include "core/services/script_engine.h"
#include "core/view/view_common.h"
#include "core/view/vorlan_window.h"
#include "gpu/access/access_hold.h"
#include "platform/os/os_export.h"
#include "plugin_api/names/mode_rotate_names.h"
#include "plugin_api/names/system_gpu_names.h"
#include "plugins/common/module_entries.h"
#include "plugins/common/module_words.h"
#include "plugins/tools/common/tool_frame.h"
#include "plugins/tools/tool_annot3d/annot3d_texts.h"
#include "support/utilcore/messages.h"

namespace {

using module_words::Sub_Is;

constexpr std::uint64_t Overlay_Bit = 1ull << 57;
constexpr std::uint64_t Listens = (UPDATE_SELECTION | UPDATE_OVERLAY_STATE | UPDATE_PANELS).bits;
constexpr Redraw_Word Redraw_All{0x33FFFFFF00000000ull};
constexpr int Panel_Kind = 0x520;
constexpr const char* Box_Lock_Name = "Annot3D_Volume_Box";
constexpr std::uint32_t Initial = 7;
constexpr char OVERLAY_3D[] = "$OVERLAY_3D";

std::uint32_t Overlay_3D = Initial;

int Variable_Update_Overlay();

const module_words::Var_Entry kVars[] = {{OVERLAY_3D, &Overlay_3D, 0x8040, 1}};
const Var_Callback kCallbacks[] = {Variable_Update_Overlay};
constexpr int kVar_Nb = 1;
char* Var_Names[kVar_Nb];

tool_frame::Bound<std::uint32_t> overlay_var(OVERLAY_3D);
tool_frame::Bound<float*> v_rotate(var_names::ROTATE_FLT_MATRIX);

tool_frame::Panel P;
tool_frame::Bit_Buttons Items;
bool Created = false;

bool Ready() { return P.window != nullptr; }

template <typename T>
T* Array(tool_frame::Bound<T*>& v) {
  T** p = v.Get();
  return p != nullptr ? *p : nullptr;
}

int Ctrl_Update(std::uint64_t word) {
  if (P.open == 0) return 1;
  if (Flag_Trace > 3) Error_Fct(hwnd, Level_Trace_3, annot3d_texts::Trace_Update, static_cast<unsigned long long>(word));
  if ((word & UPDATE_OVERLAY_STATE) && (word & UPDATE_3D) && Ready()) Items.Lights(P, Overlay_3D);
  tool_frame::Show_Drawn(P);
  return 1;
}

int Variable_Update_Overlay() {
  Error_Fct(hwnd, Level_Trace_7, "%s", annot3d_texts::Trace_Variable);
  (void)Ctrl_Update((UPDATE_OVERLAY_STATE | UPDATE_3D).bits);
  (void)Fct_Redraw(Redraw_All, nullptr, nullptr, nullptr);
  return 1;
}

void Lines_On() {
  glDisable(GL_LIGHTING);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_LINE_SMOOTH);
  glLineWidth(1.0f);
}
void Lines_Off() {
  glDisable(GL_LIGHTING);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_LINE_SMOOTH);
}

// The axis cross in a 75 × 75 viewport at the lower left: the scene's turn
// without its shift, seen from the window's camera direction.
void Draw_Axes(const Vorlan_Window& w) {
  glPushAttrib(GL_VIEWPORT_BIT);
  glViewport(0, 0, 75, 75);
  view::Gl_Errors(annot3d_texts::Gl_Source, __LINE__, annot3d_texts::Gl_Step);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  if (w.FOV > 0.01f)
    gluPerspective(w.FOV, 1.0, 1.0, 3.0);
  else
    glOrtho(-1.0, 1.0, -1.0, 1.0, 1.0, 3.0);
  gluLookAt(2.0 * w.Eye.x, 2.0 * w.Eye.y, 2.0 * w.Eye.z, 0.0, 0.0, 0.0, w.Up.x, w.Up.y, w.Up.z);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  Matrix_4x4 m = w.View_Rotation;
  m[3][0] = m[3][1] = m[3][2] = 0.0;
  float f[16];
  glLoadMatrixf(m.to_float(f));
  const double norm = std::sqrt(m[0][0] * m[0][0] + m[0][1] * m[0][1] + m[0][2] * m[0][2]);
  const float L = float(norm > 0.0 ? 0.5 / norm : 0.5);
  static constexpr std::uint8_t Colours[3][3] = {{255, 255, 255}, {255, 255, 0}, {255, 128, 128}};
  static constexpr const char* Letters[3] = {"x", "y", "z"};
  glDisable(GL_LIGHTING);
  for (int a = 0; a < 3; ++a) {
    glColor3ubv(Colours[a]);
    glBegin(GL_LINE_STRIP);
    for (int i = 0; i < 12; ++i) {
      float p[3] = {0.0f, 0.0f, 0.0f};
      p[a] = float(i) * 0.05f * L;
      glVertex3fv(p);
    }
    glEnd();
    float t[3] = {0.0f, 0.0f, 0.0f};
    t[a] = 13.0f * 0.05f * L;
    (void)OpenGL_Text_DrawRasterFont(Letters[a], 10, Colours[a][0], Colours[a][1], Colours[a][2], t[0], t[1], t[2]);
  }
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopAttrib();
}

void Segment(int axis, float from, float to, const float at[3]) {
  float a[3] = {at[0], at[1], at[2]}, b[3] = {at[0], at[1], at[2]};
  a[axis] = from;
  b[axis] = to;
  glVertex3fv(a);
  glVertex3fv(b);
}

// The GPU volume's box and its region of interest, as the volume build
// last wrote them. The build writes them on its worker under the GPU lock:
// they are copied under that lock and drawn from the copy.
struct Volume_Box {
  std::uint16_t res[3] = {}, rmin[3] = {}, rmax[3] = {};
  float org[3] = {}, inc[3] = {};
  bool has_box = false, has_roi = false;
};

Volume_Box Box_Under_Lock() {
  Volume_Box box;
  Access_Cuda_Hold gpu_hold(Box_Lock_Name);
  const std::uint16_t* r = cuda_vars::car_res.Value();
  const float* o = cuda_vars::car_org.Value();
  const float* i = cuda_vars::car_inc.Value();
  const std::uint16_t* lo = cuda_vars::roi_min.Value();
  const std::uint16_t* hi = cuda_vars::roi_max.Value();
  box.has_box = r != nullptr && o != nullptr && i != nullptr;
  box.has_roi = lo != nullptr && hi != nullptr;
  for (int k = 0; k < 3 && box.has_box; ++k) box.res[k] = r[k], box.org[k] = o[k], box.inc[k] = i[k];
  for (int k = 0; k < 3 && box.has_roi; ++k) box.rmin[k] = lo[k], box.rmax[k] = hi[k];
  return box;
}

// The twelve edges of the box from `lo` to `hi`.
void Box_Edges(const float lo[3], const float hi[3]) {
  for (int a = 0; a < 3; ++a) {
    const int b = (a + 1) % 3, c = (a + 2) % 3;
    for (int k = 0; k < 4; ++k) {
      float at[3];
      at[b] = (k & 1) ? hi[b] : lo[b];
      at[c] = (k & 2) ? hi[c] : lo[c];
      Segment(a, lo[a], hi[a], at);
    }
  }
}

}  // namespace

namespace annot3d {

// The GPU volume's box in voxel units (0 to the resolution) in blue, with
// the stretches where the region of interest's box lies along an edge left
// to the region's own box, in green. False without a GPU group.
bool Draw_Volume_Box() {
  Vorlan_2D** group = cuda_vars::group.Get();
  const Volume_Box box = Box_Under_Lock();
  if (group == nullptr || *group == nullptr || !box.has_box) return false;
  Lines_On();
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glTranslatef(box.org[0], box.org[1], box.org[2]);
  glScalef(box.inc[0], box.inc[1], box.inc[2]);
  glTranslatef(-0.5f, -0.5f, -0.5f);
  float r[3], m[3], M[3];
  for (int k = 0; k < 3; ++k) {
    r[k] = float(box.res[k]);
    m[k] = box.has_roi ? float(std::min<int>(box.rmin[k], box.res[k])) : 0.0f;
    M[k] = box.has_roi ? float(std::min<int>(box.rmax[k] + 1, box.res[k])) : r[k];
  }
  glColor3ub(0, 0, 255);
  glBegin(GL_LINES);
  for (int a = 0; a < 3; ++a) {
    const int b = (a + 1) % 3, c = (a + 2) % 3;
    for (int k = 0; k < 4; ++k) {
      const bool hb = (k & 1) != 0, hc = (k & 2) != 0;
      float at[3];
      at[b] = hb ? r[b] : 0.0f;
      at[c] = hc ? r[c] : 0.0f;
      // The region reaches both faces of this edge: its own edge covers
      // the middle stretch.
      const bool along = (hb ? M[b] >= r[b] : m[b] <= 0.0f) && (hc ? M[c] >= r[c] : m[c] <= 0.0f);
      if (!along) {
        Segment(a, 0.0f, r[a], at);
        continue;
      }
      if (m[a] > 0.0f) Segment(a, 0.0f, m[a], at);
      if (M[a] < r[a]) Segment(a, M[a], r[a], at);
    }
  }
  glEnd();
  glColor3ub(0, 255, 0);
  glBegin(GL_LINES);
  Box_Edges(m, M);
  glEnd();
  glPopMatrix();
  Lines_Off();
  return true;
}

}  // namespace annot3d

namespace {

// A frame's outline in patient coordinates at depth `z` (slices), sampled
// every `step` pixels along its edges.
void Frame_Edges(Vorlan_2D_Frame* f, float z, int step_x, int step_y) {
  const int C = f->Res_X, R = f->Res_Y;
  auto put = [&](float x, float y) {
    const Point_4D p = f->Frm_2_Org(x, y, z, 0.0f);
    glVertex3f(p.x, p.y, p.z);
  };
  auto edge = [&](float x0, float y0, float x1, float y1, int n, int step) {
    glBegin(GL_LINE_STRIP);
    for (int i = 0; i < n; i += step) put(x0 + (x1 - x0) * float(i) / float(n), y0 + (y1 - y0) * float(i) / float(n));
    put(x1, y1);
    glEnd();
  };
  edge(0, 0, float(C), 0, C, step_x);
  edge(float(C), 0, float(C), float(R), R, step_y);
  edge(float(C), float(R), 0, float(R), C, step_x);
  edge(0, float(R), 0, 0, R, step_y);
}

// The shell of the source data set: the first and last frames' outlines
// half a slice outside them and the four long edges through the frames.
bool Draw_Shell(const Vorlan_Window& w) {
  Vorlan_2D** group = cuda_vars::group.Get();
  const Volume_Box box = Box_Under_Lock();
  const float* inc = box.inc;
  if (group == nullptr || *group == nullptr || !box.has_box) return false;
  const int n = (*group)->Child_Get_Nb();
  auto* first = dynamic_cast<Vorlan_2D_Frame*>((*group)->Child_At(0));
  auto* last = dynamic_cast<Vorlan_2D_Frame*>((*group)->Child_At(n - 1));
  if (first == nullptr || last == nullptr || first->Res_X == 0 || first->Res_Y == 0) {
    Error_Fct(hwnd, Level_Warning, "Invalid 2D class pointer in %s", "3D Shell: Draw");
    return false;
  }
  Lines_On();
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  const Point_3D& c = w.View_Centre;
  glTranslatef(c.x, c.y, c.z);
  if (const float* r = Array(v_rotate)) glMultMatrixf(r);
  glTranslatef(-c.x, -c.y, -c.z);
  glTranslatef(-0.5f * inc[0], -0.5f * inc[1], -0.5f * inc[2]);
  glColor3ub(255, 0, 0);
  const int C = first->Res_X, R = first->Res_Y;
  const int sx = std::max(1, C / 14), sy = std::max(1, R / 14);
  Frame_Edges(first, -0.5f, sx, sy);
  Frame_Edges(last, 0.5f, sx, sy);
  const int step = std::max(1, n / 14);
  const float corners[4][2] = {{0, 0}, {float(C), 0}, {float(C), float(R)}, {0, float(R)}};
  for (const auto& k : corners) {
    glBegin(GL_LINE_STRIP);
    for (int i = 0; i < n; i += step)
      if (auto* f = dynamic_cast<Vorlan_2D_Frame*>((*group)->Child_At(i))) {
        const Point_4D p = f->Frm_2_Org(k[0], k[1], 0.0f, 0.0f);
        glVertex3f(p.x, p.y, p.z);
      }
    const Point_4D p = last->Frm_2_Org(k[0], k[1], 0.0f, 0.0f);
    glVertex3f(p.x, p.y, p.z);
    glEnd();
  }
  glPopMatrix();
  Lines_Off();
  return true;
}

// The outline of every frame the window shows, in yellow; a curved frame
// through every pixel corner of its edges.
void Overlay_Draw_Slices(Vorlan_Window* w) {
  const std::uint16_t slot = Iterator_Init(annot3d_texts::Trace_Iterator, nullptr);
  if (slot == 0) return;
  Lines_On();
  glColor3ub(255, 255, 0);
  while (Vorlan_2D* node = Iterator_Class_2D(slot, CLASS_2D_FRAME, w, 1)) {
    auto* f = dynamic_cast<Vorlan_2D_Frame*>(node);
    if (f == nullptr || f->Res_X == 0 || f->Res_Y == 0) continue;
    const bool curved = f->Image != nullptr && (Record_Geometry_Kind(f->Image) & GEOMETRY_CURVED) != 0;
    const int C = f->Res_X, R = f->Res_Y;
    auto put = [&](int x, int y) {
      const Point_4D p = f->Frm_2_Org(float(x), float(y), 0.0f, 0.0f);
      glVertex3f(p.x, p.y, p.z);
    };
    glBegin(GL_LINE_LOOP);
    if (curved) {
      for (int i = 0; i < C; ++i) put(i, 0);
      for (int j = 0; j < R; ++j) put(C, j);
      for (int i = C; i >= 1; --i) put(i, R);
      for (int j = R; j >= 1; --j) put(0, j);
    } else {
      put(0, 0);
      put(C, 0);
      put(C, R);
      put(0, R);
    }
    glEnd();
  }
  Iterator_End(slot);
  Lines_Off();
}

}  // namespace

VORLAN_MODULE_TEXT_ENTRIES(annot3d_texts)

VORLAN_PLUGIN_ENTRY int Init() {
  for (const char* line : annot3d_texts::Key_Lines) (void)Script_Read_Text(line);
  return 1;
}

VORLAN_PLUGIN_ENTRY std::uint64_t Draw_Register() { return Overlay_Bit; }

// [gui thread, the window's context current]
VORLAN_PLUGIN_ENTRY int Draw(std::uint64_t bit, Vorlan_Window* w, int) {
  Error_Fct(hwnd, Level_Trace_3, annot3d_texts::Trace_Draw, static_cast<unsigned long long>(bit));
  if (w == nullptr || Window_Is_Code(w)) return 1;
  if (Overlay_3D & 1) Draw_Axes(*w);
  if (Overlay_3D & 2) (void)annot3d::Draw_Volume_Box();
  if (Overlay_3D & 4) (void)Draw_Shell(*w);
  if (Overlay_3D & 8) Overlay_Draw_Slices(w);
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Register(int* kind) {
  if (kind != nullptr) *kind = Panel_Kind;
  const tool_frame::Metrics m = interface_metrics::Read();
  return (m.button_sml + m.space + m.title_big + 2) & 0xFFFF;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Create(Win_Handle window, int width, int height) {
  if (Created) return 1;
  Created = true;
  P.Title(window, width, height, annot3d_texts::Title);
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Resize(Win_Handle window, int width, int height) {
  if (!P.Resize_Title(window, width, height, annot3d_texts::Title, tool_frame::Colour_3D, tool_frame::Colour_3D_Shade))
    return 0;
  Items.Layout(P, annot3d_texts::Captions);
  Items.Lights(P, Overlay_3D);
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Open(int) {
  P.open = 1;
  return Ctrl_Update((UPDATE_OVERLAY_STATE | UPDATE_3D).bits);
}

VORLAN_TOOL_PANEL_STATE_ENTRIES(P)

VORLAN_PLUGIN_ENTRY int Ctrl_Click(Win_Handle, int flags, int, int) {
  if (!Ready() || (flags & Mouse_Flag_Down) == 0) return 1;
  Items.Press(flags, [](std::uint32_t bit) {
    Overlay_3D ^= bit;
    (void)Ctrl_Update((UPDATE_OVERLAY_STATE | UPDATE_3D).bits);
    (void)Fct_Redraw(Redraw_All, nullptr, nullptr, nullptr);
  });
  return 1;
}

VORLAN_BIT_BUTTONS_PANEL_ENTRIES(P, Items, annot3d_texts::Help_Topic, annot3d_texts::Anchors)

VORLAN_PLUGIN_ENTRY std::uint64_t Update_Register() { return Listens; }
VORLAN_PLUGIN_ENTRY int Update_A(std::uint64_t word) { return Ctrl_Update(word); }

VORLAN_PLUGIN_ENTRY int Variable_Register(char*** names) {
  return module_words::Register(kVars, kVar_Nb, Var_Names, names);
}

VORLAN_PLUGIN_ENTRY void* Variable_Get(const char* name, int* count, Var_Type* type, Var_Callback* callback) {
  return module_words::Get(kVars, kVar_Nb, name, count, type, callback, kCallbacks);
}

VORLAN_PLUGIN_ENTRY const char* Script_Register() { return annot3d_texts::Word; }

VORLAN_PLUGIN_ENTRY int Script_Parse(int nb_arg, char** args) {
  Error_Fct(hwnd, Level_Trace_3, annot3d_texts::Trace_Parse, nb_arg);
  if (module_words::Is_Help(nb_arg, args)) {
    module_words::Help(annot3d_texts::Help);
    return 0;
  }
  static const char* const items[4] = {"global", "local", "box", "slices"};
  return tool_frame::Bit_Word_Line(nb_arg, args, "3D", annot3d_texts::Usage_3D, items, annot3d_texts::Usage_Item,
                                   overlay_var, Overlay_3D);
}

VORLAN_PLUGIN_ENTRY int Script_Save(FILE* file) {
  if (Overlay_3D == Initial) return -1;
  if (file != nullptr) std::fprintf(file, annot3d_texts::Save, Overlay_3D);
  return 1;
}
