// What the headset widgets build, without a GL context: body quads, name
// placement, the hit rule, the slider's table and cursor, the layouts of
// strips and pickers, the texture ladder, names, versions and Grow.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "vr/lib/widgets/vr_buttons.h"
#include "vr/lib/widgets/vr_geometry.h"
#include "vr/lib/widgets/vr_text.h"
#include "vr/lib/widgets/vr_tools.h"
#include "vr/lib/widgets/vr_valuators.h"

namespace vr_geometry_tests {

using namespace vr_geometry;

// The quad's normal from its corners (Newell's method), not normalised.
std::array<double, 3> Winding(const Vr_Quad& q) {
  std::array<double, 3> n{0, 0, 0};
  for (int i = 0; i < 4; ++i) {
    const std::int16_t* a = &q.v[i * 3];
    const std::int16_t* b = &q.v[((i + 1) % 4) * 3];
    n[0] += double(a[1] - b[1]) * (a[2] + b[2]);
    n[1] += double(a[2] - b[2]) * (a[0] + b[0]);
    n[2] += double(a[0] - b[0]) * (a[1] + b[1]);
  }
  return n;
}

// Every quad is wound counter-clockwise seen from where its normal points,
// and its stored normal has length 100 (truncated), so a corner out of
// order or a normal of the wrong sign shows.
template <std::size_t N>
void Expect_Wound_Along_Normals(const std::array<Vr_Quad, N>& quads, const char* body) {
  for (std::size_t i = 0; i < N; ++i) {
    const auto w = Winding(quads[i]);
    const double area = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
    const double n = std::sqrt(double(quads[i].n[0]) * quads[i].n[0] + double(quads[i].n[1]) * quads[i].n[1] +
                               double(quads[i].n[2]) * quads[i].n[2]);
    EXPECT_NEAR(n, 100.0, 1.5) << body << " quad " << i;
    if (area == 0.0) continue;  // a degenerate quad has no winding
    const double cosine = (w[0] * quads[i].n[0] + w[1] * quads[i].n[1] + w[2] * quads[i].n[2]) / (area * n);
    EXPECT_GT(cosine, 0.999) << body << " quad " << i << " is wound against its normal";
  }
}

struct Box3 {
  int x0, y0, z0, x1, y1, z1;
};
Box3 Extent(const std::int16_t* v, int corners) {
  Box3 b{v[0], v[1], v[2], v[0], v[1], v[2]};
  for (int c = 1; c < corners; ++c) {
    b.x0 = std::min<int>(b.x0, v[c * 3]);
    b.y0 = std::min<int>(b.y0, v[c * 3 + 1]);
    b.z0 = std::min<int>(b.z0, v[c * 3 + 2]);
    b.x1 = std::max<int>(b.x1, v[c * 3]);
    b.y1 = std::max<int>(b.y1, v[c * 3 + 1]);
    b.z1 = std::max<int>(b.z1, v[c * 3 + 2]);
  }
  return b;
}
void Expect_Extent(const Box3& got, const Box3& want, const std::string& what) {
  EXPECT_EQ(got.x0, want.x0) << what;
  EXPECT_EQ(got.y0, want.y0) << what;
  EXPECT_EQ(got.z0, want.z0) << what;
  EXPECT_EQ(got.x1, want.x1) << what;
  EXPECT_EQ(got.y1, want.y1) << what;
  EXPECT_EQ(got.z1, want.z1) << what;
}

constexpr std::uint32_t Side = Opaque(Vr_Color_Side), Yellow = Opaque(Vr_Color_Pressed);
constexpr std::uint32_t Blue = Opaque(Vr_Rgb(0, 0, 200));

TEST(Vr_Bodies, EveryQuadIsWoundAlongItsNormal) {
  Expect_Wound_Along_Normals(Box(10, 20, 200, 100, 5, Blue, 0), "box");
  Expect_Wound_Along_Normals(Box(10, 20, 200, 30, 3, Blue, 1), "slider");
  Expect_Wound_Along_Normals(Frame(10, 20, 200, 100, 4, Blue), "frame");
  Expect_Wound_Along_Normals(Button(10, 20, 100, 30, 3, false, false, Blue), "button up");
  Expect_Wound_Along_Normals(Button(10, 20, 100, 30, 3, true, false, Blue), "button pressed");
  Expect_Wound_Along_Normals(Tab(10, 20, 120, 40, 2, Blue), "tab");
  Expect_Wound_Along_Normals(Cursor(10, 20, 30, 3, 10), "cursor");
}

TEST(Vr_Bodies, WorkedPlacesOfBoxesButtonsAndTabs) {
  // A box at (10, 20), 200 x 100, bevel 5: the ring between x 10..15 and
  // 205..210, the face at z 1 from (15, 25) to (205, 115).
  const auto box = Box(10, 20, 200, 100, 5, Blue, 0);
  Expect_Extent(Extent(box[0].v, 4), {10, 20, 5, 15, 120, 5}, "box ring, left");
  Expect_Extent(Extent(box[2].v, 4), {205, 20, 5, 210, 120, 5}, "box ring, right");
  Expect_Extent(Extent(box[12].v, 4), {15, 25, 1, 205, 115, 1}, "box face");
  Expect_Extent(Extent(box[8].v, 4), {15, 25, 0, 205, 25, 5}, "box inner wall from the panel plane");
  Expect_Extent(Extent(Box(10, 20, 200, 30, 3, Blue, 1)[8].v, 4), {13, 23, 1, 207, 23, 3},
                "slider inner wall stops at z 1");
  for (int q = 0; q < 12; ++q) EXPECT_EQ(box[q].color, Side) << q;
  EXPECT_EQ(box[12].color, Blue);

  // A button at (10, 20), 100 x 30, bevel 3: key walls from z 3 to 9 up,
  // from 3 down to 1 pressed; the ring yellow when pressed, grey with a light.
  const auto up = Button(10, 20, 100, 30, 3, false, false, Blue);
  const auto down = Button(10, 20, 100, 30, 3, true, false, Blue);
  const auto down_lit = Button(10, 20, 100, 30, 3, true, true, Blue);
  Expect_Extent(Extent(up[9].v, 4), {107, 23, 3, 107, 47, 9}, "key wall up");
  Expect_Extent(Extent(up[12].v, 4), {13, 23, 9, 107, 47, 9}, "key top up");
  Expect_Extent(Extent(down[9].v, 4), {107, 23, 1, 107, 47, 3}, "key wall pressed");
  Expect_Extent(Extent(down[12].v, 4), {13, 23, 1, 107, 47, 1}, "key top pressed");
  EXPECT_EQ(up[9].n[0], 100);
  EXPECT_EQ(down[9].n[0], -100) << "a sunk key's walls face inward";
  const struct {
    const std::array<Vr_Quad, 13>& body;
    std::uint32_t ring, walls;
    const char* why;
  } colours[] = {{up, Side, Blue, "up"}, {down, Yellow, Yellow, "pressed"}, {down_lit, Side, Side, "pressed, light"}};
  for (const auto& c : colours) {
    EXPECT_EQ(c.body[0].color, c.ring) << c.why;
    EXPECT_EQ(c.body[7].color, c.ring) << c.why;
    EXPECT_EQ(c.body[8].color, c.walls) << c.why;
    EXPECT_EQ(c.body[12].color, Blue) << c.why;
  }
  Expect_Extent(Extent(Light(10, 20, 30, 3, 9).data(), 4), {19, 29, 9, 31, 41, 9}, "check light");

  // A tab 40 high: slopes reach h/4 = 10 beyond its top edge; the slope
  // normals are (-40, 10, 0) and (40, 10, 0) normalised, x 100, truncated.
  const auto tab = Tab(100, 20, 120, 40, 2, Blue);
  Expect_Extent(Extent(tab[3].v, 4), {90, 20, -2, 230, 60, -2}, "tab back");
  EXPECT_EQ(tab[0].n[0], -97);
  EXPECT_EQ(tab[0].n[1], 24);
  EXPECT_EQ(tab[2].n[0], 97);

  // The slider's cursor at offset 0: a block from x 13 to 33, groove at 23.
  const auto cursor = Cursor(10, 20, 30, 3, 10);
  Box3 all = Extent(cursor[0].v, 4);
  for (const auto& q : cursor) {
    const Box3 e = Extent(q.v, 4);
    all = {std::min(all.x0, e.x0), std::min(all.y0, e.y0), std::min(all.z0, e.z0),
           std::max(all.x1, e.x1), std::max(all.y1, e.y1), std::max(all.z1, e.z1)};
  }
  Expect_Extent(all, {13, 23, 0, 33, 47, 6}, "cursor block");
  EXPECT_EQ(Extent(cursor[11].v, 4).x1, 23);
  EXPECT_EQ(cursor[11].color, Yellow);
  EXPECT_EQ(cursor[11].n[0], 70);
  EXPECT_EQ(cursor[12].n[0], -70);
  EXPECT_EQ(cursor[13].color, Side);

  // A frame of thickness 0 has its back on its front.
  const auto flat = Frame(10, 20, 50, 40, 0, Blue);
  Expect_Extent(Extent(flat[4].v, 4), Extent(flat[5].v, 4), "back on front");
}

TEST(Vr_Text_Place, OffsetsFollowTheStyleBits) {
  VR_Tools t;
  t.X = 10;
  t.Y = 20;
  t.W = 200;
  t.H = 100;
  t.Bevel = 5;
  const Text_Rule box{t.Bevel + 4, t.Bevel + 4, 0};
  const struct {
    std::int32_t style;
    int ox, oy;
    const char* why;
  } cases[] = {
      {0, 9, 79, "top-left: the left margin, touching the inner top edge"},
      {TOOL_TEXT_RIGHT, 200 - 40 - 9, 79, "right: W - tw - Bevel - 4"},
      {TOOL_TEXT_HCENTER, 80, 79, "centred across"},
      {TOOL_TEXT_RIGHT | TOOL_TEXT_HCENTER, 151, 79, "right wins over centred"},
      {TOOL_TEXT_BOTTOM, 9, 5, "bottom: Bevel up"},
      {TOOL_TEXT_VCENTER, 9, 42, "centred up"},
      {TOOL_TEXT_BOTTOM | TOOL_TEXT_VCENTER, 9, 5, "bottom wins over centred"},
  };
  for (const auto& c : cases) {
    t.Style = c.style;
    const Text_Place p = Place_Text(t, box, 40, 16, 64, 32);
    EXPECT_EQ(p.ox, c.ox) << c.why;
    EXPECT_EQ(p.oy, c.oy) << c.why;
  }
  // The worked title: 40 x 16 in a 64 x 32 texture, from (19, 99) to
  // (59, 115), corners from the bottom-right counter-clockwise.
  t.Style = 0;
  const Text_Place p = Place_Text(t, box, 40, 16, 64, 32);
  const std::array<std::int16_t, 12> quad{59, 99, 0, 59, 115, 0, 19, 115, 0, 19, 99, 0};
  const std::array<float, 8> coords{0.625f, 0.5f, 0.625f, 0.0f, 0.0f, 0.0f, 0.0f, 0.5f};
  EXPECT_EQ(p.quad, quad);
  EXPECT_EQ(p.coords, coords);
  // Half a pixel of room is rounded down, also when the text is the wider.
  t.W = 41;
  t.Style = TOOL_TEXT_HCENTER;
  EXPECT_EQ(Place_Text(t, box, 40, 16, 64, 32).ox, 0);
  t.W = 39;
  EXPECT_EQ(Place_Text(t, box, 40, 16, 64, 32).ox, -1);
  // With Bevel 5 and the text at the top the room above it is th - 5, so
  // a box always reports it too small.
  t.W = 200;
  t.Style = 0;
  EXPECT_FALSE(Text_Fits(t, p.ox, p.oy, 40, 16));
  t.Bevel = 3;
  const Text_Place q = Place_Text(t, {7, 7, 0}, 40, 16, 64, 32);
  EXPECT_TRUE(Text_Fits(t, q.ox, q.oy, 40, 16));
}

TEST(Vr_Text_Place, TextureLadders) {
  const struct {
    int need, smallest, largest, side;
  } cases[] = {
      {40 + 2, 16, 1024, 64},   {16 + 2, 16, 128, 32}, {1100 + 2, 16, 1024, 1024}, {200 + 2, 16, 128, 128},
      {1, 16, 1024, 16},        {16, 16, 128, 16},     {17, 16, 128, 32},          {1024, 16, 1024, 1024},
  };
  for (const auto& c : cases) EXPECT_EQ(Vr_Texture_Side(c.need, c.smallest, c.largest), c.side) << c.need;
}

TEST(Vr_Hit, LeftAndBottomEdgesAreOutsideRightAndTopInside) {
  VR_Tools t;
  t.X = 10;
  t.Y = 20;
  t.W = 100;
  t.H = 30;
  const struct {
    float u, v;
    int above;
    bool hit;
    const char* why;
  } cases[] = {
      {10.0f, 30.0f, 0, false, "left edge"},       {10.01f, 30.0f, 0, true, "just right of the left edge"},
      {110.0f, 30.0f, 0, true, "right edge"},      {110.01f, 30.0f, 0, false, "past the right edge"},
      {50.0f, 20.0f, 0, false, "bottom edge"},     {50.0f, 50.0f, 0, true, "top edge"},
      {50.0f, 80.0f, 30, true, "frames: 30 above"}, {50.0f, 80.5f, 30, false, "frames: past 30 above"},
      {NAN, 30.0f, 0, false, "no number"},
  };
  for (const auto& c : cases) EXPECT_EQ(Hit(t, c.u, c.v, c.above), c.hit) << c.why;
  t.W = 0;
  EXPECT_FALSE(Hit(t, 10.0f, 30.0f)) << "an empty widget holds nothing";
}

TEST(Vr_Slider_Math, TablesOffsetsAndPicks) {
  float table[Track];
  // Linear, 0..10: the value 5 is first reached at position 512.
  Value_Table(table, 0.0f, 10.0f, Scale::Linear);
  int first = 0;
  while (first < Track && !(5.0f <= table[first])) ++first;
  EXPECT_EQ(first, 512);
  EXPECT_NEAR(table[Track - 1], 10.0f, 1e-4f);
  // The worked cursor: 200 wide, bevel 3, half 10 travels 174; 5 of 10 is
  // 87 (174 x 0.5 + 0.5, truncated).
  EXPECT_EQ(Cursor_Offset(5.0f, 0.0f, 10.0f, Scale::Linear, 200, 3, 10), 87);
  EXPECT_EQ(Cursor_Offset(10.0f, 0.0f, 10.0f, Scale::Linear, 200, 3, 10), 174);
  // The whole inner width maps onto the track.
  EXPECT_EQ(Pick_At(13.0f, 10, 200, 3), 0.0f);
  EXPECT_EQ(Pick_At(207.0f, 10, 200, 3), 1023.0f);
  EXPECT_EQ(Pick_At(110.0f, 10, 200, 3), 512.0f);

  // Logarithmic: both kinds of logarithm space the same values evenly.
  float ten[Track], e[Track];
  Value_Table(ten, 1.0f, 1000.0f, Scale_Of(TOOL_LOG10, 1.0f, 1000.0f));
  Value_Table(e, 1.0f, 1000.0f, Scale_Of(TOOL_LOG, 1.0f, 1000.0f));
  EXPECT_FLOAT_EQ(ten[0], 1.0f);
  EXPECT_NEAR(ten[Track - 1], 1000.0f, 1e-2f);
  EXPECT_NEAR(ten[341], 10.0f, 0.05f);
  for (int i = 0; i < Track; i += 97) EXPECT_NEAR(e[i], ten[i], ten[i] * 1e-5f) << i;
  EXPECT_EQ(Cursor_Offset(10.0f, 1.0f, 1000.0f, Scale::Log10, 200, 3, 10), 58);
}

TEST(Vr_Slider_Math, EmptyRangesAndNonPositiveLogarithmsKeepTheCursorLeft) {
  const struct {
    std::int32_t style;
    float min, max, shown;
    const char* why;
  } cases[] = {
      {0, 5.0f, 5.0f, 5.0f, "Min equal to Max"},
      {TOOL_LOG10, 0.0f, 100.0f, 50.0f, "log10 from 0"},
      {TOOL_LOG, -10.0f, 10.0f, 1.0f, "ln from below 0"},
      {TOOL_LOG10, 5.0f, 5.0f, 5.0f, "log10 of an empty range"},
      {0, 0.0f, 10.0f, NAN, "a value that is no number"},
      {0, 0.0f, INFINITY, 3.0f, "an endless range"},
  };
  for (const auto& c : cases) {
    const Scale scale = Scale_Of(c.style, c.min, c.max);
    EXPECT_EQ(Cursor_Offset(c.shown, c.min, c.max, scale, 200, 3, 10), 0) << c.why;
    float table[Track];
    Value_Table(table, c.min, c.max, scale);
    for (int i = 0; i < Track; ++i)
      if (std::isnan(table[i])) {
        ADD_FAILURE() << c.why << ": NaN at track position " << i;
        break;
      }
  }
  // A logarithmic style on a positive range stays logarithmic; with a bound
  // at 0 every position holds Min.
  EXPECT_EQ(Scale_Of(TOOL_LOG10 | TOOL_LOG, 1.0f, 10.0f), Scale::Log10);
  EXPECT_EQ(Scale_Of(TOOL_LOG, 1.0f, 10.0f), Scale::Ln);
  EXPECT_EQ(Scale_Of(TOOL_LOG, 0.0f, 10.0f), Scale::None);
  EXPECT_EQ(Scale_Of(0, -5.0f, 10.0f), Scale::Linear);
  float table[Track];
  Value_Table(table, -10.0f, 10.0f, Scale::None);
  EXPECT_EQ(table[0], -10.0f);
  EXPECT_EQ(table[Track - 1], -10.0f);
  // A log scale with a value of 0 or below shows it at the left end.
  EXPECT_EQ(Cursor_Offset(0.0f, 1.0f, 10.0f, Scale::Log10, 200, 3, 10), 0);
}

// A value beyond the range keeps the cursor at that end of its travel (174
// for the worked slider), not off the track.
TEST(Vr_Slider_Math, ValuesBeyondTheRangeHoldTheCursorAtItsEnds) {
  const struct {
    Scale scale;
    float min, max, shown;
    int offset;
  } cases[] = {
      {Scale::Linear, 0.0f, 10.0f, 15.0f, 174},     {Scale::Linear, 0.0f, 10.0f, -5.0f, 0},
      {Scale::Linear, 0.0f, 1000.0f, 1500.0f, 174}, {Scale::Linear, -1024.0f, 3071.0f, -3000.0f, 0},
      {Scale::Log10, 1.0f, 1000.0f, 5000.0f, 174},  {Scale::Log10, 1.0f, 1000.0f, 0.5f, 0},
      {Scale::Ln, 1.0f, 1000.0f, 1e6f, 174},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Cursor_Offset(c.shown, c.min, c.max, c.scale, 200, 3, 10), c.offset) << c.shown;
}

TEST(Vr_Layouts, StripsAndPickers) {
  // A strip 400 x 40 with 3 items: c = 10, a = 120; items at X+10, X+140, X+270.
  const int xs[] = {10, 140, 270};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Tab_Slot(0, 400, 40, 3, i).x, xs[i]) << i;
    EXPECT_EQ(Tab_Slot(0, 400, 40, 3, i).w, 120) << i;
  }
  EXPECT_EQ(Tab_Slot(0, 400, 40, 0, 0).w, 0) << "no items, no division by zero";

  // A colour picker at (10, 20), 300 x 90, bevel 3.
  const Picker_Layout p = Colors_Layout(10, 20, 300, 90, 3);
  EXPECT_EQ(p.swatch.x, 225);
  EXPECT_EQ(p.swatch.y, 25);
  EXPECT_EQ(p.swatch.w, 80);
  EXPECT_EQ(p.swatch.h, 80);
  const int ys[] = {79, 52, 25};  // red on top, blue at the bottom
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(p.sliders[i].x, 15) << i;
    EXPECT_EQ(p.sliders[i].w, 208) << i;
    EXPECT_EQ(p.sliders[i].h, 25) << i;
    EXPECT_EQ(p.sliders[i].y, ys[i]) << i;
  }
  // A hue picker 300 wide: the slider 215 wide, the swatch from x + 220 to x + 300.
  const Hue_Layout h = Hues_Layout(10, 20, 300, 40);
  EXPECT_EQ(h.slider.w, 215);
  EXPECT_EQ(h.swatch.x, 230);
  EXPECT_EQ(h.swatch.x + h.swatch.w, 310);
}

