// The file list panel over opened 2D files: folder items that group
// neighbouring files of one folder, one item per file and per image, icons
// by modality and image shape, frame names and the closed-image mark; and
// the selection going from the frames of the current window to the items
// and back, with the broadcasts it raises.
#include <gtest/gtest.h>

#include <vector>

#include "core/model/broadcast.h"
#include "core/model/database.h"
#include "core/model/file_2d.h"
#include "core/model/flag_words.h"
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

struct Broadcast_Call {
  std::uint64_t mask;
  void* window;
  void* object;
  bool operator==(const Broadcast_Call&) const = default;
};
std::vector<Broadcast_Call> updates, redraws;

// The frame of the 2D tree that shows `record`.
Vorlan_2D_Frame* Frame_Of(Vorlan_2D* node, const Kest_Image* record) {
  if (auto* frame = dynamic_cast<Vorlan_2D_Frame*>(node); frame != nullptr && frame->Image == record) return frame;
  for (int i = 0; i < node->Child_Get_Nb(); ++i)
    if (Vorlan_2D_Frame* f = Frame_Of(node->Child_At(i), record)) return f;
  return nullptr;
}

TEST(FilePanel, SelectionGoesFromTheFramesToTheItemsAndBack) {
  coretest::Model_World world;
  Vorlan_Window w0;
  w0.Class_A_Set(WINDOW_MODE_ALL);
  world.windows[0] = &w0;
  world.window_nb = 1;
  world.window_cur = &w0;
  Kest_Image* r0 = coretest::Make_Record(4, 3);
  Kest_Image* r1 = coretest::Make_Record(4, 3);
  Kest_Image* r2 = coretest::Make_Record(4, 3);
  Vorlan_2D_File* file = world.Open("/data/a/one.dcm", coretest::Make_List({r0, r1}));
  Vorlan_2D_File* other = world.Open("/data/b/two.dcm", coretest::Make_List({r2}));
  ASSERT_EQ(Database_2D_Cleanup(), 1);
  ASSERT_EQ(Database_2D_File_Add(file), 1);
  ASSERT_EQ(Database_2D_File_Add(other), 1);
  Vorlan_2D_Frame* f0 = Frame_Of(world.root, r0);
  Vorlan_2D_Frame* f1 = Frame_Of(world.root, r1);
  Vorlan_2D_Frame* f2 = Frame_Of(world.root, r2);
  ASSERT_TRUE(f0 != nullptr && f1 != nullptr && f2 != nullptr);
  const auto selected = [&](Vorlan_2D_Frame* f) { return f->Flag_Get_Bit(FLAG_MODE_SELF, &w0, FLAG_SELECTED) != 0; };
  world.root->Flag_Set_Off(0x30, &w0, FLAG_SELECTED);
  f1->Flag_Set_On(FLAG_MODE_SELF, &w0, FLAG_SELECTED);

  Tool_DB_File panel;
  panel.Update(DB_UPDATE_REBUILD);
  // Items: folder, file, frames 0 and 1; folder, file, frame 2.
  ASSERT_EQ(panel.list_nb, 7);
  DB_List& i0 = panel.list_pt[2];
  DB_List& i1 = panel.list_pt[3];
  DB_List& i2 = panel.list_pt[6];
  ASSERT_EQ(i0.index, 0);
  ASSERT_EQ(i1.index, 1);

  // From the frames: a selected frame's item becomes exactly "selected"
  // (its mark goes); the others lose only their selected bit.
  i0.select = DB_SELECT_FULL | DB_SELECT_MARKED;
  i1.select = DB_SELECT_MARKED | DB_SELECT_PART;
  i2.select = DB_SELECT_PART;
  panel.List_Select_From_DB(panel.list_nb, panel.list_pt);
  EXPECT_EQ(i0.select, DB_SELECT_MARKED);
  EXPECT_EQ(i1.select, DB_SELECT_FULL);
  EXPECT_EQ(i2.select, DB_SELECT_PART);

  // Back to the frames: frame 0 is selected (update 0x102 for the window
  // and the frame, redraw 0x400 for the same), frame 1 is deselected
  // (update 0x102 and redraw 0xFFFFE80 for the window), frame 2 stays.
  Broadcast_Stage stage;
  stage.update_b = [](std::uint64_t mask, void* window, void* object, Region_2D*) {
    updates.push_back({mask, window, object});
  };
  stage.redraw_b = [](std::uint64_t mask, void* window, void* object, Region_2D*) {
    redraws.push_back({mask, window, object});
  };
  Broadcast_Stage_Set(stage);
  updates.clear();
  redraws.clear();
  i0.select = DB_SELECT_FULL;
  i1.select = 0;
  i2.select = 0;
  panel.List_Select_To_DB(panel.list_nb, panel.list_pt);
  EXPECT_TRUE(selected(f0));
  EXPECT_FALSE(selected(f1));
  EXPECT_FALSE(selected(f2));
  const std::vector<Broadcast_Call> want_updates = {{0x102, &w0, f0}, {0x102, &w0, nullptr}};
  const std::vector<Broadcast_Call> want_redraws = {{0x400, &w0, f0}, {0xFFFFE80, &w0, nullptr}};
  EXPECT_EQ(updates, want_updates);
  EXPECT_EQ(redraws, want_redraws);

  // Without a current window nothing is read or written.
  updates.clear();
  redraws.clear();
  world.window_cur = nullptr;
  i0.select = 0;
  i2.select = DB_SELECT_FULL;
  panel.List_Select_To_DB(panel.list_nb, panel.list_pt);
  panel.List_Select_From_DB(panel.list_nb, panel.list_pt);
  EXPECT_TRUE(selected(f0));
  EXPECT_FALSE(selected(f2));
  EXPECT_EQ(i2.select, DB_SELECT_FULL);
  EXPECT_TRUE(updates.empty());
  EXPECT_TRUE(redraws.empty());
  Broadcast_Stage_Set(Broadcast_Stage{});
}

TEST(FilePanel, NoOpenedFileBuildsNoList) {
  coretest::Model_World world;
  Tool_DB_File panel;
  panel.Update(DB_UPDATE_REBUILD);
  EXPECT_EQ(panel.list_nb, 0);
  EXPECT_EQ(panel.list_pt, nullptr);
}

}  // namespace
