// The undo ring: slot table, indices and the undo mutex.
#include "core/model/undo_ring.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "core/model/broadcast.h"
#include "core/model/model_texts.h"
#include "core/model/model_variables.h"
#include "core/model/module_tables.h"
#include "core/model/undo_lock.h"
#include "core/model/undo_pixel.h"
#include "support/utilcore/held_lock_table.h"
#include "plugin_api/names/system_history_names.h"
#include "support/utilcore/messages.h"

namespace {

// Keeps finished edits as commands in a circular table and steps back and forth through them.
// Saving drops the undone part, pushes out the oldest command when the table is full and writes at
// the cursor; undo moves the cursor back and applies that command, redo applies the one at the
// cursor and moves on. The undo mutex guards each change to the table, while the enable counts are
// read from atomics without it. Saving, undoing and redoing first check under the mutex whether
// the capacity setting moved or pixel planes were freed, and both can empty the table.
constexpr int Default_Capacity = 20;
constexpr int Text_Bytes = 1024;

Model_Variable g_undo_nb(var_names::UNDO_NB);

// The ring. Indices are atomics because the enable counts and the panel
// read them without the mutex; every change happens under it.
struct Ring {
  // `first` is the oldest command, `cursor` the next slot to write or redo, `end` one past the
  // newest. Four saves and one undo at capacity 5 give first 0, cursor 3, end 4, held 4, undoable
  // 3. In a full ring the cursor meets `first` just as in an empty one, and `held` tells them
  // apart.
  Undo_Datas* slots[UNDO_MAX] = {};
  std::atomic<int> held{0}, undoable{0}, cursor{0}, first{0}, end{0};
  std::atomic<int> capacity{-1};  // -1: not laid out yet
  std::atomic<std::uint32_t> id_counter{0};
};
Ring g_ring;
// Written at start-up only, before workers run.
Undo_Appliers g_appliers;
std::atomic<Undo_Gpu_Dispatch_Fct> g_gpu_dispatch{nullptr};
std::atomic<Undo_Hold_Fct> g_hold{nullptr};

// A payload applied by the part that installed `fct`; `answer` when it did.
int Apply_Installed(Undo_Apply_Fct fct, const char* kind, std::uint8_t undo, void* payload, int answer) {
  if (fct == nullptr) {
    Error_Fct(hwnd, Level_Trace, model_texts::Undo_No_Applier_Of_Records_Is, kind);
    return 0;
  }
  return fct(undo, payload) != 0 ? answer : 0;
}
std::atomic<bool> g_forget_pixels{false};  // planes went while the mutex was busy

// The box the last undo or redo changed (Undo_Changed_Box).
std::mutex g_box_mutex;
// Guarded by its own short lock rather than the undo mutex, so reading the box does not wait for
// an undo that is being applied.
bool g_box_known = false;
Undo_Box g_box{};

void Trace_Entry(const char* name) {
  if (Flag_Trace >= 6) Error_Fct(nullptr, Level_Trace_5, model_texts::In_Function, name);
}

// An edit still to be recorded holds undo and redo: said, and nothing done.
bool Held() {
  const Undo_Hold_Fct hold = g_hold.load();
  const char* why = hold != nullptr ? hold() : nullptr;
  if (why == nullptr) return false;
  // The reason is passed through "%s" so that a percent sign in it is not read as a format.
  Error_Fct(nullptr, Level_Warning, "%s", why);
  return true;
}

void Free_Command(Undo_Datas* data) {
  if (data == nullptr) return;
  if (Flag_Trace >= 6) Error_Fct(nullptr, Level_Trace_5, model_texts::In_Undo_Free);
  // The ring owns the payload once a command is saved, and releases it with free, so it must come
  // from malloc or calloc.
  std::free(data->payload);
  std::free(data->text);
  std::free(data);
}

// `$UNDO_NB` as it stands, clamped to 0..40 (written back when above).
int Wanted_Capacity() {
  auto* nb = g_undo_nb.As<std::uint16_t>();
  // An unregistered variable gives 20 commands. A setting of 60 is written back as 40, so whoever
  // shows the variable sees the size in use.
  if (nb == nullptr) return Default_Capacity;
  std::atomic_ref<std::uint16_t> value(*nb);
  int wanted = value.load();
  if (wanted > UNDO_MAX) {
    value.store(UNDO_MAX);
    wanted = UNDO_MAX;
  }
  return wanted;
}

// [undo mutex held] Empties every slot and the indices.
void Clear_Locked() {
  // Walks the whole table rather than the current capacity, so no command is left in a slot beyond
  // a smaller one. Capacity and the id counter stay as they are.
  for (auto& slot : g_ring.slots) {
    Free_Command(slot);
    slot = nullptr;
  }
  g_ring.held = 0;
  g_ring.undoable = 0;
  g_ring.cursor = 0;
  g_ring.first = 0;
  g_ring.end = 0;
}

// [undo mutex held] Empties the ring when a pixel command may point into
// freed planes. 1 when it did.
int Forget_Pixels_Locked() {
  // The exchange takes the request and clears it in one step, so a request raised during the scan
  // below is kept for the next call.
  if (!g_forget_pixels.exchange(false)) return 0;
  for (const Undo_Datas* data : g_ring.slots) {
    if (data != nullptr && (data->kind == UNDO_KIND_PIXEL_TAG || data->kind == UNDO_KIND_PIXEL_GLI)) {
      Clear_Locked();
      return 1;
    }
  }
  return 0;
}

// [undo mutex held] The capacity, laying the ring out again when `$UNDO_NB`
// moved; drops pixel commands whose planes went.
int Capacity_Locked() {
  Forget_Pixels_Locked();
  const int wanted = Wanted_Capacity();
  if (wanted != g_ring.capacity.load()) {
    // The commands are dropped, not moved: their positions wrap at the old capacity and would be
    // misread with the new one. The initial -1 differs from any setting, so the first call also
    // comes through here.
    Clear_Locked();
    g_ring.capacity = wanted;
  }
  return wanted;
}

// The capacity for readers without the mutex: the ring's layout, or 0 when
// `$UNDO_NB` moved since (the next locked operation lays it out again).
int Capacity_Unlocked() {
  const int cap = g_ring.capacity.load();
  if (cap < 0) return Wanted_Capacity();
  return cap == Wanted_Capacity() ? cap : 0;
}

int Apply(Undo_Datas* data, std::uint8_t undo) {
  // Forgotten before anything is applied, so a command that sets no box does not leave the
  // previous one's box to be taken for its own. The answer tells what changed: 1 labels, 2 grey
  // levels, 3 for the 3D kind, 0 nothing.
  Undo_Changed_Box_Forget();
  if (data == nullptr) return 0;
  switch (data->kind) {
    case UNDO_KIND_PIXEL_TAG:
      return Undo_Pixel_UndoRedo_TAG(undo, data->payload) != 0 ? 1 : 0;
    case UNDO_KIND_PIXEL_GLI:
      return Undo_Pixel_UndoRedo_GLI(undo, data->payload) != 0 ? 2 : 0;
    case UNDO_KIND_PIXEL_3D:
      return Apply_Installed(g_appliers.pixel_3d, "3D", undo, data->payload, 3);
    case UNDO_KIND_CUDA_TAG:
      return Apply_Installed(g_appliers.voxel_tag, "GPU label", undo, data->payload, 1);
    case UNDO_KIND_CUDA_GLI:
      return Apply_Installed(g_appliers.voxel_gli, "GPU grey-level", undo, data->payload, 2);
    default:
      return 0;
  }
}

// Bytes of a NULL-ended payload of `Rec` records, the end record not counted.
template <typename Rec, typename Key>
unsigned Payload_Bytes(const void* payload, Key key) {
  if (payload == nullptr) return 0;
  unsigned n = 0;
  // The key picks the field whose NULL ends the list, as it differs between record types. Three
  // 16-byte records and the end mark give 48.
  for (auto* r = static_cast<const Rec*>(payload); key(*r) != nullptr; ++r) ++n;
  return n * static_cast<unsigned>(sizeof(Rec));
}

// True when a record of a NULL-ended pixel payload has an address `test` accepts.
template <typename Rec, typename Test>
bool Any_Address(const void* payload, Test test) {
  for (auto* r = static_cast<const Rec*>(payload); r->address != nullptr; ++r) {
    if (test(r->address)) return true;
  }
  return false;
}

void Update_Ring() { Fct_Update(UPDATE_UNDO_RING, nullptr, nullptr, nullptr); }

}  // namespace

