// The 2D tools' test world: the tools under test started the way the host
// starts them, with the key-binding module so their key lines run, and the
// lines each one saves read back as text.
#pragma once

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "core/model/module_tables.h"
#include "plugin_api/plugin_contract.h"
#include "tests/plugins/plugin_harness.h"
#include "tests/testkit/temp_dir.h"

namespace tool_test {

class Tool_2D_World : public plugin_test::Plugin_Test {
 protected:
  // Starts the key module and the named tool plug-ins.
  void Start_Tools(std::initializer_list<const char*> files) {
    Add(Category_System, "system_hotkeys");
    for (const char* f : files) Add(Category_Tool, f);
    Start();
  }
  Module_Functions* Find(const char* name) {
    for (int i = 0; i < Module_Vorlan_Nb[Category_Tool]; ++i)
      if (std::strcmp(Module_Vorlan_Pt[Category_Tool][i]->Register(0), name) == 0)
        return Module_Vorlan_Pt[Category_Tool][i];
    return nullptr;
  }
  // What the tool's Script_Save writes, and its answer in *result.
  std::string Saved(Module_Functions* tool, int* result) {
    const std::string path = scratch_.dir() + "saved.scp";
    FILE* f = std::fopen(path.c_str(), "w");
    EXPECT_NE(f, nullptr);
    *result = tool->Script_Save(f);
    std::fclose(f);
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  testkit::Temp_Dir scratch_;
};

}  // namespace tool_test
