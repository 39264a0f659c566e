// The emergency save after a fatal GPU error.
#include "core/gpu_volume/undo_crash.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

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
#include "gpu/access/access_hold.h"
#include "gpu/access/held_locks.h"
#include "imgconv/core/kest_image.h"
#include "platform/os/os_library.h"
#include "platform/device/device_runtime.h"
#include "platform/os/os_places.h"
#include "platform/window/win_platform.h"
#include "support/datawriter/data_writer.h"
#include "support/utilcore/identity.h"
#include "support/utilcore/message_capture.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/plain_text.h"
#include "support/utilcore/pixel_memory.h"
#include "widgets/popup.h"

Undo_Cuda_Crash_Ask_Fct Undo_Cuda_Crash_Ask = PopUp_Querry;
Undo_Cuda_Crash_Tell_Fct Undo_Cuda_Crash_Tell = PopUp_Message;
const char* Undo_Cuda_Crash_Library = Data_Writer_Library;
const char* Undo_Cuda_Crash_Entry = Data_Write_Volume_Entry;
unsigned Undo_Cuda_Crash_Device_Wait_Ms = 10000;

namespace {

constexpr char Text_Changed[] =
    "The program will now close.  But before it does\ndo you want to attempt to save your data?";
constexpr char Text_Unchanged[] =
    "The program will now close.  We did not detect\nany changes to your data since the last save,\ndo you want "
    "to save your data anyway?";

constexpr char Label[] = "Fct_Crash";
// The tail of the names of a set the load would refuse, written beside the
// user's set instead of over it.
constexpr char Aside_Tail[] = "crash";

using Block = std::unique_ptr<void, void (*)(void*)>;

// The volume the crash save writes: its own copy of the device's, or the
// host copies in place.
struct Crash_Volume {
  Data_Volume volume{};
  Block grey{nullptr, Pixel_Free};
  Block tag{nullptr, Pixel_Free};
};

// What the save did, for the word after it.
struct Crash_Outcome {
  bool saved = false;             // a set was written
  std::string base;               // the base it was written under
  bool beside = false;            // under names of its own beside the user's set
  bool user_folder = false;       // in the user folder: the images' folder took nothing, or nobody let it
  const char* shape = nullptr;    // why the set's own names were not taken
};

// How long the save, holding the GPU lock, waits for the region before it
// gives the lock back, and how long it then lets the region's holder have
// the device.
constexpr auto Region_Try = std::chrono::milliseconds(10);
constexpr auto Back_Off = std::chrono::milliseconds(2);

// "Critical_Region" held by the save for its scope, when entered.
struct Region_Held {
  bool held = false;
  Region_Held() = default;
  Region_Held(const Region_Held&) = delete;
  Region_Held& operator=(const Region_Held&) = delete;
  ~Region_Held() {
    if (held) (void)Access_End(Label);
  }
};

// The GPU lock (in `gpu`, taken or not) and then "Critical_Region", both
// held on return when they could be had within `wait_ms`. A thread may hold
// the region while it waits for the GPU lock (the 2D pass, whose GPU frames
// bring their host copies from the device), so the save never waits long
// for the region with the GPU lock held: it tries, gives the lock back for
// that thread to finish with, and tries again. Without both by then, the
// region alone, waited for as every thread waits for it (the host copies
// serve). Answers whether the region is held.
bool Gpu_Then_Region(Access_Cuda_Hold& gpu, unsigned wait_ms) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(wait_ms);
  while (gpu.Held()) {
    if (Access_Region().Enter_Within(Label, static_cast<unsigned>(Region_Try.count())) == 1) return true;
    gpu.Release();
    std::this_thread::sleep_for(Back_Off);
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0 || !gpu.Retake_Within(static_cast<unsigned>(left))) break;
  }
  return Access_Init(Label) == 1;
}

