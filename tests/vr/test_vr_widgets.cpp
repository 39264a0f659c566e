// The headset widgets built and driven on a headless Mesa context: name
// textures, the bodies Init stores, hover colouring, pressed buttons, tab
// strips, sliders and colour pickers stepped through Select, Read, Scroll
// and Adjust, and the once-per-widget warnings.
//
// Sizes of name textures come from the canvas's fonts: the widgets here
// leave their font unset, so names are set in the stock font, Liberation
// Sans Bold at 16 pixels (Debian's fonts-liberation2).
#include <GL/glew.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/canvas/canvas_font.h"
#include "tests/vr/vr_widget_fixture.h"
#include "vr/lib/widgets/vr_boxes.h"
#include "vr/lib/widgets/vr_buttons.h"
#include "vr/lib/widgets/vr_colors.h"
#include "vr/lib/widgets/vr_geometry.h"
#include "vr/lib/widgets/vr_text.h"
#include "vr/lib/widgets/vr_valuators.h"

namespace {

using vrtest::Widget_Test;
using vr_geometry::Opaque;

constexpr std::uint32_t Hover = Opaque(Vr_Color_Hover);

// The vertex colour of quad q of a widget's body.
std::uint32_t Quad_Color(const VR_Tools& t, int q) { return t.Vertex_Colors[q * 4]; }

// The lowest z of quad q.
int Quad_Z(const std::int16_t* v, int q) {
  int z = v[q * 12 + 2];
  for (int c = 1; c < 4; ++c) z = std::min<int>(z, v[q * 12 + c * 3 + 2]);
  return z;
}

// The alpha texels of the texture bound now.
std::vector<std::uint8_t> Bound_Alpha(int w, int h) {
  std::vector<std::uint8_t> texels(static_cast<std::size_t>(w) * h);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_ALPHA, GL_UNSIGNED_BYTE, texels.data());
  return texels;
}

TEST_F(Widget_Test, NameTexturesHoldTheTextInTheirTopLeftCorner) {
  struct Case {
    std::string name;
    std::int16_t size;  // points; 0 leaves the stock font
    int tex_w, tex_h;   // 0: the ladder of the measured text
    const char* why;
  };
  const Case cases[] = {
      {"Threshold", 0, 0, 0, "an ordinary name"},
      {std::string(80, 'W'), 0, 1024, 0, "wider than 1022 pixels: the widest texture"},
      {"Tall", 144, 0, 128, "a font over 200 pixels high (144 points, the canvas's largest): the tallest texture"},
  };
  for (const Case& c : cases) {
    VR_Boxs box;
    vrtest::Place(box, 10, 20, 300, 100, 3);
    if (c.size != 0) {
      box.Font_Face = "Arial";
      box.Font_Size = c.size;
    }
    ASSERT_EQ(box.Set_Name("%s", c.name.c_str()), 1);
    box.Init(panel.window());
    if (c.size != 0) {
      ASSERT_NE(box.Font, nullptr) << c.why;
    }
    int tw = 0, th = 0;
    ASSERT_EQ(Vr_Text_Measure(box.Font, box.Name, &tw, &th, nullptr), 1);
    const int tex_w = c.tex_w != 0 ? c.tex_w : Vr_Texture_Side(tw + 2, 16, 1024);
    const int tex_h = c.tex_h != 0 ? c.tex_h : Vr_Texture_Side(th + 2, 16, 128);
    ASSERT_NE(box.Text_Coords, nullptr) << c.why;
    EXPECT_FLOAT_EQ(box.Text_Coords[0], float(tw) / float(tex_w)) << c.why;
    EXPECT_FLOAT_EQ(box.Text_Coords[1], float(th) / float(tex_h)) << c.why;
    // The uploaded texels are the bitmap kept, and ink lies only where the
    // text quad's coordinates reach.
    glBindTexture(GL_TEXTURE_2D, box.Text_Texture);
    GLint w = 0, h = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
    EXPECT_EQ(w, tex_w) << c.why;
    EXPECT_EQ(h, tex_h) << c.why;
    const std::vector<std::uint8_t> texels = Bound_Alpha(w, h);
    ASSERT_EQ(0, std::memcmp(texels.data(), box.Text_Bitmap, texels.size())) << c.why;
    int ink = 0, outside = 0;
    for (int r = 0; r < h; ++r)
      for (int col = 0; col < w; ++col) {
        if (texels[static_cast<std::size_t>(r) * w + col] == 0) continue;
        ++ink;
        if (col >= tw || r >= th) ++outside;
      }
    EXPECT_GT(ink, 20) << c.why;
    EXPECT_EQ(outside, 0) << c.why;
  }
}

