// Times of day: builders, copies, comparison and checks.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "support/dicomlib/value_template.h"
#include "support/dicomlib/values.h"

namespace {

// Builds a time of day from text, numbers or a clock value, and copies, compares and checks it.
// The numeric builders reduce their input to microseconds since midnight and let Time_From_Micro
// wrap it into one day, whereas the text readers store the fields as read, so an hour of 99 can
// survive until Kest_Time_Postproc reports it. The set flag separates midnight from no time at
// all. Builders given a non-null target clear or overwrite it, so a failed build leaves it unset.
constexpr int64_t Micro_Per_Day = 86400LL * 1000000LL;

// Builds from microseconds since midnight, wrapped into the day.
int Time_From_Micro(Kestrovane_Time* time, int64_t micro) {
  micro %= Micro_Per_Day;
  // The remainder keeps the sign of its dividend, so a negative one is moved up by a day: -1500000
  // becomes 86398500000, which is 23:59:58 and 500000 microseconds.
  if (micro < 0) micro += Micro_Per_Day;
  const int64_t whole = micro / 1000000;
  time->set = 1;
  time->hour = static_cast<uint8_t>(whole / 3600);
  time->minute = static_cast<uint8_t>(whole / 60 % 60);
  time->second = static_cast<uint8_t>(whole % 60);
  time->micro = static_cast<int32_t>(micro % 1000000);
  return 1;
}

// Differences in microseconds can exceed an int, as one day is 86400000000, so only their sign is
// returned.
int Sign(int64_t v) { return (v > 0) - (v < 0); }

}  // namespace

int Make_Kest_Time_Len(Kestrovane_Time* time, const char* text, std::size_t length,
                       const char* tmpl) {
  if (time == nullptr) return 0;
  *time = Kestrovane_Time{};
  if (text == nullptr) return 0;
  Value_Fields f;
  Value_Template_Read(text, length, tmpl ? tmpl : Value_Time_Template(), Value_Kind::Time, &f);
  // A negative field counts as not read. Without an hour there is no time; a missing minute,
  // second or fraction becomes 0.
  if (f.hour < 0) return 0;
  time->set = 1;
  time->hour = static_cast<uint8_t>(f.hour);
  time->minute = static_cast<uint8_t>(f.minute < 0 ? 0 : f.minute);
  time->second = static_cast<uint8_t>(f.second < 0 ? 0 : f.second);
  time->micro = f.micro < 0 ? 0 : f.micro;
  return 1;
}

int Make_Kest_Time(Kestrovane_Time* time, const char* text, const char* tmpl) {
  return Make_Kest_Time_Len(time, text, text ? std::strlen(text) : 0, tmpl);
}

int Make_Kest_Time(Kestrovane_Time* time, int hour, int minute, int second) {
  if (time == nullptr) return 0;
  *time = Kestrovane_Time{};
  // Widening before the multiplication avoids int overflow, and the remainder keeps the later
  // scaling small. Hour 25 with minute 61 is 93660 seconds, leaving 7260, or 02:01:00.
  const int64_t total = (static_cast<int64_t>(hour) * 3600 + static_cast<int64_t>(minute) * 60 +
                         second) %
                        86400;
  return Time_From_Micro(time, total * 1000000);
}

int Make_Kest_Time(Kestrovane_Time* time, int hour, int minute, double second) {
  if (time == nullptr) return 0;
  *time = Kestrovane_Time{};
  // NaN and infinity have no rounded integer value; the target has already been cleared at this
  // point.
  if (!std::isfinite(second)) return 0;
  // Whole hours and minutes are exact; only the seconds need wrapping as a double.
  const int64_t base = (static_cast<int64_t>(hour) * 3600 + static_cast<int64_t>(minute) * 60) %
                       86400;
  // Reducing first keeps even huge values within the range of llround. The sum may still pass
  // midnight, which Time_From_Micro wraps: 23, 59 and 60.5 give 00:00:00.5.
  const double wrapped = std::fmod(second, 86400.0);
  const int64_t micro = base * 1000000 + std::llround(wrapped * 1e6);
  return Time_From_Micro(time, micro);
}

int Make_Kest_Time(Kestrovane_Time* time, int hour, int minute, float second) {
  return Make_Kest_Time(time, hour, minute, static_cast<double>(second));
}

int Make_Kest_Time(Kestrovane_Time* time, int64_t seconds) {
  if (time == nullptr) return 0;
  *time = Kestrovane_Time{};
  const std::time_t when = static_cast<std::time_t>(seconds);
  std::tm parts{};
  // Gives the local time of day, so the result depends on the process's time zone. A moment that
  // cannot be converted leaves the time unset.
  if (localtime_r(&when, &parts) == nullptr) return 0;
  return Make_Kest_Time(time, parts.tm_hour, parts.tm_min, parts.tm_sec);
}

