// The 3D tree, geometry files and geometry objects.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "../model/model_world.h"
#include "core/geometry/geom_3d.h"
#include "core/geometry/geom_services.h"
#include "core/geometry/iterators_3d.h"
#include "core/model/data_buffer.h"
#include "mesh_fixture.h"
#include "store_3d_world.h"

namespace {

using geomtest::Make_Mesh;

// Makes a node on the heap for the tree to own. The text goes through "%s" so that a percent sign
// in a name is not taken as a format. Without a key the sort key is left as the constructor made
// it.
Vorlan_3D* Node(const char* name, const char* key = nullptr) {
  auto* n = new Vorlan_3D();
  n->Name_Set("%s", name);
  if (key != nullptr) n->Sort_Set("%s", key);
  return n;
}

// Gives each test an empty 3D tree. Files made through Open are deleted at the end, so tests just
// keep plain pointers to them.
class Tree3D : public ::testing::Test {
 protected:
  Tree3D() {
    root = new Vorlan_3D_Root();
    // The counter belongs to no object and so would carry its value over from one test to the
    // next.
    Vorlan_3D_File_Counter_Reset();
  }
  ~Tree3D() override {
    // The root goes first: a geometry that is deleted marks its object as closed in its file, so
    // the files must still exist.
    delete root;
    for (std::uint32_t i = 0; i < file_nb; ++i) delete files[i];
  }

  // A file of `count` single-triangle meshes, listed in $DB_3D_FILE_PT.
  Vorlan_3D_File* Open(const char* path, int count) {
    // The file takes over this array when it accepts it, so nothing here frees it.
    auto** meshes = static_cast<void**>(std::calloc(std::size_t(count), sizeof(void*)));
    // The second corner is raised by i, which makes the meshes of one file differ: mesh 2 has its
    // corner at (1, 0, 2).
    for (int i = 0; i < count; ++i) meshes[i] = Make_Mesh({{{0, 0, 0}, {1, 0, float(i)}, {0, 1, 0}}});
    auto* file = new Vorlan_3D_File(path, count, meshes);
    files[file_nb++] = file;
    return file;
  }

