// The 2D database: adding files, choosing the frame shown, rebuilding with
// and without the user's consent, freeing, and closing a file.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "core/model/broadcast.h"
#include "core/model/class_ids.h"
#include "core/model/database.h"
#include "core/model/database_store.h"
#include "core/model/flag_words.h"
#include "core/model/model_attach.h"
#include "core/model/tree_common.h"
#include "model_world.h"
#include "tests/testkit/capture_sink.h"

// Stands in for the window change of the database view (weakly referenced
// by the database), so the frame chosen for the windows can be seen.
std::vector<Vorlan_2D*>& Shown() {
  static std::vector<Vorlan_2D*> shown;
  return shown;
}
std::vector<Vorlan_Window*>& Shown_In() {
  static std::vector<Vorlan_Window*> windows;
  return windows;
}
void Fct_Change_Child(Vorlan_Window* window, Vorlan_2D* object, Vorlan_2D*) {
  Shown().push_back(object);
  Shown_In().push_back(window);
}

namespace {

using coretest::Make_List;
using coretest::Make_Record;
using coretest::Model_World;

struct Slice_Call {
  int bunch, slice;
};
std::vector<Slice_Call>& Calls() {
  static std::vector<Slice_Call> calls;
  return calls;
}
int Recording_Insert(Vorlan_2D* parent, Vorlan_2D_File* file, std::uint16_t level, int bunch, int slice) {
  Calls().push_back({bunch, slice});
  return coretest::Stub_Series_Insert(parent, file, level, bunch, slice);
}

int query_answer = 1;
int query_count = 0;
int depth_at_query = -1;
int Fake_Query(const char* title, const char*, const char*, const char* const* choices) {
  ++query_count;
  depth_at_query = Access_Depth();
  EXPECT_STREQ(title, "Update DB Confirmation");
  EXPECT_STREQ(choices[0], "Go ahead");
  EXPECT_STREQ(choices[1], "Cancel");
  return query_answer;
}

int Count_Frames(Vorlan_2D* node) {
  if (node == nullptr) return 0;
  if (node->Class_A_Get() == CLASS_2D_FRAME) return 1;
  int n = 0;
  for (int i = 0; i < node->Child_Get_Nb(); ++i) n += Count_Frames(node->Child_At(i));
  return n;
}

class Database2D : public ::testing::Test {
 protected:
  void SetUp() override {
    Calls().clear();
    query_count = 0;
    saved_query_ = Database_Query;
    Database_Query = Fake_Query;
    Broadcast_Reset();
  }
  void TearDown() override { Database_Query = saved_query_; }
  Database_Query_Fct saved_query_ = nullptr;
};

TEST_F(Database2D, RecordHandsEverySliceToTheFirstBuilder) {
  Model_World world;
  world.builders[0] = Recording_Insert;
  Vorlan_2D_File* file = world.Open("/data/cine.dcm", Make_List({Make_Record(2, 2, 3, 4)}));
  ASSERT_EQ(Database_2D_Cleanup(), 1);
  ASSERT_EQ(Database_2D_File_Add(file), 1);
  ASSERT_EQ(Calls().size(), 12u);
  for (int s = 0; s < 12; ++s) EXPECT_EQ(Calls()[s].slice, s);
  EXPECT_EQ(Count_Frames(world.root), 12);
}

TEST_F(Database2D, ClosedRecordAddsNothingButAFrameIsStillShown) {
  Model_World world;
  Vorlan_2D_File* first = world.Open("/data/a.dcm", Make_List({Make_Record(2, 2)}));
  Vorlan_2D_File* second = world.Open("/data/b.dcm", Make_List({Make_Record(2, 2)}));
  second->Record_State[0] = RECORD_CLOSED;
  ASSERT_EQ(Database_2D_Cleanup(), 1);
  ASSERT_EQ(Database_2D_File_Add(first), 1);
  EXPECT_EQ(Database_2D_File_Add(second), 1);
  EXPECT_EQ(Count_Frames(world.root), 1);
}

TEST_F(Database2D, NoFrameAtAllAnswersZero) {
  Model_World world;
  Vorlan_2D_File* file = world.Open("/data/a.dcm", Make_List({Make_Record(2, 2)}));
  file->Record_State[0] = RECORD_CLOSED;
  ASSERT_EQ(Database_2D_Cleanup(), 1);
  EXPECT_EQ(Database_2D_File_Add(file), 0);
}

TEST_F(Database2D, NewestFileIsShownAndSelectedInAllModeWindows) {
  Model_World world;
  Shown().clear();
  Vorlan_Window w0, w1;
  w0.Class_A_Set(WINDOW_MODE_ALL);
  w0.Class_B_Set(0);
  w1.Class_A_Set(WINDOW_MODE_ONE);
  w1.Class_B_Set(1);
  world.windows[0] = &w0;
  world.windows[1] = &w1;
  world.window_nb = 2;
  world.window_cur = &w0;
  Vorlan_2D_File* old_file = world.Open("/data/old.dcm", Make_List({Make_Record(2, 2)}));
  old_file->Time -= 100;
  Vorlan_2D_File* new_file = world.Open("/data/new.dcm", Make_List({Make_Record(2, 2)}));
  ASSERT_EQ(Database_2D_Cleanup(), 1);
  ASSERT_EQ(Database_2D_File_Add(old_file), 1);
  ASSERT_EQ(Database_2D_File_Add(new_file), 1);
  ASSERT_EQ(Shown().size(), 4u);  // two windows, twice
  auto* shown = static_cast<Vorlan_2D_Frame*>(Shown().back());
  EXPECT_EQ(shown->File, new_file);
  EXPECT_NE(world.root->Flag_Get_Bit(0x10, &w0, FLAG_SELECTED), 0u);
  EXPECT_EQ(world.root->Flag_Get_Bit(0x10, &w1, FLAG_SELECTED), 0u);
  EXPECT_NE(world.flag_update & 0x100000702ull, 0u);
  // Every bit of an added file reaches the word.
  constexpr std::uint64_t added = UPDATE_CONTENT | UPDATE_SELECTION_2D | UPDATE_FILES_2D | UPDATE_TREE_2D;
  EXPECT_EQ(world.flag_update & added, added);
}

// The class level of the GPU volume tests: one series node per file, in
// path order, then the frame; a series of its own for the volume.
int Series_By_File_Insert(Vorlan_2D* parent, Vorlan_2D_File* file, std::uint16_t level, int bunch, int slice) {
  Vorlan_2D* node = nullptr;
  for (int i = 0; i < parent->Child_Get_Nb(); ++i) {
    Vorlan_2D* c = parent->Child_At(i);
    if (c->Class_A_Get() == CLASS_2D_SERIES && std::strcmp(c->Sort_Get(), file->Path) == 0) node = c;
  }
  if (node == nullptr) {
    node = new Vorlan_2D();
    node->Class_A_Set(CLASS_2D_SERIES);
    node->Sort_Set("%s", file->Path);
    parent->Child_Add(node);
  }
  return Class_Frame_Insert(node, file, std::uint16_t(level + 1), bunch, slice);
}

// The frame of `file` below `node`, outside the slice volumes; NULL when none.
Vorlan_2D_Frame* Frame_Of(Vorlan_2D* node, const Vorlan_2D_File* file) {
  for (int i = 0; node != nullptr && i < node->Child_Get_Nb(); ++i) {
    Vorlan_2D* c = node->Child_At(i);
    if (c->Class_A_Get() == CLASS_2D_VOLUME) continue;
    if (c->Class_A_Get() == CLASS_2D_FRAME && static_cast<Vorlan_2D_Frame*>(c)->File == file)
      return static_cast<Vorlan_2D_Frame*>(c);
    if (Vorlan_2D_Frame* below = Frame_Of(c, file)) return below;
  }
  return nullptr;
}

enum class Gpu_Change { Add_File, Offset, Close_Other, Close_Volume };

// One way of the test below, in a world of its own.
void Gpu_Volume_Way(Gpu_Change change) {
  Model_World world;
  world.builders[0] = Series_By_File_Insert;
  // The GPU area's handle of the group, as it installs it.
  static Vorlan_2D* cuda_group;
  cuda_group = nullptr;
  Model_Gpu_Hooks gpu;
  gpu.group_slot = [] { return &cuda_group; };
  Model_Gpu_Attach(gpu);
  struct Detach {
    ~Detach() { Model_Gpu_Attach(Model_Gpu_Hooks{}); }
  } detach;
  Vorlan_Window w0, w1, w2, w3;
  const std::uint16_t modes[4] = {WINDOW_MODE_3D, WINDOW_MODE_ONE, WINDOW_MODE_ALL, WINDOW_MODE_ONE};
  Vorlan_Window* windows[4] = {&w0, &w1, &w2, &w3};
  for (int i = 0; i < 4; ++i) {
    windows[i]->Class_A_Set(modes[i]);
    windows[i]->Class_B_Set(std::uint16_t(i));
    world.windows[i] = windows[i];
  }
  world.window_nb = 4;
  world.window_cur = &w0;
  // Listed in path order; the volume's series was read first, the other
  // series later, and the newest file last. Paths put them the other way.
  Vorlan_2D_File* newest = world.Open("/data/a_newest.dcm", Make_List({Make_Record(2, 2)}));
  Vorlan_2D_File* other = world.Open("/data/b_other.dcm", Make_List({Make_Record(2, 2)}));
  Vorlan_2D_File* volume = world.Open("/data/c_volume.dcm", Make_List({Make_Record(2, 2)}));
  volume->Time -= 100;
  other->Time -= 50;
  ASSERT_EQ(Database_2D_Cleanup(), 1);
  ASSERT_EQ(Database_2D_File_Add(volume), 1);
  ASSERT_EQ(Database_2D_File_Add(other), 1);
  if (change != Gpu_Change::Add_File) {
    ASSERT_EQ(Database_2D_File_Add(newest), 1);
  }
  cuda_group = Frame_Of(world.root, volume)->Parent_Get_Pt();
  auto* slices = new Vorlan_2D();
  slices->Class_A_Set(CLASS_2D_VOLUME);
  ASSERT_EQ(world.root->Child_Add(slices), 1);
  ASSERT_EQ(Class_Frame_Insert(slices, volume, 0, 0, 0), 1);
  Vorlan_2D* gpu_slice = slices->Child_At(0);
  // Window 1 shows the GPU slice, window 2 a slice of a series, window 3
  // the GPU slice in its tree.
  world.frame_cur[1] = gpu_slice;
  world.frame_cur[2] = Frame_Of(world.root, other);
  world.frame_cur[3] = gpu_slice;
  w3.Class_A_Set(WINDOW_MODE_ALL);
  // Window 1's path, as a window change leaves it: a window in one-frame
  // mode shows its frame only while the root is on its current path.
  gpu_slice->Flag_Set_On(FLAG_MODE_SELF | FLAG_MODE_PARENTS, &w1, FLAG_CURRENT | FLAG_SELECTED);
  Shown().clear();
  Shown_In().clear();
  Vorlan_2D* const group_before = cuda_group;

  switch (change) {
    case Gpu_Change::Add_File:
      ASSERT_EQ(Database_2D_File_Add(newest), 1);
      break;
    case Gpu_Change::Offset:
      other->Record_Shift[0] = 2.5f;
      ASSERT_EQ(Database_2D_Tree_Generate(), 1);
      break;
    case Gpu_Change::Close_Other:
    case Gpu_Change::Close_Volume: {
      const char* path = change == Gpu_Change::Close_Other ? "/data/b_other.dcm" : "/data/c_volume.dcm";
      ASSERT_EQ(Files_Close_Path(world.file_nb, world.files, path), 1);
      ASSERT_EQ(Database_2D_Tree_Generate(), 1);
      break;
    }
  }

  // The windows each change showed a frame to, the last frame each got.
  std::map<Vorlan_Window*, Vorlan_2D*> last;
  bool volume_shown_in_3d = false;
  for (std::size_t k = 0; k < Shown().size(); ++k) {
    last[Shown_In()[k]] = Shown()[k];
    if (Shown_In()[k] == &w0 && static_cast<Vorlan_2D_Frame*>(Shown()[k])->File == volume) volume_shown_in_3d = true;
  }
  for (Vorlan_Window* w : {&w0, &w2}) {
    ASSERT_EQ(last.count(w), 1u) << "window " << w->Class_B_Get();
    EXPECT_EQ(static_cast<Vorlan_2D_Frame*>(last[w])->File, newest) << "window " << w->Class_B_Get();
  }
  if (change == Gpu_Change::Close_Volume) {
    // The volume's series went: its slices with it, and every window shows
    // the newest file; the group names nothing.
    EXPECT_EQ(world.frame_cur[1], nullptr);
    EXPECT_EQ(last.count(&w1), 1u);
    EXPECT_EQ(last.count(&w3), 1u);
    EXPECT_EQ(cuda_group, nullptr);
    return;
  }
  EXPECT_EQ(last.count(&w1), 0u) << "a window on the GPU volume was shown another frame";
  EXPECT_EQ(last.count(&w3), 0u) << "a window on the GPU volume was shown another frame";
  EXPECT_EQ(world.frame_cur[3], gpu_slice);
  // Read only once they are known to be in the tree.
  ASSERT_EQ(world.frame_cur[1], gpu_slice);
  ASSERT_GE(world.root->Child_Get_Id(slices), 0) << "the slice volume was freed with the old tree";
  EXPECT_GE(slices->Child_Get_Id(gpu_slice), 0);
  if (change == Gpu_Change::Add_File) {
    EXPECT_EQ(cuda_group, group_before);
    return;
  }
  // The window's path goes on through the new root.
  EXPECT_EQ(world.root->Flag_Get_Bit(0x10, &w1, FLAG_CURRENT | FLAG_SELECTED), FLAG_CURRENT | FLAG_SELECTED);
  EXPECT_NE(gpu_slice->Flag_Get_Bit(0x10, &w1, FLAG_CURRENT), 0u);
  EXPECT_TRUE(volume_shown_in_3d) << "the rebuild never showed the volume's series to the 3D window";
  EXPECT_EQ(cuda_group, Frame_Of(world.root, volume)->Parent_Get_Pt()) << "the group names a node of the freed tree";
}

// A window showing a slice of the GPU volume (a frame of the slice volumes
// the pipeline keeps below the root) keeps it, in whatever mode, whatever
// happens to the files: a file added, the tree rebuilt after an offset
// ("read: offset") or after the file list closed another series. The other
// windows show the newest file; the 3D window is shown the volume's series
// again as it was when read (the GPU volume is the series it selects first),
// and the GPU volume's group follows its series into the rebuilt tree. Only
// when the volume's own series goes do its slices go with it.
TEST_F(Database2D, WindowsShowingTheGpuVolumeKeepTheirSliceWhenAFileIsAdded) {
  const struct Way {
    const char* name;
    Gpu_Change change;
  } ways[] = {{"a file added", Gpu_Change::Add_File},
              {"read: offset on another series", Gpu_Change::Offset},
              {"the file list closes another series", Gpu_Change::Close_Other},
              {"the file list closes the volume's series", Gpu_Change::Close_Volume}};
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    Gpu_Volume_Way(way.change);
  }
}

