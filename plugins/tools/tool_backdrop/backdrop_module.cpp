// The 3D background tool ("3D Background"): the background of every 3D
// window is a colour gradient between four corner colours, drawn at bit 44,
// which the host runs only in the pass that starts a redraw, after the clear
// and before any geometry. "Background:" lines set a corner, the state script
// keeps changed corners, and `$BACKGROUND_CORNER` lends the four colours to
// the ray-cast preview so its misses show the same gradient.
#include <GL/glew.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "core/model/broadcast.h"
#include "core/model/change_words.h"
#include "core/services/help_pages.h"
#include "core/services/script_checks.h"
#include "core/services/script_engine.h"
#include "core/view/vorlan_window.h"
#include "core/view/view_common.h"
#include "platform/os/os_export.h"
#include "plugin_api/names/system_load_names.h"
#include "plugin_api/names/system_ui_names.h"
#include "plugin_api/names/tool_backdrop_names.h"
#include "plugins/common/module_entries.h"
#include "plugins/common/module_words.h"
#include "plugins/tools/common/tool_frame.h"
#include "plugins/tools/tool_backdrop/backdrop_logic.h"
#include "plugins/tools/tool_backdrop/backdrop_texts.h"
#include "support/utilcore/messages.h"
#include "widgets/buttons.h"
#include "widgets/color_edit.h"

namespace {

constexpr std::uint64_t Background_Bit = 1ull << 44;
constexpr std::uint64_t Listens = UPDATE_PANELS.bits;
constexpr Redraw_Word Redraw_All{0x33FFFFFF00000000ull};

// Null before Init, after Exit and when the allocation failed, so the code that reads it tests it
// first.
std::uint32_t* corners = nullptr;  // made by Init, freed by Exit

// The entry holds the address of the pointer, not of the array, so the table can be constant
// although Init allocates the array later.
const module_words::Var_Entry kVars[] = {
    {var_names::BACKGROUND_CORNER, &corners, Var_Type(0x4800), backdrop_logic::Corner_Nb},
};
constexpr int kVar_Nb = sizeof kVars / sizeof kVars[0];
char* Var_Names[kVar_Nb];

// The panel: a button per corner with its picture, and the colour editor of
// the selected corner.
constexpr int Panel_Kind = 0x520;
constexpr std::uint32_t Editor_Style = 0x8000800;
tool_frame::Panel P;
Buttons Corner_Buttons[backdrop_logic::Corner_Nb];
tool_frame::Icon_Looks Corner_Icons[backdrop_logic::Corner_Nb];
Color_Edit Editor;
// Indexes both corners and Corner_Buttons. It stays below Corner_Nb because its one assignment, in
// Ctrl_Click, takes a loop index.
std::uint8_t selected = 0;
tool_frame::Bound<char*> icon_path(var_names::DEFAULT_ICON_PATH);

// Weaker than P.Visible(): it tells that the panel has a window, which the input handlers need
// before they touch a widget.
bool Ready() { return P.window != nullptr; }
int Size(const char* name, int fallback) { return interface_metrics::Size(name, fallback); }
void Redraw() { (void)Fct_Redraw(Redraw_All, nullptr, nullptr, nullptr); }

// The selected corner's button pressed, the others released, and the editor
// on its colour.
void Show_Selected() {
  for (int i = 0; i < backdrop_logic::Corner_Nb; ++i) {
    // The buttons act as a radio group: setting all four each time leaves exactly one pressed,
    // whatever their values were before.
    Corner_Buttons[i].Value = i == selected ? 1 : 0;
    if (P.Visible()) Corner_Buttons[i].Adjust();
  }
  // Stored corners have 24 bits, while the editor gets an opaque top byte: 0xA00000 is shown as
  // 0xFFA00000. Take_Editor strips that byte again.
  if (corners != nullptr) Editor.Value = corners[selected] | 0xFF000000u;
  if (P.Visible()) Editor.Adjust();
}

// Stacks the widgets downwards with a running y: the title, the colour editor, then the row of
// corner buttons.
void Layout() {
  const tool_frame::Metrics& m = P.metrics;
  const tool_frame::Row row = tool_frame::Inner_Row(P);
  const int button = Size(var_names::INTERFACE_BUTTON_DIM_SML, m.button_sml);
  int y = P.title.Y + m.space;
  y += tool_frame::Colour_Editor(P, Editor, row, y, Editor_Style) + m.space;
  // The 6 pixels are the three gaps of 2 between four buttons. A row of 206 gives w = 50 with
  // buttons at 0, 52, 104 and 156, the last ending at 206.
  const int w = (row.w - 6) / backdrop_logic::Corner_Nb;
  char* const* folder = icon_path.Get();
  for (int i = 0; i < backdrop_logic::Corner_Nb; ++i) {
    Buttons& b = Corner_Buttons[i];
    tool_frame::Place(b, row.x + i * (w + 2), y, w, button);
    tool_frame::Tool_Font(b, m);
    // Picture files count from 1, so corner 0 loads corner1.rgb; the name and its terminator take
    // 12 of the 16 bytes.
    char file[16];
    (void)std::snprintf(file, sizeof file, "corner%d.rgb", i + 1);
    Corner_Icons[i].Load(b, folder != nullptr ? *folder : nullptr, file);
    b.Init(P.window);
  }
  // Comes last because it may call Adjust on the buttons and the editor, which must have been
  // placed by then.
  Show_Selected();
}

// The editor's colour becomes the selected corner's.
void Take_Editor() {
  // The mask keeps the stored word to three colour bytes, so Are_Defaults can compare it directly
  // with the default constants.
  if (corners != nullptr) corners[selected] = Editor.Value & 0xFFFFFFu;
}

void Vertex(std::uint32_t colour, float x, float y, float z) {
  const GLubyte c[3] = {GLubyte(colour & 0xFF), GLubyte((colour >> 8) & 0xFF), GLubyte((colour >> 16) & 0xFF)};
  // OpenGL attaches the current colour to a vertex when glVertex is called, so the colour has to
  // be set first.
  glColor3ubv(c);
  glVertex3f(x, y, z);
}

}  // namespace

