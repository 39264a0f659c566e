// The 2D database module: its variables, the level table that "2D: tree"
// builds from class names, saving it, and the shared sub-commands.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/model/database.h"
#include "core/model/database_store.h"
#include "core/model/frame_2d.h"
#include "core/model/root_2d.h"
#include "tests/core/model/model_world.h"
#include "tests/plugins/plugin_harness.h"
#include "tests/plugins/system_db/db_test.h"

namespace {

// Fixture for the 2D database module. SetUp loads nothing, so each test first chooses its class
// plug-ins and calls Start_With, which runs the start-up that builds the default level table.
// Tests then change the table with script lines or direct module calls and read it back through
// the registered variables. Levels, Ids and Builders dereference what Var returns, so they need
// the module started.
class Planar : public plugin_test::Plugin_Test {
 protected:
  // The copies must come before Start, because loading happens there; the module is looked up
  // afterwards by its registered name.
  void Start_With(std::initializer_list<const char*> fixtures) {
    for (const char* name : fixtures) Add_From(db_test::kFixtureBin, Category_Class_2D, name);
    Add(Category_System, "system_planar");
    Start();
    module_ = db_test::Module("2D");
    ASSERT_NE(module_, nullptr);
  }
  // Var gives the address of the variable. One dereference yields the count here, and the first
  // element of the array in the two accessors below.
  std::uint32_t Levels() { return *Var<std::uint32_t>("$DB_2D_TREE_NB"); }
  std::uint16_t* Ids() { return *Var<std::uint16_t*>("$DB_2D_TREE_ID"); }
  Class_2D_Insert_Fct* Builders() { return *Var<Class_2D_Insert_Fct*>("$DB_2D_TREE_PT"); }

