// The headset volume mode ("Volume VR"): its entry points, its session's
// opening and closing, and its change handler. The frame is volume_vr_draw,
// the "VR:" command volume_script, the panel volume_panel, the variables
// volume_vars.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/gpu_volume/cuda_vars.h"
#include "core/model/broadcast.h"
#include "core/model/change_words.h"
#include "core/model/pipeline_words.h"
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
#include "support/utilcore/identity.h"
#include "support/utilcore/messages.h"
#include "vr/modes/common/edit_config.h"
#include "vr/modes/common/edit_config_light.h"
#include "vr/modes/common/vr_config_texts.h"
#include "vr/modes/common/vr_mode_link.h"
#include "vr/modes/common/vr_mode_start.h"
#include "vr/modes/common/vr_request.h"
#include "vr/modes/common/vr_scene.h"
#include "vr/modes/common/vr_touch.h"
#include "vr/modes/common/vr_vars.h"
#include "vr/modes/volume/volume_frame.h"
#include "vr/modes/volume/volume_state.h"
#include "vr/modes/volume/volume_steps.h"
#include "vr/modes/volume/volume_texts.h"
#include "vr/modes/volume/volume_vars.h"

// Asks hybrid-graphics drivers for the discrete GPU.
extern "C" {
VORLAN_PLUGIN_DATA int NvOptimusEnablementCuda = 1;
}

namespace volume_vr {

namespace {

constexpr Redraw_Word Draw_Bit = DRAW_3D_HEADSET;
constexpr Update_Word Update_Listens = UPDATE_SELECTION | UPDATE_TREE | UPDATE_FRAME_OVER | UPDATE_DISPLAY_GLI |
                                       UPDATE_HANDEDNESS | UPDATE_PANELS;

constexpr Dispatch_Word Open_Free = CUDA_UPDATE_FREE | CUDA_UPDATE_SHELL;
constexpr Dispatch_Word Open_Gradient = CUDA_UPDATE_GRADIENT;
constexpr Dispatch_Word Close_Group = CUDA_UPDATE_CARRIED | CUDA_UPDATE_DB;
constexpr Dispatch_Word Close_Voxels = CUDA_UPDATE_FREE | CUDA_UPDATE_VOXEL;
constexpr Dispatch_Word Rebuild_Surface = CUDA_UPDATE_FULL | CUDA_UPDATE_SHELL;
constexpr Redraw_Word Close_Redraw = REDRAW_FRAME_IMAGES;
constexpr std::uint16_t Menu_Pages = 6;

// The configuration window's tabs: the shared VR and Light pages, and this
// mode's Volume and Camera tabs through the steps table.
const Edit_Config_Page* Tab_VR() { return &Edit_Config_VR(); }
const Edit_Config_Page* Tab_Light() { return &Edit_Config_Light(); }
const Edit_Config_Page* Tab_Volume() {
  const volume_steps::Table& t = volume_steps::Steps();
  return t.config_volume_tab != nullptr ? &t.config_volume_tab() : nullptr;
}
const Edit_Config_Page* Tab_Camera() {
  const volume_steps::Table& t = volume_steps::Steps();
  return t.config_camera_tab != nullptr ? &t.config_camera_tab() : nullptr;
}
const Edit_Config_Tab_Row Config_Tabs[] = {
    {vr_config_texts::Page_VR, Tab_VR, vr_config_texts::Tab_Colours[0]},
    {"Volume", Tab_Volume, 0x0096AA96},
    {vr_config_texts::Page_Light, Tab_Light, vr_config_texts::Tab_Colours[1]},
    {"Camera", Tab_Camera, 0x00AAAA96},
};
const Edit_Config_Kind Config_Kind{volume_texts::Config_Class, volume_texts::Config_Title, "VR Volume Config: ",
                                  "Mode Volume VR: ", Config_Tabs, 4};

void Start_Workers() {
  const volume_steps::Table& t = volume_steps::Steps();
  vr_mode::Start_Workers(Request(), t.edit_thread, t.refresh_thread);
}

// The workers joined (vr_mode::Stop_Workers), and the refresh an undo just
// before the close asked for made here.
void Stop_Workers() {
  const Dispatch_Word left = vr_mode::Stop_Workers(Request(), [] { return Pending_Dispatch.exchange(0); });
  if (left.bits != 0) (void)Fct_Cuda_Dispatch(left);
}

// What the shared pages (VR, Light, the configuration window) reach of
// this mode.
Headset_Session* Link_Session() { return Headset.session; }
void Link_Request(std::uint32_t request, std::uint32_t stages) { Request_Refresh(request, stages); }

// What Ctrl_Open set before the runtime was asked, taken back after it
// refused: the mode stays closed, the GPU runs unpaced again and the
// surface freed at the start is rebuilt.
void Open_Undo() {
  Open_State = 0;
  Delay_Loop.store(0);
  (void)Fct_Cuda_Dispatch(Rebuild_Surface);
}

}  // namespace

}  // namespace volume_vr