TEST_F(Database2D, FilesOfTheSameSecondShowTheFirstFrameInTreeOrder) {
  Model_World world;
  world.window_nb = 1;
  Vorlan_Window w0;
  world.windows[0] = &w0;
  Vorlan_2D_File* first = world.Open("/data/a.dcm", Make_List({Make_Record(2, 2)}));
  Vorlan_2D_File* second = world.Open("/data/b.dcm", Make_List({Make_Record(2, 2)}));
  second->Time = first->Time;
  ASSERT_EQ(Database_2D_Cleanup(), 1);
  ASSERT_EQ(Database_2D_File_Add(first), 1);
  Shown().clear();
  ASSERT_EQ(Database_2D_File_Add(second), 1);
  ASSERT_EQ(Shown().size(), 1u);
  EXPECT_EQ(static_cast<Vorlan_2D_Frame*>(Shown()[0])->File, first);
}

// The frame the windows get, found the long way: every frame in tree order
// (locked nodes passed by with what is below them), the first of the files
// opened last; none when no file has an opening time.
Vorlan_2D* Newest_By_Full_Walk(Vorlan_2D* node, std::int64_t* newest) {
  Vorlan_2D* chosen = nullptr;
  for (int i = 0; i < node->Child_Get_Nb(); ++i) {
    Vorlan_2D* c = node->Child_At(i);
    if (c->Lock_Get() != 0) continue;
    if (c->Class_A_Get() != CLASS_2D_FRAME) {
      if (Vorlan_2D* below = Newest_By_Full_Walk(c, newest)) chosen = below;
      continue;
    }
    const Vorlan_2D_File* file = static_cast<Vorlan_2D_Frame*>(c)->File;
    const std::int64_t time = file != nullptr ? file->Time : 0;
    if (time > *newest) {
      *newest = time;
      chosen = c;
    }
  }
  return chosen;
}

