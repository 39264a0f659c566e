// The sculpt mode ("Edit"): the mode's entry points, its "Sculpt:" command
// and its one variable. The brush settings belong to the GPU module and
// outlast the mode; the 3D stroke and its workers are edit_thread.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/gpu_volume/cuda_vars.h"
#include "core/model/broadcast.h"
#include "core/model/model_variables.h"
#include "core/model/shared_word.h"
#include "core/services/script_checks.h"
#include "core/services/script_engine.h"
#include "core/view/vorlan_window.h"
#include "gpu/dispatch/update_dispatch.h"
#include "platform/os/os_export.h"
#include "plugin_api/names/system_gpu_names.h"
#include "plugin_api/plugin_contract.h"
#include "plugins/common/module_entries.h"
#include "plugins/common/module_words.h"
#include "plugins/modes/common/mode_frame.h"
#include "plugins/modes/mode_paint/edit_draw.h"
#include "plugins/modes/mode_paint/edit_image_2D.h"
#include "plugins/modes/mode_paint/edit_thread.h"
#include "plugins/modes/mode_paint/mode_paint_names.h"
#include "plugins/modes/mode_paint/paint_panel.h"
#include "plugins/modes/mode_paint/paint_texts.h"
#include "plugins/tools/common/tool_frame.h"
#include "support/utilcore/messages.h"

// Asks hybrid-graphics drivers for the discrete GPU.
extern "C" {
VORLAN_PLUGIN_DATA int NvOptimusEnablementCuda = 1;
}

namespace {

// The bits Update_Register hands the host. The mode's own calls to Ctrl_Update do not pass through
// this mask, so the Own parts are not listed here.
constexpr Update_Word Update_Listens = UPDATE_PANELS | UPDATE_PIPELINE_DONE | UPDATE_TREE | UPDATE_SELECTION;
constexpr Update_Word Pipeline_Done = UPDATE_PIPELINE_DONE;
constexpr Redraw_Word Draw_Bit = DRAW_3D_LAST_PASS;
constexpr Dispatch_Word New_Data_Code = DISPATCH_EDIT_NEW_DATA;
// The window class bit that sends clicks and motions to the 3D stroke handlers. A window without
// it goes to the 2D brush.
constexpr std::uint32_t Window_3D = 4;

using paint::Own;
using paint::P;

// What Window_Style_Open answered, or 0 while the mode is closed. Ctrl_Update, Ima_Click and
// Ima_Motion do nothing while it is 0. The script commands do not test it, since the brush
// settings they change outlast the mode.
std::uint32_t open_state = 0;
std::uint8_t sculpt_restore = 0;

const module_words::Var_Entry kVars[] = {{var_names::SCULPT_RESTORE, &sculpt_restore, Var_Type(0x8010), 1}};
// Has to equal the number of rows in kVars: Register and Get are passed the count apart from the
// table.
constexpr int kVar_Nb = 1;
char* Var_Names[kVar_Nb + 1];

}  // namespace

using paint::Ctrl_Update;

// Receives both the host's broadcasts, through Update_A, and the mode's own calls from scripts and
// panel. The Own bit tells them apart: a word with it goes straight to the panel, a word without
// it can start worker requests or a 3D redraw, and Panel_Refresh then ignores it.
int paint::Ctrl_Update(std::uint64_t word) {
  Error_Fct(hwnd, Level_Trace_3, paint_texts::Trace_Update, static_cast<unsigned long long>(word));
  if (open_state == 0) return 1;
  // Needs the 2D bit together with a tree or selection bit; either alone asks for nothing. The
  // dispatch code is added before the request bits are set, so a refresh woken by them can already
  // find it pending.
  if ((word & UPDATE_2D) != 0 && (word & (UPDATE_TREE | UPDATE_SELECTION)) != 0 && (word & Own) == 0) {
    (void)Fct_Cuda_Group();
    sculpt::Workers().Pending_Add(New_Data_Code);
    sculpt::Workers().Request(sculpt::Req_Labels | sculpt::Req_Grey);
  }
  if ((word & Pipeline_Done) != 0 && (word & Own) == 0) {
    (void)Fct_Redraw(REDRAW_3D_WINDOWS, nullptr, nullptr, nullptr);
    sculpt::Workers().Countdown_Rearm();
  }
  Panel_Refresh(word);
  return 1;
}

