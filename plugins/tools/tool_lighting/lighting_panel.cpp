// The 3D light tool's panel: the list of the lights in use, "On" and "Off"
// for the selected one, three valuators for its direction, a colour editor,
// and beside the buttons a small OpenGL window of its own that shows a
// sphere lit by the lights, with a marker and a line for each lit one.
// A change from the panel shows in the preview at once and in the 3D windows
// when the mouse button is let go; a "Light:" line refreshes the panel.
#include <GL/glew.h>
#include <GL/glu.h>

#include <cstdint>
#include <memory>

#include "core/model/broadcast.h"
#include "core/model/change_words.h"
#include "core/opengl/ogl_context.h"
#include "core/opengl/ogl_icons.h"
#include "core/opengl/ogl_pixel.h"
#include "core/services/help_pages.h"
#include "platform/os/os_export.h"
#include "platform/window/win_messages.h"
#include "platform/window/win_window.h"
#include "plugin_api/plugin_contract.h"
#include "plugins/tools/common/tool_frame.h"
#include "plugins/tools/tool_lighting/lighting_state.h"
#include "plugins/tools/tool_lighting/lighting_texts.h"
#include "support/utilcore/messages.h"
#include "widgets/boxes.h"
#include "widgets/buttons.h"
#include "widgets/color_edit.h"
#include "widgets/lists.h"
#include "widgets/valuators.h"

