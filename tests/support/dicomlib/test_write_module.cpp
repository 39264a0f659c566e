// Writing side of dicomlib: module files, group writers, the list steps and
// the code-sequence macro.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "support/dicomlib/dicom_write.h"
#include "support/dicomlib/dictionary.h"
#include "support/dicomlib/element.h"
#include "tests/testkit/capture_sink.h"
#include "tests/testkit/temp_dir.h"

namespace {

// Tests how module tables become header lists. DICOM_Module_Read parses a text table into linked
// entries, group writers and the postproc steps turn entries into attribute lists, and a code file
// fills a code sequence record. The tests delete the lists they build but not the tables, because
// a second read of the same path returns the same pointer. Group writers and the macro's code
// persist between calls until they are cleared.
class Dicom_Write_Module : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(DICOM_Module_Setup(nullptr, DICOMLIB_TABLES_BUILD_DIR), nullptr); }
  testkit::Capture_Sink sink;
  testkit::Temp_Dir dir;
};

std::string Text(const DICOM_List* n) {
  if (n == nullptr) return "<none>";
  char b[512];
  return DICOM_Attribute_Stool_Data(n, b, sizeof b) ? b : "";
}

TEST_F(Dicom_Write_Module, TableLinesNestFlagsAndValues) {
  const std::string path = dir.write("t.txt",
                                     "# comment\n"
                                     "0002,0010 UI 1 ts=9\n"
                                     "0008,0064 CS 1 default = WSD   # trailing comment\n"
                                     "0054,0012 SQ 2\n"
                                     "> 0054,0013 SQ 3\n"
                                     ">> 0054,0014 DS 3\n"
                                     "> 0054,0018 SH 3\n"
                                     "0028,0120 US/SS 3 skip delete\n"
                                     "0010,0010 PN 2 override append\n");
  const DICOM_List* t = DICOM_Module_Read(nullptr, path.c_str());
  ASSERT_NE(t, nullptr);
  // The table is well formed, so any message at all is a failure, and its text is shown.
  for (const auto& msg : sink.messages()) ADD_FAILURE() << msg.text;
  EXPECT_EQ(t->mode, 9);
  // Comment lines make no entry: t is the 0002,0010 line and the next entry is 0008,0064.
  const DICOM_List* def = t->next;
  EXPECT_EQ(def->flag, DICOM_Module_Flag_Default);
  // The value ends before the blanks and the trailing comment.
  EXPECT_EQ(Text(def), "WSD");
  const DICOM_List* sq = def->next;
  // The number of ">" signs gives the depth. 0054,0013 and 0054,0018 are siblings under 0054,0012,
  // and 0054,0014 lies under 0054,0013. Members do not appear in the outer chain, so sq->next is
  // 0028,0120.
  const DICOM_List* members = DICOM_Module_Members(sq);
  ASSERT_NE(members, nullptr);
  EXPECT_EQ(members->element, 0x0013);
  ASSERT_NE(DICOM_Module_Members(members), nullptr);
  EXPECT_EQ(DICOM_Module_Members(members)->element, 0x0014);
  EXPECT_EQ(members->next->element, 0x0018);
  const DICOM_List* pad = sq->next;
  // For "US/SS" the first VR goes to vr and the second to vr_dict.
  EXPECT_EQ(pad->vr, DICOM_VR_US);
  EXPECT_EQ(pad->vr_dict, DICOM_VR_SS);
  EXPECT_EQ(pad->flag, DICOM_Module_Flag_Skip | DICOM_Module_Flag_Delete);
  EXPECT_EQ(pad->next->flag, DICOM_Module_Flag_Override | DICOM_Module_Flag_Append);
  EXPECT_STREQ(pad->next->type, "2 ");
  EXPECT_EQ(DICOM_Module_Read(nullptr, path.c_str()), t);  // cached
}

