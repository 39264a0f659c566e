// The text console: lines, styling bytes, the input line and its filters,
// the history and the scroll bar, on a headless window.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/canvas/canvas.h"
#include "platform/window/win_input.h"
#include "platform/window/win_messages.h"
#include "platform/window/win_platform.h"
#include "platform/window/win_queue.h"
#include "platform/window/win_surface.h"
#include "platform/window/win_window.h"
#include "support/utilcore/messages.h"
#include "tests/testkit/capture_sink.h"
#include "widgets/texts.h"
#include "widgets/texts_internal.h"

namespace {

constexpr int Client_W = 400;
constexpr int Client_H = 300;

class Console : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(Win_Init("headless"), 1);
    Win_Class cls;
    cls.name = "CONSOLE";
    cls.proc = Win_Default_Proc;
    ASSERT_EQ(Win_Register_Class(cls), 1);
    Win_Rect r{0, 0, Client_W, Client_H};
    Win_Adjust_Rect(&r, WS_POPUP | WS_VISIBLE, 0);
    window_ = Win_Create_Window("CONSOLE", "console", WS_POPUP | WS_VISIBLE, 0, 0, 0, r.Width(), r.Height(),
                                nullptr, 0, nullptr);
    ASSERT_NE(window_, nullptr);
  }
  void TearDown() override { Win_Shutdown(); }

  // A console over most of the window.
  void Make(Texts& t, std::uint32_t flags = 0) {
    t.X = 10;
    t.Y = 10;
    t.W = 380;
    t.H = 280;
    t.Flags = flags;
    t.Init(window_);
    t.Draw();
  }
  static std::string Line(const Texts& t, int i) {
    if (t.Lines == nullptr || t.Lines[i] == nullptr) return "<none>";
    return t.Lines[i];
  }
  // Pixels of one colour word (0x00BBGGRR) in device rows [top, bottom).
  int Count(std::uint32_t color, int top, int bottom, int left = 0, int right = Client_W) {
    std::vector<std::uint32_t> px(static_cast<std::size_t>(Client_W) * Client_H);
    if (!Canvas_Read_Pixels(Win_Canvas(window_), px.data(), px.size())) return -1;
    // The canvas words are 0x00RRGGBB.
    const std::uint32_t rrggbb = ((color & 0xFF) << 16) | (color & 0xFF00) | ((color >> 16) & 0xFF);
    int n = 0;
    for (int y = top; y < bottom; ++y) {
      for (int x = left; x < right; ++x) n += px[static_cast<std::size_t>(y) * Client_W + x] == rrggbb ? 1 : 0;
    }
    return n;
  }
  static void Type(Texts& t, const std::vector<int>& keys) {
    for (int k : keys) t.Input(k);
  }

  Win_Handle window_ = nullptr;
};

constexpr std::uint32_t Texts_Rgb(unsigned r, unsigned g, unsigned b) { return r | (g << 8) | (b << 16); }

TEST_F(Console, WriteSplitsAtNewlinesNewestLast) {
  Texts t;
  Make(t);
  t.Write("first\nsecond");
  EXPECT_EQ(Line(t, 0), "second");
  EXPECT_EQ(Line(t, 1), "first");
  t.Write("end\n");
  EXPECT_EQ(Line(t, 0), "");
  EXPECT_EQ(Line(t, 1), "end");
  EXPECT_EQ(Line(t, 2), "second");
}

TEST_F(Console, OverWriteReplacesTheNewestLine) {
  Texts t;
  Make(t);
  t.OverWrite("alone");
  EXPECT_EQ(Line(t, 0), "alone");
  EXPECT_EQ(Line(t, 1), "<none>");
  t.Write("progress 10%%");
  t.OverWrite("progress %d%%", 20);
  EXPECT_EQ(Line(t, 0), "progress 20%");
  EXPECT_EQ(Line(t, 1), "alone");
  t.OverWrite("a\nb");
  EXPECT_EQ(Line(t, 0), "b");
  EXPECT_EQ(Line(t, 1), "a");
  EXPECT_EQ(Line(t, 2), "alone");
}