namespace {

using lighting::Lights;

constexpr int Panel_Kind = 0x520;
constexpr std::uint32_t List_Style = 0x8000000;
constexpr std::uint32_t Valuator_Style = 0x8000000;
constexpr std::uint32_t Editor_Style = 0x8000800;
constexpr std::uint32_t Editor_Off_Style = 0x823;
// No frame, no hit, a blue outline: what a widget that cannot be used shows.
constexpr std::uint32_t Shown_Disabled = 0x23;
constexpr std::uint32_t Button_Style = 0;
constexpr std::uint32_t Preview_Box_Style = 0x52;
constexpr Redraw_Word Redraw_All{0x33FFFFFF00000000ull};

struct Widgets {
  Lists list;
  Buttons on, off;
  Valuators axis[3];  // X (top), Y, Z (bottom)
  Boxs preview_box;
  Color_Edit editor;
};

tool_frame::Panel P;
std::unique_ptr<Widgets> W;
std::uint16_t selected = 0;
bool created = false;             // the panel is built once
bool laid_out = false;            // the widgets have their places (Ctrl_Resize)
Win_Handle preview = nullptr;     // the lit sphere's own window

bool Ready() { return W != nullptr && P.window != nullptr && laid_out; }
bool Has(std::uint64_t word, std::uint64_t bits) { return (word & bits) == bits; }

// The selected light, held to the lights in use ($LIGHT_NB may have shrunk).
Lights* Selected() {
  Lights* L = lighting::Get();
  if (L == nullptr) return nullptr;
  if (selected >= lighting::Count()) selected = 0;
  return L;
}

float& Axis_Of(Lights& L, int i) {
  Point_3D& d = L.dir[selected];
  return i == 0 ? d.x : i == 1 ? d.y : d.z;
}

void Layout() {
  const tool_frame::Metrics& m = P.metrics;
  const int s = m.space, val = m.val_sml, button = m.button_sml;
  const tool_frame::Row row = tool_frame::Inner_Row(P);
  const int p = int(double(P.width) / 3.5);
  const int left_w = P.title.W - 3 * s - p;
  // From the bottom: the colour editor, then the valuators with the buttons
  // over them and the preview beside both, then the list.
  int y = P.title.Y + s;
  y += tool_frame::Colour_Editor(P, W->editor, row, y, W->editor.Flags != 0 ? W->editor.Flags : Editor_Style) + s;
  for (int i = 0; i < 3; ++i) {
    Valuators& v = W->axis[i];
    tool_frame::Place(v, row.x, y + (2 - i) * (val + 2), left_w, val);
    tool_frame::Tool_Font(v, m, 1);
    (void)v.Set_Name("%s", lighting_texts::Axes[i]);
    v.Range_Start = -1.0f;
    v.Range_End = 1.0f;
    if (v.Flags == 0) v.Flags = Valuator_Style;
    v.Color = P.title.Color;
    v.Init(P.window);
  }
  Boxs& box = W->preview_box;
  tool_frame::Place(box, row.x + left_w + s, y, p, s + button + 3 * val + 4);
  box.Flags = Preview_Box_Style;
  box.Color = P.title.Color;
  box.Init(P.window);
  const int buttons_y = y + 3 * val + 4 + s;
  const int button_w = left_w / 2;
  for (Buttons* b : {&W->on, &W->off}) {
    tool_frame::Place(*b, b == &W->on ? row.x : row.x + button_w + 1, buttons_y, button_w, button);
    tool_frame::Tool_Font(*b, m);
    (void)b->Set_Name("%s", b == &W->on ? lighting_texts::On : lighting_texts::Off);
    b->Init(P.window);
  }
  Lists& list = W->list;
  tool_frame::Place(list, row.x, buttons_y + button + s, row.w, m.list_sml);
  tool_frame::Tool_Font(list, m);
  list.Flags = List_Style;
  list.Color = P.title.Color;
  const int count = lighting::Count();
  if (list.Grow(count) == 1)
    for (int i = 0; i < count; ++i) {
      (void)list.Item[i]->Set_Name("%s", lighting::Name(i));
      tool_frame::Tool_Font(*list.Item[i], m);
    }
  list.Current = short(selected);
  list.Init(P.window);
  laid_out = true;
  if (preview != nullptr) {
    // The preview window fills the box inside its border (window rows
    // count from the top).
    const int b = m.border;
    (void)Win_Move_Window(preview, box.X + b, P.height - (box.Y + box.H) + b, box.W - 2 * b, box.H - 2 * b, 1);
    (void)Win_Enable_Window(preview, 1);
  }
}

// The widgets' looks and values for the selected light: an off light's
// direction and colour are shown but cannot be changed, an on light's can,
// and the ambient light has only its colour.
void Configure() {
  Lights* L = Selected();
  if (L == nullptr) return;
  const std::uint32_t model = W->editor.Flags & Color_Edit_HLS;
  std::uint32_t axis_style = 0, editor_style = 0, button_style = 0;
  switch (L->state[selected]) {
    case lighting::State_Off:
      axis_style = Shown_Disabled, editor_style = Editor_Off_Style, button_style = Button_Style;
      W->on.Value = 0, W->off.Value = 1;
      break;
    case lighting::State_On:
      axis_style = Valuator_Style, editor_style = Editor_Style, button_style = Button_Style;
      W->on.Value = 1, W->off.Value = 0;
      break;
    case lighting::State_Ambient:
      axis_style = Shown_Disabled, editor_style = Editor_Style, button_style = Shown_Disabled;
      W->on.Value = 0, W->off.Value = 0;
      break;
    default:
      axis_style = W->axis[0].Flags, editor_style = W->editor.Flags, button_style = W->on.Flags;
      break;
  }
  W->on.Flags = W->off.Flags = button_style;
  for (int i = 0; i < 3; ++i) {
    W->axis[i].Flags = axis_style;
    W->axis[i].Value = Axis_Of(*L, i);
  }
  W->editor.Flags = (editor_style & ~Color_Edit_HLS) | model;
  W->editor.Value = L->colour[selected] | 0xFF000000u;
  if (!Ready()) return;
  W->on.Init(nullptr);
  W->off.Init(nullptr);
  for (Valuators& v : W->axis) v.Init(nullptr);
  W->editor.Init(nullptr);
}

void Draw_Widgets() {
  W->list.Draw();
  W->on.Draw();
  W->off.Draw();
  for (Valuators& v : W->axis) v.Draw();
  W->editor.Draw();
}

void Material(GLenum what, const GLfloat (&v)[4]) { glMaterialfv(GL_FRONT, what, v); }

// The lit sphere and the lit lights' markers in the preview window. 1, or 0
// when its context cannot be used (reported; nothing drawn).
int Draw_Preview() {
  if (preview == nullptr || !P.Visible() || lighting::Get() == nullptr) return 0;
  if (OpenGL_Context_On(preview, OGL_PASS_BACK_BUFFER) == 0) {
    Error_Fct(hwnd, Level_Trace, "file:%s line:%d", lighting_texts::Preview_Source, __LINE__);
    Error_Fct(hwnd, Level_Warning, "%s", lighting_texts::Preview_No_Context);
    return 0;
  }
  Win_Rect r;
  (void)Win_Get_Client_Rect(preview, &r);
  const int w = r.Width(), h = r.Height() > 0 ? r.Height() : 1;
  glViewport(0, 0, w, h);
  OGL_ERRORS(lighting_texts::Preview_Source, "glViewport");
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_NORMALIZE);
  glEnable(GL_LIGHTING);
  glShadeModel(GL_SMOOTH);
  glPolygonMode(GL_FRONT, GL_FILL);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  gluPerspective(30.0, double(w) / double(h), 3.5, 6.5);
  gluLookAt(0.0, 0.0, 5.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  lighting::Load_GL();
  const GLfloat zero[4] = {0.0f, 0.0f, 0.0f, 1.0f}, one[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  glPushMatrix();
  glScalef(0.4f, 0.4f, 0.4f);
  Material(GL_EMISSION, zero);
  Material(GL_SPECULAR, zero);
  Material(GL_AMBIENT_AND_DIFFUSE, one);
  OpenGL_Draw_Sphere(5);
  glPopMatrix();
  const Lights& L = *lighting::Get();
  for (int i = 1; i < lighting::Count(); ++i) {
    if (L.state[i] != lighting::State_On) continue;
    const std::uint32_t c = L.colour[i];
    const GLubyte rgb[3] = {GLubyte(c & 0xFF), GLubyte((c >> 8) & 0xFF), GLubyte((c >> 16) & 0xFF)};
    const GLfloat glow[4] = {rgb[0] / 255.0f, rgb[1] / 255.0f, rgb[2] / 255.0f, 1.0f};
    Material(GL_SPECULAR, zero);
    Material(GL_AMBIENT_AND_DIFFUSE, zero);
    Material(GL_EMISSION, glow);
    const Point_3D& d = L.dir[i];
    glPushMatrix();
    glTranslatef(d.x, d.y, d.z);
    glScalef(0.2f, 0.2f, 0.2f);
    OpenGL_Draw_Sphere(3);
    glPopMatrix();
    glDisable(GL_LIGHTING);
    glColor3ubv(rgb);
    glBegin(GL_LINES);
    glVertex3f(d.x, d.y, d.z);
    glVertex3f(0.0f, 0.0f, 0.0f);
    glEnd();
    glEnable(GL_LIGHTING);
  }
  Material(GL_EMISSION, zero);
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  OGL_ERRORS(lighting_texts::Preview_Source, "glMatrix");
  // The window's own paint puts its surface over this picture: it gets a copy.
  (void)OpenGL_Keep_Shown(preview, w, h);
  (void)OpenGL_Context_Off(preview, OGL_PASS_BACK_BUFFER);
  return 1;
}

// A change of the selected light from the panel: shown in the preview now,
// in the 3D windows when the button is let go.
void Changed() {
  P.changed = 1;
  (void)Draw_Preview();
}

// The valuator's value at the pointer into the selected light's direction.
void Take_Axis(int i) {
  Valuators& v = W->axis[i];
  v.Value = v.Read();
  v.Adjust();
  if (Lights* L = Selected()) Axis_Of(*L, i) = v.Value;
}

// The colour editor's colour at the pointer into the selected light's.
void Take_Colour() {
  Color_Edit& e = W->editor;
  e.Value = std::uint32_t(e.Read());
  e.Adjust();
  if (Lights* L = Selected()) L->colour[selected] = e.Value & 0xFFFFFFu;
}

}  // namespace

namespace lighting_panel {

int Update(std::uint64_t word) {
  if (Has(word, Word_Configure) && W != nullptr) {
    Configure();
    word |= Word_Preview;
  }
  if (P.open == 0) return 1;
  if (Flag_Trace > 3) Error_Fct(hwnd, Level_Trace_3, lighting_texts::Trace_Update, static_cast<unsigned long long>(word));
  if (!Ready() || !P.Visible()) return 1;
  if (Has(word, Word_Widgets)) {
    Draw_Widgets();
    tool_frame::Show_Drawn(P);
    word |= Word_Preview;
  }
  if (Has(word, Word_Preview)) (void)Draw_Preview();
  return 1;
}

void Forget() {
  W.reset();
  P.window = nullptr;
  preview = nullptr;
  created = false;
  laid_out = false;
  selected = 0;
}

}  // namespace lighting_panel

VORLAN_PLUGIN_ENTRY int Ctrl_Register(int* kind) {
  if (kind != nullptr) *kind = Panel_Kind;
  const tool_frame::Metrics m = interface_metrics::Read();
  return (m.title_big + m.list_sml + m.button_sml + 4 * m.space + 6 * m.val_sml + 2 * m.border + 14) & 0xFFFF;
}

// The preview window is of the panel's class and id, so its creation comes
// back here through the host's window procedure: only the first call builds.
VORLAN_PLUGIN_ENTRY int Ctrl_Create(Win_Handle window, int width, int height) {
  if (created) return 1;
  if (!tool_frame::Widgets_Made(W)) return 0;
  created = true;
  P.Title(window, width, height, lighting_texts::Title);
  preview = Win_Create_Window("TOOL", "", WS_CHILD | WS_VISIBLE | WS_DISABLED, 0, 0, 0, 10, 10, window,
                              Win_Get_Id(window), nullptr);
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Resize(Win_Handle window, int width, int height) {
  if (W == nullptr || preview == nullptr || (window != nullptr && window == preview)) return 1;
  if (!P.Resize_Title(window, width, height, lighting_texts::Title, tool_frame::Colour_3D, tool_frame::Colour_3D_Shade))
    return 0;
  Layout();
  Configure();
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Draw(Win_Handle window) {
  if (!Ready() || !P.Visible()) return 1;
  // A paint of the preview window draws only the preview.
  if (window == nullptr || window != preview) {
    P.title.Draw();
    W->preview_box.Draw();
    Draw_Widgets();
  }
  (void)Draw_Preview();
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Open(int) {
  P.open = 1;
  return lighting_panel::Update(lighting_panel::Word_Configure);
}

VORLAN_TOOL_PANEL_STATE_ENTRIES(P)

VORLAN_PLUGIN_ENTRY int Ctrl_Click(Win_Handle, int flags, int, int) {
  if (!Ready()) return 0;
  if ((flags & Mouse_Flag_Down) == 0) {
    // A valuator pressed holds the pointer until it is let go.
    for (Valuators& v : W->axis) v.Deselect();
    W->editor.Deselect();
    if (P.changed != 0) {
      P.changed = 0;
      (void)Fct_Redraw(Redraw_All, nullptr, nullptr, nullptr);
    }
    return 0;
  }
  Lights* L = Selected();
  if (L == nullptr) return 0;
  if (W->list.Select(flags) != 0) {
    const int s = W->list.Read();
    if (s >= 0 && s < lighting::Count()) {
      selected = std::uint16_t(s);
      W->list.Current = short(s);
    }
    return lighting_panel::Update(lighting_panel::Word_Configure | lighting_panel::Word_Widgets);
  }
  const bool on = W->on.Select(flags) != 0;
  if (on || W->off.Select(flags) != 0) {
    L->state[selected] = on ? lighting::State_On : lighting::State_Off;
    P.changed = 1;
    return lighting_panel::Update(lighting_panel::Word_Configure | lighting_panel::Word_Widgets);
  }
  for (int i = 0; i < 3; ++i)
    if (W->axis[i].Select(flags) != 0) {
      Take_Axis(i);
      Changed();
      return 1;
    }
  if (W->editor.Select(flags) != 0) {
    Take_Colour();
    Changed();
    return 1;
  }
  return 0;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Motion(Win_Handle, int flags, int, int) {
  P.inside = 1;
  if (!Ready()) return 0;
  const int event = tool_frame::Motion_Event(flags);
  (void)W->list.Select(event);
  (void)W->on.Select(event);
  (void)W->off.Select(event);
  bool took = false;
  for (int i = 0; i < 3; ++i)
    if (W->axis[i].Select(event) != 0 && event == Mouse_Drag) {
      Take_Axis(i);
      took = true;
    }
  if (W->editor.Select(event) != 0 && event == Mouse_Drag) {
    Take_Colour();
    took = true;
  }
  if (!took) return 0;
  (void)Draw_Preview();
  return 1;
}

// The wheel scrolls the list wherever the pointer is (the selection changes
// only by a click) and turns a valuator under the pointer. No button is let
// go after it, so the 3D windows follow at once.
VORLAN_PLUGIN_ENTRY int Ctrl_Scroll(Win_Handle, int clicks, int, int) {
  if (!Ready()) return 1;
  W->list.Scroll(-clicks);
  Lights* L = Selected();
  bool took = false;
  for (int i = 0; i < 3 && L != nullptr; ++i) {
    Valuators& v = W->axis[i];
    if (v.Select(Mouse_Hit_Test) == 0) continue;
    Axis_Of(*L, i) = v.Scroll(-clicks);
    took = true;
  }
  if (took) {
    (void)Draw_Preview();
    (void)Fct_Redraw(Redraw_All, nullptr, nullptr, nullptr);
  }
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Leave() {
  if (!Ready() || !P.Visible() || P.inside == 0) return 1;
  P.inside = 0;
  W->list.Deselect();
  W->on.Deselect();
  W->off.Deselect();
  for (Valuators& v : W->axis) v.Deselect();
  W->editor.Deselect();
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Help(Win_Handle, int, int, int) {
  const char* anchor = nullptr;
  if (Ready()) {
    using tool_frame::Under_Pointer;
    if (Under_Pointer(P, W->list))
      anchor = lighting_texts::Anchor_List;
    else if (Under_Pointer(P, W->preview_box))
      anchor = lighting_texts::Anchor_Preview;
    else if (Under_Pointer(P, W->on) || Under_Pointer(P, W->off))
      anchor = lighting_texts::Anchor_On_Off;
    else if (Under_Pointer(P, W->editor))
      anchor = lighting_texts::Anchor_Color;
    else
      for (const Valuators& v : W->axis)
        if (Under_Pointer(P, v)) anchor = lighting_texts::Anchor_Position;
  }
  (void)Fct_Help(lighting_texts::Help_Topic, anchor);
  return 1;
}

VORLAN_PLUGIN_ENTRY std::uint64_t Update_Register() { return 0x1000000000004000ull; }

VORLAN_PLUGIN_ENTRY int Update_A(std::uint64_t word) {
  (void)lighting_panel::Update(word);
  return 1;
}