TEST_F(Dicom_Write_Module, MalformedLinesAreReportedAndSkipped) {
  const char* bad[] = {
      "00x2,0010 UI 1\n",       // tag
      "0002,0010 U1 1\n",       // VR
      "0002,0010 UI 4\n",       // type
      "0002,0010 UI 1 wobble\n",  // flag word
      "> 0002,0010 UI 1\n",     // member without a sequence
      "0028,0010 US 1 = many\n",  // value that is not a number
      "0002,0010\n",            // VR and type missing
  };
  for (const char* line : bad) {
    SCOPED_TRACE(line);
    sink.clear();
    // Tables are cached by path, so every case needs a file name of its own; the hash of the line
    // provides it.
    const std::string path = dir.write(std::to_string(std::hash<std::string>{}(line)) + ".txt",
                                       std::string(line) + "0008,0060 CS 1\n");
    const DICOM_List* t = DICOM_Module_Read(nullptr, path.c_str());
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->group, 0x0008);
    EXPECT_EQ(t->next, nullptr);
    EXPECT_TRUE(sink.contains(Flag_Error_Warning, "line 1: bad"));
  }
  EXPECT_EQ(DICOM_Module_Read(nullptr, (dir.dir() + "missing.txt").c_str()), nullptr);
  EXPECT_TRUE(sink.contains(Flag_Error_Error, "missing.txt"));
}

TEST_F(Dicom_Write_Module, ModuleNamesFallBackToSecondaryCapture) {
  // The two bytes of the modality are its letters, 0x43 0x54 for CT. Several frames select the
  // "_Multi" table for CT but not for NM, and a modality without a table, or 0, falls back to SC.
  EXPECT_STREQ(DICOM_Module_Name(0x4354, 1), "DICOM_Module_CT.txt");
  EXPECT_STREQ(DICOM_Module_Name(0x4354, 4), "DICOM_Module_CT_Multi.txt");
  EXPECT_STREQ(DICOM_Module_Name(0x4E4D, 4), "DICOM_Module_NM.txt");
  EXPECT_STREQ(DICOM_Module_Name(0x4553, 1), "DICOM_Module_SC.txt");
  EXPECT_STREQ(DICOM_Module_Name(0, 1), "DICOM_Module_SC.txt");
  // Every shipped table reads without a warning.
  for (const char* m : {"CT", "CT_Multi", "MR", "MR_Multi", "NM", "PT", "SC", "US", "US_Multi"}) {
    sink.clear();
    EXPECT_NE(DICOM_Module_Read(nullptr, (std::string("DICOM_Module_") + m + ".txt").c_str()), nullptr) << m;
    for (const auto& msg : sink.messages()) ADD_FAILURE() << m << ": " << msg.text;
  }
}

// Takes the tag from the entry, so one function can serve every element of the group it is
// registered for.
DICOM_List* Writer_Name(Message_Owner w, DICOM_Root* root, DICOM_List** list, DICOM_List* entry, void*) {
  return DICOM_Attribute_Add(w, root, list, entry->group, entry->element, DICOM_VR_LO, 1, "from writer");
}

TEST_F(Dicom_Write_Module, WritersAndStepsBuildTheLists) {
  const std::string path = dir.write("steps.txt",
                                     "0008,0070 LO 2 default\n"
                                     "0008,0080 LO 3 default = Hospital\n"
                                     "0010,1000 LO 3 override = over\n"
                                     "0018,1030 LO 3 append = tail\n"
                                     "0020,4000 LT 3 delete\n");
  DICOM_List* t = DICOM_Module_Read(nullptr, path.c_str());
  ASSERT_NE(t, nullptr);
  DICOM_Root root;
  DICOM_Attribute_Sequence_Reset(nullptr, &root);
  // Only group 0008 gets a writer.
  DICOM_Module_List_Group_Grow(0x0008, Writer_Name);
  DICOM_List* header = nullptr;
  for (DICOM_List* e = t; e; e = e->next) DICOM_Module_Add(nullptr, &root, &header, e, nullptr);
  DICOM_Module_List_Cleanup();
  // The cleanup has removed the writer, so an entry that was served a moment ago now gives null.
  EXPECT_EQ(DICOM_Module_Add(nullptr, &root, &header, t, nullptr), nullptr);  // no writer any more
  EXPECT_EQ(Text(DICOM_Attribute_Get(&root, header, 0x0008, 0x0070, 0)), "from writer");

  // Step 1 builds a list from just the entries that carry the given flag, here the two default
  // lines, and later the delete line.
  DICOM_List* def = DICOM_Postproc_Step_1(nullptr, &root, t, DICOM_Module_Flag_Default);
  EXPECT_EQ(Text(DICOM_Attribute_Get(&root, def, 0x0008, 0x0080, 0)), "Hospital");
  EXPECT_EQ(Text(DICOM_Attribute_Get(&root, def, 0x0008, 0x0070, 0)), "");  // empty type 2
  DICOM_List* merged = nullptr;
  DICOM_Attribute_Copy(&root, &merged, header);
  // Copy keeps elements the target already has. The header must therefore go in first, or the
  // empty default for 0008,0070 would hide the writer's value.
  DICOM_Attribute_Copy(&root, &merged, def);
  EXPECT_EQ(Text(DICOM_Attribute_Get(&root, merged, 0x0008, 0x0070, 0)), "from writer");  // earlier list wins

  DICOM_Attribute_Add(nullptr, &root, &merged, 0x0020, 0x4000, DICOM_VR_LT, 1, "gone");
  DICOM_List* del = DICOM_Postproc_Step_1(nullptr, &root, t, DICOM_Module_Flag_Delete);
  // Step 4 removes from the merged list what the delete list names and returns how many went.
  EXPECT_EQ(DICOM_Postproc_Step_4(nullptr, &root, &merged, del), 1);
  EXPECT_EQ(DICOM_Attribute_Get(&root, merged, 0x0020, 0x4000, 0), nullptr);
  for (DICOM_List** l : {&header, &def, &merged, &del}) DICOM_Attribute_Delete(&root, l, 0xFFFF, 0xFFFF);
}

