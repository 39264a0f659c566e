// A frame's display images and previews put on the screen: which image each
// colour scheme draws, how labels mix over grey levels, and the unpack
// window into the frame's image, read back with glReadPixels.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/opengl/ogl_pixel.h"
#include "ogl_fixture.h"
#include "tests/core/model/frame_cache_fixture.h"

namespace {

using ogltest::Pixel;

constexpr std::uint32_t Rgba(int r, int g, int b, int a) {
  return std::uint32_t(r) | std::uint32_t(g) << 8 | std::uint32_t(b) << 16 | std::uint32_t(a) << 24;
}
constexpr std::uint32_t Rgb(std::uint32_t rgba) {
  return (rgba & 0xFF) << 16 | (rgba & 0xFF00) | (rgba >> 16 & 0xFF);
}

// A 4 × 4 frame: grey pixel i is (16 i, 100, 200); label pixels cycle
// through alpha 255 (hidden by the alpha test), 254, 0 and 128.
class Pixel_Draw : public ogltest::Pass_Test {
 protected:
  void SetUp() override {
    Pass_Test::SetUp();
    frame_ = world_.frame;
    ASSERT_EQ(frame_->Res_X, 4);
    ASSERT_EQ(frame_->Res_Y, 4);
    const int alphas[4] = {255, 254, 0, 128};
    for (int i = 0; i < 16; ++i) {
      grey_[i] = Rgba(16 * i, 100, 200, 255);
      label_[i] = Rgba(255, 16 * i, 0, alphas[i % 4]);
    }
    frame_->Disp_GLI = grey_;
    frame_->Disp_TAG = reinterpret_cast<std::uint8_t*>(label_);
  }
  void TearDown() override {
    frame_->Disp_GLI = nullptr;
    frame_->Disp_TAG = nullptr;
    Pass_Test::TearDown();
  }
  // Draws the whole frame with its top-left pixel at window pixel (10, 29).
  int Draw(std::uint8_t scheme) {
    glRasterPos2f(10.0f, 30.0f);
    return Fct_Draw_OpenGL_Pixel(scheme, 1.0f, 1.0f, 0, 0, 4, 4, frame_);
  }
  std::uint32_t At(int column, int row) { return Pixel(10 + column, 29 - row); }

