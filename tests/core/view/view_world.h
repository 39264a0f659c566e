// A 2D tree in image windows for the database-view tests: the model world
// (variables, regions, a root), windows registered in $WINDOW_PT, plain
// nodes and real frames built from synthetic records, the mouse variables
// and a fake loop timer.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "../model/model_world.h"
#include "core/model/broadcast.h"
#include "core/model/frame_2d.h"
#include "core/view/cine_loop.h"
#include "core/view/database_view.h"
#include "core/view/window_changes.h"
#include "platform/window/win_input.h"
#include "platform/window/win_messages.h"
#include "platform/window/win_platform.h"
#include "platform/window/win_queue.h"
#include "platform/window/win_synth.h"
#include "platform/window/win_window.h"

namespace viewtest {

// A grouping level: the base class with a class id and a name.
class Node : public Vorlan_2D {
 public:
  Node(std::uint16_t class_a, const char* name) {
    Class_A = class_a;
    Name_Set("%s", name);
  }
};

// The fake timer: records every set and kill, answers as the layer would.
struct Fake_Timer {
  struct Set_Call {
    std::uintptr_t id;
    unsigned period;
  };
  static std::vector<Set_Call>& Sets() {
    static std::vector<Set_Call> sets;
    return sets;
  }
  static std::vector<std::uintptr_t>& Kills() {
    static std::vector<std::uintptr_t> kills;
    return kills;
  }
  static std::uintptr_t Set(Win_Handle, std::uintptr_t id, unsigned period) {
    Sets().push_back({id, period});
    return id;
  }
  static int Kill(Win_Handle, std::uintptr_t id) {
    Kills().push_back(id);
    return 1;
  }
  Fake_Timer() {
    Sets().clear();
    Kills().clear();
    Loop_Timer_Ops ops;
    ops.set = Set;
    ops.kill = Kill;
    Fct_Loop_Timer_Ops_Set(&ops);
  }
  ~Fake_Timer() { Fct_Loop_Timer_Ops_Set(nullptr); }
};

class View_World {
 public:
  explicit View_World(int window_count = 2, int width = 400, int height = 300) {
    world.root = new Vorlan_2D_Root();
    for (int i = 0; i < window_count; ++i) {
      owned.push_back(std::make_unique<Vorlan_Window>());
      Vorlan_Window* w = owned.back().get();
      w->Class_B_Set(std::uint16_t(i));
      w->Class_A_Set(WINDOW_MODE_ALL);
      w->State = 1;
      w->Image_W = std::uint16_t(width);
      w->Image_H = std::uint16_t(height);
      world.windows[i] = w;
    }
    world.window_nb = window_count;
    world.vars.Add("$MOUSE_INF", &mouse_inf);
    world.vars.Add("$MOUSE_FRM", &mouse_frm);
    world.vars.Add("$MOUSE_WND", &mouse_wnd);
    world.vars.Add("$COMPUTER_TIMEOUT", &timeout);
    Fct_Change_Scroll_Reset();
  }
  ~View_World() {
    // The tree goes before the windows its loops refer to.
    Database_2D_Free();
  }

  Vorlan_Window* W(int i = 0) { return world.windows[i]; }
  Vorlan_2D* Root() { return world.root; }

  // A grouping node below `parent` (the root when NULL).
  Node* Add_Node(Vorlan_2D* parent, std::uint16_t class_a, const char* name) {
    auto* node = new Node(class_a, name);
    EXPECT_EQ((parent != nullptr ? parent : world.root)->Child_Add(node), 1);
    return node;
  }

  // `count` frames of x × y pixels below `parent`, one record of `count`
  // slices.
  std::vector<Vorlan_2D_Frame*> Add_Frames(Vorlan_2D* parent, int count, int x = 8, int y = 6) {
    Kest_Image* record = coretest::Make_Record(x, y, count);
    Vorlan_2D_File* file = world.Open("/data/view.dcm", coretest::Make_List({record}));
    std::vector<Vorlan_2D_Frame*> out;
    for (int s = 0; s < count; ++s) {
      EXPECT_EQ(Class_Frame_Insert(parent, file, 0, 0, s), 1);
      out.push_back(static_cast<Vorlan_2D_Frame*>(parent->Child_At(parent->Child_Get_Nb() - 1)));
    }
    return out;
  }

