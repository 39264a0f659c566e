// The emergency save after a fatal GPU error.
#include "core/gpu_volume/undo_crash.h"

#include <string>

#include "core/gpu_volume/cuda_db.h"
#include "core/gpu_volume/cuda_vars.h"
#include "core/gpu_volume/gpu_volume_texts.h"
#include "core/gpu_volume/saved_set.h"
#include "core/model/class_ids.h"
#include "core/model/critical_region.h"
#include "core/model/frame_2d.h"
#include "core/model/shared_word.h"
#include "core/services/progress_strip.h"
#include "core/services/script_engine.h"
#include "gpu/access/held_locks.h"
#include "imgconv/core/kest_image.h"
#include "platform/os/os_library.h"
#include "platform/os/os_places.h"
#include "support/datawriter/data_writer.h"
#include "support/utilcore/messages.h"
#include "widgets/popup.h"

Undo_Cuda_Crash_Ask_Fct Undo_Cuda_Crash_Ask = PopUp_Querry;
const char* Undo_Cuda_Crash_Library = Data_Writer_Library;
const char* Undo_Cuda_Crash_Entry = Data_Write_Crash_Entry;

namespace {

constexpr char Text_Changed[] =
    "The program will now close.  But before it does\ndo you want to attempt to save your data?";
constexpr char Text_Unchanged[] =
    "The program will now close.  We did not detect\nany changes to your data since the last save,\ndo you want "
    "to save your data anyway?";

void Save(Vorlan_2D* group, std::uint32_t* flag, Data_Write_Crash_Fn write) {
  Access_Guard region("Fct_Crash");
  if (!region) return;
  // Named as the load stage looks for it, so that the set is offered back.
  Saved_Set_Names names;
  if (!Saved_Set_Names_Of_Group(group, &names)) {
    Error_Fct(hwnd, Level_Error, gpu_volume_texts::Saving_Before_Crash_The_GPU_Group);
    return;
  }
  const Kest_Image* record = Saved_Set_First_Frame(group)->Image;
  if (Flag_Trace >= 1) Error_Fct(hwnd, Level_Trace, gpu_volume_texts::Saving_Files, names.base.c_str());
  // Replaced whole like any save: a crash in the middle of this one leaves
  // the set that was there before, never its script beside older volumes.
  const int saved = Saved_Set_Write_Volumes(names, Script_Save_File,
                                            [&](const char* staged) { return write(record, staged); });
  if (saved == 1 && flag != nullptr) Shared_Clear_Bits(flag, CUDA_FLAG_UNSAVED);
}

}  // namespace

void Undo_Cuda_Crash() {
  if (Flag_Trace > 5) Error_Fct(hwnd, Level_Trace_5, gpu_volume_texts::In_Fct_Crash);
  cuda_vars::Bind();
  Vorlan_2D* group = cuda_vars::Group();
  if (group == nullptr) return;
  std::uint32_t* flag = cuda_vars::Flag();
  // The GUI thread, which must show the question, may be waiting for a lock
  // this failing thread holds (the GPU lock, the dispatch mutex, the
  // regions): give every hold up first.
  (void)Held_Locks_Leave_All("Fct_Crash");
  Fct_Progress_Clear(3);
  const bool changed = flag != nullptr && (Shared_Load(flag) & CUDA_FLAG_UNSAVED) != 0;
  const char* const choices[] = {"Try to save", "Do not save", nullptr};
  const Undo_Cuda_Crash_Ask_Fct ask = Undo_Cuda_Crash_Ask != nullptr ? Undo_Cuda_Crash_Ask : PopUp_Querry;
  const char* text = changed ? Text_Changed : Text_Unchanged;
  const int answer = ask("WARNING!", "Saving before crash.", text, choices, 400, 150);
  if (answer == 1) {
    Error_Fct(hwnd, Level_Report, gpu_volume_texts::Crashing_Without_Saving);
    Error_Fct(hwnd, Level_Report, gpu_volume_texts::Done);
    return;
  }
  Os_Library* library = Saved_Set_Open_Writer(Undo_Cuda_Crash_Library != nullptr ? Undo_Cuda_Crash_Library : "");
  if (library == nullptr) {
    Error_Fct(hwnd, Level_Error, "%s", Os_Library_Error());
    return;
  }
  auto write = Os_Library_Bind<Data_Write_Crash_Fn>(library, Undo_Cuda_Crash_Entry);
  if (write == nullptr) {
    Error_Fct(hwnd, Level_Error, "%s", Os_Library_Error());
  } else {
    Save(group, flag, write);
  }
  if (Os_Library_Close(library) != 1) Error_Fct(hwnd, Level_Error, "%s", Os_Library_Error());
}
