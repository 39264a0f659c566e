// Lists and selects on a headless window: layout cases, scrolling by the
// wheel, the caller's pick pattern, option stepping, and Grow.
#include <cstdlib>

#include "tests/testkit/capture_sink.h"
#include "tests/widgets/tools_fixture.h"
#include "widgets/lists.h"
#include "widgets/selects.h"

namespace {

using wtest::Handler;
using wtest::Widget_Test;

// Each test sets up the one `list` itself, through Vertical or field by field, and Init lays it
// out in the fixture's `win`.
class List_Test : public Widget_Test {
 protected:
  // Grow comes first because it makes the items that Set_Name then writes to. A failed ASSERT here
  // leaves only this helper, so the calling test still runs on.
  void Fill(Lists& l, int n) {
    ASSERT_EQ(l.Grow(n), 1);
    for (int i = 0; i < n; ++i) ASSERT_EQ(l.Item[i]->Set_Name("Item %d", i), 1);
  }
  // The box spans x 20 to 140 and y 20 to 120, so the tests use (80, 60) as a point inside and
  // (230, 150) as one outside. The items are made before Init, which needs their number to choose
  // between a plain column and one with a bar.
  void Vertical(int n) {
    list.X = 20;
    list.Y = 20;
    list.W = 120;
    list.H = 100;
    list.Border = 3;
    list.Flags = Lists_Vertical;
    list.Color = Colors(120, 120, 120);
    Fill(list, n);
    list.Init(win);
  }
  Lists list;
};

// The inner height is 100 - 2 * 5 = 90, which is three pitches of 30 (29 for the item, 1 for the
// gap). Y grows upward, so the step is negative: the items start at 86, 56 and 26, and the last
// still clears the inner edge at 25.
TEST_F(List_Test, ThreeItemsFitInAHundredWithoutABar) {
  Vertical(3);
  EXPECT_EQ(list.Count, 3);
  EXPECT_EQ(list.Bar_Used(), 0);
  EXPECT_EQ(list.Step_Y, -30);
  EXPECT_EQ(list.Step_X, 0);
  EXPECT_EQ(list.Item_X, 20 + 5);
  EXPECT_EQ(list.Item_Y, 20 + 100 - 29 - 5);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(list.Item[i]->H, 29) << i;
    EXPECT_EQ(list.Item[i]->W, 120 - 10) << i;
    EXPECT_NE(list.Item[i]->Flags & Tools_No_Black_Outline, 0u);
  }
  // The cursor is parked outside the box, so no item lies under it while the list is drawn.
  Cursor_At(230, 150);
  list.Draw();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(list.Item[i]->Shown, 1) << i;
  EXPECT_EQ(list.Item[0]->Value, 1);  // Current 0 is pressed
}

TEST_F(List_Test, TenItemsScrollByOnePitchPerWheelClick) {
  Vertical(10);
  ASSERT_EQ(list.Bar_Used(), 1);
  EXPECT_EQ(list.Step_Y, -(BUT_LIST + 1));
  EXPECT_EQ(list.Bar.X, 20 + 5);
  // With a bar, the items move right by its width CURSEUR and a second margin of 5.
  EXPECT_EQ(list.Item_X, 20 + 10 + CURSEUR);
  // The thumb at the top end shows the first item.
  EXPECT_EQ(list.Bar.Value, list.Bar.Range_End);
  // The bar's value is the Y of item 0 itself, not an index, so scrolling the list and moving the
  // thumb are one and the same quantity.
  EXPECT_EQ(static_cast<int>(list.Bar.Value), list.Item_Y);
  Cursor_At(230, 150);
  list.Draw();
  EXPECT_EQ(list.Item[0]->Shown, 1);
  EXPECT_EQ(list.Item[9]->Shown, 0);
  const short top = list.Item_Y;
  Cursor_At(80, 60);
  // A positive click raises the whole column by one pitch, which brings later items into view. The
  // next call adds two more, so item 0 ends three pitches up and -3 brings it back exactly.
  list.Scroll(1);
  EXPECT_EQ(list.Item_Y, top + BUT_LIST + 1);
  list.Scroll(2);
  EXPECT_EQ(list.Item_Y, top + 3 * (BUT_LIST + 1));
  EXPECT_EQ(list.Item[0]->Shown, 0);
  list.Scroll(-3);
  EXPECT_EQ(list.Item_Y, top);
  EXPECT_EQ(list.Item[0]->Shown, 1);
  // Outside the list the wheel does nothing.
  Cursor_At(230, 150);
  list.Scroll(1);
  EXPECT_EQ(list.Item_Y, top);
}