void Open_Locks(Vorlan_2D* node) {
  if (node->Lock_Get() != 0) node->Lock_Open("test");
  for (int i = 0; i < node->Child_Get_Nb(); ++i) Open_Locks(node->Child_At(i));
}

TEST_F(Database2D, FrameShownIsTheFullWalksAfterEveryFile) {
  // Files of several series at random depths, opened in the same second,
  // later, earlier, in the future or never; between the files, frames and
  // series are locked and unlocked, files closed (the newest too), and the
  // time of a file already in the tree moves back or ahead. After every
  // file the frame shown is the one a walk of the whole tree chooses.
  constexpr int kSteps = 40;
  for (unsigned seed = 1; seed <= 24; ++seed) {
    Model_World world;
    Vorlan_Window w0;
    world.windows[0] = &w0;
    world.window_nb = 1;
    ASSERT_EQ(Database_2D_Cleanup(), 1);
    unsigned state = seed;
    const auto draw = [&state](int n) {
      state = state * 1103515245u + 12345u;
      return static_cast<int>((state >> 16) % static_cast<unsigned>(n));
    };
    std::vector<Vorlan_2D_File*> open;  // closed here, not by the world
    Vorlan_2D_File* moved = nullptr;
    const std::int64_t now = 1700000000;
    for (int step = 0; step < kSteps; ++step) {
      switch (draw(6)) {
        case 0:  // lock or unlock a node below a series, or a series
          if (world.root->Child_Get_Nb() > 0) {
            Vorlan_2D* series = world.root->Child_At(draw(world.root->Child_Get_Nb()));
            Vorlan_2D* node = draw(3) == 0 || series->Child_Get_Nb() == 0
                                  ? series
                                  : series->Child_At(draw(series->Child_Get_Nb()));
            if (node->Lock_Get() != 0) node->Lock_Open("test");
            else node->Lock_Lock("test");
          }
          break;
        case 1:  // close an open file, the newest one at times
          if (!open.empty()) {
            // Closing walks the frames as every walk does, past locked
            // nodes: their frames would stay behind the closed file.
            Open_Locks(world.root);
            const std::size_t k = draw(2) == 0 ? open.size() - 1 : std::size_t(draw(int(open.size())));
            if (open[k] == moved) moved = nullptr;
            delete open[k];
            open.erase(open.begin() + std::ptrdiff_t(k));
          }
          break;
        case 2:  // a file's time changes under the tree
          if (moved != nullptr) moved->Time = now + draw(8) - 3;
          break;
        default:
          break;
      }
      std::vector<Kest_Image*> records;
      const int record_nb = 1 + draw(3);
      for (int b = 0; b < record_nb; ++b) {
        Kest_Image* r = Make_Record(2, 2, 1 + draw(3));
        const float depth = static_cast<float>(draw(20)) * 0.5f;
        r->g1.matrix[3][2] = depth;
        r->g1.matrix_inv[3][2] = -depth;
        records.push_back(r);
      }
      Kest_Image** list = Make_List({records[0], record_nb > 1 ? records[1] : nullptr,
                                     record_nb > 2 ? records[2] : nullptr});
      char path[32];
      std::snprintf(path, sizeof path, "/data/f%d.dcm", step);
      auto* file = new Vorlan_2D_File(path, list);
      static constexpr int kTimes[] = {0, 0, 0, 1, 1, -1, -5, 9, -now};
      file->Time = now + kTimes[draw(9)];
      open.push_back(file);
      if (moved == nullptr && draw(4) == 0) moved = file;
      Shown().clear();
      const int added = Database_2D_File_Add(file);
      std::int64_t newest = 0;
      Vorlan_2D* expected = Newest_By_Full_Walk(world.root, &newest);
      ASSERT_EQ(added, expected != nullptr ? 1 : 0) << "seed " << seed << ", step " << step;
      if (expected == nullptr) continue;
      ASSERT_EQ(Shown().size(), 1u);
      ASSERT_EQ(Shown()[0], expected) << "seed " << seed << ", step " << step;
    }
    for (Vorlan_2D_File* file : open) delete file;
  }
}

