/*
 * Ties the life of the host's global state to one object. Construction publishes the object
 * through current_, sets up the core and lends out the hook tables; modules are then loaded,
 * entered for drawing and initialised, and destruction takes it all down. The free accessor
 * functions read their tables through current_, so what they answer depends on whether a runtime
 * is alive.
 */
#include "host/startup/host_runtime.h"

#include "core/model/broadcast.h"
#include "core/model/critical_region.h"
#include "core/model/iterators.h"
#include "core/model/model_stage.h"
#include "core/model/model_ui.h"
#include "core/model/model_variables.h"
#include "core/services/dialog_model_ui.h"
#include "core/services/script_engine.h"
#include "core/services/script_vars.h"
#include "core/view/core_attach.h"
#include "core/view/window_sink.h"
#include "host/startup/startup.h"
#include "support/utilcore/heap_tuning.h"

Host_Runtime* Host_Runtime::current_ = nullptr;

namespace {

// A table of the running runtime, or an empty one between runs.
template <class Table>
const Table& Current_Table(Table Host_Hooks::*table) {
  // There is one empty table per table type, and being static it outlives the call, so callers can
  // test its slots for null without first asking whether a runtime exists.
  static const Table none{};
  const Host_Runtime* runtime = Host_Runtime::Current();
  return runtime != nullptr ? runtime->Hooks().*table : none;
}

}  // namespace

const Host_Startup_Hooks& Main_Startup_Hooks() { return Current_Table(&Host_Hooks::startup); }
const Host_Update_Hooks& Main_Update_Hooks() { return Current_Table(&Host_Hooks::update); }
const Host_Draw_Hooks& Main_Draw_Hooks() { return Current_Table(&Host_Hooks::draw); }
const Host_Shutdown_Hooks& Main_Shutdown_Hooks() { return Current_Table(&Host_Hooks::shutdown); }
const Log_Text_Hooks& Main_Log_Text_Hooks() { return Current_Table(&Host_Hooks::text); }

Host_Runtime::Host_Runtime(const Options& options) : hooks_(options.hooks) {
  // Set before the other steps, so code they call already finds this runtime's tables.
  current_ = this;
  (void)Heap_Tune_For_Images();
  // These are pointers into hooks_, not copies: slots that Install_Host_Parts fills later are seen
  // through them, and the destructor has to withdraw them before hooks_ goes.
  Main_Plugin_Hooks_Lend(&hooks_.init, &hooks_.script);
  if (options.sink != nullptr) {
    previous_sink_ = User_Error_Fct;
    User_Error_Fct = options.sink;
    // A flag of its own is needed because the previous sink may itself be null, and must then be
    // restored as null.
    sink_installed_ = true;
  }
  Access_Create();
  Iterator_Create();
  Model_Stage_Install();
  Core_Attach();
  Change_Sink_Install(Window_Change_Sink());
  Model_Ui_Install(Dialog_Model_Ui());
  (void)Main_Set_Script_Hooks();
  Main_Module_Root_Set(options.module_root);
}

void Host_Runtime::Install_Host_Parts() { Main_Host_Hooks_Install(hooks_); }

int Host_Runtime::Load_Category(int category) { return Main_Load_Modules(category); }

int Host_Runtime::Load_Modules() {
  int kept = 0;
  // A category that answers 0 does not end the loop; the later ones are still loaded.
  for (int category = 0; category < Module_Category_Nb; ++category) kept += Load_Category(category);
  return kept;
}

int Host_Runtime::Register_Draws() { return Main_Register_Draw(); }

int Host_Runtime::Initialise_Modules() {
  initialised_ = true;  // step B may stop half-way: whatever ran Init is exited
  return Main_Initialisation_B();
}

int Host_Runtime::Start_Modules() {
  (void)Register_Draws();  // a memory error is reported; step B still runs, as at start-up
  return Initialise_Modules();
}

Host_Runtime::~Host_Runtime() {
  // Modules still in the tables were not shut down by the host: exit them
  // before their libraries go.
  if (initialised_)
    for (int category = 0; category < Module_Category_Nb; ++category)
      for (int i = 0; i < Module_Vorlan_Nb[category]; ++i)
        if (Module_Functions* m = Module_Vorlan_Pt[category][i]; m != nullptr && m->Exit != nullptr) (void)m->Exit();
  (void)Main_Free_Modules();
  Model_Variables_Forget();
  Script_Cleanup();
  (void)Variable_Cleanup();
  Main_Module_Root_Set(nullptr);
  Main_Plugin_Hooks_Lend(nullptr, nullptr);
  Fct_Script_Dispatch = nullptr;
  Fct_Script_Dispatch_Help = nullptr;
  Fct_Script_Dispatch_Save = nullptr;
  Model_Ui_Install(nullptr);
  Change_Sink_Install(Change_Sink{});
  Core_Detach();
  Iterator_Cleanup();
  Access_Cleanup();
  // Restored this late so that messages from the teardown above still reach the sink given in the
  // options.
  if (sink_installed_) User_Error_Fct = previous_sink_;
  // Cleared last: module Exits and the cleanup steps can still read the hook tables, and later
  // callers get the empty ones.
  current_ = nullptr;
}
