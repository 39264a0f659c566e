/*
 * Answers the model's questions and progress calls by forwarding each one to a popup, dialog,
 * progress or cursor function, through a single stateless object.
 */
#include "core/services/dialog_model_ui.h"

#include "core/services/progress_strip.h"
#include "core/services/undo_dialog.h"
#include "widgets/cursors.h"
#include "widgets/popup.h"
#include "widgets/progressbar/progress.h"

namespace {

class Dialogs final : public Model_Ui {
 public:
  int Ask(const char* title, const char* caption, const char* text, const char* const* choices) override {
    return PopUp_Querry(title, caption, text, choices, 0, 0);
  }
  int Ask_Undo_Overflow() override { return Undo_Overflow_Dialog(); }
  void Progress_Start(int steps) override { Fct_Progress_Start(steps); }
  void Progress_Inc(int steps) override { Fct_Progress_Inc(steps); }
  void Progress_Stop() override { Fct_Progress_Stop(); }
  bool Progress_Aborted(void* window) override { return Progress_Abort(window) != 0; }
  // The leading :: is essential: inside the class the plain name means this method, which would
  // call itself without end.
  void Progress_End(void* window) override { ::Progress_End(window); }
  void Wait_Begin() override { Set_Curs_Wait(nullptr); }
  void Wait_End() override { Reset_Curs_Wait(nullptr); }
};

}  // namespace

Model_Ui* Dialog_Model_Ui() {
  // Built on the first call; C++ makes that initialisation happen once even when threads race.
  static Dialogs dialogs;
  return &dialogs;
}