// Every node's children, by node.
using Child_Orders = std::map<Vorlan_2D*, std::vector<Vorlan_2D*>>;
void Note_Orders(Vorlan_2D* node, Child_Orders& orders) {
  std::vector<Vorlan_2D*>& children = orders[node];
  for (int i = 0; i < node->Child_Get_Nb(); ++i) {
    children.push_back(node->Child_At(i));
    Note_Orders(node->Child_At(i), orders);
  }
}

TEST_F(Database2D, FilesOfSeveralSeriesInterleavedSortAsTheExchangeSort) {
  // Each file adds slices to three series, at depths that interleave with
  // the earlier files' and sometimes tie with them: after every file, every
  // node's children are where the exchange sort puts the order they had
  // with the new ones behind, in the order they were made.
  for (const int places : {1000, 3}) {
    Model_World world;
    ASSERT_EQ(Database_2D_Cleanup(), 1);
    unsigned seed = static_cast<unsigned>(places);
    const auto draw = [&seed](int n) {
      seed = seed * 1103515245u + 12345u;
      return static_cast<int>((seed >> 16) % static_cast<unsigned>(n));
    };
    for (int f = 0; f < 8; ++f) {
      std::vector<Kest_Image*> records;
      for (int b = 0; b < 3; ++b) {
        Kest_Image* r = Make_Record(2, 2, 1 + draw(4));
        const float depth = static_cast<float>(draw(places)) * 0.5f;
        r->g1.matrix[3][2] = depth;
        r->g1.matrix_inv[3][2] = -depth;
        records.push_back(r);
      }
      char path[32];
      std::snprintf(path, sizeof path, "/data/f%d.dcm", f);
      Vorlan_2D_File* file = world.Open(path, Make_List({records[0], records[1], records[2]}));
      Child_Orders before;
      Note_Orders(world.root, before);
      ASSERT_EQ(Database_2D_File_Add(file), 1);
      Child_Orders after;
      Note_Orders(world.root, after);
      for (auto& [node, children] : after) {
        std::vector<Vorlan_2D*> expected = before[node];
        std::vector<Vorlan_2D*> added;
        for (Vorlan_2D* c : children)
          if (std::find(expected.begin(), expected.end(), c) == expected.end()) added.push_back(c);
        std::sort(added.begin(), added.end(), [](Vorlan_2D* a, Vorlan_2D* b) { return a->Index_Get() < b->Index_Get(); });
        expected.insert(expected.end(), added.begin(), added.end());
        Tree_Exchange_Sort(expected.data(), static_cast<int>(expected.size()));
        ASSERT_EQ(children, expected) << places << " places, file " << f << ", node " << node->Name_Get();
      }
    }
  }
}

