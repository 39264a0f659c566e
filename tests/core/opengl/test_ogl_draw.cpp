// Tree glyphs, markers, spheres and gizmos, read back with glReadPixels;
// marker and gizmo pictures are tiny TGA files written by the test.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/view/vorlan_window.h"
#include "core/opengl/ogl_gizmo.h"
#include "core/opengl/ogl_icons.h"
#include "ogl_fixture.h"
#include "tests/testkit/byte_writer.h"
#include "tests/testkit/temp_dir.h"

namespace {

using ogltest::Count;
using ogltest::Pixel;
using ogltest::Pixels;

// An uncompressed 8-bit grey TGA, top row first, from a pixel function.
template <typename F>
std::string Grey_Tga(int w, int h, F value) {
  testkit::Byte_Writer b;
  // The 18-byte TGA header: no ID, no colour map, type 3 for uncompressed grey, five unused
  // colour-map bytes, a zero origin, the size and 8 bits a pixel. Bit 0x20 of the last byte puts
  // the first row at the top, so the loop can write y = 0 first.
  b.u8(0).u8(0).u8(3).fill(5).u16(0).u16(0).u16(std::uint16_t(w)).u16(std::uint16_t(h)).u8(8).u8(0x20);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.u8(value(x, y));
  return b.str();
}

class Draw : public ogltest::Pass_Test {
 protected:
  void SetUp() override {
    Pass_Test::SetUp();
    // The fixture owns this heap copy of the folder name; vars_ only borrows the pointer, so it
    // has to live until TearDown.
    path_ = strdup(icons_.dir().c_str());
    vars_.icon_path = path_;
    window_record_.Class_B_Set(0);
  }
  void TearDown() override {
    // Cleared before the free, so that nothing running later, Pass_Test::TearDown included, can
    // reach freed memory through vars_.
    vars_.icon_path = nullptr;
    std::free(path_);
    Pass_Test::TearDown();
  }
  // A square view of ±2 units on the lower-left 48 × 48 pixels, deep enough
  // for spheres.
  void Unit_View() {
    glViewport(0, 0, 48, 48);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Four units over 48 pixels make 12 pixels a unit, so a coordinate u lands at pixel 24 + 12u.
    glOrtho(-2, 2, -2, 2, -10, 10);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
  }
  testkit::Temp_Dir icons_;
  char* path_ = nullptr;
  Vorlan_Window window_record_;
};

// Counts 0, 1 and 2 must all fill the square face, 10 must be round enough to leave its corner
// dark, and 11 must match 10 pixel for pixel, which shows the count being capped.
TEST_F(Draw, SphereSubdivisionsZeroAndOneDrawTheCubeAndElevenDrawsTen) {
  auto draw = [&](int n) {
    glClear(GL_COLOR_BUFFER_BIT);
    Unit_View();
    glColor3ub(255, 255, 255);
    glPushMatrix();
    OpenGL_Draw_Sphere(n);
    glPopMatrix();
    return Pixels(48, 48);
  };
  // (0.9, 0.9) lies inside the cube's face, outside the unit sphere.
  const int cx = 34, cy = 34;
  // Pixel 34 has its centre at (34.5 - 24) / 12 = 0.875 on both axes: inside a face that ends at
  // 1, but 1.24 from the middle along the diagonal. Pixel 38 is at 1.21, past the face.
  for (int n : {0, 1, 2}) {
    const std::vector<std::uint32_t> p = draw(n);
    EXPECT_EQ(p[cy * 48 + cx], 0xFFFFFFu) << n;
    EXPECT_EQ(p[24 * 48 + 24], 0xFFFFFFu) << n;
    EXPECT_EQ(p[38 * 48 + 38], 0u) << n << ": nothing beyond the cube";
  }
  const std::vector<std::uint32_t> ten = draw(10);
  EXPECT_EQ(ten[cy * 48 + cx], 0u);
  EXPECT_EQ(ten[24 * 48 + 24], 0xFFFFFFu);
  EXPECT_EQ(draw(11), ten);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(Draw, SpherePointAndLitSphereInTheirColour) {
  // The colour argument holds red in its low byte while Pixel returns red in the high one, so
  // 0x0000FF reads back as 0xFF0000.
  OpenGL_Draw_Sphere(&window_record_, 0x0000FF, Point_3D(SPACE_NONE, 20.5f, 20.5f, 0.0f), 10.0f, 0, nullptr);
  EXPECT_EQ(Pixel(20, 20), 0xFF0000u);
  EXPECT_EQ(Pixel(21, 21), 0xFF0000u);
  // This pixel is about 4.2 pixels from the centre, inside a disc of diameter 10, yet stays dark:
  // with a count of 0 a small point is drawn, whatever the size.
  EXPECT_EQ(Pixel(23, 23), 0u);

  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, W, 0, H, -100, 100);
  glMatrixMode(GL_MODELVIEW);
  window_record_.View_Extent = 48.0f;
  window_record_.Image_H = 48;  // one unit a pixel: size is the diameter in pixels
  OpenGL_Draw_Sphere(&window_record_, 0x00FF00, Point_3D(SPACE_NONE, 44.0f, 24.0f, 0.0f), 20.0f, 8, "s");
  const std::uint32_t centre = Pixel(44, 24);
  // Shading makes the exact brightness unpredictable, so the test asks for some green and no red
  // or blue at all.
  EXPECT_GT(centre & 0x00FF00u, 0u);
  EXPECT_EQ(centre & 0xFF00FFu, 0u);
  // The pixel's centre is 12.5 above the sphere's middle. It would be lit if the size 20 were
  // taken as a radius.
  EXPECT_EQ(Pixel(44, 36), 0u) << "radius 10";
  EXPECT_EQ(glIsEnabled(GL_LIGHTING), GL_FALSE);
  EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST), GL_FALSE);
}

