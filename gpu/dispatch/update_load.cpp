// The load stage: host copies of earlier GPU volumes, a saved data set
// beside the images (or the recovery copy the autosave wrote of it, when
// newer and the user wants it), or the grey levels of every frame from memory.
#include "gpu/dispatch/update_load.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "core/geometry/database_3d.h"
#include "core/geometry/iterators_3d.h"
#include "core/gpu_volume/cuda_db.h"
#include "core/gpu_volume/cuda_vars.h"
#include "core/gpu_volume/group_frames.h"
#include "core/model/broadcast.h"
#include "core/model/data_buffer.h"
#include "core/model/database_store.h"
#include "core/model/file_2d.h"
#include "core/model/frame_2d.h"
#include "core/model/iterators.h"
#include "core/model/model_ui.h"
#include "core/view/vorlan_window.h"
#include "core/model/model_variables.h"
#include "core/model/shared_word.h"
#include "core/model/tree_2d.h"
#include "core/services/file_dialogs.h"
#include "core/services/script_engine.h"
#include "core/gpu_volume/saved_set.h"
#include "gpu/access/access_hold.h"
#include "gpu/access/cuda_fatal.h"
#include "gpu/dispatch/update_dispatch.h"
#include "gpu/dispatch/draw_geom.h"
#include "gpu/dispatch/update_stages.h"
#include "gpu/dispatch/update_load_texts.h"
#include "gpu/dispatch/update_load_voxels.h"
#include "imgconv/core/kest_image.h"
#include "platform/window/win_platform.h"
#include "plugin_api/names/system_gpu_names.h"
#include "plugin_api/names/system_label_names.h"
#include "plugin_api/names/system_scene_names.h"
#include "plugin_api/names/system_viewport_names.h"
#include "support/utilcore/file_status.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/pixel_memory.h"
#include "support/utilcore/util_hooks.h"
#include "widgets/popup.h"

Cuda_Load_Ask_Fct Cuda_Load_Ask = PopUp_Querry;
Class_3D_Draw_Fct Cuda_Geom_Drawer = Class_Geom_Draw_Cuda;

