/*
 * Exercises the shared ring of text lines through its put and get calls: several writers against
 * one reader, over-long and null texts, and more lines than are read in time. The ring belongs to
 * the whole process, so each test drains it first and then counts only its own lines.
 */
#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/utilcore/log_ring.h"

namespace {

std::vector<std::string> Drain() {
  std::vector<std::string> lines;
  // As large as a ring line, so nothing is cut here; the loop ends when the get call returns 0,
  // which means nothing is left unread.
  char line[T_Buf_Line_Size];
  while (T_Buf_Get_Line(line, sizeof line)) lines.push_back(line);
  return lines;
}

}  // namespace

TEST(Log_Ring, LinesFromSeveralThreadsAllArriveWhenNotLapped) {
  Drain();
  constexpr int Threads = 4;
  constexpr int Per_Thread = 31;  // 124 lines in all: the ring cannot be lapped
  // Only the reader thread touches this until it is joined, so it needs no lock.
  std::vector<std::string> got;
  std::thread reader([&] {
    char line[T_Buf_Line_Size];
    // The loop ends only after all 124 lines have arrived, so a lost line shows as a test that
    // never finishes.
    while (got.size() < Threads * Per_Thread)
      if (T_Buf_Get_Line(line, sizeof line)) {
        got.push_back(line);
      } else {
        std::this_thread::yield();
      }
  });
  std::vector<std::thread> writers;
  for (int t = 0; t < Threads; ++t)
    writers.emplace_back([t] {
      for (int i = 0; i < Per_Thread; ++i) T_Buf_Put_Line(("thread " + std::to_string(t) + " line " + std::to_string(i)).c_str());
    });
  for (auto& w : writers) w.join();
  reader.join();
  // The reader stopped at 124 lines, so a line delivered twice would make this set smaller than
  // 124.
  std::set<std::string> unique(got.begin(), got.end());
  EXPECT_EQ(unique.size(), static_cast<std::size_t>(Threads * Per_Thread));
  for (int t = 0; t < Threads; ++t) {  // each thread's lines keep their order
    int next = 0;
    std::string prefix = "thread " + std::to_string(t) + " ";
    for (const std::string& line : got)
      if (line.rfind(prefix, 0) == 0) {
        EXPECT_EQ(line, prefix + "line " + std::to_string(next++));
      }
    EXPECT_EQ(next, Per_Thread);
  }
  // Equal indexes mean that nothing is unread, and the write index has to stay a valid slot
  // number.
  EXPECT_EQ(T_Buf_Read, T_Buf_Write);
  EXPECT_LT(T_Buf_Write, T_Buf_Lines);
}

TEST(Log_Ring, LongLineIsCutAndTerminated) {
  Drain();
  std::string huge(2000, 'z');
  int index = T_Buf_Put_Line(huge.c_str());
  // The put call returns the slot it filled; the last byte of that slot is kept for the
  // terminator.
  EXPECT_EQ(std::strlen(T_Buf[index]), static_cast<std::size_t>(T_Buf_Line_Size - 1));
  char small[16];
  // A 16-byte buffer receives 15 characters and the terminator. The rest of the line is gone,
  // since the drain below finds only the line put after it.
  ASSERT_EQ(T_Buf_Get_Line(small, sizeof small), 1);
  EXPECT_EQ(std::string(small), std::string(15, 'z'));
  // A null text is stored as an empty line, not skipped.
  T_Buf_Put_Line(nullptr);
  auto lines = Drain();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "");
}

TEST(Log_Ring, LappedRingLosesOldLinesButStaysSound) {
  Drain();
  for (int i = 0; i < 300; ++i) T_Buf_Put_Line(("line " + std::to_string(i)).c_str());
  auto lines = Drain();
  // How many lines survive is left open: only the upper bound and an intact beginning of each line
  // are checked.
  EXPECT_LE(lines.size(), static_cast<std::size_t>(T_Buf_Lines));
  for (const std::string& line : lines) EXPECT_EQ(line.rfind("line ", 0), 0u);
  // After a drain the ring works as before.
  T_Buf_Put_Line("after");
  lines = Drain();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "after");
}
