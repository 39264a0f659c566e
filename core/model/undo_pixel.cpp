// Pixel undo records: the TAG and GLI recorders and the application of their payloads.
#include "core/model/undo_pixel.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <shared_mutex>

#include "core/model/broadcast.h"
#include "core/model/dispatcher.h"
#include "core/model/model_texts.h"
#include "core/model/model_ui.h"
#include "core/model/model_variables.h"
#include "core/model/undo_lock.h"
#include "core/model/undo_ring.h"
#include "plugin_api/names/system_history_names.h"
#include "plugin_api/names/system_host_names.h"
#include "support/utilcore/messages.h"

// Collects label and grey-value changes while an edit runs and joins them into one NULL-ended
// array that can be applied in either direction. Threads append to chunked lists under a shared
// state lock; starting, stopping and ending an abort take that lock exclusively and so wait for
// the writers. When the size limit is passed, one thread settles what happens, and the others
// learn it from the abort flag, the recorder's on flag or the raised limit. The abort flag serves
// both recorders, so an abort is settled for both before a new recording begins.
Undo_Overflow_Ask_Fct Undo_Overflow_Ask = &Model_Ask_Undo_Overflow;
void (*Undo_Pixel_Car_2_Loc)() = nullptr;
void (*Undo_Pixel_Loc_2_Car)(std::uint64_t bits, const void* payload) = nullptr;
void (*Undo_Pixel_Grey_Write)() = nullptr;

namespace {

constexpr unsigned Megabyte = 1048576u;

Model_Variable g_undo_size(var_names::UNDO_SIZE);
Model_Variable g_undo_tag(var_names::UNDO_TAG);
Model_Variable g_timeout(var_names::COMPUTER_TIMEOUT);

std::atomic<int> g_aborted{0};  // shared by TAG and GLI
std::atomic<int> g_always{0};   // "Always continue, do not ask again"
std::atomic<std::uint8_t> g_tag_mask{0xFF};
Os_Mutex g_overflow_gate;  // one recording thread asks at a time

// Read again at each check, so a limit raised while the overflow question is open counts at once.
// Without the variable the limit is 10485760 bytes.
long long Undo_Size_Bytes() {
  auto* size = g_undo_size.As<int>();
  if (size == nullptr) return 10485760;
  return std::atomic_ref<int>(*size).load();
}

void Mark_Touched(std::uint8_t old_label, std::uint8_t new_label) {
  auto* table = g_undo_tag.As<std::uint8_t>();
  if (table == nullptr) return;
  // Bit 1 marks a label that lost a pixel, bit 2 one that gained one. The bits are or-ed in
  // atomically because several workers may mark the same label, and one label can carry both (3).
  std::atomic_ref<std::uint8_t>(table[old_label]).fetch_or(1);
  std::atomic_ref<std::uint8_t>(table[new_label]).fetch_or(2);
}

void Memory_Error(int line, const char* kind, const char* var, int count, int size) {
  Error_Fct(nullptr, Level_Error, model_texts::Line_Of_Memory_Error_In_Var, line, "undo_pixel", kind, var, count, size);
}

// One list of records: the worker that owns it writes it; the lock is only
// ever contended by a drop of the whole recording.
template <typename Rec>
struct Record_List {
  std::mutex lock;
  std::atomic<int> count{0};
  Rec** chunks = nullptr;  // malloc'd array of malloc'd chunks
  int chunk_nb = 0;

  void Free_Chunks() {
    for (int i = 0; i < chunk_nb; ++i) std::free(chunks[i]);
    std::free(chunks);
    chunks = nullptr;
    chunk_nb = 0;
    // The count must go back to 0 with the chunks: the next record then lands on place 0 and
    // allocates a chunk instead of writing through a freed one.
    count = 0;
  }
};

template <typename Rec>
class Recorder {
 public:
  Recorder(const char* name, const char* chunk_var) : name_(name), chunk_var_(chunk_var) {}

  // Start: 1 recording, 0 off or out of memory.
  int Start() {
    std::unique_lock state(state_);
    if (on_.load()) return 1;
    // A recording dropped by an overflow leaves its list array behind; it is freed here before a
    // new one is made.
    Free_Lists();
    if (Undo_Test() == 0) return 0;
    const int workers = Dispatch_Thread_Table_Size();
    // One list per worker, plus a last one shared by the threads that have no worker slot.
    lists_ = new (std::nothrow) Record_List<Rec>[workers + 1];
    if (lists_ == nullptr) {
      Memory_Error(__LINE__, "calloc", name_, workers + 1, static_cast<int>(sizeof(Record_List<Rec>)));
      return 0;
    }
    list_nb_ = workers + 1;
    g_aborted = 0;
    on_ = true;
    return 1;
  }