void Undo_Create() {
  Trace_Entry("Undo_Create");
  (void)Held_Lock_Add(Held_Lock{"Undo Mutex", Undo_Mutex_Held, Undo_Mutex_Leave_All});
}

void Undo_Cleanup() {
  Trace_Entry("Undo_Cleanup");
  // The commands are freed while the mutex is still listed among the held locks; it is taken off
  // after that.
  Undo_Reset();
  Held_Lock_Remove(Undo_Mutex_Held);
}

// On 1 the ring takes over the payload. On 0 it remains the caller's to free: the failure paths
// release the command and its text but leave the payload alone.
int Undo_Save_Command(std::uint8_t kind, void* payload, const char* format, ...) {
  Trace_Entry("Undo_Save_Command");
  if (Wanted_Capacity() == 0) return 0;
  auto* data = static_cast<Undo_Datas*>(std::calloc(1, sizeof(Undo_Datas)));
  if (data == nullptr) return 0;
  char text[Text_Bytes];
  text[0] = '\0';
  if (format != nullptr) {
    va_list args;
    va_start(args, format);
    // Text beyond 1023 characters is cut; a NULL format leaves it empty.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
  }
  data->text = strdup(text);
  if (data->text == nullptr) {
    std::free(data);
    return 0;
  }
  {
    Undo_Lock lock;
    if (!lock.owns()) {
      std::free(data->text);
      std::free(data);
      return 0;
    }
    // Asked again under the mutex, because the setting may have moved since the first test. This
    // call also lays the ring out, so the indices below fit `cap`.
    const int cap = Capacity_Locked();
    if (cap == 0) {
      std::free(data->text);
      std::free(data);
      return 0;
    }
    data->id = ++g_ring.id_counter;
    data->module = Vorlan_Module_Cur;
    data->kind = kind;
    data->payload = payload;
    // The redo part goes: a new edit forks the history.
    for (int slot = g_ring.cursor; slot != g_ring.end; slot = (slot + 1) % cap) {
      // These commands were already undone, so `held` drops and `undoable` stays.
      Free_Command(g_ring.slots[slot]);
      g_ring.slots[slot] = nullptr;
      --g_ring.held;
    }
    g_ring.end = g_ring.cursor.load();
    if (g_ring.cursor == g_ring.first && g_ring.held != 0) {
      // A full ring loses its oldest command. At capacity 3 with slots 0 to 2 used, slot 0 is
      // freed, `first` becomes 1, the new command goes into slot 0 and `held` is 3 again.
      if (g_ring.undoable != 0) {
        Free_Command(g_ring.slots[g_ring.first]);
        g_ring.slots[g_ring.first] = nullptr;
        g_ring.first = (g_ring.first + 1) % cap;
        --g_ring.held;
        --g_ring.undoable;
      } else {
        // Reached when a full ring was undone completely: cursor, first and end are equal, so the
        // loop above freed nothing although every command is undone.
        Clear_Locked();
      }
    }
    g_ring.slots[g_ring.cursor] = data;
    ++g_ring.held;
    ++g_ring.undoable;
    g_ring.cursor = (g_ring.cursor + 1) % cap;
    g_ring.end = g_ring.cursor.load();
  }
  // Sent after the mutex is released, so the receivers do not run under it.
  Update_Ring();
  return 1;
}