TEST_F(Database2D, RefusedRebuildLeavesTheTreeUntouched) {
  Model_World world;
  world.Open("/data/a.dcm", Make_List({Make_Record(2, 2, 2, 1)}));
  ASSERT_EQ(Database_2D_Tree_Generate(), 1);
  Vorlan_2D* root = world.root;
  ASSERT_EQ(Count_Frames(root), 2);
  Vorlan_2D* frame = root->Child_At(0)->Child_At(0);
  frame->Flag_Set_On(0x50, Window_Code(WINDOW_CODE_NONE), FLAG_EDITED);
  world.frame_cur[0] = frame;
  world.window_nb = 1;

  query_answer = 1;  // Cancel
  EXPECT_EQ(Database_2D_Tree_Generate(), 0);
  EXPECT_EQ(query_count, 1);
  EXPECT_EQ(depth_at_query, 0) << "no region held while the dialog waits";
  EXPECT_EQ(world.root, root);
  EXPECT_EQ(Count_Frames(root), 2);
  EXPECT_EQ(world.frame_cur[0], frame);
  EXPECT_EQ(Access_Depth(), 0);
  const Broadcast_State state = Broadcast_State_Get();
  EXPECT_EQ(state.update_hold, 0);
  EXPECT_EQ(state.redraw_hold, 0);

  query_answer = -1;  // the dialog could not be shown: the edits stay too
  EXPECT_EQ(Database_2D_Tree_Generate(), 0);
  EXPECT_EQ(world.root, root);

  query_answer = 0;  // Go ahead
  EXPECT_EQ(Database_2D_Tree_Generate(), 1);
  EXPECT_EQ(world.root->Flag_Get_Bit(0x10, Window_Code(WINDOW_CODE_NONE), FLAG_EDITED), 0u);  // a fresh root
  EXPECT_EQ(world.frame_cur[0], nullptr);
  EXPECT_EQ(Count_Frames(world.root), 2);
}