TEST_F(Widget_Test, TheWorkedTitleInLiberationSansBold) {
  // "Clean" in Liberation Sans Bold at 11 points is 40 pixels wide in a
  // 16-pixel cell: a 64 x 32 texture, coordinates 0.625 and 0.5, and on a
  // box at (10, 20), 200 x 100, bevel 5, the quad from (19, 99) to (59, 115).
  VR_Boxs box;
  vrtest::Place(box, 10, 20, 200, 100, 5);
  box.Font_Face = "Arial";
  box.Font_Weight = "bold";
  box.Font_Size = 11;
  ASSERT_EQ(box.Set_Name("Clean"), 1);
  box.Init(panel.window());
  int tw = 0, th = 0;
  ASSERT_EQ(Vr_Text_Measure(box.Font, box.Name, &tw, &th, nullptr), 1);
  ASSERT_EQ(tw, 40) << "the installed Liberation Sans Bold";
  ASSERT_EQ(th, 16);
  ASSERT_NE(box.Text_Quad, nullptr);
  const std::int16_t quad[12] = {59, 99, 0, 59, 115, 0, 19, 115, 0, 19, 99, 0};
  const float coords[8] = {0.625f, 0.5f, 0.625f, 0.0f, 0.0f, 0.0f, 0.0f, 0.5f};
  EXPECT_EQ(0, std::memcmp(box.Text_Quad, quad, sizeof quad));
  EXPECT_EQ(0, std::memcmp(box.Text_Coords, coords, sizeof coords));
  glBindTexture(GL_TEXTURE_2D, box.Text_Texture);
  GLint w = 0, h = 0;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
  EXPECT_EQ(w, 64);
  EXPECT_EQ(h, 32);
}

TEST_F(Widget_Test, AnEmptyNameUploadsNothing) {
  VR_Boxs box;
  vrtest::Place(box, 10, 20, 200, 100, 5);
  box.Name = "";
  box.Init(panel.window());
  EXPECT_EQ(box.Quad_Count, 13);
  EXPECT_EQ(box.Text_Texture, 0u);
  EXPECT_EQ(box.Text_Quad, nullptr);
  EXPECT_EQ(box.Buffer_Text_Quad, 0u);
  int sizes[4] = {1, 1, 1, 1};
  EXPECT_EQ(box.Text("", &box.Text_Bitmap, nullptr, nullptr, 0, &sizes[0], &sizes[1], &sizes[2], &sizes[3]), 0);
  for (int s : sizes) EXPECT_EQ(s, 0);
}

TEST_F(Widget_Test, BoxesBuildTheirBodyAndColourTheFaceOnHover) {
  VR_Boxs box;
  vrtest::Place(box, 10, 20, 200, 100, 5);
  box.Set_Color(0, 0, 200);
  ASSERT_EQ(box.Set_Name("Fill"), 1);
  box.Init(panel.window());
  ASSERT_EQ(box.Quad_Count, 13);
  const auto expected = vr_geometry::Box(10, 20, 200, 100, 5, Opaque(Vr_Rgb(0, 0, 200)), 0);
  for (int q = 0; q < 13; ++q) EXPECT_EQ(0, std::memcmp(box.Vertices + q * 12, expected[q].v, 24)) << q;
  // Bevel 5 with the title at the top always leaves too little room above.
  EXPECT_TRUE(Traced("Tools: WARNING! (Button:Fill)"));
  EXPECT_TRUE(Traced("   Tool is to small for its text!"));

  const struct {
    std::int32_t style;
    bool recolours;
  } styles[] = {{0, true}, {TOOL_NO_FACE, false}, {TOOL_FLAT, false}};
  for (const auto& s : styles) {
    box.Style = s.style;
    box.Init(nullptr);
    EXPECT_EQ(box.Select(0, 100.0f, 70.0f), 1) << s.style;
    EXPECT_EQ(Quad_Color(box, 12), s.recolours ? Hover : Opaque(Vr_Rgb(0, 0, 200))) << s.style;
    EXPECT_EQ(Quad_Color(box, 11), Opaque(Vr_Color_Side)) << s.style;
    EXPECT_EQ(box.Select(0, 300.0f, 70.0f), 0) << s.style;
    EXPECT_EQ(Quad_Color(box, 12), Opaque(Vr_Rgb(0, 0, 200))) << s.style;
    EXPECT_EQ(box.Select(0, 100.0f, 70.0f), 1) << s.style;
    box.Deselect();
    EXPECT_EQ(box.Hover, 0) << s.style;
    EXPECT_EQ(Quad_Color(box, 12), Opaque(Vr_Rgb(0, 0, 200))) << s.style;
  }
  // An inert box only answers what it last was.
  box.Style = TOOL_INERT;
  box.Init(nullptr);
  EXPECT_EQ(box.Select(0, 100.0f, 70.0f), 0);
}