namespace {

// "inc", "dec" or a value, applied to `*v` and clamped. The edit thread
// reads the setting while a script changes it: one store of the final value.
void Step_Value(float* v, const char* how, const char* value, float lo, float hi) {
  // Text that is no number reads as 0: "inc" and "dec" then leave the value as it was, and a plain
  // set ends at `lo`.
  const float x = std::strtof(value, nullptr);
  float next = Shared_Load(v);
  if (module_words::Sub_Is(how, "inc", 3)) {
    next += x;
  } else if (module_words::Sub_Is(how, "dec", 3)) {
    next -= x;
  } else {
    next = x;
  }
  if (!(next > lo)) next = lo;  // NaN too
  // The limits apply to the result, not the step: with the radius range 1 to 50, 48 and "inc 5"
  // give 53, stored as 50. Only this final value is stored, so the edit thread cannot read the 53.
  if (next >= hi) next = hi;
  Shared_Store(v, next);
}

// Only the low byte steps. "inc" doubles through 1, 2, 4, 8 and wraps to 1; "dec" halves and wraps
// from 1 to 8. From 0, "inc" gives 1 and "dec" gives 8. Mode 16 lies outside the cycle: it is
// reached by letter, and from it "inc" gives 1 and "dec" gives 8. An unknown word leaves the mode
// unchanged.
std::uint16_t Mode_Next(std::uint16_t mode, const char* value) {
  const std::uint16_t m = mode & 0xFF;
  if (module_words::Sub_Is(value, "inc", 3)) return m > 4 ? 1 : std::uint16_t(m * 2 == 0 ? 1 : m * 2);
  if (module_words::Sub_Is(value, "dec", 3)) {
    if (m > 8) return 8;
    return m / 2 == 0 ? 8 : std::uint16_t(m / 2);
  }
  switch (value[0]) {
    case '+': return 8;
    case '-': return 4;
    case 'F': case 'f': return 2;
    case 'P': case 'p': return 16;
    case 'R': case 'r': return 1;
    default: return mode;
  }
}

}  // namespace

VORLAN_MODULE_TEXT_ENTRIES(paint_texts)
VORLAN_MODULE_SORT_ENTRY(paint_texts)
VORLAN_PLUGIN_ENTRY const char* Script_Register() { return paint_texts::Word; }

VORLAN_PLUGIN_ENTRY int Init() {
  // Each line is passed as an argument of "%s", so a percent sign in it is not read as a format.
  for (const char* line : paint_texts::Keys) (void)Script_Read_Line("%s", line);
  return 1;
}

