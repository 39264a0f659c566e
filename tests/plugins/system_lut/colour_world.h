// The colour tests' world: the chosen System modules started through the
// harness, each module found by its registered name, and direct calls of a
// module's script parser with a list of words.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/model/module_tables.h"
#include "plugin_api/plugin_contract.h"
#include "tests/plugins/plugin_harness.h"

namespace colour_test {

class Colour_World : public plugin_test::Plugin_Test {
 protected:
  // Loads the System plug-ins `names` (and the label stand-in when asked),
  // starts them and clears the messages of the start.
  void Start_Modules(std::initializer_list<const char*> names, bool label_stand_in = false) {
    for (const char* name : names) Add(Category_System, name);
    if (label_stand_in) Add_From(LUT_FIXTURE_DIR "../", Category_System, "lut_label_stand_in");
    Start();
    sink_.clear();
  }

  // The loaded module registered as `name`; NULL when none.
  Module_Functions* Module(const char* name) {
    for (int i = 0; i < Module_Vorlan_Nb[Category_System]; ++i) {
      Module_Functions* m = Module_Vorlan_Pt[Category_System][i];
      if (m != nullptr && m->Register != nullptr && std::strcmp(m->Register(0), name) == 0) return m;
    }
    return nullptr;
  }

  // The module's Script_Parse with `words` as its arguments.
  int Parse(Module_Functions* m, const std::vector<const char*>& words) {
    std::vector<std::string> copies(words.begin(), words.end());
    std::vector<char*> args;
    for (std::string& c : copies) args.push_back(c.data());
    return m->Script_Parse(int(args.size()), args.data());
  }

  // Count and type word a variable's owner reports (the system bit left out).
  int Count(const char* name) {
    int count = -1;
    (void)Fct_Variable_Get(name, &count, nullptr, nullptr, 1);
    return count;
  }
  int Type(const char* name) {
    Var_Type type = 0;
    (void)Fct_Variable_Get(name, nullptr, &type, nullptr, 1);
    return type & ~0x0008;
  }
  Var_Callback Callback(const char* name) {
    Var_Callback callback = nullptr;
    (void)Fct_Variable_Get(name, nullptr, nullptr, &callback, 1);
    return callback;
  }
};

}  // namespace colour_test
