// Pop-ups driven by synthetic input on a headless window layer. A driver
// window's timer runs inside the pop-up's modal loop and plays the user.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/canvas/canvas.h"
#include "platform/window/win_messages.h"
#include "platform/window/win_metrics.h"
#include "platform/window/win_platform.h"
#include "platform/window/win_queue.h"
#include "platform/window/win_surface.h"
#include "platform/window/win_synth.h"
#include "platform/window/win_window.h"
#include "support/utilcore/messages.h"
#include "tests/testkit/capture_sink.h"
#include "widgets/popup.h"
#include "widgets/popup_internal.h"

namespace {

// What the driver does with the pop-up on top, once per timer tick.
std::function<void(Win_Handle)> g_act;

// Each tick calls g_act again for as long as a pop-up is up, so an action may run more than once
// and has to allow for it. Ticks without a pop-up, or before a test has set g_act, do nothing.
Win_Result Driver_Proc(Win_Handle w, unsigned m, Win_WParam wp, Win_LParam lp) {
  if (m == WM_TIMER) {
    Win_Handle dlg = PopUp_Window();
    if (dlg != nullptr && g_act) g_act(dlg);
    return 0;
  }
  return Win_Default_Proc(w, m, wp, lp);
}

struct Client {
  int w = 0;
  int h = 0;
};

Client Size_Of(Win_Handle dlg) {
  Win_Rect r;
  Win_Get_Client_Rect(dlg, &r);
  return Client{r.Width(), r.Height()};
}

// Presses button `i` of `n` the way the layout places them.
void Press(Win_Handle dlg, int i, int n) {
  // The margins and gaps take 3 * n + 9 of the width, and the buttons share the rest. For a width
  // of 400 and three buttons that is 382 / 3 = 127 each, starting at 6, 136 and 266; button 2 is
  // pressed at 266 + 63 = 329. `n` must not be 0.
  Client c = Size_Of(dlg);
  const int width = (c.w - 3 * n - 9) / n;
  const int x = 6 + i * (width + 3) + width / 2;
  // Device rows count from the top while widgets count from the bottom, so row 19 of the widgets
  // is h - 1 - 19 here: 180 for a height of 200.
  const int y = c.h - 1 - 19;  // the middle of the button row, device rows
  Win_Synth_Mouse_Move(dlg, x, y);
  Win_Synth_Mouse_Button(dlg, Win_Button::Left, true, x, y);
  Win_Synth_Mouse_Button(dlg, Win_Button::Left, false, x, y);
}

// The colour word (0x00BBGGRR) at a device pixel of the pop-up, after painting.
std::uint32_t Pixel(Win_Handle dlg, int x, int y) {
  // The pop-up may still have painting pending, and its canvas would then show an older state.
  Win_Update_Window(dlg);
  return Canvas_Get_Pixel(Win_Canvas(dlg), x, y);
}

// Red is the low byte: Rgb(255, 255, 0) gives 0x0000FFFF.
constexpr std::uint32_t Rgb(unsigned r, unsigned g, unsigned b) { return r | (g << 8) | (b << 16); }

// Each test gets a fresh window layer with one owner window whose timer plays the user. A test
// sets g_act and then calls a blocking PopUp function, which returns once g_act has pressed a
// button or closed the box.
class PopUp : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(Win_Init("headless"), 1);
    Win_Class cls;
    cls.name = "DRIVER";
    cls.proc = Driver_Proc;
    ASSERT_EQ(Win_Register_Class(cls), 1);
    owner_ = Win_Create_Window("DRIVER", "owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 50, 50, 500, 400, nullptr, 0,
                               nullptr);
    ASSERT_NE(owner_, nullptr);
    // A pop-up is modal to the window that is active at the call, so the owner has to be active
    // before a test starts.
    Win_Set_Active_Window(owner_);
    ASSERT_NE(Win_Set_Timer(owner_, 1, 10), 0u);
    g_act = nullptr;
  }
  void TearDown() override {
    // g_act usually holds references to locals of the test that has just ended, so it is dropped
    // before the shutdown can run any more messages.
    g_act = nullptr;
    Win_Shutdown();
  }

  // Takes messages until `done` (the place where workers' pop-ups are shown).
  static bool Pump_Until(const std::function<bool()>& done) {
    Win_Msg msg;
    // At most 2000 rounds, so a worker that never finishes makes the caller's check fail instead
    // of looping for ever.
    for (int quiet = 0; quiet < 2000 && !done(); ++quiet) {
      while (Win_Peek_Message(&msg, nullptr, 0, 0, PM_REMOVE)) Win_Dispatch_Message(&msg);
      if (!done()) Win_Wait_Message(20);
    }
    return done();
  }

  Win_Handle owner_ = nullptr;
};

