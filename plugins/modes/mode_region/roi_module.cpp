// The region-of-interest mode ("ROI"): the box of the GPU volume the rest of
// the pipeline works on and the step at which it is copied into the work
// volume (`$CUDA_ROI_MIN`, `$CUDA_ROI_MAX`, `$CUDA_ROI_SAMPLING`, the GPU
// module's), chosen on a panel that shows one plane of the volume with four
// handles round it, and by the "ROI:" command. The arithmetic is roi_logic;
// the panel's widgets and the preview's pictures are roi_panel.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "core/gpu_volume/cuda_db.h"
#include "core/gpu_volume/cuda_vars.h"
#include "core/model/broadcast.h"
#include "core/model/change_words.h"
#include "core/model/module_variables.h"
#include "core/services/help_pages.h"
#include "core/services/script_engine.h"
#include "core/view/vorlan_window.h"
#include "gpu/access/access_hold.h"
#include "gpu/dispatch/update_dispatch.h"
#include "platform/os/os_export.h"
#include "plugin_api/names/system_gpu_names.h"
#include "plugin_api/plugin_contract.h"
#include "plugins/common/module_entries.h"
#include "plugins/common/module_words.h"
#include "plugins/modes/common/mode_frame.h"
#include "plugins/modes/mode_region/roi_panel.h"
#include "plugins/modes/mode_region/roi_texts.h"
#include "plugins/tools/common/tool_frame.h"
#include "support/utilcore/messages.h"

// Asks hybrid-graphics drivers for the discrete GPU.
extern "C" {
VORLAN_PLUGIN_DATA int NvOptimusEnablementCuda = 1;
}