// A folder of its own in the user folder for one save that the images'
// folder did not take, named by the time of the save: an earlier save of a
// series whose first image has the same name is never replaced. Empty,
// said at level 2, when none can be made.
std::string User_Folder_For_Save() {
  std::string user = Application_Path != nullptr && Application_Path[0] != '\0' ? Application_Path : "";
  if (user.empty() && Os_User_Dir_Create() == 1) user = Os_User_Dir();
  if (user.empty()) {
    Error_Fct(hwnd, Level_Warning, gpu_volume_texts::Saving_Before_Crash_No_User_Folder, Os_User_Dir().c_str());
    return {};
  }
  if (user.back() != '/') user += '/';
  char stamp[32];
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  (void)localtime_r(&now, &local);
  if (std::strftime(stamp, sizeof stamp, "%Y-%m-%d_%H-%M-%S", &local) == 0) std::snprintf(stamp, sizeof stamp, "save");
  const std::string parent = user + gpu_volume_texts::Crash_Save_Folder;
  std::error_code error;
  std::filesystem::create_directories(parent, error);
  for (int n = 1; n <= 100 && !error; ++n) {
    const std::string folder = parent + stamp + (n == 1 ? std::string() : "_" + std::to_string(n)) + "/";
    if (std::filesystem::create_directory(folder, error)) return folder;
  }
  Error_Fct(hwnd, Level_Warning, gpu_volume_texts::Saving_Before_Crash_No_User_Folder, parent.c_str());
  return {};
}

// `names` moved into `folder`: the same file names, so that the set can be
// put back beside the images by hand.
Saved_Set_Names Names_In(const std::string& folder, const Saved_Set_Names& names) {
  const std::size_t slash = names.base.rfind('/');
  return Saved_Set_Names_At(folder + (slash == std::string::npos ? names.base : names.base.substr(slash + 1)));
}

// The GPU volume as the device holds it now, copied into blocks of the crash
// save's own: the labels a threshold, a brush or an undo left there reach the
// host copies only when asked for. The copies report a failure instead of
// taking the fatal path again (this runs inside it). False, nothing made,
// when the device holds no volume of `group` or cannot be read.
bool From_Device(Vorlan_2D* group, const Access_Cuda_Hold& hold, Crash_Volume* out) {
  if (Cuda_Host_Owner_Get() != group) return false;
  const cuda_vars::Volumes now = cuda_vars::Read(hold);
  const cuda_vars::Volume& car = now.car;
  if (!now.car_bound || car.Gli() == nullptr || car.Tag() == nullptr) return false;
  const std::uint64_t n = cuda_vars::Count(car.res);
  if (n == 0) return false;
  Block grey(Pixel_Alloc(n * sizeof(float)), Pixel_Free);
  Block tag(Pixel_Alloc(n), Pixel_Free);
  if (grey == nullptr || tag == nullptr) return false;
  if (cudaMemcpy(grey.get(), car.Gli(), n * sizeof(float), cudaMemcpyDeviceToHost) != cudaSuccess ||
      cudaMemcpy(tag.get(), car.Tag(), n, cudaMemcpyDeviceToHost) != cudaSuccess)
    return false;
  Data_Volume& v = out->volume;
  for (int a = 0; a < 3; ++a) {
    v.res[a] = car.res[a];
    v.org[a] = car.org[a];
    v.inc[a] = car.inc[a];
  }
  v.res[3] = 1;
  Saved_Set_Directions(group, &v);
  v.grey = static_cast<const float*>(grey.get());
  v.tag = static_cast<const std::uint8_t*>(tag.get());
  out->grey = std::move(grey);
  out->tag = std::move(tag);
  return true;
}