TEST_F(PopUp, DefaultChoicesAndThePressedIndex) {
  std::vector<std::string> names;
  g_act = [&](Win_Handle dlg) {
    popup_internal::Dialog* d = popup_internal::Shown_Dialog();
    // The names are appended on each tick, so the comparison below also shows that the driver
    // acted just once before the pop-up closed.
    for (const auto& c : d->choices) names.push_back(c);
    Press(dlg, 1, 2);
  };
  EXPECT_EQ(PopUp_Querry("Query", "Question", "Go on?", nullptr, 0, 0), 1);
  EXPECT_EQ(names, (std::vector<std::string>{"No", "Yes"}));
  EXPECT_EQ(PopUp_Window(), nullptr);
  EXPECT_TRUE(Win_Is_Enabled(owner_));  // the owner is given back
}

TEST_F(PopUp, CloseBoxAnswersMinusOne) {
  // Closing without a button gives -1, which can't be confused with a button index, as those start
  // at 0.
  g_act = [](Win_Handle dlg) { ASSERT_EQ(Win_Post_Message(dlg, WM_CLOSE, 0, 0), 1); };
  EXPECT_EQ(PopUp_Message("Note", "Caption", "Text", 200, 100), -1);
}

TEST_F(PopUp, MessageHasOneOkButton) {
  g_act = [this](Win_Handle dlg) {
    EXPECT_EQ(popup_internal::Shown_Dialog()->choices, (std::vector<std::string>{"OK"}));
    EXPECT_FALSE(Win_Is_Enabled(owner_));  // modal to the window active at the call
    Press(dlg, 0, 1);
  };
  EXPECT_EQ(PopUp_Message("Note", nullptr, nullptr, 0, 0), 0);
}

TEST_F(PopUp, BackgroundFollowsTheTitle) {
  struct Row {
    const char* title;
    std::uint32_t color;
  };
  // The rows show the rule: the start of the title decides, without regard to case. "errors found"
  // is red because it begins with "error", and "warni" is enough for yellow while "Warn" is one
  // letter short. A null title gets the plain grey.
  const Row rows[] = {{"Error", Rgb(255, 0, 0)},        {"ERROR!", Rgb(255, 0, 0)},
                      {"Warning!", Rgb(255, 255, 0)},   {"WARNING!", Rgb(255, 255, 0)},
                      {"warni", Rgb(255, 255, 0)},      {"Query", Rgb(170, 170, 170)},
                      {"Warn", Rgb(170, 170, 170)},     {"errors found", Rgb(255, 0, 0)},
                      {nullptr, Rgb(170, 170, 170)}};
  for (const Row& r : rows) {
    // Starts with the top byte set, which no colour in the table has, so a driver that never ran
    // can't pass for a match.
    std::uint32_t seen = 0xFFFFFFFFu;
    g_act = [&](Win_Handle dlg) {
      // This point is in the margin: the buttons start only at x = 6.
      seen = Pixel(dlg, 3, 3);
      Press(dlg, 0, 1);
    };
    EXPECT_EQ(PopUp_Message(r.title, "c", "t", 300, 150), 0);
    EXPECT_EQ(seen, r.color) << (r.title ? r.title : "(null)");
  }
}

TEST_F(PopUp, ButtonLayoutAndColours) {
  const char* const choices[] = {"OK", "Cancel", "Retry", nullptr};
  std::vector<int> xs;
  std::vector<int> widths;
  std::uint32_t cancel_pixel = 0;
  g_act = [&](Win_Handle dlg) {
    popup_internal::Dialog* d = popup_internal::Shown_Dialog();
    EXPECT_EQ(Size_Of(dlg).w, 400);
    for (int i = 0; i < 3; ++i) {
      xs.push_back(d->buttons[i].X);
      widths.push_back(d->buttons[i].W);
    }
    EXPECT_EQ(d->buttons[1].Color.R, 200);
    EXPECT_EQ(d->buttons[1].Color.G, 200);
    EXPECT_EQ(d->buttons[1].Color.B, 100);
    // The khaki shows in the lower-left inside of the button.
    cancel_pixel = Pixel(dlg, d->buttons[1].X + 4, Size_Of(dlg).h - 1 - 10);
    Press(dlg, 2, 3);
  };
  EXPECT_EQ(PopUp_Querry("Query", "c", "t", choices, 400, 200), 2);
  EXPECT_EQ(xs, (std::vector<int>{6, 136, 266}));
  EXPECT_EQ(widths, (std::vector<int>{127, 127, 127}));
  // Red is taken from the low byte and blue from the third. The button's colour has 200 - 100 =
  // 100 between them and a grey has 0, so 60 tells them apart and leaves room for shading.
  const int r = cancel_pixel & 0xFF, b = (cancel_pixel >> 16) & 0xFF;
  EXPECT_GT(r - b, 60);

  // The next pop-up's "OK" is the buttons' grey again.
  Colors first;
  g_act = [&](Win_Handle dlg) {
    first = popup_internal::Shown_Dialog()->buttons[0].Color;
    Press(dlg, 0, 1);
  };
  EXPECT_EQ(PopUp_Message("Query", "c", "t", 400, 200), 0);
  EXPECT_EQ(first.R, 170);
  EXPECT_EQ(first.B, 170);
}