TEST_F(Draw, LabelSpacesGrowWithTheSize) {
  // The sizes come in pairs on both sides of the limits 3, 5, 10 and 20, and a size equal to a
  // limit already belongs to the larger step. Above 20 the count stays at 7.
  const struct {
    float size;
    int spaces;
  } cases[] = {{2.9f, 1}, {3.0f, 2}, {4.9f, 2}, {5.0f, 3}, {9.9f, 3}, {10.0f, 4}, {19.9f, 4}, {20.0f, 7}, {25.0f, 7}};
  for (const auto& c : cases) EXPECT_EQ(Ogl_Label_Spaces(c.size), c.spaces) << c.size;
}

TEST_F(Draw, MarkerWithSplitPicturesDrawsItsOverlay) {
  icons_.write("pin_1.tga", Grey_Tga(8, 8, [](int, int) { return 255; }));
  // The overlay is 128 in its middle 4 × 4 texels and 0 around them. The zero texels must let the
  // first picture show through, which the two corner checks below rely on.
  icons_.write("pin_2.tga", Grey_Tga(8, 8, [](int x, int y) { return x >= 2 && x < 6 && y >= 2 && y < 6 ? 128 : 0; }));
  // The name asked for is pin.tga, while the folder holds pin_1.tga and pin_2.tga: the number goes
  // in before the extension. The size 8 counts from the centre to the edge, so the quad covers
  // about 24 to 40 across and 16 to 32 upwards.
  OpenGL_Draw_Marker(&window_record_, 0x0000FF, Point_2D(SPACE_NONE, 32.0f, 24.0f), 8.0f, "pin.tga", nullptr);
  EXPECT_EQ(Pixel(25, 17), 0xFF0000u) << "the first picture in the marker colour";
  EXPECT_EQ(Pixel(38, 30), 0xFF0000u);
  const std::uint32_t centre = Pixel(32, 24);
  for (int shift : {0, 8, 16}) EXPECT_NEAR(int(centre >> shift & 0xFF), 128, 2) << "the overlay in grey levels";
  EXPECT_EQ(Pixel(22, 24), 0u) << "nothing outside the quad";
  EXPECT_EQ(glIsEnabled(GL_TEXTURE_2D), GL_FALSE);
  EXPECT_EQ(glIsEnabled(GL_BLEND), GL_FALSE);

  // Pictures that cannot be read switch the marker off for the run.
  glClear(GL_COLOR_BUFFER_BIT);
  OpenGL_Draw_Marker(&window_record_, 0x0000FF, Point_2D(SPACE_NONE, 32.0f, 24.0f), 8.0f, "gone.tga", "g");
  // Written after the first attempt, so the second draw tells a remembered failure from a fresh
  // look into the folder.
  icons_.write("gone.tga", Grey_Tga(8, 8, [](int, int) { return 255; }));
  OpenGL_Draw_Marker(&window_record_, 0x0000FF, Point_2D(SPACE_NONE, 32.0f, 24.0f), 8.0f, "gone.tga", "g");
  EXPECT_EQ(Count(Pixels(W, H), 0), W * H);
  // A name that leaves the icon folder is never read.
  EXPECT_EQ(Ogl_Icon_Path("../pin_1.tga"), "");
  EXPECT_EQ(Ogl_Icon_Path("sub/pin_1.tga"), "");
}