VORLAN_MODULE_TEXT_ENTRIES(backdrop_texts)
VORLAN_PLUGIN_ENTRY const char* Script_Register() { return backdrop_texts::Word; }
VORLAN_PLUGIN_ENTRY std::uint64_t Draw_Register() { return Background_Bit; }
VORLAN_PLUGIN_ENTRY std::uint64_t Update_Register() { return Listens; }
VORLAN_PLUGIN_ENTRY int Update_A(std::uint64_t) { return 1; }

// Must succeed before corners can be set or drawn; on failure it reports the error and returns 0
// with corners still null.
VORLAN_PLUGIN_ENTRY int Init() {
  Error_Fct(hwnd, Level_Trace, backdrop_texts::Trace_Init);
  // The nothrow form returns null when memory runs out, which the test below relies on instead of
  // an exception.
  corners = new (std::nothrow) std::uint32_t[backdrop_logic::Corner_Nb];
  if (corners == nullptr) {
    Error_Fct(hwnd, Level_Error, backdrop_texts::Memory_New, 85, backdrop_texts::Source);
    return 0;
  }
  backdrop_logic::Defaults(corners);
  return 1;
}

VORLAN_PLUGIN_ENTRY int Exit() {
  Error_Fct(hwnd, Level_Trace, backdrop_texts::Trace_Exit);
  delete[] corners;
  // Clearing the pointer lets a late Draw, Script_Parse or Script_Save take its null branch
  // instead of reading freed memory.
  corners = nullptr;
  return 1;
}

