// The mouse module's test world: the module and a stand-in owner of the
// window list and the 2D root, two image windows showing all children, a
// root with frames laid out in the window plane, and a headless window
// layer so the Ctrl key can be held as a user would.
#pragma once

#include <cstring>
#include <memory>
#include <vector>

#include "core/model/class_ids.h"
#include "core/model/flag_words.h"
#include "core/model/frame_2d.h"
#include "core/view/vorlan_window.h"
#include "core/model/root_2d.h"
#include "core/model/tree_2d.h"
#include "plugin_api/plugin_contract.h"
#include "host/plugins/plugin_host.h"
#include "platform/window/win_input.h"
#include "platform/window/win_messages.h"
#include "platform/window/win_platform.h"
#include "platform/window/win_queue.h"
#include "platform/window/win_synth.h"
#include "platform/window/win_window.h"
#include "tests/plugins/plugin_harness.h"

namespace pointer_test {

constexpr int kHeight = 100;  // client height: plane y = 100 - window y
constexpr std::uint32_t kCtrlKey = 0xffe3;

class Pointer_Test : public plugin_test::Plugin_Test {
 protected:
  void SetUp() override {
    Plugin_Test::SetUp();
    ASSERT_EQ(Win_Init("headless"), 1);
    Win_Class cls;
    cls.name = "POINTER_TEST";
    cls.proc = Win_Default_Proc;
    ASSERT_EQ(Win_Register_Class(cls), 1);
    focus_ = Win_Create_Window("POINTER_TEST", "p", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 0, 200, 100, nullptr, 0,
                               nullptr);
    ASSERT_NE(focus_, nullptr);
    Win_Set_Focus(focus_);
    Pump();
    Add(Category_System, "system_pointer");
    Add_From(POINTER_FIXTURE_DIR, Category_System, "pointer_stand_in");
    Start();
    m_ = Module("first");
    ASSERT_NE(m_, nullptr);
    for (int i = 0; i < 2; ++i) {
      windows_.push_back(std::make_unique<Vorlan_Window>());
      Vorlan_Window* w = windows_.back().get();
      w->Class_B_Set(std::uint16_t(i));
      w->Class_A_Set(WINDOW_MODE_ALL);
      w->State = 1;
      w->Image_W = 200;
      w->Image_H = kHeight;
      w->Draw_Handle = Fake_Handle(i);
      Var<Vorlan_Window*>("$WINDOW_PT")[i] = w;
    }
    *Var<std::int32_t>("$WINDOW_NB") = 2;
    *Var<Vorlan_Window*>("$WINDOW_CUR") = W(0);
    root_ = new Vorlan_2D_Root();
    // The root's own row (glyph, colour box) lies away from the frames.
    for (int i = 0; i < 2; ++i) root_->Inside_Set(W(i), 0, 200, 300, 300);
    *Var<Vorlan_2D*>("$DB_2D_ROOT_PT") = root_;
  }

  void TearDown() override {
    *Var<Vorlan_2D*>("$DB_2D_ROOT_PT") = nullptr;
    delete root_;
    Plugin_Test::TearDown();
    windows_.clear();
    Win_Shutdown();
  }

  static Win_Handle Fake_Handle(int i) { return reinterpret_cast<Win_Handle>(std::uintptr_t(0x1000 + i)); }

  Module_Functions* Module(const char* name) {
    for (int i = 0; i < Module_Vorlan_Nb[Category_System]; ++i) {
      Module_Functions* m = Module_Vorlan_Pt[Category_System][i];
      if (m != nullptr && m->Register != nullptr && std::strcmp(m->Register(0), name) == 0) return m;
    }
    return nullptr;
  }

  Vorlan_Window* W(int i) { return windows_[std::size_t(i)].get(); }

  // A frame below the root covering plane (x1, y1)-(x2, y2), shown in
  // every window, zoom 1.
  Vorlan_2D_Frame* Frame(int x1, int y1, int x2, int y2) {
    auto* f = new Vorlan_2D_Frame(root_, nullptr, 0, 0, 8, 8, 1);
    EXPECT_EQ(root_->Child_Add(f), 1);
    for (int i = 0; i < 2; ++i) {
      f->Inside_Set(W(i), x1, y1, x2, y2);
      for (int mode = 0; mode < 3; ++mode) f->Zoom[i][mode] = 1.0f;
    }
    root_->Flag_Set_On(FLAG_MODE_SELF | FLAG_MODE_SUBTREE, nullptr, FLAG_VISIBLE);
    return f;
  }

  bool Selected(Vorlan_2D* node, Vorlan_Window* w) { return node->Flag_Get_Bit(FLAG_MODE_SELF, w, FLAG_SELECTED) != 0; }

  // Holds or releases Ctrl the way the window layer reports it.
  void Ctrl(bool down) {
    ASSERT_EQ(Win_Synth_Key(kCtrlKey, down), 1);
    Pump();
  }
  static void Pump() {
    Win_Msg msg;
    while (Win_Peek_Message(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
  }

  int Click(Vorlan_Window* w, int flags, int x, int y) { return m_->Ima_Click(w->Draw_Handle, w, flags, x, y); }
  int Motion(Vorlan_Window* w, int flags, int x, int y) { return m_->Ima_Motion(w->Draw_Handle, w, flags, x, y); }

  Module_Functions* m_ = nullptr;
  Vorlan_2D_Root* root_ = nullptr;
  std::vector<std::unique_ptr<Vorlan_Window>> windows_;
  Win_Handle focus_ = nullptr;
};

}  // namespace pointer_test
