// The frame selection tool: the class list of the 2D database in the tool
// window, so that studies, series, acquisitions and frames are chosen for
// the current window whatever mode is active. The list panel does the work;
// this tool frames it with its title and passes it the events and the
// update words.
#include <cstdint>

#include "core/model/change_words.h"
#include "core/services/help_pages.h"
#include "panels/toolbox/tool_db_class.h"
#include "platform/os/os_export.h"
#include "platform/window/win_surface.h"
#include "plugin_api/plugin_contract.h"
#include "plugins/common/module_entries.h"
#include "plugins/tools/common/tool_frame.h"
#include "plugins/tools/tool_pick/pick_texts.h"
#include "support/utilcore/messages.h"
#include "widgets/input_state.h"

namespace {

// Puts the 2D database's class list into a tool panel and forwards the host's events to it. P
// holds the panel's window, metrics and open state, Inner is the box the list is laid out in, and
// List does the drawing and picking. Ctrl_Resize places Inner and hands it to the list, so it has
// to run before the list is drawn or clicked. Update words go through Ctrl_Update, which drops
// them while the panel is closed.
constexpr int Panel_Kind = 0x570;
constexpr int Rows = 10;
constexpr int Database_2D = 2;
constexpr std::uint32_t Inner_Init_Style = Tools_Flat;
constexpr std::uint32_t Inner_Panel_Style = Tools_Transparent;
// The modifier codes the input state answers for.
constexpr int Key_Shift = 0x10;
constexpr int Key_Ctrl = 0x11;

constexpr std::uint64_t Listens =
    (UPDATE_SELECTION | UPDATE_FILES | UPDATE_TREE | UPDATE_WINDOW_CUR | UPDATE_PANELS).bits;
// Each of these counts only together with the 2D bit, so a change in another database does not
// reach the list through them.
constexpr std::uint64_t Database_Words = (UPDATE_SELECTION | UPDATE_FILES | UPDATE_TREE).bits;

tool_frame::Panel P;
Boxs Inner;
Tool_DB_Class List{Database_2D};

// Ctrl_Register asks the host for this height and Layout gives the list the same one; computing it
// in two places would let panel and list drift apart.
int List_Height(const tool_frame::Metrics& m) { return List.Height(Rows, m.button_sml, m.border, m.space); }

bool Ready() { return P.window != nullptr; }

void Layout() {
  const tool_frame::Metrics& m = P.metrics;
  // The box keeps one margin on either side: a title width of 200 with a space of 4 leaves 192 for
  // the list.
  tool_frame::Place(Inner, P.title.X + m.space, P.title.Y + m.space, P.title.W - 2 * m.space, List_Height(m));
  tool_frame::Tool_Font(Inner, m);
  Inner.Border = static_cast<short>(m.border);
  Inner.Color = P.title.Color;
  // Init runs under the flat style; the transparent one replaces it before List.Resize receives
  // the box and stays until the next layout.
  Inner.Flags = Inner_Init_Style;
  Inner.Init(P.window);
  Inner.Flags = Inner_Panel_Style;
  (void)List.Resize(Inner, m.space, m.val_sml, m.button_sml);
}

// What the list draws outside the host's input (an update word, the pointer
// leaving) is put on screen here; the host shows what input drew.
int Shown(int result) {
  // Ctrl_Update tests only P.open, so this can be reached without a window.
  if (P.window != nullptr) (void)Win_Flush_Surface(P.window);
  return result;
}

unsigned Keys() {
  unsigned keys = 0;
  if (getkey(Key_Shift) != 0) keys |= DB_KEY_SHIFT;
  if (getkey(Key_Ctrl) != 0) keys |= DB_KEY_CTRL;
  return keys;
}

int Ctrl_Update(std::uint64_t word) {
  if (P.open == 0) return 1;
  if (Flag_Trace > 3) Error_Fct(hwnd, Level_Trace_3, pick_texts::Trace_Update, static_cast<unsigned long long>(word));
  if ((word & Database_Words) != 0 && (word & UPDATE_2D.bits) != 0) (void)List.Update(word);
  // A new current window matters to the list whatever database the word names, so the 2D bit is
  // not asked for.
  if ((word & UPDATE_WINDOW_CUR.bits) != 0) (void)List.Update(word);
  return Shown(1);
}

}  // namespace