  // Record one value: 1 recorded or nothing to do, 0 refused.
  int Record(const Rec& rec) {
    if (g_aborted.load()) return 0;
    std::shared_lock state(state_);
    if (!on_.load() || lists_ == nullptr) return 1;
    // The total is taken before this record is added. With a limit of 10485760 bytes and 16-byte
    // records, 655360 records still pass the test, and the question comes when 655361 are already
    // stored.
    if (Total() * static_cast<long long>(sizeof(Rec)) > Undo_Size_Bytes()) {
      const int verdict = Overflow();
      if (verdict != 2) return verdict;
    }
    const int slot = Dispatch_Thread_Slot();
    // With 8 workers there are 9 lists: slots 0 to 7 use their own, and a slot of -1 or above 7
    // goes to list 8.
    Record_List<Rec>& list = lists_[slot >= 0 && slot < list_nb_ - 1 ? slot : list_nb_ - 1];
    std::lock_guard hold(list.lock);
    // Both flags are tested again under the list lock, since another thread may have aborted or
    // dropped the recording while this one waited. Storing now would put a record into a list that
    // was just emptied.
    if (g_aborted.load()) return 0;
    if (!on_.load()) return 1;
    const int n = list.count.load();
    const int place = n % UNDO_CHUNK_RECORDS;
    // Place 0 means that the chunks so far are full, or that there are none. Record 8192, for
    // example, needs chunk 1 and goes to its place 0.
    if (place == 0) {
      auto** grown = static_cast<Rec**>(std::realloc(list.chunks, sizeof(Rec*) * (list.chunk_nb + 1)));
      if (grown == nullptr) {
        Memory_Error(__LINE__, "realloc", chunk_var_, list.chunk_nb + 1, static_cast<int>(sizeof(Rec*)));
        return 0;
      }
      // Stored before the chunk is allocated: realloc may already have freed the old array, so the
      // list must hold the new one even when the next allocation fails.
      list.chunks = grown;
      auto* chunk = static_cast<Rec*>(std::malloc(sizeof(Rec) * UNDO_CHUNK_RECORDS));
      if (chunk == nullptr) {
        Error_Fct(nullptr, Level_Error, model_texts::Line_Of_Memory_Error_In_New, __LINE__, "undo_pixel");
        return 0;
      }
      list.chunks[list.chunk_nb++] = chunk;
    }
    list.chunks[n / UNDO_CHUNK_RECORDS][place] = rec;
    // Raised after the record is written. Total reads the counts without the list locks, hence the
    // atomic.
    list.count = n + 1;
    return 1;
  }

  // Stop: the payload or NULL.
  Rec* Stop(const char* trace_format) {
    // Must come first: it puts an aborted recording's values back and switches the recorder off,
    // so the code below finds nothing to hand out and answers NULL.
    Finish_Abort();
    std::unique_lock state(state_);
    if (!on_.load()) {
      Free_Lists();
      return nullptr;
    }
    on_ = false;
    Rec* payload = Collect();
    if (payload != nullptr && trace_format != nullptr && Flag_Trace >= 1) {
      int n = 0;
      while (Address_Of(payload[n]) != nullptr) ++n;
      Error_Fct(nullptr, Level_Trace, trace_format, n);
    }
    // Released before the broadcast, so that code reached from it can use this recorder without
    // blocking on a lock its own thread holds.
    state.unlock();
    if (payload != nullptr) Fct_Update(UPDATE_MEMORY, nullptr, nullptr, nullptr);
    return payload;
  }

  // [undo mutex held] The recording goes without a payload.
  void Drop() {
    // Switched off before the lists are locked, so a writer waiting for a list lock sees it and
    // leaves. The list array itself stays, because other threads may be inside Record with the
    // shared state lock and still index it.
    on_ = false;
    for (int i = 0; i < list_nb_; ++i) {
      std::lock_guard hold(lists_[i].lock);
      lists_[i].Free_Chunks();
    }
  }