TEST_F(PopUp, MoreThanTenChoicesAreCapped) {
  testkit::Capture_Sink sink;
  std::vector<std::string> labels;
  // All labels are made before any c_str() is taken: a later push_back could move the strings and
  // leave the pointers dangling.
  for (int i = 0; i < 14; ++i) labels.push_back("c" + std::to_string(i));
  std::vector<const char*> choices;
  for (const auto& l : labels) choices.push_back(l.c_str());
  choices.push_back(nullptr);
  size_t shown = 0;
  g_act = [&](Win_Handle dlg) {
    shown = popup_internal::Shown_Dialog()->choices.size();
    Press(dlg, 9, 10);
  };
  // The last button kept has index 9, and pressing it shows that the layout was made for ten.
  EXPECT_EQ(PopUp_Querry("Query", "c", "t", choices.data(), 400, 200), 9);
  EXPECT_EQ(shown, 10u);
  // The warning gives the number asked for, 14, not the 10 that are shown.
  EXPECT_TRUE(sink.contains(Level_Warning, "14 choices"));
}

TEST_F(PopUp, EmptyChoiceListShowsNoButtons) {
  // A list that ends at once is not the same as a null list: null brings the default No and Yes,
  // while this one brings no button at all. The close message is then the way out.
  const char* const none[] = {nullptr};
  g_act = [](Win_Handle dlg) {
    EXPECT_TRUE(popup_internal::Shown_Dialog()->choices.empty());
    Press(dlg, 0, 1);  // nothing there
    ASSERT_EQ(Win_Post_Message(dlg, WM_CLOSE, 0, 0), 1);
  };
  EXPECT_EQ(PopUp_Querry("Query", "c", "t", none, 300, 150), -1);
}

// The text area's lines, oldest first.
std::vector<std::string> Area_Lines(const Texts& t) {
  std::vector<std::string> out;
  for (int i = 0; i < Texts_Lines_Max && t.Lines != nullptr && t.Lines[i] != nullptr; ++i)
    out.insert(out.begin(), t.Lines[i]);
  return out;
}

// Nothing is put between the lines, so wrapping leaves no trace and the result can be compared
// with the body that was passed in.
std::string Joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l;
  return out;
}

TEST_F(PopUp, BodyIsWrittenLineByLineWithoutLoss) {
  std::string body;
  for (int i = 0; i < 3; ++i) body += std::string(99, static_cast<char>('a' + i)) + (i < 2 ? "\n" : "");
  const std::string copy = body;
  std::vector<std::string> lines;
  int room = 0;
  // This action serves all three pop-ups of the test. It assigns `lines` anew each time, so the
  // checks after a call see that call's text alone.
  g_act = [&](Win_Handle dlg) {
    const Texts& t = popup_internal::Shown_Dialog()->area;
    lines = Area_Lines(t);
    room = t.Wrap_Room();
    for (const std::string& l : lines) EXPECT_LE(t.Line_Width(l.c_str(), int(l.size())), room) << l;
    Press(dlg, 0, 1);
  };
  EXPECT_EQ(PopUp_Message("Note", "c", body.c_str(), 400, 200), 0);
  // The caller's string must come back unchanged, although it is split into lines for display.
  EXPECT_EQ(body, copy);
  // Each body line whole, in order, then the empty line.
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines.back(), "");
  // The two line breaks of the body are used up as line ends, so 297 letters remain of its 299
  // characters.
  EXPECT_EQ(Joined(lines), std::string(99, 'a') + std::string(99, 'b') + std::string(99, 'c'));

  // One line of 300 characters goes on over more console lines.
  const std::string one(300, 'z');
  EXPECT_EQ(PopUp_Message("Note", "c", one.c_str(), 400, 200), 0);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(Joined(lines), one);
  // A body of 256 characters keeps its last one.
  const std::string fits(256, 'y');
  EXPECT_EQ(PopUp_Message("Note", "c", fits.c_str(), 400, 200), 0);
  EXPECT_EQ(Joined(lines), fits);
}

