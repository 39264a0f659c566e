// The threshold mode ("Threshold"): one valuator that sets the grey level
// at which the pipeline's threshold stage labels the GPU volume, in the
// data's own units (rescale slope and intercept of the group's first frame),
// its "Threshold:" command and the two variables the stage reads. Every
// change thresholds the volume again, open or not.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "core/gpu_volume/cuda_db.h"
#include "core/gpu_volume/cuda_vars.h"
#include "core/model/broadcast.h"
#include "core/model/change_words.h"
#include "core/model/module_variables.h"
#include "core/model/shared_word.h"
#include "core/services/script_engine.h"
#include "core/view/vorlan_window.h"
#include "gpu/dispatch/update_dispatch.h"
#include "platform/os/os_export.h"
#include "plugin_api/names/mode_threshold_names.h"
#include "plugin_api/names/system_gpu_names.h"
#include "plugin_api/plugin_contract.h"
#include "plugins/common/module_entries.h"
#include "plugins/common/module_words.h"
#include "plugins/common/panel_keys.h"
#include "plugins/modes/common/mode_frame.h"
#include "plugins/modes/common/mode_group.h"
#include "plugins/modes/common/mode_slider.h"
#include "plugins/modes/mode_cutoff/cutoff_texts.h"
#include "plugins/tools/common/tool_frame.h"
#include "support/utilcore/messages.h"

