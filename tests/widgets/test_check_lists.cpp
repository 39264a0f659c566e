// Check lists on a headless window: layout in columns, the check and radio
// values a click gives, the marks Adjust paints, inactive rows, and the
// 64-row cap of the mask.
#include <string>
#include <vector>

#include "tests/testkit/capture_sink.h"
#include "tests/widgets/tools_fixture.h"
#include "widgets/check_lists.h"

namespace {

using wtest::Handler;
using wtest::Widget_Test;

// Checks a check list by setting its fields, calling Init and then comparing row geometry, Read
// results and painted pixels. The fixture places the list but leaves Init to each test, so that
// List, Flags, Value, Active and the row size can be set first. The row helpers take their
// coordinates from the Label and Check widgets that Init lays out, so they are meaningful after
// Init and for rows below Count. Read computes the value a click would give and leaves storing it
// to the caller; Adjust then brings the marks in line with Value.
class Check_List_Test : public Widget_Test {
 protected:
  void SetUp() override {
    Widget_Test::SetUp();
    list.X = 10;
    list.Y = 10;
    list.W = 200;
    list.H = 100;
    list.Color = Colors(120, 120, 120);
  }
  // The middle of row i's label.
  int Row_X(int i) const { return list.Label[i].X + list.Label[i].W / 2; }
  int Row_Y(int i) const { return list.Label[i].Y + list.Label[i].H / 2; }
  // A pixel inside row i's check box, where the yellow mark lies.
  std::uint32_t Mark_Pixel(int i) const {
    const Buttons& b = list.Check[i];
    return Pixel(b.X + b.W / 2, b.Y + b.H / 2);
  }
  // The caller's pattern: a press on a row stores Read and adjusts.
  void Click_Stores_Value() {
    Handler() = [this](int event) {
      const int hit = list.Select(event);
      if ((event & Mouse_Event_Mask) == Mouse_Press && hit) {
        const std::int64_t v = list.Read();
        // Read gives -1 when the cursor is on no row. Cast to the unsigned mask, that would set
        // all 64 bits and tick every row.
        if (v != -1) {
          list.Value = static_cast<std::uint64_t>(v);
          list.Adjust();
        }
      }
    };
  }
  // The two arrays end in different ways, with a null pointer and with an empty string, and Init
  // has to stop at either.
  const char* three[4] = {"Alpha", "Beta", "Gamma", nullptr};
  const char* five[6] = {"A", "B", "C", "D", "E", ""};
  CheckLists list;
};

TEST_F(Check_List_Test, ThreeRowsCentredInOneColumnOrAtTheBottom) {
  for (const bool bottom : {false, true}) {
    CheckLists l;
    l.X = 10;
    l.Y = 10;
    l.W = 200;
    l.H = 100;
    l.List = three;
    if (bottom) l.Flags = CheckLists_Rows_Bottom;
    l.Init(win);
    ASSERT_EQ(l.Count, 3);
    const int d = l.Text_H + 2;
    // The border of 3 and the inset of 2 are taken off both sides, leaving a free height of 90;
    // the three rows are centred in it or start at its bottom.
    const int free_h = 100 - 2 * 3 - 4;
    const int offset = bottom ? 0 : (free_h - 3 * d) / 2;
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(l.Label[k].X, 10 + 3 + 2) << k;
      EXPECT_EQ(l.Label[k].W, 200 - 2 * 3 - 4) << k;
      // Y grows upward, so the first row has the largest Y: row 0 lies two pitches above row 2.
      EXPECT_EQ(l.Label[k].Y, 10 + 3 + 2 + offset + d * (2 - k)) << k;
      EXPECT_EQ(l.Check[k].X, l.Label[k].X + 1);
      EXPECT_EQ(l.Check[k].Y, l.Label[k].Y + 1);
      EXPECT_EQ(l.Check[k].W, l.Text_H - 2);
      EXPECT_STREQ(l.Label[k].Name, three[k]);
      EXPECT_NE(l.Label[k].Name, three[k]);  // an own copy
    }
  }
}