TEST(Vr_Layouts, RampsShowTheirModel) {
  const int w = 60;
  const struct {
    int which;
    bool hls;
    int column;
    std::uint32_t rgb;
    const char* why;
  } cases[] = {
      {0, false, 30, Vr_Rgb(127, 0, 0), "red half way"},
      {1, false, 59, Vr_Rgb(0, 250, 0), "green at the last column (never 255)"},
      {2, false, 0, Vr_Rgb(0, 0, 0), "blue starts black"},
      {0, true, 0, Vr_Rgb(255, 0, 0), "hue 0 is red"},
      {0, true, 20, Vr_Rgb(0, 255, 0), "hue 1/3 is green"},
      {1, true, 30, Vr_Rgb(127, 127, 127), "lightness: grey"},
      {2, true, 30, Vr_Rgb(255, 127, 127), "saturation: from white towards red"},
  };
  for (const auto& c : cases) {
    std::uint32_t* ramp = Ramp(c.which, c.hls, w, 3);
    ASSERT_NE(ramp, nullptr);
    EXPECT_EQ(ramp[c.column], Opaque(c.rgb)) << c.why;
    EXPECT_EQ(ramp[2 * w + c.column], ramp[c.column]) << c.why << ": every row alike";
    std::free(ramp);
  }
  EXPECT_EQ(Ramp(0, false, 0, 5), nullptr);
}

