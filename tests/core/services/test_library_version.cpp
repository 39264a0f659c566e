// The version entry point and the row matrices.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "core/services/library_version.h"
#include "tests/testkit/capture_sink.h"

namespace {

TEST(LibraryVersion, OnlyTheExactVersionIsAccepted) {
  EXPECT_STREQ(Get_Version_Vorlan(nullptr), "vorlan_core.dll 6.0 (Rev-3d)");
  EXPECT_STREQ(Get_Version_Vorlan("6.03d"), "vorlan_core.dll 6.0 (Rev-3d)");
  // Cut short, one character too long, empty, and wrong only in case: the comparison covers the
  // whole string and respects case. A null version asks for no check.
  for (const char* wrong : {"6.03", "6.03de", "", "6.03D"}) {
    SCOPED_TRACE(wrong);
    EXPECT_EQ(Get_Version_Vorlan(wrong), nullptr);
  }
}

TEST(LibraryVersion, CopyOfARowMatrix) {
  void** source = Mat_Alloc(4, 3, sizeof(float));
  ASSERT_NE(source, nullptr);
  // The dimensions are given as row length, then number of rows: source[j] is row j with 4 floats.
  for (int j = 0; j < 3; ++j) {
    for (int i = 0; i < 4; ++i) static_cast<float*>(source[j])[i] = float(j * 10 + i);
  }
  void** copy = Mat_Copy(4, 3, sizeof(float), source);
  ASSERT_NE(copy, nullptr);
  for (int j = 0; j < 3; ++j) {
    // Each row of the copy has its own memory, so both matrices are freed separately, each with
    // its row count of 3.
    EXPECT_NE(copy[j], source[j]);
    EXPECT_EQ(std::memcmp(copy[j], source[j], 4 * sizeof(float)), 0);
  }
  Mat_Free(3, copy);
  Mat_Free(3, source);
  Mat_Free(3, nullptr);
}

TEST(LibraryVersion, BadDimensionsAreRefused) {
  testkit::Capture_Sink sink;
  EXPECT_EQ(Mat_Alloc(0, 3, 4), nullptr);
  EXPECT_EQ(Mat_Alloc(4, -1, 4), nullptr);
  EXPECT_EQ(Mat_Alloc(4, 3, char(-1)), nullptr);
  EXPECT_EQ(Mat_Copy(4, 3, 4, nullptr), nullptr);
  EXPECT_GE(sink.messages().size(), 4u);
}

TEST(LibraryVersion, DbFreeClearsThePointer) {
  char* p = static_cast<char*>(std::malloc(8));
  ASSERT_NE(p, nullptr);
  DB_Free(&p);
  EXPECT_EQ(p, nullptr);
  // The pointer is already null here, and the next call has no pointer to clear at all; both must
  // be accepted.
  DB_Free(&p);
  DB_Free(nullptr);
  DB_Cleanup();
}

}  // namespace
