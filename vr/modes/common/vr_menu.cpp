#include "core/model/shared_word.h"
#include "vr/modes/common/vr_menu.h"

#include <GL/glew.h>

#include <cmath>
#include <cstdint>

#include "core/model/window_record.h"
#include "core/opengl/ogl_context.h"
#include "vr/lib/widgets/vr_boxes.h"
#include "vr/lib/widgets/vr_buttons.h"
#include "vr/modes/common/vr_ray.h"
#include "vr/modes/common/vr_scene.h"
#include "vr/modes/common/vr_vars.h"

namespace {

constexpr char Unit_Menu[] = "vr_menu";
constexpr int Menu_Width = 580;  // what the pages lay themselves out in
constexpr int Frame_Extra = 70;  // the frame reaches below and above the page

const VR_Page_Table* pages = nullptr;

VR_Frames frame;
VR_Buttons exit_button;
VR_Tabs tabs;

int layout_page = 0;  // the page open when the menu was laid out
int shown_page = 0;   // the page the frame was last laid out for (its enter called)
bool on_frame = false;
float hit_u = 0.0f, hit_v = 0.0f;

std::uint16_t* Flag_Word() { return vr_vars::menu_flag.Get(); }

int Page_Count() {
  const std::uint16_t* flag = Flag_Word();
  if (flag == nullptr) return 0;
  const int count = vr_vars::Menu_Count(*flag);
  return count < VR_Page_Columns - 1 ? count : VR_Page_Columns - 1;
}

// The open page, 0 when the menu is closed (or the word names a page the
// menu does not have).
int Open_Page() {
  const std::uint16_t* flag = Flag_Word();
  if (flag == nullptr) return 0;
  const int p = *flag & vr_vars::Menu_Page;
  return p >= 1 && p <= Page_Count() ? p : 0;
}

const VR_Page* Page(int p) {
  if (pages == nullptr || p < 1 || p > VR_Page_Columns) return nullptr;
  return &pages->column[p - 1];
}

// An empty row is skipped: these answer what a page without it would.
int Page_Height(int p) {
  const VR_Page* page = Page(p);
  return page != nullptr && page->height != nullptr ? page->height() : 0;
}
void Page_Enter(int p) {
  if (const VR_Page* page = Page(p); page != nullptr && page->enter != nullptr) (void)page->enter(p);
}
void Page_Leave(int p) {
  if (const VR_Page* page = Page(p); page != nullptr && page->leave != nullptr) (void)page->leave(p);
}

// The menu closed (by "Exit", by the controllers' menu action or by a
// script): the page last shown is left once, so what it switched on for
// itself (the mask surfaces, the clip lines) goes with it, and the next
// opening enters it again. A page open at layout that was never drawn is
// the one left then.
void Leave_Closed() {
  const int last = shown_page != 0 ? shown_page : layout_page;
  shown_page = 0;
  layout_page = 0;
  frame.H = 0;
  if (last != 0) Page_Leave(last);
}

std::uint8_t Handedness() {
  const std::uint8_t* h = vr_vars::handedness.Get();
  return h != nullptr ? *h : 0;
}

Matrix_4x4 Menu_Matrix(int p) {
  const Matrix_4x4& second = Handedness() == 0 ? vr_scene::Hand_Matrix_Left : vr_scene::Hand_Matrix_Right;
  return VR_Menu_Transform(second, Page_Height(p), Handedness());
}

}  // namespace

Matrix_4x4 VR_Menu_Transform(const Matrix_4x4& second_hand, int page_height, int handedness) {
  const double x = handedness == 0 ? 50.0 : -double(VR_Menu_Frame_W) - 50.0;
  Matrix_4x4 m = second_hand;
  (void)m.scale(0.001, 0.001, 0.001, COMBINE_PRE);
  (void)m.translate(x, 400.0 - page_height, -100.0, COMBINE_PRE);
  return m;
}

int VR_Panel_Meet(const Matrix_4x4& panel, const Vector_4& origin, const Vector_4& far, float* u, float* v,
                  float* t) {
  const Matrix_4x4 back = !panel;
  const Vector_4 a = origin.transform(back);
  const Vector_4 b = far.transform(back);
  const float dz = b.z - a.z;
  if (!(std::fabs(dz) >= 0.001f)) return 0;
  const float s = -a.z / dz;
  if (!(s >= 0.0f)) return 0;
  if (u != nullptr) *u = a.x + s * (b.x - a.x);
  if (v != nullptr) *v = a.y + s * (b.y - a.y);
  if (t != nullptr) *t = s;
  return 1;
}

