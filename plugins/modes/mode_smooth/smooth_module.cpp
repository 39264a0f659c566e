// The filter mode ("Filter"): one valuator that sets the radius of the
// pipeline's grey-level filter, its "Filter:" command (the file module takes
// its own sub-commands of the same word first) and the one variable the
// filter stage reads. Every change from the panel or a command filters the
// volume again, open or not; a plain assignment to the variable is only
// clamped and announced, and the filter follows at the mode's next change.
#include <cstdint>
#include <cstdio>

#include "core/gpu_volume/cuda_db.h"
#include "core/model/broadcast.h"
#include "core/model/change_words.h"
#include "core/model/module_variables.h"
#include "core/services/script_engine.h"
#include "core/view/vorlan_window.h"
#include "gpu/dispatch/update_dispatch.h"
#include "platform/os/os_export.h"
#include "plugin_api/names/mode_filter_names.h"
#include "plugin_api/plugin_contract.h"
#include "plugins/common/module_entries.h"
#include "plugins/common/module_words.h"
#include "plugins/modes/common/mode_slider.h"
#include "plugins/modes/mode_smooth/smooth_texts.h"
#include "plugins/tools/common/tool_frame.h"
#include "support/utilcore/messages.h"

namespace {

constexpr std::uint64_t Own = UPDATE_MODULE_OWN.bits;
constexpr std::uint64_t Show_Lock = 0x80, Apply = 0x40, Filter_Now = 0x08;
constexpr Dispatch_Word Filter_Code =
    CUDA_UPDATE_REDRAW | CUDA_UPDATE_CARRIED | CUDA_UPDATE_COLOR | CUDA_UPDATE_SHELL | CUDA_UPDATE_CLIP_GLI | CUDA_UPDATE_THRESHOLD | CUDA_UPDATE_FILTER;
constexpr Dispatch_Word New_Data_Code = DISPATCH_NEW_DATA;
constexpr Update_Word Update_Listens = UPDATE_TREE | UPDATE_SELECTION;
constexpr std::uint64_t Radius_Assigned = UPDATE_MODULE_OWN.bits | 0x10;
constexpr float Default_Radius = 6.0f;
constexpr float Radius_Min = 0.5f, Radius_Max = 10.0f;

float filter_radius = Default_Radius;
int open_id = 0;

const mode_slider::Texts kTexts{smooth_texts::Title, smooth_texts::Slider, smooth_texts::Locked, smooth_texts::Help,
                                smooth_texts::Save_Value, smooth_texts::Save_Lock,
                                smooth_texts::Help_Topic, smooth_texts::Help_Anchor};
mode_slider::Slider_Panel S(kTexts);

int Ctrl_Update(std::uint64_t word);

// The radius the commands and the panel allow.
float Radius_Clamp(float r) {
  if (!(r > Radius_Min)) return Radius_Min;  // NaN too
  return r >= Radius_Max ? Radius_Max : r;
}

// A script assignment to the variable: held to [0, 10] and announced.
int Radius_Assigned_Callback() {
  if (!(filter_radius > 0.0f)) filter_radius = 0.0f;
  if (filter_radius >= Radius_Max) filter_radius = Radius_Max;
  (void)Fct_Update(Update_Word(Radius_Assigned), Broadcast_Target::None(), Broadcast_Target::None(), nullptr);
  return 1;
}

const module_words::Var_Entry kVars[] = {{var_names::FILTER_RADIUS, &filter_radius, Var_Float, 1}};
const Var_Callback kCallbacks[] = {Radius_Assigned_Callback};
constexpr int kVar_Nb = 1;
char* Var_Names[kVar_Nb];

void Slider_Setup() {
  S.val.Range_Start = Radius_Min;
  S.val.Range_End = Radius_Max;
  S.val.Step = 0.1f;
  S.val.Format = "%.2f";
  S.val.Number_W = static_cast<short>(S.P.metrics.num_big);
}

int Ctrl_Update(std::uint64_t word) {
  const bool own = (word & Own) != 0;
  if (own && (word & Show_Lock) != 0) {
    S.Show_Lock();
    S.Refresh();
  }
  if (own && (word & Apply) != 0) {
    S.val.Value = filter_radius;
    S.Refresh();
    word |= Filter_Now;
  }
  if (own && (word & Filter_Now) != 0) {
    Cuda_Wrk_Reset(nullptr);
    (void)Fct_Cuda_Dispatch(Filter_Code);
  }
  if (S.open_state == 0) return 1;
  if (Flag_Trace > 3) Error_Fct(hwnd, Level_Trace_3, smooth_texts::Trace_Update, static_cast<unsigned long long>(word));
  if (!own && (word & (UPDATE_TREE | UPDATE_SELECTION)) != 0 && (word & UPDATE_2D) != 0) {
    (void)Fct_Cuda_Group();
    (void)Fct_Cuda_Dispatch(New_Data_Code);
  }
  return 1;
}

// A new radius from the panel: held to the valuator's range, copied into
// the variable and filtered; nothing while locked.
void Panel_Radius(float r) {
  if (S.locked != 0) return;
  S.val.Value = Radius_Clamp(r);
  S.val.Adjust();
  filter_radius = S.val.Value;
  (void)Ctrl_Update(Own | Filter_Now);
}

void Slider_Read() { Panel_Radius(S.val.Read()); }

// A panel key's step, added to the radius itself (Page Up adds a whole 1.0).
void Key_Step(int n) { Panel_Radius(filter_radius + float(n)); }

void Lock_Shown() { (void)Ctrl_Update(Own | Show_Lock); }

}  // namespace

