// Drawing a mesh on an off-screen context: its polygons cover their pixels
// in their colour words, and bad polygons are skipped, not followed.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include "mesh_fixtures.h"
#include "support/meshlib/movie_draw.h"
#include "tests/platform/gl/gl_fixture.h"

namespace {

using gltest::Off_Screen_Context;
using gltest::Pixel;

class MovieDraw : public Off_Screen_Context {};

TEST_F(MovieDraw, PolygonsCoverTheirPixelsInTheirColourWords) {
  // Left half: a quadrilateral; right half: a triangle; in pixel units.
  Movie_Objs* m = meshtest::Make({0, 0, 0, 32, 0, 0, 32, 48, 0, 0, 48, 0, 32, 0, 0, 64, 0, 0, 64, 48, 0},
                                 {{0, 1, 2, 3}, {4, 5, 6}});
  ASSERT_NE(m, nullptr);
  m->flags |= MOVIE_FLAG_COLOR;
  m->poly[0].color = 0x0000FF;  // red, as 0x00BBGGRR
  m->poly[1].color = 0xFF0000;  // blue
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  EXPECT_EQ(Movie_OpenGL_Draw(m, 2, 1, 1), 1);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  glFinish();
  EXPECT_EQ(Pixel(10, 24), 0xFF0000u);  // read back as 0x00RRGGBB
  EXPECT_EQ(Pixel(60, 10), 0x0000FFu);
  EXPECT_EQ(Pixel(40, 40), 0u);  // above the triangle's diagonal

  // Without the colour argument the caller's colour stays in force.
  glClear(GL_COLOR_BUFFER_BIT);
  glColor3ub(0, 255, 0);
  m->poly[1].vertex[2] = 99;  // outside the nodes: skipped
  EXPECT_EQ(Movie_OpenGL_Draw(m, 3, 1, 0), 1);
  glFinish();
  EXPECT_EQ(Pixel(10, 24), 0x00FF00u);
  EXPECT_EQ(Pixel(60, 10), 0u);
  Movie_Free(m);
  Movie_Objs empty{};
  EXPECT_EQ(Movie_OpenGL_Draw(&empty, 2, 1, 1), 0);
  EXPECT_EQ(Movie_OpenGL_Draw(nullptr, 2, 1, 1), 0);
}

}  // namespace