namespace {

constexpr const char* kName = "Cuda_Update_Load";
constexpr std::uint32_t kClassFrame = 0x2FFF;
constexpr std::uint64_t kAnswerLoad = 0x4000000;
constexpr std::uint64_t kAnswerFresh = 0x8000000;
constexpr std::uint64_t kRecoveryLoad = 0x100000000;
constexpr std::uint64_t kRecoveryKeep = 0x200000000;
// Stages that follow a load: full, slice frames, view centring, both
// clips, threshold and filter (and the reslice after a read from memory).
constexpr Dispatch_Word kAfterLoad = CUDA_UPDATE_FULL | CUDA_UPDATE_DB | CUDA_UPDATE_CENTER | CUDA_UPDATE_CLIP |
                                     CUDA_UPDATE_THRESHOLD | CUDA_UPDATE_FILTER;
constexpr Dispatch_Word kAfterMemory = kAfterLoad | CUDA_UPDATE_RESLICE;
// When the host copies gave the work volume back too: the view centring,
// the slice frames (they showed the volume the device held before) and the
// filtered grey levels, which are the other volume's (of its size: the
// threshold's next run would read past them).
constexpr Dispatch_Word kAfterWork = CUDA_UPDATE_CENTER | CUDA_UPDATE_DB | CUDA_UPDATE_FILTER;

Model_Variable v_window_pt(var_names::WINDOW_PT);

Model_Variable v_tag_cur(var_names::TAG_CUR);
Model_Variable v_tag_diffuse(var_names::TAG_DIFFUSE);
Model_Variable v_root_3d(var_names::DB_3D_ROOT_PT);

// A group the stage remembers is known by its address and its UID: a group
// freed and replaced by a new one at the same address is a new group. The
// remembered address is never read through; only a node the 2D tree still
// holds is.
struct Group_Id {
  const Vorlan_2D* at = nullptr;
  std::uint32_t uid = 0;  // 0: the group was not in the tree when noted
  bool operator==(const Group_Id&) const = default;
};

Group_Id loaded_last;
// The frames of the group loaded last, as it was loaded.
std::vector<Group_Frame> loaded_frames;
// The UID of a group loaded on a worker thread whose geometry is still to be
// tied on the GUI thread (0: none).
std::atomic<std::uint32_t> geom_pending{0};
// The UID of a group that took the device volume over on a worker thread
// (Take_Over), whose GPU surface file the GUI thread is still to tie to it
// (0: none).
std::atomic<std::uint32_t> tie_pending{0};
// How this thread's load stage reaches the GUI thread (NULL: it does not).
// Per thread, not a cache: set by the caller for the length of its load.
thread_local Cuda_Load_Carrier_Fct carrier = nullptr;

// Runs `call` on the GUI thread through this thread's carrier: true with
// its result, false when it could not be run there.
bool Carried(const std::function<int()>& call, int* result) {
  return carrier != nullptr && carrier(call, result);
}

template <typename T>
T* Array(Model_Variable& v) {
  T** slot = v.As<T*>();
  return slot != nullptr ? *slot : nullptr;
}

void Sleep_Ms() { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }

// Whether the frames are read into host memory and copied to the device
// (a device of its own memory), or straight into device memory.
#if defined(VORLAN_CUDA)
constexpr bool Staged_Load = true;
#else
constexpr bool Staged_Load = false;
#endif

// The group at `id.at` when it is still the group noted in `id`, else NULL.
Vorlan_2D* Still_There(const Group_Id& id) {
  Vorlan_2D* node = Model_2D_Node_At(id.at);
  return node != nullptr && node->UID_Get() == id.uid ? node : nullptr;
}

// `group` (a node the caller holds) as the stage remembers it.
Group_Id Id_Of(const Vorlan_2D* group) { return {group, group != nullptr ? group->UID_Get() : 0u}; }

// The group (a node the caller holds, or NULL) is the one the device holds.
void Remember(const Vorlan_2D* group) {
  loaded_last = Id_Of(group);
  loaded_frames = Group_Frames_Of(group);
}

void Forget() {
  loaded_last = Group_Id{};
  loaded_frames.clear();
}

// Whether `group` is a node a rebuild of the 2D tree made of the very frames
// of the group loaded last, which left the tree with the rest of it: the
// device volume is still its series' as it stands.
bool Made_Again(const Vorlan_2D* group) {
  return !loaded_frames.empty() && Still_There(loaded_last) == nullptr && Group_Frames_Of(group) == loaded_frames;
}

// Whether `current` ($CUDA_GROUP) is the group loaded last. The same address
// is the same group unless the tree holds a node of another UID there; an
// address the tree does not hold (a group freed while current) is left
// alone, as it has always been, until the group changes.
bool Loaded_Already(const Vorlan_2D* current) {
  if (current != loaded_last.at) return false;
  if (current == nullptr) return true;
  const Vorlan_2D* node = Model_2D_Node_At(current);
  return node == nullptr || node->UID_Get() == loaded_last.uid;
}

// Only one question at a time: a load that meets an open question (from
// another thread, or from a handler of the dialog's own loop) goes on as if
// nobody had answered yet.
std::atomic<bool> question_open{false};

// One question about the files beside `group`'s images: asked once per
// parent (the answer kept in the parent's word as `yes` or `no`), on the GUI
// thread only. A dispatch on a worker thread never pops a modal box: with
// no answer yet it goes on as if nobody had answered and leaves the question
// for later, unless the worker carries it to the GUI thread; a box closed
// because nobody can answer (Win_Nobody_Answers) is no answer either. `ask` runs
// with the dispatch mutex given up and answers 0 for yes; *gone is set when
// `group` stopped being the current group meanwhile, or is no longer there
// (nothing is stored then: the parent may be gone with it).
std::uint64_t Ask_Once(Vorlan_2D* group, std::uint64_t yes, std::uint64_t no, const std::function<int()>& ask,
                       bool* gone) {
  const Group_Id asked_for = Id_Of(group);
  Vorlan_2D* parent = group->Parent_Get_Pt();
  const std::uint64_t known = parent->Flag_Get_Bit(0x10, Window_Code(8), yes | no);
  if (known != 0) return known;
  const bool gui = Win_Is_Gui_Thread() != 0;
  if (!gui && carrier == nullptr) {
    Error_Fct(hwnd, Level_Trace, "Cuda_Update_Load: saved files found, the question waits for the GUI thread");
    return 0;
  }
  bool closed = false;
  if (!question_open.compare_exchange_strong(closed, true)) {
    Error_Fct(hwnd, Level_Trace, "Cuda_Update_Load: saved files found, another question is open");
    return 0;
  }
  bool asked = true;
  const int pressed = Cuda_Dispatch_Released(gui ? ask : std::function<int()>([&] {
    int result = -1;
    asked = Carried(ask, &result);
    return result;
  }));
  question_open = false;
  if (!asked) {
    Error_Fct(hwnd, Level_Trace, "Cuda_Update_Load: saved files found, the question waits for the GUI thread");
    return 0;
  }
  auto* const current = cuda_vars::group.Get();
  if (current == nullptr || Shared_Acquire(current) != group || Still_There(asked_for) == nullptr ||
      (parent = group->Parent_Get_Pt()) == nullptr) {
    *gone = true;
    return 0;
  }
  // A box closed because nobody can answer any more (the program was told
  // to end, or lost its display) is no person's answer: nothing sticks to
  // the parent, and the set stays as it is, offered at the next start.
  if (pressed != 0 && Win_Nobody_Answers() == 1) {
    Error_Fct(hwnd, Level_Trace, "Cuda_Update_Load: saved files found, nobody can answer: nothing is chosen");
    return 0;
  }
  const std::uint64_t answer = pressed == 0 ? yes : no;
  parent->Flag_Set_On(0x10, Window_Code(8), answer);
  return answer;
}

// The answer for the saved set whose script is `script`.
std::uint64_t Answer(Vorlan_2D* group, const std::string& script, bool* gone) {
  static const char* const choices[] = {"Go ahead", "No, I'll start fresh", nullptr};
  const std::string text =
      "Do you want to load the saved \nSCP, GLI & TAG files associated\nwith this dataset?\n\n" + script;
  const Cuda_Load_Ask_Fct ask = Cuda_Load_Ask != nullptr ? Cuda_Load_Ask : PopUp_Querry;
  return Ask_Once(group, kAnswerLoad, kAnswerFresh,
                  [&] { return ask("Saved GLI and TAG files", "Load saved files?", text.c_str(), choices, 0, 0); },
                  gone);
}

// The answer for the autosave's recovery copy `recovery`, newer than the
// saved set (`saved`: whether there is one). Nothing is deleted either way.
std::uint64_t Recovery_Answer(Vorlan_2D* group, const Saved_Set_Names& recovery, bool saved, bool* gone) {
  std::string text = saved ? load_texts::Recovery_Newer : load_texts::Recovery_Only;
  text += recovery.script;
  text += load_texts::Recovery_Question;
  return Ask_Once(group, kRecoveryLoad, kRecoveryKeep,
                  [&] {
                    return Model_Ask(load_texts::Recovery_Title, load_texts::Recovery_Caption, text.c_str(),
                                     saved ? load_texts::Recovery_Choices : load_texts::Recovery_Choices_Only);
                  },
                  gone);
}

// Whether the three files of `names` are there (after finishing a
// replacement cut short after its files were complete). What saves killed
// before their end left beside them goes: the next save would remove it,
// but a set that is only read again would keep it for good. A save of the
// set in this process works on a group with host copies, which the load
// restores from them and never comes here.
bool Whole(const Saved_Set_Names& names) {
  if (Saved_Set_Settle(names) != 1) return false;
  Saved_Set_Remove_Leftovers(names);
  return Is_File(names.script.c_str()) && Is_File(names.gli.c_str()) && Is_File(names.tag.c_str());
}

// Whether every file of `later` was written after every file of `earlier`.
bool Newer(const Saved_Set_Names& later, const Saved_Set_Names& earlier) {
  std::error_code error;
  auto oldest = std::filesystem::file_time_type::max();
  auto newest = std::filesystem::file_time_type::min();
  for (const std::string* path : {&later.script, &later.gli, &later.tag})
    oldest = std::min(oldest, std::filesystem::last_write_time(*path, error));
  if (error) return false;
  for (const std::string* path : {&earlier.script, &earlier.gli, &earlier.tag})
    newest = std::max(newest, std::filesystem::last_write_time(*path, error));
  return !error && oldest > newest;
}

// [gui thread] The GPU surface's file of the 3D database names `group` and
// its first image record (nothing while there is no such file).
void Tie_Surface_File(Vorlan_2D* group) {
  Database_3D_Store& store = Model_3D_Store();
  if (group == nullptr || store.tag_pt == nullptr || store.tag_pt[0] == nullptr) return;
  Vorlan_2D_Frame* first = Saved_Set_First_Frame(group);
  store.tag_pt[0]->Link_2D = group;
  store.tag_pt[0]->Source_Record = first != nullptr ? first->Image : nullptr;
}

}  // namespace

