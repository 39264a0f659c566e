// The rename dialog in a headless window layer, driven by an owner's timer
// inside the dialog's loop: typed keys edit the name, "Save" hands it back,
// "Cancel" and closing keep the old one, and a name longer than the dialog
// holds comes back cut, not overflowing.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <functional>
#include <string>

#include "panels/toolbox/db_rename.h"
#include "platform/window/win_messages.h"
#include "platform/window/win_platform.h"
#include "platform/window/win_queue.h"
#include "platform/window/win_synth.h"
#include "platform/window/win_window.h"

namespace {

using Step = std::function<void(Win_Handle, DB_Rename_State*)>;
std::deque<Step> g_steps;
Win_Handle g_owner = nullptr;

// One step a tick, so the input a step gives is handled before the next.
Win_Result Owner_Proc(Win_Handle w, unsigned m, Win_WParam wp, Win_LParam lp) {
  if (m == WM_TIMER) {
    Win_Handle dlg = Win_Get_Active_Window();
    auto* d = dlg != nullptr && dlg != g_owner ? reinterpret_cast<DB_Rename_State*>(Win_Get_User_Data(dlg)) : nullptr;
    if (d != nullptr && !g_steps.empty()) {
      const Step step = std::move(g_steps.front());
      g_steps.pop_front();
      step(dlg, d);
    }
    return 0;
  }
  return Win_Default_Proc(w, m, wp, lp);
}

void Click(Win_Handle dlg, const Tools& widget) {
  Win_Rect r;
  Win_Get_Client_Rect(dlg, &r);
  const int x = widget.X + widget.W / 2, y = r.Height() - 1 - (widget.Y + widget.H / 2);
  Win_Synth_Mouse_Move(dlg, x, y);
  Win_Synth_Mouse_Button(dlg, Win_Button::Left, true, x, y);
  Win_Synth_Mouse_Button(dlg, Win_Button::Left, false, x, y);
}

class Rename_Dialog : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(Win_Init("headless"), 1);
    Win_Class cls;
    cls.name = "RENAME_OWNER";
    cls.proc = Owner_Proc;
    ASSERT_EQ(Win_Register_Class(cls), 1);
    g_owner = Win_Create_Window("RENAME_OWNER", "owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 50, 50, 600, 400,
                                nullptr, 0, nullptr);
    ASSERT_NE(g_owner, nullptr);
    Win_Set_Active_Window(g_owner);
    ASSERT_NE(Win_Set_Timer(g_owner, 1, 10), 0u);
  }
  void TearDown() override {
    g_steps.clear();
    Win_Shutdown();
    g_owner = nullptr;
  }
};

TEST_F(Rename_Dialog, SaveGivesTheTypedNameCancelAndCloseKeepTheOld) {
  struct Case {
    const char* what;
    int answer;
    const char* name_after;
  } const cases[] = {
      {"save", DB_RENAME_SAVE, "Liverx"},
      {"cancel", DB_RENAME_CANCEL, "Liver"},
      {"close", DB_RENAME_CLOSED, "Liver"},
  };
  for (const Case& c : cases) {
    std::string title;
    g_steps = {
        [&](Win_Handle dlg, DB_Rename_State*) {
          title = Win_Get_Text(dlg);
          (void)Win_Synth_Key('x', true);
          (void)Win_Synth_Key('x', false);
        },
        [&](Win_Handle dlg, DB_Rename_State* d) {
          if (std::strcmp(c.what, "save") == 0) Click(dlg, d->save);
          if (std::strcmp(c.what, "cancel") == 0) Click(dlg, d->cancel);
          if (std::strcmp(c.what, "close") == 0) (void)Win_Post_Message(dlg, WM_CLOSE, 0, 0);
        },
    };
    char name[256] = "Liver";
    EXPECT_EQ(DB_Rename_Dialog(name, sizeof name), c.answer) << c.what;
    EXPECT_STREQ(name, c.name_after) << c.what;
    EXPECT_EQ(title, "Class Rename");
  }
}

TEST_F(Rename_Dialog, ALongNameComesBackCutToTheBuffer) {
  std::string long_name(400, 'n');
  g_steps = {[](Win_Handle dlg, DB_Rename_State* d) { Click(dlg, d->save); }};
  char small[16];
  std::snprintf(small, sizeof small, "%s", long_name.c_str());
  EXPECT_EQ(DB_Rename_Dialog(small, sizeof small), DB_RENAME_SAVE);
  EXPECT_EQ(std::strlen(small), 15u);
}

}  // namespace
