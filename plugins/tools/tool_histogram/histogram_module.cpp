// The histogram tool: the histogram panel of the toolbox (Tool_Histo) in
// the tool window, showing the grey levels of the selected frames of the
// current window, with its "Blow" button to the enlarged window. The
// "Histogram:" command sets the plot's scale (kept in the state script),
// writes the table file, fits the peaks and opens the enlarged window, so a
// script reaches all of it without the panel.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "core/model/change_words.h"
#include "core/services/help_pages.h"
#include "panels/toolbox/histo_blow.h"
#include "panels/toolbox/tool_histo.h"
#include "platform/os/os_export.h"
#include "plugin_api/names/system_ui_names.h"
#include "plugin_api/plugin_contract.h"
#include "plugins/common/module_entries.h"
#include "plugins/common/module_words.h"
#include "plugins/tools/common/tool_frame.h"
#include "plugins/tools/tool_histogram/histogram_texts.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/strings.h"

namespace {

using module_words::Sub_Is;

// Hosts one histogram object in a tool window: the frame P supplies title, metrics and visibility,
// and Panel computes and draws. Layout, mouse and update calls are passed on to Panel, and script
// commands act on the same object, so both routes share its scale and histogram. Updates are
// dropped until Ctrl_Open has set P.open, while the write, fit and blow commands work before that
// by computing a histogram on demand.
constexpr int Panel_Kind = 0x580;
// Also the value that Script_Save compares with to decide whether a line is needed.
constexpr float Scale_Default = 1.0f;
constexpr float Scale_Min = 0.001f;
// New data, grey data, the repaint words, the frame under the mouse, the
// grey-level settings and the global refresh: what the panel reacts to.
constexpr std::uint64_t Listens =
    (UPDATE_2D | UPDATE_SELECTION | UPDATE_DATA_GLI | UPDATE_TAG_CUR | UPDATE_FRAME_OVER | UPDATE_UNSENT_31 |
     UPDATE_TAG_COLOURS | UPDATE_GREY_SETTINGS | UPDATE_PANELS)
        .bits;

tool_frame::Panel P;
Tool_Histo Panel;

bool Ready() { return P.window != nullptr; }

// Used both for the height that Ctrl_Register asks for and for the area that Layout fills, so the
// two agree.
int Plot_Height(const tool_frame::Metrics& m) { return 3 * m.list_big; }

// Translates the frame's metrics into the form the histogram panel takes. The cursor size is
// looked up by name, with CURSEUR as its fallback; the other fields come from m.
Histo_Metrics Metrics_Of(const tool_frame::Metrics& m) {
  Histo_Metrics h;
  h.cursor = interface_metrics::Size(var_names::INTERFACE_CURSOR_DIM, CURSEUR);
  h.space = m.space;
  h.button_big = m.button_big;
  h.border = m.border;
  h.title_font = m.title_font;
  h.title_weight = m.title_weight;
  h.title_scale = m.title_scale;
  h.tool_font = m.tool_font;
  h.tool_weight = m.tool_weight;
  h.tool_scale = m.tool_scale;
  return h;
}

// The local box only carries position, font, colour and window to Panel.Resize. With a title 300
// wide and a space of 4, the plot area starts 4 pixels in and is 292 wide.
void Layout() {
  const tool_frame::Metrics& m = P.metrics;
  Boxs area;
  tool_frame::Place(area, P.title.X + m.space, P.title.Y + m.space, P.title.W - 2 * m.space, Plot_Height(m));
  tool_frame::Tool_Font(area, m);
  area.Border = static_cast<short>(m.border);
  area.Color = P.title.Color;
  area.Window = P.window;
  (void)Panel.Resize(area, Metrics_Of(m));
}

// A histogram for the commands that need one: the one shown, or a new one.
bool Have_Histogram() { return Panel.Histogram() != nullptr || Panel.Compute() != 0; }

int Ctrl_Update(std::uint64_t word) {
  // A closed panel does not follow data changes; Ctrl_Open computes afresh when it is opened.
  if (P.open == 0) return 1;
  if (Flag_Trace > 3)
    Error_Fct(hwnd, Level_Trace_3, histogram_texts::Trace_Update, static_cast<unsigned long long>(word));
  (void)Panel.Update(word);
  tool_frame::Show_Drawn(P);
  return 1;
}

// Gives -1 for a value it refuses and 1 otherwise, also when the argument count is wrong.
int Sub_Scale(int nb_arg, char** args) {
  if (!tool_frame::Count_Is(histogram_texts::Usage_Scale, nb_arg, 2)) return 1;
  char* end = nullptr;
  const double value = std::strtod(args[1], &end);
  // An unmoved end pointer means no number was read, and a character left over refuses text such
  // as "0.5x". The isfinite test is needed for NaN, which would pass both range comparisons.
  if (end == args[1] || *end != '\0' || !std::isfinite(value) || value < Scale_Min || value > 1.0) {
    Error_Fct(hwnd, Level_Warning, histogram_texts::Bad_Scale, args[1]);
    return -1;
  }
  // Stored even while the panel is hidden, so a script can set the scale before the panel is
  // shown; only the repaint depends on visibility.
  Panel.scale.Value = float(value);
  if (P.Visible()) {
    Panel.scale.Adjust();
    (void)Panel.Paint();
    tool_frame::Show_Drawn(P);
  }
  return 1;
}

}  // namespace

VORLAN_MODULE_TEXT_ENTRIES(histogram_texts)

VORLAN_PLUGIN_ENTRY int Init() {
  Error_Fct(hwnd, Level_Trace, "%s", histogram_texts::Trace_Init);
  return 1;
}