// A line is cut at 255 characters; a text of many lines, longer than that
// as a whole, keeps every line.
TEST_F(Console, LongLinesAreCutAt255AndLongTextsKeepEveryLine) {
  Texts t;
  Make(t);
  const std::string long_text(300, 'x');
  t.Write("%s", long_text.c_str());
  EXPECT_EQ(Line(t, 0), std::string(255, 'x'));
  std::string report;
  for (int i = 0; i < 12; ++i) report += "\tline " + std::to_string(i) + std::string(40, '.') + (i < 11 ? "\n" : "");
  t.Write("%s", report.c_str());
  for (int i = 0; i < 12; ++i) EXPECT_EQ(Line(t, 11 - i), "\tline " + std::to_string(i) + std::string(40, '.'));
}

// With Texts_Wrap a line wider than the text area goes on in more lines:
// broken after its last blank that fits, a long path where the area ends
// (never inside a UTF-8 character), the colour and font carried on to the
// next line. Nothing is lost, and OverWrite replaces the whole line.
TEST_F(Console, WrapContinuesLongLinesWithinTheArea) {
  const auto plain = [](const std::string& s) {
    std::string out;
    for (char c : s) {
      const auto b = static_cast<unsigned char>(c);
      if (c != ' ' && b > 6 && (b < 0xF0 || b > 0xF2)) out += c;
    }
    return out;
  };
  std::string words = "\xF1\x01";
  for (int i = 0; i < 12; ++i) words += "alpha beta gamma ";
  std::string path = "/home/user";
  for (int i = 0; i < 10; ++i) path += "/r\xC3\xA9pertoire_" + std::to_string(i);
  for (const std::string& text : {words, path}) {
    SCOPED_TRACE(text);
    Texts t;
    Make(t, Texts_Bar_V | Texts_Wrap);
    t.Write("before");
    t.Write("%s", text.c_str());
    std::vector<std::string> rows;
    for (int i = 0; Line(t, i) != "before"; ++i) {
      ASSERT_NE(Line(t, i), "<none>");
      rows.insert(rows.begin(), Line(t, i));
    }
    EXPECT_GT(rows.size(), 1u);
    EXPECT_EQ(t.Wrapped_Rows, static_cast<short>(rows.size() - 1));
    std::string joined;
    for (const std::string& row : rows) {
      EXPECT_LE(t.Line_Width(row.c_str(), static_cast<int>(row.size())), t.Wrap_Room()) << row;
      EXPECT_NE(static_cast<unsigned char>(plain(row)[0]) & 0xC0, 0x80) << "a row starts inside a character";
      joined += row;
    }
    EXPECT_EQ(plain(joined), plain(text));
    if (text == words) {
      for (std::size_t i = 1; i < rows.size(); ++i) EXPECT_EQ(rows[i].substr(0, 2), "\x01\xF1") << "carried on";
      EXPECT_EQ(rows[0].back(), 'a') << "broken after a blank, not in a word";
    }
    t.OverWrite("short");
    EXPECT_EQ(Line(t, 0), "short");
    EXPECT_EQ(Line(t, 1), "before");
  }
  // Without the flag the line stays one line, as wide as it is.
  Texts whole;
  Make(whole, Texts_Bar_V);
  whole.Write("%s", words.c_str());
  EXPECT_EQ(Line(whole, 0), words);
  EXPECT_EQ(Line(whole, 1), "<none>");
}

TEST_F(Console, The4097thLineDropsTheOldest) {
  Texts t;
  Make(t);
  for (int i = 1; i <= Texts_Lines_Max + 1; ++i) t.Write("line %d", i);
  EXPECT_EQ(Line(t, 0), "line 4097");
  EXPECT_EQ(Line(t, Texts_Lines_Max - 1), "line 2");
}

