// GLEW on an off-screen context: it loads the OpenGL entry points although
// its GLX part has no display, and the layer says so once.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <string>

#include "gl_fixture.h"
#include "platform/gl/gl_glew.h"

namespace {

using gltest::Off_Screen_Context;

TEST(GlGlew, NeedsACurrentContext) {
  const char* note = "unset";
  EXPECT_EQ(Gl_Glew_Init(&note), static_cast<unsigned>(GLEW_ERROR_NO_GL_VERSION));
  EXPECT_EQ(note, nullptr);
}

TEST_F(Off_Screen_Context, GlewLoadsAndSaysSoOnce) {
  const char* first = nullptr;
  ASSERT_EQ(Gl_Glew_Init(&first), static_cast<unsigned>(GLEW_OK));
  ASSERT_NE(first, nullptr);
  EXPECT_NE(std::string(first).find("GLEW"), std::string::npos);
  const char* second = "unset";
  EXPECT_EQ(Gl_Glew_Init(&second), static_cast<unsigned>(GLEW_OK));
  EXPECT_EQ(second, nullptr);
  EXPECT_EQ(Gl_Glew_Init(nullptr), static_cast<unsigned>(GLEW_OK));

  // What the program checks at start-up, and the buffer objects it uses.
  EXPECT_TRUE(glewIsSupported("GL_VERSION_2_0 "));
  GLuint buffers[2] = {};
  glGenBuffers(2, buffers);
  glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
  const float data[4] = {1, 2, 3, 4};
  glBufferData(GL_ARRAY_BUFFER, sizeof data, data, GL_STATIC_DRAW);
  GLint size = 0;
  glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
  EXPECT_EQ(size, static_cast<GLint>(sizeof data));
  GLuint fbo = 0;
  glGenFramebuffers(1, &fbo);
  EXPECT_NE(fbo, 0u);
  glDeleteFramebuffers(1, &fbo);
  glDeleteBuffers(2, buffers);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
