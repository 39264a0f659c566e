// The headset sculpting mode ("Edit VR"): its entry points, its session's
// opening and closing, and its change handler. The frame is
// sculpt_session, the "VR:" command sculpt_script, the panel sculpt_panel.
#include <cstdint>
#include <new>

#include "core/gpu_volume/cuda_vars.h"
#include "core/model/broadcast.h"
#include "core/model/shared_word.h"
#include "core/model/window_record.h"
#include "core/opengl/ogl_context.h"
#include "core/services/script_engine.h"
#include "core/view/window_changes.h"
#include "gpu/access/access_lock.h"
#include "gpu/dispatch/update_dispatch.h"
#include "platform/os/os_export.h"
#include "plugin_api/plugin_contract.h"
#include "plugins/common/module_entries.h"
#include "plugins/modes/common/mode_frame.h"
#include "support/utilcore/messages.h"
#include "vr/modes/common/vr_keys.h"
#include "vr/modes/common/vr_mode_link.h"
#include "vr/modes/common/vr_mode_start.h"
#include "vr/modes/common/vr_page_worker.h"
#include "vr/modes/common/vr_scene.h"
#include "vr/modes/common/vr_touch.h"
#include "vr/modes/common/vr_vars.h"
#include "vr/modes/sculpt/sculpt_pages.h"
#include "vr/modes/sculpt/sculpt_state.h"
#include "vr/modes/sculpt/sculpt_steps.h"
#include "vr/modes/sculpt/sculpt_texts.h"
#include "vr/modes/sculpt/sculpt_vars.h"

// Asks hybrid-graphics drivers for the discrete GPU.
extern "C" {
VORLAN_PLUGIN_DATA int NvOptimusEnablementCuda = 1;
}

namespace sculpt {

std::uint32_t Open_State = 0;
Vorlan_2D* Saved_Group = nullptr;

mode_frame::Workers& Request() {
  static mode_frame::Workers workers;
  return workers;
}

namespace {

constexpr Redraw_Word Draw_Bit = DRAW_3D_HEADSET;
constexpr Update_Word Update_Listens = UPDATE_SELECTION | UPDATE_TREE | UPDATE_FRAME_OVER | UPDATE_HANDEDNESS |
                                       UPDATE_PANELS;
constexpr Dispatch_Word Open_Free = CUDA_UPDATE_FREE | CUDA_UPDATE_VOXEL;
constexpr Dispatch_Word Open_Gradient = CUDA_UPDATE_GRADIENT;
constexpr Dispatch_Word Open_Colours = CUDA_UPDATE_COLOR;
constexpr Dispatch_Word Close_Colours = CUDA_UPDATE_CARRIED | CUDA_UPDATE_COLOR;
constexpr Dispatch_Word Close_Group = CUDA_UPDATE_CARRIED | CUDA_UPDATE_DB;
// What a change of the 2D tree asks the refresh worker for: the group again,
// filtered, thresholded, clipped, its surface, gradient and colours.
constexpr Dispatch_Word Group_Refresh = CUDA_UPDATE_LOAD | CUDA_UPDATE_FILTER | CUDA_UPDATE_THRESHOLD |
                                        CUDA_UPDATE_CLIP_TAG | CUDA_UPDATE_CLIP_GLI | CUDA_UPDATE_SHELL |
                                        CUDA_UPDATE_GRADIENT | CUDA_UPDATE_COLOR | CUDA_UPDATE_FULL;

void Start_Workers() {
  const sculpt_steps::Table& t = sculpt_steps::Steps();
  vr_mode::Start_Workers(Request(), t.edit_thread, t.refresh_thread);
}

// The workers joined (vr_mode::Stop_Workers), and the refresh an undo just
// before the close asked for made here.
void Stop_Workers() {
  const Dispatch_Word left =
      vr_mode::Stop_Workers(Request(), [] { return Shared_Exchange(&Pending_Dispatch, 0u); });
  if (left.bits != 0) (void)Fct_Cuda_Dispatch(left);
}

// What the shared pages (VR, Light, the configuration window) reach of
// this mode.
Headset_Session* Link_Session() { return S.session; }
void Link_Request(std::uint32_t request, std::uint32_t stages) {
  if (stages != 0) (void)Shared_Set_Bits(&Pending_Dispatch, stages);
  Request().Set(request);
}

void Open_Undo() {
  Open_State = 0;
  Delay_Loop.store(0);
  (void)Fct_Cuda_Dispatch(Close_Colours);
}

}  // namespace

int Ctrl_Update(std::uint64_t bits) {
  if (Open_State == 0) return 1;
  Error_Fct(hwnd, Level_Trace_3, sculpt_texts::Trace_Update, static_cast<unsigned long long>(bits));
  const Update_Word w(bits);
  if (w.Meets(UPDATE_HANDEDNESS)) Panel_Handedness();
  if ((w.Meets(UPDATE_TREE) || w.Meets(UPDATE_SELECTION)) && w.Meets(UPDATE_2D)) {
    (void)Fct_Cuda_Group();
    Request().Set(Request_Refresh);
    (void)Shared_Set_Bits(&Pending_Dispatch, Group_Refresh.bits);
  }
  if (w.Meets(Own)) {
    if ((bits & Own_Redraw) != 0) (void)Fct_Redraw(REDRAW_3D_WINDOWS, nullptr, nullptr, nullptr);
    if ((bits & Own_Preview) != 0) Panel_Preview();
    if ((bits & Own_Config) != 0) Panel_Config();
  }
  return 1;
}

}  // namespace sculpt