TEST_F(List_Test, ReadFindsScrolledOutItemsButNotInactiveOnes) {
  Vertical(10);
  Cursor_At(230, 150);
  list.Draw();
  Cursor_At(80, 60);
  list.Scroll(1);  // item 0 now lies above the inner area but within Rect
  ASSERT_EQ(list.Item[0]->Shown, 0);
  // Read goes by the item's rectangle and its flags, not by Shown: item 0 is still found here
  // although it was not drawn.
  Cursor_At(list.Item_X + 4, list.Item_Y + 2);
  EXPECT_EQ(list.Read(), 0);
  list.Item[0]->Flags |= Tools_Disabled;
  EXPECT_EQ(list.Read(), -1);
  // Twenty below the lower edge of item 0 lies inside item 1, the next one down.
  Cursor_At(list.Item_X + 4, list.Item_Y - 20);
  EXPECT_EQ(list.Read(), 1);
  Cursor_At(230, 150);
  EXPECT_EQ(list.Read(), -1);
}

TEST_F(List_Test, PressPicksTheItemUnderTheCursor) {
  Vertical(3);
  Cursor_At(230, 150);
  list.Draw();
  // This is the pattern a caller follows. Select only reports the hit; the caller asks Read for
  // the index, stores it in Current and calls Adjust, which lowers the new item, raises the old
  // one and brings Current_Drawn up to date.
  Handler() = [this](int event) {
    const int hit = list.Select(event);
    if ((event & Mouse_Event_Mask) == Mouse_Press && hit) {
      list.Current = static_cast<short>(list.Read());
      list.Adjust();
    }
  };
  const Buttons& two = *list.Item[2];
  Move(two.X + 10, two.Y + 10);
  EXPECT_EQ(list.Item[2]->Hover, 1);
  Press(two.X + 10, two.Y + 10);
  EXPECT_EQ(list.Current, 2);
  EXPECT_EQ(list.Current_Drawn, 2);
  EXPECT_EQ(list.Item[0]->Value, 0);
  EXPECT_EQ(list.Item[2]->Value, 1);
  Release(two.X + 10, two.Y + 10);
  Move(230, 150);
  // Hover does not go back to 0 when the cursor leaves: it is 1 while the item is under the cursor
  // and 2 afterwards.
  EXPECT_EQ(list.Item[2]->Hover, 2);
  // The old current item is raised again: its top-left ring is lighter than
  // the new current item's.
  const Buttons& zero = *list.Item[0];
  EXPECT_NE(Pixel(zero.X + 1, zero.Y + zero.H - 1), Pixel(two.X + 1, two.Y + two.H - 1));
}

TEST_F(List_Test, HorizontalListThatFitsIsCentred) {
  list.X = 10;
  list.Y = 10;
  list.W = 221;
  list.H = 40;
  list.Border = 3;
  Fill(list, 2);
  list.Init(win);
  // The inner width is 211, so the pitch is 211 / 2 = 105. Two pitches take 210 of the 221, and
  // the integer half of the remaining 11 puts the first item at 10 + 5 = 15.
  const int w = 221 - 10;
  const int p = w / 2;
  EXPECT_EQ(list.Bar_Used(), 0);
  EXPECT_EQ(list.Step_X, p);
  EXPECT_EQ(list.Item_X, 10 + (221 - 2 * p) / 2);
  EXPECT_EQ(list.Item[0]->W, p - 1);
  EXPECT_EQ(list.Item[0]->H, 40 - 6 - 5);
}

