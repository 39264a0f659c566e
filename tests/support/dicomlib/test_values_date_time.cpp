// Dates and times: templates, DICOM forms, numbers, comparison, texts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "support/dicomlib/values.h"

namespace {

// Exercises the date and time values of the support library by building them from text, DICOM
// bytes, numbers and epoch seconds, then reading, comparing, copying and printing them. Builders
// report success both by return value and in the value's set field, so many checks look at both.
// Table-driven tests feed rows of input and expected fields through one loop. The printing tests
// also depend on two shared template pointers, which they replace with heap texts and put back
// before they end. Printed texts come from a per-thread ring, so a result is valid only for a
// limited number of later calls.
std::string Or_Null(const char* text) { return text ? text : "<null>"; }

// One row of the date table. The year is expected as written, without a century added: 950112
// through yymmdd gives year 95, not 1995.
struct Date_Case {
  const char* tmpl;
  const char* text;
  // Expected as the builder's return value and as the set field it leaves behind.
  int set;
  int year;
  int month;
  int day;
  // Follows the digits actually read, not the template: the text 95 read through yyyymmdd still
  // gives a two-digit year.
  bool two_digit_year;
};

// Separators are loose in both directions: a text may have them where the template has none, or
// lack those the template asks for. Ranges are not checked while reading, so month 13 and 30
// February are kept. In the last row the year takes 1995, the four-letter day run takes only 99,
// the month takes the next 99, and the final 12 stays unread. Rows that fail expect zero in each
// field.
const Date_Case Date_Cases[] = {
    {"yyyymmdd", "19950112", 1, 1995, 1, 12, false},
    {"yyyymmdd", "1995.01.12", 1, 1995, 1, 12, false},  // ACR-NEMA
    {"yyyymmdd", "  19950112  ", 1, 1995, 1, 12, false},
    {"yyyymmdd", "19950112123045", 1, 1995, 1, 12, false},
    {"yyyymmdd", "199501", 1, 1995, 1, 0, false},  // partial
    {"yyyymmdd", "19951301", 1, 1995, 13, 1, false},
    {"yyyymmdd", "19950230", 1, 1995, 2, 30, false},
    {"yyyymmdd", "", 0, 0, 0, 0, false},
    {"yyyymmdd", "ABCDEFGH", 0, 0, 0, 0, false},
    {"yyyymmdd", "+1995", 0, 0, 0, 0, false},
    {"yymmdd", "950112", 1, 95, 1, 12, true},
    {"yy-mm-dd", "95-01-12", 1, 95, 1, 12, true},
    {"yyyy-mm-dd", "1995-01-12", 1, 1995, 1, 12, false},
    {"yyyy-mm-dd", "19950112", 1, 1995, 1, 12, false},
    {"yyyy/mm/dd", "1995/01/12", 1, 1995, 1, 12, false},
    {"yyyy:mm:dd", "1995:01:12 10:20:30", 1, 1995, 1, 12, false},
    {"mm/dd/yy", "01/12/95", 1, 95, 1, 12, true},
    {"mm/dd/yyyy", "1/5/2020", 1, 2020, 1, 5, false},
    {"dd/mm/yyyy", "12/01/1995", 1, 1995, 1, 12, false},
    {"dd-mmm-yyyy", "12-JAN-1995", 1, 1995, 1, 12, false},
    {"dd-mmm-yyyy", "12-january-1995", 1, 1995, 1, 12, false},
    {"dd-mmm-yyyy", "12 Dec 1995", 1, 1995, 12, 12, false},
    {"dd-mmm-yyyy", "12-XYZ-1995", 0, 0, 0, 0, false},
    {"dd-ccc-yy", "12-JAN-95", 1, 95, 1, 12, true},
    {"dd-ccc-yyyy", "03-Feb-2001", 1, 2001, 2, 3, false},
    {"ccc-dd-yyyy", "MAR-12-1995", 1, 1995, 3, 12, false},
    {"dd-mmm-yy", "12-JAN-95", 1, 95, 1, 12, true},
    {"ddmmmyyyy", "12JAN1995", 1, 1995, 1, 12, false},
    {"mmm-dd-yy", "JAN-12-95", 1, 95, 1, 12, true},
    {"mm-dd-yy", "01-12-95", 1, 95, 1, 12, true},
    {"mmddyyyy", "01121995", 1, 1995, 1, 12, false},
    {"mmddyy", "011295", 1, 95, 1, 12, true},
    {"yyyymmdd", "95", 1, 95, 0, 0, true},
    {"yyyyddddmm", "1995999912", 1, 1995, 99, 99, false},  // two digits a field
};

TEST(Values_Date, ReadThroughTemplates) {
  for (const Date_Case& c : Date_Cases) {
    // Names the row in a failure message, since all rows share the same assertion lines.
    SCOPED_TRACE(std::string(c.tmpl) + " <- \"" + c.text + "\"");
    Kestrovane_Date date{};
    date.set = 9;  // a builder replaces what was there
    EXPECT_EQ(Make_Kest_Date(&date, c.text, c.tmpl), c.set);
    EXPECT_EQ(date.set, c.set);
    EXPECT_EQ(date.year, c.year);
    EXPECT_EQ(date.month, c.month);
    EXPECT_EQ(date.day, c.day);
    // Tests this one bit only, so other flags may be set without failing the row.
    EXPECT_EQ((date.flags & Date_Flag_Year_2) != 0, c.two_digit_year);
  }
}

// One row of the time table. Fields are expected as read, so 25:61:61 is a legal expectation here.
struct Time_Case {
  const char* tmpl;
  const char* text;
  int set;
  int hour;
  int minute;
  int second;
  // Fraction in millionths of a second, whatever its written length: .25 is 250000 and .5 is
  // 500000.
  int micro;
};

// Missing trailing fields count as zero, so 1230 is 12:30:00 and a lone 7 is seven o'clock. In
// 12304512 the last two digits fall to the ff run and mean .12 of a second, hence 120000. With
// hhhh:mm the text 999959 gives hour 99 and minute 99, and the remaining 59 is not taken as
// seconds.
const Time_Case Time_Cases[] = {
    {"hhmmss", "123045", 1, 12, 30, 45, 0},
    {"hhmmss", "12:30:45", 1, 12, 30, 45, 0},  // ACR-NEMA
    {"hhmmss", "1230", 1, 12, 30, 0, 0},
    {"hhmmss", "7", 1, 7, 0, 0, 0},
    {"hhmmss", "", 0, 0, 0, 0, 0},
    {"hhmmss", "ab", 0, 0, 0, 0, 0},
    {"hhmmss", "256161", 1, 25, 61, 61, 0},
    {"hhmmssff", "12304512", 1, 12, 30, 45, 120000},
    {"hh:mm:ss", "12:30:45", 1, 12, 30, 45, 0},
    {"hh:mm:ss", "9:05:01", 1, 9, 5, 1, 0},
    {"hh:mm:ss", "123045", 1, 12, 30, 45, 0},
    {"hhhh:mm", "999959", 1, 99, 99, 0, 0},  // no field takes more than two digits
    {"hh:mm:ss.ff", "12:30:45.25", 1, 12, 30, 45, 250000},
    {"hh:mm:ss.fff", "12:30:45.123", 1, 12, 30, 45, 123000},
    {"hhmmss.ffffff", "123045.123456", 1, 12, 30, 45, 123456},
    {"hhmmss.ffffff", "123045.5", 1, 12, 30, 45, 500000},
    {"hhmmss.ffffff", "123045", 1, 12, 30, 45, 0},
};

TEST(Values_Time, ReadThroughTemplates) {
  for (const Time_Case& c : Time_Cases) {
    SCOPED_TRACE(std::string(c.tmpl) + " <- \"" + c.text + "\"");
    Kestrovane_Time time{};
    // A stale nonzero flag makes the failing rows prove that the builder clears it, not merely
    // that it leaves it alone.
    time.set = 9;
    EXPECT_EQ(Make_Kest_Time(&time, c.text, c.tmpl), c.set);
    EXPECT_EQ(time.set, c.set);
    EXPECT_EQ(time.hour, c.hour);
    EXPECT_EQ(time.minute, c.minute);
    EXPECT_EQ(time.second, c.second);
    EXPECT_EQ(time.micro, c.micro);
  }
}

// Null targets and null sources must give 0 or do nothing. The free and swap calls have no result
// to check, so for them returning normally is the test.
TEST(Values_Date_Time, NullArgumentsGiveNothing) {
  Kestrovane_Date date{};
  Kestrovane_Time time{};
  // The cast gives the null a text type, so the choice of overload does not rest on a bare
  // nullptr.
  EXPECT_EQ(Make_Kest_Date(&date, static_cast<const char*>(nullptr), "yyyymmdd"), 0);
  EXPECT_EQ(Make_Kest_Date(nullptr, "19950112", "yyyymmdd"), 0);
  EXPECT_EQ(Make_Kest_Time(&time, static_cast<const char*>(nullptr), "hhmmss"), 0);
  EXPECT_EQ(Make_Kest_Time(nullptr, 1, 2, 3), 0);
  EXPECT_EQ(Make_Kest_Date_DICOM(&date, nullptr, 8), 0);
  EXPECT_EQ(Make_Kest_Time_DICOM(&time, nullptr, 6), 0);
  EXPECT_EQ(Date_Copy(nullptr, &date), 0);
  EXPECT_EQ(Time_Copy(&time, nullptr), 0);
  Date_Free(nullptr);
  Time_Free(nullptr);
  Date_Swap(&date, nullptr);
  Time_Swap(nullptr, &time);
  EXPECT_EQ(Get_Kest_Date(nullptr), 0);
  EXPECT_EQ(Get_Kest_Time(nullptr), 0);
  // A null result means no complaint; it is also what a valid time gets in FromNumbers.
  EXPECT_EQ(Kest_Date_Postproc(nullptr, 0), nullptr);
  EXPECT_EQ(Kest_Time_Postproc(nullptr), nullptr);
}

TEST(Values_Date_Time, DICOMValuesAreReadWithinTheirLength) {
  // Exact-size blocks without terminators: an over-read trips the sanitizer.
  const std::string da = "1995011299";
  // Holds just the first eight of the ten characters, so the trailing 99 is not in the block and
  // the length is the only end the reader has.
  std::vector<char> area(da.begin(), da.begin() + 8);
  Kestrovane_Date date{};
  ASSERT_EQ(Make_Kest_Date_DICOM(&date, area.data(), area.size()), 1);
  EXPECT_EQ(Get_Kest_Date(&date), 19950112);
  EXPECT_EQ(Make_Kest_Date_DICOM(&date, "1995.01.12 ", 11), 1);  // padded ACR-NEMA
  EXPECT_EQ(Get_Kest_Date(&date), 19950112);
  // A value of blanks only counts as absent, not as a malformed date.
  EXPECT_EQ(Make_Kest_Date_DICOM(&date, "        ", 8), 0);

  const std::string tm = "123045.5 ";
  std::vector<char> tarea(tm.begin(), tm.end());
  Kestrovane_Time time{};
  ASSERT_EQ(Make_Kest_Time_DICOM(&time, tarea.data(), tarea.size()), 1);
  EXPECT_EQ(Get_Kest_Time(&time), 123045);
  EXPECT_EQ(time.micro, 500000);
  EXPECT_EQ(Make_Kest_Time_DICOM(&time, "12:30:45.25", 11), 1);
  EXPECT_EQ(time.micro, 250000);
  // The length wins over the terminator: only 12 is read from 1230, so the result is 12:00:00 and
  // not 12:30:00.
  ASSERT_EQ(Make_Kest_Time_DICOM(&time, "1230", 2), 1);
  EXPECT_EQ(Get_Kest_Time(&time), 120000);

  const std::string dt = "19950112123045.5+0100";
  std::vector<char> dtarea(dt.begin(), dt.end());
  // The zone offset is accepted but not applied: the time stays 12:30:45 instead of moving by an
  // hour.
  ASSERT_EQ(Make_Kest_DateTime_DICOM(&date, &time, dtarea.data(), dtarea.size()), 1);
  EXPECT_EQ(Get_Kest_Date(&date), 19950112);
  EXPECT_EQ(Get_Kest_Time(&time), 123045);
  EXPECT_EQ(time.micro, 500000);
  // A date followed directly by an offset has no time part. The time still holds 12:30:45 from the
  // call before, so set being 0 shows that it is cleared, and that 0500 is not mistaken for a
  // time.
  ASSERT_EQ(Make_Kest_DateTime_DICOM(&date, &time, "19950112-0500", 13), 1);
  EXPECT_EQ(time.set, 0);
  // The time target may be null when only the date is wanted, and a year alone is enough for
  // success.
  EXPECT_EQ(Make_Kest_DateTime_DICOM(&date, nullptr, "1995", 4), 1);
  EXPECT_EQ(Make_Kest_DateTime_DICOM(&date, &time, "", 0), 0);
}

// Dates from numbers are bounded but not checked against the calendar, while times from numbers
// are wrapped into one day.
TEST(Values_Date_Time, FromNumbers) {
  Kestrovane_Date date{};
  EXPECT_EQ(Make_Kest_Date(&date, 2020, 2, 30), 1);  // kept as given, checked later
  // The one-argument getter packs the date as year * 10000 + month * 100 + day.
  EXPECT_EQ(Get_Kest_Date(&date), 20200230);
  // A refused build must also drop the earlier date, which the set check after it confirms.
  EXPECT_EQ(Make_Kest_Date(&date, 0, 1, 1), 0);
  EXPECT_EQ(date.set, 0);
  EXPECT_EQ(Make_Kest_Date(&date, 10000, 1, 1), 0);
  EXPECT_EQ(Make_Kest_Date(&date, 2000, 300, 1), 0);

  struct Case {
    int h;
    int m;
    double s;
    // Packed as hour * 10000 + minute * 100 + second, so leading zeros vanish: 101 stands for
    // 00:01:01.
    int expect;
    int micro;
  };
  // The total is taken modulo 86400 seconds. For 23:59 plus 120 s it is 86340 + 120 = 86460, which
  // leaves 60 and so 00:01:00, packed as 100. Negative totals wrap backwards: -1 s becomes
  // 23:59:59. Three days and 61 s leave 61, packed as 101.
  const Case cases[] = {
      {12, 30, 45, 123045, 0},       {23, 59, 120, 100, 0},      {0, 0, -1, 235959, 0},
      {25, 0, 0, 10000, 0},          {12, 0, 45.5, 120045, 500000},
      {0, 0, 86400.0 * 3 + 61, 101, 0}, {-1, 0, 0, 230000, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.h) + ":" + std::to_string(c.m) + ":" + std::to_string(c.s));
    Kestrovane_Time time{};
    ASSERT_EQ(Make_Kest_Time(&time, c.h, c.m, c.s), 1);
    EXPECT_EQ(Get_Kest_Time(&time), c.expect);
    EXPECT_EQ(time.micro, c.micro);
    EXPECT_EQ(Kest_Time_Postproc(&time), nullptr);  // numbers always give a valid time
  }
  Kestrovane_Time time{};
  ASSERT_EQ(Make_Kest_Time(&time, 1, 2, 3), 1);
  EXPECT_EQ(Get_Kest_Time(&time), 10203);
  // 7.25 is exact in binary, so the microseconds can be compared for equality even though the
  // argument is a float.
  ASSERT_EQ(Make_Kest_Time(&time, 0, 0, 7.25f), 1);
  EXPECT_EQ(time.micro, 250000);
  // NaN cannot be wrapped into a day, so it is refused and the earlier 7.25 s value is cleared.
  EXPECT_EQ(Make_Kest_Time(&time, 0, 0, std::strtod("nan", nullptr)), 0);
  EXPECT_EQ(time.set, 0);
}

