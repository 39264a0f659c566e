// Every core test runs with the core's areas joined and the host's change
// sink and dialogs installed, as the program starts them; a test that needs
// a part missing removes it itself.
#include <gtest/gtest.h>

#include "core/model/broadcast.h"
#include "core/model/model_ui.h"
#include "core/services/dialog_model_ui.h"
#include "core/view/core_attach.h"
#include "core/view/window_sink.h"

namespace {

class Core_Attached : public ::testing::Environment {
 public:
  void SetUp() override {
    Core_Attach();
    Change_Sink_Install(Window_Change_Sink());
    Model_Ui_Install(Dialog_Model_Ui());
  }
  void TearDown() override {
    Model_Ui_Install(nullptr);
    Change_Sink_Install(Change_Sink{});
    Core_Detach();
  }
};

[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new Core_Attached);

}  // namespace
