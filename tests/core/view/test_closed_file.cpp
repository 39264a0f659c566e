// A file closed while windows show its frames, the rebuild of the tree that
// follows refused: the file list closes the file first, then asks before it
// wipes a tree the user edited, and "Cancel" keeps that tree without the
// closed file's frames. The windows and the pointer are then on no frame,
// never on a freed one, and what reads them next (a layout, a zoom about the
// pointer, a window change) finds nothing left of the file.
#include <gtest/gtest.h>

#include "core/model/class_ids.h"
#include "core/model/database.h"
#include "core/model/flag_words.h"
#include "core/services/file_dialogs.h"
#include "view_world.h"

namespace {

using coretest::Make_List;
using coretest::Make_Record;
using viewtest::View_World;

int Cancel(const char*, const char*, const char*, const char* const*) { return 1; }

// The first frame of `file` below `node` in tree order; NULL when none.
Vorlan_2D* Frame_Of(Vorlan_2D* node, const Vorlan_2D_File* file) {
  for (int i = 0; i < node->Child_Get_Nb(); ++i) {
    Vorlan_2D* c = node->Child_At(i);
    if (c->Class_A_Get() == CLASS_2D_FRAME && static_cast<Vorlan_2D_Frame*>(c)->File == file) return c;
    if (Vorlan_2D* below = Frame_Of(c, file)) return below;
  }
  return nullptr;
}

struct Closed_File : ::testing::Test {
  Closed_File() { saved_query = Database_Query; }
  ~Closed_File() override { Database_Query = saved_query; }
  viewtest::Fake_Timer timer;
  View_World v{3};
  Database_Query_Fct saved_query = nullptr;
};

TEST_F(Closed_File, WindowsAndThePointerOnItsFramesAreLeftOnNone) {
  Vorlan_2D_File* keep = v.world.Open("/data/keep.dcm", Make_List({Make_Record(8, 6, 2)}));
  Vorlan_2D_File* gone = v.world.Open("/data/gone.dcm", Make_List({Make_Record(8, 6, 3)}));
  ASSERT_EQ(Database_2D_Tree_Generate(), 1);
  Vorlan_2D* root = v.Root();
  // The GPU volume's slices below the root, made of the closed file's
  // series: the pipeline's frames name its file.
  auto* slices = new viewtest::Node(CLASS_2D_VOLUME, "slices");
  ASSERT_EQ(root->Child_Add(slices), 1);
  ASSERT_EQ(Class_Frame_Insert(slices, gone, 0, 0, 1), 1);
  Vorlan_2D* kept = Frame_Of(root, keep);
  ASSERT_NE(kept, nullptr);
  ASSERT_NE(Frame_Of(root, gone), nullptr);

  // Windows 0 and 1 show a frame of the closed file, the second a GPU slice;
  // window 2 shows the kept file, and the pointer rests on the closed one.
  const struct Shown {
    const char* what;
    Vorlan_2D** slot;
    Vorlan_2D* frame;
  } on_closed[] = {{"a window on a frame of the file", &v.world.frame_cur[0], Frame_Of(root, gone)},
                   {"a window on a GPU slice of its series", &v.world.frame_cur[1], slices->Child_At(0)},
                   {"the pointer over a frame of the file", &v.world.frame_ovr, Frame_Of(root, gone)}};
  for (const Shown& s : on_closed) *s.slot = s.frame;
  v.world.frame_cur[2] = kept;
  for (int i = 0; i < 3; ++i) v.W(i)->Class_A_Set(WINDOW_MODE_ONE);
  v.mouse_inf = Point_2D(SPACE_PLANE, 1.0f, 1.0f);

  kept->Flag_Set_On(0x50, Window_Code(WINDOW_CODE_NONE), FLAG_EDITED);
  Database_Query = Cancel;
  EXPECT_EQ(Fct_File_Delete("/data/gone.dcm"), 1);
  EXPECT_EQ(Database_2D_Tree_Generate(), 0) << "the edited tree is kept";
  ASSERT_EQ(v.Root(), root);
  EXPECT_EQ(Frame_Of(root, gone), nullptr);
  for (const Shown& s : on_closed) EXPECT_EQ(*s.slot, nullptr) << s.what;
  EXPECT_EQ(v.world.frame_cur[2], kept);

  // What reads them next.
  for (int i = 0; i < 3; ++i) Database_2D_Resize(v.W(i));
  Fct_Change_Scale(v.W(0), 2.0f, 0.0f);
  Fct_Change_Child(v.W(1), kept, nullptr);
  EXPECT_EQ(v.world.frame_cur[1], kept);
  EXPECT_EQ(v.world.frame_cur[0], nullptr);
}

}  // namespace
