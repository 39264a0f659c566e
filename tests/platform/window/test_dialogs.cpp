// Modal boxes and file dialogs answered by the test.
#include "platform/window/win_dialogs.h"
#include "window_fixture.h"

namespace {

using wintest::Headless;

// Answers message boxes and file dialogs from queues that each test fills beforehand, so no user
// is needed. Answers are used up in order, and with none left a box gives its cautious button and
// a file dialog reports a cancel. The later tests cover file formats: the extension of a name
// selects the format, and a save dialog applies that choice to its answer while an open dialog
// leaves it alone.
TEST_F(Headless, MessageBoxTakesTheQueuedAnswersInOrderThenTheCautiousOne) {
  Win_Handle owner = Make();
  Win_Dialog_Queue_Box_Answer(IDYES);
  Win_Dialog_Queue_Box_Answer(IDCANCEL);
  EXPECT_EQ(Win_Message_Box(owner, "Replay the crash journal?", "Query", MB_YESNO | MB_ICONQUESTION), IDYES);
  EXPECT_EQ(Win_Message_Box(owner, "File not found", "ERROR!", MB_OKCANCEL | MB_ICONERROR), IDCANCEL);
  // Nothing queued: the cautious answer, and the owner is enabled again.
  EXPECT_EQ(Win_Message_Box(owner, "?", "Query", MB_YESNO), IDNO);
  EXPECT_EQ(Win_Message_Box(owner, "!", "Error", MB_OK | MB_ICONERROR), IDOK);
  EXPECT_EQ(Win_Is_Enabled(owner), 1);
  std::vector<Win_Dialog_Record> h = Win_Dialog_History();
  // All four boxes are recorded, those without a queued answer included; h[1] is the second one
  // shown.
  ASSERT_EQ(h.size(), 4u);
  EXPECT_EQ(h[1].caption, "ERROR!");
  EXPECT_EQ(h[1].text, "File not found");
  EXPECT_EQ(h[1].flags, MB_OKCANCEL | MB_ICONERROR);
  EXPECT_EQ(h[1].answer, IDCANCEL);
}

TEST_F(Headless, FileDialogsTakeQueuedAnswers) {
  Win_File_Answer many;
  many.chosen = true;
  many.paths = {"/data/a.dcm", "/data/b.dcm"};
  Win_Dialog_Queue_File_Answer(many);
  // Queued twice, once for the open and once for the save dialog, so the third dialog finds
  // nothing left.
  Win_Dialog_Queue_File_Answer(many);
  Win_File_Request open;
  open.title = "Open File";
  open.multi_select = true;
  open.filters.push_back(Win_File_Filter{"DICOM (*.dcm)", {"*.dcm"}});
  Win_File_Answer got = Win_File_Dialog(nullptr, open);
  EXPECT_TRUE(got.chosen);
  EXPECT_EQ(got.paths.size(), 2u);
  // A save dialog never answers more than one path.
  Win_File_Request save;
  save.kind = Win_File_Dialog_Kind::Save;
  got = Win_File_Dialog(nullptr, save);
  // The same two-path answer is cut down to its first path here.
  ASSERT_EQ(got.paths.size(), 1u);
  EXPECT_EQ(got.paths[0], "/data/a.dcm");
  // Nothing queued: cancelled.
  got = Win_File_Dialog(nullptr, open);
  EXPECT_FALSE(got.chosen);
  EXPECT_TRUE(got.paths.empty());
}

// The formats of a mesh save: a name's extension picks the format that
// lists it, the chosen one first; "*.*" names nothing.
const std::vector<Win_File_Filter> Mesh_Formats = {
    {"Movie BYU (*.mov)", {"*.mov"}},    {"Autocad DXF (*.dxf)", {"*.dxf"}}, {"Wavefront OBJ (*.obj)", {"*.obj"}},
    {"VRML (*.wrl)", {"*.wrl"}},         {"STL ASCII (*.stl)", {"*.stl"}},   {"STL BINARY (*.stl)", {"*.stl"}},
    {"All Files (*.*)", {"*.*"}},
};

// Format numbers count from 1. For bones.stl with format 1 chosen, "*.mov" does not match, so the
// list is searched from the top and 5 wins over 6. With 6 chosen, that format is tried first and
// kept. When no format lists the extension, the choice stands.
TEST(File_Filters, TheNamesExtensionPicksTheFormatThatListsIt) {
  const struct {
    const char* path;
    int chosen;
    int expected;
    const char* why;
  } table[] = {
      {"/d/bones.stl", 1, 5, "the first format listing .stl, not Movie BYU"},
      {"/d/bones.stl", 6, 6, "the chosen format lists it: kept"},
      {"/d/bones.STL", 1, 5, "any case"},
      {"/d/bones.obj", 4, 3, "OBJ"},
      {"/d/bones", 3, 3, "no extension: the chosen format"},
      {"/d/bones.txt", 2, 2, "an extension no format lists"},
      {"/d.stl/bones", 1, 1, "a dot of a folder is no extension"},
      {"/d/bones.", 2, 2, "an empty extension"},
      {"/d/bones.mov", 7, 1, "\"*.*\" names no format"},
  };
  for (const auto& row : table)
    EXPECT_EQ(Win_File_Filter_Of_Name(Mesh_Formats, row.path, row.chosen), row.expected) << row.why;
  // The list itself is indexed from 0, so [2] is the third format, Wavefront OBJ.
  EXPECT_EQ(Win_File_Filter_Extension(Mesh_Formats[2]), "obj");
  EXPECT_EQ(Win_File_Filter_Extension(Mesh_Formats[6]), "");
  // "*.*" gives no extension and is passed over; the first real pattern supplies "tif".
  EXPECT_EQ(Win_File_Filter_Extension(Win_File_Filter{"two", {"*.*", "*.tif", "*.tiff"}}), "tif");
}

TEST_F(Headless, ASavesAnswerNamesTheFormatItsNameSays) {
  Win_File_Request save;
  save.kind = Win_File_Dialog_Kind::Save;
  save.filters = Mesh_Formats;
  Win_File_Answer typed;
  typed.chosen = true;
  typed.paths = {"/d/bones.stl"};
  typed.filter_index = 1;  // the dialog's first format
  Win_Dialog_Queue_File_Answer(typed);
  // The queued answer said 1, but the name ends in .stl, so the save comes back with 5.
  EXPECT_EQ(Win_File_Dialog(nullptr, save).filter_index, 5);
  typed.paths = {"/d/bones"};
  typed.filter_index = 3;
  Win_Dialog_Queue_File_Answer(typed);
  EXPECT_EQ(Win_File_Dialog(nullptr, save).filter_index, 3);
  // An open dialog's answer is not touched.
  Win_File_Request open = save;
  // A copy of the save request with only the kind changed, so the kind alone explains why the
  // index stays 1.
  open.kind = Win_File_Dialog_Kind::Open;
  typed.paths = {"/d/bones.stl"};
  typed.filter_index = 1;
  Win_Dialog_Queue_File_Answer(typed);
  EXPECT_EQ(Win_File_Dialog(nullptr, open).filter_index, 1);
}

}  // namespace
