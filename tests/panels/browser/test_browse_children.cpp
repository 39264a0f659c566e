// The browser's child windows on the headless window layer: which windows
// each kind makes, a click in the tree that selects a file and tells the
// preview, information window and read button, and the read button's lines
// as the script engine receives them, with names that try to break out of
// their argument; what the tree windows draw (rubber band, stacked frames,
// message lines) read back from their canvas.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "browse_fixture.h"
#include "core/services/script_engine.h"
#include "panels/browser/browse_win.h"
#include "panels/browser/browse_tree_view.h"
#include "panels/browser/browse_win_internal.h"
#include "panels/browser/browse_work.h"
#include "platform/canvas/canvas.h"
#include "platform/window/win_keys.h"
#include "platform/window/win_messages.h"
#include "platform/window/win_platform.h"
#include "platform/window/win_queue.h"
#include "platform/window/win_surface.h"
#include "platform/window/win_window.h"
#include "widgets/popup.h"
#include "widgets/popup_internal.h"
#include "support/utilcore/identity.h"
#include "support/utilcore/trace_scope.h"
#include "tests/testkit/capture_sink.h"
#include "tests/testkit/temp_dir.h"

namespace {

using Strings = std::vector<std::string>;

// Pop-ups closed by the driver window's timer: "title / caption".
Strings Popups;
Win_Result Driver_Proc(Win_Handle w, unsigned m, Win_WParam wp, Win_LParam lp) {
  if (m == WM_TIMER) {
    if (Win_Handle dlg = PopUp_Window()) {
      if (const popup_internal::Dialog* d = popup_internal::Shown_Dialog())
        Popups.push_back(d->title + " / " + d->caption);
      (void)Win_Post_Message(dlg, WM_CLOSE, 0, 0);
    }
    return 0;
  }
  return Win_Default_Proc(w, m, wp, lp);
}

Strings Lines;
int Dispatch(char* key, int* argc, char*** argv) {
  std::string line = key != nullptr ? key : "";
  for (int i = 0; i < *argc; ++i) line += std::string(" [") + (*argv)[i] + "]";
  Lines.push_back(line);
  return 1;
}

class Browse_Children : public ::testing::Test {
 protected:
  void SetUp() override {
    browse_test::Setup_Tables();
    ASSERT_EQ(Win_Init("headless"), 1);
    ASSERT_EQ(Browser_Create(), 1);
    ASSERT_EQ(Inst_Path_Set(install_.dir().c_str()), 1);
    Fct_Script_Dispatch = Dispatch;
    Lines.clear();
    Popups.clear();
  }
  // A window whose timer closes every pop-up, for the tests that raise one.
  void Drive_Popups() {
    Win_Class cls;
    cls.name = "POPUP DRIVER";
    cls.proc = Driver_Proc;
    ASSERT_EQ(Win_Register_Class(cls), 1);
    const Win_Handle driver =
        Win_Create_Window("POPUP DRIVER", "driver", WS_OVERLAPPEDWINDOW, 0, 0, 0, 10, 10, nullptr, 0, nullptr);
    ASSERT_NE(driver, nullptr);
    ASSERT_NE(Win_Set_Timer(driver, 1, 10), 0u);
  }
  void TearDown() override {
    Fct_Script_Dispatch = nullptr;
    (void)Browser_Exit();
    Win_Shutdown();
  }