namespace {

constexpr std::uint64_t Own = UPDATE_MODULE_OWN.bits;
constexpr std::uint64_t Show_Lock = 0x80, Apply = 0x40, Threshold_Now = 0x20;
constexpr Dispatch_Word Threshold_Code =
    CUDA_UPDATE_REDRAW | CUDA_UPDATE_CARRIED | CUDA_UPDATE_COLOR | CUDA_UPDATE_SHELL | CUDA_UPDATE_CLIP_GLI | CUDA_UPDATE_THRESHOLD;
constexpr Dispatch_Word New_Data_Code = DISPATCH_NEW_DATA;
constexpr Update_Word Update_Listens = UPDATE_TREE | UPDATE_SELECTION;
constexpr float Default_Value = 45.0f;

float threshold_value = Default_Value;
std::uint8_t threshold_flip = 0;

const mode_slider::Texts kTexts{cutoff_texts::Title, cutoff_texts::Slider, cutoff_texts::Locked, cutoff_texts::Help,
                                cutoff_texts::Save_Value, cutoff_texts::Save_Lock,
                                cutoff_texts::Help_Topic, cutoff_texts::Help_Anchor};
mode_slider::Slider_Panel S(kTexts);


int Ctrl_Update(std::uint64_t word);

int Value_Changed() { return Ctrl_Update(Own | Threshold_Now); }

const module_words::Var_Entry kVars[] = {
    {var_names::THRESHOLD_VALUE, &threshold_value, Var_Float, 1},
    {var_names::THRESHOLD_FLIP, &threshold_flip, Var_Type(Var_Unsigned | Var_Char), 1},
};
const Var_Callback kCallbacks[] = {Value_Changed, Value_Changed};
constexpr int kVar_Nb = 2;
char* Var_Names[kVar_Nb];

using Units = mode_group::Units;

Units Group_Units() {
  Vorlan_2D** g = cuda_vars::group.Get();
  return mode_group::Units_Of(g != nullptr ? *g : nullptr);
}

// The load stage writes the range while this panel may be read in a
// broadcast: whole-word reads, without the GPU lock (see shared_word.h).
float Wrk_Min() {
  const float* v = cuda_vars::wrk_min.Get();
  return v != nullptr ? Shared_Load(v) : 0.0f;
}
float Wrk_Max() {
  const float* v = cuda_vars::wrk_max.Get();
  return v != nullptr ? Shared_Load(v) : 0.0f;
}

// The valuator's range in shown units: the data's, one past the top.
void Range_From_Data() {
  S.val.Range_Start = Wrk_Min();
  S.val.Range_End = Wrk_Max() + 1.0f;
}

// The display format at layout and on new data (two rules, kept apart).
void Format_At_Layout() {
  const float span = Wrk_Max() - Wrk_Min();
  const bool wide = span > 60000.0f || span < 100.0f;
  S.val.Format = wide ? "%10.3g" : "%.0f";
  S.val.Number_W = static_cast<short>((wide ? 2 : 1) * S.P.metrics.num_big);
}

void Format_On_New_Data() {
  const float lo = Wrk_Min(), hi = Wrk_Max();
  int width = 1;
  if (std::fabs(hi - lo) < 100.0f) {
    S.val.Format = "%10.3g";
    width = 2;
  } else {
    S.val.Format = "%.0f";
    if (std::fabs(lo) > 10000.0f || std::fabs(hi) > 10000.0f) width = 2;
  }
  S.val.Number_W = static_cast<short>(width * S.P.metrics.num_big);
}

float Clamp(float v, float lo, float hi) {
  if (!(v >= lo)) return lo;  // NaN too
  return v > hi ? hi : v;
}

// The data's range in stored units: inc and dec stay inside what the
// valuator can show.
void Stored_Range(float* lo, float* hi) {
  const Units u = Group_Units();
  const float a = u.Stored(Wrk_Min()), b = u.Stored(Wrk_Max() + 1.0f);
  *lo = a < b ? a : b;
  *hi = a < b ? b : a;
}

// A new shown value from the panel: clamped, stored back and thresholded;
// without a group only the valuator moves.
void Panel_Value(float shown) {
  Range_From_Data();
  S.val.Value = Clamp(shown, S.val.Range_Start, S.val.Range_End);
  S.val.Adjust();
  const Units u = Group_Units();
  if (!u.present) return;
  threshold_value = u.Stored(S.val.Value);
  (void)Ctrl_Update(Own | Threshold_Now);
}

int Ctrl_Update(std::uint64_t word) {
  const bool own = (word & Own) != 0;
  if (!own && (word & UPDATE_SELECTION) != 0 && (word & UPDATE_2D) != 0) {
    Range_From_Data();
    Format_On_New_Data();
    S.Refresh();
    if (S.P.Visible()) S.Draw();
  }
  if (own && (word & Show_Lock) != 0) {
    S.Show_Lock();
    S.Refresh();
  }
  if (own && (word & Apply) != 0) {
    const Units u = Group_Units();
    if (!u.present) return 1;
    Range_From_Data();
    S.val.Value = Clamp(u.Shown(threshold_value), S.val.Range_Start, S.val.Range_End);
    threshold_value = u.Stored(S.val.Value);
    S.Refresh();
    word |= Threshold_Now;
  }
  if (own && (word & Threshold_Now) != 0) {
    Cuda_Wrk_Reset(nullptr);
    (void)Fct_Cuda_Dispatch(Threshold_Code);
    // Every frame's labels and their display, the GPU slice frames' too:
    // the frames of the whole tree (object code 0), not none of them; and
    // their drawing, which the pipeline's redraw (3D windows only) leaves
    // out, so the slice windows show the new labels at once.
    (void)Fct_Update(UPDATE_FRAME_TAGS, Broadcast_Target::None(), Broadcast_Target::All(), nullptr);
    (void)Fct_Redraw(REDRAW_FRAME_IMAGES, Broadcast_Target::All(), Broadcast_Target::All(), nullptr);
  }
  if (S.open_state == 0) return 1;
  if (!own && (word & (UPDATE_TREE | UPDATE_SELECTION)) != 0 && (word & UPDATE_2D) != 0) {
    (void)Fct_Cuda_Group();
    (void)Fct_Cuda_Dispatch(New_Data_Code);
  }
  if (Flag_Trace > 3) Error_Fct(hwnd, Level_Trace_3, cutoff_texts::Trace_Update, static_cast<unsigned long long>(word));
  return 1;
}

// The shown value the panel steps from: the variable's, which a script may
// have changed since the valuator last showed it.
float Shown_Now() { return Group_Units().Shown(threshold_value); }

void Wheel(int clicks) {
  if (S.locked != 0) return;
  Panel_Value(Shown_Now() - float(clicks) * float(panel_keys::Wheel_Step()));
}

// The valuator's reading after a press or a drag on it.
void Slider_Read() {
  if (S.locked != 0) return;
  Panel_Value(S.val.Read());
}

// A panel key's step, added to the shown value itself.
void Key_Step(int n) { Panel_Value(Shown_Now() + float(n)); }

void Lock_Shown() { (void)Ctrl_Update(Own | Show_Lock); }

}  // namespace

