// The window layout tool: four pictures of how the image area may be
// divided (one window, two side by side, two one above the other, four).
// Picking one writes the window module's split variables and asks it to lay
// the image windows out again; the window module clamps the splits.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>

#include "core/model/broadcast.h"
#include "core/model/change_words.h"
#include "core/services/help_pages.h"
#include "platform/os/os_export.h"
#include "plugin_api/names/system_load_names.h"
#include "plugin_api/names/system_viewport_names.h"
#include "plugin_api/plugin_contract.h"
#include "plugins/common/module_entries.h"
#include "plugins/tools/common/tool_frame.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"
#include "widgets/buttons.h"
#include "widgets/lists.h"

namespace winlevel_texts {
inline constexpr char Name[] = "Windows";
inline constexpr char Sort[] = "0D Windows";
inline constexpr char Version[] = "1.0 Rev-3d  (Jan 24 2018)";
}  // namespace winlevel_texts

namespace {

constexpr char Title_Text[] = "------- Windows -------";
constexpr char Help_Topic[] = "tool_winlevel";
constexpr char Help_List[] = "list";
constexpr char Icon_File[] = "window_split_%d.rgb";
constexpr char Trace_Update[] = "Tool Window: Ctrl_Update(flag:%016llx)";
constexpr char Trace_Click[] = "Tool Window: Ctrl_Click(up_down:%04X pos:%dx%d)";

constexpr int Panel_Kind = 0x570;
constexpr int Layouts = 4;

// Created in Ctrl_Create and released in Ctrl_Destroy, so code that uses it tests for null first,
// mostly through Ready.
struct Widgets {
  Lists list;
  // The icons each entry shows, owned here.
  tool_frame::Icon_Looks icons[Layouts];
  void Free_Icons() {
    for (tool_frame::Icon_Looks& i : icons) i.Free();
  }
};

tool_frame::Panel P;
std::unique_ptr<Widgets> W;

// These six belong to other modules and are found by name. Get can give null, so each pointer is
// tested before use.
tool_frame::Bound<int> split_mode(var_names::WINDOW_SPLIT_MODE);
tool_frame::Bound<int> split_horiz(var_names::WINDOW_SPLIT_HORIZ);
tool_frame::Bound<int> split_vert(var_names::WINDOW_SPLIT_VERT);
tool_frame::Bound<int> ima_dim_x(var_names::WINDOW_IMA_DIM_X);
tool_frame::Bound<int> ima_dim_y(var_names::WINDOW_IMA_DIM_Y);
tool_frame::Bound<char*> icon_path(var_names::DEFAULT_ICON_PATH);

bool Ready() { return W != nullptr && P.window != nullptr; }

void Layout() {
  const tool_frame::Metrics& m = P.metrics;
  Lists& list = W->list;
  tool_frame::Place(list, P.title.X + m.space, P.title.Y + m.space, P.title.W - 2 * m.space, m.list_big);
  tool_frame::Tool_Font(list, m);
  list.Border = static_cast<short>(m.border);
  list.Color = P.title.Color;
  // Layout runs at every resize, so the icons of the previous run are released before Load fills
  // the same slots again.
  W->Free_Icons();
  // The loop below indexes four entries, so it must not run if the list could not grow to that
  // size.
  if (list.Grow(Layouts) != 1) return;
  list.Current = -1;  // the panel does not claim to know the layout in use
  list.Init(P.window);
  char* const* folder = icon_path.Get();
  for (int i = 0; i < Layouts; ++i) {
    Buttons& b = *list.Item[i];
    tool_frame::Tool_Font(b, m);
    // Layouts count from 0 but the files from 1: layout 0 loads window_split_1.rgb and layout 3
    // loads window_split_4.rgb.
    char file[32];
    (void)std::snprintf(file, sizeof file, Icon_File, i + 1);
    W->icons[i].Load(b, folder != nullptr ? *folder : nullptr, file);
  }
}

// The splits of layout e (0 to 3) in an image area of width x height.
void Apply(int e) {
  // These point straight at the window module's variables. If one is missing nothing is written,
  // so the split is not left half changed. The layout update goes out only after all three values
  // are stored, and the redraw follows it.
  int* mode = split_mode.Get();
  int* horiz = split_horiz.Get();
  int* vert = split_vert.Get();
  int* dx = ima_dim_x.Get();
  int* dy = ima_dim_y.Get();
  if (mode == nullptr || horiz == nullptr || vert == nullptr || dx == nullptr || dy == nullptr) return;
  // For an area of 1000 x 800, layout 0 gives horiz 800 and vert 0, layout 1 gives 800 and 500,
  // layout 2 gives 400 and 0, and layout 3 gives 400 and 500.
  const bool halves_across = e == 2 || e == 3;
  const bool halves_side = e == 1 || e == 3;
  *mode = e;
  *horiz = halves_across ? *dy / 2 : *dy;
  *vert = halves_side ? *dx / 2 : 0;
  (void)Fct_Update(UPDATE_LAYOUT, nullptr, nullptr, nullptr);
  (void)Fct_Redraw(REDRAW_2D_PHASES, nullptr, nullptr, nullptr);
}

}  // namespace

