#include "plugins/system/system_store/store_tag.h"

#include <atomic>
#include <cstdint>
#include <string>

#include "core/gpu_volume/cuda_db.h"
#include "core/gpu_volume/cuda_vars.h"
#include "core/gpu_volume/saved_set.h"
#include "core/gpu_volume/unsaved_mark.h"
#include "core/model/broadcast.h"
#include "core/model/change_words.h"
#include "core/model/critical_region.h"
#include "core/model/database_store.h"
#include "core/model/model_ui.h"
#include "core/model/model_variables.h"
#include "core/model/shared_word.h"
#include "core/model/tree_2d.h"
#include "core/services/progress_strip.h"
#include "core/services/script_engine.h"
#include "platform/os/os_library.h"
#include "platform/window/win_platform.h"
#include "platform/window/win_queue.h"
#include "plugins/system/system_store/save_worker.h"
#include "plugins/system/system_store/store_texts.h"
#include "support/utilcore/messages.h"
#include "widgets/progressbar/progress.h"

namespace store_tag {
namespace {

using store_worker::Lock_Focus;

store_worker::Save_Worker Worker;
std::atomic<int> Last_Result{-1};

struct Job {
  Vorlan_2D* group;
  std::uint32_t uid;
  bool recovery;
  Model_Ui* wait_ui;
};

// Inside the region: the set's names, the volume and the writing. Answers
// NULL on success, else why it failed.
const char* Write_Set(const Job& job, std::string* where) {
  Access_Guard region("Save_CUDA_Thread");
  if (!region) return store_texts::Why_Region;
  // The GUI may have closed the group between the question and now.
  Vorlan_2D* group = Model_2D_Node_At(job.group);
  if (group == nullptr || group->UID_Get() != job.uid) return store_texts::Why_Gone;
  Saved_Set_Names names;
  if (!Saved_Set_Names_Of_Group(group, &names)) return store_texts::Why_No_Name;
  if (job.recovery) names = Saved_Set_Names_With(names, "autosave");
  *where = names.base;
  if (Flag_Trace >= 1) Error_Fct(hwnd, Level_Trace, store_texts::Trace_Base, names.base.c_str());
  const std::uint32_t* flag = cuda_vars::Flag();
  Data_Volume volume;
  if (!Saved_Set_Volume_Of(group, flag != nullptr ? Shared_Load(flag) : 0, &volume)) return store_texts::Why_No_Data;
  Os_Library* writer = Saved_Set_Open_Writer();
  if (writer == nullptr) return store_texts::Why_Writer;
  auto write = Os_Library_Bind<Data_Write_Volume_Fn>(writer, Data_Write_Volume_Entry);
  const int written = write != nullptr ? Saved_Set_Write(names, volume, write, Script_Save_File) : 0;
  (void)Os_Library_Close(writer);
  if (write == nullptr) return store_texts::Why_Writer;
  return written == 1 ? nullptr : store_texts::Why_Write;
}

void Save_CUDA_Thread(Job job, const store_worker::Stop_Flag& stop) {
  if (stop) {
    // The program is ending: the set on disk stays as it was.
    Last_Result = 0;
    return;
  }
  Error_Fct(hwnd, Level_Trace, store_texts::Trace_Thread);
  // The unsaved mark is taken for the set the user keeps, before the volume
  // is copied: an edit made from here on marks the volume again, and stays
  // marked after this save. A save that fails gives the mark back.
  const Cuda_Flag_Word taken = job.recovery ? Cuda_Flag_Word{} : Cuda_Unsaved_Take();
  // The device copy first, outside the region (the GPU lock comes before
  // it in the lock order).
  (void)Cuda_Car_2_Loc(0x30);
  const bool held = Fct_Update(UPDATE_DELAY, nullptr, nullptr, nullptr) == 1;
  std::string where;
  const char* why = stop ? store_texts::Why_Stopped : Write_Set(job, &where);
  if (why != nullptr) Cuda_Unsaved_Raise(taken);
  if (held) (void)Fct_Update(UPDATE_RELEASE, nullptr, nullptr, nullptr);
  Model_Wait_End(job.wait_ui);
  Lock_Focus(0);
  if (why == nullptr) {
    Error_Fct(hwnd, Level_Report, store_texts::Saved);
    if (job.recovery) Error_Fct(hwnd, Level_Report, store_texts::Saved_Recovery, where.c_str());
    Error_Fct(hwnd, Level_Report, store_texts::Done);
  } else {
    Error_Fct(hwnd, Level_Warning, store_texts::Not_Saved, why);
    Error_Fct(hwnd, Level_Report, store_texts::Failed);
  }
  Last_Result = why == nullptr ? 1 : 0;
}

}  // namespace

int Wait() {
  Worker.Wait(store_texts::Waiting_Title, store_texts::Waiting_Text, store_texts::Saving_Set + 2);
  return Last_Result;
}

void Shutdown() { (void)Wait(); }

int Start(int mode) {
  (void)cuda_vars::Bind();
  if (Worker.Busy()) {
    if (mode == Mode_Autosave) return 1;  // the running save covers it
    if (mode == Mode_Now) {
      Error_Fct(hwnd, Level_Warning, store_texts::Already_Running);
      return 0;
    }
    (void)Wait();
  }
  Worker.Join_Ended();
  const bool unsaved = Cuda_Unsaved_Now() != Cuda_Flag_Word{};
  if (!unsaved && mode != Mode_Now) return 1;
  Vorlan_2D* group = cuda_vars::Group();
  if (group == nullptr) {
    // Said, so a menu click that cannot save never passes in silence.
    Error_Fct(hwnd, Level_Warning, store_texts::No_Group);
    return 0;
  }

  if (mode == Mode_Quit || mode == Mode_Close) {
    Fct_Progress_Clear(3);
    const int answer = Model_Ask(store_texts::Query_Title, store_texts::Query_Caption,
                                 mode == Mode_Quit ? store_texts::Query_Quit : store_texts::Query_Close,
                                 mode == Mode_Quit ? store_texts::Choices_Quit : store_texts::Choices_Close);
    Fct_Progress_Clear(1);
    if (answer == 1) {
      Error_Fct(hwnd, Level_Report, store_texts::Quit_Without);
      Error_Fct(hwnd, Level_Report, store_texts::Done);
      return 1;
    }
    if (answer != 0) {  // "Cancel", or the question closed: nothing is lost
      Error_Fct(hwnd, Level_Report, store_texts::Cancelled);
      Error_Fct(hwnd, Level_Report, store_texts::Done);
      return -1;
    }
  }

  Lock_Focus(1);
  Job job{group, group->UID_Get(), mode == Mode_Autosave, Model_Wait_Begin()};
  Error_Fct(hwnd, Level_Report, store_texts::Saving_Set);
  std::string why;
  if (!Worker.Start([job](const store_worker::Stop_Flag& stop) { Save_CUDA_Thread(job, stop); }, &why)) {
    Error_Fct(hwnd, Level_Error, store_texts::Not_Started, why.c_str());
    Error_Fct(hwnd, Level_Trace, store_texts::Trace_Where, store_texts::Source_Name, __LINE__);
    Model_Wait_End(job.wait_ui);
    Lock_Focus(0);
    return 0;
  }
  if (mode == Mode_Quit || mode == Mode_Close) return Wait() == 1 ? 1 : 0;
  return 1;
}

}  // namespace store_tag
