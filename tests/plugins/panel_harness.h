// What the panel tests of real plug-ins share: the window layer headless
// with the program's main window, a module's panel window opened the way
// the host opens it, and the cursor placed over a panel point.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "core/services/help_pages.h"
#include "plugin_api/plugin_contract.h"
#include "platform/window/win_messages.h"
#include "platform/window/win_platform.h"
#include "platform/window/win_queue.h"
#include "platform/window/win_window.h"
#include "support/utilcore/identity.h"
#include "widgets/tools.h"

namespace plugin_test {

// The flags of a left-button press as the host gives them to Ctrl_Click.
inline constexpr int Press_Left = 0x12;

// While one lives, the help pages panels ask for are recorded instead of
// opened (a fixture's member: made before SetUp, gone after TearDown).
class Help_Record {
 public:
  Help_Record() {
    Addresses().clear();
    Fct_Help_Launcher_Set(Take);
  }
  ~Help_Record() { Fct_Help_Launcher_Set(nullptr); }
  Help_Record(const Help_Record&) = delete;
  Help_Record& operator=(const Help_Record&) = delete;
  static std::vector<std::string>& Addresses() {
    static std::vector<std::string> addresses;
    return addresses;
  }

 private:
  static int Take(const char* address) {
    Addresses().emplace_back(address);
    return 1;
  }
};

// [gui thread] The headless window layer with `classes` registered and the
// main window (`hwnd`, 1000 × 800) made; check with HasFatalFailure().
inline void Headless_Main(std::initializer_list<const char*> classes) {
  ASSERT_EQ(Win_Init("headless"), 1);
  for (const char* name : classes) {
    Win_Class cls;
    cls.name = name;
    cls.proc = Win_Default_Proc;
    ASSERT_EQ(Win_Register_Class(cls), 1);
  }
  hwnd = Win_Create_Window(*classes.begin(), "main", WS_OVERLAPPEDWINDOW, 0, 0, 0, 1000, 800, nullptr, 0, nullptr);
  ASSERT_NE(hwnd, nullptr);
}

inline void Headless_End() {
  Win_Shutdown();
  hwnd = nullptr;
}

// [gui thread] The module's panel: a child window of class `cls` (id `id`)
// as high as its Ctrl_Register asks, then created, laid out, opened, shown
// and drawn as the host does when the module becomes current. NULL (with a
// failed check) when a step fails; *height gets the panel's height.
inline Win_Handle Open_Panel(Module_Functions* module, const char* cls, int width, int id, int* height) {
  *height = module->Ctrl_Register(nullptr);
  Win_Handle panel = Win_Create_Window(cls, "", WS_CHILD | WS_VISIBLE, 0, 0, 0, width, *height, hwnd, id, nullptr);
  EXPECT_NE(panel, nullptr);
  if (panel == nullptr) return nullptr;
  const bool ok = module->Ctrl_Create(panel, width, *height) == 1 && module->Ctrl_Resize(panel, width, *height) == 1 &&
                  module->Ctrl_Open(0) == 1 && module->Ctrl_Show() == 1 && module->Ctrl_Draw(panel) == 1;
  EXPECT_TRUE(ok) << "panel of " << module->Register(0);
  return ok ? panel : nullptr;
}

// [gui thread] The cursor at panel point (x, y), y up, as the window
// procedure leaves it before a panel entry point runs.
inline void Panel_Cursor(Win_Handle panel, int height, int x, int y) {
  Z_Bracket bracket(panel);
  Z_Cursor_Set(x, height - 1 - y);
}

// [gui thread] A click of the panel at (x, y), y up: the press with `flags`
// and the release, as the host gives them; the press's answer.
inline int Panel_Click(Module_Functions* module, Win_Handle panel, int height, int x, int y, int flags = Press_Left) {
  Panel_Cursor(panel, height, x, y);
  const int r = module->Ctrl_Click(panel, flags, x, y);
  (void)module->Ctrl_Click(panel, 0, x, y);
  return r;
}

}  // namespace plugin_test
