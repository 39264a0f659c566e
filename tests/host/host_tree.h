// A temporary install tree with fixture plug-ins in their category folders,
// and a test base that leaves the host's tables empty after each test.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/services/script_engine.h"
#include "core/services/script_vars.h"
#include "host/startup/host_runtime.h"
#include "host/plugins/plugin_host.h"
#include "tests/testkit/capture_sink.h"
#include "tests/testkit/temp_dir.h"

namespace host_test {

class Host_Test : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string root = tree_.dir();
    Host_Runtime::Options options;
    options.module_root = root.c_str();
    runtime_.emplace(options);
  }

  void TearDown() override { runtime_.reset(); }

  // Copies fixture `name` (.so) into the category's folder of the tree.
  void Add(int category, const char* name) {
    const std::filesystem::path folder = tree_.path() / (std::string("Pomu_") + Module_Category_Name[category]);
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(std::string(HOST_FIXTURE_DIR) + name + ".so", folder / (std::string(name) + ".so"),
                               std::filesystem::copy_options::overwrite_existing);
  }

  // Loads every category of the tree; the total number of modules kept.
  int Load() { return runtime_->Load_Modules(); }

  // Load, draw registration and step B, as start-up runs them.
  void Start() {
    Load();
    ASSERT_EQ(runtime_->Start_Modules(), 1);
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
  std::optional<Host_Runtime> runtime_;
};

}  // namespace host_test
