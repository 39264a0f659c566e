#include "plugins/system/system_load/read_ahead.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <new>
#include <unordered_map>

#include <tbb/info.h>
#include <tbb/task_arena.h>

#include "core/services/read_ahead.h"
#include "imgconv/core/image_record.h"
#include "imgconv/core/rules.h"
#include "plugins/system/system_load/read_file.h"
#include "plugins/system/system_load/read_names.h"
#include "support/utilcore/messages.h"

namespace {

// What says a file is still the one a worker decoded.
struct File_Id {
  bool ok = false;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  long long seconds = 0;
  long nanoseconds = 0;

  bool operator==(const File_Id& o) const {
    return ok && o.ok && device == o.device && inode == o.inode && size == o.size && seconds == o.seconds &&
           nanoseconds == o.nanoseconds;
  }
};

File_Id Identity(const std::string& path) {
  struct stat st {};
  File_Id id;
  if (::stat(path.c_str(), &st) != 0) return id;
  id.ok = true;
  id.device = st.st_dev;
  id.inode = st.st_ino;
  id.size = st.st_size;
  id.seconds = static_cast<long long>(st.st_mtim.tv_sec);
  id.nanoseconds = st.st_mtim.tv_nsec;
  return id;
}

void Free_Records(Kest_Image** list) {
  if (list != nullptr) Kest_Image_Header_Free_List(hwnd, list);
}

class Batch;

// The running batch, for its workers (one batch runs at a time; it stays
// until its workers have ended).
std::atomic<Batch*> Published{nullptr};

// One announced list. Workers claim files in list order; the GUI thread takes
// them in the order its lines come, claiming for itself a file no worker has
// started. Every hand-over goes through `mutex_`.
class Batch {
 public:
  // The GUI thread works beside the workers: one core is left to it.
  Batch(const char* const* paths, std::size_t count) : arena_(Workers(), 0) {
    slots_.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
      if (paths[i] != nullptr && index_.emplace(paths[i], slots_.size()).second) slots_.emplace_back(paths[i]);
    // The first file is left to the first line, which comes at once: the
    // first image then waits for no worker.
    next_ = slots_.empty() ? 0 : 1;
    const int workers = Workers();
    running_ = workers;
    // The workers find the batch through an atomic rather than a capture,
    // so that what the constructor wrote is seen to come before their work
    // (ThreadSanitizer does not see the pool's own hand-over).
    Published.store(this, std::memory_order_release);
    for (int w = 0; w < workers; ++w) arena_.enqueue([] { Published.load(std::memory_order_acquire)->Work(); });
  }

  ~Batch() {
    std::unique_lock lock(mutex_);
    cancel_ = true;
    changed_.wait(lock, [this] { return running_ == 0; });
    for (Slot& s : slots_)
      if (s.state == State::Done) Free_Records(s.result.list);
  }
  Batch(const Batch&) = delete;
  Batch& operator=(const Batch&) = delete;

  std::optional<Read_Decoded> Take(const std::string& path) {
    const auto at = index_.find(path);
    if (at == index_.end()) return std::nullopt;
    Slot& slot = slots_[at->second];
    std::unique_lock lock(mutex_);
    if (slot.state == State::Free || slot.state == State::Gone) {
      slot.state = State::Gone;
      return std::nullopt;
    }
    changed_.wait(lock, [&slot] { return slot.state == State::Done; });
    slot.state = State::Gone;
    Read_Decoded out = std::move(slot.result);
    const bool redo = slot.redo;
    const File_Id decoded = slot.id;
    lock.unlock();
    if (redo || !(Identity(path) == decoded)) {
      Free_Records(out.list);
      return std::nullopt;
    }
    return out;
  }

 private:
  enum class State { Free, Claimed, Done, Gone };
  struct Slot {
    explicit Slot(const char* p) : path(p) {}
    std::string path;
    State state = State::Free;
    bool redo = false;
    File_Id id;
    Read_Decoded result;
  };

  static int Workers() { return std::max(1, tbb::info::default_concurrency() - 1); }

  // [worker] Decodes files in list order until none is left or the batch
  // ends.
  void Work() {
    for (;;) {
      Slot* slot = nullptr;
      {
        const std::lock_guard lock(mutex_);
        while (next_ < slots_.size() && slots_[next_].state != State::Free) ++next_;
        if (cancel_ || next_ == slots_.size()) {
          if (--running_ == 0) changed_.notify_all();
          return;
        }
        slot = &slots_[next_++];
        slot->state = State::Claimed;
      }
      const File_Id id = Identity(slot->path);
      Read_Decoded out;
      Read_Decode_Work work;
      {
        Message_Capture capture;
        out.list = Read_File_Decode(slot->path, read_names::Split(slot->path.c_str()), &work);
        if (capture.Asked()) work.redo = true;
        out.said = capture.Take();
      }
      out.steps = work.steps;
      if (work.redo) {
        Free_Records(out.list);
        out.list = nullptr;
      }
      const std::lock_guard lock(mutex_);
      slot->result = std::move(out);
      slot->redo = work.redo;
      slot->id = id;
      slot->state = State::Done;
      changed_.notify_all();
    }
  }

  std::vector<Slot> slots_;
  std::unordered_map<std::string, std::size_t> index_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t next_ = 0;
  bool cancel_ = false;
  int running_ = 0;
  tbb::task_arena arena_;
};

Batch* Running = nullptr;

void* Start(const char* const* paths, std::size_t count) {
  // Rules that carry values from one header to the next need the headers
  // one after the other.
  if (Running != nullptr || count == 0 || Kest_Rules_Share_State()) return nullptr;
  Running = new (std::nothrow) Batch(paths, count);
  return Running;
}

void Stop(void* batch) {
  if (batch == nullptr || batch != Running) return;
  delete Running;
  Running = nullptr;
}

const Read_Ahead_Hooks Hooks = {&Start, &Stop};

}  // namespace

namespace read_ahead {

void Install() { Read_Ahead_Install(&Hooks); }

void Uninstall() {
  Read_Ahead_Install(nullptr);
  Stop(Running);
}

std::optional<Read_Decoded> Take(const std::string& path) {
  if (Running == nullptr) return std::nullopt;
  return Running->Take(path);
}

}  // namespace read_ahead
