// The projection mode ("Projection"): marks with a disc brush the voxels
// between the viewer and the labelled surface. Its entry points beyond the
// panel: opening and closing (the first image window shows a parallel
// view while the mode is open), the update function, the image events, the
// drawing and the "Sculpt:" word it shares with the sculpt mode.
#include <cstdint>

#include "core/model/broadcast.h"
#include "core/model/window_record.h"
#include "core/view/vorlan_window.h"
#include "gpu/dispatch/update_dispatch.h"
#include "platform/os/os_export.h"
#include "plugin_api/plugin_contract.h"
#include "plugins/common/module_entries.h"
#include "plugins/common/module_words.h"
#include "plugins/modes/common/brush_draw.h"
#include "plugins/modes/common/mode_frame.h"
#include "plugins/modes/mode_project/project_mode.h"
#include "plugins/modes/mode_project/project_texts.h"
#include "plugins/modes/mode_project/project_thread.h"
#include "support/utilcore/messages.h"

namespace {

constexpr Update_Word Update_Listens =
    UPDATE_PANELS | UPDATE_PIPELINE_DONE | UPDATE_FRAME_OVER | UPDATE_TREE | UPDATE_SELECTION;
constexpr Update_Word Pipeline_Done = UPDATE_PIPELINE_DONE;
constexpr Redraw_Word Draw_Bit = DRAW_3D_LAST_PASS;
constexpr Dispatch_Word New_Data_Code = DISPATCH_EDIT_NEW_DATA;
constexpr Dispatch_Word Rebuild_Code = CUDA_UPDATE_REDRAW | CUDA_UPDATE_CARRIED | CUDA_UPDATE_COLOR | CUDA_UPDATE_SHELL | CUDA_UPDATE_CLIP_TAG;
constexpr std::uint32_t Window_3D = 4;

std::uint32_t open_state = 0;

// The first image window's view while the mode is open: its field of view
// before, and whether the mode changed it (so a close without an open, or
// a second open, never turns it twice).
float saved_fov = 0.0f;
bool view_changed = false;

void Redraw_3D() { (void)Fct_Redraw(REDRAW_3D_WINDOWS, nullptr, nullptr, nullptr); }

}  // namespace

int project::Ctrl_Update(std::uint64_t word) {
  Error_Fct(hwnd, Level_Trace_3, texts::Trace_Update, static_cast<unsigned long long>(word));
  if (open_state == 0) return 1;
  if ((word & UPDATE_2D) != 0 && (word & (UPDATE_TREE | UPDATE_SELECTION)) != 0 && (word & Own) == 0) {
    (void)Fct_Cuda_Group();
    Workers().Pending_Add(New_Data_Code);
    Workers().Request(Req_New_Data | Req_Labels);
  }
  if ((word & Pipeline_Done) != 0 && (word & Own) == 0) {
    Redraw_3D();
    Workers().Countdown_Rearm();
  }
  if ((word & Own) == 0) return 1;
  if ((word & Own_Redraw) != 0) Redraw_3D();
  if ((word & Own_Size) != 0) Panel_Size();
  if ((word & Own_Preview) != 0) Panel_Preview();
  if ((word & Own_Rebuild) != 0) (void)Fct_Cuda_Dispatch(Rebuild_Code);
  return 1;
}

VORLAN_MODULE_TEXT_ENTRIES(project::texts)
VORLAN_MODULE_SORT_ENTRY(project::texts)
VORLAN_PLUGIN_ENTRY const char* Script_Register() { return project::texts::Word; }

VORLAN_PLUGIN_ENTRY int Init() { return 1; }

