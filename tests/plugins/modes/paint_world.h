// The sculpt mode as the host loads it beside the interface, brush and GPU
// modules, with the brush settings it shows and changes bound by name.
#pragma once

#include <cstdint>

#include "core/model/module_tables.h"
#include "plugin_api/plugin_contract.h"
#include "tests/plugins/plugin_harness.h"

namespace plugin_test {

class Paint_World : public Plugin_Test {
 protected:
  void SetUp() override {
    Plugin_Test::SetUp();
    Before_Start();
    if (HasFatalFailure()) return;
    Add(Category_System, "system_ui");
    Add(Category_System, "system_paintbrush");
    Add(Category_System, "system_gpu");
    Add(Category_Mode_Geom, "mode_paint");
    Start();
    ASSERT_EQ(Module_Vorlan_Nb[Category_Mode_Geom], 1);
    mode_ = Module_Vorlan_Pt[Category_Mode_Geom][0];
    radius_ = Bound<float>("$CUDA_EDIT_RADIUS");
    pressure_ = Bound<float>("$CUDA_EDIT_PRESSURE");
    edit_mode_ = Bound<std::uint16_t>("$CUDA_EDIT_MODE");
    shape_ = Bound<std::uint8_t>("$CUDA_EDIT_SHAPE");
    preview_ = Bound<std::uint8_t>("$CUDA_PREVIEW_MODE");
    colour_ = Bound<std::uint32_t>("$CUDA_PREVIEW_COLOR");
  }

  // What a test sets up after the host's runtime and before the modules start.
  virtual void Before_Start() {}

  // The variable's storage; a failed check when it is missing.
  template <typename T>
  T* Bound(const char* name) {
    T* p = Var<T>(name);
    EXPECT_NE(p, nullptr) << name;
    return p;
  }

  Module_Functions* mode_ = nullptr;
  float* radius_ = nullptr;
  float* pressure_ = nullptr;
  std::uint16_t* edit_mode_ = nullptr;
  std::uint8_t* shape_ = nullptr;
  std::uint8_t* preview_ = nullptr;
  std::uint32_t* colour_ = nullptr;
};

}  // namespace plugin_test
