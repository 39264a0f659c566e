// The gamma tool: owns the display gamma of the 2D windows and the two
// tables the host loads into OpenGL's pixel maps when it prepares a 2D
// window. The tables follow every change of $GAMMA_CUR, whether or not the
// panel is open, so that a gamma set by the configuration at start is in
// force at the first 2D draw. The panel sets the gamma with a valuator over
// a test picture whose middle band matches the fine checkerboard around it
// when the gamma suits the screen.
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/model/broadcast.h"
#include "core/model/change_words.h"
#include "core/services/help_pages.h"
#include "core/services/script_checks.h"
#include "platform/os/os_export.h"
#include "plugin_api/names/system_ui_names.h"
#include "plugin_api/names/tool_tone2d_names.h"
#include "plugins/common/module_entries.h"
#include "plugins/common/module_words.h"
#include "plugins/tools/common/tool_frame.h"
#include "plugins/tools/tool_tone2d/gamma_tables.h"
#include "plugins/tools/tool_tone2d/gamma_texts.h"
#include "support/utilcore/messages.h"
#include "widgets/boxes.h"
#include "widgets/valuators.h"

namespace {

using module_words::Sub_Is;

// Passed out through Update_Register. Words that arrive for it reach Ctrl_Update by way of
// Update_A.
constexpr std::uint64_t Listens = UPDATE_PANELS.bits;  // global refresh only
// Ctrl_Update refills the tables only when every bit of this word is present. A word with just
// some of them refreshes the open panel and leaves the tables as they are.
constexpr std::uint64_t Word_Values = UPDATE_MODULE_OWN.bits | 0x80;
constexpr Redraw_Word Redraw_Gamma = REDRAW_2D_FRAMES;
constexpr std::uint16_t Entries = 256;

// At 1.0 both tables are the same straight ramp, and Script_Save treats exactly this value as
// nothing to save.
float Gamma_Cur = 1.0f;
float* Gamma_Pt = nullptr;
float* Gamma_Alpha = nullptr;
// Handed to Fill as the entry count. Both tables are allocated with Entries floats, so it must not
// go above 256.
std::uint16_t Gamma_Nb = Entries;

// Declared ahead because kCallbacks takes its address, while the body needs Ctrl_Update, which
// comes later.
int Variable_Update_Gamma();

const module_words::Var_Entry kVars[] = {
    {var_names::GAMMA_CUR, &Gamma_Cur, 0x80, 1},
    {var_names::GAMMA_PT, &Gamma_Pt, 0x4080, Entries},
    {var_names::GAMMA_ALPHA, &Gamma_Alpha, 0x4080, Entries},
    {var_names::GAMMA_NB, &Gamma_Nb, 0x8022, 1},
};
// Runs parallel to kVars by index, so a row added or moved there needs the same change here. Only
// the gamma itself has a callback.
const Var_Callback kCallbacks[] = {Variable_Update_Gamma, nullptr, nullptr, nullptr};
constexpr int kVar_Nb = sizeof kVars / sizeof kVars[0];
char* Var_Names[kVar_Nb];

constexpr int Panel_Kind = 0x550;
constexpr std::uint32_t Valuator_Flags = 0x9000000;
constexpr std::uint32_t Picture_Background = 0xAAAAAA;

// The panel: the valuator and the test picture (its pixels are the box's).
struct Widgets {
  Valuators gamma;
  Boxs picture;
  // Null until Layout first runs; Checkerboard and Band both return at once on null.
  std::uint32_t* pixels = nullptr;
};
tool_frame::Panel P;
Widgets W;

bool Ready() { return P.window != nullptr; }

int Size(const char* name, int fallback) { return interface_metrics::Size(name, fallback); }

// Init is repeated after each change of the pixels, even while the panel is hidden; only the
// drawing depends on visibility.
void Draw_Picture() {
  W.picture.Init(P.window);
  if (P.Visible()) W.picture.Draw();
}

// Stacks the valuator under the title and the picture under the valuator. Ctrl_Resize calls it
// after the title has its new size, since the positions here start from P.title and P.metrics.
void Layout() {
  const tool_frame::Metrics& m = P.metrics;
  const tool_frame::Row row = tool_frame::Inner_Row(P);
  Valuators& v = W.gamma;
  const int y = P.title.Y + m.space;
  tool_frame::Place(v, row.x, y, row.w, Size(var_names::INTERFACE_VAL_DIM_BIG, VAL_DIM));
  tool_frame::Tool_Font(v, m, 1);
  (void)v.Set_Name("%s", gamma_texts::Valuator);
  v.Range_Start = gamma_tables::Min;
  v.Range_End = gamma_tables::Max;
  v.Step = 0.0f;  // the kit's fiftieth of the range, on the log scale
  v.Format = gamma_texts::Format;
  v.Flags = Valuator_Flags;
  v.Number_W = static_cast<short>(Size(var_names::INTERFACE_NUM_SML, NUM_DIM));
  v.Border = static_cast<short>(m.border + 2);
  // Taken from the gamma in force, so a panel laid out again shows the current value and not the
  // range's start.
  v.Value = Gamma_Cur;
  v.Init(P.window);
  const int h = Size(var_names::INTERFACE_LIST_DIM_BIG, m.list_big);
  tool_frame::Place(W.picture, row.x, y + v.H + m.space, row.w, h);
  W.picture.Border = static_cast<short>(m.border);
  W.picture.Set_Color(Picture_Background);
  // Asked for after Place, as the picture's W and H are used with these pixels from here on.
  W.pixels = tool_frame::Picture_Pixels(W.picture);
  // The checkerboard covers the whole picture and must go first; the band then overwrites only the
  // middle columns.
  gamma_tables::Checkerboard(W.picture.W, W.picture.H, W.pixels);
  gamma_tables::Band(Gamma_Cur, W.picture.W, W.picture.H, W.pixels);
  Draw_Picture();
}

int Ctrl_Update(std::uint64_t word) {
  // Stands before the test for an open panel, so that the tables follow the gamma while the panel
  // is closed.
  if ((word & Word_Values) == Word_Values) gamma_tables::Fill(Gamma_Cur, Gamma_Pt, Gamma_Alpha, Gamma_Nb);
  if (P.open == 0) return 1;
  if (Flag_Trace > 3) Error_Fct(hwnd, Level_Trace_3, gamma_texts::Trace_Update, static_cast<unsigned long long>(word));
  if (!Ready()) return 1;
  // Brings the valuator back to the clamped gamma, whichever path changed it: panel, script or
  // variable.
  W.gamma.Value = Gamma_Cur;
  if (P.Visible()) W.gamma.Adjust();
  // The checkerboard does not depend on the gamma, so only the band is painted again.
  gamma_tables::Band(Gamma_Cur, W.picture.W, W.picture.H, W.pixels);
  Draw_Picture();
  tool_frame::Show_Drawn(P);
  return 1;
}

// The valuator's value becomes the gamma.
void Take_Valuator() {
  // Nothing here redraws the 2D windows. For a click or a drag that waits until the release in
  // Ctrl_Click, so the windows are not redrawn at every step of the drag.
  Gamma_Cur = gamma_tables::Clamp(W.gamma.Value);
  (void)Ctrl_Update(Word_Values);
}

// Runs once the new value is already in Gamma_Cur, which is why it clamps the variable in place: a
// 5.0 becomes 3.0 before the tables are filled. There is no release to wait for as with a drag, so
// the redraw is requested at once.
int Variable_Update_Gamma() {
  Error_Fct(hwnd, Level_Trace_7, "%s", gamma_texts::Trace_Variable);
  Gamma_Cur = gamma_tables::Clamp(Gamma_Cur);
  (void)Ctrl_Update(Word_Values);
  (void)Fct_Redraw(Redraw_Gamma, nullptr, nullptr, nullptr);
  return 1;
}

// Returns a zeroed table that the caller owns, or null after reporting the failure under the given
// name.
float* Table(const char* name) {
  auto* t = static_cast<float*>(std::calloc(Entries, sizeof(float)));
  if (t == nullptr) Error_Fct(hwnd, Level_Error, gamma_texts::Memory, __LINE__, gamma_texts::Memory_Source, name,
                              int(Entries), int(sizeof(float)));
  return t;
}

}  // namespace