VORLAN_MODULE_TEXT_ENTRIES(pick_texts)
VORLAN_MODULE_SORT_ENTRY(pick_texts)

VORLAN_PLUGIN_ENTRY int Init() {
  Error_Fct(hwnd, Level_Trace, "%s", pick_texts::Trace_Init);
  return 1;
}

VORLAN_PLUGIN_ENTRY int Exit() {
  Error_Fct(hwnd, Level_Trace, "%s", pick_texts::Trace_Exit);
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Register(int* kind) {
  if (kind != nullptr) *kind = Panel_Kind;
  const tool_frame::Metrics m = interface_metrics::Read();
  return (List_Height(m) + m.space + m.title_big + 2) & 0xFFFF;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Create(Win_Handle window, int width, int height) {
  P.Title(window, width, height, pick_texts::Title, tool_frame::Colour_2D, tool_frame::Colour_2D_Shade);
  return 1;
}

// Without a window only the metrics are read again, and the layout is redone for the window P
// already has; if there is none the answer is 0.
VORLAN_PLUGIN_ENTRY int Ctrl_Resize(Win_Handle window, int width, int height) {
  if (window != nullptr)
    P.Title(window, width, height, pick_texts::Title, tool_frame::Colour_2D, tool_frame::Colour_2D_Shade);
  else
    P.Metrics_Again();
  if (!Ready()) return 0;
  Layout();
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Open(int) {
  P.open = 1;
  // P.open has to be 1 by now, or the update would return at once and leave the list as it was.
  return Ctrl_Update(UPDATE_TREE_2D.bits | UPDATE_SELECTION.bits);
}

VORLAN_TOOL_PANEL_STATE_ENTRIES(P)

VORLAN_PLUGIN_ENTRY int Ctrl_Draw(Win_Handle) {
  if (!Ready() || !P.Visible()) return 1;
  P.title.Draw();
  List.Draw();
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Click(Win_Handle, int flags, int x, int y) {
  if (Flag_Trace > 3) Error_Fct(hwnd, Level_Trace_3, pick_texts::Trace_Click, static_cast<unsigned>(flags), x, y);
  if (Ready()) (void)List.Click(flags, x, y, Keys());
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Motion(Win_Handle, int flags, int x, int y) {
  if (Flag_Trace > 3) Error_Fct(hwnd, Level_Trace_3, pick_texts::Trace_Motion, static_cast<unsigned>(flags), x, y);
  if (!Ready()) return 0;
  // Set before the hit test, so Ctrl_Leave does its work even if the pointer crossed the panel
  // without touching the list.
  P.inside = 1;
  if (Inner.Select(tool_frame::Motion_Event(flags)) == 0) return 0;
  return List.Motion(flags, x, y);
}

VORLAN_PLUGIN_ENTRY int Ctrl_Scroll(Win_Handle, int clicks, int x, int y) {
  if (Flag_Trace > 3) Error_Fct(hwnd, Level_Trace_3, pick_texts::Trace_Scroll, clicks);
  if (!Ready() || Inner.Select(Mouse_Hit_Test) == 0) return 0;
  (void)List.Scroll(clicks, x, y);
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Leave() {
  if (!Ready() || !P.Visible() || P.inside == 0) return 1;
  P.inside = 0;
  List.Leave();
  return Shown(1);
}

VORLAN_PLUGIN_ENTRY int Ctrl_Help(Win_Handle, int, int, int) {
  (void)Fct_Help(pick_texts::Help_Topic, nullptr);
  return 1;
}

VORLAN_PLUGIN_ENTRY std::uint64_t Update_Register() { return Listens; }

VORLAN_PLUGIN_ENTRY int Update_A(std::uint64_t word) { return Ctrl_Update(word); }
