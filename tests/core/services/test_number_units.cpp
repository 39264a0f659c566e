/*
 * Checks how a measured value becomes text: its decimals, its decimal sign, and its scaling into
 * the chosen unit with a label. The settings are named variables bound to locals of the test, so
 * writing to a local changes the next conversion.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/services/number_units.h"
#include "typed_vars.h"

namespace {

// About four digits are kept: 1.5 gets three decimals, 12.5 two, 123.45 one and 1234.56 none.
// Exactly 1000.0 still gets one decimal, and values below 1 carry no trailing zeros.
TEST(NumberText, PrecisionFollowsTheMagnitude) {
  c8test::Typed_Vars vars;
  struct Case {
    double x;
    const char* text;
  } cases[] = {
      {1234.56, "1235"}, {-2500.4, "-2500"}, {123.45, "123.5"}, {12.5, "12.50"}, {1.5, "1.500"},
      {0.00012, "0.00012"}, {0.5, "0.5"}, {1e-13, "0"}, {0.0, "0"}, {1000.0, "1000.0"},
  };
  for (const Case& c : cases) {
    char buffer[NUMBER_TEXT_MAX];
    EXPECT_EQ(std::string(Fct_Float_2_Text(c.x, buffer)), c.text) << c.x;
  }
  EXPECT_STREQ(Fct_Float_2_Text(12.5, nullptr), "12.50");  // the library's buffer
}

TEST(NumberText, RegionalFraction) {
  c8test::Typed_Vars vars;
  char fraction = ',';
  vars.Add("$REGIONAL_FRACTION", Var_Char, &fraction);
  char buffer[NUMBER_TEXT_MAX];
  EXPECT_STREQ(Fct_Float_2_Text(1.5, buffer), "1,500");
  // The variable holds the address of this local, so the new sign counts without adding it again.
  fraction = '.';
  EXPECT_STREQ(Fct_Float_2_Text(1.5, buffer), "1.500");
}

TEST(NumberUnits, ScaledByTheUnitToItsPower) {
  c8test::Typed_Vars vars;
  char buffer[NUMBER_TEXT_MAX], unit[UNIT_TEXT_MAX] = "old";
  // Without the unit variables: unscaled, no unit text.
  EXPECT_STREQ(Fct_Float_2_Vol(2.0, unit, buffer), "2.000");
  EXPECT_STREQ(unit, "");
  std::uint8_t dist = 1, surf = 1, vol = 1;
  float factors[] = {1.0f, 0.1f};
  float* factor_pt = factors;
  const char* labels[] = {"mm", "cm"};
  const char** label_pt = labels;
  const char* powers[] = {"", "^2", "^3"};
  const char** power_pt = powers;
  vars.Add("$UNITS_DIST", Var_Char | Var_Unsigned, &dist);
  vars.Add("$UNITS_SURF", Var_Char | Var_Unsigned, &surf);
  vars.Add("$UNITS_VOL", Var_Char | Var_Unsigned, &vol);
  vars.Add("$UNITS_FACTOR", Var_Array | Var_Float, &factor_pt, 2);
  vars.Add("$UNITS_LABEL", Var_Array | Var_String, &label_pt, 2);
  vars.Add("$UNITS_POWER", Var_Array | Var_String, &power_pt, 3);
  // Index 1 picks factor 0.1 and "cm", and the factor is raised to the dimension: 250 × 0.1 = 25,
  // 250 × 0.1² = 2.5, 25000 × 0.1³ = 25.
  EXPECT_STREQ(Fct_Float_2_Dist(250.0, unit, buffer), "25.00");
  EXPECT_STREQ(unit, "cm");
  EXPECT_STREQ(Fct_Float_2_Surf(250.0, unit, buffer), "2.500");
  EXPECT_STREQ(unit, "cm^2");
  EXPECT_STREQ(Fct_Float_2_Vol(25000.0, unit, buffer), "25.00");
  EXPECT_STREQ(unit, "cm^3");
  dist = 7;  // an index beyond the tables: unscaled
  EXPECT_STREQ(Fct_Float_2_Dist(250.0, nullptr, buffer), "250.0");
}

}  // namespace
