// The pixel grid tool: once a 2D frame is magnified at least $GRID_MIN times
// it outlines every image pixel with a grid of lines. The grid is a
// Draw_Stencil callback kept in every frame while $GRID_ON is 1; the key "g",
// the "Grid:" command and the panel's switch turn it on and off, and the
// panel's colour editor (enabled while the grid is on) sets its colour.
#include <GL/glew.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "core/model/broadcast.h"
#include "core/model/change_words.h"
#include "core/services/help_pages.h"
#include "core/model/frame_2d.h"
#include "core/model/flag_words.h"
#include "core/services/script_engine.h"
#include "core/view/database_view.h"
#include "core/view/view_common.h"
#include "core/view/vorlan_window.h"
#include "platform/os/os_export.h"
#include "plugins/common/module_entries.h"
#include "plugins/common/module_words.h"
#include "plugins/common/panel_keys.h"
#include "plugins/tools/common/frame_stencil.h"
#include "plugins/tools/common/tool_frame.h"
#include "plugins/tools/tool_raster2d/grid_texts.h"
#include "plugins/tools/tool_raster2d/tool_raster2d_names.h"
#include "support/utilcore/messages.h"
#include "widgets/buttons.h"
#include "widgets/hue_edit.h"

namespace {

using module_words::Sub_Is;

// Outlines the pixels of a magnified 2D frame and edits the three values that govern it. Own holds
// the switch, the smallest zoom and the colour; panel, script commands and registered variables
// all work on it. The switch acts by placing Grid_Draw in the frames' stencil slot or clearing it,
// so a change of Own.on needs Callbacks_Follow and then a redraw, while zoom and colour are read
// at draw time and need the redraw alone. Slot comes from Callback_Get_ID, which must run before
// callbacks are placed.
constexpr std::uint64_t Listens = (UPDATE_TREE | UPDATE_PANELS).bits;  // new frames; global refresh
constexpr std::uint64_t Word_Frames = UPDATE_TREE.bits;
constexpr std::uint64_t Word_2D = UPDATE_2D.bits;
constexpr Redraw_Word Redraw_Overlays{0x0FFFFE80ull};  // phases 7 and 9-27: what lies over the frames

constexpr std::uint8_t On_Default = 0;
constexpr std::uint8_t Min_Default = 5;
constexpr std::uint32_t Color_Default = 0xFF0000;  // blue

struct Storage {
  std::uint8_t on = On_Default;
  std::uint8_t min = Min_Default;
  std::uint32_t color = Color_Default;  // red in the low byte
};
// kVars holds the addresses of these fields, so they must keep their place and their width while
// the variables are registered.
Storage Own;
std::uint16_t Slot = 0;

int Variable_Update_Grid();

const module_words::Var_Entry kVars[] = {
    {var_names::GRID_ON, &Own.on, 0x8010, 1},
    {var_names::GRID_MIN, &Own.min, 0x8010, 1},
    {var_names::GRID_COLOR, &Own.color, 0x800, 1},
};
// One entry for each row of kVars, in the same order. Only $GRID_ON has a callback, because
// switching must also place or clear the draw callback.
const Var_Callback kCallbacks[] = {Variable_Update_Grid, nullptr, nullptr};
constexpr int kVar_Nb = sizeof kVars / sizeof kVars[0];
char* Var_Names[kVar_Nb];

tool_frame::Bound<std::uint8_t> on_var(var_names::GRID_ON);

constexpr int Panel_Kind = 0x550;
constexpr std::uint64_t Word_Values = UPDATE_MODULE_OWN.bits | 0x80;
constexpr std::uint32_t Colour_On = 0x8000040;   // the editor takes the pointer
constexpr std::uint32_t Colour_Off = 0x8000063;  // outline only, takes nothing

// The panel: the switch and the colour editor, and the colour last read
// from the editor, which a rebuilt editor shows again (the "color" command
// does not reach it).
struct Widgets {
  Buttons on;
  Hue_Edit colour;
  bool colour_read = false;
  std::uint32_t colour_word = 0;
  int open_argument = 0;
};
tool_frame::Panel P;
Widgets W;

bool Ready() { return P.window != nullptr; }

// The switch's light and the editor's state from $GRID_ON, after a refresh.
void Show_State() {
  if (!Ready()) return;
  // $GRID_ON is a byte that can be written by name, so it may hold more than 1. The switch is then
  // drawn as it stands, with its caption, its light and the editor left alone.
  if (Own.on > 1) {
    if (P.Visible()) W.on.Draw();
    tool_frame::Show_Drawn(P);
    return;
  }
  const bool on = Own.on == 1;
  (void)W.on.Set_Name("%s", on ? grid_texts::Shown_On : grid_texts::Shown_Off);
  W.on.Light = on ? 1 : 0;
  W.on.Init(P.window);
  W.colour.Flags = on ? Colour_On : Colour_Off;
  W.colour.Init(P.window);
  // A hidden panel still takes the new state above; the painting is left to the next Ctrl_Draw.
  if (!P.Visible()) return;
  if (!on) W.colour.Clear(P.title.Color);
  W.colour.Draw();
  W.on.Draw();
  tool_frame::Show_Drawn(P);
}

void Layout() {
  const std::uint32_t colour = W.colour_read ? W.colour_word : Own.color;
  tool_frame::Switch_Row(P, W.on, W.colour, tool_frame::Inner_Row(P), P.title.Y + P.metrics.space, P.metrics.val_mid,
                         Own.on != 0 ? grid_texts::Laid_On : grid_texts::Laid_Off, grid_texts::Colour,
                         Own.on != 0 ? Colour_On : Colour_Off, colour);
  W.on.Light = Own.on != 0 ? 1 : 0;
}

// A colour the editor gave: kept for the editor and stored in $GRID_COLOR.
void Take_Colour(unsigned long word) {
  W.colour_read = true;
  W.colour_word = std::uint32_t(word);
  W.colour.Value = std::uint32_t(word);
  // The editor keeps the whole word, the variable only the three colour bytes: 0x12345678 is
  // stored as 0x345678.
  Own.color = std::uint32_t(word) & 0xFFFFFF;
}

int Grid_Draw(Vorlan_2D* node, std::uint64_t word, Vorlan_Window* window);

// Acts on 0 and 1 only; with another value the frames keep the callbacks they have. It does not
// redraw, so callers do that afterwards.
void Callbacks_Follow() {
  if (Own.on == 0)
    (void)tool_frame::Stencil_All(grid_texts::Reset_Routine, Slot, nullptr);
  else if (Own.on == 1)
    (void)tool_frame::Stencil_All(grid_texts::Register_Routine, Slot, Grid_Draw);
}

int Ctrl_Update(std::uint64_t word) {
  if ((word & Word_Frames) && (word & Word_2D)) Callbacks_Follow();
  // The callbacks are handled above this test because the grid must follow its switch with the
  // panel closed too; what comes after concerns the panel alone.
  if (P.open == 0) return 1;
  if (Flag_Trace > 3) Error_Fct(hwnd, Level_Trace_3, grid_texts::Trace_Update, static_cast<unsigned long long>(word));
  // Compared for equality since both parts of Word_Values must be present; a nonzero test would
  // accept either one.
  if ((word & Word_Values) == Word_Values) Show_State();
  return 1;
}

// Runs after $GRID_ON was written by name. The first update brings the callbacks in line, the
// second refreshes the panel, and the redraw comes last so that it already meets the right
// callbacks.
int Variable_Update_Grid() {
  Error_Fct(hwnd, Level_Trace_7, "%s", grid_texts::Trace_Variable);
  (void)Ctrl_Update(Word_Frames | Word_2D);
  (void)Ctrl_Update(Word_Values);
  (void)Fct_Redraw(Redraw_Overlays, nullptr, nullptr, nullptr);
  return 1;
}

void Redraw() { (void)Fct_Redraw(Redraw_Overlays, nullptr, nullptr, nullptr); }

// Out-of-range numbers go to the nearer end, 300 to 255 and -5 to 0; text without a number gives
// 0.
int Clamp_Byte(const char* text) { return std::clamp(std::atoi(text), 0, 255); }

int Sub_On(int nb_arg, char** args) {
  if (!tool_frame::Count_Is(grid_texts::Usage_On, nb_arg, 2)) return 1;
  std::uint8_t* on = on_var.Get();
  // If the name lookup yields nothing, the module's own byte is written instead.
  if (on == nullptr) on = &Own.on;
  const Var_Callback callback = on_var.Callback();
  auto changed = [&](std::uint8_t value) {
    *on = value;
    if (callback != nullptr) (void)callback();
  };
  // Two letters are enough to tell on, off and toggle apart, so at most one of the three tests
  // changes the value. Another word changes nothing, yet still counts as handled.
  if (Sub_Is(args[1], "on", 2)) changed(1);
  if (Sub_Is(args[1], "of", 2)) changed(0);
  if (Sub_Is(args[1], "to", 2)) changed(*on == 0 ? 1 : 0);
  return 1;
}

}  // namespace

