// One headset panel drawn on Mesa: a box, a label, three buttons (up,
// pressed, hovered), a tab strip, a slider with its value text and a colour
// picker. The picture is kept as test-artefacts/vr/vr_panel.png; the checks
// look at chosen points for the colours each widget must show there.
#include <GL/glew.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/vr/vr_widget_fixture.h"
#include "vr/lib/widgets/vr_boxes.h"
#include "vr/lib/widgets/vr_buttons.h"
#include "vr/lib/widgets/vr_colors.h"
#include "vr/lib/widgets/vr_valuators.h"

namespace {

using vrtest::Gl_Panel;
using vrtest::Widget_Test;

int Channel(std::uint32_t rgb, int shift) { return static_cast<int>((rgb >> shift) & 0xFF); }

// Whether the pixel (0x00RRGGBB) is the colour (0x00BBGGRR) within `slack`
// on every channel.
bool Shows(std::uint32_t pixel, std::uint32_t color, int slack = 2) {
  return std::abs(Channel(pixel, 16) - Channel(color, 0)) <= slack &&
         std::abs(Channel(pixel, 8) - Channel(color, 8)) <= slack &&
         std::abs(Channel(pixel, 0) - Channel(color, 16)) <= slack;
}

// How many pixels of the rectangle show the colour.
int Count(int x0, int y0, int x1, int y1, std::uint32_t color, int slack = 2) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) n += Shows(Gl_Panel::Pixel(x, y), color, slack) ? 1 : 0;
  return n;
}

// How many pixels of the rectangle are nearly black.
int Dark(int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const std::uint32_t p = Gl_Panel::Pixel(x, y);
      n += (Channel(p, 16) < 0x30 && Channel(p, 8) < 0x30 && Channel(p, 0) < 0x30) ? 1 : 0;
    }
  return n;
}

class Panel_Render : public Widget_Test {
 protected:
  VR_Boxs box;
  VR_Labels label;
  VR_Buttons up, pressed, hovered;
  VR_Tabs tabs;
  VR_Valuators slider;
  VR_Colors picker;
};