TEST_F(Console, WriteWithoutInitOrWhenDisabledDoesNothing) {
  testkit::Capture_Sink sink;
  auto old_trace = Flag_Trace;
  Flag_Trace = 1;
  Texts fresh;
  fresh.W = 100;
  fresh.H = 100;
  fresh.Write("lost");
  EXPECT_EQ(fresh.Lines, nullptr);
  EXPECT_TRUE(sink.messages().empty());
  Texts off;
  Make(off, Tools_Disabled);
  off.Write("lost");
  EXPECT_EQ(off.Lines, nullptr);
  // Used before Init (State set but never initialised): one warning, then it goes on.
  Texts early;
  early.W = 100;
  early.H = 100;
  early.State = 4;
  early.Cleanup();
  early.Cleanup();
  Flag_Trace = old_trace;
  EXPECT_TRUE(sink.contains(11, "Tools: WARNING ! "));
  EXPECT_TRUE(sink.contains(11, "Text::Cleanup"));
  int warnings = 0;
  for (const auto& m : sink.messages()) warnings += m.text.find("Tools: WARNING") != std::string::npos;
  EXPECT_EQ(warnings, 1);
}

TEST_F(Console, StylingBytesColourTheText) {
  struct Row {
    unsigned char byte;
    std::uint32_t color;
  };
  const Row rows[] = {{0x01, Texts_Rgb(0, 0, 255)},   {0x03, Texts_Rgb(255, 255, 255)}, {0x04, Texts_Rgb(255, 0, 0)},
                      {0x05, Texts_Rgb(255, 255, 0)}, {0x06, Texts_Rgb(0, 160, 0)}};
  for (const Row& r : rows) {
    Texts t;
    Make(t);
    const char text[] = {static_cast<char>(r.byte), 'W', 'W', 'W', 0};
    t.Write("%s", text);
    EXPECT_GT(Count(r.color, 0, Client_H), 20) << int(r.byte);
  }
  // Green is the console's own darker green, never the light (0, 255, 0).
  Texts t;
  Make(t);
  t.Write("\x06WWW");
  EXPECT_EQ(Count(Texts_Rgb(0, 255, 0), 0, Client_H), 0);
}

TEST_F(Console, BoldStaysAfterAColourChange) {
  Texts t;
  Make(t);
  t.Write("\xF1\x05WARNING\x02 rest");
  const int bold = texts_internal::Run_Width(t.Font_Bold, "WARNING", 7) +
                   texts_internal::Run_Width(t.Font_Bold, " rest", 5);
  const int normal = texts_internal::Run_Width(t.Font, "WARNING", 7) + texts_internal::Run_Width(t.Font, " rest", 5);
  ASSERT_NE(bold, normal);
  EXPECT_EQ(t.Line_W[0], bold);
  // The word in yellow, the rest in black, left to right.
  const int word = texts_internal::Run_Width(t.Font_Bold, "WARNING", 7);
  const int left = t.X + t.Border_Width() + 1 + 2;
  EXPECT_GT(Count(Texts_Rgb(255, 255, 0), 0, Client_H, left, left + word), 20);
  EXPECT_EQ(Count(Texts_Rgb(255, 255, 0), 0, Client_H, left + word, Client_W), 0);
  EXPECT_GT(Count(Texts_Rgb(0, 0, 0), 150, Client_H - 15, left + word, left + bold), 10);
  // Oblique and back to normal.
  t.Write("\xF2" "abc\xF0" "abc");
  EXPECT_EQ(t.Line_W[0], texts_internal::Run_Width(t.Font_Oblique, "abc", 3) + texts_internal::Run_Width(t.Font, "abc", 3));
}