TEST_F(List_Test, GrowKeepsResizesAndFailsWithoutLeavingItems) {
  // Clip_W is set on the list before it has items, because Grow hands the value on to each item it
  // makes.
  list.Clip_W = 7;
  Fill(list, 3);
  Buttons* first = list.Item[0];
  ASSERT_EQ(list.Grow(5), 1);
  EXPECT_EQ(list.Count, 5);
  // Growing keeps the existing item objects, so a pointer to an item taken earlier still holds.
  EXPECT_EQ(list.Item[0], first);
  EXPECT_EQ(list.Item[4]->Flags, Tools_No_Black_Outline);
  EXPECT_EQ(list.Item[4]->Clip_W, 7);
  // The array has one slot more than Count, and that slot is null after growing and after
  // shrinking alike. This is why the failed Grow(4) below reports a dimension of 5.
  EXPECT_EQ(list.Item[5], nullptr);
  ASSERT_EQ(list.Grow(1), 1);
  EXPECT_EQ(list.Count, 1);
  EXPECT_EQ(list.Item[1], nullptr);

  testkit::Capture_Sink sink;
  // Items_Realloc is a shared hook, so it is put back right after the one call that has to fail. A
  // realloc that returns null leaves the old block allocated, yet the list must come out empty,
  // with no item kept.
  Items_Realloc = [](void*, std::size_t) -> void* { return nullptr; };
  EXPECT_EQ(list.Grow(4), 0);
  Items_Realloc = std::realloc;
  EXPECT_EQ(list.Item, nullptr);
  EXPECT_EQ(list.Count, 0);
  EXPECT_TRUE(sink.contains(Level_Error, "memory error in realloc (var=this->Item, dim=5x8)"));
  ASSERT_EQ(list.Grow(2), 1);  // usable again
  EXPECT_EQ(list.Count, 2);
}

// Three options A, B and C with B disabled, so each step between A and C has to jump over one. The
// base SetUp runs first because it prepares the window.
class Select_Test : public Widget_Test {
 protected:
  void SetUp() override {
    Widget_Test::SetUp();
    sel.X = 20;
    sel.Y = 20;
    sel.W = 160;
    sel.H = 30;
    sel.Color = Colors(120, 120, 120);
    ASSERT_EQ(sel.Grow(3), 1);
    (void)sel.Item[0]->Set_Name("A");
    (void)sel.Item[1]->Set_Name("B");
    (void)sel.Item[2]->Set_Name("C");
    sel.Item[1]->Flags |= Tools_Disabled;
  }
  Selects sel;
};

TEST_F(Select_Test, ScrollSkipsInactiveAndArrowsWrap) {
  sel.Init(win);
  EXPECT_EQ(sel.Arrow_Size, 30);  // min(H, W/2 - CURSEUR)
  Cursor_At(230, 150);
  sel.Draw();
  // Read gives the current option here even though the cursor is outside the box, unlike Read of a
  // list.
  EXPECT_EQ(sel.Read(), 0);
  // A negative click goes on to the next option, a positive one goes back.
  EXPECT_EQ(sel.Scroll(-1), 2);  // B is inactive
  EXPECT_EQ(sel.Scroll(1), 0);   // back over B to A
  EXPECT_EQ(sel.Scroll(1), 2);   // wraps below 0 to the last
  // Select changes Current itself when an arrow is pressed; Adjust then lets Current_Drawn follow.
  Handler() = [this](int event) {
    if (sel.Select(event) && (event & Mouse_Event_Mask) == Mouse_Press) sel.Adjust();
  };
  const int right = sel.Value_Box.X + sel.Value_Box.W - 2;
  const int mid_y = sel.Value_Box.Y + sel.Value_Box.H / 2;
  Press(right, mid_y);
  EXPECT_EQ(sel.Current, 0);  // C wraps to A
  EXPECT_EQ(sel.Current_Drawn, 0);
  EXPECT_EQ(sel.Hover, 1);
  Press(sel.Value_Box.X + 2, mid_y);  // left arrow: back over B to C
  EXPECT_EQ(sel.Current, 2);
  Press(sel.X + sel.W / 2, mid_y);  // the middle does not step
  EXPECT_EQ(sel.Current, 2);
  Move(230, 150);
  EXPECT_EQ(sel.Hover, 2);
  sel.Flags |= Tools_Disabled;
  EXPECT_EQ(sel.Read(), -1);
  // A disabled selector does not step: Scroll returns the unchanged Current, where an active one
  // would have gone back to A.
  EXPECT_EQ(sel.Scroll(1), 2);
}