  // Every node visible in every window, as a layout pass would leave it.
  void Show_All() {
    for (int i = 0; i < world.window_nb; ++i) {
      world.root->Flag_Set_On(FLAG_MODE_SELF | FLAG_MODE_SUBTREE, W(i), FLAG_VISIBLE);
    }
  }

  coretest::Model_World world;
  std::vector<std::unique_ptr<Vorlan_Window>> owned;
  Point_2D mouse_inf{SPACE_PLANE, -1000.0f, -1000.0f};
  Point_2D mouse_frm{SPACE_FRAME};
  Point_2D mouse_wnd{SPACE_WINDOW};
  std::uint32_t timeout = 5;
};

// The colour tables the display builders read: grey level i shows as the
// packed colour i, labels as a ramp.
struct Display_Vars {
  explicit Display_Vars(coretest::Fake_Variables& vars) {
    for (std::uint32_t i = 0; i < map.size(); ++i) map[i] = i;
    for (int i = 0; i < 256; ++i) {
      red[i] = green[i] = blue[i] = std::uint16_t(i << 8);
      alpha[i] = i == 0 ? 0.0f : 0.5f;
    }
    vars.Add("$COLORMAP_GLI_SIZE", &map_size);
    vars.Add("$COLORMAP_GLI_CUR", &map_cur);
    vars.Add("$COLORMAP_GLI_PT", &maps_pt);
    vars.Add("$TAG_MAX", &tag_max);
    vars.Add("$TAG_RED", &red_pt);
    vars.Add("$TAG_GRN", &green_pt);
    vars.Add("$TAG_BLU", &blue_pt);
    vars.Add("$TAG_ALPHA", &alpha_pt);
  }
  std::vector<std::uint32_t> map = std::vector<std::uint32_t>(4096);
  std::uint32_t* maps[1] = {map.data()};
  std::uint32_t** maps_pt = maps;  // the variable holds the array pointer
  std::uint16_t map_size = 4096, map_cur = 0;
  std::uint16_t tag_max = 256;
  std::uint16_t red[256], green[256], blue[256];
  float alpha[256];
  // The label variables hold their array pointers.
  std::uint16_t *red_pt = red, *green_pt = green, *blue_pt = blue;
  float* alpha_pt = alpha;
};

// The headless window layer with a focused window, so that synthesised
// Shift and Ctrl reach the modifier state the view reads.
class Key_Session {
 public:
  static constexpr std::uint32_t SHIFT = 0xFFE1, CONTROL = 0xFFE3;  // X keysyms
  Key_Session() {
    ok_ = Win_Init("headless") == 1;
    if (!ok_) return;
    Win_Class cls;
    cls.name = "VIEW_KEYS";
    cls.proc = Win_Default_Proc;
    ok_ = Win_Register_Class(cls) == 1;
    Win_Handle focus =
        Win_Create_Window("VIEW_KEYS", "keys", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 10, 10, 200, 100, nullptr, 0, nullptr);
    ok_ = ok_ && focus != nullptr;
    if (ok_) Win_Set_Focus(focus);
  }
  ~Key_Session() { Win_Shutdown(); }
  Key_Session(const Key_Session&) = delete;
  Key_Session& operator=(const Key_Session&) = delete;
  bool ok() const { return ok_; }
  // The key goes down or up and the GUI thread takes the message.
  static void Press(std::uint32_t keysym, bool down) {
    ASSERT_EQ(Win_Synth_Key(keysym, down), 1);
    Win_Msg msg;
    while (Win_Peek_Message(&msg, nullptr, 0, 0, 1) == 1) Win_Dispatch_Message(&msg);
  }

 private:
  bool ok_ = false;
};

inline std::uint64_t Flags(Vorlan_2D* node, const Vorlan_Window* w) { return node->Words(WORD_FLAG)[Window_Slot(w)]; }

}  // namespace viewtest
