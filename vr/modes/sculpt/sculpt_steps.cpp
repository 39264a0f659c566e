/*
 * Binds the steps of the headset frame to the functions that carry them out, in one constant table
 * that callers reach through Steps(). The same table is read back as pairs of a name and an
 * is-null test, from which the list of empty rows is made. The report passes that list on together
 * with a process-wide flag, so the frame loop can ask for it on each pass.
 */
#include "vr/modes/sculpt/sculpt_steps.h"

#include <atomic>

#include "vr/modes/common/edit_config.h"
#include "vr/modes/common/vr_brush.h"
#include "vr/modes/common/vr_step_rows.h"
#include "vr/modes/sculpt/sculpt_boards.h"
#include "vr/modes/sculpt/sculpt_overlay.h"
#include "vr/modes/sculpt/sculpt_pages.h"
#include "vr/modes/sculpt/sculpt_room.h"
#include "vr/modes/sculpt/sculpt_texts.h"
#include "vr/modes/sculpt/sculpt_touch.h"
#include "vr/modes/sculpt/sculpt_workers.h"

namespace sculpt_steps {

namespace {

// The rows as the mode has them built. A row is filled by naming the
// function that carries the step out.
const Table table{
    .touch = sculpt::Touch,
    .ray_pick = sculpt_pages::Ray_Pick,
    .menu_layout = sculpt_pages::Menu_Layout,
    .option_layout = sculpt::Option_Layout,
    .undo_layout = sculpt::Undo_Layout,
    .loading_layout = sculpt::Loading_Layout,
    .processing_layout = sculpt::Processing_Layout,
    .box_draw = sculpt::Box_Draw,
    .option_draw = sculpt::Option_Draw,
    .undo_draw = sculpt::Undo_Draw,
    .loading_draw = sculpt::Loading_Draw,
    .processing_draw = sculpt::Processing_Draw,
    .menu_draw = sculpt_pages::Menu_Draw,
    .overlay_draw = sculpt_overlay::VR_Draw_Overlay,
    .tool_draw = vr_brush::VR_Draw_Tool,
    .ray_draw = sculpt_pages::Ray_Draw,
    .brush_cleanup = vr_brush::VR_Tool_Cleanup,
    .config_open = Edit_Config_Open,
    .config_close = Edit_Config_Close,
    .config_exists = Edit_Config_Exists,
    .edit_thread = sculpt::VR_Thread_Edit,
    .refresh_thread = sculpt::VR_Thread_Refresh,
};

}  // namespace

const Table& Steps() { return table; }

// The field's own name becomes the text, so name and test cannot drift apart: SCULPT_ROW(touch)
// gives "touch" with table.touch == nullptr.
#define SCULPT_ROW(field) VR_Step_Row{#field, table.field == nullptr}
// The rows are listed by hand in the order of the struct. A field added to Table must be added
// here too, or it can stay empty without being reported.
std::vector<std::string> Empty_Rows() {
  return VR_Step_Rows_Empty({
      SCULPT_ROW(touch),         SCULPT_ROW(ray_pick),      SCULPT_ROW(menu_layout),   SCULPT_ROW(option_layout),
      SCULPT_ROW(undo_layout),   SCULPT_ROW(loading_layout), SCULPT_ROW(processing_layout), SCULPT_ROW(box_draw),
      SCULPT_ROW(option_draw),   SCULPT_ROW(undo_draw),     SCULPT_ROW(loading_draw),  SCULPT_ROW(processing_draw),
      SCULPT_ROW(menu_draw),     SCULPT_ROW(overlay_draw),  SCULPT_ROW(tool_draw),     SCULPT_ROW(ray_draw),
      SCULPT_ROW(brush_cleanup), SCULPT_ROW(config_open),   SCULPT_ROW(config_close),  SCULPT_ROW(config_exists),
      SCULPT_ROW(edit_thread),   SCULPT_ROW(refresh_thread),
  });
}
#undef SCULPT_ROW

void Report_Empty_Once() {
  // Static, so the flag outlives a session: reopening the mode does not bring the report back.
  static std::atomic<bool> reported{false};
  VR_Step_Rows_Report_Once(reported, Empty_Rows(), sculpt_texts::Steps_Missing);
}

}  // namespace sculpt_steps
