// The host's process-wide state has one owner: the module tables and their
// libraries, the variable registry, the script engine's dispatch hooks, the
// core's locks and iterators, the model stage, the core's areas joined
// (Core_Attach) with the change sink and the model's dialogs, the message
// sink when one is given, and the host's hook tables (Host_Hooks). Its
// constructor runs the start-up steps every host run shares; its destructor
// undoes them in the order of the host's shutdown, so a test, a benchmark or
// an early end of start-up leaves nothing behind.
//
// One at a time per process: the state it owns is the core's and the host's
// globals. [gui thread] for every member.
#pragma once

#include "host/startup/host_hooks.h"
#include "support/utilcore/messages.h"

class Host_Runtime {
 public:
  struct Options {
    // Folder of the "Pomu_<Category>/" folders (ending '/' added); NULL or
    // "": the installation folder.
    const char* module_root = nullptr;
    // Installed as User_Error_Fct for the runtime's life, the previous sink
    // restored after; NULL leaves the sink alone.
    Error_Sink sink = nullptr;
    // The caller's hook choices (a test's, a benchmark's, an embedding
    // program's); Install_Host_Parts fills only the slots left empty.
    Host_Hooks hooks;
  };

  Host_Runtime() : Host_Runtime(Options{}) {}
  explicit Host_Runtime(const Options& options);
  ~Host_Runtime();
  Host_Runtime(const Host_Runtime&) = delete;
  Host_Runtime& operator=(const Host_Runtime&) = delete;

  // The runtime alive in this process, or NULL.
  static Host_Runtime* Current() { return current_; }

  // The hook tables the host's passes read. Start-up fills its own slots
  // through the mutable form; nobody else writes them.
  const Host_Hooks& Hooks() const { return hooks_; }
  Host_Hooks& Hooks() { return hooks_; }
  // Fills the empty slots with the windows', menus' and text window's own
  // functions (Main_Host_Hooks_Install), as start-up does first.
  void Install_Host_Parts();

  // Loads one category (0-16) from the module root. Answers the category's
  // module count afterwards (0 after a memory error, reported).
  int Load_Category(int category);
  // Loads every category. Answers the number of modules kept.
  int Load_Modules();

  // Enters the loaded modules into the per-bit draw lists. Answers the
  // number of registrations (0 after a memory error, reported).
  int Register_Draws();
  // Step B (variables, class tables, callback numbers, sorting, every Init).
  // 1, or 0 after a memory error. From then on the destructor calls every
  // module's Exit unless the modules were freed first.
  [[nodiscard]] int Initialise_Modules();
  // Draw registration, then step B, as start-up runs them after loading
  // (step B runs after a draw registration's memory error too).
  [[nodiscard]] int Start_Modules();

 private:
  static Host_Runtime* current_;
  Host_Hooks hooks_;
  bool initialised_ = false;
  bool sink_installed_ = false;
  Error_Sink previous_sink_ = nullptr;
};
