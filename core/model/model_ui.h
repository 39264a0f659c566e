// What the model asks of the person at the workstation: questions, the
// progress of long work and the wait cursor of a job. The program injects one Model_Ui at start-up (the
// host's shows dialogs and the progress strip); the model never opens a
// widget itself.
//
// Without an interface a question counts as closed (the answer that changes
// nothing: Cancel, Abort), and neither progress nor the wait cursor is shown.
#pragma once

class Model_Ui {
 public:
  virtual ~Model_Ui() = default;
  // [gui thread] A question with the NULL-terminated `choices`: the index of
  // the pressed button, -1 when it was closed or could not be shown.
  virtual int Ask(const char* title, const char* caption, const char* text, const char* const* choices) = 0;
  // [any thread, no undo lock held] The "Undo Overflow" question: 1 Abort,
  // 0 Continue.
  virtual int Ask_Undo_Overflow() = 0;
  // [any thread] The progress strip: a run of `steps` steps starts, advances
  // by `steps`, stops.
  virtual void Progress_Start(int steps) = 0;
  virtual void Progress_Inc(int steps) = 0;
  virtual void Progress_Stop() = 0;
  // [any thread] A job's progress window (handed to the dispatcher by the
  // caller that opened it): whether the user asked to stop, and its end.
  virtual bool Progress_Aborted(void* window) = 0;
  virtual void Progress_End(void* window) = 0;
  // [any thread] The wait cursor while a job runs: shown from Wait_Begin to
  // the matching Wait_End (they nest).
  virtual void Wait_Begin() = 0;
  virtual void Wait_End() = 0;
};

// [gui thread, start-up] Injects the interface (not owned; it must outlive
// every model call); NULL removes it.
void Model_Ui_Install(Model_Ui* ui);
// [any thread] The injected interface, or NULL.
Model_Ui* Model_Ui_Get();

// [any thread] The calls the model makes, each going to the injected
// interface (nothing, or a closed question, without one).
int Model_Ask(const char* title, const char* caption, const char* text, const char* const* choices);
int Model_Ask_Undo_Overflow();
void Model_Progress_Start(int steps);
void Model_Progress_Inc(int steps);
void Model_Progress_Stop();
bool Model_Progress_Aborted(void* window);
void Model_Progress_End(void* window);
// [any thread] The wait cursor through the injected interface: Begin answers
// the interface it went to (NULL: none), and End takes that one back, so an
// interface changed in between never unbalances the count.
Model_Ui* Model_Wait_Begin();
void Model_Wait_End(Model_Ui* ui);