  Module_Functions* module_ = nullptr;
};

// Three class levels plus the closing frame level make 4, so the frame builder sits at index 3.
TEST_F(Planar, StartsWithTheDefaultLevelsAndSavesNothing) {
  Start_With({"db_class_study", "db_class_series", "db_class_acq"});
  EXPECT_EQ(module_->Version(), std::string("1.0 Rev-3d  (Jan 24 2018)"));
  ASSERT_EQ(Levels(), 4u);
  EXPECT_EQ(Builders()[3], &Class_Frame_Insert);
  ASSERT_NE(*Var<Vorlan_2D*>("$DB_2D_ROOT_PT"), nullptr);
  // With a null file Script_Save only answers whether there is something to save: -1 for the
  // default tree, 1 once a script line has changed it.
  EXPECT_EQ(module_->Script_Save(nullptr), -1);
  std::string text;
  EXPECT_EQ(db_test::Saved(module_, &text), -1);
  EXPECT_EQ(text, "");

  // Two names and the frame level make 3.
  EXPECT_EQ(Line("2D: tree \"Study\" \"Series\""), 1);
  EXPECT_EQ(Levels(), 3u);
  EXPECT_EQ(module_->Script_Save(nullptr), 1);
  EXPECT_EQ(db_test::Saved(module_, &text), 1);
  EXPECT_NE(text.find("; --- Define the Database tree configuration ---\n"), std::string::npos) << text;
  // The leading newline pins the command to the start of a line; each saved name is followed by a
  // space, hence the one before the final newline.
  EXPECT_NE(text.find("\n2D: tree \"Study\" \"Series\" \n"), std::string::npos) << text;
}

// Scripts and plug-ins reach the model's storage under the known names, and
// Exit leaves it empty.
TEST_F(Planar, VariablesHandOutTheModelsStorage) {
  Start_With({"db_class_study", "db_class_series", "db_class_acq"});
  Database_2D_Store& store = Model_2D_Store();
  // Comparing addresses rather than values proves that the variable is the store's own field and
  // not a copy.
  EXPECT_EQ(Var<Vorlan_2D*>("$DB_2D_ROOT_PT"), &store.root);
  EXPECT_EQ(Var<std::uint32_t>("$DB_2D_FILE_NB"), &store.file_nb);
  EXPECT_EQ(Var<Vorlan_2D_File**>("$DB_2D_FILE_PT"), &store.file_pt);
  EXPECT_EQ(Var<std::uint32_t>("$DB_2D_TREE_NB"), &store.tree.nb);
  EXPECT_EQ(Var<Class_2D_Insert_Fct*>("$DB_2D_TREE_PT"), &store.tree.pt);
  EXPECT_EQ(Var<std::uint16_t*>("$DB_2D_TREE_ID"), &store.tree.id);
  EXPECT_EQ(Var<std::uint32_t>("$DB_2D_INDEX"), &store.index);
  EXPECT_EQ(store.Level(3), &Class_Frame_Insert);
  // Levels run from 0 to 3 here, and an index past the end answers null.
  EXPECT_EQ(store.Level(4), nullptr);
  ASSERT_NE(store.root, nullptr);

  // The store takes the file over, so the test does not delete it; Exit has to empty the list.
  Vorlan_2D_File* file = new Vorlan_2D_File("/data/b.dcm", coretest::Make_List({coretest::Make_Record(2, 2)}));
  ASSERT_EQ(store.File_Insert(file, "*DB_2D_File_Pt"), 1);
  Module_Functions* planar = module_;
  module_ = nullptr;
  EXPECT_EQ(planar->Exit(), 1);
  EXPECT_EQ(store.root, nullptr);
  EXPECT_EQ(store.file_nb, 0u);
  EXPECT_EQ(store.file_pt, nullptr);
  EXPECT_EQ(store.tree.nb, 0u);
  EXPECT_EQ(store.tree.pt, nullptr);
  EXPECT_EQ(planar->Init(), 1);  // the harness ends the module again
}

TEST_F(Planar, RealGroupingLevelsMakeTheDefaultTree) {
  Add(Category_Class_2D, "class_studygroup");
  Add(Category_Class_2D, "class_seriesgroup");
  Add(Category_Class_2D, "class_acqgroup");
  Start_With({});
  ASSERT_EQ(Levels(), 4u);
  EXPECT_EQ(module_->Script_Save(nullptr), -1);
  EXPECT_EQ(Line("2D: tree \"Series\""), 1);
  std::string text;
  EXPECT_EQ(db_test::Saved(module_, &text), 1);
  EXPECT_NE(text.find("\n2D: tree \"Series\" \n"), std::string::npos) << text;
}

// The frame level is added even when no class is named, and this one-level tree still differs from
// the default, so it is saved.
TEST_F(Planar, TreeWithoutNamesKeepsOnlyTheFrames) {
  Start_With({"db_class_study", "db_class_series", "db_class_acq"});
  EXPECT_EQ(Line("2D: tree"), 1);
  ASSERT_EQ(Levels(), 1u);
  EXPECT_EQ(Builders()[0], &Class_Frame_Insert);
  EXPECT_EQ(Ids()[0], 0);
  std::string text;
  EXPECT_EQ(db_test::Saved(module_, &text), 1);
  EXPECT_NE(text.find("\n2D: tree \n"), std::string::npos) << text;
}

// Ids numbers the uses of one class within the tree: the two equal levels share a builder and get
// 0 and 1, while the frame level starts again at 0.
TEST_F(Planar, RepeatedClassGetsItsNextInstance) {
  Start_With({"db_class_dicomtree"});
  EXPECT_EQ(Line("2D: tree \"DICOM Tree\" \"DICOM Tree\""), 1);
  ASSERT_EQ(Levels(), 3u);
  EXPECT_EQ(Ids()[0], 0);
  EXPECT_EQ(Ids()[1], 1);
  EXPECT_EQ(Ids()[2], 0);
  EXPECT_EQ(Builders()[0], Builders()[1]);
  EXPECT_EQ(Builders()[2], &Class_Frame_Insert);
}

TEST_F(Planar, NewLevelsRebuildTheOpenFiles) {
  Start_With({"db_class_study"});
  // Listed as the read module would; the module deletes it at Exit.
  auto** list = static_cast<Vorlan_2D_File**>(std::calloc(1, sizeof(Vorlan_2D_File*)));
  // One record of three slices, which gives the three frames counted below.
  list[0] = new Vorlan_2D_File("/data/cube.dcm", coretest::Make_List({coretest::Make_Record(4, 4, 3)}));
  *Var<Vorlan_2D_File**>("$DB_2D_FILE_PT") = list;
  *Var<std::uint32_t>("$DB_2D_FILE_NB") = 1;
  // The file was put into the variables without building any nodes, so the children found below
  // come from this line.
  EXPECT_EQ(Line("2D: tree \"Study\""), 1);
  Vorlan_2D* root = *Var<Vorlan_2D*>("$DB_2D_ROOT_PT");
  ASSERT_NE(root, nullptr);
  // The stand-in level makes no node: the three frames hang from the root.
  ASSERT_EQ(root->Child_Get_Nb(), 3);
  EXPECT_EQ(root->Child_At(0)->Class_A_Get(), CLASS_2D_FRAME);
}

// An unknown name is skipped with a warning and the line still answers 1, leaving just the frame
// level.
TEST_F(Planar, ClassNamesKeepTheirCase) {
  Start_With({"db_class_study", "db_class_series", "db_class_acq"});
  sink_.clear();
  EXPECT_EQ(Line("2D: tree study"), 1);
  EXPECT_TRUE(Said(Level_Warning, "Unable to locate 2D class \"\x01study\x02\""));
  EXPECT_EQ(Levels(), 1u);
}

TEST_F(Planar, SharedSubCommands) {
  Start_With({"db_class_study", "db_class_series", "db_class_acq"});
  // A null text means that only the result is checked. "LIS" shows that sub-commands may be
  // shortened and ignore case. The "Acquisition" literal is split after \x01 because A and c are
  // hex digits and would join the escape.
  struct Case {
    const char* line;
    int result;
    int level;
    const char* said;
  } cases[] = {
      {"list extra", 0, Level_Thread, "bad number of arguments"},
      {"stool now", 0, Level_Thread, "bad number of arguments"},
      {"LIS", 1, Level_Report, "Database has 3 registered class"},
      {"list", 1, Level_Report, "    -> \"\x01" "Acquisition\x02\""},
      {"stool", 1, Level_Report, "Database 2D is empty"},
      {"update", 1, -1, nullptr},
      {"help", 0, Level_Thread, "\x01 2D: tree [str_1 ... str_n]"},
      {"?", 0, Level_Thread, "------ 2D Database -------------"},
      {"nonsense", 0, -1, nullptr},
  };
  for (const Case& c : cases) {
    // Cleared for each row, so a message left by an earlier row cannot satisfy this one.
    sink_.clear();
    // strtok cuts this copy in place and args points into it, so it must outlive the Script_Parse
    // call.
    std::string line = c.line;
    std::vector<char*> args;
    for (char* word = std::strtok(line.data(), " "); word != nullptr; word = std::strtok(nullptr, " "))
      args.push_back(word);
    EXPECT_EQ(module_->Script_Parse(int(args.size()), args.data()), c.result) << c.line;
    if (c.said != nullptr) {
      EXPECT_TRUE(Said(c.level, c.said)) << c.line;
    }
  }
  EXPECT_EQ(module_->Script_Parse(0, nullptr), 0);
}

TEST_F(Planar, AnswersExactlyItsFourteenNames) {
  Start_With({});
  char** names = nullptr;
  ASSERT_EQ(module_->Variable_Register(&names), 14);
  EXPECT_EQ(names[0], std::string("$DB_2D_CLASS_NB"));
  EXPECT_EQ(names[13], std::string("$DB_2D_GLOBAL_REFRESH"));
  for (int i = 0; i < 14; ++i) {
    int count = -1;
    Var_Type type = 0;
    // Starts as a non-null value, so finding null afterwards proves that Variable_Get wrote it.
    Var_Callback callback = reinterpret_cast<Var_Callback>(1);
    EXPECT_NE(module_->Variable_Get(names[i], &count, &type, &callback), nullptr) << names[i];
    EXPECT_EQ(callback, nullptr);
  }
  int count = 0;
  Var_Type type = 0;
  EXPECT_NE(module_->Variable_Get("$DB_2D_FILE_PT", &count, &type, nullptr), nullptr);
  EXPECT_EQ(type, 0x6000);
  // Names must match whole: this one is a mere prefix of registered names, and the next has one
  // letter too many.
  EXPECT_EQ(module_->Variable_Get("$DB_2D_TREE", nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(module_->Variable_Get("$DB_2D_FILE_PTX", nullptr, nullptr, nullptr), nullptr);
}

}  // namespace
