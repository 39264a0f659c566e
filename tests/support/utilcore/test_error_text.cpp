/*
 * Checks the texts made for system error numbers, OpenGL codes and traced window messages. System
 * texts are compared with what strerror gives at run time, not with fixed wording. The trace test
 * collects messages in a Capture_Sink while it changes the global Flag_Trace, then puts the old
 * value back.
 */
#include <cerrno>
#include <cstring>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "support/utilcore/error_text.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/syst_message.h"
#include "tests/testkit/capture_sink.h"

TEST(Error_Text, SystemTextsComeFromTheCLibrary) {
  EXPECT_STREQ(Error_Perror(ENOENT), std::strerror(ENOENT));
  EXPECT_EQ(std::string(Error_Windows(EACCES)), std::string(std::strerror(EACCES)) + " (code 13)");
  EXPECT_NE(std::string(Error_Perror(99999)).size(), 0u);
}

TEST(Error_Text, EachThreadKeepsItsOwnText) {
  const char* mine = Error_Perror(ENOENT);
  std::string theirs;
  // Copied inside the thread, since that thread's text need not outlive it; the join makes sure
  // the other call is over before mine is compared.
  std::thread other([&] { theirs = Error_Perror(EACCES); });
  other.join();
  EXPECT_STREQ(mine, std::strerror(ENOENT));
  EXPECT_EQ(theirs, std::strerror(EACCES));
}

TEST(Error_Text, OpenGLCodesByName) {
  struct Case {
    unsigned code;
    const char* text;
  };
  const Case cases[] = {
      {0x0000, "GL_NO_ERROR"},
      {0x0500, "GL_INVALID_ENUM"},
      {0x0501, "GL_INVALID_VALUE"},
      {0x0502, "GL_INVALID_OPERATION"},
      {0x0503, "GL_STACK_OVERFLOW"},
      {0x0504, "GL_STACK_UNDERFLOW"},
      {0x0505, "GL_OUT_OF_MEMORY"},
      {0x0506, "GL_INVALID_FRAMEBUFFER_OPERATION"},
      {0x0507, "unknown OpenGL error 0x507"},
      {0xFFFFFFFF, "unknown OpenGL error 0xFFFFFFFF"},
  };
  for (const Case& c : cases) EXPECT_STREQ(Error_OpenGL(c.code), c.text);
}

TEST(Syst_Message, TracedByNameAtTheGivenLevel) {
  int8_t saved = Flag_Trace;
  Flag_Trace = 6;
  testkit::Capture_Sink sink;
  SystMessage_Stool(12, "Main Loop", nullptr, 0x000F);
  SystMessage_Stool(18, "WndProc_Ima", nullptr, 0x0400 + 1);
  SystMessage_Stool(18, nullptr, nullptr, 0x8000 + 3);
  SystMessage_Stool(18, "x", nullptr, 0xC123);
  // With tracing at 0 the fifth call adds nothing, hence four messages below.
  Flag_Trace = 0;
  SystMessage_Stool(12, "Main Loop", nullptr, 0x0010);
  Flag_Trace = saved;
  auto m = sink.messages();
  ASSERT_EQ(m.size(), 4u);
  EXPECT_EQ(m[0].level, 12);
  // rfind from position 0 matches only a prefix, so what follows "window:" is left open.
  EXPECT_EQ(m[0].text.rfind("Main Loop: WM_PAINT (0x000F) window:", 0), 0u);
  EXPECT_EQ(m[1].text.rfind("WndProc_Ima: WM_USER+1 (0x0401)", 0), 0u);
  EXPECT_EQ(m[2].text.rfind(": WM_APP+3 (0x8003)", 0), 0u);
  // 0xC123 lies above the WM_APP range, which ends at 0xBFFF, so the number stands alone.
  EXPECT_EQ(m[3].text.rfind("x: message (0xC123)", 0), 0u);
}
