/*
 * Opens files under chosen names, closes them by name through Fct_File_Delete, and checks the
 * count it returns, what stays in the lists and which update bits it raises. One test works on the
 * 2D files of a Frame_World, the other on the 3D store's file and tag lists, filled by hand. Both
 * clear flag_update just before the deletion, so the bits found afterwards come from it.
 */
#include <gtest/gtest.h>

#include "core/geometry/database_3d.h"
#include "core/model/change_words.h"
#include "core/services/file_dialogs.h"
#include "tests/core/geometry/store_3d_world.h"
#include "tests/core/model/frame_cache_fixture.h"
#include "tests/testkit/capture_sink.h"

namespace {

TEST(FileDelete, AFileOpenedTwiceUnderOneNameClosesTwice) {
  coretest::Frame_World world(4, 3, 1);
  Vorlan_2D_File* other = world.world.Open("/data/other.dcm", coretest::Make_List({coretest::Make_Record(2, 2)}));
  (void)world.world.Open("/data/cache.dcm", coretest::Make_List({coretest::Make_Record(2, 2)}));
  // Frame_World already holds a file named /data/cache.dcm, so the two opened here make three, and
  // the deletion below finds two of that name.
  ASSERT_EQ(world.world.file_nb, 3);
  world.world.flag_update = 0;
  EXPECT_EQ(Fct_File_Delete("/data/cache.dcm"), 2);
  EXPECT_EQ(world.world.file_nb, 1);
  EXPECT_EQ(world.world.files[0], other);
  // The survivor ends up in slot 0 and the slot after it is null.
  EXPECT_EQ(world.world.files[1], nullptr);
  EXPECT_EQ(world.world.flag_update & 0x202, 0x202u);
  EXPECT_EQ(Fct_File_Delete("/data/missing.dcm"), 0);
  EXPECT_EQ(Fct_File_Delete("/data/other"), 0);  // names compare whole
}

// Geometry files and surfaces made from labels are closed in the 3D store's
// two lists; the 3D update is raised once after both.
TEST(FileDelete, GeometryAndLabelSurfaceFilesCloseInTheThreeDStore) {
  coretest::Frame_World world(4, 3, 1);
  geomtest::Store_3D_World scene(world.world.vars);
  Database_3D_Store& store = scene.store;
  Vorlan_3D_File* kept = new Vorlan_3D_File("/data/kept.stl", 0, nullptr);
  store.file_pt[store.file_nb++] = new Vorlan_3D_File("/data/mesh.stl", 0, nullptr);
  store.file_pt[store.file_nb++] = kept;
  store.file_pt[store.file_nb++] = new Vorlan_3D_File("/data/mesh.stl", 0, nullptr);
  ASSERT_EQ(store.Tag_Append(new Vorlan_3D_File("/data/mesh.stl", 0, nullptr), "tags"), 1);
  Vorlan_3D_File* kept_tag = new Vorlan_3D_File("/data/surface", 0, nullptr);
  ASSERT_EQ(store.Tag_Append(kept_tag, "tags"), 1);
  world.world.flag_update = 0;

  // Two entries of file_pt and one of tag_pt carry the name: 2 + 1 = 3.
  EXPECT_EQ(Fct_File_Delete("/data/mesh.stl"), 3);
  ASSERT_EQ(store.file_nb, 1u);
  EXPECT_EQ(scene.files[0], kept);
  EXPECT_EQ(scene.files[1], nullptr);
  ASSERT_EQ(store.tag_nb, 1u);
  EXPECT_EQ(store.tag_pt[0], kept_tag);
  EXPECT_EQ(Update_Word{world.world.flag_update} & UPDATE_FILES_3D, UPDATE_FILES_3D);

  delete kept;
  store.Tags_Free();
}

}  // namespace