TEST_F(Database2D, FreeKeepsOnlyThreeUpdateBits) {
  Model_World world;
  ASSERT_EQ(Database_2D_Cleanup(), 1);
  world.flag_update = ~0ull;
  world.flag_redraw = 0xFF;
  Database_2D_Free();
  EXPECT_EQ(world.root, nullptr);
  EXPECT_EQ(world.flag_update, 0x10202ull);
  EXPECT_EQ(world.flag_redraw, 0u);
}

TEST_F(Database2D, EmptyTreeDumpSaysSo) {
  Model_World world;
  testkit::Capture_Sink sink;
  ASSERT_EQ(Database_2D_Cleanup(), 1);
  Database_2D_Stool(4);
  EXPECT_TRUE(sink.contains(4, "Database 2D is empty"));
}

// Nodes that note each update pass they receive.
std::vector<std::string>& Visits() {
  static std::vector<std::string> visits;
  return visits;
}
class Noting_Node : public Vorlan_2D_Root {
 public:
  explicit Noting_Node(const char* name) { Name_Set("%s", name); }
  int Update_A(std::uint64_t) override {
    Visits().push_back(std::string("A:") + Name_Get());
    return 1;
  }
  int Update_B(std::uint64_t) override {
    Visits().push_back(std::string("B:") + Name_Get());
    return 1;
  }
};

