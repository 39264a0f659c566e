// Choosing pixel formats: the rule on its own, and the off-screen formats.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gl_fixture.h"
#include "platform/gl/gl_error.h"
#include "platform/gl/gl_format.h"

namespace {

// Builds a candidate that meets the basic demands (window, OpenGL, RGBA, 8 bits a channel), so a
// test can spoil one trait and see what that alone does to the ranking.
Gl_Format_Info Format(int number, int depth, int stencil, int dbl = 1, unsigned long visual = 0x21) {
  Gl_Format_Info f;
  f.number = number;
  f.draw_to_window = f.opengl = f.rgba = 1;
  f.double_buffer = dbl;
  f.red_bits = f.green_bits = f.blue_bits = f.alpha_bits = 8;
  f.color_bits = 32;
  f.depth_bits = depth;
  f.stencil_bits = stencil;
  f.visual = visual;
  return f;
}

// One choice to make. A visual of 0 means no window's visual has to be matched, and an expected
// number of 0 means no format may be chosen.
struct Case {
  const char* name;
  std::vector<Gl_Format_Info> formats;
  unsigned long visual;
  int expected;
};

TEST(GlFormatBest, RanksFormatsAsTheProgramNeedsThem) {
  // The flawed formats carry lower numbers than their plain rivals (5 against 11, 6 against 12, 9
  // against 13, 10 against 14). If the rule ignored the flaw, the tie would go to the lower number
  // and the case would fail.
  auto multisampled = Format(5, 24, 8);
  multisampled.samples = 4;
  auto slow = Format(6, 24, 8);
  slow.caveat = 1;
  auto index = Format(7, 24, 8);
  index.rgba = 0;
  auto no_window = Format(8, 24, 8);
  no_window.draw_to_window = 0;
  auto stereo = Format(9, 24, 8);
  stereo.stereo = 1;
  auto ten_bit = Format(10, 24, 8);
  // 10 + 10 + 10 + 2 is still 32, so color_bits stays true and the channel sizes alone set this
  // format apart.
  ten_bit.red_bits = ten_bit.green_bits = ten_bit.blue_bits = 10;
  ten_bit.alpha_bits = 2;
  const Case cases[] = {
      // Depth 32 comes only without stencil: stencil wins over depth.
      {"stencil before depth", {Format(1, 32, 0), Format(2, 24, 8)}, 0, 2},
      {"window's visual first", {Format(1, 24, 8, 1, 0x40), Format(2, 16, 0, 1, 0x21)}, 0x21, 2},
      {"any visual without a window", {Format(1, 24, 8, 1, 0x40), Format(2, 16, 0, 1, 0x21)}, 0, 1},
      {"double buffering as asked", {Format(1, 24, 8, 0), Format(2, 24, 8, 1)}, 0, 2},
      {"no multisampling", {multisampled, Format(11, 24, 8)}, 0, 11},
      {"no caveat", {slow, Format(12, 24, 8)}, 0, 12},
      {"no stereo", {stereo, Format(13, 24, 8)}, 0, 13},
      {"8-bit colour over 10-bit", {ten_bit, Format(14, 24, 8)}, 0, 14},
      {"RGBA window formats only", {index, no_window}, 0, 0},
      {"lowest number on a tie", {Format(4, 24, 8), Format(3, 24, 8)}, 0, 3},
      {"nothing to choose from", {}, 0, 0},
  };
  // The case without formats passes a count of 0 and a data pointer that may be null, so the rule
  // must answer 0 without reading the array.
  for (const Case& c : cases)
    EXPECT_EQ(Gl_Format_Best(c.formats.data(), static_cast<int>(c.formats.size()), gltest::Program_Request(),
                             c.visual),
              c.expected)
        << c.name;
}

TEST(GlFormatBest, SingleBufferedWhenAsked) {
  const Gl_Format_Info formats[] = {Format(1, 24, 8, 1), Format(2, 24, 8, 0)};
  // Both formats differ in buffering alone. Format 1 would win a tie, so the answer 2 shows that
  // the request decides.
  Gl_Format_Request r = gltest::Program_Request();
  r.double_buffer = 0;
  EXPECT_EQ(Gl_Format_Best(formats, 2, r, 0), 2);
}

TEST(GlFormatOffScreen, ListsDescribesAndChoosesWithEightStencilBits) {
  const Gl_Target t = gltest::Off_Screen(32, 32);
  // A null array with size 0 asks for the count alone; the second call then fills an array of
  // exactly that size.
  const int count = Gl_Format_List(t, nullptr, 0);
  ASSERT_GT(count, 0) << Gl_Error_Text();
  std::vector<Gl_Format_Info> all(static_cast<std::size_t>(count));
  ASSERT_EQ(Gl_Format_List(t, all.data(), count), count);
  // Strictly rising numbers also rule out duplicates, so a number names one format.
  for (std::size_t i = 1; i < all.size(); ++i) EXPECT_LT(all[i - 1].number, all[i].number);

  const int chosen = Gl_Format_Choose(t, gltest::Program_Request());
  ASSERT_NE(chosen, 0) << Gl_Error_Text();
  Gl_Format_Info f;
  ASSERT_EQ(Gl_Format_Describe(t, chosen, &f), 1);
  EXPECT_EQ(f.number, chosen);
  EXPECT_EQ(f.rgba, 1);
  EXPECT_EQ(f.opengl, 1);
  EXPECT_GE(f.stencil_bits, 8);
  EXPECT_GE(f.depth_bits, 24);
  EXPECT_EQ(f.red_bits, 8);
  EXPECT_EQ(f.alpha_bits, 8);
  EXPECT_EQ(f.color_bits, 32);
  EXPECT_EQ(f.samples, 0);
  EXPECT_EQ(f.double_buffer, 0);  // an off-screen buffer has one colour buffer
  // Shifts of 16 for red and 24 for alpha put red in bits 16 to 23 and alpha in bits 24 to 31 of a
  // pixel.
  EXPECT_EQ(f.red_shift, 16);
  EXPECT_EQ(f.alpha_shift, 24);
  EXPECT_EQ(Gl_Format_Set(t, chosen), 1) << Gl_Error_Text();
  Gl_Shutdown();
}

TEST(GlFormatOffScreen, UnknownNumbersAreRefusedWithAReason) {
  const Gl_Target t = gltest::Off_Screen(32, 32);
  // 0 is also the answer for "no format", so it must never pass as a number.
  for (int number : {0, -1, 999999}) {
    EXPECT_EQ(Gl_Format_Set(t, number), 0) << number;
    // The text is read straight after the refused call, before the calls below can replace it.
    EXPECT_NE(std::string(Gl_Error_Text()).find("does not exist"), std::string::npos) << Gl_Error_Text();
    EXPECT_EQ(Gl_Format_Describe(t, number, nullptr), 0);
    EXPECT_EQ(Gl_Context_Create(t, number), nullptr);
  }
  Gl_Shutdown();
}

}  // namespace