// [gui thread, the window's context current, first pass of a redraw]
VORLAN_PLUGIN_ENTRY int Draw(std::uint64_t bit, Vorlan_Window* w, int) {
  Error_Fct(hwnd, Level_Trace_3, backdrop_texts::Trace_Draw, static_cast<unsigned long long>(bit));
  // Code windows have no 3D view to fill; skipping one still counts as success.
  if (corners == nullptr || w == nullptr || Window_Is_Code(w)) return 1;
  const backdrop_logic::Quad q = backdrop_logic::Quad_Of(w->View_Extent, w->FOV, w->Image_W, w->Image_H);
  float m[16];
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  // With an identity model matrix the quad stays fixed to the view while the scene is turned or
  // moved.
  glLoadIdentity();
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadMatrixf(w->Projection.to_float(m));
  glShadeModel(GL_SMOOTH);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glDisable(GL_LIGHTING);
  // Disabling the depth test also stops depth writes, so the quad leaves the cleared depth buffer
  // as it was and cannot hide geometry drawn later.
  glDisable(GL_DEPTH_TEST);
  // The strip needs this zigzag order, which is also the corner order: top left, top right, bottom
  // left, bottom right. Its two triangles share the diagonal from top right to bottom left.
  glBegin(GL_TRIANGLE_STRIP);
  Vertex(corners[0], -q.half_w, q.half_h, q.z);
  Vertex(corners[1], q.half_w, q.half_h, q.z);
  Vertex(corners[2], -q.half_w, -q.half_h, q.z);
  Vertex(corners[3], q.half_w, -q.half_h, q.z);
  glEnd();
  glEnable(GL_DEPTH_TEST);
  // Projection is still the current matrix mode, so its stack is popped first. The mode then
  // changes to restore the model matrix and is left at GL_MODELVIEW.
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  return 1;
}

// Returns 1 only when a corner was set; help, a wrong argument count, a missing array and an
// unknown corner give 0.
VORLAN_PLUGIN_ENTRY int Script_Parse(int nb_arg, char** args) {
  if (Flag_Trace > 3) Error_Fct(hwnd, Level_Trace_3, backdrop_texts::Trace_Parse, nb_arg);
  if (module_words::Is_Help(nb_arg, args)) {
    module_words::Help(backdrop_texts::Help_Lines);
    return 0;
  }
  // The count of 5 covers two position words and three colour numbers, and makes args[0] to
  // args[4] readable below.
  if (!tool_frame::Count_Is(backdrop_texts::Usage, nb_arg, 5)) return 0;
  if (corners == nullptr) return 0;
  const int corner = backdrop_logic::Corner_Of(args[0], args[1]);
  if (corner < 0) {
    Script_Error(backdrop_texts::Usage, nb_arg, args);
    return 0;
  }
  // "top left 0 0 160" stores 0xA00000 in corner 0, which is its default.
  corners[corner] = backdrop_logic::Colour_Of(args[2], args[3], args[4]);
  (void)Fct_Redraw(Redraw_All, nullptr, nullptr, nullptr);
  return 1;
}

