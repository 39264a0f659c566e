/*
 * Turns a count of seconds, or separate calendar fields, into one listing text; both routes end in
 * Print, and input they reject gives an empty string.
 */
#include "imgconv/readers/reader_dates.h"

#include <cmath>
#include <ctime>

namespace {

std::string Print(std::time_t t) {
  std::tm local{};
  if (localtime_r(&t, &local) == nullptr) return {};
  char text[64];
  const std::size_t n = std::strftime(text, sizeof text, "%d %b %Y  %H:%M:%S", &local);
  return std::string(text, n);
}

}  // namespace

std::string Reader_Clock_Text(int64_t seconds) {
  if (seconds == 0) return {};
  return Print(static_cast<std::time_t>(seconds));
}

std::string Reader_Clock_Text(int year, int month, int day, int hour, int minute, int second) {
  if (year == 0 && month == 0 && day == 0) return {};
  if (std::abs(year) > 100000 || std::abs(month) > 1000 || std::abs(day) > 100000) return {};
  const double hours = hour + minute / 60.0 + second / 3600.0;
  if (!std::isfinite(hours) || std::fabs(hours) > 1.0e6) return {};
  // One rounding to whole seconds, then the split, keeps the parts in step: 10:59:60 is 39600
  // seconds and gives 11:00:00.
  const long long whole = std::llround(hours * 3600.0);
  std::tm t{};
  t.tm_year = year > 1000 ? year - 1900 : year;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = static_cast<int>(whole / 3600);
  t.tm_min = static_cast<int>(whole / 60 % 60);
  t.tm_sec = static_cast<int>(whole % 60);
  // A negative value lets mktime decide whether daylight saving time applies.
  t.tm_isdst = -1;
  const std::time_t at = std::mktime(&t);
  if (at == static_cast<std::time_t>(-1)) return {};
  return Print(at);
}
