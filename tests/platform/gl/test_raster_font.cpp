// Raster fonts: glyph display lists for the characters 0 to 126.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <memory>
#include <string>

#include "gl_fixture.h"
#include "platform/canvas/canvas_font.h"
#include "platform/canvas/canvas_text.h"
#include "platform/gl/gl_context.h"
#include "platform/gl/gl_error.h"
#include "platform/gl/gl_font.h"

namespace {

// Frees the font on every way out of a test, including a failed ASSERT, which returns early.
struct Font_Deleter {
  void operator()(Canvas_Font* f) const { Canvas_Font_Destroy(f); }
};
using Font_Ptr = std::unique_ptr<Canvas_Font, Font_Deleter>;

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class GlRasterFont : public gltest::Off_Screen_Context {};

TEST_F(GlRasterFont, AStringDrawsLikeTheCanvasDrawsIt) {
  const struct {
    const char* face;
    int points, weight, italic;
  } fonts[] = {{"Arial", 12, 700, 0}, {"Arial", 10, 0, 0}, {"Arial", 12, 0, 1}, {"Courier New", 9, 0, 0}};
  for (const auto& f : fonts) {
    SCOPED_TRACE(std::string(f.face) + " " + std::to_string(f.points));
    Font_Ptr font(Canvas_Font_Create(f.face, f.points, f.weight, f.italic));
    ASSERT_NE(font, nullptr);
    // The buffer gets the same 200 × 40 size that the comparison below is told to use.
    ASSERT_EQ(Gl_Context_Resize(ctx_, 200, 40), 1);
    gltest::Expect_Raster_Text(font.get(), "Vorlan: Ag_{j} 0x1F?", 4, 12, 200, 40);
  }
}

TEST_F(GlRasterFont, BlankGlyphsAdvanceWithoutError) {
  // Character c gets list base + c. Characters 0 to 126 need 127 lists, so base + 127 stays spare.
  const GLuint base = glGenLists(128);
  ASSERT_EQ(Gl_Font_Bitmaps(nullptr, 0, 127, base), 1) << Gl_Error_Text();  // stock font
  Canvas_Font_Metrics m;
  ASSERT_EQ(Canvas_Font_Get_Metrics(nullptr, &m), 1);
  int space = 0, h = 0;
  ASSERT_EQ(Canvas_Text_Extent(nullptr, " ", 1, &space, &h), 1);
  ASSERT_GT(space, 0);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  // The raster position must lie inside the view: OpenGL ignores bitmaps at an invalid position,
  // and the advance would be lost.
  glRasterPos2f(2.5f, 20.5f);
  glCallList(base + ' ');
  glCallList(base + ' ');
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  GLfloat pos[4] = {};
  glGetFloatv(GL_CURRENT_RASTER_POSITION, pos);
  // Two spaces move the position by twice the width the canvas measures: a width of 3 would give
  // 2.5 + 6 = 8.5.
  EXPECT_FLOAT_EQ(pos[0], 2.5f + static_cast<float>(2 * space));
  for (std::uint32_t p : gltest::Pixels(W, H)) ASSERT_EQ(p, 0u);  // nothing drawn
  glDeleteLists(base, 128);
}

TEST_F(GlRasterFont, BadCallsAreRefused) {
  const GLuint base = glGenLists(128);
  // 100 characters from 200 on would run to 299.
  EXPECT_EQ(Gl_Font_Bitmaps(nullptr, 200, 100, base), 0);
  EXPECT_NE(std::string(Gl_Error_Text()).find("out of"), std::string::npos);
  EXPECT_EQ(Gl_Font_Bitmaps(nullptr, -1, 10, base), 0);
  // List 0 is what glGenLists answers on failure, so it can't serve as a base.
  EXPECT_EQ(Gl_Font_Bitmaps(nullptr, 0, 127, 0), 0);
  // Inside a list being compiled, OpenGL refuses to start another: reported.
  glNewList(base + 127, GL_COMPILE);
  EXPECT_EQ(Gl_Font_Bitmaps(nullptr, 0, 10, base), 0);
  EXPECT_NE(std::string(Gl_Error_Text()).find("OpenGL error"), std::string::npos) << Gl_Error_Text();
  // The test's own list must be closed here, or the calls that follow would still run inside it.
  glEndList();
  Gl_Context_Release();
  EXPECT_EQ(Gl_Font_Bitmaps(nullptr, 0, 127, base), 0);
  EXPECT_NE(std::string(Gl_Error_Text()).find("no current"), std::string::npos);
  // Deleting the lists needs their context current again after the release above.
  ASSERT_EQ(Gl_Context_Make_Current(ctx_), 1);
  glDeleteLists(base, 128);
}

}  // namespace