VORLAN_MODULE_TEXT_ENTRIES(winlevel_texts)
VORLAN_MODULE_SORT_ENTRY(winlevel_texts)

VORLAN_PLUGIN_ENTRY int Ctrl_Register(int* kind) {
  if (kind != nullptr) *kind = Panel_Kind;
  // The height is one gap, the title, the list and 2 more, cut to 16 bits; it has to agree with
  // what Layout places.
  const tool_frame::Metrics m = interface_metrics::Read();
  return (m.space + m.title_big + m.list_big + 2) & 0xFFFF;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Create(Win_Handle window, int width, int height) {
  // A second call keeps the widgets already there. The allocation does not throw, so a failure is
  // reported and returned as 0.
  if (W == nullptr) {
    W.reset(new (std::nothrow) Widgets);
    if (W == nullptr) {
      Error_Memory(Memory_Call::New, __LINE__, __FILE__, nullptr, 0, 0);
      return 0;
    }
  }
  P.Title(window, width, height, Title_Text, tool_frame::Colour_2D, tool_frame::Colour_2D_Shade);
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Destroy() {
  W.reset();
  // Clearing the window along with the widgets makes Ready false, so later clicks, motion and
  // drawing return early until the panel is created again.
  P.window = nullptr;
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Resize(Win_Handle window, int width, int height) {
  if (W == nullptr) return 0;
  // With no window given, the panel keeps the one it has and only takes its metrics again; the
  // layout is then redone if a window is known.
  if (window != nullptr)
    P.Title(window, width, height, Title_Text, tool_frame::Colour_2D, tool_frame::Colour_2D_Shade);
  else
    P.Metrics_Again();
  if (P.window == nullptr) return 0;
  Layout();
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Open(int) {
  P.open = 1;
  return 1;
}

VORLAN_TOOL_PANEL_STATE_ENTRIES(P)

VORLAN_PLUGIN_ENTRY int Ctrl_Draw(Win_Handle) {
  if (!Ready() || !P.Visible()) return 1;
  P.title.Draw();
  W->list.Draw();
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Click(Win_Handle, int flags, int x, int y) {
  if (Flag_Trace > 3) Error_Fct(hwnd, Level_Trace_3, Trace_Click, static_cast<unsigned>(flags), x, y);
  // A layout is chosen by the press; the release does nothing.
  if (!Ready() || (flags & Mouse_Flag_Down) == 0 || !W->list.Select(flags)) return 1;
  const int e = W->list.Read();
  // The number goes to Apply as the split mode, so one outside 0 to 3 is dropped here.
  if (e < 0 || e >= Layouts) return 1;
  // The mark shows the last pick in this panel only; the next Layout sets it back to -1.
  W->list.Current = static_cast<short>(e);
  if (P.Visible()) W->list.Adjust();
  Apply(e);
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Motion(Win_Handle, int flags, int, int) {
  if (!Ready()) return 0;
  // Motion passes through the list without applying anything; it only notes that the pointer is
  // inside, which Ctrl_Leave needs before it deselects.
  P.inside = 1;
  (void)W->list.Select(tool_frame::Motion_Event(flags));
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Leave() {
  if (!Ready() || !P.Visible() || P.inside == 0) return 1;
  P.inside = 0;
  W->list.Deselect();
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Help(Win_Handle, int, int, int) {
  // Ready comes first because the widgets may not exist yet.
  const bool on_list = Ready() && W->list.Select(Mouse_Hit_Test) != 0;
  (void)Fct_Help(Help_Topic, on_list ? Help_List : nullptr);
  return 1;
}

VORLAN_PLUGIN_ENTRY std::uint64_t Update_Register() { return UPDATE_PANELS.bits; }

VORLAN_PLUGIN_ENTRY int Update_A(std::uint64_t word) {
  // The panel shows nothing that follows the window state, so an update is only traced.
  if ((word & UPDATE_PANELS.bits) != 0 && P.open != 0 && Flag_Trace > 3)
    Error_Fct(hwnd, Level_Trace_3, Trace_Update, static_cast<unsigned long long>(word));
  return 1;
}