  bool On() const { return on_.load(); }
  long long Total() const {
    long long sum = 0;
    for (int i = 0; i < list_nb_; ++i) sum += lists_[i].count.load();
    return sum;
  }
  static long long Record_Bytes() { return sizeof(Rec); }

  // An aborted recording ends here, once its writers are done: every value
  // recorded is put back.
  void Finish_Abort() {
    Rec* payload = nullptr;
    {
      std::unique_lock state(state_);
      if (!on_.load() || !g_aborted.load()) return;
      on_ = false;
      // The records are joined under the lock but applied after it is released, because applying
      // them calls the GPU hook and broadcasts.
      payload = Collect();
    }
    if (payload != nullptr) {
      Apply(payload);
      std::free(payload);
    }
  }

 private:
  static const void* Address_Of(const Undo_Pixel_TAG& r) { return r.address; }
  static const void* Address_Of(const Undo_Pixel_GLI& r) { return r.address; }
  static int Apply(Rec* payload);

  // [shared state lock held] 0 refuse, 1 go on without recording, 2 record.
  int Overflow();

  // [state lock held exclusively] The lists joined into one payload, lists freed.
  Rec* Collect() {
    const long long total = Total();
    Rec* payload = nullptr;
    if (total > 0) {
      // The one extra record stays zeroed by calloc; its NULL address is the end mark that the
      // readers of a payload look for.
      payload = static_cast<Rec*>(std::calloc(static_cast<std::size_t>(total) + 1, sizeof(Rec)));
      if (payload == nullptr) {
        Error_Fct(nullptr, Level_Warning, model_texts::Memory_Error_In_Undo);
        Error_Fct(nullptr, Level_Warning, model_texts::Undo_For_Latest_Operation_Is_Lost);
      } else {
        long long at = 0;
        for (int i = 0; i < list_nb_; ++i) {
          Record_List<Rec>& list = lists_[i];
          std::lock_guard hold(list.lock);
          const int n = list.count.load();
          for (int c = 0; c < list.chunk_nb; ++c) {
            // Every chunk but the last is full. With 20000 records in 3 chunks, the copies take
            // 8192, 8192 and 20000 - 16384 = 3616 records.
            const int in_chunk = c < list.chunk_nb - 1 ? UNDO_CHUNK_RECORDS : n - c * UNDO_CHUNK_RECORDS;
            if (in_chunk > 0) std::memcpy(payload + at, list.chunks[c], sizeof(Rec) * in_chunk);
            at += in_chunk > 0 ? in_chunk : 0;
          }
        }
      }
    }
    Free_Lists();
    return payload;
  }

  void Free_Lists() {
    if (lists_ != nullptr) {
      for (int i = 0; i < list_nb_; ++i) lists_[i].Free_Chunks();
      delete[] lists_;
    }
    lists_ = nullptr;
    list_nb_ = 0;
  }