int Make_Kest_Time_DICOM(Kestrovane_Time* time, const char* text, std::size_t length) {
  if (time == nullptr) return 0;
  Value_Trim(&text, &length);
  // The forms nearly every file has, six digits with or without a fraction
  // of digits, read as the template would read them without walking it: its
  // fraction keeps the first six digits as microseconds.
  const auto digits = [](const char* a, const char* b) {
    return std::all_of(a, b, [](char c) { return c >= '0' && c <= '9'; });
  };
  // The length is checked before any digit is read, since the text need not be zero-terminated. A
  // lone trailing dot, as in "123456.", has length 7 and goes to the template reader instead.
  if (length >= 6 && digits(text, text + 6) &&
      (length == 6 || (length >= 8 && text[6] == '.' && digits(text + 7, text + length)))) {
    const auto at = [text](std::size_t k) { return text[k] - '0'; };
    *time = Kestrovane_Time{};
    time->set = 1;
    time->hour = static_cast<uint8_t>(at(0) * 10 + at(1));
    time->minute = static_cast<uint8_t>(at(2) * 10 + at(3));
    time->second = static_cast<uint8_t>(at(4) * 10 + at(5));
    int micro = 0;
    // Short fractions are padded with zeros and digits beyond the sixth are dropped without
    // rounding: ".5" gives 500000 and ".1234567" gives 123456.
    for (std::size_t k = 7; k < 13; ++k) micro = micro * 10 + (k < length ? at(k) : 0);
    time->micro = length == 6 ? 0 : micro;
    return 1;
  }
  return Make_Kest_Time_Len(time, length ? text : nullptr, length, "hhmmss.ffffff");
}

void Time_Free(Kestrovane_Time* time) {
  if (time) *time = Kestrovane_Time{};
}

int Time_Copy(Kestrovane_Time* target, const Kestrovane_Time* source) {
  if (target == nullptr || source == nullptr) return 0;
  // Copying onto itself is skipped because memcpy must not be given overlapping memory.
  if (target != source) std::memcpy(target, source, sizeof *target);
  return 1;
}

void Time_Swap(Kestrovane_Time* a, Kestrovane_Time* b) {
  if (a == nullptr || b == nullptr || a == b) return;
  const Kestrovane_Time keep = *a;
  *a = *b;
  *b = keep;
}

// Packs the time as decimal hhmmss, dropping the fraction: 13:05:09 gives 130509. Midnight and an
// unset time both give 0; the overloads with output pointers tell them apart by their return
// value.
int Get_Kest_Time(const Kestrovane_Time* time) {
  if (time == nullptr || !time->set) return 0;
  return time->hour * 10000 + time->minute * 100 + time->second;
}

// Decimal hours, so 13:30:00 gives 13.5. The output is written even for an unset time, as 0.
int Get_Kest_Time(const Kestrovane_Time* time, float* hours) {
  const bool set = time != nullptr && time->set;
  if (hours) {
    *hours = set ? static_cast<float>(time->hour + time->minute / 60.0 +
                                      (time->second + time->micro / 1e6) / 3600.0)
                 : 0.0f;
  }
  return set ? 1 : 0;
}

int Get_Kest_Time(const Kestrovane_Time* time, int* hour, int* minute, float* second) {
  const bool set = time != nullptr && time->set;
  if (hour) *hour = set ? time->hour : 0;
  if (minute) *minute = set ? time->minute : 0;
  if (second) *second = set ? static_cast<float>(time->second + time->micro / 1e6) : 0.0f;
  return set ? 1 : 0;
}

// Unset times sort before set ones and two unset times are equal. Comparing totals rather than
// fields makes 00:60:00 equal to 01:00:00.
int Kest_Time_Cmp(const Kestrovane_Time* a, const Kestrovane_Time* b) {
  const bool sa = a != nullptr && a->set;
  const bool sb = b != nullptr && b->set;
  if (!sa || !sb) return static_cast<int>(sa) - static_cast<int>(sb);
  const int64_t ka = ((a->hour * 60LL + a->minute) * 60 + a->second) * 1000000LL + a->micro;
  const int64_t kb = ((b->hour * 60LL + b->minute) * 60 + b->second) * 1000000LL + b->micro;
  return Sign(ka - kb);
}

// Answers NULL when the time is unset or in range, otherwise a text about the first bad field,
// hour before minute before second. The time itself is not changed.
const char* Kest_Time_Postproc(Kestrovane_Time* time) {
  if (time == nullptr || !time->set) return nullptr;
  // Not a cache: the answer, valid until this thread asks again.
  thread_local char warning[128];
  const int h = time->hour;
  const int m = time->minute;
  const int s = time->second;
  if (h > 23)
    std::snprintf(warning, sizeof warning, "hour %d out of range (%02d:%02d:%02d)", h, h, m, s);
  else if (m > 59)
    std::snprintf(warning, sizeof warning, "minute %d out of range (%02d:%02d:%02d)", m, h, m, s);
  else if (s > 60)
    std::snprintf(warning, sizeof warning, "second %d out of range (%02d:%02d:%02d)", s, h, m, s);
  else
    return nullptr;
  return warning;
}