TEST_F(Widget_Test, FramesAndLabelsTakeTheirOwnDefaultColours) {
  const struct {
    Colors given;
    std::uint32_t frame, label;
    const char* why;
  } cases[] = {
      {Colors(0, 0, 0, 0), Vr_Rgb(0, 0, 0), Vr_Rgb(255, 255, 255), "uncoloured: a black frame, a white label"},
      {Colors(110, 110, 110, 0), Vr_Rgb(216, 216, 216), Vr_Rgb(110, 110, 110), "the side colour"},
      {Colors(10, 20, 30, 0), Vr_Rgb(10, 20, 30), Vr_Rgb(10, 20, 30), "any other colour stays"},
  };
  for (const auto& c : cases) {
    VR_Frames frame;
    vrtest::Place(frame, 0, 0, 100, 50, 0);
    frame.Thickness = 4;
    frame.Color = c.given;
    frame.Init(panel.window());
    ASSERT_EQ(frame.Quad_Count, 6) << c.why;
    EXPECT_EQ(Quad_Color(frame, 5), Opaque(c.frame)) << c.why;
    EXPECT_EQ(Quad_Z(frame.Vertices, 4), -4) << c.why;
    VR_Labels label;
    vrtest::Place(label, 0, 0, 100, 30, 0);
    label.Name = "Radius";
    label.Color = c.given;
    label.Init(panel.window());
    EXPECT_EQ(label.Color.get() & 0xFFFFFFu, c.label) << c.why;
    EXPECT_NE(label.Buffer_Text_Quad, 0u) << c.why;
  }
}

TEST_F(Widget_Test, ButtonsRebuildOnceWhenPressedAndHoverTheirKey) {
  VR_Buttons b;
  vrtest::Place(b, 10, 20, 100, 30, 3);
  b.Style = TOOL_LIGHT;
  b.Set_Color(0, 0, 200);
  ASSERT_EQ(b.Set_Name("Undo"), 1);
  b.Init(panel.window());
  ASSERT_EQ(b.Quad_Count, 13);
  ASSERT_NE(b.Light_Quad, nullptr);
  EXPECT_EQ(Quad_Z(b.Light_Quad, 0), 9);
  EXPECT_EQ(Quad_Z(b.Text_Quad, 0), 9) << "the name on the key's top";
  EXPECT_EQ(b.Text_Quad[6], 10 + 7 * 3 + 4) << "the name's left edge beside the light";

  // Hovering a button that is up colours its key walls and top.
  EXPECT_EQ(b.Select(1, 50.0f, 35.0f), 1);
  for (int q = 8; q <= 12; ++q) EXPECT_EQ(Quad_Color(b, q), Hover) << q;
  EXPECT_EQ(Quad_Color(b, 7), Opaque(Vr_Color_Side));
  b.Deselect();
  for (int q = 8; q <= 12; ++q) EXPECT_EQ(Quad_Color(b, q), Opaque(Vr_Rgb(0, 0, 200))) << q;

  // The page presses it: the next Draw rebuilds the body for the new Value.
  b.Value = 1;
  b.Draw();
  EXPECT_EQ(b.Shown_Value, 1);
  EXPECT_EQ(Quad_Z(b.Vertices, 12), 1) << "the key sinks";
  EXPECT_EQ(Quad_Z(b.Light_Quad, 0), 1);
  EXPECT_EQ(Quad_Z(b.Text_Quad, 0), 1);
  EXPECT_EQ(Quad_Color(b, 0), Opaque(Vr_Color_Side)) << "with a light the ring stays grey";
  const std::uint32_t buffer = b.Buffer_Vertices;
  std::vector<std::int16_t> shown(b.Vertices, b.Vertices + 13 * 12);
  b.Draw();
  EXPECT_EQ(b.Buffer_Vertices, buffer) << "a second Draw rebuilds nothing";
  EXPECT_EQ(0, std::memcmp(shown.data(), b.Vertices, shown.size() * sizeof(std::int16_t)));
  // Hovering a pressed button colours only its top.
  EXPECT_EQ(b.Select(1, 50.0f, 35.0f), 1);
  EXPECT_EQ(Quad_Color(b, 12), Hover);
  EXPECT_EQ(Quad_Color(b, 11), Opaque(Vr_Color_Side));
  EXPECT_EQ(b.Read(), 1);
}

