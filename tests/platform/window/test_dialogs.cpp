// Modal boxes and file dialogs answered by the test.
#include "platform/window/win_dialogs.h"
#include "window_fixture.h"

namespace {

using wintest::Headless;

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
  ASSERT_EQ(got.paths.size(), 1u);
  EXPECT_EQ(got.paths[0], "/data/a.dcm");
  // Nothing queued: cancelled.
  got = Win_File_Dialog(nullptr, open);
  EXPECT_FALSE(got.chosen);
  EXPECT_TRUE(got.paths.empty());
}

}  // namespace
