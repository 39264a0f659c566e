// Dates: builders, copies, comparison and the completion of two-digit years.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "support/dicomlib/value_template.h"
#include "support/dicomlib/values.h"

namespace {

// Gregorian rule: 2000 and 2024 are leap years, 1900 is not.
bool Is_Leap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// A month outside 1 to 12 gives 0 days, which also keeps the table index in range.
int Days_In_Month(int year, int month) {
  static constexpr int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return (month == 2 && Is_Leap(year)) ? 29 : days[month - 1];
}

// Today in local time; false when the clock cannot be read.
bool Today(int* year, int* month, int* day) {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  // localtime_r fills the caller's struct, so threads do not share the static buffer of localtime.
  if (now == static_cast<std::time_t>(-1) || localtime_r(&now, &parts) == nullptr) return false;
  *year = parts.tm_year + 1900;
  *month = parts.tm_mon + 1;
  *day = parts.tm_mday;
  return true;
}

// Only the year is required. A missing month or day arrives negative and is stored as 0, which
// Kest_Date_Postproc later reports as incomplete. Month and day are not checked against the
// calendar here.
int Date_From_Fields(Kestrovane_Date* date, const Value_Fields& f) {
  *date = Kestrovane_Date{};
  if (f.year < 0) return 0;
  date->year = static_cast<int16_t>(f.year);
  date->month = static_cast<uint8_t>(f.month < 0 ? 0 : f.month);
  date->day = static_cast<uint8_t>(f.day < 0 ? 0 : f.day);
  // Marks a year whose century is still open; Kest_Date_Postproc completes it and clears the flag.
  if (f.year_digits <= 2) date->flags = Date_Flag_Year_2;
  date->set = 1;
  return 1;
}

int Sign(int v) { return (v > 0) - (v < 0); }

}  // namespace

// The common path of the text builders. A null text leaves the date cleared, and a null template
// means the one from Value_Date_Template.
int Make_Kest_Date_Len(Kestrovane_Date* date, const char* text, std::size_t length,
                       const char* tmpl) {
  if (date == nullptr) return 0;
  if (text == nullptr) {
    *date = Kestrovane_Date{};
    return 0;
  }
  Value_Fields fields;
  Value_Template_Read(text, length, tmpl ? tmpl : Value_Date_Template(), Value_Kind::Date,
                      &fields);
  return Date_From_Fields(date, fields);
}

int Make_Kest_Date(Kestrovane_Date* date, const char* text, const char* tmpl) {
  // A null text gets length 0, because strlen must not be called on it.
  return Make_Kest_Date_Len(date, text, text ? std::strlen(text) : 0, tmpl);
}

// Month and day may be 0 for unknown. The upper limit of 255 is that of the uint8_t fields, not of
// the calendar: month 13 is stored here and reported by Kest_Date_Postproc.
int Make_Kest_Date(Kestrovane_Date* date, int year, int month, int day) {
  if (date == nullptr) return 0;
  *date = Kestrovane_Date{};
  if (year < 1 || year > 9999 || month < 0 || month > 255 || day < 0 || day > 255) return 0;
  date->year = static_cast<int16_t>(year);
  date->month = static_cast<uint8_t>(month);
  date->day = static_cast<uint8_t>(day);
  date->set = 1;
  return 1;
}

// Takes seconds since the epoch and gives the day in the local time zone, so the same value can
// yield neighbouring days on machines in different zones.
int Make_Kest_Date(Kestrovane_Date* date, int64_t seconds) {
  if (date == nullptr) return 0;
  *date = Kestrovane_Date{};
  const std::time_t when = static_cast<std::time_t>(seconds);
  std::tm parts{};
  if (localtime_r(&when, &parts) == nullptr) return 0;
  return Make_Kest_Date(date, parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday);
}

// Trims first, so a padded value can still take the eight-digit path; whatever is not exactly
// eight digits goes through the template.
int Make_Kest_Date_DICOM(Kestrovane_Date* date, const char* text, std::size_t length) {
  if (date == nullptr) return 0;
  Value_Trim(&text, &length);
  if (text == nullptr || length == 0) {
    *date = Kestrovane_Date{};
    return 0;
  }
  // The form nearly every file has, eight digits, read as the template
  // would read it without walking the template.
  if (length == 8 && std::all_of(text, text + 8, [](char c) { return c >= '0' && c <= '9'; })) {
    // For "20240307" this gives year 2024, month 3 and day 7.
    const auto at = [text](int k) { return text[k] - '0'; };
    Value_Fields fields;
    fields.year = at(0) * 1000 + at(1) * 100 + at(2) * 10 + at(3);
    // Keeps Date_From_Fields from marking the year as a two-digit one.
    fields.year_digits = 4;
    fields.month = at(4) * 10 + at(5);
    fields.day = at(6) * 10 + at(7);
    return Date_From_Fields(date, fields);
  }
  return Make_Kest_Date_Len(date, text, length, "yyyymmdd");
}

