// The selector level: its script word, the saved lines, the status texts and
// the tree it builds with the 2D database.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/model/database.h"
#include "core/model/root_2d.h"
#include "tests/plugins/class2d/selector_world.h"
#include "tests/plugins/plugin_harness.h"

namespace {

using selector_test::Attribute;
using selector_test::Outline;
using selector_test::Record;
using selector_test::Saved;
using selector_test::Selector_Module;

// Drives the selector through script lines and reads the outcome back in two ways: the lines the
// module would save, and the tree published in $DB_2D_ROOT_PT. Each test calls Start_Selector
// first, because it loads the plug-ins and hands back the module that Saved and Script_Save work
// on. The tree tests then set the levels with "2D: tree", open records and generate, so the level
// list is in place before grouping starts.
class Selector : public plugin_test::Plugin_Test {
 protected:
  Module_Functions* Start_Selector(bool with_database) {
    // Only the tests that build a tree need the database; the script tests run with the selector
    // alone.
    if (with_database) Add(Category_System, "system_planar");
    Add(Category_Class_2D, "class_picker2d");
    Start();
    return Selector_Module();
  }
};

TEST_F(Selector, DiscriminateSetsEveryChoiceAndSavesEightLines) {
  Module_Functions* m = Start_Selector(false);
  ASSERT_NE(m, nullptr);
  // -1 means nothing to save: every choice still has its start value. A NULL file gives the same
  // answer.
  EXPECT_EQ(Saved(m).first, -1);
  EXPECT_EQ(m->Script_Save(nullptr), -1);

  EXPECT_EQ(Line("Selector: discriminate 0008 0060"), 1);
  const auto [result, text] = Saved(m);
  EXPECT_EQ(result, 1);
  std::string expected =
      "; --- Define the DICOM tag used to discriminate frames ---\n"
      "; selector: discriminate [select_id] group elem\n";
  // Without an id the pair goes to all eight choices, and each gets its own line with four-digit
  // numbers.
  for (int id = 1; id <= 8; ++id) expected += "selector: discriminate " + std::to_string(id) + " 0008 0060\n";
  EXPECT_EQ(text, expected + "\n");
  EXPECT_EQ(m->Script_Save(nullptr), 1);
}

TEST_F(Selector, DiscriminateWithAnIdChangesOnlyThatChoice) {
  Module_Functions* m = Start_Selector(false);
  ASSERT_NE(m, nullptr);
  // The word may be shortened and in any case, and the numbers are hexadecimal without leading
  // zeros: "8 60" is saved as "0008 0060".
  EXPECT_EQ(Line("selector: DISC 2 8 60"), 1);
  EXPECT_NE(Saved(m).second.find("selector: discriminate 2 0008 0060\n"), std::string::npos);
  EXPECT_EQ(Saved(m).second.find("discriminate 1 "), std::string::npos);
  // Setting a choice back to its start value leaves nothing to save.
  EXPECT_EQ(Line("selector: discriminate 2 0020 0010"), 1);
  EXPECT_EQ(Saved(m).first, -1);
}

TEST_F(Selector, BadLinesChangeNothing) {
  Module_Functions* m = Start_Selector(false);
  ASSERT_NE(m, nullptr);
  struct Case {
    const char* line;
    const char* said;  // fragment of a message, at any level
  } const cases[] = {
      {"selector: discriminate 0008", "bad number of arguments"},
      {"selector: discriminate 1 2 0008 0060", "bad number of arguments"},
      {"selector: discriminate 0008 006G", "006G"},
      {"selector: discriminate 10008 0060", "10008"},
      {"selector: discriminate 2 0x08 0060", "0x08"},
  };
  for (const Case& c : cases) {
    // Cleared for each case, so a message from an earlier line cannot satisfy this one.
    sink_.clear();
    EXPECT_EQ(Line(c.line), 0) << c.line;
    bool said = false;
    for (const auto& msg : sink_.messages()) said = said || msg.text.find(c.said) != std::string::npos;
    EXPECT_TRUE(said) << c.line;
  }
  // Still nothing to save, so a line with a valid group and a bad element, such as "0008 006G",
  // did not change the group either.
  EXPECT_EQ(Saved(m).first, -1);
  sink_.clear();
  char help[] = "help";
  char* args[] = {help};
  // Called directly, with the arguments that follow the module word; help answers 0 although it
  // prints the usage.
  EXPECT_EQ(m->Script_Parse(1, args), 0);
  EXPECT_TRUE(Said(6, "Selector: discriminate [select_id] group elem"));
}

TEST_F(Selector, TwoLevelsGroupByPatientThenByTheChosenAttribute) {
  Module_Functions* m = Start_Selector(true);
  ASSERT_NE(m, nullptr);
  // The same class is listed twice: the first level uses choice 1, the second choice 2.
  ASSERT_EQ(Line("2D: tree \"DICOM Tree\" \"DICOM Tree\""), 1);

  constexpr std::uint16_t LO = DICOM_VR_LO, CS = DICOM_VR_CS, SH = DICOM_VR_SH;
  Kest_Image* a = Record({{0x0008, 0x0060, CS, "CT"}, {0x0010, 0x0020, LO, "P1"}, {0x0020, 0x0010, SH, "S1"}});
  Kest_Image* b = Record({{0x0008, 0x0060, CS, "MR"}, {0x0010, 0x0020, LO, "P1"}, {0x0020, 0x0010, SH, "S1"}});
  // No study ID: the second level warns and files it under "----".
  Kest_Image* c = Record({{0x0008, 0x0060, CS, "CT"}, {0x0010, 0x0020, LO, "P2"}});
  a->g3.patient_sex = b->g3.patient_sex = 'F';
  c->g3.patient_sex = 'M';
  // Two letters packed with the first in the high byte: "CT" is 0x4354. The icon check below
  // relies on this field, apart from the text given for (0008,0060).
  a->modality = std::uint16_t(('C' << 8) | 'T');
  b->modality = std::uint16_t(('M' << 8) | 'R');
  ASSERT_NE(selector_test::Open("/data/a.dcm", a), nullptr);
  ASSERT_NE(selector_test::Open("/data/b.dcm", b), nullptr);
  ASSERT_NE(selector_test::Open("/data/c.dcm", c), nullptr);
  sink_.clear();
  ASSERT_EQ(Database_2D_Tree_Generate(), 1);
  EXPECT_TRUE(Said(2, "file c does not contain tag (0020,0010)"));

  auto* root = *Var<Vorlan_2D*>("$DB_2D_ROOT_PT");
  ASSERT_NE(root, nullptr);
  std::vector<std::string> tree;
  Outline(root, 0, &tree);
  // Records a and b agree on patient and study, so they share one branch.
  EXPECT_EQ(tree, (std::vector<std::string>{"(0010,0020) = P1", "  (0020,0010) = S1", "(0010,0020) = P2",
                                            "  (0020,0010) = ----"}));
  // Pictures: the patient's sex, then the modality of the study's first record.
  EXPECT_STREQ(root->Child_At(0)->Icon_Name(), "icon female.tga");
  // Record a was opened before b, so CT decides the picture although the node also holds an MR
  // record.
  EXPECT_STREQ(root->Child_At(0)->Child_At(0)->Icon_Name(), "modality ct.tga");
  EXPECT_STREQ(root->Child_At(1)->Icon_Name(), "icon male.tga");
  EXPECT_STREQ(root->Child_At(1)->Child_At(0)->Icon_Name(), "icon folder.tga");

  EXPECT_EQ(Line("Selector: discriminate 2 0008 0060"), 1);
  // The script line has already rebuilt the tree without a call to generate, so the root is read
  // again before use.
  root = *Var<Vorlan_2D*>("$DB_2D_ROOT_PT");
  tree.clear();
  Outline(root, 0, &tree);
  EXPECT_EQ(tree, (std::vector<std::string>{"(0010,0020) = P1", "  (0008,0060) = CT", "  (0008,0060) = MR",
                                            "(0010,0020) = P2", "  (0008,0060) = CT"}));
}

TEST_F(Selector, LevelsBeyondTheEighthShareTheLastChoice) {
  Module_Functions* m = Start_Selector(true);
  ASSERT_NE(m, nullptr);
  std::string line = "2D: tree";
  // Nine levels, one more than there are choices.
  for (int i = 0; i < 9; ++i) line += " \"DICOM Tree\"";
  ASSERT_EQ(Line(line), 1);
  // The record holds only the patient ID, so level 9 can show P1 only by reading choice 8.
  ASSERT_EQ(Line("Selector: discriminate 8 0010 0020"), 1);
  ASSERT_NE(selector_test::Open("/data/a.dcm", Record({{0x0010, 0x0020, DICOM_VR_LO, "P1"}})), nullptr);
  sink_.clear();
  ASSERT_EQ(Database_2D_Tree_Generate(), 1);
  EXPECT_TRUE(Said(2, "level #9 has no choice of its own: choice #8 is used"));
  const Vorlan_2D* node = *Var<Vorlan_2D*>("$DB_2D_ROOT_PT");
  // Nine steps down from the root end on the ninth level; a missing child stops the walk and fails
  // the check below.
  for (int depth = 0; depth < 9 && node != nullptr; ++depth) node = node->Child_At(0);
  ASSERT_NE(node, nullptr);
  EXPECT_STREQ(node->Name_Get(), "(0010,0020) = P1");
}

}  // namespace