// The grid's line span over a redraw region given in frame pixels (already
// cut to the frame and the window): vertical lines from x0 to xe, horizontal
// ones from y0 - 1 to ye.
namespace grid {
struct Span {
  int x0, y0, xe, ye;
};
Span Lines(const Region_2D& r, int columns, int rows) {
  const int x0 = int(r.x_min), y0 = int(r.y_min), x1 = int(r.x_max), y1 = int(r.y_max);
  return {x0, y0, std::min(columns, x1 + 1), std::min(rows, y1)};
}
}  // namespace grid

namespace {

// Called through the stencil slot for a frame and a window. Each early return comes before any
// OpenGL state of the grid is set, and the answer is 1 whether or not lines were drawn.
int Grid_Draw(Vorlan_2D* node, std::uint64_t word, Vorlan_Window* window) {
  Error_Fct(hwnd, Level_Trace_3, grid_texts::Trace_Draw, static_cast<unsigned long long>(word));
  auto* frame = view::As_Frame(node);
  if (frame == nullptr || window == nullptr || Window_Is_Code(window)) return 1;
  if (frame->Flag_Get_Bit(FLAG_MODE_SELF, window, FLAG_VISIBLE) == 0) return 1;
  // A zoom equal to the minimum draws: with 5, a zoom of 4.9 shows no grid and 5.0 does.
  if (float(Own.min) > frame->Zoom_Get(window)) return 1;
  (void)Database_2D_Viewport(window, frame);
  // Works on a local region, so the widening and cutting below leave the frame's own redraw region
  // as it was.
  Region_2D region = frame->Region_Redraw;
  region.Border(1.0f);
  const int columns = frame->Res_X, rows = frame->Res_Y;
  // Frame regions name pixels inclusively, hence columns - 1 and rows - 1. The cut follows the
  // widening, so the added border cannot reach past the frame.
  if (!region.Cull(Region_2D(SPACE_FRAME, 0, 0, columns - 1, rows - 1))) return 1;
  // The window's image area is taken back to frame pixels, which limits the loops below to what is
  // on screen instead of the whole frame.
  const Region_2D shown =
      frame->Inf_2_Frm(window, window->Wnd_2_Inf(Region_2D(SPACE_WINDOW, 0, 0, window->Image_W, window->Image_H)));
  if (!region.Cull(shown)) return 1;
  const grid::Span s = grid::Lines(region, columns, rows);

  // Each cast keeps the low 8 bits, so 0x0080FF is split into red 255, green 128 and blue 0.
  glColor3ub(GLubyte(Own.color), GLubyte(Own.color >> 8), GLubyte(Own.color >> 16));
  glLineWidth(1.0f);
  glDisable(GL_LINE_SMOOTH);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  // Pixel (0, 0) in window coordinates supplies both the origin and the size of one pixel, so the
  // loops can use plain pixel numbers as vertices.
  const Region_2D unit = window->Inf_2_Wnd(frame->Frm_2_Inf(window, Region_2D(SPACE_FRAME, 0, 0, 1, 1)));
  glTranslatef(unit.x_min, unit.y_min, 0.0f);
  glScalef(unit.x_max - unit.x_min, -(unit.y_max - unit.y_min), 0.0f);
  view::Gl_Errors(grid_texts::Gl_Source, __LINE__, grid_texts::Gl_Transform);
  glBegin(GL_LINES);
  for (int y = s.y0 - 1; y <= s.ye; ++y) {
    glVertex2i(s.x0, y);
    glVertex2i(s.xe, y);
  }
  for (int x = s.x0; x <= s.xe; ++x) {
    glVertex2i(x, s.y0 - 1);
    glVertex2i(x, s.ye);
  }
  glEnd();
  view::Gl_Errors(grid_texts::Gl_Source, __LINE__, grid_texts::Gl_Lines);
  // Pairs with the push above; a return added between the two would leave the matrix stack one
  // level deeper on every draw.
  glPopMatrix();
  return 1;
}

}  // namespace