TEST_F(Console, InputEditingKeys) {
  Texts t;
  Make(t);
  EXPECT_EQ(t.Read("ab"), 0);
  EXPECT_EQ(t.Cursor, 2);
  Type(t, {'c', 0x825, 0x1064, 'X'});  // Left twice (main and keypad), then typed
  EXPECT_STREQ(t.Input_Line, "aXbc");
  Type(t, {8, 0x82E});  // Backspace, Delete
  EXPECT_STREQ(t.Input_Line, "ac");
  EXPECT_EQ(t.Cursor, 1);
  Type(t, {0x824, 'H', 0x823, 'E', 0x1067, 0x827, 0x1066, 0x102E, 0x106E});
  EXPECT_STREQ(t.Input_Line, "Ha.E");
  Type(t, {0x825, 0x825, 0x825, 0x825, 0x825, 8});  // nothing before the start
  EXPECT_EQ(t.Cursor, 0);
  EXPECT_STREQ(t.Input_Line, "Ha.E");
  Type(t, {0x1061, 0x827, 0x82E, 0x141, 0x261});  // past the end, codes with flag bits: ignored
  EXPECT_STREQ(t.Input_Line, "Ha.E");
  EXPECT_EQ(t.Update(), nullptr);
  t.Input(13);
  EXPECT_STREQ(t.Update(), "Ha.E");
  EXPECT_EQ(t.Input_State, 0);
  EXPECT_EQ(t.Update(), nullptr);
  EXPECT_EQ(Line(t, 0), "Ha.E");  // copied into the console
  t.Input('z');                   // closed: nothing
  EXPECT_STREQ(t.Input_Line, "Ha.E");
}

TEST_F(Console, EscapeClosesWithoutAResult) {
  Texts t;
  Make(t);
  t.Read("draft");
  t.Input(27);
  EXPECT_EQ(t.Input_State, 0);
  EXPECT_EQ(t.Update(), nullptr);
  EXPECT_EQ(t.Lines, nullptr);
}

TEST_F(Console, HistoryUpAndDown) {
  Texts t;
  Make(t);
  for (const char* entry : {"one", "two", "three"}) {
    t.Read(nullptr);
    for (const char* p = entry; *p; ++p) t.Input(*p);
    t.Input(0x100D);
    ASSERT_STREQ(t.Update(), entry);
  }
  t.Read(nullptr);
  t.Input(0x826);
  EXPECT_STREQ(t.Input_Line, "three");
  t.Input(0x1068);
  EXPECT_STREQ(t.Input_Line, "two");
  t.Input(0x826);
  EXPECT_STREQ(t.Input_Line, "one");
  EXPECT_EQ(t.Cursor, 3);
  t.Input(0x826);  // no older entry: the line stays
  EXPECT_STREQ(t.Input_Line, "one");
  t.Input(0x828);  // shows again what the third Up showed
  EXPECT_STREQ(t.Input_Line, "one");
  t.Input(0x1062);
  EXPECT_STREQ(t.Input_Line, "two");
  t.Input(0x828);
  t.Input(0x828);
  t.Input(0x828);  // at the newest: cleared
  EXPECT_STREQ(t.Input_Line, "");
}

TEST_F(Console, Filters) {
  struct Row {
    std::uint32_t flags;
    const char* start;
    const char* typed;
    const char* result;
  };
  const Row rows[] = {
      {Texts_Only_Int, "0", "5", "5"},
      {Texts_Only_Int, "0", "x", "0"},
      {Texts_Only_Int, "-00", "7", "7"},
      {Texts_Only_Int, "-", "5", "-5"},  // a lone sign is not yet a zero
      {Texts_Only_Int, "", "+1.e", "+1"},
      {Texts_Only_Float, "", "-1.5e+3x", "-1.5e+3"},
      {Texts_Only_Hex, "", "fF09gx", "fF09"},
      {Texts_Only_Hex | Texts_Only_Int, "", "a1", "1"},
      {0, "", "any ~ text", "any ~ text"},
  };
  for (const Row& r : rows) {
    Texts t;
    Make(t, r.flags);
    t.Read("%s", r.start);
    for (const char* p = r.typed; *p; ++p) t.Input(static_cast<unsigned char>(*p));
    EXPECT_STREQ(t.Input_Line, r.result) << r.start << " + " << r.typed;
  }
}

