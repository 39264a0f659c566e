// Starts the configuration pages with the modules that own their settings
// (real ones where they are light, the stand-in for the others) and drives
// a page the way the configuration window does: measured, created, opened,
// laid out, shown; Script_Save with NULL to apply, with a file to save.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>

#include "core/model/module_tables.h"
#include "core/model/module_variables.h"
#include "platform/window/win_messages.h"
#include "platform/window/win_platform.h"
#include "platform/window/win_window.h"
#include "plugin_api/plugin_contract.h"
#include "tests/plugins/panel_harness.h"
#include "tests/plugins/plugin_harness.h"

namespace config_test {

class Config_Pages_Test : public plugin_test::Plugin_Test {
 protected:
  void TearDown() override {
    if (headless_) Win_Shutdown();
    Plugin_Test::TearDown();
  }

  // The page in a window of its own on the headless window layer, created,
  // opened, laid out, shown and drawn as the configuration window does it.
  Win_Handle Show(Module_Functions* page, int width = 440, int height = 0) {
    if (!headless_) {
      EXPECT_EQ(Win_Init("headless"), 1);
      Win_Class cls;
      cls.name = "CONFIG_PAGE_TEST";
      cls.proc = Win_Default_Proc;
      EXPECT_EQ(Win_Register_Class(cls), 1);
      headless_ = true;
    }
    int colour = 0x969696;
    height_ = height > 0 ? height : page->Ctrl_Register(&colour) + 1;
    if (height > 0) (void)page->Ctrl_Register(&colour);
    Win_Handle w = Win_Create_Window("CONFIG_PAGE_TEST", "page", WS_POPUP | WS_VISIBLE, 0, 0, 0, width, height_,
                                     nullptr, 0, nullptr);
    EXPECT_NE(w, nullptr);
    EXPECT_EQ(page->Ctrl_Create(w, width, height_), 1);
    EXPECT_EQ(page->Ctrl_Open(0), 1);
    EXPECT_EQ(page->Ctrl_Resize(w, width, height_), 1);
    EXPECT_EQ(page->Ctrl_Show(), 1);
    EXPECT_EQ(page->Ctrl_Draw(w), 1);
    return w;
  }

  bool headless_ = false;
  int height_ = 0;

  // Loads the stand-in, the System plug-ins `system` and the pages `pages`.
  void Start_Pages(std::initializer_list<const char*> system, std::initializer_list<const char*> pages) {
    Add_From(CONFIG_FIXTURE_DIR, Category_System, "config_stand_in");
    for (const char* name : system) Add(Category_System, name);
    for (const char* name : pages) Add(Category_Config, name);
    Start();
  }

  // The loaded page registered as `name`; NULL (with a failure) when none is.
  static Module_Functions* Page(const char* name) {
    for (int i = 0; i < Module_Vorlan_Nb[Category_Config]; ++i) {
      Module_Functions* m = Module_Vorlan_Pt[Category_Config][i];
      if (std::strcmp(m->Register(0), name) == 0) return m;
    }
    ADD_FAILURE() << "no page " << name;
    return nullptr;
  }

  // A module variable as a number, by its type word; NaN when unreadable.
  static double Value(const char* name) {
    Var_Type type = 0;
    void* p = Fct_Variable_Get(name, nullptr, &type, nullptr, 1);
    if (p == nullptr) return std::nan("");
    switch (type & (Var_Char | Var_Short | Var_Int | Var_Long | Var_Float | Var_Unsigned)) {
      case Var_Char | Var_Unsigned: return *static_cast<std::uint8_t*>(p);
      case Var_Char: return *static_cast<std::int8_t*>(p);
      case Var_Short | Var_Unsigned: return *static_cast<std::uint16_t*>(p);
      case Var_Short: return *static_cast<std::int16_t*>(p);
      case Var_Int | Var_Unsigned: return *static_cast<std::uint32_t*>(p);
      case Var_Int: return *static_cast<std::int32_t*>(p);
      case Var_Long | Var_Unsigned: return double(*static_cast<std::uint64_t*>(p));
      case Var_Float: return *static_cast<float*>(p);
      default: return std::nan("");
    }
  }

  // Sets a module variable through a script assignment.
  void Set(const char* name, const std::string& value) {
    ASSERT_EQ(Line(std::string(name) + " = " + value), 1) << name << " = " << value;
  }

  // The page opened as the window opens it, without a window of its own.
  static void Open(Module_Functions* page) {
    ASSERT_NE(page, nullptr);
    (void)page->Ctrl_Register(nullptr);
    ASSERT_EQ(page->Ctrl_Open(0), 1);
  }

  // What the page writes into the user configuration script.
  static std::string Saved(Module_Functions* page) {
    int result = 0;
    std::string text = Saved_Text(page, &result);
    EXPECT_EQ(result, 1);
    return text;
  }

  // Applies as "Apply" does; the update bits it broadcast.
  std::uint64_t Apply(Module_Functions* page) {
    auto* flag = Var<std::uint64_t>("$FLAG_UPDATE");
    if (flag == nullptr) {
      ADD_FAILURE() << "no $FLAG_UPDATE";
      return 0;
    }
    *flag = 0;
    EXPECT_EQ(page->Script_Save(nullptr), 1);
    return *flag;
  }
};

}  // namespace config_test