TEST_F(Widget_Test, TabStripsLayOutTheirItemsAndReportTheOneUnderTheRay) {
  VR_Tabs strip;
  vrtest::Place(strip, 5, 10, 400, 40, 2);
  ASSERT_EQ(strip.Grow(3, 0), 1);
  const char* names[] = {"VR", "Keys", "Light"};
  for (int i = 0; i < 3; ++i) ASSERT_EQ(strip.Items[i]->Set_Name("%s", names[i]), 1);
  strip.Value = 1;
  strip.Init(panel.window());
  EXPECT_EQ(strip.Count, 3);
  const int xs[] = {15, 145, 275};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(strip.Items[i]->X, xs[i]) << i;
    EXPECT_EQ(strip.Items[i]->W, 120) << i;
    EXPECT_EQ(strip.Items[i]->Value, i == 1 ? 1 : 0) << i;
    EXPECT_EQ(strip.Items[i]->Color.get(), Vr_Color_Default) << "the strip's colour";
  }
  EXPECT_EQ(strip.Read(), -1) << "nothing under the ray yet";
  EXPECT_EQ(strip.Select(1, 300.0f, 30.0f), 1);
  EXPECT_EQ(strip.Read(), 2);
  EXPECT_EQ(Quad_Color(*strip.Items[2], 4), Hover);
  // The page stores the answer and adjusts: the items are flagged anew.
  strip.Value = static_cast<std::int16_t>(strip.Read());
  strip.Adjust();
  EXPECT_EQ(strip.Shown_Value, 2);
  EXPECT_EQ(strip.Items[2]->Value, 1);
  EXPECT_EQ(strip.Items[1]->Value, 0);
  EXPECT_EQ(strip.Select(1, 300.0f, 80.0f), 0) << "above the strip";
  EXPECT_EQ(strip.Read(), -1);
  EXPECT_EQ(Quad_Color(*strip.Items[2], 4), Opaque(Vr_Color_Default));
  strip.Style = TOOL_INERT;
  EXPECT_EQ(strip.Select(1, 300.0f, 30.0f), 0);
  EXPECT_EQ(strip.Read(), -1);
}

class Slider_Test : public Widget_Test {
 protected:
  void SetUp() override {
    Widget_Test::SetUp();
    vrtest::Place(s, 10, 20, 200, 30, 3);
    s.Min = 0.0f;
    s.Max = 10.0f;
    s.Value = 5.0f;
    ASSERT_EQ(s.Set_Name("Radius"), 1);
  }
  VR_Valuators s;
};