  // The order of the members matters: scene needs the variables of world, and the references below
  // are bound into scene.
  coretest::Model_World world;
  geomtest::Store_3D_World scene{world.vars};
  Vorlan_3D*& root = scene.store.root;
  std::uint32_t& file_nb = scene.store.file_nb;
  Vorlan_3D_File** files = scene.files;
};

TEST_F(Tree3D, ChildIndexWrapsAndRemovalPrunesEmptyGroups) {
  Vorlan_3D* a = Node("a");
  Vorlan_3D* b = Node("b");
  Vorlan_3D* c = Node("c");
  root->Child_Add(a);
  root->Child_Add(b);
  root->Child_Insert(9, c);  // clamped: appended
  // Child numbers wrap at both ends: with three children -1 is the last and 3 is the first again.
  EXPECT_EQ(root->Child_Get_Pt(-1), c);
  EXPECT_EQ(root->Child_Get_Pt(3), a);
  EXPECT_EQ(a->Parent_Get_Pt(), root);
  Vorlan_3D empty;
  // There is no count to wrap by in an empty node, so the answer is null.
  EXPECT_EQ(empty.Child_Get_Pt(0), nullptr);

  Vorlan_3D* leaf = Node("leaf");
  b->Child_Add(leaf);
  // Removing the group's only child deletes the group; the root keeps the others.
  EXPECT_EQ(b->Child_Remove(leaf), leaf);
  EXPECT_EQ(leaf->Parent_Get_Pt(), nullptr);
  EXPECT_EQ(root->Child_Get_Nb(), 2);
  // b is already gone here; its pointer serves merely as a value to look up and must not be
  // followed.
  EXPECT_EQ(root->Child_Get_Id(b), -1);
  delete leaf;

  Vorlan_3D stranger;
  EXPECT_EQ(root->Child_Remove(&stranger), nullptr);
  EXPECT_EQ(root->Child_Get_Nb(), 2);
  // Removal by number hands the node over as well, first a and then c.
  delete root->Child_Remove(0);
  delete root->Child_Remove(0);
  EXPECT_EQ(root->Child_Get_Nb(), 0);  // the root is never pruned
}

TEST_F(Tree3D, SortByKeysThenNamesAsUnsignedBytes) {
  root->Child_Add(Node("x", "b"));
  root->Child_Add(Node("y", "a"));
  root->Child_Add(Node("z", "c"));
  // The byte 0xE9 is 233 unsigned and must sort after "c"; as a signed char it would be negative
  // and come first.
  root->Child_Add(Node("w", "\xE9t\xE9"));
  // A node without a sort key comes before those that have one.
  root->Child_Add(Node("Zed"));
  EXPECT_EQ(root->Sort(0), 1);
  const char* order[] = {"Zed", "y", "x", "z", "w"};
  for (int i = 0; i < 5; ++i) EXPECT_STREQ(root->Child_Get_Pt(i)->Name_Get(), order[i]);
}

TEST_F(Tree3D, UserBuffers) {
  auto* two = new Vorlan_Buffer(2);
  auto* four = new Vorlan_Buffer(4);
  auto* four_locked = new Vorlan_Buffer(4);
  // These 100 bytes are what the cleanup below has to report.
  ASSERT_NE(four->Data_New(100), nullptr);
  four_locked->Lock();
  EXPECT_EQ(root->User_Set(1, two), 1);
  EXPECT_EQ(root->User_Set(2, four), 1);
  EXPECT_EQ(root->User_Set(3, four_locked), 1);
  // Frees the buffers of kind 4 that are not locked, so slot 2 goes while the locked slot 3 and
  // the buffer of kind 2 stay.
  EXPECT_EQ(root->User_Cleanup(4), 100u);
  EXPECT_EQ(root->User_Get_Nb(), 2);
  EXPECT_EQ(root->User_Get(2), nullptr);
  EXPECT_EQ(root->User_Get(3), four_locked);
  // Replacing keeps the table's size and hands the old buffer back.
  auto* other = new Vorlan_Buffer(2);
  EXPECT_EQ(root->User_Set(1, other), 1);
  EXPECT_EQ(root->User_Get_Nb(), 2);
  // User_Set took the old buffer out without deleting it, so the test has to.
  delete two;
  // This one deletes the buffer itself; a second call finds the slot empty and answers 0.
  EXPECT_EQ(root->User_Delete(1), 1);
  EXPECT_EQ(root->User_Delete(1), 0);
}

TEST_F(Tree3D, MutexTimeOutFailsTheOperation) {
  std::uint32_t timeout_s = 0;  // a single try
  world.vars.Add("$COMPUTER_TIMEOUT", &timeout_s);
  // Hand-over between the threads: 1 means the holder has the mutex, 2 tells it to let go. The
  // hold belongs to a thread, so a second one is needed to block the main thread.
  std::atomic<int> stage{0};
  std::thread holder([&] {
    EXPECT_EQ(root->Mutex_Open("holder"), 1);
    stage = 1;
    while (stage.load() != 2) std::this_thread::yield();
    EXPECT_EQ(root->Mutex_Close("holder"), 1);
  });
  while (stage.load() != 1) std::this_thread::yield();
  auto* buffer = new Vorlan_Buffer(1);
  EXPECT_EQ(root->User_Set(5, buffer), 0);  // reported, nothing changed
  EXPECT_EQ(root->User_Get_Nb(), 0);
  EXPECT_EQ(root->Mutex_Close("not held"), 0);  // never releases another thread's hold
  // Must come before the join, because the holder waits for this value and the join would never
  // return.
  stage = 2;
  holder.join();
  // The refused call did not take the buffer, so the same one can be used once the mutex is free.
  EXPECT_EQ(root->User_Set(5, buffer), 1);
}

TEST_F(Tree3D, GeometryNamesColoursAndClosingOnDelete) {
  Vorlan_3D_File* liver = Open("/data/liver.stl", 1);
  Vorlan_3D_File* vessels = Open("/data/vessels.obj", 3);
  EXPECT_EQ(liver->Class_B_Get(), 0);
  EXPECT_EQ(vessels->Class_B_Get(), 1);
  ASSERT_EQ(Class_3D_Geom_Insert(root, liver, 0, 0), 1);
  // The last argument counts from 0 while the name counts from 1, so object 2 becomes "vessels
  // #3". A file with a single object gets no number.
  ASSERT_EQ(Class_3D_Geom_Insert(root, vessels, 0, 2), 1);
  auto* g1 = static_cast<Vorlan_3D_Geom*>(root->Child_Get_Pt(0));
  auto* g2 = static_cast<Vorlan_3D_Geom*>(root->Child_Get_Pt(1));
  EXPECT_STREQ(g1->Name_Get(), "liver");
  EXPECT_STREQ(g2->Name_Get(), "vessels #3");
  EXPECT_EQ(g1->Color_Get(), 0xA0FFFFu);
  EXPECT_EQ(g1->Class_B_Get(), 2);
  EXPECT_NE(g1->Grid, nullptr);
  // Inserting through this function also builds the grid and enters the default drawing function.
  EXPECT_EQ(g1->Draw_Geom[0], &Class_Geom_Draw_Geom);
  EXPECT_EQ(Fct_Geom_Match_Name("vessels #3"), g2);
  // The name is compared with upper and lower case told apart.
  EXPECT_EQ(Fct_Geom_Match_Name("Vessels #3"), nullptr);

  EXPECT_EQ(root->Child_Delete(g2), 1);
  // Deleting the geometry closes its own object in the file; object 0, which no geometry was
  // using, keeps its state.
  EXPECT_EQ(vessels->Object_State[2], FILE_3D_CLOSED);
  EXPECT_EQ(vessels->Object_State[0], 0);
}

TEST_F(Tree3D, LabelColours) {
  std::uint16_t tag_max = 8;
  std::uint16_t red[8] = {}, grn[8] = {}, blu[8] = {};
  red[5] = 0x8000;
  grn[5] = 0x4000;
  blu[5] = 0xFF00;
  world.vars.Add("$TAG_MAX", &tag_max);
  std::uint16_t *red_pt = red, *grn_pt = grn, *blu_pt = blu;  // the variables hold the array pointers
  world.vars.Add("$TAG_RED", &red_pt);
  world.vars.Add("$TAG_GRN", &grn_pt);
  world.vars.Add("$TAG_BLU", &blu_pt);
  Vorlan_3D_File* file = Open("/data/skin.stl", 1);
  file->TAG = 5;
  Vorlan_3D_Geom g(nullptr, file, 0);
  // The tables hold 16 bits a channel and the colour uses the upper 8, with red in the lowest
  // byte: 0x8000, 0x4000 and 0xFF00 give 0xFF4080.
  EXPECT_EQ(g.Color_Get(), 0xFF4080u);
  // Setting the colour of a labelled geometry writes into the tables, so it changes entry 5
  // itself: red takes the low byte 0x33 and stores 0x3300.
  g.Color_Set(std::uint32_t(0x112233));
  EXPECT_EQ(red[5], 0x3300);
  EXPECT_EQ(grn[5], 0x2200);
  EXPECT_EQ(blu[5], 0x1100);
  // Label 200 is past the 8 entries, so entry 7 is read; its red value 0x0100 gives the low byte
  // 0x01.
  g.TAG_Set(200);  // beyond the tables: their last entry
  red[7] = 0x0100;
  EXPECT_EQ(g.Color_Get() & 0xFF, 0x01u);
}

TEST_F(Tree3D, UpdateAResetsNodesFromBasePositions) {
  Vorlan_3D_File* file = Open("/data/one.stl", 1);
  Vorlan_3D_Geom g(nullptr, file, 0);
  Movie_Objs* m = g.Mesh;
  // Moves the current position only; the base of this node stays at x = 1, the second corner made
  // by Open.
  m->node[1].pos.x = 42.0f;
  m->node[1].disp = Vector_4(1.0f, 0.0f, 0.0f, 0.0f);
  EXPECT_EQ(g.Update_A(0x1), 1);
  EXPECT_FLOAT_EQ(m->node[1].pos.x, 42.0f);  // bit 42 clear: nothing
  EXPECT_EQ(g.Update_A(UPDATE_GEOMETRY), 1);
  EXPECT_FLOAT_EQ(m->node[1].pos.x, 1.0f);  // displacements unused
  EXPECT_EQ(m->state, 2u);
  // With the flag set the position is base plus displacement, 1 + 1 = 2. It starts from the base
  // again, so repeated updates do not add up.
  m->flags |= MOVIE_FLAG_DISPLACE;
  EXPECT_EQ(g.Update_A(UPDATE_GEOMETRY), 1);
  EXPECT_FLOAT_EQ(m->node[1].pos.x, 2.0f);

  Vorlan_3D_File gpu("Module Cuda\\volume", 1, nullptr);
  Vorlan_3D_Geom surface(nullptr, &gpu, 0);
  EXPECT_EQ(surface.Mesh, nullptr);
  EXPECT_EQ(surface.Grid, nullptr);
  // Without a mesh there are no nodes to reset, and the update answers 0.
  EXPECT_EQ(surface.Update_A(UPDATE_GEOMETRY), 0);
  EXPECT_EQ(gpu.Object_State[0], 0);
}

TEST_F(Tree3D, BurnInMakesCurrentPositionsTheBase) {
  Vorlan_3D_File* file = Open("/data/relax.stl", 1);
  ASSERT_EQ(Class_3D_Geom_Insert(root, file, 0, 0), 1);
  auto* g = static_cast<Vorlan_3D_Geom*>(root->Child_Get_Pt(0));
  Vorlan_Window window;
  // The selection is stored per window, so the burn-in needs a current window in which the
  // geometry is selected.
  world.windows[0] = &window;
  world.window_nb = 1;
  world.window_cur = &window;
  g->Flag_Set_On(FLAG_MODE_SELF, &window, FLAG_SELECTED);
  Movie_Objs* m = g->Mesh;
  m->flags |= MOVIE_FLAG_DISPLACE;
  m->node[0].disp = Vector_4(0.0f, 0.0f, 3.0f, 0.0f);
  // A pattern that matches nothing is still a success.
  EXPECT_EQ(Fct_Geom_BurnIn("nothing*"), 1);
  EXPECT_FLOAT_EQ(m->node[0].z, 0.0f);  // no match, no change
  EXPECT_EQ(Fct_Geom_BurnIn("rel*"), 1);
  // The base takes the displaced height, 0 + 3. Displacement and flag are then cleared, or the
  // next update would add the 3 a second time.
  EXPECT_FLOAT_EQ(m->node[0].z, 3.0f);
  EXPECT_FLOAT_EQ(m->node[0].disp.z, 0.0f);
  EXPECT_EQ(m->flags & MOVIE_FLAG_DISPLACE, 0u);
}

TEST_F(Tree3D, FileAssignRefusesMoreObjectsThanStates) {
  Vorlan_3D_File* file = Open("/data/two.stl", 2);
  void** bigger = static_cast<void**>(std::calloc(3, sizeof(void*)));
  // The file was made with states for two objects, so three are refused. The array then still
  // belongs to the caller, who frees it below.
  EXPECT_EQ(file->assign(3, bigger), 0);
  EXPECT_EQ(file->Object_Nb, 2);
  std::free(bigger);
  // Match answers 0 for an equal path, like strcmp.
  EXPECT_EQ(file->Match("/data/two.stl"), 0);
  EXPECT_NE(file->Match("/data/three.stl"), 0);
}

}  // namespace