float VR_Ray_Param(const Vector_4& point, const Vector_4& origin, const Vector_4& dir) {
  // Any component gives the same parameter on the ray; the longest is the
  // one that neither vanishes nor loses precision.
  const float ax = std::fabs(dir.x), ay = std::fabs(dir.y), az = std::fabs(dir.z);
  if (az >= ay && az >= ax && az > 0.0f) return (point.z - origin.z) / dir.z;
  if (ay >= ax && ay > 0.0f) return (point.y - origin.y) / dir.y;
  if (ax > 0.0f) return (point.x - origin.x) / dir.x;
  return VR_Page_No_Hit;
}

void VR_Menu_Use(const VR_Page_Table* table) { pages = table; }

void VR_Menu_Bind() {
  static bool bound = false;
  if (bound) return;
  bound = true;
  (void)vr_vars::handedness.Get();
  (void)vr_vars::menu_flag.Get();
}

int VR_Menu_Layout(Vorlan_Window* window) {
  VR_Menu_Bind();
  const Window_Record* record = Window_Record_Of(window);
  if (record == nullptr) return 0;
  Win_Handle handle = record->Draw_Handle != nullptr ? record->Draw_Handle : record->Window_Handle;
  const int count = Page_Count();
  layout_page = Open_Page();
  shown_page = 0;

  frame.X = -10;
  frame.Y = -60;
  frame.W = VR_Menu_Frame_W;
  frame.H = 100;
  frame.Set_Color(220, 220, 220);
  frame.Thickness = std::int16_t(3 * count);
  frame.Init(handle);

  (void)exit_button.Set_Name("Exit");
  exit_button.Style = TOOL_TEXT_HCENTER | TOOL_TEXT_VCENTER;
  exit_button.X = 0;
  exit_button.Y = -50;
  exit_button.W = Menu_Width;
  exit_button.H = 40;
  exit_button.Bevel = 3;
  exit_button.Font_Face = "Arial";
  exit_button.Font_Weight = "bold";
  exit_button.Font_Size = 18;
  exit_button.Set_Color(230, 150, 150);
  exit_button.Init(handle);

  tabs.Style = TOOL_TEXT_HCENTER | TOOL_TEXT_VCENTER;
  tabs.X = 0;
  tabs.Y = std::int16_t(frame.H - 60);
  tabs.W = Menu_Width;
  tabs.H = 30;
  tabs.Bevel = 3;
  tabs.Font_Face = "Arial";
  tabs.Font_Weight = "bold";
  tabs.Font_Size = 16;
  // The strip follows this session's table, its count and its captions,
  // whatever an earlier session's table was.
  if (tabs.Grow(count, 0) == 1) {
    for (int i = 0; i < count && tabs.Items[i] != nullptr; ++i) {
      const VR_Page* page = Page(i + 1);
      // A page not built yet has no caption: its tab stays blank.
      (void)tabs.Items[i]->Set_Name("%s", page != nullptr && page->name != nullptr ? page->name() : "");
    }
  }
  tabs.Init(handle);

  for (int p = 1; p <= count; ++p)
    if (const VR_Page* page = Page(p); page != nullptr && page->layout != nullptr) (void)page->layout(window, Menu_Width);
  return 1;
}

int VR_Menu_Show() {
  VR_Menu_Bind();
  const int p = Open_Page();
  if (p == 0) return 0;
  const int h = Page_Height(p);
  // A page shown anew is entered whatever its height: two pages of one
  // height (Keys and Light) would otherwise show the first one's values.
  if (frame.H != h + Frame_Extra || p != shown_page) {
    frame.H = std::int16_t(h + Frame_Extra);
    frame.Init(nullptr);
    tabs.Y = std::int16_t(h + 10);
    tabs.Value = std::int16_t(p - 1);
    tabs.Init(nullptr);
    // A script or a page's own action may have named another page in the
    // word: the page shown until now is left first, as a tab press does.
    if (shown_page != 0 && shown_page != p) Page_Leave(shown_page);
    shown_page = p;
    Page_Enter(p);
  }
  return p;
}

