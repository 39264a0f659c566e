// The 1D and 3D database modules: their start-up levels, the shared
// sub-commands, and the 3D surface commands.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/geometry/database_3d.h"
#include "core/geometry/tree_3d.h"
#include "core/model/database.h"
#include "core/model/tree_1d.h"
#include "tests/core/geometry/mesh_fixture.h"
#include "tests/plugins/plugin_harness.h"
#include "tests/plugins/system_db/db_test.h"

namespace {

using geomtest::Make_Mesh;

class Scene : public plugin_test::Plugin_Test {
 protected:
  void SetUp() override {
    Plugin_Test::SetUp();
    Add(Category_System, "system_scene");
    Add(Category_System, "system_curve");
    Start();
    scene_ = db_test::Module("3D");
    curve_ = db_test::Module("1D");
    ASSERT_NE(scene_, nullptr);
    ASSERT_NE(curve_, nullptr);
  }

  // Lists geometry files of 2 and 1 meshes as the read module would; the
  // module frees them at Exit.
  void Open_Files() {
    auto** list = static_cast<Vorlan_3D_File**>(std::calloc(2, sizeof(Vorlan_3D_File*)));
    const char* paths[2] = {"/data/skin.stl", "/data/bone.stl"};
    for (int f = 0; f < 2; ++f) {
      const int count = 2 - f;
      auto** meshes = static_cast<void**>(std::calloc(std::size_t(count), sizeof(void*)));
      for (int i = 0; i < count; ++i) meshes[i] = Make_Mesh({{{0, 0, 0}, {1, 0, float(i)}, {0, 1, 0}}});
      list[f] = new Vorlan_3D_File(paths[f], count, meshes);
    }
    *Var<Vorlan_3D_File**>("$DB_3D_FILE_PT") = list;
    *Var<std::uint32_t>("$DB_3D_FILE_NB") = 2;
    ASSERT_EQ(Line("3D: update"), 1);
  }
  Vorlan_3D* Root() { return *Var<Vorlan_3D*>("$DB_3D_ROOT_PT"); }

  // Parse one line's words straight through the module, for its own answer.
  int Parse(Module_Functions* m, std::vector<std::string> words) {
    std::vector<char*> args;
    for (std::string& w : words) args.push_back(w.data());
    return m->Script_Parse(int(args.size()), args.data());
  }

  // How many Fct_Update broadcasts of exactly `mask` were traced.
  int Updates(const char* mask_text) {
    int n = 0;
    for (const testkit::Message& m : sink_.messages())
      if (m.text.find("Fct_Update") != std::string::npos && m.text.find(mask_text) != std::string::npos) ++n;
    return n;
  }