int Undo_Undo_Command() {
  Trace_Entry("Undo_Undo_Command");
  // A quick test without the mutex. The hold is asked here too, before the lock, and the counts
  // are tested again once the mutex is held, since another thread may have changed the ring.
  if (Capacity_Unlocked() == 0 || g_ring.undoable == 0 || Held()) return 0;
  int result = 0;
  {
    Undo_Lock lock;
    if (!lock.owns()) return 0;
    const int cap = Capacity_Locked();
    if (cap == 0 || g_ring.undoable == 0) return 0;
    // The cursor stands one past the newest command that can be undone; from 0 it wraps to the
    // last slot, 19 at capacity 20.
    const int slot = g_ring.cursor == 0 ? cap - 1 : g_ring.cursor - 1;
    // The indices move before the command is applied and stay moved whatever it answers. The
    // command keeps its slot and becomes the next one to redo.
    --g_ring.undoable;
    g_ring.cursor = slot;
    result = Apply(g_ring.slots[slot], 1);
  }
  Update_Ring();
  return result;
}

int Undo_Redo_Command() {
  Trace_Entry("Undo_Redo_Command");
  if (Capacity_Unlocked() == 0 || g_ring.undoable == g_ring.held || Held()) return 0;
  int result = 0;
  {
    Undo_Lock lock;
    if (!lock.owns()) return 0;
    const int cap = Capacity_Locked();
    if (cap == 0 || g_ring.undoable == g_ring.held) return 0;
    // Redo takes the slot at the cursor and then steps past it, the mirror of undo, which steps
    // back first.
    const int slot = g_ring.cursor;
    ++g_ring.undoable;
    g_ring.cursor = (slot + 1) % cap;
    result = Apply(g_ring.slots[slot], 0);
  }
  Update_Ring();
  return result;
}

int Undo_Undo_Enable() { return Capacity_Unlocked() == 0 ? 0 : g_ring.undoable.load(); }

