// Starts the chosen System plug-ins the way the host does and finds one of
// them by its name, so a test can hand its script parser argument lists
// directly (the results the host's dispatch sees) or run whole lines.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/model/module_tables.h"
#include "plugin_api/plugin_contract.h"
#include "tests/plugins/plugin_harness.h"

namespace settings_test {

class Settings_Test : public plugin_test::Plugin_Test {
 protected:
  // Loads the System plug-ins `files` and keeps the module registered as `name`.
  void Start_Modules(std::initializer_list<const char*> files, const char* name) {
    for (const char* file : files) Add(Category_System, file);
    Start();
    for (int i = 0; i < Module_Vorlan_Nb[Category_System]; ++i) {
      Module_Functions* m = Module_Vorlan_Pt[Category_System][i];
      if (std::strcmp(m->Register(0), name) == 0) module_ = m;
    }
    ASSERT_NE(module_, nullptr) << name;
  }

  // The module's own answer to the arguments after the command word.
  int Parse(std::vector<std::string> args) {
    std::vector<char*> pointers;
    for (std::string& a : args) pointers.push_back(a.data());
    pointers.push_back(nullptr);
    return module_->Script_Parse(static_cast<int>(args.size()), pointers.data());
  }

  // The count, type word and callback the owner gives for `variable`.
  struct Described {
    int count = -1;
    Var_Type type = 0;
    Var_Callback callback = nullptr;
    void* storage = nullptr;
  };
  Described Describe(const char* variable) {
    Described d;
    d.storage = module_->Variable_Get(variable, &d.count, &d.type, &d.callback);
    return d;
  }

  Module_Functions* module_ = nullptr;
};

}  // namespace settings_test