  Module_Functions* scene_ = nullptr;
  Module_Functions* curve_ = nullptr;
};

TEST_F(Scene, StartsWithOnlyTheLeafLevel) {
  ASSERT_EQ(*Var<std::uint32_t>("$DB_3D_TREE_NB"), 1u);
  EXPECT_EQ((*Var<Class_3D_Insert_Fct*>("$DB_3D_TREE_PT"))[0], &Class_3D_Geom_Insert);
  ASSERT_EQ(*Var<std::uint32_t>("$DB_1D_TREE_NB"), 1u);
  EXPECT_EQ((*Var<Class_1D_Insert_Fct*>("$DB_1D_TREE_PT"))[0], &Class_1D_Data_Insert);
  EXPECT_NE(Root(), nullptr);
  EXPECT_NE(*Var<Vorlan_1D*>("$DB_1D_ROOT_PT"), nullptr);
  EXPECT_EQ(scene_->Script_Save, nullptr);
  EXPECT_EQ(curve_->Script_Save, nullptr);
  char** names = nullptr;
  EXPECT_EQ(scene_->Variable_Register(&names), 15);
  EXPECT_EQ(names[12], std::string("$DB_3D_TAG_PT"));
  EXPECT_EQ(curve_->Variable_Register(&names), 13);
  EXPECT_EQ(names[12], std::string("$DB_1D_INDEX"));
}

// The tree, the geometry files, the root and the index are the model's; the
// module's variables hand out that storage, and its Exit frees what the
// store holds.
TEST_F(Scene, VariablesHandOutTheModelsStorage) {
  Database_3D_Store& store = Model_3D_Store();
  EXPECT_EQ(Var<Vorlan_3D*>("$DB_3D_ROOT_PT"), &store.root);
  EXPECT_EQ(Var<std::uint32_t>("$DB_3D_FILE_NB"), &store.file_nb);
  EXPECT_EQ(Var<Vorlan_3D_File**>("$DB_3D_FILE_PT"), &store.file_pt);
  EXPECT_EQ(Var<std::uint32_t>("$DB_3D_TREE_NB"), &store.tree.nb);
  EXPECT_EQ(Var<Class_3D_Insert_Fct*>("$DB_3D_TREE_PT"), &store.tree.pt);
  EXPECT_EQ(Var<std::uint32_t>("$DB_3D_INDEX"), &store.index);
  EXPECT_EQ(store.Level(0), &Class_3D_Geom_Insert);
  EXPECT_EQ(store.Level(1), nullptr);

  // Listed in path order, as the read module lists what it reads.
  const char* paths[] = {"/data/skin.stl", "/data/bone.stl", "/data/lung.obj"};
  for (const char* path : paths) {
    auto** meshes = static_cast<void**>(std::calloc(1, sizeof(void*)));
    meshes[0] = Make_Mesh({{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}});
    ASSERT_EQ(store.File_Insert(new Vorlan_3D_File(path, 1, meshes), "*DB_3D_File_Pt"), 1);
  }
  ASSERT_EQ(store.file_nb, 3u);
  EXPECT_STREQ(store.file_pt[0]->Path, "/data/bone.stl");
  EXPECT_STREQ(store.file_pt[1]->Path, "/data/lung.obj");
  EXPECT_STREQ(store.file_pt[2]->Path, "/data/skin.stl");
  EXPECT_EQ(store.File_Find("/data/lung.obj"), store.file_pt[1]);
  ASSERT_EQ(Line("3D: update"), 1);
  EXPECT_EQ(Root()->Child_Get_Nb(), 3);

  Module_Functions* scene = scene_;
  EXPECT_EQ(scene->Exit(), 1);
  EXPECT_EQ(store.root, nullptr);
  EXPECT_EQ(store.file_nb, 0u);
  EXPECT_EQ(store.file_pt, nullptr);
  EXPECT_EQ(store.tree.nb, 0u);
  EXPECT_EQ(scene->Init(), 1);  // the harness ends the module again
}

// The surfaces made from labels are the model's second 3D list: the module
// hands it out, the rebuild adds its files after the geometry files, and
// the module frees files and array at Exit (nobody else grows or frees it).
TEST_F(Scene, LabelSurfacesAreTheModelsListAndTheModuleFreesThem) {
  Database_3D_Store& store = Model_3D_Store();
  EXPECT_EQ(Var<std::uint32_t>("$DB_3D_TAG_NB"), &store.tag_nb);
  EXPECT_EQ(Var<Vorlan_3D_File**>("$DB_3D_TAG_PT"), &store.tag_pt);
  for (const char* path : {"Module Cuda\\CT_001", "labels.mov"}) {
    auto** meshes = static_cast<void**>(std::calloc(1, sizeof(void*)));
    meshes[0] = Make_Mesh({{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}});
    ASSERT_EQ(store.Tag_Append(new Vorlan_3D_File(path, 1, meshes), "*DB_3D_TAG_Pt"), 1);
  }
  ASSERT_EQ(store.tag_nb, 2u);
  EXPECT_STREQ(store.tag_pt[0]->Path, "Module Cuda\\CT_001");  // listed in order, not sorted
  EXPECT_EQ(store.Tag_Append(nullptr, "*DB_3D_TAG_Pt"), 0);
  EXPECT_EQ(store.tag_nb, 2u);
  ASSERT_EQ(Line("3D: update"), 1);
  EXPECT_EQ(Root()->Child_Get_Nb(), 2);

  Module_Functions* scene = scene_;
  EXPECT_EQ(scene->Exit(), 1);
  EXPECT_EQ(store.tag_nb, 0u);
  EXPECT_EQ(store.tag_pt, nullptr);
  EXPECT_EQ(scene->Init(), 1);  // the harness ends the module again
}

TEST_F(Scene, ArgumentCountsAndHelp) {
  struct Case {
    char dim;  // '1' or '3'
    std::vector<std::string> words;
    int result;
    int level;
    const char* said;
  } cases[] = {
      {'3', {"list", "x"}, 0, Level_Thread, "bad number of arguments"},
      {'1', {"update", "x"}, 0, Level_Thread, "bad number of arguments"},
      {'3', {"skin", "write", "stl"}, 0, Level_Thread, "->  3D: t_surf write format file_name"},
      {'3', {"skin", "delete", "now"}, 0, Level_Thread, "->  3D: t_surf delete"},
      {'3', {"list"}, 1, Level_Report, "3D Database has 0 registered class"},
      {'1', {"list"}, 1, Level_Report, "1D Database has 0 registered class"},
      {'3', {"stool"}, 1, Level_Report, "Database 3D is empty"},
      {'1', {"stool"}, 1, Level_Report, "Database 1D is empty"},
      {'1', {"tree", "\"Spectra\""}, 1, Level_Warning, "Unable to locate 1D class \"\x01Spectra\x02\""},
      {'3', {"help"}, 0, Level_Thread, "for Waveform OBJ format file"},
      {'1', {"?"}, 0, Level_Thread, "------ 1D Database -------------"},
      {'3', {"skin"}, 0, -1, nullptr},
      // The export's own failure is reported by the export; the command ran.
      {'3', {"\"muscle\"", "WRIT", "\"stl_ascii\"", "\"out.stl\""}, 1, Level_Warning,
       "found 0 matching surfaces for muscle"},
  };
  for (const Case& c : cases) {
    sink_.clear();
    EXPECT_EQ(Parse(c.dim == '3' ? scene_ : curve_, c.words), c.result) << c.words[0];
    if (c.said != nullptr) {
      EXPECT_TRUE(Said(c.level, c.said)) << c.words[0];
    }
  }
  EXPECT_EQ(*Var<std::uint32_t>("$DB_1D_TREE_NB"), 1u);
}

TEST_F(Scene, DeleteByTemplate) {
  Open_Files();
  ASSERT_EQ(Root()->Child_Get_Nb(), 3);

  sink_.clear();
  EXPECT_EQ(Parse(scene_, {"muscle*", "delete"}), 0);
  EXPECT_TRUE(Said(Level_Warning, "found 0 matching surfaces for muscle*"));
  EXPECT_EQ(Root()->Child_Get_Nb(), 3);

  EXPECT_EQ(Parse(scene_, {"\"skin*\"", "DELE"}), 1);
  ASSERT_EQ(Root()->Child_Get_Nb(), 1);

  const std::int8_t trace = Flag_Trace;
  Flag_Trace = 8;
  sink_.clear();
  EXPECT_EQ(Line("3D: * delete"), 1);
  Flag_Trace = trace;
  EXPECT_EQ(Root()->Child_Get_Nb(), 0);
  EXPECT_EQ(Updates("0000 0000 0000 0404"), 1);
}

}  // namespace
