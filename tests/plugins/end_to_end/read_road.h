// The plug-ins of the whole "Read:" road (read module, 2D database, study,
// series and acquisition levels) started together, and what the tests look
// at in the 2D tree they build.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/model/tree_2d.h"
#include "tests/plugins/plugin_harness.h"
#include "tools/phantom/phantom.h"

namespace read_road {

inline constexpr std::uint16_t Class_Frame = 0x2FFF;

class Read_Road : public plugin_test::Plugin_Test {
 protected:
  void SetUp() override {
    Plugin_Test::SetUp();
    for (const auto& [category, name] : Plugins) {
      const std::string file =
          std::string(VORLAN_PLUGIN_BIN) + "Pomu_" + Module_Category_Name[category] + "/" + name + ".so";
      if (!std::filesystem::exists(file)) GTEST_SKIP() << name << " is not built yet";
      Add(category, name);
    }
  }

  // Open 2D files ($DB_2D_FILE_NB).
  int Files() {
    const auto* nb = Var<std::int32_t>("$DB_2D_FILE_NB");
    return nb ? *nb : -1;
  }

  Vorlan_2D* Root() {
    auto** root = Var<Vorlan_2D*>("$DB_2D_ROOT_PT");
    return root ? *root : nullptr;
  }

  // Frames under `node`, through every level.
  static int Frames(const Vorlan_2D* node) {
    if (node == nullptr) return 0;
    if (node->Class_A_Get() == Class_Frame) return 1;
    int n = 0;
    for (int i = 0; i < node->Child_Get_Nb(); ++i) n += Frames(node->Child_At(i));
    return n;
  }

  // Writes the phantom of `size` into `folder`; the DICOM tables are the harness's.
  static void Write_Phantom(const std::string& folder, const phantom::Size& size) {
    ASSERT_EQ(phantom::Write_Series(nullptr, folder, size), 1);
  }

 private:
  static constexpr std::pair<int, const char*> Plugins[] = {{Category_System, "system_load"},
                                                            {Category_System, "system_planar"},
                                                            {Category_Class_2D, "class_studygroup"},
                                                            {Category_Class_2D, "class_seriesgroup"},
                                                            {Category_Class_2D, "class_acqgroup"}};
};

}  // namespace read_road