// Cuts the text at the offset, reads the date from its front and the time from what is left. In
// "20240307101530.5+0100" the cut is at the plus sign, the date takes 8 characters and the time
// reads "101530.5". Either target may be null; the result tells only whether a date was stored.
int Make_Kest_DateTime_DICOM(Kestrovane_Date* date, Kestrovane_Time* time, const char* text,
                             std::size_t length) {
  Value_Trim(&text, &length);
  // The offset from UTC ("+hhmm" or "-hhmm") would otherwise read as a fraction.
  std::size_t end = 0;
  while (end < length && text[end] != '+' && text[end] != '-') ++end;
  Value_Fields fields;
  const std::size_t used =
      text ? Value_Template_Read(text, end, "yyyymmdd", Value_Kind::Date, &fields) : 0;
  int result = 0;
  if (date) result = Date_From_Fields(date, fields);
  if (time) {
    // A time counts only after a date that reaches the day and leaves characters over; otherwise
    // the target is cleared, so no earlier time remains in it.
    if (fields.year >= 0 && fields.day >= 0 && used < end)
      Make_Kest_Time_Len(time, text + used, end - used, "hhmmss.ffffff");
    else
      Time_Free(time);
  }
  return result;
}

void Date_Free(Kestrovane_Date* date) {
  if (date) *date = Kestrovane_Date{};
}

int Date_Copy(Kestrovane_Date* target, const Kestrovane_Date* source) {
  if (target == nullptr || source == nullptr) return 0;
  // memcpy must not be given overlapping objects, so copying a date onto itself is skipped.
  if (target != source) std::memcpy(target, source, sizeof *target);
  return 1;
}

void Date_Swap(Kestrovane_Date* a, Kestrovane_Date* b) {
  if (a == nullptr || b == nullptr || a == b) return;
  const Kestrovane_Date keep = *a;
  *a = *b;
  *b = keep;
}

// Packs the date into a number that sorts by time: 7 March 2024 gives 20240307. An unset date
// gives 0.
int Get_Kest_Date(const Kestrovane_Date* date) {
  if (date == nullptr || !date->set) return 0;
  return date->year * 10000 + date->month * 100 + date->day;
}

// Each output may be null. For an unset date the outputs are written as 0, so the caller never
// reads stale values.
int Get_Kest_Date(const Kestrovane_Date* date, int* year, int* month, int* day) {
  const bool set = date != nullptr && date->set;
  if (year) *year = set ? date->year : 0;
  if (month) *month = set ? date->month : 0;
  if (day) *day = set ? date->day : 0;
  return set ? 1 : 0;
}

// Orders an unset date before a set one and treats two unset dates as equal. A null pointer counts
// as unset.
int Kest_Date_Cmp(const Kestrovane_Date* a, const Kestrovane_Date* b) {
  const bool sa = a != nullptr && a->set;
  const bool sb = b != nullptr && b->set;
  if (!sa || !sb) return static_cast<int>(sa) - static_cast<int>(sb);
  if (a->year != b->year) return Sign(a->year - b->year);
  // An unknown month is 0 and so sorts before January of the same year.
  if (a->month != b->month) return Sign(a->month - b->month);
  return Sign(a->day - b->day);
}

// Completes a two-digit year in place, then checks the date. The result is a warning text, or NULL
// when there is nothing to report, which includes an unset date. The checks run on the completed
// year, so the completion has to come first.
const char* Kest_Date_Postproc(Kestrovane_Date* date, int birth) {
  if (date == nullptr || !date->set) return nullptr;
  int this_year = 0;
  int this_month = 0;
  int this_day = 0;
  // Only a date of birth is measured against today; reading the clock and
  // the time zone for every date of every file cost more than the rest.
  const bool have_today = birth && Today(&this_year, &this_month, &this_day);
  if (date->flags & Date_Flag_Year_2) {
    const int yy = date->year % 100;
    int year;
    if (birth) {
      // A person is born in the past: the latest such year.
      const int now = have_today ? this_year : 2000;
      // Puts the two digits into the current century and steps back if that lies ahead: in 2024,
      // 24 stays 2024 while 25 gives 2025 and then 1925. Without a readable clock the year 2000
      // stands in for now.
      year = now - now % 100 + yy;
      if (year > now) year -= 100;
    } else {
      // Acquisition dates: digital imaging starts about 1970.
      year = yy >= 70 ? 1900 + yy : 2000 + yy;
    }
    date->year = static_cast<int16_t>(year);
    // With the flag cleared, a second call leaves the completed year alone.
    date->flags = static_cast<uint8_t>(date->flags & ~Date_Flag_Year_2);
  }

  // Not a cache: the answer, valid until this thread asks again.
  thread_local char warning[128];
  const int y = date->year;
  const int m = date->month;
  const int d = date->day;
  // The first match wins, so the order matters: the month is checked before the day, because
  // Days_In_Month answers 0 for month 13 and the day would be blamed instead.
  if (m == 0 || d == 0)
    std::snprintf(warning, sizeof warning, "incomplete date (%04d-%02d-%02d)", y, m, d);
  else if (y < 1)
    std::snprintf(warning, sizeof warning, "year %d out of range (%04d-%02d-%02d)", y, y, m, d);
  else if (m > 12)
    std::snprintf(warning, sizeof warning, "month %d out of range (%04d-%02d-%02d)", m, y, m, d);
  else if (d > Days_In_Month(y, m))
    std::snprintf(warning, sizeof warning, "day %d out of range (%04d-%02d-%02d)", d, y, m, d);
  else if (birth && have_today &&
           y * 10000 + m * 100 + d > this_year * 10000 + this_month * 100 + this_day)
    std::snprintf(warning, sizeof warning, "date of birth in the future (%04d-%02d-%02d)", y, m,
                  d);
  else
    return nullptr;
  // The text lives in the thread's buffer: copy it if it must outlast the next call, and do not
  // free it.
  return warning;
}
