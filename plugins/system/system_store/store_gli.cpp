#include "plugins/system/system_store/store_gli.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/model/broadcast.h"
#include "core/model/change_words.h"
#include "core/model/class_ids.h"
#include "core/model/critical_region.h"
#include "core/model/database_store.h"
#include "core/model/flag_words.h"
#include "core/model/frame_2d.h"
#include "core/model/iterators.h"
#include "core/model/model_ui.h"
#include "core/model/model_variables.h"
#include "core/model/module_variables.h"
#include "core/model/window_record.h"
#include "core/model/tree_2d.h"
#include "core/services/frame_export.h"
#include "imgconv/core/image_record.h"
#include "imgconv/core/pixel_access.h"
#include "platform/window/win_platform.h"
#include "platform/window/win_queue.h"
#include "plugin_api/names/system_load_names.h"
#include "plugin_api/names/system_viewport_names.h"
#include "plugins/system/system_store/gli_dialog.h"
#include "plugins/system/system_store/save_worker.h"
#include "plugins/system/system_store/store_texts.h"
#include "support/utilcore/export_names.h"
#include "support/utilcore/messages.h"
#include "widgets/progressbar/progress.h"

namespace store_gli {
namespace {

// Label edits mark the frame itself in its window-independent word.
constexpr std::uint64_t Flag_Labels_Edited = 0x80000;

struct Held_Frame {
  Vorlan_2D* at;
  std::uint32_t uid;
};

struct Job {
  std::vector<Held_Frame> frames;
  std::string target;  // ends with '/'
  int option;          // 0: a sub-folder per level, 1: all in the target
  void* progress;
  Model_Ui* wait_ui;
};

store_worker::Save_Worker Worker;
using store_worker::Lock_Focus;
// The GLI path selection is on screen (GUI thread only).
bool Dialog_Open = false;

}  // namespace

// The changed marks live where the edits write them: the pixel setters mark
// the frame's source record (grey levels or labels written), and label
// edits mark the frame. The frame's own bits 0x1000000/0x2000000 cannot
// serve: nothing sets them on an edit, and 0x2000000 in the
// window-independent word (which is also window 0's) already marks every
// frame of a multi-slice file. A record mark covers all the frames of that
// record: they share its pixels and the mark does not say which slice.
int Frame_Changed(Vorlan_2D_Frame* frame) {
  if (frame == nullptr) return 0;
  const std::uint32_t record_marks = Image_Flag_Grey_Changed | Image_Flag_Labels_Changed;
  if (frame->Image != nullptr && (frame->Image->flags & record_marks) != 0) return 1;
  return frame->Flag_Get_Bit(FLAG_MODE_SELF, Window_Code(WINDOW_CODE_NONE), Flag_Labels_Edited) != 0 ? 1 : 0;
}

namespace {

std::string With_Slash(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

// The folder of `frame` for option 0: the target and the names of its
// parents from the top level down (not the root), each made one safe
// name part. Empty after a report when a folder cannot be made.
std::string Chain_Folder(Vorlan_2D* frame, const std::string& target) {
  std::vector<std::string> parts;
  for (Vorlan_2D* p = frame->Parent_Get_Pt(); p != nullptr && p->Class_A_Get() != CLASS_2D_ROOT;
       p = p->Parent_Get_Pt())
    parts.push_back(Export_Name_Part(p->Name_Get()));
  std::string folder = target;
  for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
    folder += *it + "/";
    std::error_code error;
    std::filesystem::create_directory(folder, error);
    if (error || !std::filesystem::is_directory(folder)) {
      Error_Fct(hwnd, Level_Warning, store_texts::Gli_No_Dir, folder.c_str());
      return std::string();
    }
  }
  return folder;
}

void Save_GLI_Thread(Job job, const store_worker::Stop_Flag& stop) {
  const bool held = Fct_Update(UPDATE_DELAY, nullptr, nullptr, nullptr) == 1;
  Progress_Total(job.progress, static_cast<int>(job.frames.size()));
  int handled = 0, written = 0;
  bool aborted = false;
  for (std::size_t k = 0; k < job.frames.size(); ++k) {
    if (stop || Progress_Abort(job.progress) != 0) {
      aborted = true;
      break;
    }
    Progress_Val(job.progress, static_cast<int>(k));
    const int number = static_cast<int>(k) + 1;  // a skipped frame keeps using its number
    ++handled;
    Kest_Image* record = nullptr;
    std::string folder, name;
    {
      Access_Guard region("Save_GLI_Thread");
      if (!region) break;
      Vorlan_2D* node = Model_2D_Node_At(job.frames[k].at);
      if (node == nullptr || node->UID_Get() != job.frames[k].uid) {
        Error_Fct(hwnd, Level_Warning, store_texts::Gli_Frame_Gone, number);
        continue;
      }
      folder = job.option == 0 ? Chain_Folder(node, job.target) : job.target;
      if (folder.empty()) continue;
      name = node->Name_Get() != nullptr ? node->Name_Get() : "";
      record = Frame_Export_Record(static_cast<Vorlan_2D_Frame*>(node));
    }
    if (record == nullptr) continue;
    Progress_Write(job.progress, store_texts::Gli_Saving_One, number, name.c_str());
    const std::string path = Frame_Export_Write(record, folder, name.c_str(), number);
    Kest_Image_Header_Free(hwnd, record);
    if (!path.empty()) ++written;
  }
  if (aborted) Error_Fct(hwnd, Level_Report, store_texts::Gli_Aborted, handled);
  Error_Fct(hwnd, Level_Report, store_texts::Gli_Written, written, static_cast<int>(job.frames.size()));
  Error_Fct(hwnd, Level_Report, written == static_cast<int>(job.frames.size()) ? store_texts::Done : store_texts::Failed);
  if (held) (void)Fct_Update(UPDATE_RELEASE, nullptr, nullptr, nullptr);
  Model_Wait_End(job.wait_ui);
  if (job.progress != nullptr) Progress_End(job.progress);
  Lock_Focus(0);
}

}  // namespace

int Start(const char* folder) {
  if (Worker.Busy()) {
    Error_Fct(hwnd, Level_Warning, store_texts::Gli_Running);
    return 0;
  }
  if (Dialog_Open) {
    Error_Fct(hwnd, Level_Warning, store_texts::Gli_Dialog_Open);
    return 0;
  }
  Worker.Join_Ended();
  auto** window_slot = static_cast<Vorlan_Window**>(Model_Variable_Address(var_names::WINDOW_CUR));
  Vorlan_Window* window = window_slot != nullptr ? *window_slot : nullptr;
  Job job{};
  int selected = 0;
  if (window != nullptr) {
    const std::uint16_t slot = Iterator_Init(store_texts::Gli_Iterator, nullptr);
    while (slot != 0) {
      Vorlan_2D* frame = Iterator_Class_2D(slot, CLASS_2D_FRAME, window, FLAG_FILTER_SELECTED);
      if (frame == nullptr) break;
      ++selected;
      if (Frame_Changed(static_cast<Vorlan_2D_Frame*>(frame)) == 1) job.frames.push_back({frame, frame->UID_Get()});
    }
    if (slot != 0) Iterator_End(slot);
  }
  if (job.frames.empty()) {
    if (selected > 0) Error_Fct(hwnd, Level_Report, store_texts::Gli_None_Changed, selected);
    return 1;
  }

  std::string target = folder != nullptr ? folder : "";
  if (target.empty()) {
    const auto* fallback =
        static_cast<const char*>(Fct_Variable_Value(var_names::DEFAULT_FILE_PATH, nullptr, nullptr, nullptr));
    if (fallback != nullptr) target = fallback;
  }
  target = With_Slash(target);
  // The dialog's loop runs the GUI's messages: a second save asked from
  // there is refused, as one asked while a save runs.
  std::uint8_t option = 0;
  Dialog_Open = true;
  const int answer = gli_dialog::Write_Dialog_GLI_Path(static_cast<int>(job.frames.size()), &option, &target);
  Dialog_Open = false;
  if (answer == gli_dialog::Result_None) {
    Error_Fct(hwnd, Level_Warning, store_texts::Trace_Where, store_texts::Source_Name, __LINE__);
    Error_Fct(hwnd, Level_Warning, "%s", store_texts::Gli_No_Dialog);
    return 0;
  }
  if (answer != gli_dialog::Result_Save) return 1;  // Cancel
  job.target = target;
  job.option = option;

  Lock_Focus(1);
  job.wait_ui = Model_Wait_Begin();
  job.progress = nullptr;
  if (job.frames.size() >= 2 && Win_Is_Gui_Thread() == 1)
    job.progress = Progress_Init(hwnd, store_texts::Waiting_Title, store_texts::Gli_Progress_Title, nullptr, 0);
  Error_Fct(hwnd, Level_Report, store_texts::Gli_Saving, static_cast<int>(job.frames.size()));
  Progress_Write(job.progress, store_texts::Gli_Saving, static_cast<int>(job.frames.size()));
  std::string why;
  if (!Worker.Start([job](const store_worker::Stop_Flag& stop) { Save_GLI_Thread(job, stop); }, &why)) {
    Error_Fct(hwnd, Level_Error, store_texts::Gli_Not_Started, why.c_str());
    Model_Wait_End(job.wait_ui);
    if (job.progress != nullptr) Progress_End(job.progress);
    Lock_Focus(0);
    return 0;
  }
  return 1;
}

void Wait() { Worker.Wait(store_texts::Waiting_Title, store_texts::Waiting_Text, store_texts::Gli_Progress_Title); }

void Shutdown() { Wait(); }

}  // namespace store_gli