TEST(Vr_Tools_Base, NamesColoursAndVersions) {
  VR_Tools t;
  EXPECT_EQ(t.Set_Name(nullptr), 0) << "an untouched widget";
  EXPECT_EQ(t.State, 0);
  EXPECT_EQ(t.Set_Name("%d", 7), 1);
  EXPECT_STREQ(t.Name, "7");
  EXPECT_EQ(t.State, 0x04);
  // The old name may be an argument of the new one.
  EXPECT_EQ(t.Set_Name("%s%s", t.Name, t.Name), 1);
  EXPECT_STREQ(t.Name, "77");
  EXPECT_EQ(t.Set_Name(nullptr), 0);
  EXPECT_EQ(t.Name, nullptr);
  EXPECT_EQ(t.State, 0);

  t.Color = Colors(1, 2, 3, 44);
  t.Set_Color(std::uint32_t{0x00332211});
  EXPECT_EQ(t.Color.get(), 0x2C332211u) << "the packed form keeps alpha";
  t.Set_Color(Colors(9, 8, 7, 6));
  EXPECT_EQ(t.Color.get(), 0x2C070809u) << "so does a Colors";
  t.Set_Color(std::uint8_t{5}, std::uint8_t{6}, std::uint8_t{7});
  EXPECT_EQ(t.Color.get(), 0x00070605u) << "three bytes clear it";

  const struct {
    const char* asked;
    const char* banner;
  } versions[] = {{"1.0", "vrkit.dll 1.0 (rev-a)"}, {nullptr, "vrkit.dll 1.0 (rev-a)"}, {"1.01", nullptr},
                  {"1", nullptr},                  {"", nullptr}};
  for (const auto& v : versions) {
    const char* got = Get_Version_VR_Tools(v.asked);
    if (v.banner == nullptr) {
      EXPECT_EQ(got, nullptr) << (v.asked ? v.asked : "NULL");
    } else {
      ASSERT_NE(got, nullptr);
      EXPECT_STREQ(got, v.banner);
    }
  }
}