TEST_F(Draw, TreeGlyphs) {
  OpenGL_Draw_PlusMinus(5, 10, 40);
  std::vector<std::uint32_t> p = Pixels(W, H);
  EXPECT_EQ(Count(p, 0xFFFFFFu), 0) << "type 5 draws the box only";
  EXPECT_GT(Count(p, 0xD2D2D2u), 20);
  glClear(GL_COLOR_BUFFER_BIT);
  OpenGL_Draw_PlusMinus(1, 10, 40);
  EXPECT_GE(Count(Pixels(W, H), 0xFFFFFFu), 9) << "the plus";
  glClear(GL_COLOR_BUFFER_BIT);
  OpenGL_Draw_Slider(5, 10, 40, 30, 10);
  p = Pixels(W, H);
  int thumb = 0;
  // With x = 10 and position 5 the lines stand in columns 16 and 17. Scanning 14 to 18 takes in
  // their neighbours too, so a thumb that is too wide or shifted out changes the sum.
  for (int x = 14; x <= 18; ++x) thumb += p[35 * W + x] == 0xFFFFFFu;
  EXPECT_EQ(thumb, 2) << "two lines at x + position + 1 and + 2";
  glClear(GL_COLOR_BUFFER_BIT);
  OpenGL_Draw_CircleSlash(10, 40);
  EXPECT_GT(Count(Pixels(W, H), 0), 0);
  EXPECT_EQ(glIsEnabled(GL_BLEND), GL_FALSE);
  EXPECT_EQ(glIsEnabled(GL_LINE_SMOOTH), GL_FALSE);
}

// The grey icon is read back as pairs of luminance and alpha: a black texel takes the floor as its
// alpha, a marked one gets 255. Column 1 is marked in all four rows, so the checks hold whichever
// row is stored first.
TEST_F(Draw, GreyGizmoIconHasTransparentBackgroundAndOpaqueMarks) {
  icons_.write("mark.tga", Grey_Tga(4, 4, [](int x, int) { return x == 1 ? 200 : 0; }));
  for (std::uint16_t floor : {0, 64}) {
    std::uint32_t texture = 0;
    ASSERT_EQ(OpenGL_Draw_Gizmo_Read(&texture, "mark.tga", floor), 1);
    glBindTexture(GL_TEXTURE_2D, texture);
    std::uint8_t texels[4 * 4 * 2];
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, texels);
    EXPECT_EQ(texels[0], 0);
    EXPECT_EQ(texels[1], floor);
    EXPECT_EQ(texels[2], 200);
    EXPECT_EQ(texels[3], 255);
    glDeleteTextures(1, &texture);
  }
}