// Held 5 and undoable 3 leave 2 commands to redo.
int Undo_Redo_Enable() { return Capacity_Unlocked() == 0 ? 0 : g_ring.held - g_ring.undoable; }

// Ids go on rising after a reset, and no ring update is broadcast from here.
int Undo_Reset() {
  Trace_Entry("Undo_Reset");
  Undo_Lock lock;
  if (!lock.owns()) return 0;
  Clear_Locked();
  return 1;
}

int Undo_Resize() {
  Trace_Entry("Undo_Resize");
  Undo_Lock lock;
  if (!lock.owns()) return 0;
  // Empties the ring when the setting moved; with an unchanged setting the commands stay, unless
  // freed pixel planes are waiting to be dealt with.
  Capacity_Locked();
  return 1;
}

// The recorders ask this when they start: 0 keeps them off, so they collect no payload that the
// ring would refuse.
int Undo_Test() { return Wanted_Capacity(); }

int Undo_Memory() {
  Undo_Lock lock;
  if (!lock.owns()) return 0;
  unsigned long long sum = 0;
  // Counts payload bytes, not texts or the command structures. The host pixel payloads are walked
  // to their end mark, so the cost grows with the number of records.
  for (const Undo_Datas* slot : g_ring.slots) sum += Undo_Pixel_Size(slot);
  // The sum is kept in 64 bits and held at the largest int, so it cannot turn negative.
  return sum > 0x7FFFFFFFull ? 0x7FFFFFFF : static_cast<int>(sum);
}

char* Undo_String_Command(int i) {
  // Per thread, not a cache: the answer, valid until this thread asks again.
  thread_local char copy[Text_Bytes];
  // A single space is the answer when there is no such command or the mutex cannot be taken.
  std::snprintf(copy, sizeof copy, " ");
  Undo_Lock lock;
  if (!lock.owns()) return copy;
  const int cap = g_ring.capacity.load();
  if (cap <= 0 || i < 0) return copy;
  // Index 0 is the oldest command, and undone ones count as well. With first 18 and capacity 20,
  // index 3 is slot 21 % 20 = 1.
  const Undo_Datas* data = g_ring.slots[(g_ring.first + i) % cap];
  if (data != nullptr && data->text != nullptr) std::snprintf(copy, sizeof copy, "%s", data->text);
  return copy;
}

void Undo_Stool_Command(int level) {
  if (level == 0) level = 11;
  const int held = g_ring.held.load();
  Error_Fct(nullptr, level, model_texts::Script_Nb_Undo_Data, held);
  // Runs from newest to oldest. Each text takes the mutex by itself, so a command that goes in
  // between prints as a space.
  for (int n = held - 1; n >= 0; --n) Error_Fct(nullptr, level, model_texts::Script, n, Undo_String_Command(n));
}

int Undo_Querry_Next_Undo(unsigned mode, unsigned) {
  Undo_Lock lock;
  if (!lock.owns()) return 0;
  const int cap = g_ring.capacity.load();
  // A moved setting answers 0, because the next undo would empty the ring before finding a
  // command.
  if (cap <= 0 || Wanted_Capacity() != cap || g_ring.undoable == 0) return 0;
  const int slot = g_ring.cursor == 0 ? cap - 1 : g_ring.cursor - 1;
  const Undo_Datas* data = g_ring.slots[slot];
  // Compares with the module that was current when the command was saved.
  return data != nullptr && data->module == mode ? 1 : 0;
}

unsigned Undo_Pixel_Size(const Undo_Datas* data) {
  if (data == nullptr || data->payload == nullptr) return 0;
  switch (data->kind) {
    case UNDO_KIND_PIXEL_TAG: return Undo_TAG_Size(data->payload);
    case UNDO_KIND_PIXEL_GLI: return Undo_GLI_Size(data->payload);
    case UNDO_KIND_PIXEL_3D: return Undo_3D_Size(data->payload);
    case UNDO_KIND_CUDA_TAG: return Undo_Cuda_TAG_Size(data->payload);
    case UNDO_KIND_CUDA_GLI: return Undo_Cuda_GLI_Size(data->payload);
    default: return 0;
  }
}

unsigned Undo_TAG_Size(const void* payload) {
  return Payload_Bytes<Undo_Pixel_TAG>(payload, [](const Undo_Pixel_TAG& r) { return r.address; });
}

unsigned Undo_GLI_Size(const void* payload) {
  return Payload_Bytes<Undo_Pixel_GLI>(payload, [](const Undo_Pixel_GLI& r) { return r.address; });
}

