// A temporary install tree with fixture plug-ins in their category folders,
// and a test base that leaves the host's tables empty after each test.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/services/script_engine.h"
#include "core/services/script_vars.h"
#include "host/plugin_host.h"
#include "tests/testkit/capture_sink.h"
#include "tests/testkit/temp_dir.h"

namespace host_test {

class Host_Test : public ::testing::Test {
 protected:
  void SetUp() override { (void)Main_Set_Script_Hooks(); }

  void TearDown() override {
    (void)Main_Free_Modules();
    Script_Cleanup();
    (void)Variable_Cleanup();
    Main_Module_Root_Set(nullptr);
    Main_Script_Hooks = Host_Script_Hooks{};
    Main_Init_Hooks = Host_Init_Hooks{};
    Fct_Script_Dispatch = nullptr;
    Fct_Script_Dispatch_Help = nullptr;
    Fct_Script_Dispatch_Save = nullptr;
  }

  // Copies fixture `name` (.so) into the category's folder of the tree.
  void Add(int category, const char* name) {
    const std::filesystem::path folder = tree_.path() / (std::string("Pomu_") + Module_Category_Name[category]);
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(std::string(HOST_FIXTURE_DIR) + name + ".so", folder / (std::string(name) + ".so"),
                               std::filesystem::copy_options::overwrite_existing);
  }

  // Loads every category of the tree; the total number of modules kept.
  int Load() {
    Main_Module_Root_Set(tree_.dir().c_str());
    int total = 0;
    for (int category = 0; category < Module_Category_Nb; ++category) total += Main_Load_Modules(category);
    return total;
  }

  // Load, draw registration and step B, as start-up runs them.
  void Start() {
    Load();
    (void)Main_Register_Draw();
    ASSERT_EQ(Main_Initialisation_B(), 1);
  }

  std::vector<std::string> Names(int category) const {
    std::vector<std::string> names;
    for (int i = 0; i < Module_Vorlan_Nb[category]; ++i) names.emplace_back(Main_Module_Name(Module_Vorlan_Pt[category][i]));
    return names;
  }

  template <class T = int>
  T* Var(const char* name) {
    return static_cast<T*>(Fct_Variable_Get(name, nullptr, nullptr, nullptr, 1));
  }

  // The texts of the messages at `level`, in order.
  std::vector<std::string> Texts(int level) const {
    std::vector<std::string> out;
    for (const auto& message : sink_.messages())
      if (message.level == level) out.push_back(message.text);
    return out;
  }

  testkit::Temp_Dir tree_;
  testkit::Capture_Sink sink_;
};

}  // namespace host_test
