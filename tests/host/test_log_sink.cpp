// The host's sink: destinations and prefixes per level and trace level, the
// error-log header, the text window and its ring, boxes from workers.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/model/critical_region.h"
#include "core/model/undo_lock.h"
#include "core/model/undo_ring.h"
#include "gpu/access/access_hold.h"
#include "gpu/dispatch/update_dispatch.h"
#include "host/startup/host_runtime.h"
#include "host/startup/log_sink.h"
#include "host_test_support.h"
#include "platform/window/win_dialogs.h"
#include "support/utilcore/log_ring.h"
#include "support/utilcore/messages.h"
#include "tests/testkit/temp_dir.h"
#include "widgets/tools.h"

namespace {

// The text hooks are lambdas without captures and so cannot reach the fixture; they collect into
// these two lists instead. Both lists outlive a test, which is why SetUp empties them. Shown holds
// what went to the write hook, Over what went to the over hook.
std::vector<std::string> Shown;
std::vector<std::string> Over;

using hosttest::Read_File;

// The members are built as window, folder, runtime and destroyed in reverse. The runtime is
// optional because its hooks have to be filled in before it is constructed, and because TearDown
// ends it while the window still exists.
class Log_Sink_Test : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(main_.ok());
    Shown.clear();
    Over.clear();
    Host_Runtime::Options options;
    options.hooks.text.write = [](const char* t) { Shown.emplace_back(t); };
    options.hooks.text.over = [](const char* t) { Over.emplace_back(t); };
    runtime_.emplace(options);
    Kest_Scratch_Dir_Set(dir_.dir().c_str());
    Kest_Trace_File_Set("t.dat");
    Kest_Log_File_Set("e.log");
    Kest_Audit_File_Set("a.log");
    Kest_File_Size = 0;
    Flag_Trace = 0;
    Flag_Audit = 0;
    // Forgets what the sink remembers of a run, such as the error-log header already written.
    // Without this the header test would depend on which tests ran before it.
    Main_Log_Sink_Reset();
    User_Error_Fct = Main_Log_Sink;
  }
  void TearDown() override {
    User_Error_Fct = nullptr;
    runtime_.reset();
    Flag_Trace = 0;
    Flag_Audit = 0;
    // The four setters share one signature, so one loop can clear them. The names are global and
    // would otherwise still refer to this test's folder in the next one.
    for (auto* f : {Kest_Trace_File_Set, Kest_Log_File_Set, Kest_Audit_File_Set, Kest_Scratch_Dir_Set}) f("");
  }
  std::string Trace_File() { return Read_File(dir_.dir() + "t.dat"); }

  hosttest::Headless_Main main_;
  testkit::Temp_Dir dir_;
  std::optional<Host_Runtime> runtime_;
};

// Each step below -1 drops more levels from the trace file: -2 loses REPORT, THREAD and OVER, -3
// also WARNING, -4 also ERROR. ERRLOG and TRACE stay in every row, and the audit line appears in
// none.
TEST_F(Log_Sink_Test, TraceFilePrefixesAndNegativeLevels) {
  struct Case {
    int trace;
    const char* expected;
  };
  const Case cases[] = {
      {1, "ERROR:   e\nWARNING: w\nREPORT: r\nTHREAD:  t\nERRLOG:   l\nOVER: o\nTRACE:       x\n"},
      {-1, "ERROR:   e\nWARNING: w\nREPORT: r\nTHREAD:  t\nERRLOG:   l\nOVER: o\nTRACE:       x\n"},
      {-2, "ERROR:   e\nWARNING: w\nERRLOG:   l\nTRACE:       x\n"},
      {-3, "ERROR:   e\nERRLOG:   l\nTRACE:       x\n"},
      {-4, "ERRLOG:   l\nTRACE:       x\n"},
  };
  for (const Case& c : cases) {
    // The sink appends, so the file of the previous case has to go before the whole content can be
    // compared.
    std::filesystem::remove(dir_.path() / "t.dat");
    Flag_Trace = static_cast<int8_t>(c.trace);
    // On this thread the error level opens a box at once; the queued answer closes it, one for
    // each case.
    Win_Dialog_Queue_Box_Answer(IDOK);
    Main_Log_Sink(hwnd, Level_Error, "e");
    Main_Log_Sink(hwnd, Level_Warning, "\xF1\x05w");  // styling bytes only in the text window
    Main_Log_Sink(hwnd, Level_Report, "r");
    Main_Log_Sink(hwnd, Level_Thread, "t");
    Main_Log_Sink(hwnd, Level_Errlog, "l");
    Main_Log_Sink(hwnd, Level_Over, "o");
    Main_Log_Sink(hwnd, Level_Audit, "a");
    Main_Log_Sink(hwnd, Level_Trace_1, "x");
    EXPECT_EQ(Trace_File(), c.expected) << "trace level " << c.trace;
  }
}