// Pins the zone to UTC so that the expected dates do not depend on where the test runs, then
// restores the environment.
TEST(Values_Date_Time, FromSecondsSince1970) {
  const char* old_tz = std::getenv("TZ");
  // Copied because the pointer from getenv may stop being valid once setenv changes the variable.
  const std::string keep = old_tz ? old_tz : "";
  setenv("TZ", "UTC", 1);
  // Makes the C library take up the new TZ value; it is called again after the restore for the
  // same reason.
  tzset();
  Kestrovane_Date date{};
  Kestrovane_Time time{};
  // The explicit type selects the overload for seconds; a plain 0 could also be taken as a null
  // pointer.
  ASSERT_EQ(Make_Kest_Date(&date, int64_t{0}), 1);
  ASSERT_EQ(Make_Kest_Time(&time, int64_t{0}), 1);
  EXPECT_EQ(Get_Kest_Date(&date), 19700101);
  EXPECT_EQ(time.set, 1);  // midnight is a set time
  // Midnight packs to 0, the same number a null time gives, so only the set field tells them
  // apart.
  EXPECT_EQ(Get_Kest_Time(&time), 0);
  // 951782400 is 11016 whole days, which lands on a leap day; 3723 = 3600 + 2 * 60 + 3 supplies
  // the time.
  ASSERT_EQ(Make_Kest_Date(&date, int64_t{951782400 + 3723}), 1);  // 2000-02-29 01:02:03
  ASSERT_EQ(Make_Kest_Time(&time, int64_t{951782400 + 3723}), 1);
  EXPECT_EQ(Get_Kest_Date(&date), 20000229);
  EXPECT_EQ(Get_Kest_Time(&time), 10203);
  // One day before the epoch: negative seconds must count backwards into 1969.
  ASSERT_EQ(Make_Kest_Date(&date, int64_t{-86400}), 1);
  EXPECT_EQ(Get_Kest_Date(&date), 19691231);
  // An absent TZ is removed again and not set to an empty text, because the two can mean different
  // zones.
  if (old_tz)
    setenv("TZ", keep.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
}

// Getters with output pointers return the set flag, unlike the one-argument form, which returns
// the packed number.
TEST(Values_Date_Time, GettersAndUnsetValues) {
  Kestrovane_Time time{};
  // The outputs start at -1, so the zeros expected below prove that the getter writes them even
  // for an unset value.
  float hours = -1;
  int h = -1;
  int m = -1;
  float s = -1;
  EXPECT_EQ(Get_Kest_Time(&time, &hours), 0);
  EXPECT_EQ(hours, 0.0f);
  EXPECT_EQ(Get_Kest_Time(&time, &h, &m, &s), 0);
  EXPECT_EQ(h + m, 0);
  ASSERT_EQ(Make_Kest_Time(&time, "123045.5", "hhmmss.f"), 1);
  EXPECT_EQ(Get_Kest_Time(&time, &hours), 1);
  // The value is about 12.51264 hours. A float near 12 has steps of roughly 1e-6, so the tolerance
  // leaves room for rounding.
  EXPECT_NEAR(hours, 12 + 30 / 60.0 + 45.5 / 3600.0, 1e-5);
  EXPECT_EQ(Get_Kest_Time(&time, &h, &m, &s), 1);
  EXPECT_EQ(h, 12);
  EXPECT_EQ(m, 30);
  EXPECT_FLOAT_EQ(s, 45.5f);
  // A null output is allowed and still yields the flag.
  EXPECT_EQ(Get_Kest_Time(&time, nullptr), 1);

  Kestrovane_Date date{};
  int y = -1;
  int mo = -1;
  int d = -1;
  EXPECT_EQ(Get_Kest_Date(&date, &y, &mo, &d), 0);
  EXPECT_EQ(y + mo + d, 0);
  ASSERT_EQ(Make_Kest_Date(&date, "19950112", "yyyymmdd"), 1);
  EXPECT_EQ(Get_Kest_Date(&date, &y, &mo, &d), 1);
  EXPECT_EQ(y * 10000 + mo * 100 + d, 19950112);
}

// An unset value sorts before a set one and two unset values are equal. Each pair is also compared
// the other way round, which must flip the sign.
TEST(Values_Date_Time, ThreeWayComparison) {
  struct Case {
    const char* a;
    const char* b;
    int sign;
  };
  // 19951201 against 19950131 shows that the month decides before the day, although 01 is less
  // than 31.
  const Case dates[] = {{"", "", 0},         {"", "19950112", -1},       {"19950112", "", 1},
                        {"19950112", "19950112", 0}, {"19950112", "19950113", -1},
                        {"19951201", "19950131", 1}, {"19940101", "19950101", -1}};
  for (const Case& c : dates) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    // Empty texts fail to build and leave the value unset, which is how the unset operands are
    // made; the build results are therefore ignored.
    Kestrovane_Date a{};
    Kestrovane_Date b{};
    (void)Make_Kest_Date(&a, c.a, "yyyymmdd");
    (void)Make_Kest_Date(&b, c.b, "yyyymmdd");
    EXPECT_EQ(Kest_Date_Cmp(&a, &b), c.sign);
    EXPECT_EQ(Kest_Date_Cmp(&b, &a), -c.sign);
  }
  // Midnight against an empty text checks that 00:00:00 is not treated as unset. The .1 and .2
  // pair differs only in microseconds.
  const Case times[] = {{"", "", 0},           {"", "000000", -1},        {"000000", "", 1},
                        {"123045", "123045", 0}, {"123045.1", "123045.2", -1},
                        {"130000", "125959", 1}};
  for (const Case& c : times) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    Kestrovane_Time a{};
    Kestrovane_Time b{};
    (void)Make_Kest_Time(&a, c.a, "hhmmss.ffffff");
    (void)Make_Kest_Time(&b, c.b, "hhmmss.ffffff");
    EXPECT_EQ(Kest_Time_Cmp(&a, &b), c.sign);
    EXPECT_EQ(Kest_Time_Cmp(&b, &a), -c.sign);
  }
  EXPECT_EQ(Kest_Date_Cmp(nullptr, nullptr), 0);
  EXPECT_EQ(Kest_Time_Cmp(nullptr, nullptr), 0);
}

