// The tool tests' world: the real interface and window-layout modules in a
// headless image area of 800 x 600 (window 1 shows the 3D view and is the
// current window) and the tools under test, reached by their registered
// names.
#pragma once

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/view/vorlan_window.h"
#include "core/model/module_tables.h"
#include "plugin_api/plugin_contract.h"
#include "platform/window/win_messages.h"
#include "platform/window/win_platform.h"
#include "platform/window/win_queue.h"
#include "platform/window/win_window.h"
#include "support/utilcore/identity.h"
#include "support/utilcore/matrix4x4.h"
#include "tests/plugins/panel_harness.h"
#include "tests/plugins/plugin_harness.h"

namespace tool_test {

class Tool_World : public plugin_test::Plugin_Test {
 protected:
  void SetUp() override {
    Plugin_Test::SetUp();
    plugin_test::Headless_Main({"TOOL TEST MAIN", "IMA"});
    if (HasFatalFailure()) return;
    Add(Category_System, "system_ui");
    Add(Category_System, "system_viewport");
    Add(Category_Tool, "tool_xform3d");
    Add(Category_Tool, "tool_viewpoint");
    Add(Category_Tool, "tool_winlevel");
    Add(Category_Tool, "tool_memstat");
    Add(Category_System, "system_history");
    Add(Category_System, "system_scene");
    Add_More();
    Start();
    windows_ = Find(Category_System, "Windows");
    xform_ = Find(Category_Tool, "3D Transform");
    camera_ = Find(Category_Tool, "3D Camera");
    ASSERT_NE(windows_, nullptr);
    ASSERT_NE(xform_, nullptr);
    ASSERT_NE(camera_, nullptr);
    area_ = Win_Create_Window("IMA", "", WS_CHILD | WS_VISIBLE, 0, 0, 0, 800, 600, hwnd, 100, nullptr);
    ASSERT_NE(area_, nullptr);
    ASSERT_EQ(windows_->Ima_Create(area_, nullptr, 800, 600), 1);
    ASSERT_EQ(windows_->Ima_Resize(area_, nullptr, 800, 600), 1);
    ASSERT_EQ(W(1)->Class_A_Get(), WINDOW_MODE_3D);
  }
  void TearDown() override {
    Plugin_Test::TearDown();
    plugin_test::Headless_End();
  }

  // Further plug-ins a test's world needs, added before the start.
  virtual void Add_More() {}

  Module_Functions* Find(int category, const char* name) {
    for (int i = 0; i < Module_Vorlan_Nb[category]; ++i)
      if (std::strcmp(Module_Vorlan_Pt[category][i]->Register(0), name) == 0) return Module_Vorlan_Pt[category][i];
    return nullptr;
  }
  Vorlan_Window* W(int id) { return Var<Vorlan_Window*>("$WINDOW_PT")[id - 1]; }

  // The messages of `level` since `from`, in order.
  std::vector<std::string> Texts(int level, std::size_t from = 0) const {
    std::vector<std::string> out;
    const auto all = sink_.messages();
    for (std::size_t i = from; i < all.size(); ++i)
      if (all[i].level == level) out.push_back(all[i].text);
    return out;
  }

  Module_Functions* windows_ = nullptr;
  Module_Functions* xform_ = nullptr;
  Module_Functions* camera_ = nullptr;
  Win_Handle area_ = nullptr;
};

// Element-wise comparison of two matrices.
inline ::testing::AssertionResult Near(const Matrix_4x4& a, const Matrix_4x4& b, double tolerance = 1e-5) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      if (!(std::fabs(a[r][c] - b[r][c]) <= tolerance))
        return ::testing::AssertionFailure() << "element [" << r << "][" << c << "]: " << a[r][c] << " /vs/ " << b[r][c];
  return ::testing::AssertionSuccess();
}

}  // namespace tool_test
