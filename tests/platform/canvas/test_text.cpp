// Fonts and text: sizes, extents, placement in rectangles, '&' prefixes,
// tab stops and text bitmaps.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/canvas/canvas.h"
#include "platform/canvas/canvas_bracket.h"
#include "platform/canvas/canvas_error.h"
#include "platform/canvas/canvas_font.h"
#include "platform/canvas/canvas_text.h"
#include "platform/canvas/canvas_text_bitmap.h"

namespace {

// Drawn renders text on a fresh 200 by 60 canvas and hands back the inked pixels as a set of
// logical positions. Expected pictures come from the same library: the feature under test is drawn
// once, plain Canvas_Text_Out calls draw the equivalent, and the two sets must match. Bounds come
// from Canvas_Text_Extent and from the metrics that SetUp loads for the shared bold 12-point font.
// Ink is pure white because Ink_Of counts only that exact value as ink.
constexpr Canvas_Color Ink = Canvas_Rgb(255, 255, 255);
constexpr int CW = 200, CH = 60;

struct Text_Canvas_Deleter {
  // The cast drops the result, since a deleter has no way to report it.
  void operator()(Canvas* c) const { (void)Canvas_Destroy(c); }
};
using Text_Canvas_Ptr = std::unique_ptr<Canvas, Text_Canvas_Deleter>;
struct Font_Deleter {
  void operator()(Canvas_Font* f) const { Canvas_Font_Destroy(f); }
};
using Font_Ptr = std::unique_ptr<Canvas_Font, Font_Deleter>;
using Pixels = std::set<std::pair<int, int>>;

// Reads the whole canvas at once and keeps only exact white. The buffer starts zeroed, so a pixel
// that was not filled in counts as no ink. Rows arrive top first and are flipped: on a canvas 60
// high, row 0 becomes y 59 and row 59 becomes y 0.
Pixels Ink_Of(const Canvas* c) {  // logical pixels, y up
  const int w = Canvas_Width(c), h = Canvas_Height(c);
  // Widening one factor first makes the product a size_t rather than an int.
  std::vector<std::uint32_t> px(static_cast<std::size_t>(w) * h);
  EXPECT_EQ(Canvas_Read_Pixels(c, px.data(), px.size()), 1);
  Pixels out;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (px[static_cast<std::size_t>(y) * w + x] == 0x00FFFFFFu) out.insert({x, h - 1 - y});
  return out;
}

Pixels Drawn(const std::function<void(Canvas*)>& body) {
  Text_Canvas_Ptr c(Canvas_Create(CW, CH));
  {
    // The inner scope ends the bracket before Ink_Of reads the canvas, so drawing and reading
    // never overlap.
    Canvas_Bracket b(c.get());
    EXPECT_TRUE(b.ok());
    body(c.get());
  }
  return Ink_Of(c.get());
}

class CanvasText : public testing::Test {
 protected:
  void SetUp() override {
    bold_.reset(Canvas_Font_Create("Arial", 12, 700, 0));
    // A fatal failure here makes GoogleTest skip the test body, so the tests can use bold_ and m_
    // unchecked.
    ASSERT_NE(bold_, nullptr) << Canvas_Error_Text();
    ASSERT_EQ(Canvas_Font_Get_Metrics(bold_.get(), &m_), 1);
  }
  Font_Ptr bold_;
  Canvas_Font_Metrics m_;
};

TEST_F(CanvasText, TwelvePointsAreSixteenPixelsAndTheCellHoldsTheFace) {
  // Both results fit four pixels for three points, cut to a whole number: 12 * 4 / 3 = 16, and 10
  // * 4 / 3 = 13.3 gives 13.
  EXPECT_EQ(Canvas_Points_To_Pixels(12), 16);
  EXPECT_EQ(Canvas_Points_To_Pixels(10), 13);
  EXPECT_EQ(m_.em, 16);
  EXPECT_EQ(m_.ascent, 15);
  EXPECT_EQ(m_.descent, 4);
  // The metrics hang together: ascent 15 plus descent 4 is the height 19, and 19 less the em of 16
  // is the internal leading of 3.
  EXPECT_EQ(m_.height, 19);
  EXPECT_EQ(m_.internal_leading, 3);
  EXPECT_EQ(m_.average_width, 8);
  EXPECT_EQ(m_.weight, 700);
  // The lower-case name must find the face too, and a weight of 0 must come out as the regular
  // 400.
  Font_Ptr regular(Canvas_Font_Create("arial", 12, 0, 0));
  Canvas_Font_Metrics r;
  ASSERT_EQ(Canvas_Font_Get_Metrics(regular.get(), &r), 1);
  EXPECT_EQ(r.average_width, 7);
  EXPECT_EQ(r.weight, 400);
}

TEST_F(CanvasText, FixedStringHasItsKnownExtentAndInkWithinIt) {
  const char* text = "Segment & Label";
  int w = 0, h = 0;
  ASSERT_EQ(Canvas_Text_Extent(bold_.get(), text, -1, &w, &h), 1);
  EXPECT_EQ(w, 130);
  EXPECT_EQ(h, 19);
  const Pixels ink = Drawn([&](Canvas* c) { EXPECT_EQ(Canvas_Text_Out(c, bold_.get(), 10, 40, text, -1, Ink), 1); });
  ASSERT_FALSE(ink.empty());
  for (const auto& [x, y] : ink) {
    // The given point is the top-left of the cell and y falls going down, so a cell of height 19
    // at y 40 owns rows 40 down to 22.
    EXPECT_TRUE(x >= 10 && x < 10 + w && y <= 40 && y > 40 - h) << x << "," << y;
  }
}

struct Align_Case {
  unsigned flags;
  const char* name;
};

TEST_F(CanvasText, RectangleTextLandsWhereItsAlignmentPutsIt) {
  const int x0 = 20, y0 = 5, x1 = 180, y1 = 50;  // columns 20..179, rows 6..50
  const char* text = "Label";
  int w = 0, h = 0;
  ASSERT_EQ(Canvas_Text_Extent(bold_.get(), text, -1, &w, &h), 1);
  const Align_Case cases[] = {
      {Canvas_Text_Left | Canvas_Text_Top, "left top"},
      {Canvas_Text_Center | Canvas_Text_Top, "centre top"},
      {Canvas_Text_Right | Canvas_Text_Top, "right top"},
      {Canvas_Text_Left | Canvas_Text_VCenter, "left centre"},
      {Canvas_Text_Center | Canvas_Text_VCenter, "centre centre"},
      {Canvas_Text_Right | Canvas_Text_VCenter, "right centre"},
      {Canvas_Text_Left | Canvas_Text_Bottom, "left bottom"},
      {Canvas_Text_Center | Canvas_Text_Bottom, "centre bottom"},
      {Canvas_Text_Right | Canvas_Text_Bottom, "right bottom"},
  };
  for (const Align_Case& k : cases) {
    SCOPED_TRACE(k.name);
    const Pixels got = Drawn([&](Canvas* c) {
      // Without clipping, the comparison with Canvas_Text_Out and the bounds check below judge
      // placement alone; nothing is trimmed to fit.
      EXPECT_EQ(Canvas_Text_Rect(c, bold_.get(), text, -1, x0, y0, x1, y1, k.flags | Canvas_Text_No_Clip, Ink), 1);
    });
    // The reference point (top-left of the cell) each alignment stands for.
    int rx = x0, ry = y1;
    // Left and top need no branch, because rx and ry already start there.
    if (k.flags & Canvas_Text_Center) rx = x0 + (x1 - x0 - w) / 2;
    if (k.flags & Canvas_Text_Right) rx = x1 - w;
    // With a height of 19 the spare space is 50 - 5 - 19 = 26, half of it goes above, and the cell
    // starts at y 37. Bottom alignment gives 5 + 19 = 24.
    if (k.flags & Canvas_Text_VCenter) ry = y1 - (y1 - y0 - h) / 2;
    if (k.flags & Canvas_Text_Bottom) ry = y0 + h;
    const Pixels want = Drawn([&](Canvas* c) { EXPECT_EQ(Canvas_Text_Out(c, bold_.get(), rx, ry, text, -1, Ink), 1); });
    EXPECT_EQ(got, want);
    ASSERT_FALSE(got.empty());
    for (const auto& [x, y] : got) EXPECT_TRUE(x >= x0 && x < x1 && y > y0 && y <= y1) << x << "," << y;
  }
}

TEST_F(CanvasText, RectangleTextIsClippedToItsRectangle) {
  const Pixels got = Drawn([&](Canvas* c) {
    // The rectangle is 30 wide and 10 high, lower than the 19-pixel cell, so unclipped text would
    // spill out of it.
    EXPECT_EQ(Canvas_Text_Rect(c, bold_.get(), "Wide caption text", -1, 10, 20, 40, 30, Canvas_Text_Left, Ink), 1);
  });
  // An empty set would pass the loop below without testing anything.
  ASSERT_FALSE(got.empty());
  for (const auto& [x, y] : got) EXPECT_TRUE(x >= 10 && x < 40 && y > 20 && y <= 30);
}

// Pairs a string for Canvas_Text_Rect with the string that Canvas_Text_Out must draw to leave the
// same pixels.
struct Prefix_Case {
  const char* rect_text;
  unsigned flags;
  const char* plain_text;  // what a plain line of the same pixels says
};

TEST_F(CanvasText, AmpersandPrefixes) {
  const Prefix_Case cases[] = {
      {"A&&B", 0, "A&B"},                          // "&&" shows one '&'
      {"AB&", 0, "AB"},                            // a final '&' is dropped
      {"A&&B", Canvas_Text_No_Prefix, "A&&B"},     // prefixes off
  };
  for (const Prefix_Case& k : cases) {
    SCOPED_TRACE(k.rect_text);
    const Pixels got = Drawn([&](Canvas* c) {
      // Flags of 0 mean left and top, which is why the plain line is drawn at (10, 50), the
      // rectangle's top-left.
      EXPECT_EQ(Canvas_Text_Rect(c, bold_.get(), k.rect_text, -1, 10, 0, 190, 50, k.flags, Ink), 1);
    });
    const Pixels want = Drawn([&](Canvas* c) { EXPECT_EQ(Canvas_Text_Out(c, bold_.get(), 10, 50, k.plain_text, -1, Ink), 1); });
    EXPECT_EQ(got, want);
  }
  // One '&' underlines the next character: the same ink plus a line below
  // the baseline as wide as the character's advance.
  const Pixels marked = Drawn([&](Canvas* c) { EXPECT_EQ(Canvas_Text_Rect(c, bold_.get(), "&L", -1, 10, 0, 190, 50, 0, Ink), 1); });
  const Pixels plain = Drawn([&](Canvas* c) { EXPECT_EQ(Canvas_Text_Out(c, bold_.get(), 10, 50, "L", -1, Ink), 1); });
  int advance = 0, h = 0;
  ASSERT_EQ(Canvas_Text_Extent(bold_.get(), "L", -1, &advance, &h), 1);
  Pixels extra;
  for (const auto& p : marked)
    if (!plain.count(p)) extra.insert(p);
  // Together with the set of extra pixels this shows that the underline only adds ink and the
  // glyph itself is unchanged.
  for (const auto& p : plain) EXPECT_TRUE(marked.count(p));
  std::set<int> rows, cols;
  for (const auto& [x, y] : extra) {
    rows.insert(y);
    cols.insert(x);
  }
  // The set must hold something before its first and last elements are read below.
  ASSERT_FALSE(rows.empty());
  // A pixel count equal to rows times advance, with the outer columns checked next, leaves no room
  // for gaps.
  EXPECT_EQ(extra.size(), rows.size() * static_cast<std::size_t>(advance));  // a solid bar
  EXPECT_EQ(*cols.begin(), 10);
  EXPECT_EQ(*cols.rbegin(), 10 + advance - 1);
  // With ascent 15 the glyph area ends at row 36, so the bar lies at 35 or lower; the height of 19
  // keeps it at 32 or higher.
  EXPECT_LT(*rows.rbegin(), 50 - m_.ascent + 1);  // below the baseline
  EXPECT_GT(*rows.begin(), 50 - m_.height);       // inside the cell
}

TEST_F(CanvasText, TabStopsEveryFourAverageWidths) {
  const int stop = 4 * m_.average_width;
  int a = 0, b = 0, h = 0, tabbed = 0, plain = 0;
  ASSERT_EQ(Canvas_Text_Extent(bold_.get(), "a", -1, &a, &h), 1);
  ASSERT_EQ(Canvas_Text_Extent(bold_.get(), "b", -1, &b, &h), 1);
  ASSERT_EQ(Canvas_Text_Tabbed_Extent(bold_.get(), "a\tb\t\tb", -1, &tabbed), 1);
  // With stops 32 apart, "a" is followed by a jump to 32, the first "b" by jumps to 64 and 96, and
  // the last "b" adds its own width: 3 * 32 + b.
  EXPECT_EQ(tabbed, 3 * stop + b);
  ASSERT_EQ(Canvas_Text_Extent(bold_.get(), "a\tb", -1, &plain, &h), 1);
  EXPECT_EQ(plain, a + m_.average_width + b);  // outside tabbed text a tab is one average width

  const Pixels got = Drawn([&](Canvas* c) { EXPECT_EQ(Canvas_Text_Tabbed(c, bold_.get(), 5, 40, "a\tb", -1, Ink), 1); });
  const Pixels want = Drawn([&](Canvas* c) {
    EXPECT_EQ(Canvas_Text_Out(c, bold_.get(), 5, 40, "a", -1, Ink), 1);
    // The stop counts from the start of the text, not from the canvas edge: 5 + 32 = 37.
    EXPECT_EQ(Canvas_Text_Out(c, bold_.get(), 5 + stop, 40, "b", -1, Ink), 1);
  });
  EXPECT_EQ(got, want);
}

TEST_F(CanvasText, FacesMapToLiberationAndBadFontsFail) {
  Font_Ptr helvetica(Canvas_Font_Create("Helvetica", 12, 700, 0));
  const auto draw = [](const Canvas_Font* f) {
    return Drawn([&](Canvas* c) { EXPECT_EQ(Canvas_Text_Out(c, f, 2, 40, "Same", -1, Ink), 1); });
  };
  EXPECT_EQ(draw(helvetica.get()), draw(bold_.get()));
  // A null face name is accepted and still yields a font.
  Font_Ptr italic(Canvas_Font_Create(nullptr, 12, 700, 1));
  ASSERT_NE(italic, nullptr);
  EXPECT_NE(draw(italic.get()), draw(bold_.get()));
  Font_Ptr mono(Canvas_Font_Create("Courier", 8, 0, 0));
  ASSERT_NE(mono, nullptr);
  int wi = 0, ww = 0, h = 0;
  ASSERT_EQ(Canvas_Text_Extent(mono.get(), "iiii", -1, &wi, &h), 1);
  ASSERT_EQ(Canvas_Text_Extent(mono.get(), "WWWW", -1, &ww, &h), 1);
  // Equal widths for the narrowest and widest letters show a fixed pitch.
  EXPECT_EQ(wi, ww);

  EXPECT_EQ(Canvas_Font_Create("No Such Face", 12, 0, 0), nullptr);
  // The message is checked at once, before the failing calls below can replace it.
  EXPECT_NE(std::string(Canvas_Error_Text()).find("unknown font face"), std::string::npos);
  EXPECT_EQ(Canvas_Font_Create("Arial", 0, 0, 0), nullptr);
  EXPECT_EQ(Canvas_Font_Create("Arial", -3, 0, 0), nullptr);
  EXPECT_EQ(Canvas_Font_Create("Arial", 100000, 0, 0), nullptr);
  EXPECT_EQ(Canvas_Font_Create("Arial", 12, 5000, 0), nullptr);
  int w = 0;
  EXPECT_EQ(Canvas_Text_Extent(bold_.get(), nullptr, -1, &w, &h), 0);
  // The next call measures with the stock font, which shows that it outlived this.
  Canvas_Font_Destroy(const_cast<Canvas_Font*>(Canvas_Font_Stock()));  // ignored
  ASSERT_EQ(Canvas_Text_Extent(nullptr, "stock", -1, &w, &h), 1);     // NULL: the stock font
  EXPECT_GT(w, 0);
  EXPECT_EQ(h, 19);
  const Pixels none = Drawn([&](Canvas* c) { EXPECT_EQ(Canvas_Text_Out(c, bold_.get(), 0, 40, nullptr, -1, Ink), 0); });
  EXPECT_TRUE(none.empty());
}

TEST_F(CanvasText, TextBitmapHoldsTheSameInkAsTheCanvasInMaskPixels) {
  const int bw = 64, bh = 16;
  // The bitmap belongs to the caller and must go back through Canvas_Free, hence the function
  // pointer as deleter.
  std::unique_ptr<unsigned char, void (*)(void*)> bits(
      Canvas_Text_To_Bitmap(bold_.get(), "Tag", -1, bw, bh, 3, -2, 16), Canvas_Free);
  ASSERT_NE(bits, nullptr);
  // The same text on a canvas of the bitmap's size: device (3, −2) is the
  // cell's top-left, logical y = height − 1 − (−2).
  Text_Canvas_Ptr c(Canvas_Create(bw, bh));
  {
    Canvas_Bracket b(c.get());
    // The cell starts at logical y 17 on a canvas 16 high, so its top two rows and its last row
    // are cut off, as they must be in the bitmap.
    EXPECT_EQ(Canvas_Text_Out(c.get(), bold_.get(), 3, bh - 1 + 2, "Tag", -1, Ink), 1);
  }
  int inked = 0;
  for (int y = 0; y < bh; ++y)
    for (int x = 0; x < bw; ++x) {
      std::uint16_t v;
      // Pixels are two bytes each and rows follow one another without padding; memcpy reads them
      // from the byte buffer without an aliasing cast.
      std::memcpy(&v, bits.get() + 2 * (y * bw + x), 2);
      EXPECT_TRUE(v == 0 || v == 0xFFFF);
      EXPECT_EQ(v == 0xFFFF, Canvas_Get_Pixel(c.get(), x, y) == Ink) << x << "," << y;
      inked += v != 0;
    }
  // Two blank pictures would also agree, so a minimum of ink is required.
  EXPECT_GT(inked, 20);
  // A depth of 12, a null text and a negative width must each give null instead of a bitmap.
  EXPECT_EQ(Canvas_Text_To_Bitmap(bold_.get(), "Tag", -1, bw, bh, 0, 0, 12), nullptr);
  EXPECT_EQ(Canvas_Text_To_Bitmap(bold_.get(), nullptr, -1, bw, bh, 0, 0, 8), nullptr);
  EXPECT_EQ(Canvas_Text_To_Bitmap(bold_.get(), "Tag", -1, -4, bh, 0, 0, 8), nullptr);
}

}  // namespace