TEST(Values_Date_Time, CopyFreeSwap) {
  Kestrovane_Date a{};
  Kestrovane_Date b{};
  ASSERT_EQ(Make_Kest_Date(&a, "19950112", "yyyymmdd"), 1);
  EXPECT_NE(Date_Copy(&b, &a), 0);
  EXPECT_EQ(Kest_Date_Cmp(&a, &b), 0);
  // Frees the original after copying, so the swap that follows moves the only remaining value back
  // and leaves b unset.
  Date_Free(&a);
  EXPECT_EQ(a.set, 0);
  Date_Swap(&a, &b);
  EXPECT_EQ(Get_Kest_Date(&a), 19950112);
  EXPECT_EQ(b.set, 0);

  Kestrovane_Time t{};
  Kestrovane_Time u{};
  ASSERT_EQ(Make_Kest_Time(&t, "123045", "hhmmss"), 1);
  EXPECT_NE(Time_Copy(&u, &t), 0);
  // Copying a value onto itself must succeed and keep it, which the comparison with t confirms.
  EXPECT_NE(Time_Copy(&u, &u), 0);
  EXPECT_EQ(Kest_Time_Cmp(&t, &u), 0);
  Time_Free(&t);
  Time_Swap(&t, &u);
  EXPECT_EQ(Get_Kest_Time(&t), 123045);
  EXPECT_EQ(u.set, 0);
}