  static void Pump() {
    Win_Msg m;
    while (Win_Peek_Message(&m, nullptr, 0, 0, PM_REMOVE) == 1) (void)Win_Dispatch_Message(&m);
  }
  // Opens the browser of `kind` and reads the data folder.
  void Open_And_Read(int kind) {
    ASSERT_EQ(Browser_Open(kind), 1);
    Pump();
    ASSERT_EQ(Browse_File_Read(data_.dir().c_str()), 1);
    Browse_Lib()->scanner->Wait();
    Pump();
  }
  static Win_LParam At(int x, int y) { return static_cast<Win_LParam>((y & 0xFFFF) << 16 | (x & 0xFFFF)); }
  static void Click(Win_Handle window, int x, int y, Win_WParam keys = 0) {
    (void)Win_Send_Message(window, WM_LBUTTONDOWN, MK_LBUTTON | keys, At(x, y));
    (void)Win_Send_Message(window, WM_LBUTTONUP, keys, At(x, y));
  }
  // The item of the shown tree (table 0) whose file is `name`; the root for "".
  static Browse_Tree* Item(const std::string& name) {
    Browse_Tree* root = Browse_Lib()->store.Trees().at(0).get();
    if (name.empty()) return root;
    for (const auto& c : root->children)
      if (c->file != nullptr && c->file->name == name) return c.get();
    ADD_FAILURE() << name;
    return root;
  }
  static void Click_Item(Browse_Pane pane, const std::string& name, Win_WParam keys = 0) {
    const Browse_Tree* t = Item(name);
    const bool cell = !name.empty() && pane == Browse_Pane::List;
    Click(Browse_Window(pane), t->x + (cell ? 5 : BROWSE_TREE_INDENT + 5), t->y + 4, keys);
  }
  // Chooses each script in turn, letting its pop-ups show.
  static void Choose_Scripts(std::initializer_list<const char*> names) {
    for (const char* name : names) {
      Click_Item(Browse_Pane::Script, name);
      Pump();
    }
  }
  static void Press_Read() { Click(Browse_Window(Browse_Pane::Menu), 5, 5); }
  std::string Read(const char* kind, const std::string& name) {
    return std::string("read: [") + kind + "] [\"" + data_.dir() + name + "\"]";
  }