TEST_F(Check_List_Test, FiveRowsTwoPerColumnFillColumnsTopToBottom) {
  list.List = five;
  list.Row_H = 20;
  list.H = 10 + 45;  // free height 45: two rows of 20 per column
  list.Init(win);
  ASSERT_EQ(list.Count, 5);
  // Two rows per column make three columns for five rows, each (200 - 10) / 3 = 63 wide. The spare
  // 5 pixels of height give an offset of 2, so the rows lie at Y 37 and 17, and the columns start
  // at X 15, 78 and 141. The fifth row is alone in its column and takes the upper place.
  const int v = (200 - 10) / 3;
  const int offset = (45 - 40) / 2;
  const int top = 10 + 5 + offset + 20;
  const int bottom = 10 + 5 + offset;
  const int want_x[5] = {15, 15, 15 + v, 15 + v, 15 + 2 * v};
  const int want_y[5] = {top, bottom, top, bottom, top};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(list.Label[i].X, want_x[i]) << i;
    EXPECT_EQ(list.Label[i].Y, want_y[i]) << i;
    EXPECT_EQ(list.Label[i].W, v) << i;
  }
}

TEST_F(Check_List_Test, CheckModeMarksTickedRowsAndReadFlipsTheRowBit) {
  list.List = three;
  // Binary 101: rows 0 and 2 are ticked.
  list.Value = 5;
  list.Init(win);
  Cursor_At(230, 150);
  list.Draw();
  EXPECT_EQ(Mark_Pixel(0), Tools_Color_Light_Yellow);
  EXPECT_NE(Mark_Pixel(1), Tools_Color_Light_Yellow);
  EXPECT_EQ(Mark_Pixel(2), Tools_Color_Light_Yellow);
  Cursor_At(Row_X(1), Row_Y(1));
  // Read flips the bit of the row under the cursor, 5 ^ 2 = 7. Value stays 5, which is why the
  // next Read, on row 0, gives 5 ^ 1 = 4.
  EXPECT_EQ(list.Read(), 7);
  Cursor_At(Row_X(0), Row_Y(0));
  EXPECT_EQ(list.Read(), 4);
  Cursor_At(230, 150);
  EXPECT_EQ(list.Read(), -1);

  // Scripted: a press on row 1 ticks it, a second press unticks it.
  Click_Stores_Value();
  Press(Row_X(1), Row_Y(1));
  EXPECT_EQ(list.Value, 7u);
  EXPECT_EQ(list.Value_Drawn, 7u);
  EXPECT_EQ(list.Hover_Rows[1], 1);
  Release(Row_X(1), Row_Y(1));
  // The cursor leaves the row before the mark is sampled, so the pixel is checked in the normal
  // look; the row's hover word goes from 1 to 2.
  Move(230, 150);
  EXPECT_EQ(list.Hover_Rows[1], 2);
  EXPECT_EQ(Mark_Pixel(1), Tools_Color_Light_Yellow);
  Press(Row_X(1), Row_Y(1));
  EXPECT_EQ(list.Value, 5u);
  Move(230, 150);
  EXPECT_NE(Mark_Pixel(1), Tools_Color_Light_Yellow);
}

TEST_F(Check_List_Test, RadioModeReadsTheRowAndAdjustMovesTheMark) {
  list.List = three;
  list.Flags = CheckLists_Radio;
  list.Value = 1;
  list.Init(win);
  Cursor_At(230, 150);
  list.Draw();
  EXPECT_EQ(Mark_Pixel(1), Tools_Color_Light_Yellow);
  Cursor_At(Row_X(2), Row_Y(2));
  // In radio mode Read gives the row index, 2, and not the mask bit 4.
  EXPECT_EQ(list.Read(), 2);
  Cursor_At(230, 150);
  list.Value = 2;
  list.Adjust();
  EXPECT_NE(Mark_Pixel(1), Tools_Color_Light_Yellow);
  EXPECT_EQ(Mark_Pixel(2), Tools_Color_Light_Yellow);
  list.Value = 9;  // beyond the rows: nothing changes
  list.Adjust();
  EXPECT_EQ(list.Value_Drawn, 2u);
  // The out-of-range Value is not taken over: the mark stays on row 2, and Value_Drawn still names
  // that row.
  EXPECT_EQ(list.Check[2].Value, 1);
  EXPECT_EQ(Mark_Pixel(2), Tools_Color_Light_Yellow);
}