using sculpt::Open_State;
using sculpt::Request;
namespace vars = sculpt::vars;

VORLAN_MODULE_TEXT_ENTRIES(sculpt_texts)
VORLAN_MODULE_SORT_ENTRY(sculpt_texts)
VORLAN_PLUGIN_ENTRY const char* Script_Register() { return sculpt_texts::Word; }

VORLAN_PLUGIN_ENTRY int Init() {
  std::uint8_t** arrays[4] = {&vars::hand_left, &vars::hand_right, &vars::hand_dominant, &vars::hand_second};
  for (int i = 0; i < 4; ++i) {
    *arrays[i] = new (std::nothrow) std::uint8_t[vr_keys::Control_Nb]();
    if (*arrays[i] == nullptr) {
      Error_Fct(hwnd, Level_Error, sculpt_texts::Memory_New, 129 + i, sculpt_texts::Unit_Module);
      return 0;
    }
  }
  (void)vr_scene::Vr_Region();
  vr_link::Install(vr_link::Mode{sculpt::Link_Session, sculpt::Link_Request, sculpt::Ctrl_Update});
  vr_keys::Defaults(vars::handedness, vars::hand_dominant, vars::hand_second);
  vr_keys::Derive(vars::handedness, vars::edit, vars::hand_dominant, vars::hand_second, vars::hand_right,
                  vars::hand_left);
  for (const char* line : sculpt_texts::Keys) (void)Script_Read_Line("%s", line);
  return 1;
}