// Covers readable and DICOM output, templates replaced at run time, field widths, and how long the
// returned texts live.
TEST(Values_Date_Time, Texts) {
  Kestrovane_Date date{};
  Kestrovane_Time time{};
  ASSERT_EQ(Make_Kest_Date(&date, "19950112", "yyyymmdd"), 1);
  ASSERT_EQ(Make_Kest_Time(&time, "123045.5", "hhmmss.ffffff"), 1);
  // The half second is not shown, because the template in use here has no fraction.
  EXPECT_EQ(Or_Null(Time_2_Str(&date, &time)), "12-JAN-1995 12:30:45");
  EXPECT_EQ(Or_Null(Time_2_Str(&date, nullptr)), "12-JAN-1995");
  EXPECT_EQ(Or_Null(Time_2_Str(nullptr, &time)), "12:30:45");
  Kestrovane_Time unset{};
  // An unset time is left out just like a null one; with no date either, the result is null and
  // not an empty text.
  EXPECT_EQ(Or_Null(Time_2_Str(&date, &unset)), "12-JAN-1995");
  EXPECT_EQ(Time_2_Str(nullptr, &unset), nullptr);
  EXPECT_EQ(Time_2_Str(nullptr, nullptr), nullptr);

  EXPECT_EQ(Or_Null(Time_2_DICOM(&date, nullptr)), "19950112");
  // The fraction is written with six digits when there is one and dropped when the microseconds
  // are 0, as the 070809 case shows.
  EXPECT_EQ(Or_Null(Time_2_DICOM(nullptr, &time)), "123045.500000");
  EXPECT_EQ(Or_Null(Time_2_DICOM(&date, &time)), "19950112123045.500000");
  ASSERT_EQ(Make_Kest_Time(&time, 7, 8, 9), 1);
  EXPECT_EQ(Or_Null(Time_2_DICOM(nullptr, &time)), "070809");
  EXPECT_EQ(Time_2_DICOM(nullptr, nullptr), nullptr);

  // The templates are owned texts that a rule may replace.
  char* keep_date = Kest_Date_Template;
  char* keep_time = Kest_Time_Template;
  // Must be a heap copy, since the template is later released with free; a literal there would
  // break that.
  Kest_Date_Template = strdup("yyyy/mm/dd (mmm)");
  Kest_Time_Template = strdup("hh.mm.ss.fff");
  // Needed again because the time was set to 07:08:09 above.
  ASSERT_EQ(Make_Kest_Time(&time, "123045.5", "hhmmss.f"), 1);
  // One template can show the month as digits and as a name, and fff cuts the six stored digits to
  // 500.
  EXPECT_EQ(Or_Null(Time_2_Str(&date, &time)), "1995/01/12 (Jan) 12.30.45.500");
  // With NULL templates the builders read by them too.
  Kestrovane_Date read{};
  ASSERT_EQ(Make_Kest_Date(&read, "2001/02/03", nullptr), 1);
  EXPECT_EQ(Get_Kest_Date(&read), 20010203);
  // Field widths as a template gives them: short runs do not cut a value,
  // long ones pad it with zeros, a fraction keeps six digits.
  const struct {
    const char* date_template;
    const char* time_template;
    const char* shown;
  } widths[] = {
      {"d/m/y", "h:m:s", "12/1/95 12:30:45"},
      {"dd.mm.yyyyyy", "hhh mmm sss f", "12.01.001995 012 030 045 5"},
      {"yyyymmdd", "hh:mm:ss.ffffffff", "19950112 12:30:45.50000000"},
      {"yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy", "", "0000000000000000000000000000000"},
  };
  for (const auto& w : widths) {
    // The previous templates are released first, as each pass owns the pair it installs.
    std::free(Kest_Date_Template);
    std::free(Kest_Time_Template);
    Kest_Date_Template = strdup(w.date_template);
    Kest_Time_Template = strdup(w.time_template[0] != '\0' ? w.time_template : "");
    // A row without a time template passes a null time, so only the date is printed.
    EXPECT_EQ(Or_Null(Time_2_Str(&date, w.time_template[0] != '\0' ? &time : nullptr)), w.shown)
        << w.date_template << " " << w.time_template;
  }
  std::free(Kest_Date_Template);
  std::free(Kest_Time_Template);
  Kest_Date_Template = nullptr;  // NULL means the built-in defaults
  Kest_Time_Template = nullptr;
  EXPECT_EQ(Or_Null(Time_2_Str(&date, &time)), "12-JAN-1995 12:30:45");
  // The saved pointers were never freed, so later tests get the same templates as before.
  Kest_Date_Template = keep_date;
  Kest_Time_Template = keep_time;

  // Eight texts of a thread stay valid together.
  const char* texts[8];
  // Keeps the pointers without copying. Each text differs in its second character, the hour's last
  // digit: k = 3 gives 030000. A reused slot would show a later digit in an earlier text.
  for (int k = 0; k < 8; ++k) {
    ASSERT_EQ(Make_Kest_Time(&time, k, 0, 0), 1);
    texts[k] = Time_2_DICOM(nullptr, &time);
  }
  for (int k = 0; k < 8; ++k) EXPECT_EQ(texts[k][1], '0' + k);
}