int VR_Menu_Draw() {
  const int p = VR_Menu_Show();
  if (p == 0) return 0;
  const Matrix_4x4 m = Menu_Matrix(p);
  glEnable(GL_DEPTH_TEST);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  const GLfloat black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  const GLfloat ambient[4] = {0.392f, 0.392f, 0.392f, 1.0f};
  glMaterialfv(GL_FRONT, GL_EMISSION, black);
  glMaterialfv(GL_FRONT, GL_SPECULAR, black);
  glMaterialf(GL_FRONT, GL_SHININESS, 0.0f);
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
  Ogl_Errors(Unit_Menu, 180, "VR_Menu_Draw: state");
  float f[16];
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glMultMatrixf(m.to_float(f));
  frame.Draw();
  tabs.Draw();
  exit_button.Draw();
  if (const VR_Page* page = Page(p); page != nullptr && page->draw != nullptr) (void)page->draw();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  glDisable(GL_DEPTH_TEST);
  Ogl_Errors(Unit_Menu, 194, "VR_Menu_Draw: glPopMatrix");
  return 1;
}

float VR_Menu_Distance(int click, float held, float scroll) {
  VR_Menu_Bind();
  on_frame = false;
  const int p = Open_Page();
  if (p == 0) return VR_Page_No_Hit;
  const Matrix_4x4 m = Menu_Matrix(p);
  const VR_Ray_State ray = VR_Ray_Now();
  const Vector_4 far = ray.origin + ray.dir;
  float u = 0.0f, v = 0.0f;
  if (VR_Panel_Meet(m, ray.origin, far, &u, &v, nullptr) == 1) {
    if (frame.Select(click, u, v) != 0) {
      on_frame = true;
      hit_u = u;
      hit_v = v;
      const Vector_4 point = Vector_4(u, v, 0.0f).transform(m);
      return VR_Ray_Param(point, ray.origin, ray.dir);
    }
    tabs.Deselect();
  }
  const VR_Page* page = Page(p);
  return page != nullptr && page->ray_distance != nullptr ? page->ray_distance(click, held, scroll) : VR_Page_No_Hit;
}

int VR_Menu_Hit(Vorlan_Window* window, int click, float held, float scroll) {
  (void)window;
  VR_Menu_Bind();
  const int p = Open_Page();
  if (p == 0) return 0;
  const VR_Page* page = Page(p);
  const int flags = (click != 0 ? VR_Page_Flag_Click : 0) | (on_frame ? VR_Page_Flag_On_Frame : 0);
  if (page != nullptr && page->hit != nullptr && page->hit(hit_u, hit_v, flags, held, scroll) != 0) return 1;
  if (on_frame) {
    if (exit_button.Select(click, hit_u, hit_v) != 0) {
      if (click == 0) return 1;
      if (std::uint16_t* flag = Flag_Word()) (void)Shared_Clear_Bits(flag, vr_vars::Menu_Page);
      Leave_Closed();
      return 0;
    }
    if (tabs.Select(click, hit_u, hit_v) != 0 && click != 0) {
      const int i = tabs.Read();
      if (i < 0) return 1;
      Page_Leave(p);
      shown_page = 0;  // the page chosen is entered at its next drawing, even the same one
      tabs.Value = std::int16_t(i);
      tabs.Adjust();
      if (std::uint16_t* flag = Flag_Word())
        (void)Shared_Change_Bits(flag, vr_vars::Menu_Page, std::uint16_t((i + 1) & vr_vars::Menu_Page));
      return 1;
    }
  }
  if (page != nullptr && page->scene_action != nullptr) (void)page->scene_action(flags, held, scroll);
  return 1;
}

void VR_Menu_Deselect() {
  VR_Menu_Bind();
  tabs.Deselect();
  exit_button.Deselect();
  if (const int p = Open_Page(); p != 0) {
    if (const VR_Page* page = Page(p); page != nullptr && page->deselect != nullptr) (void)page->deselect(p);
    return;
  }
  tabs.Value = 0;
  Leave_Closed();
}

void VR_Menu_Release() {
  if (pages == nullptr) return;
  for (const VR_Page& page : pages->column)
    if (page.release != nullptr) page.release();
}

void VR_Menu_Track() {
  VR_Menu_Bind();
  if (Open_Page() == 0 && (shown_page != 0 || layout_page != 0)) Leave_Closed();
}

VR_Menu_State VR_Menu_Now() { return VR_Menu_State{shown_page, frame.H, on_frame, hit_u, hit_v}; }

std::vector<std::string> VR_Menu_Missing() {
  std::vector<std::string> out;
  if (pages == nullptr) return out;
  for (const char* caption : pages->missing)
    if (caption != nullptr) out.emplace_back(caption);
  return out;
}