VORLAN_MODULE_TEXT_ENTRIES(grid_texts)

VORLAN_PLUGIN_ENTRY int Init() {
  Error_Fct(hwnd, Level_Trace, grid_texts::Trace_Init);
  (void)Script_Read_Text(grid_texts::Key_Line);
  return 1;
}

VORLAN_PLUGIN_ENTRY int Exit() {
  Error_Fct(hwnd, Level_Trace, grid_texts::Trace_Exit);
  on_var.Forget();
  return 1;
}

// The slot kept here is used both to place and to clear the callback, so the two always address
// the same one.
VORLAN_PLUGIN_ENTRY int Callback_Get_ID(std::uint16_t* counters) {
  Slot = counters[3];
  return 8;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Register(int* kind) {
  if (kind != nullptr) *kind = Panel_Kind;
  const tool_frame::Metrics m = interface_metrics::Read();
  return (m.space + m.title_big + m.button_big + 2) & 0xFFFF;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Create(Win_Handle window, int width, int height) {
  P.Title(window, width, height, grid_texts::Title, tool_frame::Colour_2D, tool_frame::Colour_2D_Shade);
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Resize(Win_Handle window, int width, int height) {
  if (!P.Resize_Title(window, width, height, grid_texts::Title, tool_frame::Colour_2D, tool_frame::Colour_2D_Shade))
    return 0;
  // Layout takes its positions from P.title and P.metrics, so the title has to be resized first.
  Layout();
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Destroy(Win_Handle) {
  Error_Fct(hwnd, Level_Trace, grid_texts::Trace_Destroy);
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Draw(Win_Handle) {
  if (!P.Visible()) return 1;
  P.title.Draw();
  W.on.Draw();
  // Off, the editor is drawn as an outline only, over the title's colour.
  if (Own.on != 1) W.colour.Clear(P.title.Color);
  W.colour.Draw();
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Open(int argument) {
  W.open_argument = argument;
  P.open = 1;
  return Ctrl_Update(Word_Frames | Word_2D);
}

VORLAN_TOOL_PANEL_STATE_ENTRIES(P)

VORLAN_PLUGIN_ENTRY int Ctrl_Click(Win_Handle, int flags, int, int) {
  if (!Ready()) return 0;
  if ((flags & Mouse_Flag_Down) == 0) {
    // The release ends a drag in the editor (its latch with it); the image
    // follows the colour dragged there.
    W.colour.Deselect();
    // Presses and drags in the editor only mark a change; the frames are redrawn once, at the
    // release, not at each step of the drag.
    if (P.changed != 0) {
      P.changed = 0;
      Redraw();
    }
    return 1;
  }
  if (W.on.Select(flags) != 0) {
    // Any nonzero value switches to 0. The byte is written directly, so the two updates and the
    // redraw below do what the variable's callback would.
    Own.on = Own.on == 0 ? 1 : 0;
    (void)Ctrl_Update(Word_Frames | Word_2D);
    (void)Ctrl_Update(Word_Values);
    Redraw();
    return 1;
  }
  if (W.colour.Select(flags) != 0) {
    Take_Colour(W.colour.Read());
    (void)Ctrl_Update(Word_Values);
    P.changed = 1;
    return 1;
  }
  return 0;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Motion(Win_Handle, int flags, int, int) {
  P.inside = 1;
  if (!Ready()) return 0;
  const int event = tool_frame::Motion_Event(flags);
  (void)W.on.Select(event);
  // Select stands first so the editor sees every motion event, while a colour is taken only from a
  // drag.
  if (W.colour.Select(event) != 0 && event == Mouse_Drag) {
    Take_Colour(W.colour.Read());
    W.colour.Adjust();
    P.changed = 1;
  }
  return 0;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Scroll(Win_Handle, int clicks, int, int) {
  // A hit test alone decides here: the wheel changes the colour only with the pointer over the
  // editor, and otherwise the event is answered with 0.
  if (!Ready() || W.colour.Select(Mouse_Hit_Test) == 0) return 0;
  Take_Colour(W.colour.Scroll(-clicks * panel_keys::Wheel_Step()));
  P.changed = 1;
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Leave() {
  if (!P.Visible() || P.inside == 0) return 1;
  P.inside = 0;
  W.on.Deselect();
  W.colour.Deselect();
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Help(Win_Handle, int, int, int) {
  (void)Fct_Help(grid_texts::Help_Topic, nullptr);
  return 1;
}

VORLAN_PLUGIN_ENTRY std::uint64_t Update_Register() { return Listens; }

// Frames that arrive after the grid was switched on need the callback as well, so it is placed or
// cleared again at each change of the 2D tree. Here any nonzero $GRID_ON counts as on.
VORLAN_PLUGIN_ENTRY int Update_A(std::uint64_t word) {
  if ((word & Word_Frames) && (word & Word_2D)) {
    if (Own.on != 0)
      (void)tool_frame::Stencil_All(grid_texts::Register_Routine, Slot, Grid_Draw);
    else
      (void)tool_frame::Stencil_All(grid_texts::Reset_Routine, Slot, nullptr);
  }
  return 1;
}

VORLAN_PLUGIN_ENTRY int Variable_Register(char*** names) {
  return module_words::Register(kVars, kVar_Nb, Var_Names, names);
}

VORLAN_PLUGIN_ENTRY void* Variable_Get(const char* name, int* count, Var_Type* type, Var_Callback* callback) {
  return module_words::Get(kVars, kVar_Nb, name, count, type, callback, kCallbacks);
}

VORLAN_PLUGIN_ENTRY const char* Script_Register() { return grid_texts::Word; }

// The sub-command is args[0] and is included in nb_arg, so "min" with its value counts 2 and
// "color" with three values 4. A wrong count still answers 1; help and unknown words answer 0.
VORLAN_PLUGIN_ENTRY int Script_Parse(int nb_arg, char** args) {
  Error_Fct(hwnd, Level_Trace_3, grid_texts::Trace_Parse, nb_arg);
  if (module_words::Is_Help(nb_arg, args)) {
    module_words::Help(grid_texts::Help);
    return 0;
  }
  if (Sub_Is(args[0], "min", 3)) {
    if (!tool_frame::Count_Is(grid_texts::Usage_Min, nb_arg, 2)) return 1;
    Own.min = static_cast<std::uint8_t>(std::atoi(args[1]));  // only the low 8 bits stay
    Redraw();
    return 1;
  }
  if (Sub_Is(args[0], "color", 3)) {
    if (!tool_frame::Count_Is(grid_texts::Usage_Color, nb_arg, 4)) return 1;
    // Red goes to the low byte: "color 255 128 0" gives 0x0080FF.
    Own.color = std::uint32_t(Clamp_Byte(args[1])) | std::uint32_t(Clamp_Byte(args[2])) << 8 |
                std::uint32_t(Clamp_Byte(args[3])) << 16;
    Redraw();
    return 1;
  }
  if (Sub_Is(args[0], "on", 2)) return Sub_On(nb_arg, args);
  return 0;
}

// Only values that differ from their defaults are written. With none the answer is -1, and a null
// file merely asks whether there is something to save.
VORLAN_PLUGIN_ENTRY int Script_Save(FILE* file) {
  const bool on = Own.on != On_Default, min = Own.min != Min_Default, color = Own.color != Color_Default;
  if (!on && !min && !color) return -1;
  if (file == nullptr) return 1;
  // The word can be fixed, since the default is 0 and this line is reached only with the grid
  // switched on.
  if (on) std::fprintf(file, grid_texts::Save_On, "on");
  if (min) std::fprintf(file, grid_texts::Save_Min, int(Own.min));
  if (color)
    std::fprintf(file, grid_texts::Save_Color, int(Own.color & 0xFF), int((Own.color >> 8) & 0xFF),
                 int((Own.color >> 16) & 0xFF));
  return 1;
}