TEST_F(Dicom_Write_Module, StepTwoDropsWhatDescribesTheSourceEncoding) {
  DICOM_Root root;
  DICOM_Attribute_Sequence_Reset(nullptr, &root);
  DICOM_List* list = nullptr;
  for (auto [g, e] : {std::pair{0x0002, 0x0010}, {0x0008, 0x0000}, {0x0028, 0x0100}, {0x0028, 0x1053},
                      {0x7FE0, 0x0010}, {0x0028, 0x0030}, {0x0010, 0x0010}}) {
    DICOM_List* n = DICOM_Attribute_Add(nullptr, &root, &list, static_cast<uint16_t>(g), static_cast<uint16_t>(e),
                                        DICOM_VR_CS, 1, "1");
    // Step 2 looks at this mark: 0028,0101 is added below without it and survives, although it
    // belongs to the same pixel description as 0028,0100, which is dropped.
    n->flag = DICOM_Flag_Read;
  }
  DICOM_Attribute_Add(nullptr, &root, &list, 0x0028, 0x0101, DICOM_VR_US, 1, 12);  // added: kept
  // The five dropped are 0002,0010, 0008,0000, 0028,0100, 0028,1053 and 7FE0,0010.
  EXPECT_EQ(DICOM_Postproc_Step_2(nullptr, &root, &list, 0), 5);
  std::string left;
  for (const DICOM_List* n = list; n; n = n->next) left += std::to_string(n->group) + "," + std::to_string(n->element) + " ";
  // The numbers are decimal: 40,48 is 0028,0030, 16,16 is 0010,0010 and 40,257 is 0028,0101.
  EXPECT_EQ(left, "40,48 16,16 40,257 ");
  DICOM_Attribute_Delete(&root, &list, 0xFFFF, 0xFFFF);
}

