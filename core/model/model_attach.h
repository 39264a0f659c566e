// What the areas above the model attach to it. The model is built and linked
// without them; each area installs its part once at start-up (the host calls
// Core_Attach, core/view/core_attach.h), and a part that is not installed
// leaves the model working without it: new nodes and frames get no drawing,
// the database view is not told of new trees, frames of the GPU volume get no
// GPU copies, the 3D side keeps no links to cut.
//
// Threads: installed on the GUI thread before any worker runs; read from any
// thread.
#pragma once

#include "core/model/geometry_types.h"
#include "core/model/tree_2d.h"

class Vorlan_2D_Frame;
class Vorlan_Window;

// The database view (core/view).
struct Model_View_Hooks {
  // The class draw every new node starts with (Draw_Base[0], Highlight_Fct).
  Class_2D_Draw_Fct node_draw = nullptr;
  // Installed on every frame as it registers (Draw_Base[0], Highlight_Fct).
  Class_2D_Draw_Fct frame_draw = nullptr;
  Class_2D_Draw_Fct frame_highlight = nullptr;
  // A node with a running cine loop is going: its loops stop.
  void (*loop_forget)(Vorlan_2D* node) = nullptr;
  // A new tree is shown: each window's current child, and its 3D centre.
  void (*change_child)(Vorlan_Window* window, Vorlan_2D* object, Vorlan_2D* previous) = nullptr;
  int (*center_3d)(Vorlan_Window* window) = nullptr;
  // The layout and input of nodes and frames in a window's database view,
  // reached from the virtual functions of the same name.
  Vorlan_2D_View_Fcts node;
  Vorlan_2D_View_Fcts frame;
};

// The GPU copies of the volumes (core/gpu_volume).
struct Model_Gpu_Hooks {
  // A frame of the GPU volume registers: its access functions.
  void (*frame_setup)(Vorlan_2D_Frame* frame) = nullptr;
  // The slot of the GPU volume's group ($CUDA_GROUP, the GPU area's typed
  // handle), NULL while it is not bound: a rebuild of the tree follows the
  // group to the node made of the same frames.
  Vorlan_2D** (*group_slot)() = nullptr;
  // [gui thread, inside the rebuild] The rebuild followed the group to
  // `group`: the device's volumes go over to it when it is made of the
  // frames they were made of.
  void (*group_followed)(Vorlan_2D* group) = nullptr;
};

// The 3D side (core/geometry).
struct Model_Geometry_Hooks {
  // The 2D tree is about to be freed: every link into it is cut.
  void (*links_2d_cut)() = nullptr;
};

// [gui thread, start-up] Installs a part (copied); an empty record removes it.
void Model_View_Attach(const Model_View_Hooks& hooks);
void Model_Gpu_Attach(const Model_Gpu_Hooks& hooks);
void Model_Geometry_Attach(const Model_Geometry_Hooks& hooks);

// [gui thread] A node's view function called through `member` (a field of
// Model_View().node or .frame); 0 when the view installed none.
template <typename... Args>
int Through_View(Vorlan_2D* node, int (Vorlan_2D::*member)(Args...), Args... args) {
  return member != nullptr ? (node->*member)(args...) : 0;
}

// [any thread] The installed parts (empty records when none).
const Model_View_Hooks& Model_View();
const Model_Gpu_Hooks& Model_Gpu();
const Model_Geometry_Hooks& Model_Geometry();
