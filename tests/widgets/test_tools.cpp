// The widget base: colours, version, names, the use-before-Init warning,
// fonts and the text helpers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/testkit/capture_sink.h"
#include "platform/canvas/canvas_font.h"
#include "support/utilcore/messages.h"
#include "widgets/boxes.h"
#include "widgets/tools.h"

namespace {

// Red sits in the low byte, then green, blue and alpha. 300 clamps to 0xFF, -5 to 0, and 128 is
// 0x80, which gives 0x8000FF once the alpha byte is masked off.
TEST(Colors, PackingClampsAndOrdersTheChannels) {
  const Colors c(300, -5, 128, 0);
  EXPECT_EQ(c.get() & 0xFFFFFFu, 0x8000FFu);
  // Inverting swaps the byte order, not the colour: blue moves to the low byte and red to the
  // third, so 0x8000FF becomes 0xFF0080.
  EXPECT_EQ(c.get_invert() & 0xFFFFFFu, 0xFF0080u);
  const Colors alpha(1, 2, 3, 300);
  EXPECT_EQ(alpha.get() >> 24, 255u);
  EXPECT_EQ(alpha[3], 255);
  EXPECT_EQ(alpha[4], 0);
  EXPECT_EQ(alpha[-1], 0);
  // Equality leaves alpha out: 40 against 0 still compares equal, while one step of blue does not.
  EXPECT_EQ(Colors(10, 20, 30, 40) == Colors(10, 20, 30, 0), 1);
  EXPECT_EQ(Colors(10, 20, 30, 40) == Colors(10, 20, 31, 40), 0);
}

TEST(Colors, ConstructorsSettersAndArithmetic) {
  const Colors packed(0x80402010u);
  EXPECT_EQ(packed.R, 0x10);
  EXPECT_EQ(packed.G, 0x20);
  EXPECT_EQ(packed.B, 0x40);
  EXPECT_EQ(packed.A, 0x80);
  Colors c(1, 2, 3, 99);
  c = 0x00332211u;  // R, G, B only
  EXPECT_EQ(c.R, 0x11);
  EXPECT_EQ(c.B, 0x33);
  EXPECT_EQ(c.A, 99);
  c.set(static_cast<short>(7));
  EXPECT_EQ(c.G, 7);
  EXPECT_EQ(c.A, 99);
  const int ints[3] = {0x10005, 6, 7};
  const Colors from_ints(ints);
  EXPECT_EQ(from_ints.R, 5);  // low 16 bits
  EXPECT_EQ(from_ints.A, 0);
  // Channels are signed and hold values outside 0 to 255 until they are packed; negation drops
  // alpha to 0.
  const Colors neg = -Colors(10, 20, 30, 40);
  EXPECT_EQ(neg.R, -10);
  EXPECT_EQ(neg.A, 0);
  Colors m(100, -100, 51, 5);
  m *= 0.5f;
  EXPECT_EQ(m.R, 50);
  EXPECT_EQ(m.G, -50);
  EXPECT_EQ(m.B, 25);  // toward zero
  m += static_cast<short>(10);
  EXPECT_EQ(m.R, 60);
  m -= Colors(60, 0, 0);
  EXPECT_EQ(m.R, 0);
  EXPECT_EQ(m.A, 5);
}

// A null argument asks for the text without a check. "21.71" and "21." catch a comparison that
// stops at the end of the shorter string.
TEST(Version, AnswersOnlyTheExactVersion) {
  ASSERT_NE(Get_Version_Tools(nullptr), nullptr);
  EXPECT_STREQ(Get_Version_Tools(nullptr), "widgetkit.dll 21.7 (rev-c)");
  EXPECT_STREQ(Get_Version_Tools("21.7"), "widgetkit.dll 21.7 (rev-c)");
  EXPECT_EQ(Get_Version_Tools("21.71"), nullptr);
  EXPECT_EQ(Get_Version_Tools("21."), nullptr);
  EXPECT_EQ(Get_Version_Tools(""), nullptr);
}

TEST(Metrics, HaveTheirValuesAtLoad) {
  EXPECT_EQ(BORDER, 3);
  EXPECT_EQ(SPACE, 6);
  EXPECT_EQ(CURSEUR, 16);
  EXPECT_EQ(BUT_DIM, 25);
  EXPECT_EQ(NUM_DIM, 48);
  EXPECT_EQ(VAL_DIM, 26);
  EXPECT_EQ(VAL_SMALL, 18);
  EXPECT_EQ(BUT_LIST, BUT_DIM);
}

// The text is cut to 1023 characters plus the terminator. Bit 4 of State records that the widget
// owns the copy.
TEST(Set_Name, FormatsBoundedAndOwnsTheCopy) {
  Boxs box;
  const std::string long_text(5000, 'x');
  EXPECT_EQ(box.Set_Name("%s", long_text.c_str()), 1);
  ASSERT_NE(box.Name, nullptr);
  EXPECT_EQ(std::strlen(box.Name), 1023u);
  EXPECT_EQ(box.State & 4, 4);
  // The old name may be an argument of the new one.
  EXPECT_EQ(box.Set_Name("%.3s!", box.Name), 1);
  // This holds only if the new text is formatted before the old copy is released.
  EXPECT_STREQ(box.Name, "xxx!");
}

TEST(Set_Name, NullClearsOnlyAfterTheWidgetHasState) {
  Boxs fresh;
  // A literal set directly, without bit 4 in State, so the widget does not own it and must not
  // free it.
  fresh.Name = "kept";
  EXPECT_EQ(fresh.Set_Name(nullptr), 0);
  EXPECT_STREQ(fresh.Name, "kept");
  fresh.State = 1;  // as after Init
  EXPECT_EQ(fresh.Set_Name(nullptr), 0);
  EXPECT_EQ(fresh.Name, nullptr);
}

TEST(Check_Init, WarnsOnceThenCarriesOnAndKeepsAnOwnedName) {
  testkit::Capture_Sink sink;
  // Flag_Trace is global, so its value is saved here and put back at the end; the messages carry
  // it as their level.
  const int8_t trace = Flag_Trace;
  Flag_Trace = 11;
  Boxs box;
  box.Check_Init("Box::Draw");
  box.Check_Init("Box::Draw");
  // Both calls together leave three messages: the first call sets State to 2, which silences the
  // second.
  std::vector<testkit::Message> got = sink.messages();
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].text, "Tools: WARNING ! ");
  EXPECT_EQ(got[1].text, "   you must call *_Init() first");
  EXPECT_EQ(got[2].text, "   type: Box::Draw   name: no name\n");
  EXPECT_EQ(got[0].level, 11);
  EXPECT_EQ(box.State, 2);

  sink.clear();
  Boxs named;
  // Naming before Init makes State 4, no longer zero, so the second line of the warning speaks of
  // bad data; adding the warned bit gives 4 + 2 = 6.
  ASSERT_EQ(named.Set_Name("%s", "Grey"), 1);
  named.Check_Init("Box::Read");
  ASSERT_EQ(sink.messages().size(), 3u);
  EXPECT_EQ(sink.messages()[1].text, "   bad data in device's structure");
  EXPECT_EQ(sink.messages()[2].text, "   type: Box::Read   name: Grey\n");
  // The owned name is still owned, so the destructor frees it.
  EXPECT_EQ(named.State, 6);
  Flag_Trace = trace;
}