VORLAN_PLUGIN_ENTRY int Script_Save(FILE* file) {
  // Returns -1 when there is nothing worth saving, so an untouched gradient adds no lines to the
  // state script.
  if (corners == nullptr || backdrop_logic::Are_Defaults(corners)) return -1;
  // A null file turns the call into a query: 1 says that there are changes to save, and nothing is
  // written.
  if (file == nullptr) return 1;
  std::fputs(backdrop_texts::Save_Head, file);
  // One changed corner is enough to write all four, in index order to match Save_Lines. The bytes
  // are unpacked red first, the order in which Colour_Of packs them.
  for (int i = 0; i < backdrop_logic::Corner_Nb; ++i)
    std::fprintf(file, backdrop_texts::Save_Lines[i], int(corners[i] & 0xFF), int((corners[i] >> 8) & 0xFF),
                 int((corners[i] >> 16) & 0xFF));
  std::fputs("\n", file);
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Register(int* kind) {
  if (kind != nullptr) *kind = Panel_Kind;
  // Reads the metrics afresh instead of using P.metrics, so the size does not depend on a panel
  // having been created.
  const tool_frame::Metrics m = interface_metrics::Read();
  return (2 * (m.border + m.space + 5) + 3 * Size(var_names::INTERFACE_VAL_DIM_SML, m.val_sml) + m.title_big +
          Size(var_names::INTERFACE_BUTTON_DIM_SML, m.button_sml)) &
         0xFFFF;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Create(Win_Handle window, int width, int height) {
  P.Title(window, width, height, backdrop_texts::Title);
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Resize(Win_Handle window, int width, int height) {
  // When the title step declines, the widgets are not laid out and 0 is returned.
  if (!P.Resize_Title(window, width, height, backdrop_texts::Title, tool_frame::Colour_3D, tool_frame::Colour_3D_Shade))
    return 0;
  Layout();
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Draw(Win_Handle) {
  if (!P.Visible()) return 1;
  P.title.Draw();
  for (Buttons& b : Corner_Buttons) b.Draw();
  Editor.Draw();
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Open(int) {
  P.open = 1;
  return 1;
}

VORLAN_TOOL_PANEL_STATE_ENTRIES(P)

VORLAN_PLUGIN_ENTRY int Ctrl_Click(Win_Handle, int flags, int, int) {
  if (!Ready()) return 1;
  // On release the editor lets go, and a colour changed by the press is redrawn once; clearing
  // P.changed keeps later releases from redrawing again.
  if ((flags & Mouse_Flag_Down) == 0) {
    Editor.Deselect();
    if (P.changed != 0) {
      P.changed = 0;
      Redraw();
    }
    return 1;
  }
  for (int i = 0; i < backdrop_logic::Corner_Nb; ++i)
    if (Corner_Buttons[i].Select(flags) != 0) {
      // Set before Show_Selected, which reads it to press the button and load the editor.
      selected = std::uint8_t(i);
      Show_Selected();
    }
  if (Editor.Select(flags) != 0) {
    // Take_Editor copies Editor.Value, so the value read from the widget must be stored there
    // first.
    Editor.Value = std::uint32_t(Editor.Read());
    Editor.Adjust();
    Take_Editor();
    // The press only notes the change; the 3D redraw waits for the release.
    P.changed = 1;
  }
  tool_frame::Show_Drawn(P);
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Motion(Win_Handle, int flags, int, int) {
  // Recorded even before the panel is ready; Ctrl_Leave acts only while this is set.
  P.inside = 1;
  if (!Ready()) return 1;
  const int event = tool_frame::Motion_Event(flags);
  // The result is dropped because moving over a button must not change the selected corner.
  for (Buttons& b : Corner_Buttons) (void)b.Select(event);
  // Select runs for every motion event, but only a drag changes the colour. That change is redrawn
  // at once, so the gradient follows the pointer.
  if (Editor.Select(event) != 0 && event == Mouse_Drag) {
    Editor.Value = std::uint32_t(Editor.Read());
    Editor.Adjust();
    Take_Editor();
    Redraw();
  }
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Scroll(Win_Handle, int clicks, int, int) {
  // The wheel acts only when the hit test finds the editor, so scrolling elsewhere on the panel
  // leaves the colour alone.
  if (!Ready() || Editor.Select(Mouse_Hit_Test) == 0) return 1;
  (void)Editor.Scroll(clicks);
  Take_Editor();
  Redraw();
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Leave() {
  // A second leave without motion in between finds inside at 0 and does nothing.
  if (!P.Visible() || P.inside == 0) return 1;
  P.inside = 0;
  Editor.Deselect();
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Help(Win_Handle, int, int, int) {
  // Stays null when the pointer is on neither the buttons nor the editor. The editor is tested
  // last, so it decides if both match.
  const char* anchor = nullptr;
  if (Ready()) {
    for (Buttons& b : Corner_Buttons)
      if (b.Select(Mouse_Hit_Test) != 0) anchor = backdrop_texts::Anchor_Corner;
    if (Editor.Select(Mouse_Hit_Test) != 0) anchor = backdrop_texts::Anchor_Color;
  }
  (void)Fct_Help(backdrop_texts::Help_Topic, anchor);
  return 1;
}

VORLAN_PLUGIN_ENTRY int Variable_Register(char*** names) {
  // Register and Get work from the same kVars table, so a variable added there must fit both;
  // Var_Names sizes itself from it.
  return module_words::Register(kVars, kVar_Nb, Var_Names, names);
}

VORLAN_PLUGIN_ENTRY void* Variable_Get(const char* name, int* count, Var_Type* type, Var_Callback* callback) {
  return module_words::Get(kVars, kVar_Nb, name, count, type, callback);
}
