// Runs real plug-ins inside the test program the way the host runs them: a
// temporary install tree holding copies of the chosen plug-ins, the core's
// locks and tables, loading, step B (variables, class tables, every Init),
// then script lines through the script engine. TearDown calls every Exit
// and frees what start-up made, so each test starts clean.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "core/model/critical_region.h"
#include "core/model/iterators.h"
#include "core/model/model_stage.h"
#include "core/model/model_variables.h"
#include "core/services/script_engine.h"
#include "core/services/script_vars.h"
#include "host/plugin_host.h"
#include "imgconv/dicom/dicom_reader.h"
#include "support/dicomlib/dictionary.h"
#include "tests/testkit/capture_sink.h"
#include "tests/testkit/temp_dir.h"

namespace plugin_test {

class Plugin_Test : public ::testing::Test {
 protected:
  void SetUp() override {
    Access_Create();
    Iterator_Create();
    Model_Stage_Install();
    (void)DICOM_Module_Setup(nullptr, DICOMLIB_TABLES_BUILD_DIR);
    (void)NEMA_Reader_Setup();
    (void)Main_Set_Script_Hooks();
  }

  void TearDown() override {
    for (int category = 0; category < Module_Category_Nb; ++category)
      for (int i = 0; i < Module_Vorlan_Nb[category]; ++i)
        if (Module_Functions* m = Module_Vorlan_Pt[category][i]; m && m->Exit) (void)m->Exit();
    (void)Main_Free_Modules();
    Model_Variables_Forget();
    Script_Cleanup();
    (void)Variable_Cleanup();
    Main_Module_Root_Set(nullptr);
    Main_Script_Hooks = Host_Script_Hooks{};
    Main_Init_Hooks = Host_Init_Hooks{};
    Fct_Script_Dispatch = nullptr;
    Fct_Script_Dispatch_Help = nullptr;
    Fct_Script_Dispatch_Save = nullptr;
    Iterator_Cleanup();
    Access_Cleanup();
  }

  // Copies the built plug-in `name` (without ".so") of `category` into the
  // tree. Call before Start().
  void Add(int category, const char* name) { Add_From(VORLAN_PLUGIN_BIN, category, name); }

  // The same from another build folder `bin` (ending with '/') holding
  // Pomu_<Category>/ folders, such as a test's own fixture plug-ins.
  void Add_From(const std::string& bin, int category, const char* name) {
    const std::string folder = std::string("Pomu_") + Module_Category_Name[category];
    std::filesystem::create_directories(tree_.path() / folder);
    std::filesystem::copy_file(bin + folder + "/" + name + ".so",
                               tree_.path() / folder / (std::string(name) + ".so"),
                               std::filesystem::copy_options::overwrite_existing);
  }

  // Loading, draw registration and step B, as start-up runs them.
  void Start() {
    Main_Module_Root_Set(tree_.dir().c_str());
    for (int category = 0; category < Module_Category_Nb; ++category) (void)Main_Load_Modules(category);
    (void)Main_Register_Draw();
    ASSERT_EQ(Main_Initialisation_B(), 1);
  }

  // One script line through the engine; its result.
  int Line(const std::string& line) { return Script_Read_Text(line.c_str()); }

  // The storage of a registered variable (NULL when nobody registered it).
  template <class T = void>
  T* Var(const char* name) {
    return static_cast<T*>(Fct_Variable_Get(name, nullptr, nullptr, nullptr, 1));
  }

  bool Said(int level, const std::string& fragment) const { return sink_.contains(level, fragment); }

  testkit::Temp_Dir tree_;
  testkit::Capture_Sink sink_;
};

}  // namespace plugin_test