TEST(Fonts, NothingAskedGivesTheStockFontAndSizesDefaultTo12Points) {
  EXPECT_EQ(Z_Create_Font(nullptr, nullptr, nullptr, nullptr, 0), nullptr);
  // A size that is not positive becomes 12 points. Points turn into pixels by 4/3: 12 gives 16,
  // and the 10 below gives 13.33, held as 13.
  Canvas_Font* font = Z_Create_Font(nullptr, "Arial", nullptr, nullptr, -3);
  ASSERT_NE(font, nullptr);
  Canvas_Font_Metrics m;
  ASSERT_EQ(Canvas_Font_Get_Metrics(font, &m), 1);
  EXPECT_EQ(m.em, 16);
  EXPECT_EQ(m.weight, 400);
  Z_Delete_Font(nullptr, font);
  Canvas_Font* bold = Z_Create_Font(nullptr, nullptr, "bold", "i", 10);
  ASSERT_NE(bold, nullptr);
  ASSERT_EQ(Canvas_Font_Get_Metrics(bold, &m), 1);
  EXPECT_EQ(m.weight, 700);
  EXPECT_EQ(m.italic, 1);
  EXPECT_EQ(m.em, 13);
  Z_Delete_Font(nullptr, bold);
}

TEST(Fonts, OnlyTheFirstFailureIsWritten) {
  testkit::Capture_Sink sink;
  EXPECT_EQ(Z_Create_Font(nullptr, "No Such Face", nullptr, nullptr, 12), nullptr);
  EXPECT_EQ(Z_Create_Font(nullptr, "No Such Face", nullptr, nullptr, 12), nullptr);
  std::vector<testkit::Message> got = sink.messages();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].level, 7);
  EXPECT_EQ(got[0].text, "WARNING: in Z_Create_Font()");
  EXPECT_EQ(got[1].text, "Unable to allocate font:(name:No Such Face height:-16 weight:0 )");
}

TEST(Text_Escape, DoublesAmpersandsWithinItsBuffer) {
  EXPECT_STREQ(Z_Text_Escape("R&D"), "R&&D");
  EXPECT_STREQ(Z_Text_Escape("plain"), "plain");
  // 129 characters are too many to escape: the very same pointer comes back with its ampersands
  // undoubled.
  const std::string long_text(129, '&');
  EXPECT_EQ(Z_Text_Escape(long_text.c_str()), long_text.c_str());  // unchanged, not copied
  const char* empty = "";
  EXPECT_EQ(Z_Text_Escape(empty), empty);
  // 128 ampersands would need 256 bytes: the result stops within 139
  // characters, at a whole pair.
  const std::string many(128, '&');
  const char* got = Z_Text_Escape(many.c_str());
  EXPECT_LE(std::strlen(got), 139u);
  // An odd length would mean a pair cut in half, so 138 is the most that can pass.
  EXPECT_EQ(std::strlen(got) % 2, 0u);
  EXPECT_EQ(std::string(got), std::string(std::strlen(got), '&'));
}

}  // namespace