VORLAN_PLUGIN_ENTRY int Exit() {
  (void)project::Workers_Stop();
  project::Panel_Free();
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Open(int id) {
  Error_Fct(hwnd, Level_Trace_3, project::texts::Trace_Open, unsigned(id));
  const bool was_open = open_state != 0;
  open_state = mode_frame::Window_Style_Open();
  project::Panel_Open(1);
  Error_Fct(hwnd, Level_Trace, project::texts::Trace_Enter);
  if (!project::Workers().Running()) (void)project::Workers_Start();
  // A parallel view, so that the brush's rays are the lines of sight.
  Window_Record* first = Window_Record_Of(Window_List_Get(0));
  if (first != nullptr && !was_open && !view_changed) {
    saved_fov = first->FOV;
    first->FOV = 0.0f;
    first->View_Extent *= 0.5f;
    view_changed = true;
  }
  (void)project::Ctrl_Update(project::Own | project::Own_Size | project::Own_Preview);
  Redraw_3D();
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Close() {
  Error_Fct(hwnd, Level_Trace_3, project::texts::Trace_Close);
  open_state = 0;
  project::Panel_Open(0);
  // The workers are joined before the bundles they use go.
  if (project::Workers_Stop()) (void)Fct_Cuda_Dispatch(project::Dispatch_Colours);
  Window_Record* first = Window_Record_Of(Window_List_Get(0));
  if (first != nullptr && view_changed) {
    first->FOV = saved_fov;
    first->View_Extent *= 2.0f;
  }
  view_changed = false;
  Redraw_3D();
  return 1;
}

VORLAN_PLUGIN_ENTRY std::uint64_t Update_Register() { return Update_Listens; }
VORLAN_PLUGIN_ENTRY int Update_A(std::uint64_t word) { return project::Ctrl_Update(word); }

namespace {

bool Is_3D(Vorlan_Window* window) { return (window->Class_A_Get() & Window_3D) != 0; }

bool Mine(Vorlan_Window* window) { return open_state != 0 && window != nullptr && !Window_Is_Code(window); }

}  // namespace

VORLAN_PLUGIN_ENTRY int Ima_Click(Win_Handle, Vorlan_Window* window, int flags, int x, int y) {
  Error_Fct(hwnd, Level_Trace_3, project::texts::Trace_Click, unsigned(reinterpret_cast<std::uintptr_t>(window)),
            unsigned(flags), x, y);
  if (!Mine(window)) return 0;
  if (Is_3D(window)) return project::Click_3D(window, flags);
  return project::Paint_2D(window, flags, x, y);
}

VORLAN_PLUGIN_ENTRY int Ima_Motion(Win_Handle, Vorlan_Window* window, int flags, int x, int y) {
  if (!Mine(window)) return 0;
  if (Is_3D(window)) return project::Motion_3D(window, flags);
  project::Cursor_Size_Follow();
  return project::Paint_2D(window, flags & 0xF0, x, y);
}

VORLAN_PLUGIN_ENTRY int Ima_Help(Win_Handle, Vorlan_Window*, int key, int x, int y) {
  Error_Fct(hwnd, Level_Trace, project::texts::Trace_Help, unsigned(key), x, y);
  return 0;
}

VORLAN_PLUGIN_ENTRY std::uint64_t Draw_Register() { return Draw_Bit; }

VORLAN_PLUGIN_ENTRY int Draw(std::uint64_t bit, Vorlan_Window* window, int) {
  Error_Fct(hwnd, Level_Trace_3, project::texts::Trace_Draw, static_cast<unsigned long long>(bit));
  project::Draw_Disc(bit, window, open_state != 0);
  return 1;
}

VORLAN_PLUGIN_ENTRY int Draw_Cursor(int buttons, int diameter, int, int, float zoom, float) {
  (void)mode_frame::Draw_Brush_Cursor(buttons, diameter, zoom);
  return 1;
}

VORLAN_PLUGIN_ENTRY int Script_Parse(int nb_arg, char** args) {
  Error_Fct(hwnd, Level_Trace_3, project::texts::Trace_Parse, nb_arg);
  // Every "Sculpt:" line goes on to the sculpt mode.
  if (module_words::Is_Help(nb_arg, args)) module_words::Help(project::texts::Help);
  return 0;
}

std::uint32_t project::Open_State() { return open_state; }