TEST_F(Slider_Test, WorkedValuesPicksAndScrolls) {
  s.Init(panel.window());
  EXPECT_EQ(s.Step, 2.0f);
  EXPECT_EQ(s.Cursor_Half, 10);
  EXPECT_EQ(s.Position, 512.0f);
  EXPECT_EQ(s.Cursor_Count, 14);
  EXPECT_EQ(Quad_Z(s.Vertices, 8), 1) << "the track's inner walls stop at z 1";

  // Picks at the inner edges read the ends of the table.
  EXPECT_EQ(s.Select(1, 13.0f, 35.0f), 1);
  EXPECT_EQ(s.Pick, 0.0f);
  EXPECT_EQ(Quad_Color(s, 12), Hover);
  EXPECT_EQ(s.Read(), 0.0f);
  EXPECT_EQ(s.Position, 0.0f);
  EXPECT_EQ(s.Select(1, 207.0f, 35.0f), 1);
  EXPECT_EQ(s.Pick, 1023.0f);
  EXPECT_EQ(s.Read(), s.Table[1023]);
  // A drag that slides off vertically still follows u.
  EXPECT_EQ(s.Is_Select(110.0f), 1);
  EXPECT_EQ(s.Pick, 512.0f);
  s.Deselect();
  EXPECT_EQ(Quad_Color(s, 12), Opaque(Vr_Color_Default));
  EXPECT_EQ(s.Is_Select(13.0f), 0);
  EXPECT_EQ(s.Pick, 512.0f) << "no longer hovered: the pick stays";

  const struct {
    std::int32_t style;
    float from, amount, to;
    const char* why;
  } scrolls[] = {
      {TOOL_WRAP, 1023.0f, 1.0f, 0.0f, "past the right end to the left"},
      {TOOL_WRAP, 0.0f, -1.0f, 1023.0f, "past the left end to the right"},
      {0, 1023.0f, 1.0f, 1023.0f, "held at the right end"},
      {0, 0.0f, -1.0f, 0.0f, "held at the left end"},
      {0, 100.0f, 2.5f, 105.0f, "two positions a unit"},
      {0, 100.0f, NAN, 100.0f, "a deflection that is no number"},
  };
  for (const auto& c : scrolls) {
    s.Style = c.style;
    s.Position = c.from;
    EXPECT_EQ(s.Scroll(c.amount), s.Table[static_cast<int>(c.to)]) << c.why;
    EXPECT_EQ(s.Position, c.to) << c.why;
  }
}

TEST_F(Slider_Test, AdjustClampsAndIgnoresOneStep) {
  s.Init(panel.window());
  ASSERT_EQ(s.Position, 512.0f);
  s.Value = s.Table[513];
  s.Adjust();
  EXPECT_EQ(s.Position, 512.0f) << "one table step does not move the cursor";
  s.Value = s.Table[520];
  s.Adjust();
  EXPECT_EQ(s.Position, 520.0f);
  s.Value = 12.0f;
  s.Adjust();
  EXPECT_EQ(s.Value, 10.0f);
  EXPECT_EQ(s.Shown, 10.0f);
  EXPECT_GE(s.Position, 1023.0f);
  s.Value = NAN;
  s.Adjust();
  EXPECT_EQ(s.Value, 0.0f) << "no number: the bottom of the range";
  // Min equal to Max: no division by zero, the value reads back as Min.
  s.Min = s.Max = 4.0f;
  s.Init(nullptr);
  s.Value = 4.0f;
  s.Adjust();
  s.Draw();
  EXPECT_EQ(s.Read(), 4.0f);
}

TEST_F(Slider_Test, CursorsAndValueTexts) {
  s.Init(panel.window());
  s.Init(nullptr);
  EXPECT_EQ(s.Cursor_Count, 14) << "a second Init does not add quads";
  EXPECT_NE(s.Buffer_Cursor_Vertices, 0u);
  s.Style = TOOL_NO_CURSOR;
  s.Init(nullptr);
  EXPECT_EQ(s.Cursor_Count, 0);
  EXPECT_NE(s.Buffer_Cursor_Vertices, 0u) << "empty, but there";

  // The value text follows Shown through the format.
  s.Style = 0;
  s.Format = "%.1f";
  s.Init(nullptr);
  s.Draw();
  EXPECT_STREQ(s.Value_Text, "5.0");
  EXPECT_NE(s.Value_Texture, 0u);
  EXPECT_GT(s.Value_Text_W, 0);
  // A format with another conversion is not used, and is reported.
  s.Format = "%s";
  s.Init(nullptr);
  EXPECT_TRUE(sink.contains(2, "VR_Valuators: the format \"%s\" is not one number conversion"));
  s.Draw();
  EXPECT_STREQ(s.Value_Text, "5");

  // Without a name there is no label quad, and so no value text.
  VR_Valuators bare;
  vrtest::Place(bare, 10, 100, 200, 30, 3);
  bare.Max = 1.0f;
  bare.Format = "%.2f";
  bare.Init(panel.window());
  bare.Draw();
  EXPECT_EQ(bare.Buffer_Text_Quad, 0u);
  EXPECT_EQ(bare.Value_Texture, 0u);
}

