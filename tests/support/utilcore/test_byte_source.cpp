// The byte source: the same answers from a file, a mapping and memory, reads
// bounded by the size taken at opening, and the session that hands one open
// file to every reader of a slice.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "support/utilcore/byte_source.h"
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

// The one-call forms: a view of memory and a borrowed descriptor read as
// the other kinds do, and the descriptor stays open with its own position.
TEST(Byte_Source, ViewsAndBorrowedDescriptorsReadAlikeAndLeaveTheDescriptor) {
  testkit::Temp_Dir dir;
  const std::string path = dir.write("borrowed.bin", Content);
  const int fd = ::open(path.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::lseek(fd, 3, SEEK_SET), 3);
  int err = 0;
  {
    Byte_Source view = Byte_Source::View(Content.data(), Content.size());
    Byte_Source borrowed = Byte_Source::Borrow_Descriptor(fd, Content.size(), path.c_str());
    EXPECT_EQ(borrowed.kind(), Byte_Source::Kind::File);
    EXPECT_STREQ(borrowed.name(), path.c_str());
    for (Byte_Source* src : {&view, &borrowed}) {
      char b[4] = {};
      ASSERT_TRUE(src->Seek(12));
      ASSERT_TRUE(src->Read(b, 4, &err));
      EXPECT_EQ(std::string(b, 4), "cdef");
      EXPECT_FALSE(src->Read_At(18, b, 4, &err));
      EXPECT_EQ(err, 0);
    }
  }
  EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 3) << "the descriptor's position is the caller's";
  char c = 0;
  EXPECT_EQ(::read(fd, &c, 1), 1) << "a borrowed descriptor is not closed";
  EXPECT_EQ(c, '3');
  ::close(fd);
  Byte_Source none = Byte_Source::View(nullptr, 10);
  EXPECT_EQ(none.size(), 0u);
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