  const char* name_;
  const char* chunk_var_;
  std::shared_mutex state_;  // shared by Record, exclusive for Start, Stop and the abort's end
  std::atomic<bool> on_{false};
  Record_List<Rec>* lists_ = nullptr;
  int list_nb_ = 0;
};

// Runs inside Record on a thread that found the limit passed, with the state lock still shared.
// Start, Stop and the end of an abort therefore wait until the question is answered.
template <typename Rec>
int Recorder<Rec>::Overflow() {
  unsigned timeout_ms = 30000;
  if (auto* s = g_timeout.As<std::uint32_t>()) timeout_ms = *s * 1000u;
  Os_Lock_Guard gate(g_overflow_gate, timeout_ms);
  if (!gate.owns()) {
    Error_Fct(nullptr, Level_Error, model_texts::Undo_Mutex_Deadlock);
    return 0;
  }
  // Another thread may have settled the overflow while this one waited at the gate, so all three
  // outcomes are checked before asking again: aborted, dropped, or limit raised.
  if (g_aborted.load()) return 0;
  if (!on_.load()) return 1;
  if (Total() * Record_Bytes() <= Undo_Size_Bytes()) return 2;
  // The "always" setting skips the question and continues; with no question installed the answer
  // is to abort.
  const int abort = g_always.load() ? 0 : (Undo_Overflow_Ask != nullptr ? Undo_Overflow_Ask() : 1);
  if (abort != 0) {
    g_aborted = 1;
    Error_Fct(nullptr, Level_Warning, model_texts::Operation_Aborted);
    return 0;
  }
  // Continue with a raised limit keeps the recording whole; only when it is still too big is it
  // dropped below.
  if (Total() * Record_Bytes() <= Undo_Size_Bytes()) return 2;
  Undo_Lock lock;
  if (!lock.owns()) return 0;
  Error_Fct(nullptr, Level_Warning, model_texts::The_Undo_Of_This_Operation);
  Error_Fct(nullptr, Level_Warning, model_texts::Would_Be_Too_Big_Mb, Undo_Size_Bytes() / Megabyte);
  Error_Fct(nullptr, Level_Warning, model_texts::We_Will_Not_Keep_It);
  Drop();
  // The older commands go too: they hold values from before changes that are now unrecorded, and
  // applying them would mix two states. Undo_Reset locks the undo mutex a second time, which works
  // because it is recursive.
  Undo_Reset();
  return 1;
}

template <>
int Recorder<Undo_Pixel_TAG>::Apply(Undo_Pixel_TAG* payload) {
  return Undo_Pixel_UndoRedo_TAG(1, payload);
}
template <>
int Recorder<Undo_Pixel_GLI>::Apply(Undo_Pixel_GLI* payload) {
  return Undo_Pixel_UndoRedo_GLI(1, payload);
}

Recorder<Undo_Pixel_TAG>& Tag_Recorder() {
  static Recorder<Undo_Pixel_TAG> recorder("Record_Nb_TAG", "Record_List_TAG_Chunk[id]");
  return recorder;
}
Recorder<Undo_Pixel_GLI>& Gli_Recorder() {
  static Recorder<Undo_Pixel_GLI> recorder("Record_Nb_GLI", "Record_List_GLI_Chunk[id]");
  return recorder;
}

// An abort ends both recorders' recordings; a new one starts clean.
void Finish_Aborts() {
  Tag_Recorder().Finish_Abort();
  Gli_Recorder().Finish_Abort();
}

void Sync_From_Gpu() {
  if (Undo_Pixel_Car_2_Loc != nullptr) Undo_Pixel_Car_2_Loc();
}

}  // namespace

int Undo_Pixel_Start_TAG() {
  // A second start during a live recording keeps the records, the mask and the table of touched
  // labels as they are.
  if (Tag_Recorder().On() && !g_aborted.load()) return 1;
  Finish_Aborts();
  if (Tag_Recorder().Start() == 0) return 0;
  g_tag_mask = 0xFF;
  if (auto* table = g_undo_tag.As<std::uint8_t>()) {
    for (int i = 0; i < 256; ++i) std::atomic_ref<std::uint8_t>(table[i]).store(0);
  }
  // Comes before the caller's first edit, so that the old values it reads from the host copy are
  // current.
  Sync_From_Gpu();
  return 1;
}

int Undo_Pixel_Start_GLI() {
  if (Gli_Recorder().On() && !g_aborted.load()) return 1;
  Finish_Aborts();
  if (Gli_Recorder().Start() == 0) return 0;
  Sync_From_Gpu();
  return 1;
}

void Undo_Pixel_Mask_TAG(std::uint8_t mask) { g_tag_mask = mask; }

int Undo_Pixel_Record_TAG(std::uint8_t* address, std::uint8_t old_label, std::uint8_t new_label) {
  if (g_aborted.load()) return 0;
  // Done before the recorder is asked, so labels are marked even when nothing is recording or the
  // address is NULL.
  Mark_Touched(old_label, new_label);
  if (address == nullptr) return 1;
  Undo_Pixel_TAG rec{};
  rec.address = address;
  rec.old_label = old_label;
  rec.new_label = new_label;
  rec.mask = g_tag_mask.load();
  return Tag_Recorder().Record(rec);
}

int Undo_Pixel_Record_GLI(std::uint8_t bits, void* address, void* old_value, void* new_value) {
  if (g_aborted.load()) return 0;
  // A width of 0 or above 64 bits cannot be stored in the 8-byte values and counts as nothing to
  // record, so the caller gets 1 and goes on.
  if (address == nullptr || old_value == nullptr || new_value == nullptr || bits == 0 || bits > 64) return 1;
  // Rounds up to whole bytes: 1 bit gives 1, 12 bits give 2, 64 bits give 8.
  const unsigned size = (bits + 7u) / 8u;
  if (std::memcmp(old_value, new_value, size) == 0) return 1;
  Undo_Pixel_GLI rec{};
  rec.size = static_cast<std::uint8_t>(size);
  rec.address = address;
  std::memcpy(rec.old_value, old_value, size);
  std::memcpy(rec.new_value, new_value, size);
  return Gli_Recorder().Record(rec);
}