// Writes the GPU group's volumes as the ordinary save does, under the set's
// names when the load would take them back, else beside the set. Without a
// person's leave (`asked`), nothing on disk is replaced: the user folder
// takes what the set's names already hold.
Crash_Outcome Save(std::uint32_t* flag, Data_Write_Volume_Fn write, bool asked) {
  Crash_Outcome outcome;
  // The GPU lock, then the region (Gpu_Then_Region). Another thread may keep
  // the device for ever (a second failing one): then the host copies serve.
  Access_Cuda_Hold gpu_hold(Label, Undo_Cuda_Crash_Device_Wait_Ms);
  Region_Held region;
  region.held = Gpu_Then_Region(gpu_hold, Undo_Cuda_Crash_Device_Wait_Ms);
  if (!region.held) return outcome;
  // Read again: the tree may have changed while the question was open.
  Vorlan_2D* group = cuda_vars::Group();
  if (group == nullptr) return outcome;
  // Named as the load stage looks for it, so that the set is offered back.
  Saved_Set_Names names;
  if (!Saved_Set_Names_Of_Group(group, &names)) {
    Error_Fct(hwnd, Level_Warning, gpu_volume_texts::Saving_Before_Crash_The_GPU_Group);
    return outcome;
  }
  const std::uint32_t bits = flag != nullptr ? Shared_Load(flag) : 0;
  Crash_Volume volume;
  if (gpu_hold.Held() && From_Device(group, gpu_hold, &volume)) {
    gpu_hold.Release();  // the copy is the save's own
  } else if (Saved_Set_Volume_Of(group, bits, &volume.volume)) {
    // In place: the hold (when there is one) keeps the copies from being
    // replaced while they are written.
    if ((bits & CUDA_FLAG_HOST_TAG) != 0)
      Error_Fct(hwnd, Level_Warning, gpu_volume_texts::Saving_Before_Crash_Older_Labels);
  } else {
    Error_Fct(hwnd, Level_Warning, gpu_volume_texts::Saving_Before_Crash_No_Volume, names.base.c_str());
    return outcome;
  }
  if (Flag_Trace >= 1) Error_Fct(hwnd, Level_Trace, gpu_volume_texts::Saving_Files, names.base.c_str());
  // A volume the load would refuse goes beside the set on disk, which it
  // takes; otherwise the set is replaced whole like any save: a crash in the
  // middle of this one leaves the set that was there before, never its
  // script beside older volumes.
  outcome.shape = Saved_Set_Volume_Fault(volume.volume);
  outcome.beside = outcome.shape != nullptr;
  const Saved_Set_Names target = outcome.beside ? Saved_Set_Names_With(names, Aside_Tail) : names;
  const auto write_as = [&](const Saved_Set_Names& as) {
    return (outcome.beside ? Saved_Set_Write_Unchecked(as, volume.volume, write, Script_Save_File)
                           : Saved_Set_Write(as, volume.volume, write, Script_Save_File)) == 1;
  };
  // Replacing a set on disk needs a person's leave, which a program told to
  // end cannot have: its set may be one a closed question never offered.
  const bool keep = !asked && Saved_Set_On_Disk(target);
  if (keep) Error_Fct(hwnd, Level_Warning, gpu_volume_texts::Saving_Before_Crash_Set_Kept, target.base.c_str());
  outcome.saved = !keep && write_as(target);
  outcome.base = target.base;
  if (!outcome.saved) {
    // The images' folder took nothing (a read-only share or disc, a full
    // one), or nobody let it: the user's own folder keeps the data, and the
    // user is told.
    const std::string folder = User_Folder_For_Save();
    if (!folder.empty()) {
      const Saved_Set_Names moved = Names_In(folder, target);
      outcome.saved = write_as(moved);
      if (outcome.saved) {
        outcome.base = moved.base;
        outcome.user_folder = true;
      } else {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
      }
    }
  }
  if (outcome.saved && flag != nullptr) Shared_Clear_Bits(flag, CUDA_FLAG_UNSAVED);
  return outcome;
}

// The lines of the messages a save gave at the warning and error levels, as
// plain text.
std::string Reasons(const std::vector<Message_Capture::Message>& said) {
  std::string out;
  char plain[Error_Text_Max];
  for (const Message_Capture::Message& m : said) {
    if (m.level != Level_Error && m.level != Level_Warning) continue;
    (void)Plain_Text_Copy(plain, sizeof plain, m.text.c_str());
    std::string line = plain;
    const std::size_t start = line.find_first_not_of(" \t\n");
    if (start == std::string::npos) continue;
    if (!out.empty()) out += '\n';
    out += line.substr(start);
  }
  return out;
}