TEST(Vr_Tabs_Grow, CountsItemsAndEndsWithNull) {
  VR_Tabs strip;
  ASSERT_EQ(strip.Grow(3, TOOL_FLAT), 1);
  ASSERT_NE(strip.Items, nullptr);
  VR_TabItems* first = strip.Items[0];
  for (int i = 0; i < 3; ++i) {
    ASSERT_NE(strip.Items[i], nullptr);
    EXPECT_EQ(strip.Items[i]->Style, TOOL_FLAT);
    EXPECT_EQ(strip.Items[i]->W, 0) << "made zeroed";
  }
  EXPECT_EQ(strip.Items[3], nullptr);
  VR_TabItems** array = strip.Items;
  EXPECT_EQ(strip.Grow(3, 0), 1);
  EXPECT_EQ(strip.Items, array) << "the same count changes nothing";
  EXPECT_EQ(strip.Items[0]->Style, TOOL_FLAT);
  EXPECT_EQ(strip.Grow(5, 0), 1);
  EXPECT_EQ(strip.Items[0], first) << "growing keeps the items there";
  EXPECT_EQ(strip.Items[4]->Style, 0);
  EXPECT_EQ(strip.Items[5], nullptr);
  EXPECT_EQ(strip.Grow(1, 0), 1);
  EXPECT_EQ(strip.Items[0], first);
  EXPECT_EQ(strip.Items[1], nullptr);
  EXPECT_EQ(strip.Grow(0, 0), 1);
  ASSERT_NE(strip.Items, nullptr) << "count 0 keeps an array holding only the NULL";
  EXPECT_EQ(strip.Items[0], nullptr);
  EXPECT_EQ(strip.Grow(-1, 0), 0) << "a negative count is refused";
  EXPECT_EQ(strip.Items[0], nullptr);
  // The destructor deletes what Grow made (leak-checked under ASan).
  ASSERT_EQ(strip.Grow(2, 0), 1);
}

}  // namespace vr_geometry_tests
