/*
 * Forwards the model's questions, progress steps and wait cursor calls to one interface held in an
 * atomic pointer. Each forwarding call loads that pointer once and works on the loaded copy, so an
 * install on another thread cannot turn it null between the test and the use. With none installed,
 * questions log a trace and return a fixed answer, and progress and wait calls do nothing, except
 * that ending a non-null progress window logs a warning.
 */
#include "core/model/model_ui.h"

#include <atomic>

#include "core/model/model_texts.h"
#include "support/utilcore/messages.h"

namespace {

std::atomic<Model_Ui*> g_ui{nullptr};

}  // namespace

// The release store pairs with the acquire load in Model_Ui_Get, so a thread that sees the pointer
// also sees the object fully constructed.
void Model_Ui_Install(Model_Ui* ui) { g_ui.store(ui, std::memory_order_release); }

Model_Ui* Model_Ui_Get() { return g_ui.load(std::memory_order_acquire); }

int Model_Ask(const char* title, const char* caption, const char* text, const char* const* choices) {
  Model_Ui* ui = Model_Ui_Get();
  if (ui != nullptr) return ui->Ask(title, caption, text, choices);
  Error_Fct(hwnd, Level_Trace, model_texts::No_Dialog_Can_Be_Shown_Answered, title != nullptr ? title : "");
  return -1;
}

int Model_Ask_Undo_Overflow() {
  Model_Ui* ui = Model_Ui_Get();
  if (ui != nullptr) return ui->Ask_Undo_Overflow();
  Error_Fct(hwnd, Level_Trace, model_texts::Undo_Overflow_No_Dialog_Can_Be);
  return 1;
}

void Model_Progress_Start(int steps) {
  if (Model_Ui* ui = Model_Ui_Get()) ui->Progress_Start(steps);
}

void Model_Progress_Inc(int steps) {
  if (Model_Ui* ui = Model_Ui_Get()) ui->Progress_Inc(steps);
}

void Model_Progress_Stop() {
  if (Model_Ui* ui = Model_Ui_Get()) ui->Progress_Stop();
}

bool Model_Progress_Aborted(void* window) {
  Model_Ui* ui = Model_Ui_Get();
  return window != nullptr && ui != nullptr && ui->Progress_Aborted(window);
}

void Model_Progress_End(void* window) {
  if (window == nullptr) return;
  if (Model_Ui* ui = Model_Ui_Get()) {
    ui->Progress_End(window);
  } else {
    Error_Fct(hwnd, Level_Warning, model_texts::A_Progress_Window_Was_Handed_To);
  }
}

Model_Ui* Model_Wait_Begin() {
  Model_Ui* ui = Model_Ui_Get();
  if (ui != nullptr) ui->Wait_Begin();
  return ui;
}

void Model_Wait_End(Model_Ui* ui) {
  if (ui != nullptr) ui->Wait_End();
}
