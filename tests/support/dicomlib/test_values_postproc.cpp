// Completion and checks of dates and times after a header read.
#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <string>

#include "support/dicomlib/values.h"

namespace {

// Checks what the postproc calls do to a date or time record already filled from text. Each check
// first calls Make_Kest_Date or Make_Kest_Time, then the postproc call, whose return value is the
// warning or null, and then reads the record back. Table rows cover fixed values, and the birth
// test works relative to the current year. Null warnings are turned into "<null>" so that both
// sides compare as strings.
std::string Values_Postproc_Or_Null(const char* text) { return text ? text : "<null>"; }

int This_Year() {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  localtime_r(&now, &parts);
  // tm_year counts from 1900, so 2030 is held as 130.
  return parts.tm_year + 1900;
}

struct Values_Postproc_Date_Case {
  const char* text;
  const char* tmpl;
  int birth;
  // Bad or missing parts stay in the number: "199501" has day 0 and gives 19950100, and year 0
  // gives 101.
  int after;  // yyyymmdd after the call
  const char* warning;
};

TEST(Values_Postproc, Dates) {
  // With birth 0 the two-digit years turn over between 69 and 70: 69 becomes 2069, 70 becomes
  // 1970. February 29 passes in 2000 but not in 1900, which is divisible by 100 and not by 400.
  const Values_Postproc_Date_Case cases[] = {
      {"19950112", "yyyymmdd", 0, 19950112, nullptr},
      {"950112", "yymmdd", 0, 19950112, nullptr},
      {"050112", "yymmdd", 0, 20050112, nullptr},
      {"690101", "yymmdd", 0, 20690101, nullptr},
      {"700101", "yymmdd", 0, 19700101, nullptr},
      {"19951301", "yyyymmdd", 0, 19951301, "month 13 out of range (1995-13-01)"},
      {"19950230", "yyyymmdd", 0, 19950230, "day 30 out of range (1995-02-30)"},
      {"20000229", "yyyymmdd", 0, 20000229, nullptr},
      {"19000229", "yyyymmdd", 0, 19000229, "day 29 out of range (1900-02-29)"},
      {"19960229", "yyyymmdd", 1, 19960229, nullptr},
      {"199501", "yyyymmdd", 0, 19950100, "incomplete date (1995-01-00)"},
      {"00000101", "yyyymmdd", 0, 101, "year 0 out of range (0000-01-01)"},
      {"", "yyyymmdd", 0, 0, nullptr},
  };
  for (const Values_Postproc_Date_Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " birth " + std::to_string(c.birth));
    Kestrovane_Date date{};
    (void)Make_Kest_Date(&date, c.text, c.tmpl);
    // Comparing the char pointers themselves would compare addresses, not texts.
    EXPECT_EQ(Values_Postproc_Or_Null(Kest_Date_Postproc(&date, c.birth)), Values_Postproc_Or_Null(c.warning));
    EXPECT_EQ(Get_Kest_Date(&date), c.after);
    EXPECT_EQ(date.flags & Date_Flag_Year_2, 0);
  }
}

TEST(Values_Postproc, BirthYearsLieInThePast) {
  // The birth rule depends on the current year, so the expected values are derived from the clock.
  const int now = This_Year();
  char text[16];
  // This year's two digits stay in this century; next year's go back a century.
  std::snprintf(text, sizeof text, "%02d0101", now % 100);
  Kestrovane_Date date{};
  ASSERT_EQ(Make_Kest_Date(&date, text, "yymmdd"), 1);
  EXPECT_EQ(Kest_Date_Postproc(&date, 1), nullptr);
  EXPECT_EQ(date.year, now);

  std::snprintf(text, sizeof text, "%02d0101", (now + 1) % 100);
  ASSERT_EQ(Make_Kest_Date(&date, text, "yymmdd"), 1);
  EXPECT_EQ(Kest_Date_Postproc(&date, 1), nullptr);
  // In 2030 the text would be "310101" and the expected year 2031 - 100 = 1931.
  EXPECT_EQ(date.year, now + 1 - 100);

  // Four digits are kept as they are, and a birth to come is told.
  ASSERT_EQ(Make_Kest_Date(&date, now + 1, 6, 15), 1);
  char expected[64];
  std::snprintf(expected, sizeof expected, "date of birth in the future (%04d-06-15)", now + 1);
  EXPECT_EQ(Values_Postproc_Or_Null(Kest_Date_Postproc(&date, 1)), expected);
  EXPECT_EQ(Kest_Date_Postproc(&date, 0), nullptr);  // only a birth cannot be ahead
}

TEST(Values_Postproc, Times) {
  struct Case {
    const char* text;
    const char* warning;
  };
  // Hour, minute and second are judged in that order and the first bad one is named: "256161" has
  // three bad parts but reports the hour.
  const Case cases[] = {
      {"123045", nullptr},
      {"235959", nullptr},
      {"123060", nullptr},  // leap second
      {"256161", "hour 25 out of range (25:61:61)"},
      {"126161", "minute 61 out of range (12:61:61)"},
      {"123061", "second 61 out of range (12:30:61)"},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Kestrovane_Time time{};
    (void)Make_Kest_Time(&time, c.text, "hhmmss");
    const int before = Get_Kest_Time(&time);
    EXPECT_EQ(Values_Postproc_Or_Null(Kest_Time_Postproc(&time)), Values_Postproc_Or_Null(c.warning));
    EXPECT_EQ(Get_Kest_Time(&time), before);  // a bad time is reported, not changed
  }
}

}  // namespace
