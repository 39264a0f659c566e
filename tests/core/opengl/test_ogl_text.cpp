// Raster text with styling bytes, font lists per context, and text bitmaps.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/opengl/ogl_text.h"
#include "ogl_fixture.h"

namespace {

using ogltest::Pixels;

class Raster_Text : public ogltest::Pass_Test {};

TEST_F(Raster_Text, StyledStringDrawsRedThenBlack) {
  // The second part of the string is drawn in black and would not show on a black background.
  glClearColor(1, 1, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  // The literal is split because a hex escape swallows the hex digits after it: \x04 joined to the
  // E of ERROR would be read as one longer escape.
  EXPECT_EQ(OpenGL_Text_DrawRasterFont("\xF1\x04" "ERROR:" "\x02" " x", 8, 0, 0, 255, 0.5f, 20.5f, 0.0f), 1);
  const std::vector<std::uint32_t> p = Pixels(W, H);
  // These start values would make the final comparison true if a colour were missing, so the two
  // ink counts have to be checked as well.
  int red = 0, black = 0, blue = 0, last_red = -1, first_black = W;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const std::uint32_t c = p[static_cast<std::size_t>(y) * W + x];
      if (c == 0xFF0000u) {
        ++red;
        if (x > last_red) last_red = x;
      } else if (c == 0x000000u) {
        ++black;
        if (x < first_black) first_black = x;
      } else if (c == 0x0000FFu) {
        ++blue;
      }
    }
  EXPECT_GT(red, 30) << "ERROR: in red";
  EXPECT_GT(black, 3) << "the x in black";
  EXPECT_EQ(blue, 0) << "the colour given is replaced before the first glyph";
  EXPECT_LT(last_red, first_black) << "red glyphs come first, black ones after them";
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(Raster_Text, BoldTextIsWiderThanRegularText) {
  // Ink is the number of pixels that are not black, so wider strokes give a larger result.
  auto ink = [&](const char* text) {
    glClear(GL_COLOR_BUFFER_BIT);
    OpenGL_Text_DrawRasterFont(text, 12, 255, 255, 255, 1.5f, 20.5f, 0.0f);
    return W * H - ogltest::Count(Pixels(W, H), 0);
  };
  EXPECT_GT(ink("\xF1" "HH"), ink("HH"));
  EXPECT_EQ(ink("\xF0" "HH"), ink("HH"));
}

TEST_F(Raster_Text, SizeZeroHasNoListsAndEachContextGetsItsOwn) {
  EXPECT_EQ(OpenGL_Text_Font_Lists("arial", "", "", 0), 0);
  const int a = OpenGL_Text_Font_Lists("arial", "", "", 11);
  ASSERT_GT(a, 0);
  EXPECT_EQ(OpenGL_Text_Font_Lists("arial", "", "", 11), a);
  // The value returned is a base: the list for a character is the base plus its code.
  EXPECT_EQ(glIsList(static_cast<GLuint>(a) + 'A'), GL_TRUE);
  OpenGL_Context_Off(window_, 1);

  Win_Handle other = layer_.Window(32, 16);
  ASSERT_EQ(OpenGL_Context_On(other, 1), 1);
  const int b = OpenGL_Text_Font_Lists("arial", "", "", 11);
  ASSERT_GT(b, 0);
  // List names belong to a context, so b may equal a. Asking glIsList while the other context is
  // current is what proves the lists exist there.
  EXPECT_EQ(glIsList(static_cast<GLuint>(b) + 'A'), GL_TRUE) << "the other context compiled its own lists";
  OpenGL_Context_Off(other, 1);
  // The fixture's own context is made current again before its TearDown runs.
  ASSERT_EQ(OpenGL_Context_On(window_, 1), 1);
}

TEST_F(Raster_Text, TextBitmapIsRightAlignedAndClippedOnTheLeft) {
  struct Case {
    const char* text;
    bool reaches_left;
  };
  // The dot fits and leaves the left column empty; twelve wide letters exceed 64 pixels and must
  // lose their left part, not their right.
  for (const Case c : {Case{".", false}, Case{"WWWWWWWWWWWW", true}}) {
    std::uint16_t* bits = OpenGL_Text_To_Bitmap(window_, c.text, "helvetica", 18, 64, 16);
    ASSERT_NE(bits, nullptr);
    int lit = 0, left = 64, right = -1;
    for (int j = 0; j < 64 * 16; ++j) {
      ASSERT_TRUE(bits[j] == 0 || bits[j] == 0xFFFF);
      if (bits[j] == 0) continue;
      ++lit;
      left = std::min(left, j % 64);
      right = std::max(right, j % 64);
    }
    // The bitmap is a heap block that the caller has to free.
    std::free(bits);
    EXPECT_GT(lit, 0) << c.text;
    EXPECT_GE(right, 56) << c.text << ": ink ends at the right edge";
    EXPECT_EQ(left == 0, c.reaches_left) << c.text;
  }
  testkit::Capture_Sink sink;
  EXPECT_EQ(OpenGL_Text_To_Bitmap(window_, "x", "helvetica", 18, 0, 16), nullptr);
  EXPECT_TRUE(sink.contains(Level_Warning, " Unable to Create Compatible Bitmap"));
}

}  // namespace