// The DICOM forms read exactly as their templates read them, whatever the
// text: the usual digits, fractions of every length, blanks, separators,
// letters, short and long texts.
TEST(DICOM_Forms, ReadAsTheirTemplates) {
  // Includes impossible dates, a letter O in place of a zero, tabs, and texts that are too short
  // or too long.
  const char* dates[] = {"20240131", "19700101", "00000000", "99999999", "20241399", " 20240131 ",
                         "2024013", "202401311", "2024-01-31", "2024.01.31", "2024O131", "",
                         "   ", "20240131\t", "1995", "19950112123045"};
  for (const char* t : dates) {
    SCOPED_TRACE(std::string("date '") + t + "'");
    // Both start zeroed because the whole structures are compared byte by byte below, flags and
    // padding included.
    Kestrovane_Date quick{}, walked{};
    const char* trimmed = t;
    while (*trimmed == ' ' || *trimmed == '\t') ++trimmed;
    const int a = Make_Kest_Date_DICOM(&quick, t, std::strlen(t));
    // For a blank text the template reader is not called: the expected result is 0 and an
    // untouched, zeroed value.
    const int b = *trimmed ? Make_Kest_Date_Len(&walked, t, std::strlen(t), "yyyymmdd") : 0;
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::memcmp(&quick, &walked, sizeof quick), 0)
        << quick.year << "-" << int(quick.month) << "-" << int(quick.day) << " / " << walked.year << "-"
        << int(walked.month) << "-" << int(walked.day);
  }
  const char* times[] = {"123456", "235959.999999", "000000.1", "123456.12", "123456.1234567890",
                         "123456.", "123456.12x", "1234", "12", "12:34:56", "12:34:56.5", "123456 ",
                         " 123456.5 ", "99999999", "123456.000000", "1234567", "12345a"};
  for (const char* t : times) {
    SCOPED_TRACE(std::string("time '") + t + "'");
    Kestrovane_Time quick{}, walked{};
    // The DICOM reader gets the raw text and must drop the outer blanks itself, while the template
    // reader is given a trimmed copy.
    std::string trimmed = t;
    while (!trimmed.empty() && (trimmed.back() == ' ' || trimmed.back() == '\t')) trimmed.pop_back();
    while (!trimmed.empty() && (trimmed.front() == ' ' || trimmed.front() == '\t')) trimmed.erase(0, 1);
    const int a = Make_Kest_Time_DICOM(&quick, t, std::strlen(t));
    const int b = trimmed.empty() ? 0
                                  : Make_Kest_Time_Len(&walked, trimmed.c_str(), trimmed.size(), "hhmmss.ffffff");
    EXPECT_EQ(a, b);
    EXPECT_EQ(quick.set, walked.set);
    EXPECT_EQ(quick.hour, walked.hour);
    EXPECT_EQ(quick.minute, walked.minute);
    EXPECT_EQ(quick.second, walked.second);
    EXPECT_EQ(quick.micro, walked.micro);
  }
}