TEST_F(Check_List_Test, InactiveRowShowsBlueAndNoHoverButIsRead) {
  const std::uint8_t active[3] = {1, 0, 1};
  list.List = three;
  list.Active = active;
  list.Init(win);
  EXPECT_EQ(list.Check[1].Flags, 0x23u);
  Cursor_At(230, 150);
  list.Draw();
  const Buttons& b = list.Check[1];
  const int caption_x0 = b.X + b.W + SPACE;
  EXPECT_GT(Count(Tools_Color_Caption_Blue, caption_x0, caption_x0 + 40, b.Y - 2, b.Y + list.Text_H), 0);
  // The same strip beside the active row 0 has no blue, so the colour comes from the row being
  // inactive.
  EXPECT_EQ(Count(Tools_Color_Caption_Blue, caption_x0, caption_x0 + 40, list.Check[0].Y - 2,
                  list.Check[0].Y + list.Text_H),
            0);
  Cursor_At(Row_X(1), Row_Y(1));
  // An inactive row still counts as a hit and Read still flips its bit, 0 ^ 2 = 2; what it lacks
  // is the hover paint.
  EXPECT_EQ(list.Select(Mouse_Move), 1);
  EXPECT_EQ(Count(Tools_Color_Hover, list.X, list.X + list.W, b.Y - 2, b.Y + list.Text_H), 0);
  EXPECT_EQ(list.Read(), 2);
  // An active row does get the hover look.
  Cursor_At(Row_X(0), Row_Y(0));
  EXPECT_EQ(list.Select(Mouse_Move), 1);
  EXPECT_GT(Count(Tools_Color_Hover, list.X, list.X + list.W, list.Check[0].Y - 2, list.Check[0].Y + list.Text_H),
            0);
}

TEST_F(Check_List_Test, RowsBeyondSixtyFourAreCappedNeverAliased) {
  std::vector<std::string> names;
  for (int i = 0; i < 70; ++i) names.push_back("r" + std::to_string(i));
  // The pointers are collected after names is complete, because a growing vector moves its strings
  // and would leave earlier c_str pointers dangling.
  std::vector<const char*> captions;
  for (const std::string& s : names) captions.push_back(s.c_str());
  captions.push_back(nullptr);
  testkit::Capture_Sink sink;
  list.List = captions.data();
  list.Flags = CheckLists_One_Column;
  list.Row_H = 1;
  list.H = 150;
  list.Init(win);
  EXPECT_EQ(list.Count, CheckLists_Max_Rows);
  EXPECT_TRUE(sink.contains(Level_Warning, "only the first 64"));
  list.Value = 1;  // row 0 ticked; row 64 would have aliased it
  Cursor_At(list.Label[63].X + 2, list.Label[63].Y);
  // Row 63 uses the sign bit, so this result is negative without being the -1 that stands for no
  // row. A caller has to compare with -1 and not test for a value below zero.
  EXPECT_EQ(list.Read(), static_cast<std::int64_t>((std::uint64_t{1} << 63) | 1u));
}

TEST_F(Check_List_Test, MissingListOrInactiveWidget) {
  testkit::Capture_Sink sink;
  const int8_t trace = Flag_Trace;
  // The trace level is global, so it is raised just around Init and then put back for the tests
  // that follow.
  Flag_Trace = 11;
  list.Init(win);
  Flag_Trace = trace;
  EXPECT_EQ(list.Flags, 3u);
  EXPECT_TRUE(sink.contains(Level_Trace, "device->List is empty"));
  Cursor_At(50, 50);
  EXPECT_EQ(list.Select(Mouse_Move), 0);
  EXPECT_EQ(list.Read(), -1);
  // The plain hit test still reports the cursor inside the rectangle, although a move over the
  // same point gives 0.
  EXPECT_EQ(list.Select(Mouse_Hit_Test), 1);

  CheckLists empty;
  empty.W = 0;
  empty.H = 40;
  empty.List = three;
  empty.Init(win);
  // With no width there is no room for rows, so Count stays 0 although List holds three names.
  EXPECT_EQ(empty.Count, 0);
  EXPECT_EQ(empty.Read(), -1);
}

}  // namespace