TEST_F(Log_Sink_Test, TextWindowGetsStyledTextAsPlainDataButNotWhileAWidgetDraws) {
  // The percent signs would be altered or misread if the sink passed the text on as a format
  // string.
  Main_Log_Sink(hwnd, Level_Report, "\x01%s 100%");
  Main_Log_Sink(hwnd, Level_Over, "last");
  ASSERT_EQ(Shown.size(), 1u);
  EXPECT_EQ(Shown[0], "\x01%s 100%");
  EXPECT_EQ(Over, std::vector<std::string>{"last"});
  // Tracing is turned on so that the line withheld from the window can still be found in the file.
  Flag_Trace = 1;
  Z_Window = hwnd;  // a widget is being drawn
  Main_Log_Sink(hwnd, Level_Warning, "while drawing");
  Z_Window = nullptr;
  EXPECT_EQ(Shown.size(), 1u);
  EXPECT_NE(Trace_File().find("WARNING: while drawing"), std::string::npos);
}

TEST_F(Log_Sink_Test, ErrlogHeaderOncePerRunBeforeTheFirstLine) {
  Prog_Name_Set("vorlan_main");
  Prog_Version_Set("6.0 Rev-3d (64 bits)");
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / "e.log"));
  Main_Log_Sink(hwnd, Level_Errlog, "first");
  Main_Log_Sink(hwnd, Level_Errlog, "second");
  std::string log = Read_File(dir_.dir() + "e.log");
  EXPECT_EQ(log.rfind("\n======== vorlan_main 6.0 Rev-3d (64 bits) =====(", 0), 0u) << log;
  // The header starts with a newline, eight equals signs and a blank, positions 0 to 9. Searching
  // from 10 skips it, so a hit would be a second header.
  EXPECT_EQ(log.find("======== ", 10), std::string::npos);
  EXPECT_NE(log.find(")========\nfirst\nsecond\n"), std::string::npos) << log;
}

TEST_F(Log_Sink_Test, AuditModes) {
  Flag_Audit = 2;
  Main_Log_Sink(hwnd, Level_Audit, "bare");
  Main_Log_Sink(hwnd, Level_Report, "not in mode 2");
  EXPECT_EQ(Read_File(dir_.dir() + "a.log"), "bare\n");
  Flag_Audit = 1;
  Main_Log_Sink(hwnd, Level_Warning, "  padded  ");
  // The file still begins with "bare" from mode 2, so only its last 8 characters are compared: a
  // blank, "padded" and the newline.
  std::string audit = Read_File(dir_.dir() + "a.log");
  // "%d-%b-%Y %H:%M:%S", a blank, the stripped text
  EXPECT_TRUE(audit.size() > 5 && audit.compare(audit.size() - 8, 8, " padded\n") == 0) << audit;
  // Neither message contains a hyphen, so one found here comes from the date.
  EXPECT_NE(audit.find('-'), std::string::npos);
}

TEST_F(Log_Sink_Test, WorkerLinesGoThroughTheRingAndBoxesWaitForTheGuiThread) {
  // The ring is shared by the whole process; lines left in it would turn up in Shown at the drain.
  while (T_Buf_Get_Line(nullptr, 0)) {
  }
  Win_Dialog_Queue_Box_Answer(IDOK);
  std::thread worker([] {
    EXPECT_EQ(Main_Log_Sink(hwnd, Level_Thread, "from worker"), 1);
    EXPECT_EQ(Main_Log_Sink(hwnd, Level_Warning, "warned"), 1);
    EXPECT_EQ(Main_Log_Sink(hwnd, Level_Error, "failed"), 1);  // queued, the worker goes on
  });
  // The GUI thread handles no messages before this join, so it returns only if none of the three
  // calls waits for that thread.
  worker.join();
  EXPECT_TRUE(Shown.empty());
  EXPECT_TRUE(Win_Dialog_History().empty());
  Win_Msg msg;
  int wakes = 0;
  // Messages are removed but not dispatched, so the drain below is the first thing to deliver the
  // lines. Several lines may share one wake-up, hence at least one and not three.
  while (Win_Peek_Message(&msg, nullptr, 0, 0, PM_REMOVE) == 1) {
    if (msg.message == WM_VORLAN_LOG) ++wakes;
  }
  EXPECT_GE(wakes, 1);
  Main_Log_Drain();
  EXPECT_EQ(Shown, (std::vector<std::string>{"from worker", "warned"}));
  auto boxes = Win_Dialog_History();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "failed");
  EXPECT_EQ(boxes[0].flags, MB_OK | MB_ICONERROR);
}