// The same date written again comes from the last text of the thread only
// while its fields and both templates are unchanged, and each text is a ring
// text of its own as before.
TEST(Values_Date_Time, ARepeatedTextFollowsItsFieldsAndTemplates) {
  Kestrovane_Date a{}, b{};
  Kestrovane_Time t{};
  ASSERT_EQ(Make_Kest_Date(&a, 1995, 1, 12), 1);
  ASSERT_EQ(Make_Kest_Date(&b, 2003, 7, 4), 1);
  ASSERT_EQ(Make_Kest_Time(&t, 12, 30, 45), 1);
  char* keep_date = Kest_Date_Template;
  char* keep_time = Kest_Time_Template;
  // Null templates select the built-in defaults, on which the expected texts rest.
  Kest_Date_Template = nullptr;
  Kest_Time_Template = nullptr;

  const char* texts[8];
  for (int k = 0; k < 8; ++k) texts[k] = Time_2_Str(&a, &t);
  for (int k = 0; k < 8; ++k) EXPECT_STREQ(texts[k], "12-JAN-1995 12:30:45");
  // Equal contents but different addresses: a repeated text gets a ring slot of its own, so a
  // caller's earlier pointer is not shared.
  EXPECT_NE(texts[0], texts[1]);

  // Each turn changes the date, or drops the date or the time, so reusing the previous text would
  // give a wrong answer.
  const struct {
    const Kestrovane_Date* date;
    const Kestrovane_Time* time;
    const char* shown;
  } turns[] = {
      {&b, &t, "04-JUL-2003 12:30:45"}, {&a, &t, "12-JAN-1995 12:30:45"},
      {&a, nullptr, "12-JAN-1995"},     {nullptr, &t, "12:30:45"},
      {&a, &t, "12-JAN-1995 12:30:45"},
  };
  for (const auto& turn : turns) EXPECT_EQ(Or_Null(Time_2_Str(turn.date, turn.time)), turn.shown);

  // A template changed in place, at the same address, is read again.
  Kest_Date_Template = strdup("yyyy-mm-dd");
  EXPECT_EQ(Or_Null(Time_2_Str(&a, &t)), "1995-01-12 12:30:45");
  // Only the first dash changes and the pointer stays the same, so a check by address alone would
  // return the old text.
  Kest_Date_Template[4] = '/';
  EXPECT_EQ(Or_Null(Time_2_Str(&a, &t)), "1995/01-12 12:30:45");
  Kest_Time_Template = strdup("hh.mm");
  EXPECT_EQ(Or_Null(Time_2_Str(&a, &t)), "1995/01-12 12.30");
  std::free(Kest_Date_Template);
  // A template longer than the thread keeps is written from each time.
  const std::string dots(50, '.');
  Kest_Date_Template = strdup(("yyyy" + dots + "dd").c_str());
  // Asked twice because a text wrongly kept from the first call would only show in a repeat.
  EXPECT_EQ(Or_Null(Time_2_Str(&a, nullptr)), "1995" + dots + "12");
  EXPECT_EQ(Or_Null(Time_2_Str(&a, nullptr)), "1995" + dots + "12");
  // Index 4 is the first dot after yyyy, so 49 dots remain, which is why the expected text drops
  // one.
  Kest_Date_Template[4] = 'm';
  EXPECT_EQ(Or_Null(Time_2_Str(&a, nullptr)), "19951" + dots.substr(1) + "12");  // one m: the month unpadded
  std::free(Kest_Date_Template);
  std::free(Kest_Time_Template);
  Kest_Date_Template = keep_date;
  Kest_Time_Template = keep_time;
}

}  // namespace