TEST_F(Console, LongInputsAreCutSafely) {
  Texts t;
  Make(t);
  const std::string long_text(300, 'q');
  t.Read("%s", long_text.c_str());
  EXPECT_EQ(std::strlen(t.Input_Line), 254u);
  EXPECT_EQ(t.Cursor, 254);
  t.Input('z');  // the 255th character is refused
  EXPECT_EQ(std::strlen(t.Input_Line), 254u);
  t.Input(8);
  t.Input('z');
  EXPECT_EQ(std::strlen(t.Input_Line), 254u);
  EXPECT_EQ(t.Input_Line[253], 'z');
  // Pasting 300 characters fills the line and drops the rest.
  ASSERT_EQ(Win_Clipboard_Set_Text(long_text), 1);
  t.Read(nullptr);
  t.Input(0x256);
  EXPECT_EQ(std::string(t.Input_Line), std::string(254, 'q'));
  // A recalled history entry is cut the same way.
  t.Input(13);
  ASSERT_NE(t.Update(), nullptr);
  t.Read(nullptr);
  t.Input(0x826);
  EXPECT_EQ(std::strlen(t.Input_Line), 254u);
}

TEST_F(Console, PasteFeedsEveryCharacter) {
  Texts t;
  Make(t, Texts_Only_Int);
  ASSERT_EQ(Win_Clipboard_Set_Text("12x3"), 1);
  t.Read("-");
  t.Input(0x256);
  EXPECT_STREQ(t.Input_Line, "-123");
}

TEST_F(Console, LiveInputReportsEveryEdit) {
  Texts t;
  Make(t, Texts_Live_Input);
  t.Read("%s", "");
  t.Input('a');
  EXPECT_STREQ(t.Update(), "a");
  EXPECT_EQ(t.Input_State, 1);  // still open
  EXPECT_EQ(t.Update(), nullptr);
  t.Input(0x825);  // moving the caret is no edit
  EXPECT_EQ(t.Update(), nullptr);
  t.Input(0x826);  // Up counts as soon as it is taken, even with no history
  EXPECT_NE(t.Update(), nullptr);
  // Read on an open line keeps the caret, but never past the new text.
  t.Read("abcdef");
  t.Input(0x824);
  t.Input(0x827);
  t.Input(0x827);
  t.Read("wxyz");
  EXPECT_EQ(t.Cursor, 2);
  t.Cursor = 40;
  t.Read("w");
  EXPECT_EQ(t.Cursor, 1);
  t.Input(13);
  EXPECT_STREQ(t.Update(), "w");
  EXPECT_EQ(t.Input_State, 0);
}

TEST_F(Console, SingleLineEnterLeavesTheLines) {
  Texts t;
  Make(t, Texts_Single_Line);
  t.Write("kept");
  t.Read("typed");
  t.Input(13);
  EXPECT_STREQ(t.Update(), "typed");
  EXPECT_EQ(Line(t, 0), "kept");
  EXPECT_EQ(Line(t, 1), "<none>");
  ASSERT_NE(t.History, nullptr);
  EXPECT_STREQ(t.History[0], "typed");
  EXPECT_EQ(t.Input_X0, t.X);
  EXPECT_EQ(t.Input_Y1, t.Y + t.H);
}

TEST_F(Console, MaskedInputShowsHashes) {
  Texts plain;
  Texts masked;
  plain.X = masked.X = 10;
  plain.W = masked.W = 200;
  plain.H = masked.H = 60;
  plain.Y = 10;
  masked.Y = 100;
  masked.Flags = Texts_Masked;
  plain.Init(window_);
  masked.Init(window_);
  plain.Read("###");
  masked.Read("abc");
  Canvas* c = Win_Canvas(window_);
  int differ = 0;
  for (int y = 0; y < 60; ++y) {
    for (int x = 10; x < 210; ++x) {
      differ += Canvas_Get_Pixel(c, x, Client_H - 1 - (10 + y)) != Canvas_Get_Pixel(c, x, Client_H - 1 - (100 + y));
    }
  }
  EXPECT_EQ(differ, 0);
  EXPECT_STREQ(masked.Input_Line, "abc");
}

