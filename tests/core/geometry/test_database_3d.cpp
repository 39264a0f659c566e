// The 3D database: adding a geometry file, rebuilding from the geometry
// files then the label files, the links into the 2D tree cut before it
// goes, refusing to wipe edits, the dump and the update walk.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "../model/model_world.h"
#include "core/geometry/database_3d.h"
#include "core/geometry/geom_3d.h"
#include "core/geometry/geom_services.h"
#include "core/model/broadcast.h"
#include "core/model/change_words.h"
#include "core/model/database.h"
#include "mesh_fixture.h"
#include "store_3d_world.h"
#include "tests/testkit/capture_sink.h"

namespace {

using geomtest::Make_Mesh;

int Cancel_Query(const char*, const char*, const char*, const char* const*) { return 1; }

std::vector<const Vorlan_3D*>& Walked() {
  static std::vector<const Vorlan_3D*> walked;
  return walked;
}
class Counting_Node : public Vorlan_3D {
 public:
  int Update_A(std::uint64_t) override {
    Walked().push_back(this);
    return 1;
  }
};

class Database3D : public ::testing::Test {
 protected:
  Database3D() {
    Vorlan_3D_File_Counter_Reset();
    Broadcast_Reset();
  }
  ~Database3D() override {
    Database_3D_Free();
    (void)Model_3D_Store().Tags_Take();  // the files are the test's
    for (Vorlan_3D_File* file : owned) delete file;
  }

  // A file of `count` single-triangle meshes.
  Vorlan_3D_File* Make(const char* path, int count) {
    auto** meshes = static_cast<void**>(std::calloc(std::size_t(count), sizeof(void*)));
    for (int i = 0; i < count; ++i) meshes[i] = Make_Mesh({{{0, 0, 0}, {1, 0, float(i)}, {0, 1, 0}}});
    auto* file = new Vorlan_3D_File(path, count, meshes);
    owned.push_back(file);
    return file;
  }
  const Vorlan_3D_Geom* Geom(int i) { return dynamic_cast<const Vorlan_3D_Geom*>(root->Child_At(i)); }

