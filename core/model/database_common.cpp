/*
 * Helpers around a database rebuild: a replaceable wait hook, a trace filter, a wipe confirmation,
 * and scope objects whose destructors give back what their constructors took.
 */
#include "core/model/database_common.h"

#include <atomic>

#include "core/model/broadcast.h"
#include "core/model/critical_region.h"
#include "core/model/database.h"
#include "core/model/model_ui.h"
#include "support/utilcore/messages.h"

Database_Query_Fct Database_Query = Model_Ask;

namespace {
std::atomic<Database_Wait_Fct> wait_2d{nullptr};
}  // namespace

// The exchange is atomic and returns the previous hook, so a caller can restore it; null
// uninstalls.
Database_Wait_Fct Database_2D_Wait_Install(Database_Wait_Fct wait) { return wait_2d.exchange(wait); }

void Database_2D_Wait() {
  if (const Database_Wait_Fct wait = wait_2d.load()) wait();
}

// Level 12, for example, needs Flag_Trace of at least 2.
bool Database_Level_Shown(int level) { return level < 11 || level > 19 || Flag_Trace >= level - 10; }

bool Database_Confirm_Wipe() {
  static const char* const kChoices[] = {"Go ahead", "Cancel", nullptr};
  // Without a query function nobody can agree, so the wipe is refused.
  if (Database_Query == nullptr) return false;
  // A dialog that could not be shown or was closed counts as Cancel: the
  // edits are kept unless the user agreed to lose them.
  return Database_Query("Update DB Confirmation", "Are you sure?",
                        "This operation will remove all changes\ndone in the \"Edit\" window.", kChoices) == 0;
}

Broadcast_Batch::Broadcast_Batch(const char* name) : name_(name) {
  held_ = Access_Init(name_) == 1;
  if (!held_) return;
  Fct_Redraw(REDRAW_DELAY, nullptr, nullptr, nullptr);
  Fct_Update(UPDATE_DELAY, nullptr, nullptr, nullptr);
}

void Broadcast_Batch::Release() {
  if (!held_) return;
  // Cleared first, so the destructor's call after an explicit Release does not give the holds back
  // twice.
  held_ = false;
  Access_End(name_);
  Fct_Update(UPDATE_RELEASE, nullptr, nullptr, nullptr);
  Fct_Redraw(REDRAW_RELEASE, nullptr, nullptr, nullptr);
}

Progress_Run::Progress_Run(int steps) { Model_Progress_Start(steps); }

Progress_Run::~Progress_Run() { Model_Progress_Stop(); }