TEST_F(Draw, TexturedGizmoIsUprightAtAngleZeroAndMirroredByANegativeScale) {
  // Left half white, right half black: the icon's left side.
  icons_.write("gizmo target.tga", Grey_Tga(8, 8, [](int x, int) { return x < 4 ? 255 : 0; }));
  // The quad runs from about 24 to 40, so the icon's halves meet at column 32 and the probes at 27
  // and 37 fall well inside them. The colour 0 does not tint the icon, since the white half still
  // reads as white.
  OpenGL_Draw_Gizmo_Target(&window_record_, Point_2D(SPACE_NONE, 32.0f, 24.0f), 0.0f, 8.0f, 0, 1);
  EXPECT_EQ(Pixel(27, 24), 0xFFFFFFu);
  EXPECT_EQ(Pixel(37, 24), 0u);
  glClear(GL_COLOR_BUFFER_BIT);
  OpenGL_Draw_Gizmo_Target(&window_record_, Point_2D(SPACE_NONE, 32.0f, 24.0f), 0.0f, -8.0f, 0, 1);
  EXPECT_EQ(Pixel(27, 24), 0u);
  EXPECT_EQ(Pixel(37, 24), 0xFFFFFFu);
  EXPECT_EQ(glIsEnabled(GL_TEXTURE_2D), GL_FALSE);

  // The outline uses the scale's size only.
  glClear(GL_COLOR_BUFFER_BIT);
  OpenGL_Draw_Gizmo_Target(&window_record_, Point_2D(SPACE_NONE, 32.0f, 24.0f), 0.0f, -16.0f, 0x00FF00, 0);
  const std::vector<std::uint32_t> p = Pixels(W, H);
  EXPECT_GT(W * H - Count(p, 0), 40);
  EXPECT_EQ(p[24 * W + 32], 0x00FF00u) << "the cross goes through the centre";
}

TEST_F(Draw, MissingGizmoIconWarnsOnceAndStopsTexturedDrawing) {
  testkit::Capture_Sink sink;
  OpenGL_Draw_Gizmo_Arrow(&window_record_, Point_2D(SPACE_NONE, 32.0f, 24.0f), 0.0f, 8.0f, 0, 1);
  const std::string warning = std::string("\xF1\x05" "WARNING:" "\x02" " Unable to open " "\x01") + icons_.dir() +
                              "gizmo arrow.tga";
  EXPECT_TRUE(sink.contains(Level_Warning, warning));
  // The icon exists from here on, so silence and an empty picture on the second call mean that the
  // failed load was kept and not tried again.
  icons_.write("gizmo arrow.tga", Grey_Tga(4, 4, [](int, int) { return 255; }));
  sink.clear();
  OpenGL_Draw_Gizmo_Arrow(&window_record_, Point_2D(SPACE_NONE, 32.0f, 24.0f), 0.0f, 8.0f, 0, 1);
  EXPECT_TRUE(sink.messages().empty());
  EXPECT_EQ(Count(Pixels(W, H), 0), W * H);
}

TEST_F(Draw, TexturedLabelTakesTheTextColour) {
  OpenGL_Draw_Gizmo_Data(&window_record_, "WWWW", Point_2D(SPACE_NONE, 0.0f, 0.0f),
                         Point_2D(SPACE_NONE, 0.0f, 0.0f), 0.0f, 64.0f, 16.0f, 0x0000FF, 1);
  const std::vector<std::uint32_t> p = Pixels(W, H);
  int red = 0, other = 0;
  for (std::uint32_t c : p) {
    if (c == 0) continue;
    // Any shade of pure red passes, which allows for softened glyph edges; a trace of green or
    // blue counts as another colour.
    if ((c & 0x00FFFFu) == 0) ++red; else ++other;
  }
  EXPECT_GT(red, 20);
  EXPECT_EQ(other, 0);
  OpenGL_Draw_Gizmo_Exit();
}

}  // namespace