  coretest::Model_World world;
  geomtest::Store_3D_World scene{world.vars};
  std::vector<Vorlan_3D_File*> owned;
  Vorlan_3D*& root = scene.store.root;
  std::uint32_t& file_nb = scene.store.file_nb;
  Vorlan_3D_File** files = scene.files;
  std::uint32_t& index = scene.store.index;
};

TEST_F(Database3D, FileWithTwoMeshesGivesTwoGeometriesUnderTheRoot) {
  Vorlan_3D_File* file = Make("/data/pair.stl", 2);
  ASSERT_EQ(Database_3D_Cleanup(), 1);
  ASSERT_NE(root, nullptr);
  world.flag_update = 0;
  ASSERT_EQ(Database_3D_File_Add(file), 1);
  ASSERT_EQ(root->Child_Get_Nb(), 2);
  for (int i = 0; i < 2; ++i) {
    ASSERT_NE(Geom(i), nullptr);
    EXPECT_EQ(Geom(i)->File, file);
    EXPECT_EQ(Geom(i)->Object_Index, i);
  }
  const Update_Word raised{world.flag_update};
  EXPECT_EQ(raised & (UPDATE_SELECTION_3D | UPDATE_TREE_3D | UPDATE_GEOMETRY),
            UPDATE_SELECTION_3D | UPDATE_TREE_3D | UPDATE_GEOMETRY);
  EXPECT_FALSE(raised.Meets(UPDATE_2D)) << "a 3D file changes no 2D selection";

  // Closed objects and closed files are left out.
  file->Object_State[0] |= FILE_3D_CLOSED;
  ASSERT_EQ(Database_3D_Cleanup(), 1);
  ASSERT_EQ(Database_3D_File_Add(file), 1);
  ASSERT_EQ(root->Child_Get_Nb(), 1);
  EXPECT_EQ(Geom(0)->Object_Index, 1);
  file->State |= FILE_3D_CLOSED;
  EXPECT_EQ(Database_3D_File_Add(file), 0);
  testkit::Capture_Sink sink;
  EXPECT_EQ(Database_3D_File_Add(nullptr), 0);
  EXPECT_TRUE(sink.contains(Level_Warning, "Invalid 3D file pointer in Database_3D_File_Add"));
}

TEST_F(Database3D, RebuildTakesTheGeometryFilesThenTheLabelFiles) {
  Vorlan_3D_File* const label_file = Make("/data/labels.mov", 2);
  ASSERT_EQ(Model_3D_Store().Tag_Append(label_file, "tags"), 1);
  files[file_nb++] = Make("/data/skin.stl", 1);
  files[file_nb++] = Make("/data/closed.stl", 1);
  files[1]->State |= FILE_3D_CLOSED;
  files[file_nb++] = nullptr;
  index = 7;
  ASSERT_EQ(Database_3D_Tree_Generate(), 1);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(index, 0u);
  ASSERT_EQ(root->Child_Get_Nb(), 3);
  EXPECT_EQ(Geom(0)->File, files[0]);
  EXPECT_EQ(Geom(1)->File, label_file);
  EXPECT_EQ(Geom(2)->File, label_file);
  EXPECT_EQ(world.flag_update & 0x40040000404ull, 0x40040000404ull);
  EXPECT_EQ(Update_Word{world.flag_update} & UPDATE_SELECTION_3D, UPDATE_SELECTION_3D);
  EXPECT_FALSE(Update_Word{world.flag_update}.Meets(UPDATE_2D));
}

// The 2D tree is about to go: neither the geometries nor the GPU surface's
// file keep naming its group, so a geometry made from the file before the
// load ties it to the group made again names none.
TEST_F(Database3D, CuttingThe2DLinksLeavesTheSurfaceFileNamingNoGroup) {
  Vorlan_3D_File* const surface = Make("Module Cuda\\demo", 1);
  alignas(Vorlan_2D) static unsigned char group[sizeof(Vorlan_2D)];  // only its address is kept
  static int record = 0;
  surface->Link_2D = reinterpret_cast<Vorlan_2D*>(group);
  surface->Source_Record = &record;
  ASSERT_EQ(Model_3D_Store().Tag_Append(surface, "tags"), 1);
  ASSERT_EQ(Database_3D_Tree_Generate(), 1);
  ASSERT_EQ(Geom(0)->Link_2D, surface->Link_2D);
  Geom_Links_2D_Cut();
  EXPECT_EQ(Geom(0)->Link_2D, nullptr);
  EXPECT_EQ(surface->Link_2D, nullptr);
  EXPECT_EQ(surface->Source_Record, nullptr);
  ASSERT_EQ(Database_3D_Tree_Generate(), 1);
  EXPECT_EQ(Geom(0)->Link_2D, nullptr);
}

// Whatever storage the $DB_3D_* names lead to, the database builds from the
// store, keeps its root there, closes deleted geometries in the store's
// lists and leaves the other storage alone: the store is the only owner.
TEST_F(Database3D, TheStoreIsTheOnlyStorageTheDatabaseUses) {
  Vorlan_3D* decoy_root = nullptr;
  Vorlan_3D_File* decoy_file = Make("/data/decoy.stl", 1);
  Vorlan_3D_File* decoy_files[1] = {decoy_file};
  Vorlan_3D_File** decoy_pt = decoy_files;
  std::uint32_t decoy_nb = 1;
  Class_3D_Insert_Fct decoy_builders[1] = {nullptr};
  Class_3D_Insert_Fct* decoy_tree = decoy_builders;
  world.vars.Add("$DB_3D_ROOT_PT", &decoy_root);
  world.vars.Add("$DB_3D_TREE_PT", &decoy_tree);
  world.vars.Add("$DB_3D_FILE_NB", &decoy_nb);
  world.vars.Add("$DB_3D_FILE_PT", &decoy_pt);
  files[file_nb++] = Make("/data/skin.stl", 2);

  ASSERT_EQ(Database_3D_Tree_Generate(), 1);
  EXPECT_EQ(decoy_root, nullptr);
  ASSERT_NE(root, nullptr);
  ASSERT_EQ(root->Child_Get_Nb(), 2);
  EXPECT_EQ(Geom(0)->File, files[0]);
  EXPECT_EQ(Geom(1)->File, files[0]);

  // Deleting a geometry closes its object in the store's list.
  Vorlan_3D* first = root->Child_At(0);
  ASSERT_EQ(root->Child_Delete(first), 1);
  EXPECT_NE(files[0]->Object_State[0] & FILE_3D_CLOSED, 0);
  EXPECT_EQ(decoy_file->Object_State[0] & FILE_3D_CLOSED, 0);

  // The rebuild reads the same store: the closed object stays out.
  ASSERT_EQ(Database_3D_Tree_Generate(), 1);
  EXPECT_EQ(root->Child_Get_Nb(), 1);
  EXPECT_EQ(decoy_root, nullptr);
  EXPECT_EQ(decoy_nb, 1u);
  EXPECT_EQ(decoy_files[0], decoy_file);
}

TEST_F(Database3D, EditedTreeIsKeptWhenTheWipeIsRefused) {
  files[file_nb++] = Make("/data/skin.stl", 1);
  ASSERT_EQ(Database_3D_Tree_Generate(), 1);
  Vorlan_3D* before = root;
  root->Flag_Set_On(0x10, Window_Code(WINDOW_CODE_NONE), FLAG_EDITED);
  const Database_Query_Fct saved = Database_Query;
  Database_Query = Cancel_Query;
  EXPECT_EQ(Database_3D_Tree_Generate(), 0);
  EXPECT_EQ(Database_3D_Cleanup(), 0);
  Database_Query = saved;
  EXPECT_EQ(root, before);
  EXPECT_EQ(root->Child_Get_Nb(), 1);
}

TEST_F(Database3D, DumpOfAnEmptyOrMissingTree) {
  testkit::Capture_Sink sink;
  Database_3D_Stool(Level_Report);
  EXPECT_TRUE(sink.contains(Level_Report, "Database 3D is empty"));
  ASSERT_EQ(Database_3D_Cleanup(), 1);
  sink.clear();
  Database_3D_Stool(Level_Report);
  EXPECT_TRUE(sink.contains(Level_Report, "Database 3D is empty"));
  Database_3D_Update_A(1, nullptr);  // nothing under the root: no walk, no crash
}

TEST_F(Database3D, UpdateWalkIsPreOrder) {
  ASSERT_EQ(Database_3D_Cleanup(), 1);
  auto* group = new Counting_Node();
  auto* leaf = new Counting_Node();
  auto* second = new Counting_Node();
  ASSERT_EQ(group->Child_Add(leaf), 1);
  ASSERT_EQ(root->Child_Add(group), 1);
  ASSERT_EQ(root->Child_Add(second), 1);
  Walked().clear();
  Database_3D_Update_A(1, nullptr);
  EXPECT_EQ(Walked(), (std::vector<const Vorlan_3D*>{group, leaf, second}));
  Walked().clear();
  Database_3D_Update_A(1, group);
  EXPECT_EQ(Walked(), (std::vector<const Vorlan_3D*>{group, leaf}));
}

}  // namespace
