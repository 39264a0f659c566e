// The colour scheme module: the "Color:" words, the label mixing factor it
// hands to the label module, the black and white points, its callbacks'
// limits, its help and its default keys.
#include <gtest/gtest.h>

#include "host/input/input_routing.h"
#include "tests/plugins/system_lut/colour_world.h"

namespace {

class Scheme : public colour_test::Colour_World {
 protected:
  void Start_Scheme(bool with_keys = false) {
    if (with_keys)
      Start_Modules({"system_palette", "system_hotkeys"}, true);
    else
      Start_Modules({"system_palette"}, true);
    module_ = Module("2D Color Scheme");
    ASSERT_NE(module_, nullptr);
  }
  int Scheme_Value() { return *Var<std::uint8_t>("$COLOR_SCHEME"); }
  int Clasic() { return *Var<std::uint8_t>("$COLOR_CLASIC"); }
  float Mix() { return *Var<float>("$TAG_MIX"); }
  float Mix_Seen() { return *Var<float>("$STAND_IN_MIX_SEEN"); }
  std::uint32_t Mix_Calls() { return *Var<std::uint32_t>("$STAND_IN_MIX_CALLS"); }

  Module_Functions* module_ = nullptr;
};

TEST_F(Scheme, StartValuesAndVariables) {
  Start_Scheme();
  EXPECT_STREQ(module_->Version(), "1.0 Rev-3d  (Jan 24 2018)");
  EXPECT_STREQ(module_->Script_Register(), "Color");
  EXPECT_EQ(module_->Exit, nullptr);
  EXPECT_EQ(module_->Script_Save, nullptr);
  EXPECT_EQ(Type("$COLOR_SCHEME"), 0x8010);
  EXPECT_EQ(Type("$COLOR_CLASIC"), 0x8010);
  EXPECT_EQ(Type("$COLOR_VAL_MIN"), 0x0080);
  EXPECT_EQ(Type("$COLOR_VAL_MAX"), 0x0080);
  EXPECT_EQ(Scheme_Value(), 3);
  EXPECT_EQ(Clasic(), 1);
  EXPECT_EQ(*Var<float>("$COLOR_VAL_MIN"), -1024.0f);
  EXPECT_EQ(*Var<float>("$COLOR_VAL_MAX"), 4096.0f);
}

TEST_F(Scheme, SchemeWords) {
  Start_Scheme();
  // The rows share one module and their order matters: "Tag" sets scheme 0, and the refused rows
  // after it expect that 0 to remain. Case is ignored, but an extra word or a shortened name such
  // as "gr" is refused.
  const struct {
    std::vector<const char*> words;
    int result, scheme;
  } cases[] = {
      {{"grey"}, 1, 4}, {{"MIXED"}, 1, 1},     {{"tin"}, 1, 2},       {{"over"}, 1, 3},
      {{"Tag"}, 1, 0},  {{"grey", "x"}, 0, 0}, {{"over", "1"}, 0, 0}, {{"mixed", "0.5", "1"}, 0, 0},
      {{"gr"}, 0, 0},   {{"purple"}, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.words[0]);
    EXPECT_EQ(Parse(module_, c.words), c.result);
    EXPECT_EQ(Scheme_Value(), c.scheme);
  }
  // Through a script line the scheme variable's own callback caps it at 5.
  EXPECT_EQ(Line("$COLOR_SCHEME = 9"), 1);
  EXPECT_EQ(Scheme_Value(), 5);
}

TEST_F(Scheme, MixingFactorIsLimitedHereThenByTheLabelModule) {
  Start_Scheme();
  const struct {
    const char* word;
    const char* value;
    int scheme;
    float seen, mix;
  } cases[] = {
      {"mixed", "1.5", 1, 1.0f, 0.9f},
      {"tint", "-2", 2, 0.0f, 0.1f},
      {"mixed", "0.3", 1, 0.3f, 0.3f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(Parse(module_, {c.word, c.value}), 1);
    EXPECT_EQ(Scheme_Value(), c.scheme);
    EXPECT_FLOAT_EQ(Mix_Seen(), c.seen);
    EXPECT_FLOAT_EQ(Mix(), c.mix);
  }
  // Without a value the word changes the scheme alone: the label callback must not run again, and
  // the 0.3 of the last row stays.
  const std::uint32_t calls = Mix_Calls();
  EXPECT_EQ(Parse(module_, {"tint"}), 1);
  EXPECT_EQ(Mix_Calls(), calls);
  EXPECT_FLOAT_EQ(Mix(), 0.3f);
}

TEST_F(Scheme, ClasicSwitch) {
  Start_Scheme();
  // The switch starts at 1, so the first toggle gives 0. Unlike the scheme names, both words may
  // be shortened, as "CLA" "TO" shows.
  EXPECT_EQ(Parse(module_, {"clasic", "toggle"}), 1);
  EXPECT_EQ(Clasic(), 0);
  EXPECT_EQ(Parse(module_, {"CLA", "TO"}), 1);
  EXPECT_EQ(Clasic(), 1);
  EXPECT_EQ(Parse(module_, {"clasic", "off"}), 1);
  EXPECT_EQ(Clasic(), 0);
  EXPECT_EQ(Parse(module_, {"clasic", "On"}), 1);
  EXPECT_EQ(Clasic(), 1);
  sink_.clear();
  // Without an argument the usage is shown, the result is 0 and the switch keeps its value.
  EXPECT_EQ(Parse(module_, {"clasic"}), 0);
  EXPECT_TRUE(Said(Level_Thread, "\x01" "Color:\t clasic (on|off|toggle)"));
  EXPECT_EQ(Clasic(), 1);
}

TEST_F(Scheme, BlackAndWhitePoints) {
  Start_Scheme();
  EXPECT_EQ(Line("Color: black -160"), 1);
  EXPECT_EQ(Line("color: WHITE 240.5"), 1);
  // Exact comparison is fine here, since a float holds -160 and 240.5 without rounding.
  EXPECT_EQ(*Var<float>("$COLOR_VAL_MIN"), -160.0f);
  EXPECT_EQ(*Var<float>("$COLOR_VAL_MAX"), 240.5f);
  const struct {
    std::vector<const char*> words;
    const char* said;
  } refused[] = {
      {{"black"}, "\x01" "Color:\t black " "\xF2" "value"},
      {{"white", "1", "2"}, "\x01" "Color:\t white " "\xF2" "value"},
      {{"black", "nan"}, " is not a finite grey level"},
      {{"white", "inf"}, " is not a finite grey level"},
  };
  // Refused input still returns 1, meaning handled, so the result alone cannot show the refusal.
  // Each row therefore checks the message and that both points kept their values.
  for (const auto& r : refused) {
    SCOPED_TRACE(r.said);
    sink_.clear();
    EXPECT_EQ(Parse(module_, r.words), 1);
    EXPECT_TRUE(Said(Level_Thread, r.said) || Said(Level_Warning, r.said));
    EXPECT_EQ(*Var<float>("$COLOR_VAL_MIN"), -160.0f);
    EXPECT_EQ(*Var<float>("$COLOR_VAL_MAX"), 240.5f);
  }
}

TEST_F(Scheme, Help) {
  Start_Scheme();
  // An empty list counts as a request for help, and "hel" is accepted here although the brush
  // module refuses it. Help returns 0.
  for (const std::vector<const char*>& words : {std::vector<const char*>{}, {"help"}, {"hel"}, {"?"}}) {
    sink_.clear();
    EXPECT_EQ(Parse(module_, words), 0);
    for (const char* line : {"\xF1\x03" "------ Color commands -------------",
                             "\x01" "Color: mixed [" "\xF2\x02" "value" "\xF0" "] " "\x03" "(0<value<1)",
                             "\x01" "Color: tint  [" "\xF2\x02" "value" "\xF0" "] " "\x03" "(0<value<1)",
                             "\x01" "Color: clasic (on|off|toggle)"})
      EXPECT_TRUE(Said(Level_Thread, line)) << line;
  }
  // With a capital H it is no help word, and no sub-command either.
  sink_.clear();
  EXPECT_EQ(Parse(module_, {"Help"}), 0);
  EXPECT_FALSE(Said(Level_Thread, "Color commands"));
}

TEST_F(Scheme, DefaultKeys) {
  Start_Scheme(true);
  const int F1 = 0x870;
  // The schemes run 4, 1, 2, 3 from a start value of 3, so every key has to change the scheme to
  // pass.
  const struct { int key, scheme; } keys[] = {{F1, 4}, {F1 + 1, 1}, {F1 + 2, 2}, {F1 + 3, 3}};
  for (const auto& k : keys) {
    EXPECT_EQ(Main_Key_Code(k.key), 0);
    EXPECT_EQ(Scheme_Value(), k.scheme);
  }
  // Mirrors one entry of the list behind $KEY_CODE. The list is read through a pointer to this
  // type, so the fields must keep the owner's order and sizes.
  struct Binding {
    std::int32_t code;
    char* script;
  };
  const int nb = Count("$KEY_CODE");
  const Binding* bindings = *Var<const Binding*>("$KEY_CODE");
  int mix_keys = 0;
  // rfind with position 0 tests for a prefix. It counts keys that compute the factor from its
  // present value, not keys that set a fixed one.
  for (int i = 0; i < nb; ++i)
    if (std::string(bindings[i].script).rfind("$TAG_MIX = $TAG_MIX ", 0) == 0) ++mix_keys;
  EXPECT_EQ(mix_keys, 4);
  // Shift+F2 toggles the classic look.
  EXPECT_EQ(Main_Key_Code(0x971), 0);
  EXPECT_EQ(Clasic(), 0);
}

}  // namespace