  coretest::Frame_World world_{4, 4};
  Vorlan_2D_Frame* frame_ = nullptr;
  std::uint32_t grey_[16];
  std::uint32_t label_[16];
};

TEST_F(Pixel_Draw, SchemesZeroThreeAndFourDrawTheExpectedBytes) {
  struct Case {
    std::uint8_t scheme;
    const char* why;
  };
  for (const Case c : {Case{0, "labels only, plainly"}, Case{3, "labels over grey, alpha test only"},
                       Case{4, "grey only"}}) {
    glClear(GL_COLOR_BUFFER_BIT);
    ASSERT_EQ(Draw(c.scheme), 1) << c.why;
    for (int i = 0; i < 16; ++i) {
      const bool label_shows = c.scheme == 0 || (c.scheme == 3 && (label_[i] >> 24) != 255);
      const std::uint32_t expected = c.scheme == 4 || !label_shows ? Rgb(grey_[i]) : Rgb(label_[i]);
      EXPECT_EQ(At(i % 4, i / 4), c.scheme == 0 ? Rgb(label_[i]) : expected) << c.why << ", pixel " << i;
    }
    EXPECT_EQ(Pixel(14, 29), 0u) << "nothing right of the frame";
    EXPECT_EQ(Pixel(10, 25), 0u) << "nothing below the frame";
    EXPECT_EQ(glIsEnabled(GL_ALPHA_TEST), GL_FALSE);
    EXPECT_EQ(glIsEnabled(GL_BLEND), GL_FALSE);
    GLfloat zoom[2] = {};
    glGetFloatv(GL_ZOOM_X, &zoom[0]);
    glGetFloatv(GL_ZOOM_Y, &zoom[1]);
    EXPECT_EQ(zoom[0], 1.0f);
    EXPECT_EQ(zoom[1], 1.0f);
  }
}

TEST_F(Pixel_Draw, SchemeTwoWithHalfMixMultipliesLabelsIntoGrey) {
  vars_.tag_mix = 0.5f;  // constant alpha 0: the label colour times the grey, nothing of the grey added
  grey_[1] = Rgba(200, 100, 50, 255);
  label_[1] = Rgba(128, 255, 0, 254);
  ASSERT_EQ(Draw(2), 1);
  const std::uint32_t p = At(1, 0);
  EXPECT_NEAR(int(p >> 16), 100, 1);
  EXPECT_NEAR(int(p >> 8 & 0xFF), 100, 1);
  EXPECT_EQ(int(p & 0xFF), 0);
  EXPECT_EQ(At(0, 0), Rgb(grey_[0])) << "alpha 255 keeps the grey level";
}

TEST_F(Pixel_Draw, MissingImagesAndWindowsOutsideTheFrame) {
  frame_->Disp_TAG = nullptr;
  EXPECT_EQ(Draw(4), 1) << "scheme 4 needs no labels";
  EXPECT_EQ(Draw(3), 0);
  EXPECT_EQ(At(2, 2), Rgb(grey_[10])) << "the grey image is drawn before the labels are missed";
  frame_->Disp_TAG = reinterpret_cast<std::uint8_t*>(label_);
  frame_->Disp_GLI = nullptr;
  glClear(GL_COLOR_BUFFER_BIT);
  EXPECT_EQ(Draw(0), 1) << "scheme 0 needs no grey image";
  EXPECT_EQ(Draw(1), 0);
  EXPECT_EQ(Fct_Draw_OpenGL_Pixel(0, 1, 1, 0, 0, 4, 4, nullptr), 0);
  // The unpack window is cut to the image; it cannot start before it.
  EXPECT_EQ(Fct_Draw_OpenGL_Pixel(0, 1, 1, 0, -1, 2, 2, frame_), 0);
  glClear(GL_COLOR_BUFFER_BIT);
  glRasterPos2f(10.0f, 30.0f);
  EXPECT_EQ(Fct_Draw_OpenGL_Pixel(0, 1, 1, 2, 3, 30, 30, frame_), 1);
  EXPECT_EQ(At(0, 0), Rgb(label_[3 * 4 + 2]));
  EXPECT_EQ(At(1, 0), Rgb(label_[3 * 4 + 3]));
  EXPECT_EQ(At(2, 0), 0u) << "nothing past the last column";
  EXPECT_EQ(At(0, 1), 0u) << "nothing past the last row";
}

TEST_F(Pixel_Draw, UnpackWindowAndNegativeZoomsDrawLeftwardsAndUpwards) {
  glRasterPos2f(30.0f, 20.0f);
  ASSERT_EQ(Fct_Draw_OpenGL_Pixel(4, -1.0f, -1.0f, 1, 2, 2, 2, frame_), 1);
  // Pixel (column 1, row 2) of the frame lands left of and above the raster position.
  EXPECT_EQ(Pixel(29, 20), Rgb(grey_[2 * 4 + 1]));
  EXPECT_EQ(Pixel(28, 20), Rgb(grey_[2 * 4 + 2]));
  EXPECT_EQ(Pixel(29, 21), Rgb(grey_[3 * 4 + 1]));
  EXPECT_EQ(Pixel(30, 20), 0u);
  EXPECT_EQ(Pixel(29, 19), 0u);
  EXPECT_EQ(Pixel(27, 20), 0u);
}

TEST_F(Pixel_Draw, PreviewDrawsTheImageOrTheOverlayByScheme) {
  std::uint32_t image[4] = {Rgba(10, 20, 30, 255), Rgba(40, 50, 60, 255), Rgba(70, 80, 90, 255),
                            Rgba(100, 110, 120, 255)};
  std::uint32_t overlay[4] = {Rgba(255, 0, 0, 0), Rgba(0, 255, 0, 255), Rgba(0, 0, 255, 0), Rgba(9, 9, 9, 255)};
  vars_.color_scheme = 3;
  glRasterPos2f(10.0f, 30.0f);
  EXPECT_EQ(Fct_Draw_OpenGL_Preview(1, 1, 2, 2, nullptr, overlay), 1);
  EXPECT_EQ(At(0, 0), 0xFF0000u);
  EXPECT_EQ(At(1, 0), 0u) << "alpha 255 fails the test";
  EXPECT_EQ(At(0, 1), 0x0000FFu);
  vars_.color_scheme = 4;
  glClear(GL_COLOR_BUFFER_BIT);
  EXPECT_EQ(Fct_Draw_OpenGL_Preview(1, 1, 2, 2, image, overlay), 1);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(At(i % 2, i / 2), Rgb(image[i]));
}

}  // namespace
