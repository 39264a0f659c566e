#include <gtest/gtest.h>

#include "core/services/file_dialogs.h"
#include "tests/core/model/frame_cache_fixture.h"
#include "tests/testkit/capture_sink.h"

namespace {

TEST(FileDelete, AFileOpenedTwiceUnderOneNameClosesTwice) {
  coretest::Frame_World world(4, 3, 1);
  Vorlan_2D_File* other = world.world.Open("/data/other.dcm", coretest::Make_List({coretest::Make_Record(2, 2)}));
  (void)world.world.Open("/data/cache.dcm", coretest::Make_List({coretest::Make_Record(2, 2)}));
  ASSERT_EQ(world.world.file_nb, 3);
  world.world.flag_update = 0;
  EXPECT_EQ(Fct_File_Delete("/data/cache.dcm"), 2);
  EXPECT_EQ(world.world.file_nb, 1);
  EXPECT_EQ(world.world.files[0], other);
  EXPECT_EQ(world.world.files[1], nullptr);
  EXPECT_EQ(world.world.flag_update & 0x202, 0x202u);
  EXPECT_EQ(Fct_File_Delete("/data/missing.dcm"), 0);
  EXPECT_EQ(Fct_File_Delete("/data/other"), 0);  // names compare whole
}

}  // namespace