int Load_Cuda_Geom(Vorlan_2D* group) {
  Error_Fct(hwnd, Level_Trace, "in Load_Cuda_Geom()");
  // The surface's file is listed with the 3D database's surfaces made from
  // labels, in the model's store; without the database module nobody
  // would show it.
  Database_3D_Store& store = Model_3D_Store();
  if (group == nullptr || v_root_3d.As<Vorlan_3D*>() == nullptr) {
    Error_Fct(hwnd, Level_Trace, "Load_Cuda_Geom: no 3D database to hold the GPU surface");
    return 0;
  }
  Vorlan_2D_Frame* first = Saved_Set_First_Frame(group);
  Kest_Image* record = first != nullptr ? first->Image : nullptr;
  if (store.tag_nb == 0) {
    char name[512];
    std::snprintf(name, sizeof name, "Module %s\\%s", "Cuda",
                  record != nullptr && record->name != nullptr ? record->name : "");
    auto* file = new (std::nothrow) Vorlan_3D_File(name, 1, nullptr);
    if (file == nullptr) {
      Error_Fct(hwnd, Level_Error, "line %-4d of %s \nmemory error in new", __LINE__, __FILE__);
      return 0;
    }
    file->TAG = 1;
    if (!store.Tag_Append(file, "*DB_3D_TAG_Pt")) {
      delete file;
      return 0;
    }
    (void)Database_3D_Tree_Generate();
  }
  Tie_Surface_File(group);
  const std::uint16_t slot = Iterator_Init("Mode Load: Load_Cuda_Compute", nullptr);
  Vorlan_3D_Geom* geom = nullptr;
  if (slot != 0) {
    while (Vorlan_3D* g = Iterator_Class_3D(slot, CLASS_3D_GEOM, nullptr, 0)) {
      auto* candidate = dynamic_cast<Vorlan_3D_Geom*>(g);
      if (candidate != nullptr && candidate->Mesh == nullptr) {
        geom = candidate;
        break;
      }
    }
    Iterator_End(slot);
  }
  if (geom == nullptr) return 1;
  if (auto** cuda_geom = cuda_vars::geom.Get()) *cuda_geom = geom;
  const auto* tag_cur = v_tag_cur.As<std::uint16_t>();
  const std::uint16_t current = tag_cur != nullptr ? *tag_cur : 0;
  geom->TAG_Set(static_cast<std::uint16_t>(current + 1));
  // The label tables hold $TAG_MAX (256) entries.
  const std::uint32_t* diffuse = Array<std::uint32_t>(v_tag_diffuse);
  if (diffuse != nullptr && current < 256) {
    geom->Color_Set(diffuse[current]);
    // That is the label's colour in the label tables too: every frame's
    // label picture drawn before (the slice windows draw the volume's labels
    // while its build runs, before the geometry is made) is made again, or
    // it keeps the colour the table held then.
    (void)Fct_Update(UPDATE_DISPLAY_TAG, Broadcast_Target::None(), Broadcast_Target::All(), nullptr);
    (void)Fct_Redraw(REDRAW_FRAME_IMAGES, Broadcast_Target::None(), Broadcast_Target::All(), nullptr);
  }
  geom->Draw_Geom[0] = Cuda_Geom_Drawer;
  if (Cuda_Geom_Drawer == nullptr)
    Error_Fct(hwnd, Level_Trace, "Class_Geom_Draw_Cuda: not available in this build, the GPU surface is not drawn");
  return 1;
}