// A box is as large as its texts and buttons need: each button's caption
// fits it, the area's caption its frame, a body line as long as a deep path
// is read whole (wrapped where it is wider than the screen allows) and every
// line is shown without scrolling. The size asked for is the least.
TEST_F(PopUp, BoxGrowsToItsTextsAndButtons) {
  std::string path = "/home/someone/a folder with a long name";
  for (int i = 0; i < 8; ++i) path += "/series_of_a_study_" + std::to_string(i);
  path += "/slice_0001.dcm.scp";
  const std::string body = "Do you want to load the saved \nSCP, GLI & TAG files associated\nwith this dataset?\n\n" + path;
  const char* const choices[] = {"Save and Quit", "Quit NOW!", "Cancel", nullptr};
  bool checked = false;
  g_act = [&](Win_Handle dlg) {
    const popup_internal::Dialog* d = popup_internal::Shown_Dialog();
    // The captions are measured in a font of the test's own making, deleted again once the width
    // checks are done. The minimum widths below hold only as long as it is the font the pop-up
    // uses.
    Canvas_Font* font = Z_Create_Font(nullptr, "Arial", "bold", nullptr, 11);
    for (int i = 0; i < 3; ++i)
      EXPECT_GE(d->buttons[i].W, Z_Text_Width(font, choices[i]) + 2 * d->buttons[i].Border_Width()) << choices[i];
    const Client c = Size_Of(dlg);
    EXPECT_GE(c.w, Z_Text_Width(font, "Load saved files?") + 12 + 2 * SPACE);
    // The call asks for 0 by 0, so these are the least sizes a box gets.
    EXPECT_GE(c.w, 300);
    EXPECT_GE(c.h, 150);
    Z_Delete_Font(nullptr, font);
    const Texts& t = d->area;
    const std::vector<std::string> lines = Area_Lines(t);
    std::string shown;
    for (const std::string& l : lines) {
      EXPECT_LE(t.Line_Width(l.c_str(), int(l.size())), t.Wrap_Room()) << l;
      shown += l;
    }
    // The path may be wrapped at any point, so it is looked for in the joined lines and not in a
    // single one. Its tail is what a cut-off text would lose first.
    EXPECT_NE(shown.find("series_of_a_study_7/slice_0001.dcm.scp"), std::string::npos) << shown;
    // Every line inside the area, below its caption frame: nothing to scroll.
    const int text_h = t.H - 2 * t.Border_Width() - 1 - (SPACE + 20);
    EXPECT_LE(int(lines.size()) * t.Line_H, text_h);
    EXPECT_LE(c.w, WIN_SCREEN_WIDTH);
    // The checks sit inside a callback, so this flag proves that they ran at all.
    checked = true;
    Press(dlg, 2, 3);
  };
  EXPECT_EQ(PopUp_Querry("WARNING!", "Load saved files?", body.c_str(), choices, 0, 0), 2);
  EXPECT_TRUE(checked);
  // A caller's larger size is kept.
  g_act = [&](Win_Handle dlg) {
    EXPECT_EQ(Size_Of(dlg).w, 600);
    EXPECT_EQ(Size_Of(dlg).h, 400);
    Press(dlg, 0, 1);
  };
  EXPECT_EQ(PopUp_Message("Note", "c", "t", 600, 400), 0);
}

TEST_F(PopUp, WheelScrollsTheTextAreaOnly) {
  std::string body;
  // Sixty lines are far more than a box 200 high can show, so the area has something to scroll.
  for (int i = 0; i < 60; ++i) body += "line " + std::to_string(i) + "\n";
  float over_buttons = -1;
  float over_text = -1;
  int line_h = 0;
  int step = 0;
  g_act = [&](Win_Handle dlg) {
    Texts& t = popup_internal::Shown_Dialog()->area;
    Client c = Size_Of(dlg);
    // The work is spread over three ticks so that the input made in one is handled before the next
    // looks at it. `step` is 0 on the first tick, has become 2 on the second, and is 3 on the
    // third, which falls through to the last reading.
    if (step++ == 0) {
      line_h = t.Line_H;
      Win_Synth_Mouse_Move(dlg, 20, c.h - 1 - 19);  // on the button
      Win_Synth_Wheel(dlg, 120);
      return;
    }
    if (step == 2) {
      over_buttons = t.Bar_V.Value;
      Win_Synth_Mouse_Move(dlg, c.w / 2, c.h / 2);  // on the text
      Win_Synth_Wheel(dlg, 60);
      // A full notch is 120, so two turns of 60 must add up to one line and not be dropped as too
      // small.
      Win_Synth_Wheel(dlg, 60);  // two halves make one notch
      return;
    }
    over_text = t.Bar_V.Value;
    Press(dlg, 0, 1);
  };
  EXPECT_EQ(PopUp_Message("Note", "c", body.c_str(), 400, 200), 0);
  EXPECT_EQ(over_buttons, 0.0f);
  // One notch moves the bar by the height of one line, since its value is in pixels.
  EXPECT_EQ(over_text, static_cast<float>(line_h));
}

