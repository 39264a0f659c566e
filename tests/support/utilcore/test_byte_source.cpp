// The byte source: the same answers from a file, a mapping and memory, reads
// bounded by the size taken at opening, and the session that hands one open
// file to every reader of a slice.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "imgconv/core/byte_source.h"
#include "tests/testkit/temp_dir.h"

namespace {

const std::string Content = "0123456789abcdefghij";

TEST(Byte_Source, EveryKindReadsTheSameBoundedBytes) {
  testkit::Temp_Dir dir;
  const std::string path = dir.write("bytes.bin", Content);
  int err = 0;
  const std::shared_ptr<Byte_Source> kinds[] = {
      Byte_Source::Open_File(path.c_str(), &err),
      Byte_Source::Open_Mapped(path.c_str(), &err),
      Byte_Source::Memory(Content.data(), Content.size()),
  };
  for (const auto& src : kinds) {
    ASSERT_NE(src, nullptr);
    SCOPED_TRACE(static_cast<int>(src->kind()));
    EXPECT_EQ(src->size(), Content.size());
    char b[8] = {};
    ASSERT_TRUE(src->Read_At(10, b, 4, &err));
    EXPECT_EQ(std::string(b, 4), "abcd");
    EXPECT_EQ(src->Tell(), 0u) << "a positioned read leaves the position";
    // Past the end, or running over it: nothing, and no system error.
    EXPECT_FALSE(src->Read_At(18, b, 4, &err));
    EXPECT_EQ(err, 0);
    EXPECT_FALSE(src->Read_At(~0ull - 1, b, 4, &err));
    EXPECT_EQ(src->Read_Some(18, b, 8, &err), 2u);
    EXPECT_EQ(std::string(b, 2), "ij");
    // The kept position moves only on a whole read.
    ASSERT_TRUE(src->Seek(16));
    EXPECT_FALSE(src->Read(b, 8, &err));
    EXPECT_EQ(src->Tell(), 16u);
    ASSERT_TRUE(src->Read(b, 4, &err));
    EXPECT_EQ(std::string(b, 4), "ghij");
    EXPECT_EQ(src->Tell(), 20u);
    EXPECT_FALSE(src->Seek(21));
  }
}

TEST(Byte_Source, SizeIsTakenOnceAndAShrunkFileReadsShort) {
  testkit::Temp_Dir dir;
  const std::string path = dir.write("shrinks.bin", Content);
  int err = 0;
  const auto src = Byte_Source::Open_File(path.c_str(), &err);
  ASSERT_NE(src, nullptr);
  ASSERT_EQ(::truncate(path.c_str(), 4), 0);
  EXPECT_EQ(src->size(), Content.size());
  char b[8];
  EXPECT_FALSE(src->Read_At(8, b, 4, &err));
  EXPECT_EQ(err, 0);
}

TEST(Byte_Source, MissingFileGivesTheSystemError) {
  int err = 0;
  EXPECT_EQ(Byte_Source::Open_File("/nonexistent/vorlan/none.bin", &err), nullptr);
  EXPECT_EQ(err, ENOENT);
  EXPECT_EQ(Byte_Source::Open_Mapped("/nonexistent/vorlan/none.bin", &err), nullptr);
  EXPECT_EQ(Byte_Source_Open(nullptr, &err), nullptr);
}

TEST(Byte_Source, SessionOpensAPathOnceAndNeverHandsOutAHeldSource) {
  testkit::Temp_Dir dir;
  const std::string path = dir.write("slice.bin", Content);
  int err = 0;
  const uint64_t before = Byte_Source_Opens();
  {
    Byte_Source_Session session;
    Byte_Source* first = Byte_Source_Open(path.c_str(), &err).get();
    {
      Byte_Source_Session nested;
      EXPECT_EQ(Byte_Source_Open(path.c_str(), &err).get(), first);
    }
    EXPECT_EQ(Byte_Source_Open(path.c_str(), &err).get(), first) << "kept by the outer session";
    EXPECT_EQ(Byte_Source_Opens() - before, 1u);
    // A reader inside another reader gets its own descriptor.
    const auto held = Byte_Source_Open(path.c_str(), &err);
    const auto second = Byte_Source_Open(path.c_str(), &err);
    EXPECT_NE(second.get(), held.get());
    EXPECT_EQ(Byte_Source_Opens() - before, 2u);
  }
  // Without a session every open is its own.
  const uint64_t after = Byte_Source_Opens();
  (void)Byte_Source_Open(path.c_str(), &err);
  (void)Byte_Source_Open(path.c_str(), &err);
  EXPECT_EQ(Byte_Source_Opens() - after, 2u);
}

}  // namespace
