/*
 * Checks that Util_Random returns varied, non-negative values and that threads do not repeat one
 * another's sequence.
 */
#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/utilcore/random.h"

namespace {

TEST(Random, NonNegativeAndVaried) {
  std::set<int> seen;
  for (int i = 0; i < 1000; ++i) {
    int v = Util_Random();
    ASSERT_GE(v, 0);
    seen.insert(v);
  }
  // Leaves room for a few chance repeats among 1000 draws.
  EXPECT_GT(seen.size(), 990u);
}

TEST(Random, ThreadsDrawTheirOwnSequences) {
  std::vector<int> first(4);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&first, t] {
      int v = 0;
      // Only the 1000th draw is compared; threads starting from the same state would all agree on
      // it.
      for (int i = 0; i < 1000; ++i) v = Util_Random();
      first[t] = v;
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(std::set<int>(first.begin(), first.end()).size(), 4u);
}

}  // namespace