VORLAN_MODULE_TEXT_ENTRIES(smooth_texts)
VORLAN_MODULE_SORT_ENTRY(smooth_texts)
VORLAN_PLUGIN_ENTRY const char* Script_Register() { return smooth_texts::Word; }

VORLAN_PLUGIN_ENTRY int Init() {
  Error_Fct(hwnd, Level_Trace, "%s", smooth_texts::Trace_Init);
  for (const char* line : smooth_texts::Keys) (void)Script_Read_Line("%s", line);
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Create(Win_Handle window, int width, int height) {
  S.Create(window, width, height);
  Slider_Setup();
  S.val.Value = filter_radius;
  S.Refresh();
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Resize(Win_Handle window, int width, int height) {
  S.Resize(window, width, height);
  Slider_Setup();
  S.Refresh();
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Scroll(Win_Handle, int clicks, int, int) {
  if (!S.Over_Slider()) return 0;
  Panel_Radius(S.val.Value - 0.1f * float(clicks));
  return 1;
}

// Opened in the argument style: the id is kept, the open state is 1. The
// valuator keeps what it showed; the volume is filtered at once.
VORLAN_PLUGIN_ENTRY int Ctrl_Open(int id) {
  open_id = id & 0xFFFF;
  S.open_state = 1;
  S.P.open = 1;
  Error_Fct(hwnd, Level_Trace, "%s", smooth_texts::Trace_Enter);
  (void)Ctrl_Update(Own | Filter_Now);
  (void)Fct_Redraw(DRAW_3D_HEADSET_END, Broadcast_Target::None(), Broadcast_Target::None(), nullptr);
  return 1;
}

VORLAN_SLIDER_MODE_ENTRIES(S, Slider_Read, Key_Step, Lock_Shown)

VORLAN_PLUGIN_ENTRY std::uint64_t Update_Register() { return Update_Listens; }
VORLAN_PLUGIN_ENTRY int Update_A(std::uint64_t word) { return Ctrl_Update(word); }

VORLAN_PLUGIN_ENTRY int Ima_Scroll(Win_Handle wnd, Vorlan_Window* window, int clicks, int, int) {
  if (Flag_Trace > 3)
    Error_Fct(hwnd, Level_Trace_3, smooth_texts::Trace_Scroll, unsigned(reinterpret_cast<std::uintptr_t>(wnd)),
              unsigned(reinterpret_cast<std::uintptr_t>(window)), clicks);
  Panel_Radius(filter_radius - 0.1f * float(clicks));
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ima_Help(Win_Handle, Vorlan_Window*, int key, int x, int y) {
  Error_Fct(hwnd, Level_Trace, smooth_texts::Trace_Help, unsigned(key), x, y);
  return 0;
}

VORLAN_PLUGIN_ENTRY int Script_Parse(int nb_arg, char** args) {
  if (Flag_Trace > 3) Error_Fct(hwnd, Level_Trace_3, smooth_texts::Trace_Parse, nb_arg);
  const mode_slider::Slider_Panel::Line line = S.Parse(nb_arg, args, Lock_Shown);
  if (line.done) return line.result;
  float r = line.x;
  if (line.sub == mode_slider::Sub::Inc) r = filter_radius + line.x;
  if (line.sub == mode_slider::Sub::Dec) r = filter_radius - line.x;
  filter_radius = Radius_Clamp(r);
  (void)Ctrl_Update(Own | Apply);
  return 1;
}

VORLAN_PLUGIN_ENTRY int Script_Save(std::FILE* file) { return S.Save(file, filter_radius != Default_Radius, filter_radius); }

VORLAN_PLUGIN_ENTRY int Variable_Register(char*** names) {
  return module_words::Register(kVars, kVar_Nb, Var_Names, names);
}

VORLAN_PLUGIN_ENTRY void* Variable_Get(const char* name, int* count, Var_Type* type, Var_Callback* callback) {
  if (Flag_Trace > 7) Error_Fct(hwnd, Level_Trace_7, smooth_texts::Trace_Variable, name);
  return module_words::Get(kVars, kVar_Nb, name, count, type, callback, kCallbacks);
}
