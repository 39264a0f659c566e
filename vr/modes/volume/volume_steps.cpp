/*
 * Binds each step of the volume mode's frame, configuration and workers to the function that
 * carries it out. Callers fetch the one constant table through Steps() and call through its
 * pointers. Empty_Rows tests the same table for null pointers, and Report_Empty_Once passes the
 * names it finds to the console report.
 */
#include "vr/modes/volume/volume_steps.h"

#include <atomic>

#include "vr/modes/common/vr_step_rows.h"
#include "vr/modes/volume/volume_camera.h"
#include "vr/modes/volume/volume_clip.h"
#include "vr/modes/volume/volume_config_camera.h"
#include "vr/modes/volume/volume_measure.h"
#include "vr/modes/volume/volume_menu.h"
#include "vr/modes/volume/volume_page.h"
#include "vr/modes/volume/volume_vr_thread.h"

namespace volume_steps {

namespace {

// The rows as the mode has them built. A row is filled by naming the
// function that carries the step out.
const Table table{
    .menu_build = volume_menu::Menu_Build,
    .menu_draw = volume_menu::Menu_Draw,
    .pointer = volume_menu::Pointer,
    .pointer_draw = volume_menu::Pointer_Draw,
    .clip_draw = volume_menu::Clip_Draw,
    .measure_draw = volume_measure::Measure_Scene_Draw,
    .measure_pick = volume_measure::Measure_Scene_Pick,
    .measure_action = volume_measure::Measure_Scene_Action,
    .camera_preview = volume_camera::Preview_Frame,
    .camera_held = volume_camera::In_Hand,
    .config_volume_tab = Edit_Config_Volume,
    .config_camera_tab = Edit_Config_Camera,
    .edit_thread = volume_vr::Volume_Thread_Edit,
    .refresh_thread = volume_vr::Volume_Thread_Refresh,
    .clip_to_voxels = volume_clip::To_Voxels,
};

}  // namespace

const Table& Steps() { return table; }

// The macro takes the printed name and the null test from one spelling, so the two cannot drift
// apart. A member added to Table is reported only once it is also listed below.
#define VOLUME_ROW(field) VR_Step_Row{#field, table.field == nullptr}
std::vector<std::string> Empty_Rows() {
  return VR_Step_Rows_Empty({
      VOLUME_ROW(menu_build),     VOLUME_ROW(menu_draw),         VOLUME_ROW(pointer),
      VOLUME_ROW(pointer_draw),   VOLUME_ROW(clip_draw),         VOLUME_ROW(measure_draw),
      VOLUME_ROW(measure_pick),   VOLUME_ROW(measure_action),    VOLUME_ROW(camera_preview),
      VOLUME_ROW(camera_held),    VOLUME_ROW(config_volume_tab), VOLUME_ROW(config_camera_tab),
      VOLUME_ROW(edit_thread),    VOLUME_ROW(refresh_thread),
      VOLUME_ROW(clip_to_voxels),
  });
}
#undef VOLUME_ROW

// The static flag carries "already reported" from one call to the next. The list of empty rows is
// still built on each call, before the helper gets the flag.
void Report_Empty_Once() {
  static std::atomic<bool> reported{false};
  VR_Step_Rows_Report_Once(reported, Empty_Rows(), "Volume VR: not built yet, skipped: %s");
}

}  // namespace volume_steps