namespace {

constexpr std::uint64_t Own = UPDATE_MODULE_OWN.bits;
constexpr std::uint64_t Panel_From_Box = 0x80, Box_From_Panel = 0x40, Preview_Build = 0x20, Preview_Draw = 0x10,
                        Step_Changed = 0x08, Clip = 0x04, Box_Changed = 0x01;
constexpr Update_Word Update_Listens =
    UPDATE_PIPELINE_DONE | UPDATE_TAG_COLOURS | UPDATE_PALETTE | UPDATE_DISPLAY_GLI | UPDATE_TREE | UPDATE_SELECTION;
constexpr Update_Word Grey_Colours = UPDATE_PALETTE, Label_Colours = UPDATE_TAG_COLOURS, Display_Gli = UPDATE_DISPLAY_GLI;
constexpr Redraw_Word Draw_Bit = DRAW_3D_EVERY_PASS;
constexpr Dispatch_Word Clip_Code = CUDA_UPDATE_REDRAW | CUDA_UPDATE_CARRIED | CUDA_UPDATE_COLOR | CUDA_UPDATE_SHELL | CUDA_UPDATE_CLIP;
constexpr Dispatch_Word New_Data_Code = DISPATCH_NEW_DATA;

std::uint32_t open_state = 0;


Vorlan_2D* Group() {
  Vorlan_2D** g = cuda_vars::group.Get();
  return g != nullptr ? *g : nullptr;
}

// The box is shared with the clip stage, which fits it into the volume on a
// mode's worker thread while it holds the GPU lock: every read and change of
// the box here holds that lock too, so neither side sees the other's half
// written box or undoes its change. Never held across a dispatch (the
// dispatch takes the lock itself, after its own mutex).
constexpr char Box_Lock[] = "ROI box";

int Step() {
  const std::uint8_t* s = cuda_vars::roi_sampling.Get();
  return s != nullptr ? *s : 1;
}

// The box as the GPU module holds it; false without its variables.
bool Read_Box(roi::Box* box) {
  const Access_Cuda_Hold hold(Box_Lock);
  const std::uint16_t *lo = cuda_vars::roi_min.Value(), *hi = cuda_vars::roi_max.Value(), *res = cuda_vars::car_res.Value();
  if (lo == nullptr || hi == nullptr || res == nullptr) return false;
  for (int k = 0; k < 3; ++k) {
    box->min[k] = lo[k];
    box->max[k] = hi[k];
    box->res[k] = res[k];
  }
  box->step = Step();
  return true;
}

void Write_Box(const roi::Box& box) {
  const Access_Cuda_Hold hold(Box_Lock);
  std::uint16_t *lo = cuda_vars::roi_min.Value(), *hi = cuda_vars::roi_max.Value();
  if (lo == nullptr || hi == nullptr) return;
  for (int k = 0; k < 3; ++k) {
    lo[k] = box.min[k];
    hi[k] = box.max[k];
  }
}

// A box maximum beyond the volume comes down to its last voxel (an axis of
// no voxels is left alone: there is no volume to clip to).
void Max_Into_Volume() {
  const Access_Cuda_Hold hold(Box_Lock);
  std::uint16_t *hi = cuda_vars::roi_max.Value(), *res = cuda_vars::car_res.Value();
  if (hi == nullptr || res == nullptr) return;
  for (int k = 0; k < 3; ++k)
    if (res[k] > 0 && hi[k] > res[k] - 1) hi[k] = std::uint16_t(res[k] - 1);
}

int Ctrl_Update(std::uint64_t word) {
  const bool own = (word & Own) != 0;
  if (!own && (word & UPDATE_SELECTION) != 0 && (word & UPDATE_2D) != 0) {
    // Before the group's GPU volume exists (new data comes before its load)
    // the maximum goes past every volume, and the clip cuts it to the one
    // it finds; a maximum of 0 made the first work volume a single voxel.
    const Access_Cuda_Hold hold(Box_Lock);
    std::uint16_t *hi = cuda_vars::roi_max.Value(), *res = cuda_vars::car_res.Value();
    if (hi != nullptr && res != nullptr)
      for (int k = 0; k < 3; ++k) hi[k] = res[k] > 0 ? std::uint16_t(res[k] - 1) : std::uint16_t(0xFFFF);
  }
  // The mode's own bits: those of its own requests, or only the preview's
  // rebuild when the host says the colours changed (the host word's low
  // bits mean other things and must not be read as the mode's).
  std::uint64_t bits = own ? word : 0;
  if (!own && (word & (Grey_Colours | Display_Gli | Label_Colours)) != 0) bits = Own | Preview_Build;
  const bool mine = bits != 0;
  Vorlan_2D* group = Group();
  roi_panel::State& st = roi_panel::Get();
  if (mine && (bits & Panel_From_Box) != 0) {
    roi_panel::Show_Direction();
    roi::Box box;
    bool read = false;
    if (group != nullptr) {
      // Read, fitted to the panel and written back whole: a clip stage
      // between the read and the write would have its fit undone.
      const Access_Cuda_Hold hold(Box_Lock);
      read = Read_Box(&box);
      if (read) {
        st.handles = roi::Panel_From_Box(&box, st.direction);
        Write_Box(box);
      }
    }
    if (!read) {
      roi_panel::Slider_Off();
    } else {
      roi_panel::Show_Handles();
      const int depth = box.res[roi::Axes_Of(st.direction).d];
      roi_panel::Slider_Range(depth);
      bits |= Preview_Build;
    }
    roi_panel::Draw_Slider();
  }
  if (mine && (bits & Box_From_Panel) != 0 && group != nullptr) {
    roi::Box box;
    const Access_Cuda_Hold hold(Box_Lock);
    if (Read_Box(&box)) {
      roi::Box_From_Panel(&box, st.direction, st.handles);
      Write_Box(box);
    }
    bits |= Box_Changed;
  }
  if (mine && (bits & Box_Changed) != 0 && group != nullptr) bits |= Clip | Preview_Draw;
  if (mine && (bits & Step_Changed) != 0) {
    roi_panel::Show_Step(Step());
    (void)Ctrl_Update(Own | Panel_From_Box | Box_From_Panel | Clip);
  }
  if (mine && (bits & Clip) != 0) {
    Max_Into_Volume();
    Cuda_Wrk_Reset(group);
    (void)Fct_Cuda_Dispatch(Clip_Code);
  }
  if (!roi_panel::Shown()) return 1;
  if (Flag_Trace > 3) Error_Fct(hwnd, Level_Trace_3, roi_texts::Trace_Update, static_cast<unsigned long long>(word));
  if (!own && (word & (UPDATE_TREE | UPDATE_SELECTION)) != 0 && (word & UPDATE_2D) != 0) {
    (void)Fct_Cuda_Group();
    (void)Fct_Cuda_Dispatch(New_Data_Code);
  }
  if (mine && (bits & Preview_Build) != 0 && group != nullptr) {
    st.slice = std::uint16_t(std::trunc(st.slider_value + 0.5f));
    (void)roi_panel::Build_Preview(group);
    bits |= Preview_Draw;
  }
  if (mine && (bits & Preview_Draw) != 0 && group != nullptr) {
    roi::Box box;
    if (Read_Box(&box)) roi_panel::Draw_Preview(box);
    (void)Fct_Redraw(REDRAW_3D_WINDOWS, nullptr, nullptr, nullptr);
  }
  return 1;
}

// Three values of a "min" or "max" line, truncated into voxel indices
// (what is no number reads as 0, as it always did; beyond the 16 bits of an
// index is held to them).
void Read_Point(char** args, std::uint16_t* out) {
  for (int k = 0; k < 3; ++k) {
    const double v = std::strtod(args[k], nullptr);
    out[k] = !(v > 0.0) ? 0 : (v >= 65535.0 ? 65535 : std::uint16_t(v));
  }
}

}  // namespace