VORLAN_MODULE_TEXT_ENTRIES(gamma_texts)

VORLAN_PLUGIN_ENTRY int Init() {
  Error_Fct(hwnd, Level_Trace, gamma_texts::Trace_Init);
  Gamma_Pt = Table(gamma_texts::Table_Colour);
  if (Gamma_Pt == nullptr) return 0;
  Gamma_Alpha = Table(gamma_texts::Table_Alpha);
  // The tool starts with both tables or with neither, so the first one is given back when the
  // second fails.
  if (Gamma_Alpha == nullptr) {
    std::free(Gamma_Pt);
    Gamma_Pt = nullptr;
    return 0;
  }
  (void)Ctrl_Update(Word_Values);
  return 1;
}

VORLAN_PLUGIN_ENTRY int Exit() {
  Error_Fct(hwnd, Level_Trace, gamma_texts::Trace_Exit);
  std::free(Gamma_Pt);
  std::free(Gamma_Alpha);
  // Null pointers make Fill return without writing if an update still comes after the exit.
  Gamma_Pt = Gamma_Alpha = nullptr;
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Register(int* kind) {
  if (kind != nullptr) *kind = Panel_Kind;
  // Read afresh because the panel may not have been laid out yet. The sum below mirrors the
  // stacking in Layout (title, gap, valuator, gap, picture), so a change there needs the same
  // change here.
  const tool_frame::Metrics m = interface_metrics::Read();
  return (2 * m.space + m.title_big + Size(var_names::INTERFACE_VAL_DIM_BIG, VAL_DIM) +
          Size(var_names::INTERFACE_LIST_DIM_BIG, m.list_big) + 2) &
         0xFFFF;
}

// Sets up the title only; the widgets get their places in Ctrl_Resize.
VORLAN_PLUGIN_ENTRY int Ctrl_Create(Win_Handle window, int width, int height) {
  P.Title(window, width, height, gamma_texts::Title, tool_frame::Colour_2D, tool_frame::Colour_2D_Shade);
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Resize(Win_Handle window, int width, int height) {
  if (!P.Resize_Title(window, width, height, gamma_texts::Title, tool_frame::Colour_2D, tool_frame::Colour_2D_Shade))
    return 0;
  Layout();
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Draw(Win_Handle) {
  if (!P.Visible()) return 1;
  P.title.Draw();
  W.picture.Draw();
  W.gamma.Draw();
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Open(int) {
  // Must be set before the update, which otherwise returns early. While the panel was closed the
  // valuator and the band were not refreshed, and this call catches them up.
  P.open = 1;
  return Ctrl_Update(Word_Values);
}

VORLAN_TOOL_PANEL_STATE_ENTRIES(P)

VORLAN_PLUGIN_ENTRY int Ctrl_Click(Win_Handle, int flags, int, int) {
  if (!Ready()) return 1;
  if ((flags & Mouse_Flag_Down) == 0) {
    // The release ends a drag on the valuator (its latch with it); the 2D
    // windows take the new gamma then.
    W.gamma.Deselect();
    // A release with no change before it, such as a click beside the valuator, causes no redraw.
    if (P.changed != 0) {
      P.changed = 0;
      (void)Fct_Redraw(Redraw_Gamma, nullptr, nullptr, nullptr);
    }
    return 1;
  }
  if (W.gamma.Select(flags) != 0) {
    W.gamma.Value = W.gamma.Read();
    W.gamma.Adjust();
    // Notes that a redraw is owed; the release pays it and clears the mark.
    P.changed = 1;
    Take_Valuator();
  }
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Motion(Win_Handle, int flags, int, int) {
  // Set before the test for a window; Ctrl_Leave does nothing unless it finds this mark.
  P.inside = 1;
  if (!Ready()) return 1;
  const int event = tool_frame::Motion_Event(flags);
  // Select sees every motion event, but only a drag may change the value; plain movement over the
  // valuator leaves the gamma alone.
  if (W.gamma.Select(event) != 0 && event == Mouse_Drag) {
    W.gamma.Value = W.gamma.Read();
    P.changed = 1;
    Take_Valuator();
  }
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Scroll(Win_Handle, int clicks, int, int) {
  // The wheel acts only while the pointer is over the valuator.
  if (!Ready() || W.gamma.Select(Mouse_Hit_Test) == 0) return 1;
  (void)W.gamma.Scroll(-clicks);
  Take_Valuator();
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Leave() {
  if (!P.Visible() || P.inside == 0) return 1;
  P.inside = 0;
  W.gamma.Deselect();
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Help(Win_Handle, int, int, int) {
  const char* anchor = nullptr;
  if (Ready()) {
    // Outside both widgets the anchor stays null and the help topic is requested without one.
    if (W.picture.Select(Mouse_Hit_Test) != 0)
      anchor = gamma_texts::Anchor_Picture;
    else if (W.gamma.Select(Mouse_Hit_Test) != 0)
      anchor = gamma_texts::Anchor_Valuator;
  }
  (void)Fct_Help(gamma_texts::Help_Topic, anchor);
  return 1;
}

VORLAN_PLUGIN_ENTRY std::uint64_t Update_Register() { return Listens; }
VORLAN_PLUGIN_ENTRY int Update_A(std::uint64_t word) { return Ctrl_Update(word); }

VORLAN_PLUGIN_ENTRY int Variable_Register(char*** names) {
  return module_words::Register(kVars, kVar_Nb, Var_Names, names);
}

VORLAN_PLUGIN_ENTRY void* Variable_Get(const char* name, int* count, Var_Type* type, Var_Callback* callback) {
  return module_words::Get(kVars, kVar_Nb, name, count, type, callback, kCallbacks);
}

VORLAN_PLUGIN_ENTRY const char* Script_Register() { return gamma_texts::Word; }

// Returns 0 for help or an unknown word, 1 when the line is done or has the wrong number of
// arguments, and -1 after reporting a bad value.
VORLAN_PLUGIN_ENTRY int Script_Parse(int nb_arg, char** args) {
  Error_Fct(hwnd, Level_Trace_3, gamma_texts::Trace_Parse, nb_arg);
  if (module_words::Is_Help(nb_arg, args)) {
    module_words::Help(gamma_texts::Help);
    return 0;
  }
  if (!Sub_Is(args[0], "set", 3)) return 0;
  if (!tool_frame::Count_Is(gamma_texts::Usage_Set, nb_arg, 2)) return 1;
  // A value that is no number used to become the smallest gamma unnoticed.
  char* end = nullptr;
  errno = 0;
  const double value = std::strtod(args[1], &end);
  // Refuses "2.2x" because the reading stops at the x, an empty argument because nothing is read,
  // and 1e999 because it overflows. strtod accepts "nan", hence the separate test; "inf" passes
  // and is clamped to 3.0.
  if (end == args[1] || *end != '\0' || errno == ERANGE || std::isnan(value)) {
    Script_Arg_Error(1, "%s is not a number", args[1]);
    return -1;
  }
  Gamma_Cur = gamma_tables::Clamp(float(value));
  (void)Ctrl_Update(Word_Values);
  return 1;
}

VORLAN_PLUGIN_ENTRY int Script_Save(FILE* file) {
  // At the default there is nothing to write, reported as -1. With a null file the caller learns
  // that there is something to save, and nothing is written.
  if (Gamma_Cur == 1.0f) return -1;
  if (file != nullptr) std::fprintf(file, gamma_texts::Save, double(Gamma_Cur));
  return 1;
}