Undo_Pixel_TAG* Undo_Pixel_Stop_TAG() { return Tag_Recorder().Stop("recorded %d pixels in TAG undo list"); }

Undo_Pixel_GLI* Undo_Pixel_Stop_GLI() { return Gli_Recorder().Stop("recorded %d pixels in GLI undo list"); }

// The end mark is found first, because undo starts from the last record. The label table is then
// rebuilt from this payload alone, replacing the marks left by the recording.
int Undo_Pixel_UndoRedo_TAG(std::uint8_t undo, void* payload) {
  if (payload == nullptr) return 0;
  auto* records = static_cast<Undo_Pixel_TAG*>(payload);
  int n = 0;
  while (records[n].address != nullptr) ++n;
  auto* table = g_undo_tag.As<std::uint8_t>();
  if (table != nullptr) {
    for (int i = 0; i < 256; ++i) std::atomic_ref<std::uint8_t>(table[i]).store(0);
  }
  // Undo walks backwards so an address recorded twice ends at its first old value.
  for (int k = 0; k < n; ++k) {
    // With 3 records, undo visits 2, 1, 0 and redo visits 0, 1, 2.
    const Undo_Pixel_TAG& r = records[undo != 0 ? n - 1 - k : k];
    const std::uint8_t value = undo != 0 ? r.old_label : r.new_label;
    // The bits outside the mask are kept from the byte as it is now. With mask 0x1C, current 0xE3
    // and value 0x14, the byte becomes 0xE3 | 0x14 = 0xF7.
    const std::uint8_t current = *r.address;
    if (table != nullptr) {
      std::atomic_ref<std::uint8_t>(table[current]).store(1);
      // These are plain stores, so the last one wins: when both labels are the same the entry ends
      // as 2.
      std::atomic_ref<std::uint8_t>(table[value]).store(2);
    }
    *r.address = static_cast<std::uint8_t>((current & ~r.mask) | (value & r.mask));
  }
  // The upload follows the last host write and precedes the redraw, so that the views are not
  // drawn from the old volume.
  if (Undo_Pixel_Loc_2_Car != nullptr) Undo_Pixel_Loc_2_Car(0x40, payload);
  Fct_Update(UPDATE_DATA_TAG | UPDATE_DISPLAY_TAG, nullptr, nullptr, nullptr);
  Fct_Redraw(REDRAW_2D_FRAMES, nullptr, nullptr, nullptr);
  return 1;
}

int Undo_Pixel_UndoRedo_GLI(std::uint8_t undo, void* payload) {
  if (payload == nullptr) return 0;
  auto* records = static_cast<Undo_Pixel_GLI*>(payload);
  int n = 0;
  while (records[n].address != nullptr) ++n;
  // Has to run before the first value is overwritten; an empty payload writes nothing and skips
  // it.
  if (n > 0 && Undo_Pixel_Grey_Write != nullptr) Undo_Pixel_Grey_Write();
  for (int k = 0; k < n; ++k) {
    const Undo_Pixel_GLI& r = records[undo != 0 ? n - 1 - k : k];
    // Capped at the 8 bytes that a record's value arrays hold, so the copy cannot read past them.
    const unsigned size = r.size <= 8 ? r.size : 8;
    std::memcpy(r.address, undo != 0 ? r.old_value : r.new_value, size);
  }
  if (Undo_Pixel_Loc_2_Car != nullptr) Undo_Pixel_Loc_2_Car(0x10, payload);
  Fct_Update(UPDATE_DATA_GLI | UPDATE_DISPLAY_GLI, nullptr, nullptr, nullptr);
  Fct_Redraw(REDRAW_2D_FRAMES, nullptr, nullptr, nullptr);
  return 1;
}

// Overflow reads this at the moment it would ask, so setting it also covers a recording already
// under way.
void Undo_Overflow_Always_Set(int on) { g_always = on != 0 ? 1 : 0; }

int Undo_Overflow_Always() { return g_always.load(); }
