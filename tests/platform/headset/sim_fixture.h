// Tests of the simulated headset: a fresh simulator, $VORLAN_HEADSET=sim, small
// eyes, and an off-screen OpenGL context current with GLEW loaded.
#pragma once

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/gl/gl_context.h"
#include "platform/gl/gl_error.h"
#include "platform/gl/gl_format.h"
#include "platform/gl/gl_glew.h"
#include "platform/headset/headset.h"
#include "platform/headset/headset_sim.h"
#include "tests/platform/headset/headset_driver.h"

namespace headset_test {

// Small eyes of different sizes, so that the buffer's width and height each
// come from another eye.
inline Headset_Sim_Config Small_Config() {
  Headset_Sim_Config c;
  c.recommended[0] = {40, 30};
  c.recommended[1] = {36, 34};
  return c;
}

class Sim_Test : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("VORLAN_HEADSET", "sim", 1);
    unsetenv("VORLAN_HEADSET_SCRIPT");
    unsetenv("VORLAN_HEADSET_CAPTURE");
    Headset_Sim_Reset();
    Headset_Sim_Configure(Small_Config());
    Gl_Target t;
    t.width = 64;
    t.height = 48;
    Gl_Format_Request r;
    const int number = Gl_Format_Choose(t, r);
    ASSERT_NE(number, 0) << Gl_Error_Text();
    ASSERT_EQ(Gl_Format_Set(t, number), 1) << Gl_Error_Text();
    context_ = Gl_Context_Create(t, number);
    ASSERT_NE(context_, nullptr) << Gl_Error_Text();
    ASSERT_EQ(Gl_Context_Make_Current(context_), 1) << Gl_Error_Text();
    ASSERT_EQ(Gl_Glew_Init(nullptr), static_cast<unsigned>(GLEW_OK)) << Gl_Error_Text();
  }

  void TearDown() override {
    driver_.Close();
    if (expect_no_misuse_) {
      EXPECT_EQ(Headset_Sim_Misuse(), std::vector<std::string>{});
    }
    if (context_ != nullptr) {
      EXPECT_EQ(Gl_Context_Destroy(context_), 1);
    }
    Gl_Shutdown();
  }

  // Opens the session the modes' way; fails the test on a failure.
  void Open() {
    ASSERT_EQ(driver_.Open(), 1) << driver_.failed_in << ": " << driver_.error.text;
  }

  // A frame whose eyes are left as cleared.
  int Plain_Frame() {
    return driver_.Frame([](const Mode_Driver::Eye_Draw&) {});
  }

  Gl_Context* context_ = nullptr;
  Mode_Driver driver_;
  bool expect_no_misuse_ = true;
};

}  // namespace headset_test