namespace {

// `work` for `group` now on the GUI thread (or without a window layer);
// elsewhere `pending` keeps the group's UID for the next load stage run
// there (Cuda_Load_Geom_Settle).
template <typename Work>
void On_Gui_Or_Pending(std::atomic<std::uint32_t>& pending, Vorlan_2D* group, Work work) {
  if (Win_Is_Gui_Thread() || Win_Backend_Name()[0] == '\0') {
    pending = 0;
    work(group);
  } else {
    pending = group->UID_Get();
  }
}

// The geometry of `group` on the GUI thread, now or at the next load stage
// run there.
void Geom_For(Vorlan_2D* group) {
  On_Gui_Or_Pending(geom_pending, group, [](Vorlan_2D* g) { (void)Load_Cuda_Geom(g); });
}

// The GPU surface's file names `group`, on the GUI thread now or at the next
// load stage run there.
void Tie_For(Vorlan_2D* group) { On_Gui_Or_Pending(tie_pending, group, Tie_Surface_File); }

// `group`, made again of the frames of the group loaded last, takes the
// device volume over as it is: labels, strokes and grey edits stay, and so
// do the slice frames that show it. Only the host copies went with the old
// node; they are made again from the device when first asked for.
void Take_Over(Vorlan_2D* group) {
  Error_Fct(hwnd, Level_Trace, "Cuda_Update_Load: the group was made again of the same frames, the volume stays (%s)",
            group->Name_Get());
  // The GPU surface's geometry still to be made for the node this one was
  // made again of is this one's: the GUI thread would wait for a node that
  // is gone, and the surface would never be drawn.
  const bool geom_left = loaded_last.uid != 0 && geom_pending.load() == loaded_last.uid;
  Remember(group);
  Cuda_Host_Owner_Set(group);
  (void)Cuda_Car_2_Loc_Later();
  Cuda_Wrk_2_Loc_Later(CUDA_FLAG_HOST_GLI | CUDA_FLAG_HOST_TAG);
  if (geom_left) Geom_For(group);
  Tie_For(group);
}

// The parent of the first selected frame of window 0: the current group as
// the windows show it.
Vorlan_2D* Shown_Group() {
  const std::uint16_t slot = Iterator_Init(kName, nullptr);
  if (slot == 0) return nullptr;
  Vorlan_2D* frame = Iterator_Class_2D(slot, kClassFrame, Window_List_Get(0), 1);
  Iterator_End(slot);
  return frame != nullptr ? frame->Parent_Get_Pt() : nullptr;
}

}  // namespace

