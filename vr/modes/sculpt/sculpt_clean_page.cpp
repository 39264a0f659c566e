// The Cleanup page of the headset menu: find the separate surfaces of the
// labelled volume (1), pick surfaces in the room with the Paint trigger to
// select or unselect them (2), and delete the selected or the unselected
// ones on the page's worker with one undo entry (3). A colour picker sets
// the colour the selected surfaces are drawn in.
//
// The selection the page shows and changes is its own; the pipeline reads
// a copy published under the GPU lock (sculpt_clean_rules.h). While a
// delete runs the copy it started with stays published, picks in the room
// are consumed unanswered, a second delete and a new search are held back
// (the search would renumber the surfaces under the delete): the page's
// list may still be emptied, and it is published, with any search asked
// for meanwhile, once the delete has ended.
//
// Threads: every slot runs on the drawing thread; the delete on the page's
// worker. `$CUDA_FLAG`, `$CUDA_SELECT_COLOR` and `$CUDA_CLEANUP_SEL_MODE`
// are written under the GPU lock, which the pipeline's readers hold.
#include <cmath>
#include <cstdint>

#include "core/gpu_volume/cuda_vars.h"
#include "core/model/pipeline_words.h"
#include "core/model/shared_word.h"
#include "gpu/access/access_hold.h"
#include "gpu/dispatch/edit_cleanup.h"
#include "gpu/dispatch/update_dispatch.h"
#include "vr/lib/widgets/vr_boxes.h"
#include "vr/lib/widgets/vr_buttons.h"
#include "vr/lib/widgets/vr_colors.h"
#include "vr/modes/common/vr_board.h"
#include "vr/modes/common/vr_page_place.h"
#include "vr/modes/common/vr_page_worker.h"
#include "vr/modes/common/vr_ray.h"
#include "vr/modes/sculpt/kernels/vr_cleanup.h"
#include "vr/modes/sculpt/sculpt_clean_rules.h"
#include "vr/modes/sculpt/sculpt_pages.h"
#include "vr/modes/sculpt/sculpt_state.h"