// Joins the workers before the widgets are freed, so no thread of the mode is still running when
// the entry returns.
VORLAN_PLUGIN_ENTRY int Exit() {
  sculpt::Workers_Stop();
  paint::Panel_Free();
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Register(int* kind) {
  if (kind != nullptr) *kind = 256;
  const tool_frame::Metrics m = interface_metrics::Read();
  // Has to agree with Layout in the panel: three rows of val_mid and one of button_big, with a gap
  // below each and one above the buttons, plus the title. A row added there needs its height added
  // here.
  return 4 * m.space + 3 * m.val_mid + m.title_big + m.button_big + 2;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Open(int) {
  // Set before the first Ctrl_Update below, which returns at once while the state is 0.
  open_state = mode_frame::Window_Style_Open();
  P.open = 1;
  Error_Fct(hwnd, Level_Trace, paint_texts::Trace_Enter);
  (void)sculpt::Workers_Start();
  (void)Ctrl_Update(Own | 0x50);
  (void)Fct_Redraw(DRAW_3D_HEADSET_END, Broadcast_Target::Code(WINDOW_CODE_NONE), nullptr, nullptr);
  (void)Fct_Redraw(REDRAW_3D_WINDOWS, nullptr, nullptr, nullptr);
  return 1;
}

// The widgets stay allocated, and Ctrl_Create uses them again at the next opening; only Exit frees
// them. With the workers stopped, a stroke still under way can end but no longer edits.
VORLAN_PLUGIN_ENTRY int Ctrl_Close() {
  open_state = 0;
  P.open = 0;
  sculpt::Workers_Stop();
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Query() { return int(open_state); }

VORLAN_PLUGIN_ENTRY int Ctrl_Show() {
  // Comes before the update, because Panel_Refresh adjusts and shows widgets only while the panel
  // is visible.
  P.Show();
  (void)Ctrl_Update(Own | 0x20);
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Hide() {
  P.Hide();
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Key(Win_Handle, int, int, int) { return 0; }

VORLAN_PLUGIN_ENTRY std::uint64_t Update_Register() { return Update_Listens; }
VORLAN_PLUGIN_ENTRY int Update_A(std::uint64_t word) { return Ctrl_Update(word); }

VORLAN_PLUGIN_ENTRY int Ima_Click(Win_Handle wnd, Vorlan_Window* window, int flags, int x, int y) {
  if (Flag_Trace > 3)
    Error_Fct(hwnd, Level_Trace_3, paint_texts::Trace_Click, unsigned(reinterpret_cast<std::uintptr_t>(wnd)),
              unsigned(reinterpret_cast<std::uintptr_t>(window)), unsigned(flags), x, y);
  // Window_Is_Code has to be tested before Class_A_Get is called: the pointer may carry a window
  // code instead of the address of a window.
  if (open_state == 0 || window == nullptr || Window_Is_Code(window)) return 0;
  if ((window->Class_A_Get() & Window_3D) != 0) return sculpt::Click_3D(window, flags);
  return sculpt::Brush_2D(window, flags, x, y);
}

VORLAN_PLUGIN_ENTRY int Ima_Motion(Win_Handle, Vorlan_Window* window, int flags, int x, int y) {
  if (open_state == 0 || window == nullptr || Window_Is_Code(window)) return 0;
  if ((window->Class_A_Get() & Window_3D) != 0) return sculpt::Motion_3D(window, flags);
  // Only the bits in 0xF0 go on, so 0x13 arrives as 0x10. A move with none of them arrives as 0,
  // the value Click_3D takes for a release. Motion_3D gets the whole word and masks it itself.
  return sculpt::Brush_2D(window, flags & 0xF0, x, y);
}

VORLAN_PLUGIN_ENTRY int Ima_Scroll(Win_Handle wnd, Vorlan_Window* window, int clicks, int x, int y) {
  paint::Radius_Add(float(clicks));
  (void)Ctrl_Update(Own | paint::Own_Size);
  // Flags of 0 take the release path: in a 3D window a stroke under way ends here, and without one
  // Click_3D answers 0.
  return Ima_Click(wnd, window, 0, x, y);
}

VORLAN_PLUGIN_ENTRY int Ima_Leave() {
  sculpt::Leave();
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ima_Help(Win_Handle, Vorlan_Window*, int key, int x, int y) {
  Error_Fct(hwnd, Level_Trace, paint_texts::Trace_Help, unsigned(key), x, y);
  return 0;
}

VORLAN_PLUGIN_ENTRY std::uint64_t Draw_Register() { return Draw_Bit; }

VORLAN_PLUGIN_ENTRY int Draw(std::uint64_t bit, Vorlan_Window*, int) {
  Error_Fct(hwnd, Level_Trace_3, paint_texts::Trace_Draw, static_cast<unsigned long long>(bit));
  (void)sculpt::Draw_Brush_3D(bit, open_state != 0);
  return 1;
}

VORLAN_PLUGIN_ENTRY int Draw_Cursor(int buttons, int diameter, int, int, float zoom, float) {
  (void)sculpt::Draw_Brush_Cursor(buttons, diameter, zoom);
  return 1;
}

// Answers 1 when a subcommand was handled, and 0 for help, a failed argument check or an unknown
// word. A setting whose variable is absent is skipped, but the answer is still 1.
VORLAN_PLUGIN_ENTRY int Script_Parse(int nb_arg, char** args) {
  Error_Fct(hwnd, Level_Trace_3, paint_texts::Trace_Parse, nb_arg);
  if (module_words::Is_Help(nb_arg, args)) {
    module_words::Help(paint_texts::Help);
    return 0;
  }
  const char* sub = args[0];
  if (module_words::Sub_Is(sub, "mode", 3)) {
    if (Script_Arg_Check(paint_texts::Help_Mode, nb_arg, 2) == 0) return 0;
    const std::uint16_t* m = cuda_vars::edit_mode.Get();
    // Edit_Mode_Set replaces the whole word, so the held buttons in its high byte are cleared with
    // the change.
    sculpt::Edit_Mode_Set(Mode_Next(m != nullptr ? std::uint16_t(*m & 0xFF) : 0, args[1]));
    (void)Ctrl_Update(Own | 0x20);
    return 1;
  }
  if (module_words::Sub_Is(sub, "shape", 3)) {
    if (Script_Arg_Check(paint_texts::Usage_Shape, nb_arg, 2) == 0) return 0;
    if (std::uint8_t* s = cuda_vars::edit_shape.Get()) {
      std::uint8_t next = Shared_Load(s);
      // The shapes run from 1 to 3 and wrap: "inc" takes 3 to 1, "dec" takes 1 to 3. "dec" has to
      // be tested before the single letters, or its "d" would select shape 2. An unknown word
      // stores the old shape again.
      if (module_words::Sub_Is(args[1], "inc", 3)) {
        next = next >= 3 ? 1 : std::uint8_t(next + 1);
      } else if (module_words::Sub_Is(args[1], "dec", 3)) {
        next = next <= 1 ? 3 : std::uint8_t(next - 1);
      } else if (args[1][0] == 'C' || args[1][0] == 'c') {
        next = 3;
      } else if (args[1][0] == 'D' || args[1][0] == 'd') {
        next = 2;
      } else if (args[1][0] == 'S' || args[1][0] == 's') {
        next = 1;
      }
      Shared_Store(s, next);
    }
    (void)Ctrl_Update(Own | 0x28);
    return 1;
  }
  if (module_words::Sub_Is(sub, "radius", 3)) {
    if (Script_Arg_Check(paint_texts::Usage_Radius, nb_arg, 3) == 0) return 0;
    // The number is read from the third argument even for a plain set: when the second is neither
    // "inc" nor "dec", the third becomes the radius. The 3D windows are redrawn because the brush
    // sphere shows the radius.
    if (float* r = cuda_vars::edit_radius.Get()) Step_Value(r, args[1], args[2], 1.0f, 50.0f);
    (void)Ctrl_Update(Own | 0x40);
    (void)Fct_Redraw(REDRAW_3D_WINDOWS, nullptr, nullptr, nullptr);
    return 1;
  }
  if (module_words::Sub_Is(sub, "pressure", 3)) {
    if (Script_Arg_Check(paint_texts::Usage_Pressure, nb_arg, 3) == 0) return 0;
    if (float* p = cuda_vars::edit_pressure.Get()) Step_Value(p, args[1], args[2], 0.1f, 1.0f);
    (void)Ctrl_Update(Own | 0x80);
    return 1;
  }
  if (module_words::Sub_Is(sub, "gli_factor", 3)) {
    if (Script_Arg_Check(paint_texts::Help_Gli, nb_arg, 2) == 0) return 0;
    // Stored as given, without limits. No panel update follows, since no widget shows this
    // setting.
    if (float* s = cuda_vars::edit_speed.Get()) Shared_Store(s, std::strtof(args[1], nullptr));
    return 1;
  }
  return 0;
}

VORLAN_PLUGIN_ENTRY int Variable_Register(char*** names) {
  return module_words::Register(kVars, kVar_Nb, Var_Names, names);
}

// Searches the table that Variable_Register announced, so the names handed out there are the ones
// found here.
VORLAN_PLUGIN_ENTRY void* Variable_Get(const char* name, int* count, Var_Type* type, Var_Callback* callback) {
  if (Flag_Trace > 7) Error_Fct(hwnd, Level_Trace_7, paint_texts::Trace_Variable, name);
  return module_words::Get(kVars, kVar_Nb, name, count, type, callback);
}