TEST_F(Dicom_Write_Module, StepFiveCutsLongTextsAndDropsBadUids) {
  DICOM_Root root;
  DICOM_Attribute_Sequence_Reset(nullptr, &root);
  DICOM_List* list = nullptr;
  // 4 + 61 = 65 characters, one more than a UID may have.
  const std::string uid65 = "1.2." + std::string(61, '3');
  DICOM_Attribute_Add(nullptr, &root, &list, 0x0002, 0x0003, DICOM_VR_UI, 1, uid65.c_str());
  DICOM_Attribute_Add(nullptr, &root, &list, 0x0020, 0x000D, DICOM_VR_UI, 1, "1.02.3");
  DICOM_Attribute_Add(nullptr, &root, &list, 0x0008, 0x0050, DICOM_VR_SH, 1, "ABCDEFGHIJKLMNOPQRSTU");
  DICOM_Attribute_Add(nullptr, &root, &list, 0x0008, 0x0060, DICOM_VR_CS, 1, "CT");
  const char* values[2] = {"SHORT", "A-VALUE-LONGER-THAN-SIXTEEN"};
  // The negative count passes the values as one array of two instead of as separate arguments.
  DICOM_Attribute_Add(nullptr, &root, &list, 0x0008, 0x0008, DICOM_VR_CS, -2, values);
  // Four changes: two UIDs dropped, one too long and one with a leading zero in "02", and two
  // texts cut.
  EXPECT_EQ(DICOM_Postproc_Step_5(nullptr, &root, &list), 4);
  EXPECT_EQ(DICOM_Attribute_Get(&root, list, 0x0002, 0x0003, 0), nullptr);
  EXPECT_EQ(DICOM_Attribute_Get(&root, list, 0x0020, 0x000D, 0), nullptr);
  EXPECT_EQ(Text(DICOM_Attribute_Get(&root, list, 0x0008, 0x0050, 0)), "ABCDEFGHIJKLMNOP");
  // The limit of 16 applies to each value by itself, so the joined text may be longer and "SHORT"
  // stays whole.
  EXPECT_EQ(Text(DICOM_Attribute_Get(&root, list, 0x0008, 0x0008, 0)), "SHORT\\A-VALUE-LONGER-T");
  EXPECT_EQ(Text(DICOM_Attribute_Get(&root, list, 0x0008, 0x0060, 0)), "CT");
  EXPECT_TRUE(sink.contains(Flag_Error_Warning, "(0002,0003) is not a valid UID"));
  DICOM_Attribute_Delete(&root, &list, 0xFFFF, 0xFFFF);
}

TEST_F(Dicom_Write_Module, UidChecks) {
  // A component may be a lone "0" but may not start with 0 when more digits follow.
  struct Case { const char* uid; int valid; } cases[] = {
      {"1.2.840.10008.1.2.1", 1}, {"0", 1}, {"1.0.3", 1}, {"1.02", 0}, {"1..2", 0}, {".1", 0},
      {"1.", 0}, {"1.a", 0}, {"", 0}};
  for (const Case& k : cases) EXPECT_EQ(DICOM_UID_Is_Valid(k.uid), k.valid) << k.uid;
  // 2 + 63 = 65 characters fail, while the 64 on the next line pass.
  EXPECT_EQ(DICOM_UID_Is_Valid(("1." + std::string(63, '2')).c_str()), 0);
  EXPECT_EQ(DICOM_UID_Is_Valid(("1." + std::string(62, '2')).c_str()), 1);
}

TEST_F(Dicom_Write_Module, MacroFillsACodeFromItsFile) {
  const std::string file = dir.write("codes.txt", "# value|scheme|meaning|others\nC-1|SRT|First|one|uno\nC-2|SRT|Second\n");
  Code_Seq code{};
  // The name matches the fifth column, "uno", without regard to case. It is a heap copy because
  // Code_Seq_Free releases the record.
  code.original_name = strdup("UNO");
  ASSERT_EQ(DICOM_Macro_CodeSequence_Set(nullptr, &code, file.c_str()), 1);
  EXPECT_STREQ(DICOM_Macro_Code_Sequence_Get(0), "C-1");
  EXPECT_STREQ(DICOM_Macro_Code_Sequence_Get(1), "SRT");
  EXPECT_STREQ(DICOM_Macro_Code_Sequence_Get(2), "First");
  EXPECT_STREQ(code.code_value, "C-1");  // filled into the record
  DICOM_Macro_Code_Sequence_Reset();
  EXPECT_EQ(DICOM_Macro_Code_Sequence_Get(0), nullptr);

  Code_Seq unknown{};
  unknown.original_name = strdup("nothing");
  EXPECT_EQ(DICOM_Macro_CodeSequence_Set(nullptr, &unknown, file.c_str()), 0);
  // A name that is not in the file must leave no code set, just as after a reset.
  EXPECT_EQ(DICOM_Macro_Code_Sequence_Get(0), nullptr);
  Code_Seq empty{};
  EXPECT_EQ(DICOM_Macro_CodeSequence_Set(nullptr, &empty, file.c_str()), 0);
  Code_Seq_Free(&code);
  Code_Seq_Free(&unknown);
}

}  // namespace