using volume_vr::Open_State;
using volume_vr::Request;
namespace vars = volume_vr::vars;

VORLAN_MODULE_TEXT_ENTRIES(volume_texts)
VORLAN_MODULE_SORT_ENTRY(volume_texts)
VORLAN_PLUGIN_ENTRY const char* Script_Register() { return volume_texts::Word; }

VORLAN_PLUGIN_ENTRY int Init() {
  Error_Fct(hwnd, Level_Trace_3, volume_texts::Trace_Init);
  (void)vr_scene::Vr_Region();
  if (!vars::Clip_Alloc()) {
    Error_Fct(hwnd, Level_Error, volume_texts::Memory_New, __LINE__, volume_texts::Unit_Module);
    return 0;
  }
  // A scratch folder longer than the setting holds is not cut (that would
  // name another folder): the camera folder stays empty until one is set.
  if (std::strlen(Kest_Scratch_Dir) < sizeof volume_vr::Set.camera_dir)
    std::snprintf(volume_vr::Set.camera_dir, sizeof volume_vr::Set.camera_dir, "%s", Kest_Scratch_Dir);
  else
    Error_Fct(hwnd, Level_Warning, volume_texts::Camera_Dir_Long, volume_vr::Camera_Dir_Size - 1);
  std::snprintf(volume_vr::Set.camera_name, sizeof volume_vr::Set.camera_name, "%s", volume_texts::Camera_Name);
  vr_link::Install(vr_link::Mode{volume_vr::Link_Session, volume_vr::Link_Request, volume_vr::Ctrl_Update});
  Edit_Config_Use(volume_vr::Config_Kind);
  return 1;
}