namespace roi_panel {
int Update(std::uint64_t word) { return Ctrl_Update(word); }
bool Open() { return open_state != 0; }
}  // namespace roi_panel

VORLAN_MODULE_TEXT_ENTRIES(roi_texts)
VORLAN_MODULE_SORT_ENTRY(roi_texts)
VORLAN_PLUGIN_ENTRY const char* Script_Register() { return roi_texts::Word; }

VORLAN_PLUGIN_ENTRY int Init() {
  Error_Fct(hwnd, Level_Trace, "%s", roi_texts::Trace_Init);
  for (const char* line : roi_texts::Keys) (void)Script_Read_Line("%s", line);
  return 1;
}

VORLAN_PLUGIN_ENTRY int Exit() {
  Error_Fct(hwnd, Level_Trace, "%s", roi_texts::Trace_Exit);
  roi_panel::Release();
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Register(int* kind) {
  if (kind != nullptr) *kind = 256;
  return roi_panel::Height();
}

VORLAN_PLUGIN_ENTRY int Ctrl_Create(Win_Handle window, int width, int height) {
  return roi_panel::Create(window, width, height);
}

VORLAN_PLUGIN_ENTRY int Ctrl_Resize(Win_Handle window, int width, int height) {
  return roi_panel::Resize(window, width, height);
}

VORLAN_PLUGIN_ENTRY int Ctrl_Draw(Win_Handle) {
  if (open_state == 0 || !roi_panel::Shown()) return 1;
  roi_panel::Draw();
  (void)Ctrl_Update(Own | Preview_Build | Box_From_Panel);
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Click(Win_Handle, int flags, int, int) {
  if (flags == 0) return 0;
  return roi_panel::Click(flags);
}

VORLAN_PLUGIN_ENTRY int Ctrl_Motion(Win_Handle, int flags, int, int) { return roi_panel::Motion(flags); }

VORLAN_PLUGIN_ENTRY int Ctrl_Scroll(Win_Handle, int clicks, int, int) { return roi_panel::Scroll(clicks); }

VORLAN_PLUGIN_ENTRY int Ctrl_Key(Win_Handle, int key, int, int) { return roi_panel::Key(key); }

VORLAN_PLUGIN_ENTRY int Ctrl_Help(Win_Handle, int, int, int) {
  (void)Fct_Help(roi_texts::Help_Topic, roi_panel::Help_Anchor());
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Leave() {
  if (open_state != 0) roi_panel::Leave();
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Open(int) {
  open_state = mode_frame::Window_Style_Open();
  roi_panel::Get().P.open = 1;
  Error_Fct(hwnd, Level_Trace, "%s", roi_texts::Trace_Enter);
  (void)Fct_Redraw(DRAW_3D_HEADSET_END, Broadcast_Target::None(), Broadcast_Target::None(), nullptr);
  (void)Ctrl_Update(Own | Panel_From_Box | Step_Changed);
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Close() {
  open_state = 0;
  roi_panel::Get().P.open = 0;
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Query() { return int(open_state); }

VORLAN_PLUGIN_ENTRY int Ctrl_Show() {
  roi_panel::Get().P.Show();
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Hide() {
  roi_panel::Get().P.Hide();
  return 1;
}

VORLAN_PLUGIN_ENTRY std::uint64_t Update_Register() { return Update_Listens; }
VORLAN_PLUGIN_ENTRY int Update_A(std::uint64_t word) { return Ctrl_Update(word); }

VORLAN_PLUGIN_ENTRY int Ima_Scroll(Win_Handle, Vorlan_Window* window, int clicks, int, int) {
  if (window == nullptr || Window_Is_Code(window) || (window->Class_A_Get() & 4) == 0) return 0;
  (void)roi_panel::Scroll(clicks);
  return 1;
}

VORLAN_PLUGIN_ENTRY std::uint64_t Draw_Register() { return Draw_Bit; }

VORLAN_PLUGIN_ENTRY int Draw(std::uint64_t, Vorlan_Window*, int) {
  if (open_state == 0) return 1;
  roi::Box box;
  if (Read_Box(&box)) roi_panel::Draw_Plane(box);
  return 1;
}

VORLAN_PLUGIN_ENTRY int Script_Parse(int nb_arg, char** args) {
  if (Flag_Trace > 3) Error_Fct(hwnd, Level_Trace_3, roi_texts::Trace_Parse, nb_arg);
  if (module_words::Is_Help(nb_arg, args)) {
    module_words::Help(roi_texts::Help);
    return 0;
  }
  if (module_words::Sub_Is(args[0], "mode", 3)) {
    if (!tool_frame::Count_Is(roi_texts::Usage_Mode, nb_arg, 2)) return 0;
    std::uint8_t* s = cuda_vars::roi_sampling.Get();
    const int next = roi::Step_After(args[1], s != nullptr ? *s : 1);
    if (next == 0) {
      Error_Fct(hwnd, Level_Warning, roi_texts::Invalid_Mode, args[1]);
      return 1;
    }
    if (s != nullptr && *s != next) {
      {
        const Access_Cuda_Hold hold(Box_Lock);
        *s = std::uint8_t(next);
      }
      (void)Ctrl_Update(Own | Step_Changed);
    }
    return 1;
  }
  const bool is_min = module_words::Sub_Is(args[0], "min", 3);
  if (is_min || module_words::Sub_Is(args[0], "max", 3)) {
    if (!tool_frame::Count_Is(is_min ? roi_texts::Usage_Min : roi_texts::Usage_Max, nb_arg, 4)) return 0;
    if (std::uint16_t* p = (is_min ? cuda_vars::roi_min : cuda_vars::roi_max).Value()) {
      const Access_Cuda_Hold hold(Box_Lock);
      Read_Point(args + 1, p);
    }
    (void)Ctrl_Update(Own | Box_Changed);
    return 1;
  }
  return 0;
}

VORLAN_PLUGIN_ENTRY int Script_Save(std::FILE* file) {
  roi::Box box;
  if (!Read_Box(&box)) return -1;
  const bool step = box.step != 1;
  const bool lows = box.min[0] != 0 || box.min[1] != 0 || box.min[2] != 0;
  bool highs = false;
  for (int k = 0; k < 3; ++k) highs = highs || int(box.max[k]) < int(box.res[k]) - 1;
  if (!step && !lows && !highs) return -1;
  if (file == nullptr) return 1;
  if (step) std::fprintf(file, roi_texts::Save_Mode, box.step);
  if (lows) std::fprintf(file, roi_texts::Save_Min, box.min[0], box.min[1], box.min[2]);
  if (highs) std::fprintf(file, roi_texts::Save_Max, box.max[0], box.max[1], box.max[2]);
  return 1;
}