VORLAN_PLUGIN_ENTRY int Exit() {
  Error_Fct(hwnd, Level_Trace, "%s", histogram_texts::Trace_Exit);
  // The enlarged window was opened with the address of Panel, so it is closed when the module
  // ends.
  Histo_Blow_Close();
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Register(int* kind) {
  if (kind != nullptr) *kind = Panel_Kind;
  const tool_frame::Metrics m = interface_metrics::Read();
  // Plot, title and two spaces plus 2 pixels, cut to 16 bits.
  return (Plot_Height(m) + 2 * m.space + m.title_big + 2) & 0xFFFF;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Create(Win_Handle window, int width, int height) {
  P.Title(window, width, height, histogram_texts::Title, tool_frame::Colour_2D, tool_frame::Colour_2D_Shade);
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Resize(Win_Handle window, int width, int height) {
  if (!P.Resize_Title(window, width, height, histogram_texts::Title, tool_frame::Colour_2D,
                      tool_frame::Colour_2D_Shade))
    return 0;
  // Follows the title's resize because the plot area is measured from the title's rectangle and
  // the frame's metrics.
  Layout();
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Open(int) {
  // Set before the computation so that later update words are no longer dropped.
  P.open = 1;
  (void)Panel.Compute();
  return 1;
}

VORLAN_TOOL_PANEL_STATE_ENTRIES(P)

VORLAN_PLUGIN_ENTRY int Ctrl_Draw(Win_Handle) {
  if (!Ready() || !P.Visible()) return 1;
  P.title.Draw();
  Panel.Draw();
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Click(Win_Handle, int flags, int x, int y) {
  if (Flag_Trace > 3) Error_Fct(hwnd, Level_Trace_3, histogram_texts::Trace_Click, unsigned(flags), x, y);
  if (!Ready()) return 0;
  (void)Panel.Click(flags);
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Motion(Win_Handle, int flags, int, int) {
  if (!Ready()) return 0;
  // Lets Ctrl_Leave act once for each visit of the mouse.
  P.inside = 1;
  return Panel.Motion(tool_frame::Motion_Event(flags));
}

VORLAN_PLUGIN_ENTRY int Ctrl_Scroll(Win_Handle, int clicks, int, int) {
  if (!Ready()) return 0;
  int x = 0, y = 0;
  // The wheel counts from the left edge of the plot frame to the right edge of the "Blow" button,
  // within the frame's height and with the edges included. No cursor position, or one outside,
  // leaves the event unhandled.
  if (Panel.frame.Cursor(&x, &y) == 0 || x < Panel.frame.X || x > Panel.blow.X + Panel.blow.W ||
      y < Panel.frame.Y || y > Panel.frame.Y + Panel.frame.H)
    return 0;
  return Panel.Scroll(clicks);
}

VORLAN_PLUGIN_ENTRY int Ctrl_Leave() {
  if (!Ready() || !P.Visible() || P.inside == 0) return 1;
  P.inside = 0;
  Panel.Leave();
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Help(Win_Handle, int, int, int) {
  (void)Fct_Help(histogram_texts::Help_Topic, nullptr);
  return 1;
}

// These are the words for which Update_A is to be called; a change that the panel should follow
// must be added to Listens.
VORLAN_PLUGIN_ENTRY std::uint64_t Update_Register() { return Listens; }

VORLAN_PLUGIN_ENTRY int Update_A(std::uint64_t word) { return Ctrl_Update(word); }

VORLAN_PLUGIN_ENTRY const char* Script_Register() { return histogram_texts::Word; }

// The sub-command is args[0], and the expected counts include it: "scale 0.5" counts 2 and "fit"
// counts 1. Help and an unknown word give 0.
VORLAN_PLUGIN_ENTRY int Script_Parse(int nb_arg, char** args) {
  Error_Fct(hwnd, Level_Trace_3, histogram_texts::Trace_Parse, nb_arg);
  if (module_words::Is_Help(nb_arg, args)) {
    module_words::Help(histogram_texts::Help);
    return 0;
  }
  if (Sub_Is(args[0], "scale", 2)) return Sub_Scale(nb_arg, args);
  if (Sub_Is(args[0], "write", 2)) {
    if (!tool_frame::Count_Is(histogram_texts::Usage_Write, nb_arg, 2)) return 1;
    (void)Have_Histogram();
    (void)Panel.Write(Str_Strip_Quotes(args[1]));  // a refusal is reported by the panel
    return 1;
  }
  if (Sub_Is(args[0], "fit", 2)) {
    if (!tool_frame::Count_Is(histogram_texts::Usage_Fit, nb_arg, 1)) return 1;
    (void)Have_Histogram();
    (void)Panel.Fit();
    // The enlarged window shows the same histogram, so it is told to plot again once the fit is
    // done.
    Histo_Blow_Post(HISTO_BLOW_REPLOT);
    return 1;
  }
  if (Sub_Is(args[0], "blow", 2)) {
    if (!tool_frame::Count_Is(histogram_texts::Usage_Blow, nb_arg, 1)) return 1;
    (void)Have_Histogram();
    (void)Histo_Blow_Open(&Panel);
    if (P.Visible()) {
      Panel.Draw();
      tool_frame::Show_Drawn(P);
    }
    return 1;
  }
  return 0;
}

// Gives -1 when the scale is at its default and there is nothing to keep. A null file only asks
// whether there is something to save, and gets 1 without any writing.
VORLAN_PLUGIN_ENTRY int Script_Save(FILE* file) {
  if (Panel.scale.Value == Scale_Default) return -1;
  if (file == nullptr) return 1;
  std::fprintf(file, histogram_texts::Save_Scale, double(Panel.scale.Value));
  return 1;
}
