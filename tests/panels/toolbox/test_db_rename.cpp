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
#include "tests/testkit/dialog_driver.h"

namespace {

using Rename_Driver = testkit::Dialog_Driver<DB_Rename_State>;
auto& g_steps = Rename_Driver::steps;
using testkit::Click_Widget;

class Rename_Dialog : public ::testing::Test {
 protected:
  void SetUp() override { Rename_Driver::Open("RENAME_OWNER", 600, 400); }
  void TearDown() override { Rename_Driver::Close(); }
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
          if (std::strcmp(c.what, "save") == 0) Click_Widget(dlg, d->save);
          if (std::strcmp(c.what, "cancel") == 0) Click_Widget(dlg, d->cancel);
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
  g_steps = {[](Win_Handle dlg, DB_Rename_State* d) { Click_Widget(dlg, d->save); }};
  char small[16];
  std::snprintf(small, sizeof small, "%s", long_name.c_str());
  EXPECT_EQ(DB_Rename_Dialog(small, sizeof small), DB_RENAME_SAVE);
  EXPECT_EQ(std::strlen(small), 15u);
}

}  // namespace
