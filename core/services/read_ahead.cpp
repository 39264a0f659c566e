#include "core/services/read_ahead.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <new>
#include <unordered_map>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include <tbb/info.h>
#include <tbb/task_arena.h>

#include "imgconv/core/rules.h"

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

File_Id Identity(const struct stat& st) {
  File_Id id;
  id.ok = true;
  id.device = st.st_dev;
  id.inode = st.st_ino;
  id.size = st.st_size;
  id.seconds = static_cast<long long>(st.st_mtim.tv_sec);
  id.nanoseconds = st.st_mtim.tv_nsec;
  return id;
}

File_Id Identity(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? Identity(st) : File_Id{};
}

void Cpu_Relax() {
#if defined(__x86_64__) || defined(__i386__)
  _mm_pause();
#endif
}

// How long the GUI thread polls for the file a worker is finishing before it
// does something else: with many workers the one on its file is most often
// a few tens of microseconds from done, and a sleep and wake through the
// kernel costs about as much on a virtual machine.
constexpr std::chrono::microseconds Poll_Time{100};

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
  Batch(const Read_Ahead_Hooks& hooks, const std::vector<std::string>& paths)
      : hooks_(hooks), arena_(Workers(), 0) {
    const std::size_t count = paths.size();
    slots_.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
      if (index_.emplace(paths[i], slots_.size()).second) slots_.emplace_back(paths[i]);
    // The first file is left to the first line, which comes at once: the
    // first image then waits for no worker.
    done_ = std::make_unique<std::atomic<bool>[]>(slots_.size());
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
      if (s.state == State::Done) hooks_.discard(s.result);
  }
  Batch(const Batch&) = delete;
  Batch& operator=(const Batch&) = delete;

  void* Take(const std::string& path, const struct stat* seen) {
    const auto at = index_.find(path);
    if (at == index_.end()) return nullptr;
    Slot& slot = slots_[at->second];
    std::unique_lock lock(mutex_);
    if (slot.state == State::Free || slot.state == State::Gone) {
      slot.state = State::Gone;
      return nullptr;
    }
    // With many workers the GUI thread, which alone runs the lines in order,
    // is what the tree waits for: decoding a whole file of its own whenever
    // it has caught up made it the slowest of all, so it first polls for the
    // file a worker is finishing.
    if (slot.state == State::Claimed && Workers() >= Poll_Workers) {
      lock.unlock();
      Poll(done_[at->second]);
      lock.lock();
    }
    // While a worker is still on this file, the waiting thread decodes the
    // next file nobody started instead of idling: with one worker (two
    // cores) the lines would otherwise run at the worker's pace alone, and
    // a worker the system has put aside holds up every line after its file.
    while (slot.state != State::Done) {
      Slot* other = Claim_Next();
      if (other == nullptr) {
        changed_.wait(lock, [&slot] { return slot.state == State::Done; });
        break;
      }
      lock.unlock();
      Decode(other);
      lock.lock();
    }
    slot.state = State::Gone;
    void* out = slot.result;
    slot.result = nullptr;
    const File_Id decoded = slot.id;
    lock.unlock();
    if (!((seen != nullptr ? Identity(*seen) : Identity(path)) == decoded)) {
      hooks_.discard(out);
      return nullptr;
    }
    return out;
  }

 private:
  enum class State { Free, Claimed, Done, Gone };
  struct Slot {
    explicit Slot(const std::string& p) : path(p) {}
    std::string path;
    State state = State::Free;
    File_Id id;
    void* result = nullptr;
  };

  static int Workers() { return std::max(1, tbb::info::default_concurrency() - 1); }

  // From this many workers on, the GUI thread polls before it helps: with
  // fewer, files come slower than the lines take them and its help is what
  // makes the pace.
  static constexpr int Poll_Workers = 4;

  // [mutex_ not held] Returns once `done` is set or the poll time is over.
  static void Poll(const std::atomic<bool>& done) {
    const auto start = std::chrono::steady_clock::now();
    for (unsigned i = 1; !done.load(std::memory_order_acquire); ++i) {
      Cpu_Relax();
      if (i % 64 == 0 && std::chrono::steady_clock::now() - start > Poll_Time) return;
    }
  }

  // [mutex_ held] The next file in list order nobody started, now claimed;
  // NULL when none is left or the batch ends.
  Slot* Claim_Next() {
    while (next_ < slots_.size() && slots_[next_].state != State::Free) ++next_;
    if (cancel_ || next_ == slots_.size()) return nullptr;
    Slot* slot = &slots_[next_++];
    slot->state = State::Claimed;
    return slot;
  }

  // [mutex_ not held] Decodes a claimed file and hands its result over.
  void Decode(Slot* slot) {
    const File_Id id = Identity(slot->path);
    void* out = hooks_.decode(slot->path.c_str());
    const std::lock_guard lock(mutex_);
    slot->result = out;
    slot->id = id;
    slot->state = State::Done;
    done_[static_cast<std::size_t>(slot - slots_.data())].store(true, std::memory_order_release);
    changed_.notify_all();
  }

  // [worker] Decodes files in list order until none is left or the batch
  // ends.
  void Work() {
    for (;;) {
      Slot* slot = nullptr;
      {
        const std::lock_guard lock(mutex_);
        slot = Claim_Next();
        if (slot == nullptr) {
          if (--running_ == 0) changed_.notify_all();
          return;
        }
      }
      Decode(slot);
    }
  }

  Read_Ahead_Hooks hooks_;
  std::vector<Slot> slots_;
  // A slot's Done, readable without `mutex_` for the GUI thread's poll.
  std::unique_ptr<std::atomic<bool>[]> done_;
  std::unordered_map<std::string, std::size_t> index_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t next_ = 0;
  bool cancel_ = false;
  int running_ = 0;
  tbb::task_arena arena_;
};

const Read_Ahead_Hooks* Installed = nullptr;
Batch* Running = nullptr;

void Stop(void* batch) {
  if (batch == nullptr || batch != Running) return;
  delete Running;
  Running = nullptr;
}

}  // namespace

void Read_Ahead_Install(const Read_Ahead_Hooks* hooks) {
  Stop(Running);
  Installed = hooks;
}

void* Read_Ahead_Take(const std::string& path, const struct stat* seen) {
  return Running != nullptr ? Running->Take(path, seen) : nullptr;
}

Read_Ahead_Scope::Read_Ahead_Scope(const std::vector<std::string>& paths) {
  // Rules that carry values from one header to the next need the headers
  // one after the other.
  if (Installed == nullptr || Running != nullptr || paths.empty() || Kest_Rules_Share_State()) return;
  Running = new (std::nothrow) Batch(*Installed, paths);
  batch_ = Running;
}

Read_Ahead_Scope::~Read_Ahead_Scope() { Stop(batch_); }