TEST_F(Panel_Render, EveryWidgetShowsItsColoursWhereItStands) {
  const Win_Handle w = panel.window();
  vrtest::Place(box, 10, 200, 180, 110, 4);
  box.Set_Color(0, 0, 200);
  ASSERT_EQ(box.Set_Name("Group"), 1);
  box.Init(w);
  vrtest::Place(label, 200, 280, 200, 30, 0);
  label.Name = "Headset";
  label.Init(w);
  const struct {
    VR_Buttons& b;
    int x;
    const char* name;
  } buttons[] = {{up, 200, "Up"}, {pressed, 265, "On"}, {hovered, 330, "Hit"}};
  for (const auto& b : buttons) {
    vrtest::Place(b.b, b.x, 230, 60, 30, 3);
    b.b.Set_Color(0, 160, 0);
    ASSERT_EQ(b.b.Set_Name("%s", b.name), 1);
    b.b.Init(w);
  }
  pressed.Value = 1;
  vrtest::Place(tabs, 10, 150, 400, 36, 2);
  ASSERT_EQ(tabs.Grow(3, 0), 1);
  const char* names[] = {"Fill", "Mask", "Clean"};
  for (int i = 0; i < 3; ++i) ASSERT_EQ(tabs.Items[i]->Set_Name("%s", names[i]), 1);
  tabs.Init(w);
  vrtest::Place(slider, 10, 110, 250, 30, 3);
  slider.Max = 10.0f;
  slider.Value = 2.5f;
  slider.Format = "%.1f";
  ASSERT_EQ(slider.Set_Name("Radius"), 1);
  slider.Init(w);
  vrtest::Place(picker, 10, 10, 300, 85, 3);
  picker.Value = Vr_Rgb(200, 40, 40);
  ASSERT_EQ(picker.Set_Name("Colour"), 1);
  picker.Init(w);
  EXPECT_EQ(hovered.Select(0, 380.0f, 245.0f), 1);

  panel.Clear(0.25f);
  box.Draw();
  label.Draw();
  up.Draw();
  pressed.Draw();
  hovered.Draw();
  tabs.Draw();
  slider.Draw();
  picker.Draw();
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  const std::string folder = std::string(VORLAN_TEST_ARTEFACTS) + "vr/";
  std::filesystem::create_directories(folder);
  EXPECT_TRUE(panel.Save_Png(folder + "vr_panel.png"));

  // The box: its face at z 1 in its colour, the ring in the side colour.
  EXPECT_TRUE(Shows(Gl_Panel::Pixel(100, 230), Vr_Rgb(0, 0, 200)));
  EXPECT_TRUE(Shows(Gl_Panel::Pixel(12, 250), Vr_Color_Side));
  // Its title in black near the top-left of the face.
  EXPECT_GT(Count(18, 280, 80, 306, Vr_Rgb(0, 0, 0)), 20);
  // The label: white ink, nothing else drawn around it.
  EXPECT_GT(Count(200, 280, 300, 310, Vr_Rgb(255, 255, 255)), 20);
  // The buttons, right of their names: the key's top up, the yellow ring
  // pressed, the hover colour on the hovered key.
  EXPECT_TRUE(Shows(Gl_Panel::Pixel(250, 245), Vr_Rgb(0, 160, 0)));
  EXPECT_TRUE(Shows(Gl_Panel::Pixel(266, 245), Vr_Color_Pressed));
  EXPECT_TRUE(Shows(Gl_Panel::Pixel(315, 245), Vr_Rgb(0, 160, 0)));
  EXPECT_TRUE(Shows(Gl_Panel::Pixel(331, 245), Vr_Color_Side));
  EXPECT_TRUE(Shows(Gl_Panel::Pixel(380, 245), Vr_Color_Hover));
  // The tabs: each front in the default colour; the selected one's name
  // white, the others' black.
  const int tab_x[] = {19, 147, 275};
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(Shows(Gl_Panel::Pixel(tab_x[i] + 110, 155), Vr_Color_Default)) << i;
  EXPECT_GT(Count(19, 160, 100, 186, Vr_Rgb(255, 255, 255)), 10);
  EXPECT_GT(Count(147, 160, 230, 186, Vr_Rgb(0, 0, 0)), 10);
  // The slider: its track, the cursor's top in the side colour, its groove
  // yellow (lit at 45 degrees), the value text, 10 high and drawn from a
  // smaller texture (so grey at its edges), dark below the cursor only.
  EXPECT_TRUE(Shows(Gl_Panel::Pixel(230, 115), Vr_Color_Default));
  EXPECT_TRUE(Shows(Gl_Panel::Pixel(72, 125), Vr_Color_Side));
  const std::uint32_t groove = Gl_Panel::Pixel(79, 125);
  EXPECT_TRUE(Channel(groove, 16) > 150 && Channel(groove, 8) > 150 && Channel(groove, 0) < 40) << std::hex << groove;
  EXPECT_GT(Dark(60, 99, 100, 111), 5);
  EXPECT_EQ(Dark(120, 99, 250, 111), 0) << "nothing below the rest of the track";
  // The picker: the swatch's face unlit in the true colour, the red
  // slider's ramp (column 100 of 208) where no cursor covers it.
  EXPECT_TRUE(Shows(Gl_Panel::Pixel(265, 52), Vr_Rgb(200, 40, 40)));
  EXPECT_TRUE(Shows(Gl_Panel::Pixel(115, 76), Vr_Rgb(122, 0, 0), 1));
}

// A box laid out again with a picture (as a page does between sessions)
// leaves the widgets after it their own colours: the label's name is still
// white.
TEST_F(Panel_Render, BoxInitAgainWithAPictureLeavesTheNextNameItsColour) {
  const Win_Handle w = panel.window();
  vrtest::Place(box, 10, 200, 180, 110, 4);
  ASSERT_EQ(box.Set_Name("Group"), 1);
  box.Init(w);
  const std::size_t n = std::size_t(box.W) * std::size_t(box.H);
  box.Image = static_cast<std::uint32_t*>(std::malloc(n * sizeof(std::uint32_t)));
  ASSERT_NE(box.Image, nullptr);
  for (std::size_t i = 0; i < n; ++i) box.Image[i] = 0xFF204080u;
  box.Init(w);
  vrtest::Place(label, 200, 280, 200, 30, 0);
  label.Name = "Headset";
  label.Init(w);

  panel.Clear(0.25f);
  box.Draw();
  label.Draw();
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  const std::string folder = std::string(VORLAN_TEST_ARTEFACTS) + "vr/";
  std::filesystem::create_directories(folder);
  EXPECT_TRUE(panel.Save_Png(folder + "vr_box_init_again.png"));
  EXPECT_GT(Count(200, 280, 300, 310, Vr_Rgb(255, 255, 255)), 20) << "the label's name in white";
  EXPECT_EQ(Count(200, 280, 300, 310, Vr_Rgb(0, 0, 0)), 0) << "no black ink";
}

}  // namespace
