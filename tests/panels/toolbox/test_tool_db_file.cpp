// The file list panel over opened 2D files: folder items that group
// neighbouring files of one folder, one item per file and per image, icons
// by modality and image shape, frame names and the closed-image mark.
#include <gtest/gtest.h>

#include "core/model/file_2d.h"
#include "imgconv/core/image_names.h"
#include "panels/toolbox/tool_db_class.h"
#include "tests/core/model/model_world.h"

namespace {

std::uint16_t Modality(const char* two) { return std::uint16_t((two[0] << 8) | two[1]); }

TEST(FilePanel, FoldersFilesAndFramesWithIconsNamesAndMarks) {
  coretest::Model_World world;
  Kest_Image* ct = coretest::Make_Record(4, 3);
  ct->modality = Modality("CT");
  world.Open("/data/a/one.dcm", coretest::Make_List({ct}));
  Kest_Image* volume = coretest::Make_Record(4, 3, 5, 1);
  volume->modality = Modality("MR");
  world.Open("/data/b/two.dcm", coretest::Make_List({volume, coretest::Make_Record(4, 3, 1, 3)}));
  Kest_Image* scout = coretest::Make_Record(6, 2);
  scout->modality = Modality("XX");
  scout->image_type |= Image_Type_Scout;
  Vorlan_2D_File* closed = world.Open("/data/a/three", coretest::Make_List({scout}));
  closed->Record_State[0] |= RECORD_CLOSED;

  Tool_DB_File panel;
  panel.Update(DB_UPDATE_REBUILD);
  struct Row {
    int level, parent, nb_child, nb_total;
    const char* title;
    const char* name;
    const char* icon;
    std::uint16_t select;
  };
  const Row rows[] = {
      {0, 0, 1, 2, "/data/a/", nullptr, "icon folder.tga", 0},
      {1, 0, 1, 1, "File", "one.dcm", "modality ct.tga", 0},
      {2, 1, 0, 0, "Frame", "1 (4x3)", "icon image.tga", 0},
      {0, 0, 1, 3, "/data/b/", nullptr, "icon folder.tga", 0},
      {1, 3, 2, 2, "File", "two.dcm", "modality mr.tga", 0},
      {2, 4, 0, 0, "Frame", "1 to 5 (4x3)", "icon volume.tga", 0},
      {2, 4, 0, 0, "Frame", "2 to 4", "icon cine.tga", 0},
      // The first folder again after another one: a new item.
      {0, 0, 1, 2, "/data/a/", nullptr, "icon folder.tga", 0},
      {1, 7, 1, 1, "File", "three", "modality ot.tga", 0},
      {2, 8, 0, 0, "Frame", "1 (6x2)", "icon scout.tga", DB_SELECT_MARKED},
  };
  ASSERT_EQ(panel.list_nb, 10);
  for (int i = 0; i < 10; ++i) {
    const DB_List& item = panel.list_pt[i];
    const Row& want = rows[i];
    EXPECT_EQ(item.level, want.level) << i;
    EXPECT_EQ(item.parent, want.parent) << i;
    EXPECT_EQ(item.nb_child, want.nb_child) << i;
    EXPECT_EQ(item.nb_total, want.nb_total) << i;
    EXPECT_STREQ(item.title, want.title) << i;
    EXPECT_STREQ(item.name, want.name) << i;
    EXPECT_STREQ(item.icon, want.icon) << i;
    EXPECT_EQ(item.select & DB_SELECT_MARKED, want.select) << i;
    EXPECT_EQ(item.state & (DB_STATE_EXPANDED | DB_STATE_LEAF),
              want.level == 0 ? DB_STATE_EXPANDED : want.level == 2 ? DB_STATE_LEAF : 0)
        << i;
  }
  EXPECT_EQ(panel.list_pt[0].color, 0xFFFFFFu);
  EXPECT_EQ(panel.list_pt[1].modality, Modality("CT"));
  EXPECT_EQ(panel.list_pt[6].index, 1);
}

TEST(FilePanel, NoOpenedFileBuildsNoList) {
  coretest::Model_World world;
  Tool_DB_File panel;
  panel.Update(DB_UPDATE_REBUILD);
  EXPECT_EQ(panel.list_nb, 0);
  EXPECT_EQ(panel.list_pt, nullptr);
}

}  // namespace