VORLAN_PLUGIN_ENTRY int Exit() {
  // The workers are joined before anything they use goes.
  sculpt::Stop_Workers();
  sculpt::Session_End();
  sculpt::Panel_Config_Close();
  for (std::uint8_t** array : {&vars::hand_left, &vars::hand_right, &vars::hand_dominant, &vars::hand_second}) {
    delete[] *array;
    *array = nullptr;
  }
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Query() {
  Error_Fct(hwnd, Level_Trace_3, sculpt_texts::Trace_Query);
  return int(Open_State);
}

VORLAN_PLUGIN_ENTRY int Ctrl_Open(int) {
  Vorlan_2D** group = cuda_vars::Group_Slot();
  sculpt::Saved_Group = group != nullptr ? *group : nullptr;
  Delay_Loop.store(1);
  (void)Fct_Cuda_Dispatch(sculpt::Open_Free);
  (void)Fct_Cuda_Dispatch(sculpt::Open_Gradient);
  Error_Fct(hwnd, Level_Trace_3, sculpt_texts::Trace_Open, 0u);
  Open_State = mode_frame::Window_Style_Open();
  Error_Fct(hwnd, Level_Trace, sculpt_texts::Trace_Enter);
  // The runtime starts with the window's context current (a runtime may
  // bind the session to it).
  const Win_Handle handle = vr_mode::Draw_Handle_Of(vr_mode::Session_Window());
  const bool context = handle != nullptr && OpenGL_Context_On(handle, 1) == 1;
  const int started = sculpt::Session_Start();
  if (context) (void)OpenGL_Context_Off(handle, 1);
  if (started == 0) {
    sculpt::Open_Undo();
    return 0;
  }
  // The session's state colours shade the surface from its first frame, as
  // after every stroke (whose end makes the codes again), not only from the
  // first stroke on.
  (void)Fct_Cuda_Dispatch(sculpt::Open_Colours);
  // No brush, stroke or grab of an earlier session is this session's.
  vr_scene::Tool_Fresh = false;
  vr_touch::Touch_Reset();
  sculpt::Start_Workers();
  (void)sculpt::Ctrl_Update(sculpt::Own.bits | 0x50);
  (void)Fct_Redraw(sculpt::Draw_Bit, Broadcast_Target::Code(WINDOW_CODE_NONE), nullptr, nullptr);
  // The workers already read these words.
  Shared_Store(&vars::edit, 2);
  (void)Script_Read_Line("%s", sculpt_texts::Handedness_Line);
  vars::hud = std::uint8_t(ovr_GetInt(sculpt::S.session, sculpt_texts::Hud_Property, 0));
  if (vars::hud != 0) {
    vars::hud = 0;
    (void)ovr_SetInt(sculpt::S.session, sculpt_texts::Hud_Property, 0);
  }
  Shared_Store(&vars::menu_flag, vr_vars::Menu_Closed(sculpt::Menu_Pages));
  sculpt::Panel_Config();
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Close() {
  Error_Fct(hwnd, Level_Trace_3, sculpt_texts::Trace_Close);
  Vorlan_Window* window = vr_mode::Session_Window();
  Open_State = 0;
  // A page's step ends before the workers that would refresh after it, and
  // the strokes queued are brushed before the frame the session started on
  // comes back.
  sculpt::Stop_Workers();
  Vorlan_2D* group = cuda_vars::Group();
  if (group != nullptr && group != sculpt::Saved_Group) {
    // The frame the session started on becomes the window's current one again.
    if (window != nullptr) Fct_Change_Child(window, sculpt::Saved_Group, group);
    (void)Fct_Cuda_Dispatch(sculpt::Close_Group);
  }
  // The session ends even when the window's context cannot be made current:
  // its GL objects went with the context, the runtime's are released here.
  const Win_Handle handle = vr_mode::Draw_Handle_Of(window);
  const bool context = handle != nullptr && OpenGL_Context_On(handle, 1) == 1;
  sculpt::Draw_Cleanup(context);
  if (std::uint32_t* flag = cuda_vars::flag.Get()) (void)Shared_Clear_Bits(flag, CUDA_FLAG_VR.bits);
  const bool released = context && OpenGL_Context_Off(handle, 1) == 1;
  sculpt::Session_End();
  Delay_Loop.store(0);
  (void)Fct_Cuda_Dispatch(sculpt::Close_Colours);
  (void)Fct_Update(UPDATE_FRAMES, nullptr, nullptr, nullptr);
  (void)Fct_Redraw(REDRAW_FRAME_IMAGES, nullptr, nullptr, nullptr);
  sculpt::Panel_Config_Close();
  sculpt::Panel_Closed();
  return released ? 1 : 0;
}

VORLAN_PLUGIN_ENTRY std::uint64_t Update_Register() { return sculpt::Update_Listens; }
VORLAN_PLUGIN_ENTRY int Update_A(std::uint64_t bits) {
  (void)sculpt::Ctrl_Update(bits);
  return 1;
}

VORLAN_PLUGIN_ENTRY std::uint64_t Draw_Register() { return sculpt::Draw_Bit; }
VORLAN_PLUGIN_ENTRY int Draw(std::uint64_t bits, Vorlan_Window* window, int) {
  const int drawn = sculpt::Frame(bits, window);
  // Left after the frame's pass: the close opens a pass of its own.
  vr_mode::Leave_When_Ended(sculpt::S, &Ctrl_Close);
  return drawn;
}

VORLAN_PLUGIN_ENTRY int Ima_Click(Win_Handle wnd, Vorlan_Window* window, int flags, int x, int y) {
  if (Flag_Trace > 3)
    Error_Fct(hwnd, Level_Trace_3, sculpt_texts::Trace_Ima_Click, unsigned(reinterpret_cast<std::uintptr_t>(wnd)),
              unsigned(reinterpret_cast<std::uintptr_t>(window)), unsigned(flags), x, y);
  (void)Ctrl_Query();
  return 0;
}
VORLAN_PLUGIN_ENTRY int Ima_Motion(Win_Handle, Vorlan_Window*, int, int, int) {
  (void)Ctrl_Query();
  return 0;
}
VORLAN_PLUGIN_ENTRY int Ima_Scroll(Win_Handle wnd, Vorlan_Window* window, int, int x, int y) {
  (void)Ctrl_Query();
  return Ima_Click(wnd, window, 0, x, y);
}
VORLAN_PLUGIN_ENTRY int Ima_Help(Win_Handle, Vorlan_Window*, int key, int x, int y) {
  Error_Fct(hwnd, Level_Trace, sculpt_texts::Trace_Ima_Help, unsigned(key), x, y);
  return 0;
}