TEST_F(Console, CleanupEmptiesEverything) {
  Texts t;
  Make(t);
  t.Write("a");
  t.Read("b");
  t.Input(13);
  t.Read("c");
  t.Cleanup();
  EXPECT_EQ(t.Lines, nullptr);
  EXPECT_EQ(t.History, nullptr);
  EXPECT_STREQ(t.Input_Line, "");
  EXPECT_EQ(t.Input_State, 0);
  t.Write("again");
  EXPECT_EQ(Line(t, 0), "again");
}

TEST_F(Console, VerticalBarFollowsTheLines) {
  Texts t;
  Make(t, Texts_Bar_V);
  for (int i = 0; i < 100; ++i) t.Write("line %d", i);
  ASSERT_GT(t.Line_H, 0);
  EXPECT_EQ(t.Bar_V.Flags & Tools_Disabled, 0u);
  EXPECT_FLOAT_EQ(t.Bar_V.Range_End, static_cast<float>(100 * t.Line_H - t.Bar_V.H));
  EXPECT_FLOAT_EQ(t.Bar_V.Value, 0.0f);
  t.Scroll(-3);  // three steps toward the older lines
  EXPECT_FLOAT_EQ(t.Bar_V.Value, static_cast<float>(3 * t.Line_H));
  t.Write("newest");
  EXPECT_FLOAT_EQ(t.Bar_V.Value, 0.0f);
  // A bar that is off stays disabled.
  EXPECT_EQ(t.Bar_H.Flags, static_cast<std::uint32_t>(Tools_Disabled));
  // A few lines fit: the bar shows but cannot move.
  Texts few;
  Make(few, Texts_Bar_V);
  few.Write("one");
  EXPECT_FLOAT_EQ(few.Bar_V.Range_End, 0.0f);
}

// Lines wider than the console: the horizontal bar moves the text, not
// only its thumb.
TEST_F(Console, HorizontalBarMovesTheText) {
  Texts t;
  Make(t, Texts_Bar_V | Texts_Bar_H);
  const std::string wide = "start " + std::string(150, 'W') + " end";
  t.Write("%s", wide.c_str());
  ASSERT_GT(t.Line_H, 0);
  ASSERT_EQ(t.Bar_H.Flags & Tools_Disabled, 0u);
  ASSERT_GT(t.Bar_H.Range_End, 0.0f);
  // The text area as the window shows it: right of the vertical bar, above
  // the horizontal one (device rows run downwards).
  const int left = t.Bar_V.X + t.Bar_V.W + 4, bottom = Client_H - 1 - (t.Bar_H.Y + t.Bar_H.H) - 4;
  auto text_area = [&] {
    std::vector<std::uint32_t> px(static_cast<std::size_t>(Client_W) * Client_H), area;
    EXPECT_EQ(Canvas_Read_Pixels(Win_Canvas(window_), px.data(), px.size()), 1);
    for (int y = 0; y < bottom; ++y)
      for (int x = left; x < Client_W; ++x) area.push_back(px[static_cast<std::size_t>(y) * Client_W + x]);
    return area;
  };
  const std::vector<std::uint32_t> before = text_area();
  // The pointer on the horizontal bar, where the wheel scrolls it.
  Win_Point p{t.Bar_H.X + t.Bar_H.W / 2, Client_H - 1 - (t.Bar_H.Y + t.Bar_H.H / 2)};
  ASSERT_EQ(Win_Client_To_Screen(window_, &p), 1);
  ZCursor_X = p.x;
  ZCursor_Y = p.y;
  t.Scroll(-20);  // toward the lines' ends
  EXPECT_GT(t.Bar_H.Value, 0.0f);
  EXPECT_NE(text_area(), before);
}

}  // namespace
