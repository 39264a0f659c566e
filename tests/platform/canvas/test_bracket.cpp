// The drawing bracket: exclusive across threads, never nested on a thread,
// on a recursive lock.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "platform/canvas/canvas.h"
#include "platform/canvas/canvas_bracket.h"
#include "platform/canvas/canvas_draw.h"

namespace {

struct Canvas_Deleter {
  void operator()(Canvas* c) const { (void)Canvas_Destroy(c); }
};
using Canvas_Ptr = std::unique_ptr<Canvas, Canvas_Deleter>;

TEST(CanvasBracket, IsExclusiveAcrossTwoThreads) {
  Canvas_Ptr a(Canvas_Create(8, 8)), b(Canvas_Create(8, 8));
  std::atomic<bool> inside{false};
  std::atomic<int> overlaps{0};
  int counter = 0;  // guarded by the bracket alone
  auto body = [&](Canvas* canvas) {
    for (int i = 0; i < 2000; ++i) {
      Canvas_Bracket bracket(canvas);
      ASSERT_TRUE(bracket.ok());
      if (inside.exchange(true)) overlaps.fetch_add(1);
      EXPECT_EQ(Canvas_Current(), canvas);
      const int seen = counter;
      std::this_thread::yield();
      counter = seen + 1;
      inside.store(false);
    }
  };
  std::thread t1(body, a.get());
  std::thread t2(body, b.get());
  t1.join();
  t2.join();
  EXPECT_EQ(overlaps.load(), 0);
  EXPECT_EQ(counter, 4000);
  EXPECT_EQ(Canvas_Current(), nullptr);
}

TEST(CanvasBracket, SecondBeginOnTheSameThreadIsRefusedAndKeepsTheOuterBracket) {
  Canvas_Ptr outer(Canvas_Create(8, 8)), inner(Canvas_Create(8, 8));
  ASSERT_EQ(Canvas_Draw_Begin(outer.get()), 1);
  EXPECT_EQ(Canvas_Draw_Begin(inner.get()), 0);
  {
    Canvas_Bracket nested(outer.get());
    EXPECT_FALSE(nested.ok());
  }  // a refused bracket closes nothing
  EXPECT_EQ(Canvas_Current(), outer.get());
  EXPECT_EQ(Canvas_Fill_Rect(outer.get(), 0, -1, 8, 7, {Canvas_Rgb(1, 2, 3)}), 1);
  EXPECT_EQ(Canvas_Destroy(outer.get()), 0);  // not while its bracket is open
  EXPECT_EQ(Canvas_Draw_End(), 1);
  EXPECT_EQ(Canvas_Draw_End(), 0);
  EXPECT_EQ(Canvas_Current(), nullptr);
  EXPECT_EQ(Canvas_Get_Pixel(outer.get(), 7, 7), Canvas_Rgb(1, 2, 3));
  EXPECT_EQ(Canvas_Draw_Begin(nullptr), 0);
}

TEST(CanvasBracket, LockIsRecursiveSoAHolderMayOpenABracket) {
  Canvas_Ptr c(Canvas_Create(4, 4));
  Os_Critical_Guard hold(Canvas_Critical());
  Canvas_Bracket bracket(c.get());
  EXPECT_TRUE(bracket.ok());
  EXPECT_EQ(Canvas_Critical().Owned_By_Caller(), 1);
  // Size changes and reads take the same lock and so work inside too.
  EXPECT_EQ(Canvas_Resize(c.get(), 6, 5), 1);
  EXPECT_EQ(Canvas_Pixel(c.get(), 0, 0, {Canvas_Rgb(9, 9, 9)}), 1);
  EXPECT_EQ(Canvas_Get_Pixel(c.get(), 0, 4), Canvas_Rgb(9, 9, 9));  // mapped with the new height
}

}  // namespace
