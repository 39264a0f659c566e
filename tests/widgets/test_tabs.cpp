// Tabs on a headless window: layout, the overlap order of the drawing, the
// page, the caller's pick pattern, and a Current that names no tab.
#include <cstdlib>

#include "tests/testkit/capture_sink.h"
#include "tests/widgets/tools_fixture.h"
#include "widgets/lists.h"
#include "widgets/tabs.h"

namespace {

using wtest::Handler;
using wtest::Widget_Test;

// The current tab keeps the strip's own colour, 150, and the others are drawn 20 darker.
constexpr std::uint32_t Current_Face = Tools_Rgb(150, 150, 150);
constexpr std::uint32_t Other_Face = Tools_Rgb(130, 130, 130);
constexpr std::uint32_t Background = 0x00FF00FFu;

class Tab_Test : public Widget_Test {
 protected:
  // Grow has to come first because it creates the items that get named; Current and Page_H are set
  // before Init and the first Draw.
  void Build(short current) {
    tabs.X = 0;
    tabs.Y = 130;
    tabs.W = 240;
    tabs.H = 24;
    tabs.Color = Colors(150, 150, 150);
    ASSERT_EQ(tabs.Grow(3, 0), 1);
    (void)tabs.Item[0]->Set_Name("One");
    (void)tabs.Item[1]->Set_Name("Two");
    (void)tabs.Item[2]->Set_Name("Three");
    tabs.Current = current;
    tabs.Page_H = 120;
    tabs.Init(win);
  }
  Tabs tabs;
};

TEST_F(Tab_Test, ThreeTabsInThreeHundredStartAt24_106_188) {
  tabs.X = 10;
  tabs.Y = 10;
  tabs.W = 300;
  tabs.H = 24;
  ASSERT_EQ(tabs.Grow(3, 0), 1);
  tabs.Init(win);
  EXPECT_EQ(tabs.Count, 3);
  EXPECT_EQ(tabs.Slant, 6);
  // The tabs share 300 - 2 x 24 for the margins + 2 x 6 for the overlaps = 264, so each is 88
  // wide. The step is 88 - 6 = 82, giving 24, 106 and 188, and the last tab ends at 276, again 24
  // from the edge.
  EXPECT_EQ(tabs.Tab_W, 88);
  EXPECT_EQ(tabs.Item[0]->X, 10 + 24);
  EXPECT_EQ(tabs.Item[1]->X, 10 + 106);
  EXPECT_EQ(tabs.Item[2]->X, 10 + 188);
  EXPECT_EQ(tabs.Item[2]->W, 88);  // 264 mod 3 is 0
  EXPECT_NE(tabs.Item[0]->Flags & Tools_Flat, 0u);
}

TEST_F(Tab_Test, CurrentTabDrawnLastCoversBothNeighboursAndOpensIntoThePage) {
  Build(1);
  // Keeps the pointer off the tabs, so no hover state affects the colours sampled below.
  Cursor_At(5, 5);
  tabs.Draw();
  EXPECT_EQ(tabs.Item[0]->Sides, 0x10);
  EXPECT_EQ(tabs.Item[1]->Sides, 0x11);
  EXPECT_EQ(tabs.Item[2]->Sides, 0x01);
  const TabItems& one = *tabs.Item[1];
  const TabItems& zero = *tabs.Item[0];
  EXPECT_EQ(Pixel(one.X + one.W / 2, one.Y + 6), Current_Face);
  EXPECT_EQ(Pixel(zero.X + zero.W / 2 - 10, zero.Y + 6), Other_Face);
  // The lower part of the overlap belongs to the current tab.
  EXPECT_EQ(Pixel(one.X + 5, one.Y + 4), Current_Face);
  // Its foot is open in its own colour; the others' feet are lit.
  EXPECT_EQ(Pixel(one.X + one.W / 2, one.Y), Current_Face);
  EXPECT_EQ(Pixel(zero.X + zero.W / 2 - 10, zero.Y), Tools_Color_White);

  // An argument of 0 takes the height from Page_H. The page hangs down from the top of the strip,
  // so its bottom is 130 + 24 - 120 = 34.
  tabs.Page(0);
  const int c = tabs.Y + tabs.H - 120;
  EXPECT_EQ(Pixel(120, c + 20), Current_Face);
  EXPECT_EQ(Pixel(120, tabs.Y - 10), Current_Face);
  EXPECT_EQ(Pixel(120, c - 3), Background);
  EXPECT_EQ(Pixel(120, c + 1), Tools_Rgb(110, 110, 110));  // the page's shaded bottom
}

TEST_F(Tab_Test, PressPicksATabAndTheOverlapGoesToTheLowerIndex) {
  Build(0);
  Cursor_At(5, 5);
  tabs.Draw();
  const TabItems& one = *tabs.Item[1];
  Cursor_At(one.X + 2, one.Y + 3);  // inside tabs 0 and 1
  EXPECT_EQ(tabs.Read(), 0);
  Cursor_At(5, 5);
  EXPECT_EQ(tabs.Read(), -1);

  // The caller's pattern: Select handles the event and reports a hit, Read names the tab, and
  // Adjust brings the Values and the drawing in line with the new Current. Testing hit first
  // matters because Read gives -1 outside the tabs.
  Handler() = [this](int event) {
    const int hit = tabs.Select(event);
    if ((event & Mouse_Event_Mask) == Mouse_Press && hit) {
      tabs.Current = static_cast<short>(tabs.Read());
      tabs.Adjust();
    }
  };
  const TabItems& two = *tabs.Item[2];
  Move(two.X + two.W / 2, two.Y + 10);
  EXPECT_EQ(tabs.Item[2]->Hover, 1);
  Press(two.X + two.W / 2, two.Y + 10);
  EXPECT_EQ(tabs.Current, 2);
  EXPECT_EQ(tabs.Current_Drawn, 2);
  EXPECT_EQ(tabs.Item[0]->Value, 0);
  EXPECT_EQ(tabs.Item[2]->Value, 1);
  Move(5, 5);
  // Hover is 1 while the pointer is on the tab and 2 once it has left.
  EXPECT_EQ(tabs.Item[2]->Hover, 2);
  EXPECT_EQ(Pixel(two.X + two.W / 2, two.Y + 6), Current_Face);
  EXPECT_EQ(Pixel(tabs.Item[0]->X + 20, two.Y + 6), Other_Face);
}

TEST_F(Tab_Test, CurrentOutOfRangeIsGuarded) {
  // One past the last tab, below the first, and far beyond the end.
  for (const short bad : {short{3}, short{-1}, short{200}}) {
    Tabs t;
    t.X = 0;
    t.Y = 130;
    t.W = 240;
    t.H = 24;
    ASSERT_EQ(t.Grow(3, 0), 1);
    t.Current = bad;
    t.Init(win);
    t.Draw();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(t.Item[i]->Value, 0) << bad;
    t.Page(100);
    t.Deselect();
    t.Current = 1;
    t.Adjust();
    EXPECT_EQ(t.Item[1]->Value, 1);
    // Going from a valid tab to a bad index must still release the tab that was selected.
    t.Current = bad;
    t.Adjust();
    EXPECT_EQ(t.Item[1]->Value, 0);
    t.Page(0);
    t.Deselect();
  }
}

TEST_F(Tab_Test, GrowFailureLeavesAnEmptyStripThatStillDraws) {
  Build(0);
  testkit::Capture_Sink sink;
  // Makes the next allocation fail. The real function is put back right after Grow, and the check
  // between them is an EXPECT, so a failure cannot skip the restore.
  Items_Realloc = [](void*, std::size_t) -> void* { return nullptr; };
  EXPECT_EQ(tabs.Grow(5, 0), 0);
  Items_Realloc = std::realloc;
  // The three earlier tabs are given up as well, so Item and Count agree and the calls below find
  // nothing to visit.
  EXPECT_EQ(tabs.Item, nullptr);
  EXPECT_EQ(tabs.Count, 0);
  EXPECT_TRUE(sink.contains(Level_Error, "var=this->Item, dim=6x8"));
  tabs.Draw();
  tabs.Page(0);
  tabs.Deselect();
  EXPECT_EQ(tabs.Read(), -1);
}

}  // namespace