class Picker_Test : public Widget_Test {
 protected:
  void SetUp() override {
    Widget_Test::SetUp();
    vrtest::Place(p, 10, 20, 300, 90, 3);
    ASSERT_EQ(p.Set_Name("Colour"), 1);
  }
  // Picks slider i at the track position nearest `at` and reads.
  std::uint32_t Read_At(int i, float at) {
    const VR_Valuators& s = p.Sliders[i];
    const float u = float(s.X + s.Bevel) + at / 1024.0f * float(s.W - 2 * s.Bevel) + 0.01f;
    EXPECT_EQ(p.Select(0, u, float(s.Y) + float(s.H) / 2.0f), 1);
    EXPECT_EQ(p.Active, &p.Sliders[i]);
    return p.Read();
  }
  VR_Colors p;
};

TEST_F(Picker_Test, LayoutAdjustAndRead) {
  p.Value = Vr_Rgb(192, 128, 64);
  p.Init(panel.window());
  EXPECT_EQ(p.Swatch.X, 225);
  EXPECT_EQ(p.Swatch.W, 80);
  EXPECT_EQ(p.Frame.Style, TOOL_NO_FACE | TOOL_INERT);
  const int ys[] = {79, 52, 25};
  const char* names[] = {"Red", "Green", "Blue"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(p.Sliders[i].Y, ys[i]) << i;
    EXPECT_EQ(p.Sliders[i].W, 208) << i;
    EXPECT_STREQ(p.Sliders[i].Name, names[i]) << i;
    EXPECT_NE(p.Sliders[i].Image, nullptr) << i << " has its ramp";
  }
  EXPECT_FLOAT_EQ(p.Sliders[0].Value, 192.5f / 255.0f);
  EXPECT_FLOAT_EQ(p.Sliders[1].Value, 128.5f / 255.0f);
  EXPECT_FLOAT_EQ(p.Sliders[2].Value, 64.5f / 255.0f);
  EXPECT_EQ(p.Swatch.Color.get() & 0xFFFFFFu, p.Value);

  // Reading the red slider keeps green and blue as they were.
  const std::uint32_t read = Read_At(0, 256.0f);
  EXPECT_EQ((read >> 8) & 0xFF, 128u);
  EXPECT_EQ((read >> 16) & 0xFF, 64u);
  EXPECT_EQ(read & 0xFF, static_cast<std::uint32_t>(p.Sliders[0].Table[256] * 255.0f));
  // A channel of 253 or more comes back as 252: the sliders stop at 0.99.
  p.Value = Vr_Rgb(10, 20, 255);
  p.Adjust();
  EXPECT_EQ((Read_At(1, 100.0f) >> 16) & 0xFF, 252u);
  // Scrolling the slider last hit.
  const std::uint32_t before = p.Read();
  EXPECT_EQ(p.Scroll(10.0f) & 0xFF, before & 0xFF);
  EXPECT_GT((p.Scroll(10.0f) >> 8) & 0xFF, (before >> 8) & 0xFF);
  // Nothing hit (the ray on the swatch): Read and Scroll answer 0.
  EXPECT_EQ(p.Select(0, 260.0f, 60.0f), 0);
  EXPECT_EQ(p.Active, nullptr);
  EXPECT_EQ(p.Read(), 0u);
  EXPECT_EQ(p.Scroll(1.0f), 0u);
}

TEST_F(Picker_Test, ClickingTheSwatchSwitchesTheModelAndBack) {
  p.Value = Vr_Rgb(200, 40, 40);
  p.Init(panel.window());
  const float u = 260.0f, v = 60.0f;  // on the swatch
  EXPECT_EQ(p.Select(0, u, v), 0) << "hovering the swatch switches nothing";
  EXPECT_STREQ(p.Sliders[0].Name, "Red");
  EXPECT_EQ(p.Select(1, u, v), 0);
  EXPECT_NE(p.Style & TOOL_HLS, 0);
  const char* hls[] = {"Hue", "Light", "Saturation"};
  for (int i = 0; i < 3; ++i) EXPECT_STREQ(p.Sliders[i].Name, hls[i]) << i;
  EXPECT_EQ(p.Value, Vr_Rgb(200, 40, 40)) << "the colour is kept";
  EXPECT_NEAR(p.Sliders[1].Value, (200.5f / 255.0f + 40.5f / 255.0f) / 2.0f, 1e-5f) << "lightness";
  // The hue ramp: red at its left end.
  EXPECT_EQ(p.Sliders[0].Image[0], Opaque(Vr_Rgb(255, 0, 0)));
  // Reading the lightness slider gives the same hue back.
  const std::uint32_t read = Read_At(1, 512.0f);
  EXPECT_GT(read & 0xFF, (read >> 8) & 0xFF);
  EXPECT_EQ((read >> 8) & 0xFF, (read >> 16) & 0xFF);
  EXPECT_EQ(p.Select(1, u, v), 0);
  EXPECT_EQ(p.Style & TOOL_HLS, 0);
  const char* rgb[] = {"Red", "Green", "Blue"};
  for (int i = 0; i < 3; ++i) EXPECT_STREQ(p.Sliders[i].Name, rgb[i]) << i;
  EXPECT_FLOAT_EQ(p.Sliders[0].Value, 200.5f / 255.0f);
}