namespace {

constexpr char Clean_Unit[] = "menu_cleanup";
constexpr char Clean_Lock_In[] = "Menu_Cleanup_In";
constexpr char Clean_Lock_Out[] = "Menu_Cleanup_Out";
constexpr char Clean_Lock_Hit[] = "Menu_Cleanup_Hit";
constexpr char Clean_Lock_Draw[] = "Menu_Cleanup";
// The worker's name, as its failed start reports it.
constexpr char Clean_Thread[] = "Cleanup Thread_Edit";
constexpr int Clean_Height = 263;
constexpr float Clean_Ray_Off_Panel = 2.0f;
constexpr float Clean_Drag_Off_Panel = 4.0f;
constexpr float Clean_Scroll_Dead = 0.05f;

// What the slots and the worker ask of the pipeline.
constexpr Dispatch_Word Clean_Open = CUDA_UPDATE_FREE | CUDA_UPDATE_COLOR | CUDA_UPDATE_CLEANUP_SET;
constexpr Dispatch_Word Clean_Free_Surfaces = CUDA_UPDATE_FREE | CUDA_UPDATE_CLEANUP_SET;
constexpr Dispatch_Word Clean_Find = CUDA_UPDATE_FULL | CUDA_UPDATE_CLEANUP_COL | CUDA_UPDATE_CLEANUP_SET;
constexpr Dispatch_Word Clean_Recolour = CUDA_UPDATE_FULL | CUDA_UPDATE_CLEANUP_COL;
constexpr Dispatch_Word Clean_Rebuild = CUDA_UPDATE_FULL | CUDA_UPDATE_COLOR | CUDA_UPDATE_SHELL | CUDA_UPDATE_CLIP_TAG;

struct Clean_Widgets {
  VR_Boxs colour_box, box_3, box_2, box_1;
  VR_Colors picker;
  VR_Buttons del_selected, del_unselected, initiate;
  VR_Labels selected, unselected, instruction;
};

struct Clean_State {
  Clean_Widgets w;
  sculpt_clean::Selection list;  // the drawing thread's own
  bool unpublished = false;      // the list changed since it was last published
  bool find_after = false;       // a search asked for during a delete
  bool drag = false;
  std::uint32_t shown_selected = 0, shown_surfaces = 0, shown_colour = 0;
  Win_Handle window = nullptr;
  VR_Page_Worker worker{Clean_Unit};
};

Clean_State& Clean() {
  static Clean_State state;
  return state;
}

void Clean_Request(Dispatch_Word stages) {
  (void)Shared_Set_Bits(&sculpt::Pending_Dispatch, stages.bits);
  sculpt::Request().Set(vr_request::Refresh);
}

// The page's list to the pipeline, unless a delete still reads the copy it
// started with.
void Clean_Publish(const char* lock) {
  Clean_State& st = Clean();
  if (st.worker.Busy()) {
    st.unpublished = true;
    return;
  }
  st.unpublished = sculpt_clean::Publish(st.list, lock) == 0;
}

void Clean_Empty(const char* lock) {
  sculpt_clean::Clear(&Clean().list);
  Clean_Publish(lock);
}

void Clean_Counts_Text() {
  Clean_State& st = Clean();
  (void)st.w.selected.Set_Name("%d Selected", int(st.shown_selected));
  (void)st.w.unselected.Set_Name("%d Un-selected", int(st.shown_surfaces) - int(st.shown_selected));
}

// The picker's new colour: shown, stored, and the surface's colours redone.
void Clean_Set_Colour(std::uint32_t colour) {
  Clean_State& st = Clean();
  st.w.picker.Value = colour;
  st.w.picker.Adjust();
  const Access_Cuda_Hold hold(Clean_Lock_Hit);
  if (std::uint32_t* c = cuda_vars::select_color.Get()) *c = colour;
  if (std::uint32_t* f = cuda_vars::flag.Get()) (void)Shared_Set_Bits(f, CUDA_FLAG_VBO_COLOR.bits);
}

// The delete on the worker: the surfaces, then their numbers freed and the
// surface rebuilt by the refresh worker.
void Clean_Delete_Step() {
  (void)sculpt_clean::Delete_With_Undo();
  (void)Fct_Cuda_Dispatch(Clean_Free_Surfaces);
  Clean_Request(Clean_Rebuild);
}

// A delete press: the mode, the copy of the list it works from, the worker.
int Clean_Delete(std::uint8_t mode) {
  Clean_State& st = Clean();
  if (st.worker.Busy()) return 1;
  {
    const Access_Cuda_Hold hold(Clean_Lock_Hit);
    if (std::uint8_t* m = cuda_vars::cleanup_sel_mode.Get()) *m = mode;
  }
  Clean_Publish(Clean_Lock_Hit);
  return st.worker.Start(Clean_Thread, Clean_Delete_Step, __LINE__);
}

const char* Clean_Name() { return "Clean"; }

int Clean_Enter(int) {
  (void)Cuda_Flag_Change(Clean_Lock_In, CUDA_FLAG_SELECT_COLOR.bits, 0);
  Clean_Empty(Clean_Lock_In);
  Clean().find_after = false;
  (void)Fct_Cuda_Dispatch(Clean_Open);
  return 1;
}

int Clean_Leave(int) {
  Clean_State& st = Clean();
  // The surface numbers freed below are what a running delete reads.
  st.worker.Join();
  st.find_after = false;
  Clean_Empty(Clean_Lock_Out);
  (void)Fct_Cuda_Dispatch(Clean_Free_Surfaces);
  (void)Cuda_Flag_Change(Clean_Lock_Out, 0, CUDA_FLAG_SELECT_COLOR.bits);
  (void)Fct_Cuda_Dispatch(CUDA_UPDATE_COLOR);
  return 1;
}

int Clean_Layout(Vorlan_Window* window, int width) {
  Clean_State& st = Clean();
  Clean_Widgets& w = st.w;
  const Win_Handle handle = VR_Board_Handle(window);
  st.window = handle;
  const int half = (width - 39) / 2;
  {
    const Access_Cuda_Hold hold(Clean_Lock_Draw);
    const std::uint32_t* c = cuda_vars::select_color.Get();
    st.shown_colour = c != nullptr ? *c : 0u;
  }

  (void)w.colour_box.Set_Name("Select Color");
  VR_Page_Place(&w.colour_box, 0, 0, width, 91, 2, 0x1212, 16);
  w.colour_box.Init(handle);
  VR_Page_Place(&w.picker, 7, 7, width - 14, 57, 2, 0x1100, 8);
  w.picker.Value = st.shown_colour;
  w.picker.Init(handle);

  (void)w.box_3.Set_Name("3");
  VR_Page_Place(&w.box_3, 0, 101, width, 44, 2, 0x2112, 16);
  w.box_3.Set_Color(64, 64, 230);
  w.box_3.Init(handle);
  (void)w.del_selected.Set_Name("Delete Selected");
  VR_Page_Place(&w.del_selected, 27, 108, half, 30, 3, 0x1100, 16);
  w.del_selected.Init(handle);
  (void)w.del_unselected.Set_Name("Delete Un-selected");
  VR_Page_Place(&w.del_unselected, half + 32, 108, half, 30, 3, 0x1100, 16);
  w.del_unselected.Init(handle);

  (void)w.box_2.Set_Name("2");
  VR_Page_Place(&w.box_2, 0, 155, width, 54, 2, 0x2112, 16);
  w.box_2.Init(handle);
  Clean_Counts_Text();
  VR_Page_Place(&w.selected, 27, 162, half, 20, 2, 0x1100, 14);
  w.selected.Set_Color(64, 64, 230);
  w.selected.Init(handle);
  VR_Page_Place(&w.unselected, half + 32, 162, half, 20, 2, 0x1100, 14);
  w.unselected.Set_Color(64, 64, 230);
  w.unselected.Init(handle);
  (void)w.instruction.Set_Name("Use \"Paint\" trigger to select surfaces");
  VR_Page_Place(&w.instruction, 27, 182, width - 34, 20, 3, 0x1100, 16);
  w.instruction.Set_Color(64, 64, 230);
  w.instruction.Init(handle);

  (void)w.box_1.Set_Name("1");
  VR_Page_Place(&w.box_1, 0, 219, width, 44, 2, 0x2112, 16);
  w.box_1.Init(handle);
  (void)w.initiate.Set_Name("Initiate Cleanup");
  VR_Page_Place(&w.initiate, 27, 226, width - 34, 30, 2, 0x1100, 16);
  w.initiate.Init(handle);
  return 1;
}

void Clean_Press(VR_Buttons* b, bool pressed) {
  const std::int16_t value = pressed ? 1 : 0;
  if (b->Value == value) return;
  b->Value = value;
  b->Adjust();
}

void Clean_Enable(VR_Buttons* b, bool enabled) {
  const std::int32_t style = enabled ? (b->Style & ~std::int32_t(TOOL_FLAT)) : (b->Style | TOOL_FLAT);
  if (b->Style == style) return;
  b->Style = style;
  b->Adjust();
}

int Clean_Draw() {
  Clean_State& st = Clean();
  Clean_Widgets& w = st.w;
  // A delete that ended hands the page's list back to the pipeline, and
  // the search asked for meanwhile to the refresh worker.
  if (!st.worker.Busy()) {
    if (st.unpublished) Clean_Publish(Clean_Lock_Draw);
    if (st.find_after) {
      st.find_after = false;
      Clean_Request(Clean_Find);
    }
  }
  std::uint32_t surfaces = 0, colour = 0;
  {
    const Access_Cuda_Hold hold(Clean_Lock_Draw);
    if (const std::uint32_t* n = cuda_vars::cleanup_srf_nb.Get()) surfaces = *n;
    if (const std::uint32_t* c = cuda_vars::select_color.Get()) colour = *c;
  }
  const std::uint32_t selected = st.list.nb;
  if (selected != st.shown_selected || surfaces != st.shown_surfaces) {
    st.shown_selected = selected;
    st.shown_surfaces = surfaces;
    Clean_Counts_Text();
    w.selected.Init(st.window);
    w.unselected.Init(st.window);
  }
  Clean_Press(&w.initiate, surfaces != 0);
  const bool enabled = sculpt_clean::Delete_Enabled(selected, surfaces);
  Clean_Enable(&w.del_selected, enabled);
  Clean_Enable(&w.del_unselected, enabled);
  if (colour != st.shown_colour) {
    st.shown_colour = colour;
    w.picker.Value = colour;
    w.picker.Adjust();
  }
  w.colour_box.Draw();
  w.picker.Draw();
  w.box_1.Draw();
  w.initiate.Draw();
  w.box_2.Draw();
  w.instruction.Draw();
  w.selected.Draw();
  w.unselected.Draw();
  w.box_3.Draw();
  w.del_selected.Draw();
  w.del_unselected.Draw();
  return 1;
}

int Clean_Deselect(int) {
  Clean_Widgets& w = Clean().w;
  w.picker.Deselect();
  w.initiate.Deselect();
  w.del_selected.Deselect();
  w.del_unselected.Deselect();
  return 1;
}

float Clean_Ray_Distance(int, float, float) { return Clean_Ray_Off_Panel; }

int Clean_Hit(float u, float v, int flags, float held, float scroll) {
  Clean_State& st = Clean();
  Clean_Widgets& w = st.w;
  const int click = flags & VR_Page_Flag_Click;
  const bool on_panel = (flags & VR_Page_Flag_On_Frame) != 0;
  w.initiate.Deselect();
  w.del_selected.Deselect();
  w.del_unselected.Deselect();

  if (held == 0.0f && std::fabs(scroll) < Clean_Scroll_Dead) st.drag = false;
  if (st.drag) {
    if (!on_panel) VR_Ray_Set_Distance(Clean_Drag_Off_Panel);
    if (w.picker.Is_Select(u) == 0) return 1;
    std::uint32_t colour = 0;
    if (held > 0.5f) {
      colour = w.picker.Read();
    } else if (std::fabs(scroll) < Clean_Scroll_Dead) {
      return 1;
    } else {
      colour = w.picker.Scroll(scroll);
    }
    Clean_Set_Colour(colour);
    return 1;
  }
  if (!on_panel) return 0;

  if (w.picker.Select(click, u, v) != 0) {
    std::uint32_t colour = 0;
    if (click != 0) {
      st.drag = true;
      colour = w.picker.Read();
    } else if (std::fabs(scroll) < Clean_Scroll_Dead) {
      return 1;
    } else {
      st.drag = true;
      colour = w.picker.Scroll(scroll);
    }
    Clean_Set_Colour(colour);
  }

  std::uint32_t surfaces = 0;
  {
    const Access_Cuda_Hold hold(Clean_Lock_Hit);
    if (const std::uint32_t* n = cuda_vars::cleanup_srf_nb.Get()) surfaces = *n;
  }
  const std::uint32_t selected = st.list.nb;
  if (w.initiate.Select(click, u, v) != 0 && click != 0) {
    Clean_Empty(Clean_Lock_Hit);
    if (st.worker.Busy()) {
      st.find_after = true;
    } else {
      Clean_Request(Clean_Find);
    }
  }
  if (w.del_unselected.Select(click, u, v) != 0 && click != 0) {
    if (!sculpt_clean::Delete_Unselected_Acts(selected, surfaces)) return 1;
    return Clean_Delete(0);
  }
  if (w.del_selected.Select(click, u, v) != 0 && click != 0) {
    if (!sculpt_clean::Delete_Selected_Acts(selected, surfaces)) return 1;
    (void)Clean_Delete(1);
  }
  return 0;
}

int Clean_Scene_Action(int flags, float, float) {
  Clean_State& st = Clean();
  if (st.worker.Busy()) return 1;
  if ((flags & VR_Page_Flag_On_Frame) != 0 || (flags & VR_Page_Flag_Click) == 0) return 0;
  float o[3], i[3];
  {
    // The clip stage replaces the work volume's placement under this lock.
    const Access_Cuda_Hold hold(Clean_Lock_Hit);
    const float* org = cuda_vars::wrk_org.Value();
    const float* inc = cuda_vars::wrk_inc.Value();
    if (org == nullptr || inc == nullptr) return 0;
    for (int k = 0; k < 3; ++k) o[k] = org[k], i[k] = inc[k];
  }
  const VR_Ray_State ray = VR_Ray_Now();
  Point_3D start, dir;
  if (!sculpt_clean::Ray_In_Grid(sculpt::S.scene_matrix, o, i, ray.origin, ray.end, &start, &dir)) return 0;
  const std::uint32_t surface = Cleanup_Locate(start, dir);
  if (surface == 0) return 0;
  if (sculpt_clean::Toggle(&st.list, surface) == 0) return 0;
  Clean_Publish(Clean_Lock_Hit);
  Clean_Request(Clean_Recolour);
  return 0;
}

int Clean_Page_Height() { return Clean_Height; }

}  // namespace

const VR_Page& VR_Page_Clean() {
  static const VR_Page page{Clean_Name,     Clean_Enter,        Clean_Leave, Clean_Layout,       Clean_Draw,
                            Clean_Deselect, Clean_Ray_Distance, Clean_Hit,   Clean_Scene_Action, Clean_Page_Height};
  return page;
}

