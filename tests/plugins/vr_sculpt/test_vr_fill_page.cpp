// The Fill page: its rows' rules (which button shows pressed, which
// sections are live, the wall-thickness caption) and the page on a headless
// GL window over the page fixture's variables, each press against the
// variable it writes and the stages it asks of the refresh worker.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/opengl/ogl_context.h"
#include "platform/canvas/canvas_png.h"
#include "tests/plugins/vr_sculpt/vr_edit_pages_fixture.h"
#include "vr/modes/sculpt/sculpt_fill_rules.h"
#include "vr/modes/sculpt/sculpt_pages.h"

namespace {

// Checks the row rules as plain functions, without a window: a value goes in, a button index from
// 0 comes out, or -1 where no button matches. The widths are those of a 580-unit panel. The press
// positions of the page test follow from them with gaps of 5: the tenth narrow button starts at 14
// + 9 * (50 + 5) = 509.
TEST(Vr_Fill_Rules, PressedButtonsSectionsAndCaption) {
  const sculpt_fill::Widths w = sculpt_fill::Widths_Of(580);
  EXPECT_EQ(w.c, 50);
  EXPECT_EQ(w.m, 137);
  EXPECT_EQ(w.r, 87);
  EXPECT_EQ(w.h, 280);

  struct Row_Case {
    int (*rule)(std::uint8_t);
    std::uint8_t value;
    int button;
    const char* why;
  };
  // Spacing and wall thickness buttons start at 1, so value 20 is button 19; radius buttons start
  // at 0, so value and index agree. Past the end the rules differ: spacing 25 is held at the last
  // button, thickness 11 and radius 6 give -1.
  const Row_Case cases[] = {
      {sculpt_fill::Spacing_Button, 25, 19, "spacing set elsewhere above 20 shows \"20\""},
      {sculpt_fill::Spacing_Button, 20, 19, "\"20\""},
      {sculpt_fill::Spacing_Button, 1, 0, "\"1\""},
      {sculpt_fill::Spacing_Button, 0, -1, "no button: the row stays"},
      {sculpt_fill::Thickness_Button, 0, -1, "wall thickness 0: the row stays"},
      {sculpt_fill::Thickness_Button, 11, -1, "wall thickness 11: the row stays"},
      {sculpt_fill::Thickness_Button, 10, 9, "\"10\""},
      {sculpt_fill::Radius_Button, 0, 0, "radius \"0\""},
      {sculpt_fill::Radius_Button, 6, -1, "radius past 5"},
      {sculpt_fill::Hole_Mode_Button, 3, 1, "any hole mode but 0 fills: \"On\""},
      {sculpt_fill::Optimize_Mode_Button, 4, -1, "an unknown optimisation"},
  };
  for (const Row_Case& c : cases) EXPECT_EQ(c.rule(c.value), c.button) << c.why;

  // The argument is the optimisation mode: 0 leaves all three sections flat, 1 makes the wall row
  // live, 3 adds spacing and support.
  const sculpt_fill::Sections off = sculpt_fill::Sections_Of(0), empty = sculpt_fill::Sections_Of(1),
                              frame = sculpt_fill::Sections_Of(3);
  EXPECT_FALSE(off.wall || off.spacing || off.support);
  EXPECT_TRUE(empty.wall && !empty.spacing && !empty.support);
  EXPECT_TRUE(frame.wall && frame.spacing && frame.support);

  // The caption's length is the voxel diagonal: sqrt(0.25 + 0.25 + 1.0) = 1.2247, printed with two
  // decimals.
  const float inc[3] = {0.5f, 0.5f, 1.0f};
  char caption[64];
  EXPECT_NEAR(sculpt_fill::Wall_Caption(inc, caption, sizeof caption), 1.2247f, 1e-4f);
  EXPECT_STREQ(caption, "Wall thickness (in 1.22 mm)");
}

class Vr_Fill_Page : public Vr_Edit_Pages {
 protected:
  void SetUp() override {
    Vr_Edit_Pages::SetUp();
    // Registered by address, so a press on the page shows up directly in the fixture's members.
    fake_.Add("$HOLES_MODE", &holes_mode_);
    fake_.Add("$HOLES_RADIUS", &holes_radius_);
    fake_.Add("$OPTIMIZE_MODE", &optimize_mode_);
    fake_.Add("$OPTIMIZE_THICKNESS", &thickness_);
    fake_.Add("$OPTIMIZE_SIZE", &size_);
    fake_.Add("$OPTIMIZE_SUPPORT", &support_);
  }
  // Spacing 25 lies above the last button and wall thickness 0 has no button, so the first draw
  // meets both odd cases.
  std::uint8_t holes_mode_ = 0, holes_radius_ = 2, optimize_mode_ = 0, thickness_ = 0, size_ = 25, support_ = 3;
};

TEST_F(Vr_Fill_Page, PressesWriteTheVariablesAndAskForTheSteps) {
  const VR_Page& page = VR_Page_Fill();
  ASSERT_STREQ(page.name(), "Fill");
  EXPECT_EQ(page.height(), 529);
  ASSERT_EQ(page.layout(&window_, 580), 1);
  inc_[0] = inc_[1] = 0.5f;
  ASSERT_EQ(page.enter(8), 1);
  ASSERT_EQ(page.draw(), 1);  // spacing 25 and wall thickness 0 are shown as they can be

  struct Press_Case {
    const char* why;
    int x, y, w;
    std::uint8_t* variable;
    std::uint8_t value;
  };
  // The order matters, as the presses share one page. Both spacing presses come while the
  // optimisation mode is still 0 and the radius press before hole filling is switched on: a flat
  // section still takes presses.
  const Press_Case presses[] = {
      {"\"20\" of the spacing (upper row, last)", 509, 118, 50, &size_, 20},
      {"\"1\" of the spacing (lower row, first)", 14, 153, 50, &size_, 1},
      {"a radius while hole filling is off", 290, 400, 87, &holes_radius_, 3},
      {"hole filling \"On\"", 292, 462, 280, &holes_mode_, 1},
      {"\"Chambers\"", 291, 284, 137, &optimize_mode_, 2},
      {"wall thickness \"1\"", 14, 222, 50, &thickness_, 1},
      {"support thickness \"10\"", 509, 49, 50, &support_, 10},
  };
  for (const Press_Case& p : presses) {
    EXPECT_EQ(Edit_Pages_Click(page, p.x, p.y, p.w, 30), 1) << p.why;
    EXPECT_EQ(*p.variable, p.value) << p.why;
    ASSERT_EQ(page.draw(), 1);
  }
  EXPECT_EQ(sculpt::Pending_Dispatch, 0u) << "choosing a value runs nothing";

  // Hovering changes nothing; off the panel nothing is taken.
  EXPECT_EQ(Edit_Pages_Click(page, 14, 222, 50, 30, 0), 1);
  // The point lies inside the wall thickness "1" button (x 14 to 64, y 222 to 252), so the missing
  // on-frame flag alone makes the page refuse it.
  EXPECT_EQ(page.hit(20.0f, 230.0f, VR_Page_Flag_Click, 1.0f, 0.0f), 0);

  // The two actions, whatever the mode ("Reset" runs the step too).
  holes_mode_ = 0;
  ASSERT_EQ(page.draw(), 1);
  EXPECT_EQ(Edit_Pages_Click(page, 7, 358, 566, 30), 1);
  EXPECT_EQ(sculpt::Pending_Dispatch, 0x2010150u);
  // Cleared so that the next comparison sees the second action's request alone.
  sculpt::Pending_Dispatch = 0;
  EXPECT_EQ(Edit_Pages_Click(page, 7, 7, 566, 30), 1);
  EXPECT_EQ(sculpt::Pending_Dispatch, 0x2010160u);
  EXPECT_EQ(Edit_Pages_Dispatches().size(), 0u) << "the refresh worker runs them, not the page";
}

// The page in panel units, with hole filling off (its radius row flat) and
// the "Empty" optimisation (only the wall row live); kept as
// vr_fill/vr_fill_page.png for a person to look at.
TEST_F(Vr_Fill_Page, DrawsItsRowsFlatOrLiveByTheModes) {
  // The panel's width and the page's height, so one pixel is one panel unit.
  constexpr int W = 580, H = 529;
  Win_Handle big = layer_.Window(W, H);
  ASSERT_NE(big, nullptr);
  ASSERT_EQ(OpenGL_PixelFormat_RGB(big), 1);
  (void)OpenGL_Context_Off(handle_, 1);
  // The handle and the window's draw handle both move to the large window before the layout, so
  // the page is laid out and drawn in that context.
  handle_ = big;
  ASSERT_EQ(OpenGL_Context_On(handle_, 1), 1);
  window_.Draw_Handle = handle_;
  optimize_mode_ = 1;
  thickness_ = 4;
  const VR_Page& page = VR_Page_Fill();
  ASSERT_EQ(page.layout(&window_, W), 1);
  inc_[0] = inc_[1] = 0.5f;
  ASSERT_EQ(page.enter(8), 1);
  glViewport(0, 0, W, H);
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0.0, W, 0.0, H, -100.0, 100.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  const GLfloat light_dir[4] = {0.0f, 0.0f, 1.0f, 0.0f}, white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  // OpenGL transforms a light position by the current modelview matrix, so it is set after the
  // identity is loaded; w = 0 makes it a direction.
  glLightfv(GL_LIGHT0, GL_POSITION, light_dir);
  glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
  glEnable(GL_LIGHT0);
  glEnable(GL_LIGHTING);
  glEnable(GL_NORMALIZE);
  glEnable(GL_DEPTH_TEST);
  glPushMatrix();
  ASSERT_EQ(page.draw(), 1);
  glPopMatrix();
  glFinish();
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  const std::vector<std::uint32_t> pixels = ogltest::Pixels(W, H);
  int lit = 0;
  // The top byte is masked off, so the background's alpha does not count as lit.
  for (std::uint32_t c : pixels) lit += (c & 0xFFFFFFu) != 0 ? 1 : 0;
  EXPECT_GT(lit, W * H / 2) << "the page covers its panel";
  std::vector<std::uint32_t> top_down(pixels.size());
  // OpenGL rows run from the bottom up and the PNG's from the top down: row 0 goes to row 528.
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) top_down[std::size_t(H - 1 - y) * W + x] = pixels[std::size_t(y) * W + x];
  const std::string folder = std::string(VORLAN_VR_ARTEFACTS) + "vr_fill/";
  std::filesystem::create_directories(folder);
  EXPECT_EQ(Canvas_Write_Png_Pixels(top_down.data(), top_down.size(), W, H, (folder + "vr_fill_page.png").c_str()),
            1);
}

}  // namespace