  testkit::Capture_Sink sink_;
  Thread_Trace_Levels trace_{1, 0};
  testkit::Temp_Dir install_, data_;
};

TEST_F(Browse_Children, EachKindMakesItsWindows) {
  ASSERT_EQ(Browser_Open(0), 1);
  for (Browse_Pane p : {Browse_Pane::Path, Browse_Pane::Menu, Browse_Pane::List, Browse_Pane::Image, Browse_Pane::Info})
    EXPECT_NE(Browse_Window(p), nullptr) << int(p);
  EXPECT_EQ(Browse_Window(Browse_Pane::Script), nullptr);
  EXPECT_STREQ(Browse_Menu_Caption_Shown(), "No file selected");
  (void)Win_Destroy_Window(Browser_Window());
  EXPECT_EQ(Browse_Window(Browse_Pane::List), nullptr);
  ASSERT_EQ(Browser_Open(2), 1);
  EXPECT_NE(Browse_Window(Browse_Pane::Script), nullptr);
  EXPECT_NE(Browse_Window(Browse_Pane::Content), nullptr);
  EXPECT_EQ(Browse_Window(Browse_Pane::Image), nullptr);
  // A window that is not there is named in the report.
  Browse_Image_Update({});
  EXPECT_TRUE(sink_.contains(Level_Trace, "Browse_Image_Update: You must call \"Browse_Lib_Ima_Create\" first!"));
  // "Exit" closes the menu window, and with it the browser.
  const Win_Handle menu = Browse_Window(Browse_Pane::Menu);
  Win_Rect r;
  ASSERT_TRUE(Win_Get_Client_Rect(menu, &r));
  Click(menu, r.Width() - 5, 5);
  Pump();
  EXPECT_EQ(Browser_Window(), nullptr);
}

TEST_F(Browse_Children, ClickingAFileTellsTheOtherWindowsAndReadSendsIt) {
  browse_test::Slice s;
  browse_test::Write(data_.dir() + "a.dcm", s);
  s.image = 2;
  browse_test::Write(data_.dir() + "b.dcm", s);
  Open_And_Read(0);
  Click_Item(Browse_Pane::List, "a.dcm");
  EXPECT_STREQ(Browse_Menu_Caption_Shown(), "Read 1 DICOM file");
  ASSERT_NE(Browse_Info_File(), nullptr);
  EXPECT_EQ(Browse_Info_File()->name, "a.dcm");
  Press_Read();
  EXPECT_EQ(Lines, (Strings{Read("image", "a.dcm")}));
  EXPECT_TRUE(sink_.contains(Level_Trace, "Browser sending: Read: image \"" + data_.dir() + "a.dcm\""));
  // Ctrl adds the second file; the button counts files.
  Click_Item(Browse_Pane::List, "b.dcm", MK_CONTROL);
  EXPECT_STREQ(Browse_Menu_Caption_Shown(), "Read 2 DICOM files");
  Lines.clear();
  Press_Read();
  std::sort(Lines.begin(), Lines.end());
  EXPECT_EQ(Lines, (Strings{Read("image", "a.dcm"), Read("image", "b.dcm")}));
}

TEST_F(Browse_Children, HostileNamesStayOneArgumentOrAreNotSent) {
  const Strings odd{"x; echo $HOME @m 100%.dcm", "$(rm -rf) `id`.dcm", "plain.dcm"};
  browse_test::Slice s;
  for (const std::string& name : odd) {
    browse_test::Write(data_.dir() + name, s);
    ++s.image;
  }
  browse_test::Write(data_.dir() + "say \"hi\".dcm", s);
  Open_And_Read(0);
  Click_Item(Browse_Pane::List, "");  // the root: every file
  EXPECT_STREQ(Browse_Menu_Caption_Shown(), "Read 4 DICOM files");
  Press_Read();
  Strings want;
  for (const std::string& name : odd) want.push_back(Read("image", name));
  std::sort(Lines.begin(), Lines.end());
  std::sort(want.begin(), want.end());
  EXPECT_EQ(Lines, want);
  EXPECT_TRUE(sink_.contains(Level_Warning, "can not be passed to the program"));
}

TEST_F(Browse_Children, ScriptBrowserSendsScripts) {
  data_.write("run.scp", "Read: image \"a.dcm\" ; load it\n");
  data_.write("other.scp", "Echo: hello\n");
  Open_And_Read(2);
  Click_Item(Browse_Pane::Script, "run.scp");
  EXPECT_STREQ(Browse_Menu_Caption_Shown(), "Read 1 Scrip file");
  Press_Read();
  EXPECT_EQ(Lines, (Strings{Read("script", "run.scp")}));
}

TEST_F(Browse_Children, BadCharactersInAScriptArePointedOutOncePerFile) {
  Drive_Popups();
  if (HasFatalFailure()) return;
  data_.write("bad.scp", "Echo: one\x01two\n");
  data_.write("good.scp", "Echo: fine\n");
  Open_And_Read(2);
  Choose_Scripts({"bad.scp", "good.scp", "bad.scp"});
  EXPECT_EQ(Popups, (Strings{"Error! / Bad characters in Script file"}));
}


TEST_F(Browse_Children, SteppingThePreviewIntoTheNextFileSwitchesTheInformation) {
  // Files of 3 and 5 frames: the frame slider has 8 steps, step 4 is the
  // first frame of the second file.
  for (const auto& [name, frames] : {std::pair{"a.dcm", 3}, {"b.dcm", 5}}) {
    browse_test::Record r = browse_test::Make_Record({});
    std::free(r->data);
    r->res_t = static_cast<uint16_t>(frames);
    r->data = std::calloc(std::size_t(frames) * 64, 2);
    ASSERT_EQ(Kest_DICOM_Write_File(nullptr, r.get(), (data_.dir() + name).c_str()), 1);
  }
  Open_And_Read(0);
  const Win_Handle preview = Browse_Window(Browse_Pane::Image);
  const auto Step = [&](int n) {
    for (int i = 0; i < n; ++i) (void)Win_Send_Message(preview, WM_KEYDOWN, VK_RIGHT, Win_LParam{1} << 24);  // the arrow key, not the keypad
    return Browse_Info_File() != nullptr ? Browse_Info_File()->name : std::string("none");
  };
  const auto Select_Both = [&] {
    Click_Item(Browse_Pane::List, "a.dcm");
    Click_Item(Browse_Pane::List, "b.dcm", MK_CONTROL);
  };
  Select_Both();
  EXPECT_EQ(Step(0), "a.dcm");
  EXPECT_EQ(Step(2), "a.dcm");  // step 3: the last frame of a
  EXPECT_EQ(Step(1), "b.dcm");  // step 4
  EXPECT_TRUE(sink_.contains(Level_Trace, "Key: next"));
  // A new selection starts again at its first frame: one step stays in a.
  Select_Both();
  EXPECT_EQ(Step(1), "a.dcm");
}

TEST_F(Browse_Children, AScriptThatCannotBeOpenedIsPointedOutOncePerFile) {
  Drive_Popups();
  if (HasFatalFailure()) return;
  data_.write("gone.scp", "Echo: soon gone\n");
  data_.write("here.scp", "Echo: here\n");
  Open_And_Read(2);
  // Removed after the scan found it.
  ASSERT_EQ(std::remove((data_.dir() + "gone.scp").c_str()), 0);
  Choose_Scripts({"gone.scp", "here.scp", "gone.scp"});
  EXPECT_EQ(Popups, (Strings{"Error! / Unable to open file"}));
  EXPECT_TRUE(sink_.contains(Level_Trace, "Unable to open (" + data_.dir() + "gone.scp)"));
}

// What the tree windows draw, read back from their canvas (device pixels,
// client coordinates).
class Browse_Tree_Drawing : public Browse_Children {
 protected:
  static std::vector<uint32_t> Snapshot(Win_Handle w) {
    const Canvas* c = Win_Canvas(w);
    std::vector<uint32_t> out;
    for (int y = 0; y < Canvas_Height(c); ++y)
      for (int x = 0; x < Canvas_Width(c); ++x) out.push_back(Canvas_Get_Pixel(c, x, y));
    return out;
  }
  static uint32_t Pixel(Win_Handle w, int x, int y) { return Canvas_Get_Pixel(Win_Canvas(w), x, y); }
  static void Drag(Win_Handle w, int x, int y) { (void)Win_Send_Message(w, WM_MOUSEMOVE, MK_LBUTTON, At(x, y)); }
};

TEST_F(Browse_Tree_Drawing, TheRubberBandIsAnExclusiveOrPenThatLeavesNothingBehind) {
  data_.write("one.scp", "Echo: one\n");
  data_.write("two.scp", "Echo: two\n");
  Open_And_Read(2);
  const Win_Handle w = Browse_Window(Browse_Pane::Script);
  Win_Rect r;
  ASSERT_TRUE(Win_Get_Client_Rect(w, &r));
  const int sx = r.Width() * 3 / 4, sy = r.Height() * 3 / 4;
  (void)Win_Send_Message(w, WM_LBUTTONDOWN, MK_LBUTTON, At(sx, sy));
  const std::vector<uint32_t> before = Snapshot(w);
  const auto Before = [&](int x, int y) { return before[std::size_t(y) * std::size_t(r.Width()) + std::size_t(x)]; };
  const uint32_t yellow = BROWSE_YELLOW;
  const int ax = r.Width() / 2, ay = r.Height() / 2;
  Drag(w, ax, ay);
  // The band's edges are the pixels under them flipped by yellow; inside it
  // nothing changes.
  for (const auto& [x, y] : {std::pair{(ax + sx) / 2, ay}, {(ax + sx) / 2, sy}, {ax, (ay + sy) / 2}, {sx, (ay + sy) / 2}})
    EXPECT_EQ(Pixel(w, x, y), Before(x, y) ^ yellow) << x << "," << y;
  EXPECT_EQ(Pixel(w, (ax + sx) / 2, (ay + sy) / 2), Before((ax + sx) / 2, (ay + sy) / 2));
  // Moving on takes the old band away: only the new one differs.
  const int bx = r.Width() / 4, by = r.Height() * 5 / 8;
  Drag(w, bx, by);
  EXPECT_EQ(Pixel(w, (ax + sx) / 2, ay), Before((ax + sx) / 2, ay));
  EXPECT_EQ(Pixel(w, (bx + sx) / 2, by), Before((bx + sx) / 2, by) ^ yellow);
  int changed = 0;
  const std::vector<uint32_t> during = Snapshot(w);
  for (std::size_t i = 0; i < during.size(); ++i) changed += during[i] != before[i];
  EXPECT_EQ(changed, 2 * (sx - bx + 1) + 2 * (sy - by + 1) - 4);
  // Released near its start the drag is a click: the canvas is as before.
  (void)Win_Send_Message(w, WM_LBUTTONUP, 0, At(sx - 2, sy - 2));
  EXPECT_EQ(Snapshot(w), before);
}

TEST_F(Browse_Tree_Drawing, AFileOfSeveralFramesShowsItsFramesStackedBehindIt) {
  browse_test::Slice s;
  browse_test::Write(data_.dir() + "single.dcm", s);
  browse_test::Record multi = browse_test::Make_Record(s);
  std::free(multi->data);
  multi->res_t = 4;
  multi->data = std::calloc(4 * 64, 2);
  ASSERT_EQ(Kest_DICOM_Write_File(nullptr, multi.get(), (data_.dir() + "multi.dcm").c_str()), 1);
  Open_And_Read(0);
  const Win_Handle w = Browse_Window(Browse_Pane::List);
  // The top edge of the rearmost outline, 1 pixel below the cell's top and
  // 9 pixels to the right of the front picture, is blue; a file of one
  // frame has its picture there.
  const auto Back_Edge_Blue = [&](const std::string& name) {
    const Browse_Tree* t = Item(name);
    int blue = 0;
    for (int x = t->x + 10; x <= t->x + t->width - 3; ++x) blue += Pixel(w, x, t->y + 1) == BROWSE_BLUE;
    return blue == t->width - 12;
  };
  EXPECT_TRUE(Back_Edge_Blue("multi.dcm"));
  EXPECT_FALSE(Back_Edge_Blue("single.dcm"));
}

TEST_F(Browse_Tree_Drawing, TheMessageAreaShowsEveryLineItHasRoomFor) {
  ASSERT_EQ(Browser_Open(0), 1);
  Pump();
  EXPECT_EQ(Browse_List_Message("%s\nAnalysing %d files...\n%s", "/data/", 3, "third"), 5);
  EXPECT_EQ(Browse_List_Message_Shown(), (Strings{"/data/", "Analysing 3 files...", "third"}));
  // More lines than the area holds: the first and the last stay.
  std::string many;
  for (int i = 0; i < 200; ++i) many += (i ? "\nline " : "line ") + std::to_string(i);
  EXPECT_EQ(Browse_List_Message("%s", many.c_str()), 8);
  const Strings shown = Browse_List_Message_Shown();
  ASSERT_GE(shown.size(), 2u);
  EXPECT_LT(shown.size(), 200u);
  EXPECT_EQ(shown.front(), "line 0");
  EXPECT_EQ(shown.back(), "line 199");
  Browse_List_Update();
  EXPECT_TRUE(Browse_List_Message_Shown().empty());
}

TEST_F(Browse_Tree_Drawing, AConnectorLineRunsPastTheRowsOfAnItemWithSiblingsBelow) {
  data_.write("a/x.scp", "Echo: x\n");
  data_.write("a/w.scp", "Echo: w\n");
  data_.write("b/y.scp", "Echo: y\n");
  Open_And_Read(2);
  const Win_Handle w = Browse_Window(Browse_Pane::Script);
  const Browse_Tree* root = Browse_Lib()->store.Trees().at(0).get();
  // The folders "a" and "b": siblings, both open, at the same depth.
  struct Found {
    const Browse_Tree* item = nullptr;
    int depth = 0;
  };
  std::vector<Found> folders;
  const std::function<void(const Browse_Tree*, int)> walk = [&](const Browse_Tree* t, int depth) {
    if (t->title == "a" || t->title == "b") folders.push_back({t, depth});
    for (const auto& c : t->children) walk(c.get(), depth + 1);
  };
  walk(root, 0);
  ASSERT_EQ(folders.size(), 2u);
  ASSERT_EQ(folders[0].depth, folders[1].depth);
  const auto Column_Blue = [&](const Found& f) {
    EXPECT_TRUE(f.item->flags & BROWSE_TREE_EXPANDED);
    const Browse_Tree* child = f.item->children.front().get();
    const int x = root->x + 7 + BROWSE_TREE_INDENT * f.depth;
    int blue = 0;
    for (int y = child->y; y < child->y + child->height; ++y) blue += Pixel(w, x, y) == BROWSE_BLUE;
    return blue == child->height;
  };
  // "a" has "b" below it: its line runs past the rows of a's files; "b" is
  // the last, so nothing is drawn there beside its file.
  EXPECT_TRUE(Column_Blue(folders[0]));
  EXPECT_FALSE(Column_Blue(folders[1]));
}

}  // namespace