VORLAN_MODULE_TEXT_ENTRIES(cutoff_texts)
VORLAN_MODULE_SORT_ENTRY(cutoff_texts)
VORLAN_PLUGIN_ENTRY const char* Script_Register() { return cutoff_texts::Word; }

VORLAN_PLUGIN_ENTRY int Init() {
  Error_Fct(hwnd, Level_Trace, "%s", cutoff_texts::Trace_Init);
  for (const char* line : cutoff_texts::Keys) (void)Script_Read_Line("%s", line);
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Create(Win_Handle window, int width, int height) {
  S.Create(window, width, height);
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Resize(Win_Handle window, int width, int height) {
  S.Resize(window, width, height);
  Range_From_Data();
  Format_At_Layout();
  S.Refresh();
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Scroll(Win_Handle, int clicks, int, int) {
  if (!S.Over_Slider()) return 0;
  Wheel(clicks);
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Open(int) {
  S.open_state = mode_frame::Window_Style_Open();
  S.P.open = 1;
  Error_Fct(hwnd, Level_Trace, "%s", cutoff_texts::Trace_Enter);
  (void)Ctrl_Update(Own | Show_Lock | Apply);
  (void)Fct_Redraw(DRAW_3D_HEADSET_END, Broadcast_Target::None(), Broadcast_Target::None(), nullptr);
  return 1;
}

VORLAN_SLIDER_MODE_ENTRIES(S, Slider_Read, Key_Step, Lock_Shown)

VORLAN_PLUGIN_ENTRY std::uint64_t Update_Register() { return Update_Listens; }
VORLAN_PLUGIN_ENTRY int Update_A(std::uint64_t word) { return Ctrl_Update(word); }

VORLAN_PLUGIN_ENTRY int Ima_Scroll(Win_Handle wnd, Vorlan_Window* window, int clicks, int, int) {
  if (Flag_Trace > 3)
    Error_Fct(hwnd, Level_Trace_3, cutoff_texts::Trace_Scroll, unsigned(reinterpret_cast<std::uintptr_t>(wnd)),
              unsigned(reinterpret_cast<std::uintptr_t>(window)), clicks);
  Wheel(clicks);
  return 1;
}

VORLAN_PLUGIN_ENTRY int Script_Parse(int nb_arg, char** args) {
  if (Flag_Trace > 3) Error_Fct(hwnd, Level_Trace_3, cutoff_texts::Trace_Parse, nb_arg);
  const mode_slider::Slider_Panel::Line line = S.Parse(nb_arg, args, Lock_Shown);
  if (line.done) return line.result;
  const float x = line.x;
  if (line.sub == mode_slider::Sub::Value) {
    threshold_value = x;
  } else {
    // Steps stay inside the data's range (a CT threshold lies far above
    // 1024 once the intercept is taken off). Without a group there is no
    // data yet (the GPU volume of a start-up script's series is built after
    // the script): the range variables still hold the GPU module's
    // defaults, and the step is taken as it is.
    threshold_value += line.sub == mode_slider::Sub::Inc ? x : -x;
    if (Group_Units().present) {
      float lo = 0.0f, hi = 0.0f;
      Stored_Range(&lo, &hi);
      threshold_value = Clamp(threshold_value, lo, hi);
    }
  }
  (void)Ctrl_Update(Own | Apply);
  return 1;
}

VORLAN_PLUGIN_ENTRY int Script_Save(std::FILE* file) { return S.Save(file, threshold_value != Default_Value, threshold_value); }

VORLAN_PLUGIN_ENTRY int Variable_Register(char*** names) {
  return module_words::Register(kVars, kVar_Nb, Var_Names, names);
}

VORLAN_PLUGIN_ENTRY void* Variable_Get(const char* name, int* count, Var_Type* type, Var_Callback* callback) {
  if (Flag_Trace > 7) Error_Fct(hwnd, Level_Trace_7, cutoff_texts::Trace_Variable, name);
  return module_words::Get(kVars, kVar_Nb, name, count, type, callback, kCallbacks);
}