// A worker's report longer than a ring line (the reslice warning) reaches
// the text window to its last line, split where its own lines end.
TEST_F(Log_Sink_Test, AWorkerReportLongerThanARingLineReachesTheTextWindowWhole) {
  while (T_Buf_Get_Line(nullptr, 0)) {
  }
  std::string report;
  // Twenty lines of 80 characters with 19 two-character separators make 1638. Each line has its
  // own letter, so a lost or swapped piece shows in the comparison.
  for (int i = 0; i < 20; ++i) report += (i > 0 ? "\n\t" : "") + std::string(80, char('a' + i));
  ASSERT_GT(report.size(), std::size_t(T_Buf_Line_Size));
  std::thread worker([&] { EXPECT_EQ(Main_Log_Sink(hwnd, Level_Report, report.c_str()), 1); });
  worker.join();
  Main_Log_Drain();
  std::string shown;
  // Joining with a newline restores the report only if every cut fell on a newline and kept the
  // tab after it.
  for (const std::string& s : Shown) shown += (shown.empty() ? "" : "\n") + s;
  EXPECT_EQ(shown, report);
}

TEST_F(Log_Sink_Test, QueryFromAWorkerIsAskedOnTheGuiThread) {
  Prog_Name_Set("vorlan_main");
  Win_Dialog_Queue_Box_Answer(IDYES);
  // The sink answers 0 or 1, so -1 means still waiting. The loop must handle messages until the
  // answer arrives; joining first would block both threads, since the worker waits for the box
  // shown here.
  std::atomic<int> answer{-1};
  std::thread worker([&] { answer = Main_Log_Sink(hwnd, Level_Query, "Save?"); });
  while (answer == -1) (void)Win_Wait_Message(10);
  worker.join();
  EXPECT_EQ(answer, 1);
  auto boxes = Win_Dialog_History();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "vorlan_main");
  EXPECT_EQ(boxes[0].flags, MB_YESNO | MB_ICONQUESTION);
  // The one queued answer is used up, so this question gets the default.
  EXPECT_EQ(Main_Log_Sink(hwnd, Level_Query, "again?"), 0);  // headless answer: No
}

// A box shown on the GUI thread runs a modal loop; inside a lock another
// thread may be waiting for (each kind the fatal path leaves), that thread
// (a GPU step whose own box is what the loop has to show) and the GUI
// thread would wait for each other. The box waits in the queue instead,
// also at a drain inside the lock, and the first drain outside it shows it;
// a question asked inside the lock is not asked, and counts as No.
TEST_F(Log_Sink_Test, InsideALockTheGuiThreadQueuesItsBoxesAndAsksNothing) {
  Undo_Create();
  Cuda_Dispatch_Attach();
  struct Case {
    const char* lock;
    // The guards have different types, so each case holds its own inside a lambda and runs the
    // body under it. The lock is released when the lambda returns, before the checks below. The
    // name in `lock` also has to match the sink's message.
    std::function<void(const std::function<void()>&)> inside;
  };
  const Case cases[] = {
      {"GPU",
       [](const std::function<void()>& body) {
         const Access_Cuda_Hold hold("Log_Sink_Test");
         body();
       }},
      {"Critical_Region",
       [](const std::function<void()>& body) {
         const Access_Guard region("Log_Sink_Test");
         // A failed assertion leaves only this lambda: the body is skipped and the loop goes on.
         ASSERT_TRUE(region);
         body();
       }},
      {"Undo Mutex",
       [](const std::function<void()>& body) {
         const Undo_Lock lock;
         ASSERT_TRUE(lock.owns());
         body();
       }},
      {"Thread_Dispatch",
       [](const std::function<void()>& body) {
         const Cuda_Dispatch_Exclusive runs_out;
         body();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lock);
    // The history grows by one box per case, so counts are taken relative to this.
    const std::size_t before = Win_Dialog_History().size();
    Shown.clear();
    c.inside([] {
      EXPECT_EQ(Main_Log_Sink(hwnd, Level_Error, "failed inside"), 1);
      // Draining under the lock must leave the box queued; the unchanged history below proves it.
      Main_Log_Drain();
      EXPECT_EQ(Main_Log_Sink(hwnd, Level_Query, "Go on?"), 0);
    });
    EXPECT_EQ(Win_Dialog_History().size(), before);
    EXPECT_EQ(Shown, std::vector<std::string>{std::string("Not asked inside the ") + c.lock +
                                              " lock (taken as No): Go on?"});
    // The answer is supplied only now, because no box may open before the lock is released.
    Win_Dialog_Queue_Box_Answer(IDOK);
    Main_Log_Drain();
    const auto boxes = Win_Dialog_History();
    ASSERT_EQ(boxes.size(), before + 1);
    EXPECT_EQ(boxes.back().text, "failed inside");
    EXPECT_EQ(boxes.back().flags, MB_OK | MB_ICONERROR);
  }
  Cuda_Dispatch_Detach();
  Undo_Cleanup();
}

}  // namespace
