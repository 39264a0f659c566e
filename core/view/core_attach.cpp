/*
 * Connects the view, the GPU copies and the geometry to the model by handing it tables of
 * functions, so the model can call them without depending on them. Core_Attach installs every
 * part, View_Attach the view's alone, and Core_Detach puts empty tables in their place.
 */
#include "core/view/core_attach.h"

#include "core/geometry/geom_services.h"
#include "core/gpu_volume/volume_2d.h"
#include "core/model/frame_2d.h"
#include "core/model/model_attach.h"
#include "core/model/undo_ring.h"
#include "core/view/cine_loop.h"
#include "core/view/frame_draw.h"
#include "core/view/window_changes.h"

namespace {

// Builds the same table for plain nodes and for frames. The casts turn members of Node into
// members of the base class, so one table type serves both.
template <typename Node>
Vorlan_2D_View_Fcts View_Fcts() {
  // A frame's member functions are called on frames only, through their base.
  Vorlan_2D_View_Fcts f;
  f.resize = static_cast<int (Vorlan_2D::*)(Vorlan_Window*, Region_2D*)>(&Node::View_Resize);
  f.click = static_cast<int (Vorlan_2D::*)(Vorlan_Window*, int, Point_2D*)>(&Node::View_Click);
  f.motion = static_cast<int (Vorlan_2D::*)(Vorlan_Window*, int, Point_2D*)>(&Node::View_Motion);
  f.scroll = static_cast<int (Vorlan_2D::*)(Vorlan_Window*, int, Point_2D*)>(&Node::View_Scroll);
  f.key = static_cast<int (Vorlan_2D::*)(Vorlan_Window*, int, Point_2D*)>(&Node::View_Key);
  f.select = static_cast<int (Vorlan_2D::*)(Vorlan_Window*, Region_2D*)>(&Node::View_Select);
  return f;
}

}  // namespace

void View_Attach() {
  Model_View_Hooks hooks;
  hooks.node_draw = Class_Class_Draw_Base;
  hooks.frame_draw = Class_Frame_Draw_Base;
  hooks.frame_highlight = Class_Frame_Draw_Highlight;
  hooks.loop_forget = Fct_Loop_Forget;
  hooks.change_child = Fct_Change_Child;
  hooks.center_3d = Fct_3D_Center;
  hooks.node = View_Fcts<Vorlan_2D>();
  hooks.frame = View_Fcts<Vorlan_2D_Frame>();
  // The table is filled completely before this one call hands it over.
  Model_View_Attach(hooks);
}

void Core_Attach() {
  View_Attach();
  Gpu_Volume_Attach();
  Geometry_Attach();
}

void Core_Detach() {
  // A default-constructed table replaces each installed one, the undo appliers included, so the
  // model keeps no function from an earlier attach.
  Model_View_Attach(Model_View_Hooks{});
  Model_Gpu_Attach(Model_Gpu_Hooks{});
  Model_Geometry_Attach(Model_Geometry_Hooks{});
  Undo_Appliers_Install(Undo_Appliers{});
}
