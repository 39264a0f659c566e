// Data blocks, row matrices, sub-buffers and the lock bit of a buffer.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <thread>

#include "core/model/data_buffer.h"
#include "tests/testkit/capture_sink.h"

namespace {

TEST(DataBuffer, NewBufferIdentity) {
  Vorlan_Buffer b(13);
  EXPECT_EQ(b.Class_Magic_Get(), 0xAFBF);
  EXPECT_EQ(b.Class_B_Get(), 13);
  EXPECT_EQ(b.Class_A_Get(), 0);
  EXPECT_EQ(b.Size_Get(), 0u);
  EXPECT_EQ(b.Data_Get(), nullptr);
  EXPECT_EQ(b.Matrix_Get(), nullptr);
}

TEST(DataBuffer, GrowKeepsThePrefixAndZeroesTheRest) {
  Vorlan_Buffer b;
  auto* p = static_cast<unsigned char*>(b.Data_New(8));
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(p[i], 0);
  std::memset(p, 0xAB, 8);

  auto* grown = static_cast<unsigned char*>(b.Data_Grow(12));
  ASSERT_NE(grown, nullptr);
  EXPECT_EQ(b.Size_Get(), 12u);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(grown[i], 0xAB);
  for (int i = 8; i < 12; ++i) EXPECT_EQ(grown[i], 0);

  auto* shrunk = static_cast<unsigned char*>(b.Data_Grow(8));
  ASSERT_NE(shrunk, nullptr);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(shrunk[i], 0xAB);
  EXPECT_EQ(b.Data_Grow(8), shrunk);  // same size: the same block
}

// Large blocks come from the pixel memory, which gives blocks back out
// without clearing them: a new or grown block still reads as zeros where it
// holds nothing, also when the memory a written block left is taken again.
TEST(DataBuffer, LargeBlocksTakenAgainStillStartZeroed) {
  for (const std::uint32_t bytes : {std::uint32_t{300} << 10, std::uint32_t{3} << 20}) {
    SCOPED_TRACE(bytes);
    for (int round = 0; round < 3; ++round) {
      Vorlan_Buffer b;
      auto* p = static_cast<unsigned char*>(b.Data_New(bytes));
      ASSERT_NE(p, nullptr);
      EXPECT_EQ(std::count(p, p + bytes, 0), std::ptrdiff_t(bytes));
      std::memset(p, 0xCD, bytes);
      auto* grown = static_cast<unsigned char*>(b.Data_Grow(bytes * 2));
      ASSERT_NE(grown, nullptr);
      EXPECT_EQ(std::count(grown, grown + bytes, 0xCD), std::ptrdiff_t(bytes));
      EXPECT_EQ(std::count(grown + bytes, grown + 2 * bytes, 0), std::ptrdiff_t(bytes));
      std::memset(grown, 0xEF, std::size_t{bytes} * 2);
    }
  }
}

TEST(DataBuffer, MatrixRowsAndSize) {
  Vorlan_Buffer b;
  void** rows = b.Matrix_New(512, 256, 4);
  ASSERT_NE(rows, nullptr);
  EXPECT_EQ(b.Matrix_Get_X(), 512);
  EXPECT_EQ(b.Matrix_Get_Y(), 256);
  EXPECT_EQ(b.Matrix_Get_Dim(), 4);
  EXPECT_EQ(b.Size_Get(), 256u * sizeof(void*) + 524288u);
  std::memset(rows[255], 0x7F, 2048);  // every row holds columns × element size bytes
  b.Matrix_Clear();
  EXPECT_EQ(static_cast<unsigned char*>(rows[255])[2047], 0);

  Vorlan_Buffer copy;
  void** copied = copy.Matrix_New(512, 256, 4);
  ASSERT_NE(copied, nullptr);
  static_cast<float*>(rows[3])[511] = 2.5f;
  copy.Matrix_Copy(rows);
  EXPECT_EQ(static_cast<float*>(copied[3])[511], 2.5f);

  b.Matrix_Delete();
  EXPECT_EQ(b.Matrix_Get(), nullptr);
  EXPECT_EQ(b.Matrix_Get_X(), 0);
  EXPECT_EQ(b.Size_Get(), 0u);
}

TEST(DataBuffer, SizeCountsSubBuffers) {
  Vorlan_Buffer histogram(13);
  ASSERT_NE(histogram.Data_New(56), nullptr);
  histogram.Sub_Pt = new Vorlan_Buffer[5];
  histogram.Sub_Nb = 5;
  for (int i = 0; i < 5; ++i) ASSERT_NE(histogram.Sub_Pt[i].Data_New(1024), nullptr);
  EXPECT_EQ(histogram.Size_Get(), 5176u);
  histogram.Data_Delete();  // also destroys the sub-buffers
  EXPECT_EQ(histogram.Sub_Pt, nullptr);
  EXPECT_EQ(histogram.Sub_Nb, 0);
  EXPECT_EQ(histogram.Size_Get(), 0u);
}

// A GPU download replaces the block of a host copy while the GUI sums the
// node's buffer sizes: every sum is a size the buffer had, and the sum never
// walks the sub-buffers the replacement frees.
TEST(DataBuffer, SizeReadWhileAnotherThreadReplacesTheBlock) {
  Vorlan_Buffer b;
  b.Sub_Pt = new Vorlan_Buffer[2];
  b.Sub_Nb = 2;
  ASSERT_NE(b.Sub_Pt[0].Data_New(16), nullptr);
  ASSERT_NE(b.Sub_Pt[1].Data_New(16), nullptr);
  ASSERT_NE(b.Data_New(8), nullptr);
  std::atomic<bool> started{false};
  std::thread download([&] {
    for (int round = 0; round < 2000; ++round) {
      b.Data_Delete();
      (void)b.Data_New(64);
      started.store(true);
    }
  });
  while (!started.load()) std::this_thread::yield();
  int odd = 0;
  for (int i = 0; i < 20000; ++i) {
    const std::uint32_t size = b.Size_Get();
    if (size != 40 && size != 0 && size != 64) ++odd;
  }
  download.join();
  EXPECT_EQ(odd, 0);
  EXPECT_EQ(b.Size_Get(), 64u);
}

TEST(DataBuffer, LockHidesTheGettersOnly) {
  Vorlan_Buffer b;
  ASSERT_NE(b.Data_New(16), nullptr);
  b.Lock();
  EXPECT_EQ(b.Class_A_Get() & 1, 1);
  EXPECT_EQ(b.Data_Get(), nullptr);
  EXPECT_EQ(b.Matrix_Get(), nullptr);
  EXPECT_EQ(b.Size_Get(), 16u);
  b.Data_Clear();
  b.Unlock();
  EXPECT_NE(b.Data_Get(), nullptr);
}

TEST(DataBuffer, DeletingWhatIsNotThereOnlyResetsTheSize) {
  Vorlan_Buffer b;
  ASSERT_NE(b.Data_New(32), nullptr);
  b.Matrix_Delete();  // no matrix: the data block stays, the size says 0
  EXPECT_EQ(b.Size_Get(), 0u);
  EXPECT_NE(b.Data_Get(), nullptr);
}

// A buffer that holds a block and then a larger matrix: the size describes
// the matrix, and clearing or growing the block must use the block's own
// length, not write past it.
TEST(DataBuffer, ClearAndGrowUseTheBlocksOwnLengthWhenAMatrixCameLater) {
  Vorlan_Buffer b;
  auto* p = static_cast<unsigned char*>(b.Data_New(4));
  ASSERT_NE(p, nullptr);
  std::memset(p, 0x11, 4);
  ASSERT_NE(b.Matrix_New(64, 64, 4), nullptr);
  EXPECT_GT(b.Size_Get(), 4u);
  b.Data_Clear();
  EXPECT_EQ(p[3], 0);
  auto* grown = static_cast<unsigned char*>(b.Data_Grow(8));
  ASSERT_NE(grown, nullptr);
  EXPECT_EQ(grown[7], 0);
}

TEST(DataBuffer, OversizedMatrixIsRefused) {
  testkit::Capture_Sink sink;
  Vorlan_Buffer b;
  EXPECT_EQ(b.Matrix_New(65535, 65535, 2), nullptr);
  EXPECT_EQ(b.Size_Get(), 0u);
  EXPECT_FALSE(sink.messages().empty());
}

TEST(DataBuffer, ForeignMagicWarnsAndCarriesOn) {
  testkit::Capture_Sink sink;
  Vorlan_Buffer b;
  b.Class_Magic_Set(0xAABA);
  EXPECT_NE(b.Data_New(4), nullptr);
  EXPECT_TRUE(sink.contains(Level_Warning, "Invalid buffer class structure in Vorlan_Buffer::Data_New"));
  EXPECT_TRUE(sink.contains(Level_Warning, "file:class_buffer line:"));
  b.Class_Magic_Set(0xAFBF);
}

}  // namespace