TEST_F(PopUp, WorkerThreadPopUpIsShownOnTheGuiThread) {
  // Neither a button index nor the -1 of a closed box, so an answer that was never written stands
  // out.
  std::atomic<int> answer{-2};
  std::atomic<bool> done{false};
  bool on_gui = false;
  g_act = [&](Win_Handle dlg) {
    on_gui = Win_Is_Gui_Thread() == 1;
    Press(dlg, 0, 2);
  };
  std::thread worker([&] {
    answer = PopUp_Querry("Error", "c", "from a worker", nullptr, 0, 0);
    done = true;
  });
  // The pop-up is shown by the thread that takes the window messages, so this thread must pump
  // until the worker is through. Joining first would leave both waiting for each other.
  EXPECT_TRUE(Pump_Until([&] { return done.load(); }));
  worker.join();
  EXPECT_EQ(answer.load(), 0);
  EXPECT_TRUE(on_gui);
}

TEST_F(PopUp, TwoWorkersTakeTurns) {
  std::atomic<int> finished{0};
  int most_on_screen = 0;
  int presses = 0;
  g_act = [&](Win_Handle dlg) {
    // The largest count seen on any tick: it stays 1 because the second request waits until the
    // first pop-up is gone.
    most_on_screen = std::max(most_on_screen, popup_internal::Shown_Count());
    ++presses;
    Press(dlg, 1, 2);
  };
  // Sized before the threads start, so the vector never moves and each worker writes only its own
  // element.
  std::vector<int> answers(2, -2);
  std::vector<std::thread> workers;
  for (int i = 0; i < 2; ++i) {
    // `i` is copied because the loop changes it while the worker is starting.
    workers.emplace_back([&, i] {
      answers[static_cast<size_t>(i)] = PopUp_Querry("Query", "c", i == 0 ? "first" : "second", nullptr, 0, 0);
      ++finished;
    });
  }
  EXPECT_TRUE(Pump_Until([&] { return finished.load() == 2; }));
  for (auto& w : workers) w.join();
  EXPECT_EQ(answers, (std::vector<int>{1, 1}));
  EXPECT_EQ(most_on_screen, 1);
  // Not an exact count: a further tick may press again before a pop-up has closed.
  EXPECT_GE(presses, 2);
}

TEST_F(PopUp, PopUpFromInsideAPopUpOpensOnTop) {
  int inner = -2;
  int depth = 0;
  bool asked = false;
  g_act = [&](Win_Handle dlg) {
    // This branch runs nested within the one below: the inner PopUp_Message blocks in a loop of
    // its own, whose ticks call g_act again. Pressing its OK lets that call return, and the outer
    // action then goes on to press Yes.
    if (popup_internal::Shown_Count() == 2) {  // the inner one
      depth = 2;
      Press(dlg, 0, 1);
      return;
    }
    if (!asked) {  // a handler of the outer one's loop asks again
      // Set before the call, not after it, because g_act is entered again while the inner pop-up
      // is open and must not ask a second time.
      asked = true;
      inner = PopUp_Message("Error", "nested", "inner", 0, 0);
    }
    Press(dlg, 1, 2);
  };
  EXPECT_EQ(PopUp_Querry("Query", "c", "outer", nullptr, 0, 0), 1);
  EXPECT_EQ(inner, 0);
  EXPECT_EQ(depth, 2);
}

TEST_F(PopUp, NoWindowLayerNoPopUp) {
  Win_Shutdown();
  // Without a window layer the call returns -1 straight away, as if the box had been closed, and
  // does not wait for an answer.
  EXPECT_EQ(PopUp_Message("Error", "c", "t", 0, 0), -1);
  // Started again so that the Win_Shutdown in TearDown has a layer to end.
  ASSERT_EQ(Win_Init("headless"), 1);
}

}  // namespace