unsigned Undo_3D_Size(const void* payload) {
  return Payload_Bytes<Undo_Pixel_3D>(payload, [](const Undo_Pixel_3D& r) { return r.geometry; });
}

unsigned Undo_Cuda_TAG_Size(const void* payload) {
  if (payload == nullptr) return 0;
  std::uint32_t count;
  // A GPU payload starts with its record count, copied out bytewise so that the payload's
  // alignment does not matter. The count itself is left out of the size: 100 records give 800.
  std::memcpy(&count, payload, sizeof count);
  return count * 8u;
}

unsigned Undo_Cuda_GLI_Size(const void* payload) {
  if (payload == nullptr) return 0;
  std::uint32_t count;
  std::memcpy(&count, payload, sizeof count);
  // Here a record takes 12 bytes, so 100 records give 1200.
  return count * 12u;
}

int Undo_Forget_Memory(const void* begin, std::size_t size) {
  if (begin == nullptr || size == 0) return 0;
  const auto lo = reinterpret_cast<std::uintptr_t>(begin);
  const auto inside = [&](const void* p) {
    const auto a = reinterpret_cast<std::uintptr_t>(p);
    // Comparing the distance avoids computing the end address, which could overflow. For a block
    // at 0x1000 of 0x100 bytes, 0x10FF is inside and 0x1100 is not.
    return a >= lo && a - lo < size;
  };
  Undo_Lock lock;
  if (!lock.owns()) return 0;
  for (const Undo_Datas* data : g_ring.slots) {
    if (data == nullptr || data->payload == nullptr) continue;
    bool hit = false;
    if (data->kind == UNDO_KIND_PIXEL_TAG) {
      hit = Any_Address<Undo_Pixel_TAG>(data->payload, inside);
    } else if (data->kind == UNDO_KIND_PIXEL_GLI) {
      hit = Any_Address<Undo_Pixel_GLI>(data->payload, inside);
    }
    if (hit) {
      // One hit empties the whole ring, which also ends the loop, as the remaining slots are now
      // NULL.
      Clear_Locked();
      return 1;
    }
  }
  return 0;
}

int Undo_Forget_Pixels() {
  // The caller may hold "Critical_Region", which ranks below the undo mutex:
  // only try it; when busy, the next locked operation drops the commands
  // before it applies anything.
  g_forget_pixels = true;
  // The request is raised before the try, so if another thread has the mutex the request stays
  // pending. The 0 answered then means "not yet", not "nothing to drop".
  if (Undo_Mutex().Lock(0) != 1) return 0;
  const int dropped = Forget_Pixels_Locked();
  Undo_Mutex().Unlock();
  return dropped;
}

Undo_Ring_State Undo_State() {
  // Held while the values are read, so that they belong to one state of the ring and not to a
  // change half made.
  Undo_Lock lock;
  return {g_ring.capacity.load(), g_ring.held.load(), g_ring.undoable.load(), g_ring.cursor.load(),
          g_ring.first.load(), g_ring.end.load(), g_ring.id_counter.load()};
}

const Undo_Datas* Undo_Slot(int slot) {
  Undo_Lock lock;
  if (slot < 0 || slot >= UNDO_MAX) return nullptr;
  // The command still belongs to the ring and the lock ends on return, so the pointer is good only
  // until a save, reset or resize frees it.
  return g_ring.slots[slot];
}

void Undo_Appliers_Install(const Undo_Appliers& appliers) { g_appliers = appliers; }

void Undo_Hold_Install(Undo_Hold_Fct hold) { g_hold.store(hold); }

void Undo_Gpu_Dispatch_Install(Undo_Gpu_Dispatch_Fct dispatch) { g_gpu_dispatch.store(dispatch); }

Undo_Gpu_Dispatch_Fct Undo_Gpu_Dispatch_Get() { return g_gpu_dispatch.load(); }

// Has to be called while a command is being applied or afterwards; a box set earlier is forgotten
// when Apply begins.
void Undo_Changed_Box_Set(const Undo_Box& box) {
  const std::lock_guard<std::mutex> hold(g_box_mutex);
  g_box = box;
  g_box_known = true;
}

void Undo_Changed_Box_Forget() {
  const std::lock_guard<std::mutex> hold(g_box_mutex);
  g_box_known = false;
}

bool Undo_Changed_Box(Undo_Box* box) {
  const std::lock_guard<std::mutex> hold(g_box_mutex);
  // With no box known the caller's box is left untouched; a NULL argument just asks whether there
  // is one.
  if (g_box_known && box != nullptr) *box = g_box;
  return g_box_known;
}