VORLAN_PLUGIN_ENTRY int Exit() {
  Error_Fct(hwnd, Level_Trace_3, volume_texts::Trace_Exit);
  // The workers are joined before anything they use goes.
  volume_vr::Stop_Workers();
  vr_session::End(volume_vr::Headset);
  volume_vr::Panel_Config_Close();
  vars::Clip_Free();
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Query() {
  Error_Fct(hwnd, Level_Trace_3, volume_texts::Trace_Query);
  return int(Open_State);
}

VORLAN_PLUGIN_ENTRY int Ctrl_Open(int) {
  // The sculpting mode's variables carry the menu, the editing and the
  // mirror: without them there is nothing to open.
  if (!volume_vr::Vr_Bind()) {
    Error_Fct(hwnd, Level_Error, volume_texts::Vr_Missing);
    return 0;
  }
  Delay_Loop.store(1);
  volume_vr::Group_At_Open = cuda_vars::Group();
  Error_Fct(hwnd, Level_Trace_3, volume_texts::Trace_Open, 0u);
  (void)Fct_Cuda_Dispatch(volume_vr::Open_Free);
  (void)Fct_Cuda_Dispatch(volume_vr::Open_Gradient);
  Open_State = mode_frame::Window_Style_Open();
  Error_Fct(hwnd, Level_Trace, volume_texts::Trace_Enter);
  volume_vr::Counters = volume_vr::Frame_Counters{};
  // The runtime starts with the window's context current (a runtime may
  // bind the session to it).
  int started = 0;
  {
    vr_session::Context_Pass pass(vr_mode::Draw_Handle_Of(vr_mode::Session_Window()));
    started = vr_session::Start(volume_vr::Headset, volume_vr::Session_Texts);
  }
  if (started == 0) {
    volume_vr::Open_Undo();
    return 0;
  }
  // No brush, stroke or grab of an earlier session is this session's.
  vr_scene::Tool_Fresh = false;
  vr_touch::Touch_Reset();
  volume_vr::Start_Workers();
  (void)Script_Read_Line("%s", volume_texts::Edit_Off_Line);
  volume_vr::Panel_Select();
  (void)Script_Read_Line("%s", volume_texts::Handedness_Line);
  (void)Fct_Redraw(volume_vr::Draw_Bit, Broadcast_Target::Code(WINDOW_CODE_NONE), nullptr, nullptr);
  (void)volume_vr::Ctrl_Update(volume_vr::Own_Bit | volume_vr::Own_Preview);
  volume_vr::Vr_Links& vr = volume_vr::Vr;
  *vr.hud = std::uint8_t(ovr_GetInt(volume_vr::Headset.session, volume_texts::Hud_Property, 0));
  if (*vr.hud != 0) {
    *vr.hud = 0;
    (void)ovr_SetInt(volume_vr::Headset.session, volume_texts::Hud_Property, 0);
  }
  // The edit worker already reads it.
  Shared_Store(vr.menu_flag, vr_vars::Menu_Closed(volume_vr::Menu_Pages));
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Close() {
  Error_Fct(hwnd, Level_Trace_3, volume_texts::Trace_Close);
  Vorlan_Window* window = vr_mode::Session_Window();
  Open_State = 0;
  // Joined: nothing below runs under a worker. The strokes queued are
  // brushed first, in the frame they were drawn in.
  volume_vr::Stop_Workers();
  Vorlan_2D* group = cuda_vars::Group();
  if (group != nullptr && group != volume_vr::Group_At_Open) {
    // The user stepped through the frames in the headset: the window shows
    // the frame reached, and its slices are made again.
    if (window != nullptr) Fct_Change_Child(window, group, volume_vr::Group_At_Open);
    (void)Fct_Cuda_Dispatch(volume_vr::Close_Group);
  }
  // The session ends even when the window's context cannot be made current:
  // its GL objects went with the context, the runtime's are released here.
  const Win_Handle handle = vr_mode::Draw_Handle_Of(window);
  const bool context = handle != nullptr && OpenGL_Context_On(handle, 1) == 1;
  volume_vr::Frame_Release(context);
  // Without the context the pages keep their GL names (and their memory)
  // until a close that has it.
  if (context) volume_vr::Panels_Release();
  if (std::uint32_t* flag = cuda_vars::flag.Get()) (void)Shared_Clear_Bits(flag, CUDA_FLAG_VR.bits);
  const bool released = context && OpenGL_Context_Off(handle, 1) == 1;
  vr_session::End(volume_vr::Headset);
  Delay_Loop.store(0);
  (void)Fct_Cuda_Dispatch(volume_vr::Close_Voxels);
  (void)Fct_Cuda_Dispatch(volume_vr::Rebuild_Surface);
  (void)Fct_Update(UPDATE_FRAMES, nullptr, nullptr, nullptr);
  (void)Fct_Redraw(volume_vr::Close_Redraw, nullptr, nullptr, nullptr);
  volume_vr::Panel_Config_Close();
  return released ? 1 : 0;
}

VORLAN_PLUGIN_ENTRY std::uint64_t Update_Register() { return volume_vr::Update_Listens; }
VORLAN_PLUGIN_ENTRY int Update_A(std::uint64_t bits) {
  (void)volume_vr::Ctrl_Update(bits);
  return 1;
}

VORLAN_PLUGIN_ENTRY std::uint64_t Draw_Register() { return volume_vr::Draw_Bit; }
VORLAN_PLUGIN_ENTRY int Draw(std::uint64_t bits, Vorlan_Window* window, int) {
  const int drawn = volume_vr::Frame(bits, window);
  // Left after the frame's pass: the close opens a pass of its own.
  vr_mode::Leave_When_Ended(volume_vr::Headset, &Ctrl_Close);
  return drawn;
}

VORLAN_PLUGIN_ENTRY int Ima_Click(Win_Handle wnd, Vorlan_Window* window, int flags, int x, int y) {
  if (Flag_Trace > 3)
    Error_Fct(hwnd, Level_Trace_3, volume_texts::Trace_Ima_Click, unsigned(reinterpret_cast<std::uintptr_t>(wnd)),
              unsigned(reinterpret_cast<std::uintptr_t>(window)), unsigned(flags), x, y);
  return 0;
}
VORLAN_PLUGIN_ENTRY int Ima_Motion(Win_Handle, Vorlan_Window*, int, int, int) { return 0; }
VORLAN_PLUGIN_ENTRY int Ima_Scroll(Win_Handle, Vorlan_Window*, int, int, int) { return 0; }
VORLAN_PLUGIN_ENTRY int Ima_Help(Win_Handle, Vorlan_Window*, int key, int x, int y) {
  Error_Fct(hwnd, Level_Trace_3, volume_texts::Trace_Ima_Help, unsigned(key), x, y);
  return 0;
}
