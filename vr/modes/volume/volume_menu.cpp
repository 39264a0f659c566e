#include "vr/modes/volume/volume_menu.h"

#include <atomic>
#include <string>
#include <vector>

#include "core/model/model_variables.h"
#include "core/model/shared_word.h"
#include "plugin_api/names/vr_volume_names.h"
#include "vr/modes/common/vr_option_panel.h"
#include "vr/modes/common/vr_page_light.h"
#include "vr/modes/common/vr_page_vr.h"
#include "vr/modes/common/vr_request.h"
#include "vr/modes/common/vr_step_rows.h"
#include "vr/modes/common/vr_undo_panel.h"
#include "vr/modes/common/vr_vars.h"
#include "vr/modes/volume/volume_clip.h"
#include "vr/modes/volume/volume_page.h"
#include "vr/modes/volume/volume_state.h"
#include "vr/modes/volume/volume_steps.h"
#include "vr/modes/volume/volume_tool_pages.h"

namespace volume_menu {

namespace {

constexpr std::uint8_t Reject_Planes = 0x20;
constexpr float Camera_Ray_Hidden_Above = 3.0f;

Model_Variable v_clip_flag(var_names::VOXEL_CLIP_FLAG);
Model_Variable v_reject(var_names::VOXEL_REJECT);

// A page is built by naming its function here in place of NULL.
const VR_Page_Source Sources[] = {
    {"VR", VR_Page_VR},
    {"Volume", VR_Page_Volume},
    {"Light", VR_Page_Light},
    {"Clip", VR_Page_Clip},
    {"Measure", VR_Page_Measure},
    {"Camera", VR_Page_Camera},
};
static_assert(sizeof Sources / sizeof Sources[0] == Pages);

// The frame's copy of the ray, for the steps that read it from there (the
// measuring table, the camera).
void Ray_To_Frame() {
  const VR_Ray_State r = VR_Ray_Now();
  volume_vr::F.ray_origin = r.origin;
  volume_vr::F.ray_end = r.origin + r.dir;
  volume_vr::F.pointer_distance = r.distance;
}

// The measuring-table scene, through the steps table (its rows may be
// empty: the target is then skipped and named).
float Measure_Distance(int, float held, float) {
  Ray_To_Frame();
  const auto pick = volume_steps::Steps().measure_pick;
  return pick != nullptr ? pick(held) : VR_Page_No_Hit;
}

int Measure_Hit(Vorlan_Window* window, int flags, float held, float scroll) {
  const auto action = volume_steps::Steps().measure_action;
  if (action == nullptr) return 0;
  Ray_To_Frame();
  const int r = action(window, std::uint8_t(flags & 1), held, scroll);
  // The action may move the ray's end (a measure held at its grab distance).
  VR_Ray_Set_Distance(volume_vr::F.pointer_distance);
  return r;
}

const VR_Ray_Panel Scene[] = {
    {"clip plane", volume_clip::Pick, volume_clip::Grab, volume_clip::Release, volume_clip::Shown},
    {"measuring table", Measure_Distance, Measure_Hit, nullptr, nullptr},
};

const VR_Ray_Panels Ray_Panels{
    {"option panel", VR_Option_Distance, VR_Option_Hit, VR_Option_Deselect},
    {"undo panel", VR_Undo_Distance, VR_Undo_Hit, VR_Undo_Deselect},
    Scene,
    int(sizeof Scene / sizeof Scene[0]),
    On_Object_Below,
};

void Use() {
  VR_Menu_Use(&Table());
  VR_Ray_Use(&Panels());
}

}  // namespace

const VR_Page_Table& Table() {
  static const VR_Page_Table table = VR_Page_Table_Make(Sources, Pages);
  return table;
}

const VR_Ray_Panels& Panels() { return Ray_Panels; }

int Menu_Build(Vorlan_Window* window) {
  Use();
  VR_Ray_Reset();
  // What the menu and the ray skip, named once per process.
  std::vector<std::string> missing;
  for (const std::string& page : VR_Menu_Missing()) missing.push_back("menu page " + page);
  if (volume_steps::Steps().measure_pick == nullptr || volume_steps::Steps().measure_action == nullptr)
    missing.emplace_back("measuring table");
  for (const std::string& panel : VR_Ray_Missing()) missing.push_back(panel);
  static std::atomic<bool> reported{false};
  VR_Step_Rows_Report_Once(reported, missing, "Volume VR: not built yet, skipped: %s");
  return VR_Menu_Layout(window);
}

int Menu_Draw() {
  Use();
  return VR_Menu_Draw();
}

int Pointer(Vorlan_Window* window, std::uint16_t* menu_flag, std::uint8_t* click, float held, float* scroll) {
  if (menu_flag == nullptr || click == nullptr || scroll == nullptr) return 0;
  Use();
  const int taken = VR_Ray_Pick(window, *menu_flag, *click, held, *scroll);
  Ray_To_Frame();
  // The eyes draw the menu under the GPU lock; a page shown anew is entered
  // here, before they take it (the VR page's enter dispatches a stage, and
  // the refresh worker holds the dispatch while it waits for the lock).
  (void)VR_Menu_Show();
  return taken;
}

int Pointer_Draw() {
  Use();
  // A moved plane, a new clip mode or a moved scene reach the voxel stage
  // from here while clipping is on.
  if (volume_clip::Shown()) {
    std::uint8_t* motion = vr_vars::motion_on.Get();
    if (motion != nullptr && *motion != 0) {
      *motion = 0;
      if (std::uint8_t* r = v_reject.As<std::uint8_t>()) (void)Shared_Set_Bits(r, Reject_Planes);
      volume_vr::Request_Refresh(vr_request::Refresh);
    }
  }
  // The camera in the hand shows no ray unless it points at something near.
  const auto held = volume_steps::Steps().camera_held;
  if (held != nullptr && held() && VR_Ray_Now().distance > Camera_Ray_Hidden_Above) return 1;
  return VR_Ray_Draw();
}

int Clip_Draw() { return volume_clip::Shown() ? volume_clip::Gizmo_Draw() : 1; }

}  // namespace volume_menu