TEST_F(Widget_Test, HuePickersReadHuesAtTheKeptLightness) {
  VR_Hues h;
  vrtest::Place(h, 10, 20, 300, 40, 2);
  h.Value = Vr_Rgb(0, 0, 255);
  h.Init(panel.window());
  EXPECT_EQ(h.Sliders[0].W, 215);
  EXPECT_EQ(h.Swatch.X, 230);
  EXPECT_NE(h.Swatch.Style & TOOL_INERT, 0);
  EXPECT_NEAR(h.Sliders[0].Value, 2.0f / 3.0f, 0.01f);
  // Hue 0 at the left end is red, at the kept lightness and saturation.
  EXPECT_EQ(h.Select(1, 12.001f, 40.0f), 1);
  const std::uint32_t red = h.Read();
  EXPECT_GE(red & 0xFF, 254u);
  EXPECT_LE((red >> 8) & 0xFF, 1u);
  EXPECT_LE((red >> 16) & 0xFF, 1u);
}

TEST_F(Widget_Test, ProgressStripesComeBackToTheirPhase) {
  VR_Progress bar;
  vrtest::Place(bar, 10, 20, 200, 20, 2);
  bar.Init(panel.window());
  EXPECT_EQ(Quad_Color(bar, 12), Opaque(0u)) << "a black face";
  ASSERT_NE(bar.Text_Coords, nullptr);
  EXPECT_EQ(bar.Text_Coords[0], 5.0f) << "the band five times along";
  for (int i = 0; i < 1024; ++i) bar.Draw();
  EXPECT_EQ(bar.Phase, 1024);
  bar.Draw();
  EXPECT_EQ(bar.Phase, 0);
}

TEST_F(Widget_Test, MisuseIsReportedOncePerWidget) {
  VR_Boxs box;
  vrtest::Place(box, 10, 20, 100, 30, 2);
  box.Draw();
  EXPECT_TRUE(Traced("Tools: WARNING ! "));
  EXPECT_TRUE(Traced("   you must call *_Init() first"));
  EXPECT_TRUE(Traced("   type: VR_Boxs::Draw   name: no name\n"));
  EXPECT_EQ(box.State, 2);
  sink.clear();
  box.Draw();
  EXPECT_TRUE(sink.messages().empty()) << "once";

  // A named widget used before Init keeps its name (and frees it).
  VR_Buttons named;
  ASSERT_EQ(named.Set_Name("Apply"), 1);
  EXPECT_EQ(named.Read(), 0);
  EXPECT_TRUE(Traced("   bad data in device's structure"));
  EXPECT_TRUE(Traced("   type: VR_Buttons::Read   name: Apply\n"));
  EXPECT_EQ(named.State, 0x02 | 0x04);
  sink.clear();

  // Without a window nothing is built, and drawing draws nothing.
  VR_Valuators lost;
  vrtest::Place(lost, 10, 20, 100, 30, 2);
  ASSERT_EQ(lost.Set_Name("Lost"), 1);
  lost.Init(nullptr);
  EXPECT_TRUE(Traced("Tools: WARNING! (VR_Valuators:Lost)"));
  EXPECT_TRUE(Traced("   you must provide a window in Init()"));
  EXPECT_EQ(lost.Quad_Count, 0);
  lost.Draw();
  EXPECT_EQ(lost.Buffer_Vertices, 0u);
  // Nor with a size below 1, window or not.
  VR_Boxs empty;
  vrtest::Place(empty, 10, 20, 0, 30, 2);
  empty.Init(panel.window());
  EXPECT_EQ(empty.Quad_Count, 0);
  EXPECT_EQ(empty.State, 0x01);
}

}  // namespace