TEST_F(Database2D, UpdatePassesVisitTheSubtreeInPreOrder) {
  Model_World world;
  auto* root = new Noting_Node("r");
  auto* a = new Noting_Node("a");
  auto* b = new Noting_Node("b");
  root->Child_Add(a);
  root->Child_Add(b);
  a->Child_Add(new Noting_Node("a1"));
  a->Child_Add(new Noting_Node("a2"));
  world.root = root;
  Visits().clear();
  Database_2D_Update_A(0x1, nullptr);
  EXPECT_EQ(Visits(), (std::vector<std::string>{"A:r", "A:a", "A:a1", "A:a2", "A:b"}));
  Visits().clear();
  Database_2D_Update_B(0x1, a);
  EXPECT_EQ(Visits(), (std::vector<std::string>{"B:a", "B:a1", "B:a2"}));
  Database_2D_Free();
  Visits().clear();
  Database_2D_Update_A(0x1, nullptr);
  EXPECT_TRUE(Visits().empty());
}

// Closing a file removes its frames even when its name equals its path
// (no folder, no extension): a frame left behind would show a freed record.
TEST_F(Database2D, ClosingAFileRemovesItsFrames) {
  for (const char* path : {"/data/scan.dcm", "scan"}) {
    Model_World world;
    world.Open("/data/keep.dcm", Make_List({Make_Record(2, 2)}));
    Vorlan_2D_File* gone = world.Open(path, Make_List({Make_Record(2, 2, 3, 1)}));
    ASSERT_EQ(Database_2D_Tree_Generate(), 1);
    ASSERT_EQ(Count_Frames(world.root), 4);
    world.files[1] = nullptr;
    world.file_nb = 1;
    delete gone;
    EXPECT_EQ(Count_Frames(world.root), 1) << path;
  }
}