void Cuda_Load_Carrier_Set(Cuda_Load_Carrier_Fct fct) { carrier = fct; }

bool Cuda_Load_Carries() { return carrier != nullptr; }

bool Cuda_Load_Carry(const std::function<int()>& call, int* result) { return Carried(call, result); }

void Cuda_Load_Geom_Settle() {
  auto* group_slot = cuda_vars::group.Get();
  if (group_slot == nullptr || !Win_Is_Gui_Thread()) return;
  if (const std::uint32_t pending = geom_pending.load(); pending != 0)
    if (Vorlan_2D* current = Still_There({Shared_Acquire(group_slot), pending})) Geom_For(current);
  if (const std::uint32_t pending = tie_pending.load(); pending != 0)
    if (Vorlan_2D* current = Still_There({Shared_Acquire(group_slot), pending})) Tie_For(current);
}

float Cuda_Update_Load(Dispatch_Word* word) {
  Error_Fct(hwnd, Level_Trace, "in Cuda_Update_Load()");
  void** windows = v_window_pt.As<void*>();
  auto* group_slot = cuda_vars::group.Get();
  auto* flag = cuda_vars::flag.Get();
  Cuda_Load_Geom_Settle();
  if (windows == nullptr || *windows == nullptr || group_slot == nullptr || Loaded_Already(*group_slot)) return 0.0f;
  Vorlan_2D* group = *group_slot;
  if (group == nullptr) return 0.0f;
  if (Made_Again(group)) {
    Take_Over(group);
    return 0.0f;
  }
  Error_Fct(hwnd, Level_Trace, "Cuda_Update_Load: New group! (%s)", group->Name_Get());
  // The group the device held gets the host copies still due before its
  // volumes are replaced: they are what it gets back when shown again.
  if (Vorlan_2D* left = Still_There(loaded_last); left != nullptr && left != group) (void)Cuda_Host_Settle();
  Remember(group);
  Cuda_Host_Owner_Set(group);
  Cuda_Step_Timer timer;

  Vorlan_2D_Frame* first = Saved_Set_First_Frame(group);
  auto* wrk_min = cuda_vars::wrk_min.Get();
  auto* wrk_max = cuda_vars::wrk_max.Get();
  if (first != nullptr && wrk_min != nullptr && wrk_max != nullptr) {
    // The sculpt brush reads the range under the GPU lock on its worker,
    // the 2D brush and the cutoff panel as whole words.
    Access_Cuda_Hold gpu_hold(kName);
    const float lo = first->GLI_Min;
    float hi = first->GLI_Max;
    if (hi - lo < 255.0f) hi = lo + 255.0f;
    Shared_Store(wrk_min, lo);
    Shared_Store(wrk_max, hi);
  }
  if (flag != nullptr) Shared_Set_Bits(flag, CUDA_FLAG_HOST_GLI | CUDA_FLAG_HOST_TAG);
  // The run takes the save copy again from the new grey levels: the old one
  // is not made on the way by the uploads below.
  Cuda_Car_Sav_Drop();

  // Road 1: host copies of earlier GPU volumes. The group's own label copy
  // is the device's labels as the group left them, every stage's bits
  // included: it comes back whole. The paint merge would keep the other
  // series' bits (of the same size) or none (of another), and when the work
  // volume comes back too no threshold runs to make them again. Labels its
  // parent shares with its siblings are merged as before, and the whole run
  // after them makes them and the work volume again.
  const bool shared = flag != nullptr && (Shared_Load(flag) & CUDA_FLAG_SHARE_TAG) != 0;
  const int parts = shared ? 0x50 : 0x30;
  const int car = Cuda_Loc_2_Car(static_cast<std::uint16_t>(parts));
  Sleep_Ms();
  if (car == parts) {
    const int wrk = Cuda_Loc_2_Wrk(0x30);
    Sleep_Ms();
    {
      // The size the copy just restored, read before another thread
      // replaces the volume.
      Access_Cuda_Hold gpu_hold(kName);
      std::uint16_t* roi_min = cuda_vars::roi_min.Value();
      std::uint16_t* roi_max = cuda_vars::roi_max.Value();
      const std::uint16_t* car_res = cuda_vars::Read(gpu_hold).car.res;
      for (int a = 0; a < 3 && roi_min != nullptr && roi_max != nullptr && car_res != nullptr; ++a) {
        roi_min[a] = 0;
        roi_max[a] = static_cast<std::uint16_t>(car_res[a] - 1);
      }
    }
    Error_Fct(hwnd, Level_Trace, wrk == 0x30 ? "Cuda_Update_Load: Already have the Wrk dataset"
                                    : "Cuda_Update_Load: Already have the Car dataset");
    *word |= wrk == 0x30 && !shared ? kAfterWork : kAfterLoad;
    // The GPU surface's file names the group the device holds, as the
    // other roads leave it.
    Tie_For(group);
    timer.Step("Cuda_Update_Load (Car/Wrk)");
    return timer.Total(kName);
  }
  if (first == nullptr) return timer.Total(kName);

  Geom_For(group);

  // Road 2: a saved data set beside the images, or the recovery copy the
  // autosave wrote of it when that is newer.
  Saved_Set_Names names;
  Vorlan_2D* parent = group->Parent_Get_Pt();
  const int siblings = parent != nullptr ? parent->Child_Get_Nb() : 0;
  std::uint64_t answer = 0;
  if (parent != nullptr && Saved_Set_Names_Of(first->Image, siblings, &names)) {
    const Saved_Set_Names recovery = Saved_Set_Names_With(names, "autosave");
    const bool saved = Whole(names);
    const Group_Id asked_for = Id_Of(group);
    bool gone = false;
    if (Whole(recovery) && (!saved || Newer(recovery, names)) &&
        Recovery_Answer(group, recovery, saved, &gone) == kRecoveryLoad) {
      Error_Fct(hwnd, Level_Trace, "Cuda_Update_Load: the recovery copy is loaded");
      names = recovery;
      answer = kAnswerLoad;
    } else if (!gone && saved) {
      answer = Answer(group, names.script, &gone);
    }
    if (gone) {
      // Another run chose another group while the question was open: this
      // one was never loaded, so coming back to it loads it.
      if (loaded_last == asked_for) Forget();
      Error_Fct(hwnd, Level_Trace, "Cuda_Update_Load: the group changed while the question was open");
      return timer.Total(kName);
    }
  }
  if (answer == kAnswerLoad) {
    Error_Fct(hwnd, Level_Trace, "Cuda_Update_Load: Loaded from saved files");
    const Group_Id before = Id_Of(group);
    // Through the one quoting rule of script lines: a file name can never
    // add or change statements.
    // The script may dispatch (modes answering its commands): the run
    // gives the dispatch mutex up meanwhile.
    // It lies beside the images: it may set state, nothing more.
    // Script lines are the GUI thread's: a worker that can carries them there.
    const std::function<int()> script = [&] {
      Script_Word_Filter filter(Saved_Set_Script_Words);
      return Fct_File_Read_Line("read: script", names.script.c_str());
    };
    (void)Cuda_Dispatch_Released([&] {
      int result = 0;
      return Win_Is_Gui_Thread() || !Carried(script, &result) ? script() : result;
    });
    // The script may have deleted the group (reading its images again
    // does): then the group is the one window 0 shows now, if any.
    if (Still_There(before) == nullptr) {
      group = Shown_Group();
      if (group != nullptr) {
        Shared_Publish(group_slot, group);
        Remember(group);
        Cuda_Host_Owner_Set(group);
        // The GPU surface's geometry was made (or left to the GUI thread)
        // for the node that went: the surface is this group's.
        Geom_For(group);
      } else {
        if (Model_2D_Node_At(Shared_Acquire(group_slot)) == nullptr) Shared_Publish(group_slot, nullptr);
        if (loaded_last == before) Forget();
        Error_Fct(hwnd, Level_Trace, "Cuda_Update_Load: the group went with the saved script, nothing is read");
        return timer.Total(kName);
      }
    }
    if (Saved_Set_Read(group, names.base.c_str()) == 1) {
      *word |= kAfterLoad;
      timer.Step("Cuda_Update_Load (file)");
      return timer.Total(kName);
    }
    // The reader said why it refused the set: the group is read from
    // memory, as when there is none, or it would stay without a volume.
    Error_Fct(hwnd, Level_Trace, "Cuda_Update_Load: the saved files were refused, reading from CPU memory");
    first = Saved_Set_First_Frame(group);
    if (first == nullptr) return timer.Total(kName);
  }

  // Road 3: every frame from memory.
  std::uint16_t* org_res = cuda_vars::org_res.Value();
  auto** org_data = cuda_vars::org_data.Get();
  if (org_res == nullptr || org_data == nullptr) return timer.Total(kName);
  Access_Cuda_Hold gpu_hold(kName);
  if (flag != nullptr) Shared_Set_Bits(flag, CUDA_FLAG_LOADING);
  Error_Fct(hwnd, Level_Trace, "Cuda_Update_Load: Reading from CPU memory");
  std::vector<Vorlan_2D_Frame*> frames;
  for (int i = 0; i < group->Child_Get_Nb(); ++i) {
    Vorlan_2D* c = group->Child_At(i);
    if (c != nullptr && c->Class_A_Get() == kClassFrame) frames.push_back(static_cast<Vorlan_2D_Frame*>(c));
  }
  const std::uint32_t w = first->Res_X, h = first->Res_Y;
  const std::size_t count = std::size_t{w} * h * frames.size();
#if defined(VORLAN_CUDA)
  // From the pixel memory (2 MiB pages, kept for the next load): 4 KiB
  // pages fresh from the system cost more to fault in than the frames take
  // to write, and the host copies made after the reslice take these pages
  // again once they are freed. Not cleared: every frame writes all of its
  // w x h values.
  const std::size_t bytes = (count == 0 ? 1 : count) * sizeof(std::int16_t);
  const std::unique_ptr<std::int16_t, void (*)(void*)> host(static_cast<std::int16_t*>(Pixel_Alloc(bytes)),
                                                             Pixel_Free);
#else
  // The CPU device's memory is the host's: the frames are written straight
  // into the original data, with no staging block to fill and copy over.
  const std::unique_ptr<std::int16_t, void (*)(void*)> host(nullptr, Pixel_Free);
#endif
  if ((Staged_Load && host == nullptr) || frames.size() > 0xFFFF) {
    // A message box: never with the device locked.
    gpu_hold.Release();
    Error_Fct(hwnd, Level_Error, "line %-4d of %s \nmemory error in calloc (var=%s, dim=%dx%d)", __LINE__, __FILE__,
              "mat_data", static_cast<int>(count), 2);
    return 0.0f;
  }
  org_res[0] = static_cast<std::uint16_t>(w);
  org_res[1] = static_cast<std::uint16_t>(h);
  org_res[2] = static_cast<std::uint16_t>(frames.size());
  if (wrk_min != nullptr && wrk_max != nullptr) {
    for (const Vorlan_2D_Frame* f : frames) {
      if (f->GLI_Min < *wrk_min) Shared_Store(wrk_min, f->GLI_Min);
      if (f->GLI_Max > *wrk_max) Shared_Store(wrk_max, f->GLI_Max);
    }
  }
  (void)cudaFree(*org_data);
  *org_data = nullptr;
  CUDA_FATAL_CHECK(cudaMalloc(reinterpret_cast<void**>(org_data), count * 2), "cudaMalloc[Cuda_Org_Data]");
  // The frames go to a block that only this run reads (the reslice after
  // it, under the dispatch mutex this run holds): the lock is left
  // meanwhile, where it used to be left for a millisecond after every
  // frame. Frames narrower than the first leave zeros; wider ones are cut.
  std::int16_t* const into = Staged_Load ? host.get() : *org_data;
  gpu_hold.Pause_With("Cuda_Update_Load (frames)", [&] {
    Load_Frames_Voxels(frames, w, h, into, [flag] {
      if (!(flag != nullptr && (Shared_Load(flag) & CUDA_FLAG_VR)) && Util_Progress_PingPong != nullptr)
        Util_Progress_PingPong(1.0f);
    });
  });
  timer.Step("Cuda_Update_Load (frames)");
  if (Staged_Load)
    CUDA_FATAL_CHECK(cudaMemcpy(*org_data, host.get(), count * 2, cudaMemcpyHostToDevice), "cudaMemcpy[Cuda_Org_Data]");
  gpu_hold.Pause(kName);
  timer.Step("Cuda_Update_Load (mem)");
  *word |= kAfterMemory;
  gpu_hold.Release();
  return timer.Total(kName);
}

int Cuda_Free_Load() {
  auto** org_data = cuda_vars::org_data.Get();
  if (org_data != nullptr && *org_data != nullptr) {
    CUDA_FATAL_CHECK(cudaFree(*org_data), "cudaFree[Cuda_Org_Data]");
    *org_data = nullptr;
  }
  if (std::uint16_t* r = cuda_vars::org_res.Value()) r[0] = r[1] = r[2] = 0;
  // The current group is remembered as loaded, read only where the tree
  // still holds it.
  auto* group = cuda_vars::group.Get();
  const Vorlan_2D* current = group != nullptr ? Shared_Acquire(group) : nullptr;
  loaded_last = Id_Of(Model_2D_Node_At(current));
  loaded_last.at = current;
  // The device holds no volume now: a group made again of these frames has
  // none to take over, and is loaded.
  loaded_frames.clear();
  return 1;
}