// What the user is told in a box before the end; empty when the set was
// saved under its own names and nothing went wrong.
std::string Told(const Crash_Outcome& outcome, const std::string& reasons) {
  char said[4096];
  if (!outcome.saved) {
    std::snprintf(said, sizeof said, gpu_volume_texts::Not_Saved,
                  reasons.empty() ? "the writer of saved data failed" : reasons.c_str());
  } else if (outcome.user_folder) {
    std::string why = reasons;
    if (outcome.shape != nullptr) {
      char shape[256];
      std::snprintf(shape, sizeof shape, gpu_volume_texts::The_Volume_Has, outcome.shape);
      why += (why.empty() ? "" : "\n") + std::string(shape);
    }
    std::snprintf(said, sizeof said, gpu_volume_texts::Saved_In_The_User_Folder, why.c_str(), outcome.base.c_str());
  } else if (outcome.beside) {
    std::snprintf(said, sizeof said, gpu_volume_texts::Saved_Beside_The_Set, outcome.shape, outcome.base.c_str());
    if (!reasons.empty()) return std::string(said) + "\n \n" + reasons;
  } else if (!reasons.empty()) {
    std::snprintf(said, sizeof said, gpu_volume_texts::Saved_With_Warnings, outcome.base.c_str(), reasons.c_str());
  } else {
    return {};
  }
  return said;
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
  int answer = 0;
  // A program told to end has nobody at its screen: it saves unasked, as
  // when the question is closed, but replaces nothing on disk.
  bool asked = false;
  if (Win_Nobody_Answers() == 1) {
    Error_Fct(hwnd, Level_Report, gpu_volume_texts::Saving_Before_Crash_Nobody_Asked);
  } else {
    answer = ask("WARNING!", "Saving before crash.", text, choices, 400, 150);
    // A box closed because nobody can answer any more (a signal came
    // while it was open) is no person's answer.
    asked = answer == 0 || Win_Nobody_Answers() == 0;
  }
  if (answer == 1) {
    Error_Fct(hwnd, Level_Report, gpu_volume_texts::Crashing_Without_Saving);
    Error_Fct(hwnd, Level_Report, gpu_volume_texts::Done);
    return;
  }
  // What the save says would reach only the text window, which goes with
  // the program: it is kept and told in one box before the end.
  Crash_Outcome outcome;
  std::vector<Message_Capture::Message> said;
  {
    Message_Capture capture;
    Os_Library* library =
        Saved_Set_Open_Writer(Undo_Cuda_Crash_Library != nullptr ? Undo_Cuda_Crash_Library : "");
    if (library == nullptr) {
      Error_Fct(hwnd, Level_Error, "%s", Os_Library_Error());
    } else {
      auto write = Os_Library_Bind<Data_Write_Volume_Fn>(library, Undo_Cuda_Crash_Entry);
      if (write == nullptr) {
        Error_Fct(hwnd, Level_Error, "%s", Os_Library_Error());
      } else {
        outcome = Save(flag, write, asked);
      }
      if (Os_Library_Close(library) != 1) Error_Fct(hwnd, Level_Error, "%s", Os_Library_Error());
    }
    said = capture.Take();
  }
  const std::string told = Told(outcome, Reasons(said));
  // Into the log as they came; an error the box tells is not a box again.
  if (!told.empty())
    for (Message_Capture::Message& m : said)
      if (m.level == Level_Error) m.level = Level_Warning;
  Message_Capture::Replay(said);
  if (told.empty()) return;
  Error_Fct(hwnd, Level_Errlog, "%s", told.c_str());
  const Undo_Cuda_Crash_Tell_Fct tell = Undo_Cuda_Crash_Tell != nullptr ? Undo_Cuda_Crash_Tell : PopUp_Message;
  (void)tell("WARNING!", "Saving before crash.", told.c_str(), 450, 220);
}
