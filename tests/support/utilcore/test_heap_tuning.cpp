// The allocator's settings for reading series: a buffer of 1 MiB comes from
// a heap once they are in force, and a user's own allocator setting in the
// environment leaves the allocator alone. Each case runs in a child process,
// since the settings hold for the whole process.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "support/utilcore/heap_tuning.h"

namespace {

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)

// Exit code of a child: 1 when the tuning answered `applied` (and, when
// applied, a fresh 1 MiB buffer was no mapping of its own), 2 when the
// answer was wrong, 3 when the buffer was a mapping.
int Child(const char* name, const char* value, int applied) {
  for (const char* other : {"MALLOC_TOP_PAD_", "MALLOC_TRIM_THRESHOLD_", "MALLOC_MMAP_THRESHOLD_", "MALLOC_MMAP_MAX_",
                            "MALLOC_ARENA_MAX", "MALLOC_ARENA_TEST", "GLIBC_TUNABLES"})
    unsetenv(other);
  if (name != nullptr) setenv(name, value, 1);
  if (Heap_Tune_For_Images() != applied) return 2;
  if (Heap_Tune_For_Images() != applied) return 2;  // once, the same answer
  if (applied == 0) return 1;
  const std::size_t mapped_before = mallinfo2().hblks;
  void* volatile block = std::malloc(1 << 20);
  const bool mapped = mallinfo2().hblks > mapped_before;
  std::free(block);
  return mapped ? 3 : 1;
}

TEST(Heap_Tune_For_Images, BuffersComeFromTheHeapUnlessTheEnvironmentChose) {
  struct Case {
    const char* name;
    const char* value;
    int applied;
  };
  for (const Case& c : {Case{nullptr, nullptr, 1}, Case{"MALLOC_TOP_PAD_", "0", 0},
                        Case{"MALLOC_MMAP_THRESHOLD_", "131072", 0},
                        Case{"GLIBC_TUNABLES", "glibc.malloc.trim_threshold=131072", 0},
                        Case{"GLIBC_TUNABLES", "glibc.rtld.optional_static_tls=512", 1}}) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) _exit(Child(c.name, c.value, c.applied));
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1) << (c.name ? c.name : "no setting") << "=" << (c.value ? c.value : "");
  }
}

#else

TEST(Heap_Tune_For_Images, BuffersComeFromTheHeapUnlessTheEnvironmentChose) {
  GTEST_SKIP() << "the checkers' allocators take no settings";
}

#endif

}  // namespace
