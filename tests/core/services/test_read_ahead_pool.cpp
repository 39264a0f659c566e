// The read-ahead pool with decode hooks of the test's own: while every
// worker is held on its file, the line waiting for one of them decodes the
// next file nobody started itself, and hands each file over once; a file
// changed since its decode is not handed over, whether the line gives the
// status it read or the pool reads it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/services/read_ahead.h"
#include "tests/testkit/temp_dir.h"

namespace {

// What the hooks saw. Workers hold their decode until a file was decoded
// on the line's thread; a worker still held after the grace period stops
// holding and says so, so that a pool that never lends the waiting thread
// fails the test instead of hanging it.
struct Pool_Watch {
  std::mutex mutex;
  std::condition_variable changed;
  std::thread::id line;
  std::vector<std::string> on_workers, on_line;
  bool released = false;
  bool held_too_long = false;
};

Pool_Watch* Watch = nullptr;

struct Fake_Result {
  std::string path;
  bool on_line = false;
};

void* Fake_Decode(const char* path) {
  Pool_Watch& w = *Watch;
  std::unique_lock lock(w.mutex);
  auto* out = new Fake_Result{path, std::this_thread::get_id() == w.line};
  if (out->on_line) {
    w.on_line.push_back(path);
    w.released = true;
  } else {
    w.on_workers.push_back(path);
    w.changed.notify_all();
    if (!w.changed.wait_for(lock, std::chrono::seconds(20), [&w] { return w.released; })) w.held_too_long = true;
  }
  w.changed.notify_all();
  return out;
}

void Fake_Discard(void* result) { delete static_cast<Fake_Result*>(result); }

const Read_Ahead_Hooks Fake_Hooks = {&Fake_Decode, &Fake_Discard};

class Read_Ahead_Pool : public ::testing::Test {
 protected:
  void SetUp() override {
    watch_.line = std::this_thread::get_id();
    Watch = &watch_;
    Read_Ahead_Install(&Fake_Hooks);
  }
  void TearDown() override {
    Read_Ahead_Install(nullptr);
    Watch = nullptr;
  }
  Pool_Watch watch_;
  testkit::Temp_Dir data_;
};

TEST_F(Read_Ahead_Pool, TheLineWaitingOnAHeldWorkerDecodesTheNextFreeFileItself) {
  // More files than workers can hold: the first is the first line's, one per
  // worker after it, and at least one nobody starts.
  const unsigned cores = std::thread::hardware_concurrency();
  if (cores < 2) GTEST_SKIP() << "one core: the pool has no worker";
  // Files that exist: a result is handed over only while its file is the
  // one decoded.
  std::vector<std::string> paths;
  for (unsigned i = 0; i < cores + 2; ++i) {
    paths.push_back((data_.path() / ("slice_" + std::to_string(i) + ".dcm")).string());
    std::ofstream(paths.back()) << i;
  }
  const Read_Ahead_Scope scope(paths);
  ASSERT_TRUE(scope.Active());
  EXPECT_EQ(Read_Ahead_Take(paths[0]), nullptr) << "the first file is read by its line";
  {
    // The second file is a worker's.
    std::unique_lock lock(watch_.mutex);
    const bool started = watch_.changed.wait_for(lock, std::chrono::seconds(20), [this, &paths] {
      return std::find(watch_.on_workers.begin(), watch_.on_workers.end(), paths[1]) != watch_.on_workers.end();
    });
    ASSERT_TRUE(started) << "no worker took the second file";
  }
  std::vector<std::string> taken;
  for (std::size_t i = 1; i < paths.size(); ++i) {
    auto* r = static_cast<Fake_Result*>(Read_Ahead_Take(paths[i]));
    if (r == nullptr) continue;  // nobody started it: the line reads it
    EXPECT_EQ(r->path, paths[i]);
    taken.push_back(r->path);
    Fake_Discard(r);
  }
  EXPECT_FALSE(watch_.held_too_long) << "the waiting line left the free files to the held workers";
  ASSERT_FALSE(watch_.on_line.empty());
  for (const std::string& p : watch_.on_line)
    EXPECT_EQ(std::find(watch_.on_workers.begin(), watch_.on_workers.end(), p), watch_.on_workers.end())
        << p << " was decoded twice";
  EXPECT_EQ(taken.size(), watch_.on_workers.size() + watch_.on_line.size()) << "every decoded file is taken once";
}

// Hooks that decode at once and count what they decoded.
struct Count_Watch {
  std::mutex mutex;
  std::condition_variable changed;
  int decoded = 0;
};

Count_Watch* Counted = nullptr;

void* Count_Decode(const char* path) {
  const std::lock_guard lock(Counted->mutex);
  ++Counted->decoded;
  Counted->changed.notify_all();
  return new Fake_Result{path, false};
}

const Read_Ahead_Hooks Count_Hooks = {&Count_Decode, &Fake_Discard};

TEST(Read_Ahead_Hand_Over, AFileChangedSinceItsDecodeIsLeftToItsLine) {
  if (std::thread::hardware_concurrency() < 2) GTEST_SKIP() << "one core: the pool has no worker";
  struct Case {
    const char* what;
    bool rewrite;     // the file grows after its decode
    bool give_status; // the line hands its own status read over
    bool handed;
  };
  const Case cases[] = {
      {"unchanged, status given", false, true, true},
      {"unchanged, status read by the pool", false, false, true},
      {"changed, status given", true, true, false},
      {"changed, status read by the pool", true, false, false},
  };
  Count_Watch watch;
  Counted = &watch;
  Read_Ahead_Install(&Count_Hooks);
  testkit::Temp_Dir data;
  std::vector<std::string> paths;  // the first is its line's: no worker decodes it
  for (std::size_t i = 0; i <= std::size(cases); ++i) {
    paths.push_back((data.path() / ("slice_" + std::to_string(i) + ".dcm")).string());
    std::ofstream(paths.back()) << i;
  }
  {
    const Read_Ahead_Scope scope(paths);
    ASSERT_TRUE(scope.Active());
    {
      std::unique_lock lock(watch.mutex);
      ASSERT_TRUE(watch.changed.wait_for(lock, std::chrono::seconds(20),
                                         [&] { return watch.decoded == int(std::size(cases)); }))
          << "the workers did not decode every file";
    }
    for (std::size_t i = 0; i < std::size(cases); ++i) {
      const Case& c = cases[i];
      const std::string& path = paths[i + 1];
      if (c.rewrite) std::ofstream(path, std::ios::app) << "more bytes";
      struct stat seen {};
      ASSERT_EQ(::stat(path.c_str(), &seen), 0) << c.what;
      auto* r = static_cast<Fake_Result*>(Read_Ahead_Take(path, c.give_status ? &seen : nullptr));
      EXPECT_EQ(r != nullptr, c.handed) << c.what;
      Fake_Discard(r);
    }
  }
  Read_Ahead_Install(nullptr);
  Counted = nullptr;
}

}  // namespace