// Frames below a node a worker holds locked are passed by the closing walk:
// they stay, but keep their records and no longer name the closed file
// (before, they showed freed records and a freed file).
TEST_F(Database2D, ClosingAFileWhoseFramesAreLockedKeepsTheirRecords) {
  std::vector<Kest_Image*> kept;
  {
    Model_World world;
    testkit::Capture_Sink sink;
    world.Open("/data/keep.dcm", Make_List({Make_Record(2, 2)}));
    Vorlan_2D_File* gone = world.Open("/data/scan.dcm", Make_List({Make_Record(2, 2, 3, 1)}));
    ASSERT_EQ(Database_2D_Tree_Generate(), 1);
    Vorlan_2D* held = nullptr;
    std::vector<Vorlan_2D*> stack{world.root};
    while (!stack.empty() && held == nullptr) {
      Vorlan_2D* node = stack.back();
      stack.pop_back();
      for (int i = 0; i < node->Child_Get_Nb(); ++i) {
        Vorlan_2D* c = node->Child_At(i);
        if (c->Class_A_Get() == CLASS_2D_FRAME && static_cast<Vorlan_2D_Frame*>(c)->File == gone) held = node;
        stack.push_back(c);
      }
    }
    ASSERT_NE(held, nullptr);
    ASSERT_EQ(held->Lock_Lock("worker"), 1);
    world.files[1] = nullptr;
    world.file_nb = 1;
    delete gone;
    EXPECT_TRUE(sink.contains(2, "could not be removed; its records are kept"));
    int left = 0;
    for (int i = 0; i < held->Child_Get_Nb(); ++i) {
      auto* frame = static_cast<Vorlan_2D_Frame*>(held->Child_At(i));
      if (frame->Class_A_Get() != CLASS_2D_FRAME || frame->File != nullptr) continue;
      ++left;
      ASSERT_NE(frame->Image, nullptr);
      EXPECT_EQ(frame->Image->res_x, 2);  // still a live record
      if (std::find(kept.begin(), kept.end(), frame->Image) == kept.end()) kept.push_back(frame->Image);
    }
    EXPECT_EQ(left, 3);  // the three slices of the one record
    EXPECT_EQ(kept.size(), 1u);
    held->Lock_Open("worker");
    // A later file's add walks every frame, those left behind too.
    EXPECT_EQ(Database_2D_File_Add(world.Open("/data/next.dcm", Make_List({Make_Record(2, 2)}))), 1);
  }
  for (Kest_Image* r : kept) Kest_Image_Header_Free(nullptr, r);
}

// A worker walks the frames inside the region while the GUI thread closes a
// file: the walk never meets a frame of the closed file half deleted.
TEST_F(Database2D, ClosingWhileAnotherThreadWalks) {
  Model_World world;
  world.Open("/data/keep.dcm", Make_List({Make_Record(4, 4, 4, 1)}));
  Vorlan_2D_File* gone = world.Open("/data/gone.dcm", Make_List({Make_Record(4, 4, 8, 1)}));
  ASSERT_EQ(Database_2D_Tree_Generate(), 1);
  std::atomic<bool> stop{false};
  std::atomic<int> walks{0};
  std::thread walker([&] {
    while (!stop.load()) {
      Access_Guard region("walker");
      if (!region) continue;
      const std::uint16_t slot = Iterator_Init("walker", nullptr);
      if (slot == 0) continue;
      while (Vorlan_2D* node = Iterator_Class_2D(slot, CLASS_2D_FRAME, nullptr, 0)) {
        auto* frame = static_cast<Vorlan_2D_Frame*>(node);
        ASSERT_NE(frame->Image, nullptr);
        (void)frame->Image->res_x;
      }
      Iterator_End(slot);
      walks.fetch_add(1);
    }
  });
  while (walks.load() < 3) std::this_thread::yield();
  world.files[1] = nullptr;
  world.file_nb = 1;
  delete gone;
  const int after = walks.load();
  while (walks.load() < after + 3) std::this_thread::yield();
  stop = true;
  walker.join();
  EXPECT_EQ(Count_Frames(world.root), 4);
}

}  // namespace