TEST_F(Select_Test, ValueWidthKeepsTheValueAreaAtTheRightEnd) {
  sel.Name = "Mode";
  for (const std::uint32_t flags : {0u, 0x2000u, 0x4000u}) {
    sel.Flags = flags;
    sel.Value_W = 60;
    sel.Init(win);
    // With a fixed Value_W the area is measured from the right edge: 180 - 10 - 60 = 110, the same
    // for each flag value.
    EXPECT_EQ(sel.Value_Box.X, 20 + 160 - 2 * 5 - 60) << flags;
    EXPECT_EQ(sel.Value_Box.W, 60) << flags;
    EXPECT_EQ(sel.Value_Box.H, 30 - 10) << flags;
  }
  sel.Value_W = 0;
  sel.Flags = 0x2000;
  sel.Init(win);
  EXPECT_GT(sel.Value_Box.X, 20 + 10);
  // An out-of-range Current falls back to the first option.
  sel.Current = 7;
  sel.Init(win);
  EXPECT_EQ(sel.Current, 0);
}

}  // namespace

namespace {

using wtest::Widget_Test;

class List_More_Test : public Widget_Test {};

// The bar lies below the items, so they start at 10 + 5 + CURSEUR + 5. Here the first item belongs
// to Range_Start, whereas in the vertical list it belongs to Range_End.
TEST_F(List_More_Test, HorizontalListThatDoesNotFitScrollsAlongTheBottom) {
  Lists l;
  l.X = 10;
  l.Y = 10;
  l.W = 200;
  l.H = 60;
  l.Border = 3;
  ASSERT_EQ(l.Grow(8), 1);
  for (int i = 0; i < 8; ++i) ASSERT_EQ(l.Item[i]->Set_Name("Caption number %d", i), 1);
  l.Init(win);
  ASSERT_EQ(l.Bar_Used(), 1);
  EXPECT_EQ(l.Bar.X, 10 + 5);
  EXPECT_EQ(l.Bar.Y, 10 + 5);
  EXPECT_EQ(l.Bar.W, 200 - 10);
  EXPECT_EQ(l.Bar.H, CURSEUR);
  EXPECT_EQ(l.Item_Y, 10 + 10 + CURSEUR);
  EXPECT_EQ(l.Step_X, l.Item[0]->W + 1);
  EXPECT_EQ(l.Bar.Range_Start, static_cast<float>(l.Item_X));
  Cursor_At(230, 150);
  l.Draw();
  EXPECT_EQ(l.Item[0]->Shown, 1);
  EXPECT_EQ(l.Item[7]->Shown, 0);
  const short first = l.Item_X;
  // The cursor must be inside the box, since the wheel is ignored elsewhere.
  Cursor_At(100, 40);
  l.Scroll(1);  // already at the start of the range
  EXPECT_EQ(l.Item_X, first);
  l.Scroll(-1);  // toward the far end: the items move left by one pitch
  EXPECT_EQ(l.Item_X, first - l.Step_X);
  EXPECT_EQ(l.Item[0]->Shown, 0);
}

TEST_F(List_More_Test, VerticalSelectorTopArrowGoesBackBottomArrowOn) {
  Selects s;
  s.X = 20;
  s.Y = 10;
  s.W = 40;
  s.H = 140;
  s.Flags = Selects_Vertical;
  ASSERT_EQ(s.Grow(3), 1);
  s.Init(win);
  EXPECT_EQ(s.Arrow_Size, 40);  // min(W, H/2 - CURSEUR)
  Cursor_At(230, 150);
  s.Draw();
  // Y grows upward, so the low end of Value_Box is the bottom arrow. Select takes the position
  // from the cursor, which is why it is moved before each change of arrow.
  Cursor_At(40, s.Value_Box.Y + 2);  // bottom arrow
  EXPECT_EQ(s.Select(Mouse_Press), 1);
  EXPECT_EQ(s.Current, 1);
  Cursor_At(40, s.Value_Box.Y + s.Value_Box.H - 2);  // top arrow
  EXPECT_EQ(s.Select(Mouse_Press), 1);
  EXPECT_EQ(s.Current, 0);
  EXPECT_EQ(s.Select(Mouse_Press), 1);
  EXPECT_EQ(s.Current, 2);  // wraps to the last
  EXPECT_EQ(s.Hover, 1);
  // Deselect clears Hover to 0 at once, without the value 2 that follows a cursor leaving.
  s.Deselect();
  EXPECT_EQ(s.Hover, 0);
}

}  // namespace
