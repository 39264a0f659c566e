// The pixel grid tool: once a 2D frame is magnified at least $GRID_MIN times
// it outlines every image pixel with a grid of lines. The grid is a
// Draw_Stencil callback kept in every frame while $GRID_ON is 1; the key "g"
// and the "Grid:" command switch it.
#include <GL/glew.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "core/model/broadcast.h"
#include "core/model/frame_2d.h"
#include "core/model/flag_words.h"
#include "core/services/script_engine.h"
#include "core/view/database_view.h"
#include "core/view/view_common.h"
#include "core/view/vorlan_window.h"
#include "platform/os/os_export.h"
#include "plugins/common/module_words.h"
#include "plugins/tools/common/frame_stencil.h"
#include "plugins/tools/common/tool_frame.h"
#include "plugins/tools/tool_raster2d/grid_texts.h"
#include "plugins/tools/tool_raster2d/tool_raster2d_names.h"
#include "support/utilcore/messages.h"

namespace {

using module_words::Sub_Is;

constexpr std::uint64_t Listens = 0x1000000000000400ull;  // new frames; global refresh
constexpr std::uint64_t Word_Frames = 0x400;
constexpr std::uint64_t Word_2D = 0x2;
constexpr Redraw_Word Redraw_Overlays{0x0FFFFE80ull};  // phases 7 and 9-27: what lies over the frames

constexpr std::uint8_t On_Default = 0;
constexpr std::uint8_t Min_Default = 5;
constexpr std::uint32_t Color_Default = 0xFF0000;  // blue

struct Storage {
  std::uint8_t on = On_Default;
  std::uint8_t min = Min_Default;
  std::uint32_t color = Color_Default;  // red in the low byte
};
Storage Own;
std::uint16_t Slot = 0;

int Variable_Update_Grid();

const module_words::Var_Entry kVars[] = {
    {var_names::GRID_ON, &Own.on, 0x8010, 1},
    {var_names::GRID_MIN, &Own.min, 0x8010, 1},
    {var_names::GRID_COLOR, &Own.color, 0x800, 1},
};
const Var_Callback kCallbacks[] = {Variable_Update_Grid, nullptr, nullptr};
constexpr int kVar_Nb = sizeof kVars / sizeof kVars[0];
char* Var_Names[kVar_Nb];

tool_frame::Bound<std::uint8_t> on_var(var_names::GRID_ON);

int Grid_Draw(Vorlan_2D* node, std::uint64_t word, Vorlan_Window* window);

void Callbacks_Follow() {
  if (Own.on == 0)
    (void)tool_frame::Stencil_All(grid_texts::Reset_Routine, Slot, nullptr);
  else if (Own.on == 1)
    (void)tool_frame::Stencil_All(grid_texts::Register_Routine, Slot, Grid_Draw);
}

int Ctrl_Update(std::uint64_t word) {
  if ((word & Word_Frames) && (word & Word_2D)) Callbacks_Follow();
  return 1;
}

int Variable_Update_Grid() {
  Error_Fct(hwnd, Level_Trace_7, "%s", grid_texts::Trace_Variable);
  (void)Ctrl_Update(0x402);
  (void)Ctrl_Update(0x2000000000000080ull);
  (void)Fct_Redraw(Redraw_Overlays, nullptr, nullptr, nullptr);
  return 1;
}

void Redraw() { (void)Fct_Redraw(Redraw_Overlays, nullptr, nullptr, nullptr); }

int Clamp_Byte(const char* text) { return std::clamp(std::atoi(text), 0, 255); }

int Sub_On(int nb_arg, char** args) {
  if (!tool_frame::Count_Is(grid_texts::Usage_On, nb_arg, 2)) return 1;
  std::uint8_t* on = on_var.Get();
  if (on == nullptr) on = &Own.on;
  const Var_Callback callback = on_var.Callback();
  auto changed = [&](std::uint8_t value) {
    *on = value;
    if (callback != nullptr) (void)callback();
  };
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

int Grid_Draw(Vorlan_2D* node, std::uint64_t word, Vorlan_Window* window) {
  Error_Fct(hwnd, Level_Trace_3, grid_texts::Trace_Draw, static_cast<unsigned long long>(word));
  auto* frame = view::As_Frame(node);
  if (frame == nullptr || window == nullptr || Window_Is_Code(window)) return 1;
  if (frame->Flag_Get_Bit(FLAG_MODE_SELF, window, FLAG_VISIBLE) == 0) return 1;
  if (float(Own.min) > frame->Zoom_Get(window)) return 1;
  (void)Database_2D_Viewport(window, frame);
  Region_2D region = frame->Region_Redraw;
  region.Border(1.0f);
  const int columns = frame->Res_X, rows = frame->Res_Y;
  if (!region.Cull(Region_2D(SPACE_FRAME, 0, 0, columns - 1, rows - 1))) return 1;
  const Region_2D shown =
      frame->Inf_2_Frm(window, window->Wnd_2_Inf(Region_2D(SPACE_WINDOW, 0, 0, window->Image_W, window->Image_H)));
  if (!region.Cull(shown)) return 1;
  const grid::Span s = grid::Lines(region, columns, rows);

  glColor3ub(GLubyte(Own.color), GLubyte(Own.color >> 8), GLubyte(Own.color >> 16));
  glLineWidth(1.0f);
  glDisable(GL_LINE_SMOOTH);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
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
  glPopMatrix();
  return 1;
}

}  // namespace

VORLAN_PLUGIN_ENTRY const char* Register(int) { return grid_texts::Name; }
VORLAN_PLUGIN_ENTRY const char* Version() { return grid_texts::Version; }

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

VORLAN_PLUGIN_ENTRY int Callback_Get_ID(std::uint16_t* counters) {
  Slot = counters[3];
  return 8;
}

VORLAN_PLUGIN_ENTRY std::uint64_t Update_Register() { return Listens; }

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
    Own.color = std::uint32_t(Clamp_Byte(args[1])) | std::uint32_t(Clamp_Byte(args[2])) << 8 |
                std::uint32_t(Clamp_Byte(args[3])) << 16;
    Redraw();
    return 1;
  }
  if (Sub_Is(args[0], "on", 2)) return Sub_On(nb_arg, args);
  return 0;
}

VORLAN_PLUGIN_ENTRY int Script_Save(FILE* file) {
  const bool on = Own.on != On_Default, min = Own.min != Min_Default, color = Own.color != Color_Default;
  if (!on && !min && !color) return -1;
  if (file == nullptr) return 1;
  if (on) std::fprintf(file, grid_texts::Save_On, "on");
  if (min) std::fprintf(file, grid_texts::Save_Min, int(Own.min));
  if (color)
    std::fprintf(file, grid_texts::Save_Color, int(Own.color & 0xFF), int((Own.color >> 8) & 0xFF),
                 int((Own.color >> 16) & 0xFF));
  return 1;
}
