// Runs real plug-ins inside the test program the way the host runs them: a
// temporary install tree holding copies of the chosen plug-ins, the host's
// runtime (the core's locks and tables), loading, step B (variables, class
// tables, every Init), then script lines through the script engine. TearDown
// ends the runtime, which calls every Exit and frees what start-up made, so
// each test starts clean.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/services/script_engine.h"
#include "plugin_api/plugin_contract.h"
#include "core/services/script_vars.h"
#include "host/startup/host_runtime.h"
#include "host/plugins/plugin_host.h"
#include "support/dicomlib/dictionary.h"
#include "tests/testkit/capture_sink.h"
#include "tests/testkit/temp_dir.h"

namespace plugin_test {

class Plugin_Test : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string root = tree_.dir();
    Host_Runtime::Options options;
    options.module_root = root.c_str();
    runtime_.emplace(options);
    (void)DICOM_Module_Setup(nullptr, DICOMLIB_TABLES_BUILD_DIR);
  }

  void TearDown() override { runtime_.reset(); }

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
    (void)runtime_->Load_Modules();
    ASSERT_EQ(runtime_->Start_Modules(), 1);
  }

  // One script line through the engine; its result.
  int Line(const std::string& line) { return Script_Read_Text(line.c_str()); }

  // The storage of a registered variable (NULL when nobody registered it).
  template <class T = void>
  T* Var(const char* name) {
    return static_cast<T*>(Fct_Variable_Get(name, nullptr, nullptr, nullptr, 1));
  }

  // What a module's Script_Save writes into a state script, and its result.
  static std::string Saved_Text(Module_Functions* module, int* result) {
    char* text = nullptr;
    std::size_t size = 0;
    FILE* file = open_memstream(&text, &size);
    *result = module->Script_Save(file);
    std::fclose(file);
    std::string out(text, size);
    std::free(text);
    return out;
  }

  bool Said(int level, const std::string& fragment) const { return sink_.contains(level, fragment); }

  testkit::Temp_Dir tree_;
  testkit::Capture_Sink sink_;
  std::optional<Host_Runtime> runtime_;
};

}  // namespace plugin_test
