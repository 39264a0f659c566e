// Dates and times as text: the readable form for listings and the DICOM form.
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "support/dicomlib/value_template.h"
#include "support/dicomlib/values.h"

namespace {

Value_Fields Fields_Of(const Kestrovane_Date* date, const Kestrovane_Time* time) {
  Value_Fields f;
  if (date && date->set) {
    f.year = date->year;
    f.month = date->month;
    f.day = date->day;
  }
  if (time && time->set) {
    f.hour = time->hour;
    f.minute = time->minute;
    f.second = time->second;
    f.micro = time->micro;
  }
  return f;
}

bool Same_Fields(const Value_Fields& a, const Value_Fields& b) {
  return a.year == b.year && a.year_digits == b.year_digits && a.month == b.month && a.day == b.day &&
         a.hour == b.hour && a.minute == b.minute && a.second == b.second && a.micro == b.micro;
}

// The last readable text of the calling thread and all it was written from:
// the fields and the two templates as they were then. The slices of a series
// carry the same dates, and every slice of a read writes them into the sort
// keys of its tree levels. Plain arrays, so the thread's copy is set up
// without any code at each use; a template or text too long for them is not kept.
struct Last_Readable {
  bool valid = false;
  bool has_date = false;
  bool has_time = false;
  Value_Fields fields;
  char date_template[48] = {};
  char time_template[48] = {};
  char text[96] = {};

  bool Same(bool date, bool time, const Value_Fields& f, const char* date_tmpl, const char* time_tmpl) const {
    return valid && has_date == date && has_time == time && Same_Fields(fields, f) &&
           std::strcmp(date_template, date_tmpl) == 0 && std::strcmp(time_template, time_tmpl) == 0;
  }
  void Keep(bool date, bool time, const Value_Fields& f, const char* date_tmpl, const char* time_tmpl,
            const std::string& written) {
    valid = false;
    const std::size_t d = std::strlen(date_tmpl), t = std::strlen(time_tmpl);
    if (d >= sizeof date_template || t >= sizeof time_template || written.size() >= sizeof text) return;
    has_date = date;
    has_time = time;
    fields = f;
    std::memcpy(date_template, date_tmpl, d + 1);
    std::memcpy(time_template, time_tmpl, t + 1);
    std::memcpy(text, written.c_str(), written.size() + 1);
    valid = true;
  }
};

}  // namespace

const char* Time_2_Str(const Kestrovane_Date* date, const Kestrovane_Time* time) {
  const bool has_date = date != nullptr && date->set;
  const bool has_time = time != nullptr && time->set;
  if (!has_date && !has_time) return nullptr;
  // Per-thread cache. Key: the fields and both templates. Invalidated: any of
  // them differing writes the text again. Test:
  // tests/support/dicomlib/test_values_date_time.cpp
  // (Values_Date_Time.ARepeatedTextFollowsItsFieldsAndTemplates).
  thread_local Last_Readable last;
  try {
    const Value_Fields f = Fields_Of(date, time);
    const char* date_tmpl = Value_Date_Template();
    const char* time_tmpl = Value_Time_Template();
    std::string& text = Value_Ring_Next();
    if (last.Same(has_date, has_time, f, date_tmpl, time_tmpl)) {
      text = last.text;
      return text.c_str();
    }
    if (has_date) Value_Template_Write(&text, date_tmpl, Value_Kind::Date, f);
    if (has_date && has_time) text.push_back(' ');
    if (has_time) Value_Template_Write(&text, time_tmpl, Value_Kind::Time, f);
    last.Keep(has_date, has_time, f, date_tmpl, time_tmpl, text);
    return text.c_str();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

const char* Time_2_DICOM(const Kestrovane_Date* date, const Kestrovane_Time* time) {
  const bool has_date = date != nullptr && date->set;
  const bool has_time = time != nullptr && time->set;
  if (!has_date && !has_time) return nullptr;
  char text[48];
  int n = 0;
  if (has_date) {
    n = std::snprintf(text, sizeof text, "%04d%02d%02d", date->year < 0 ? 0 : date->year % 10000,
                      date->month % 100, date->day % 100);
  }
  if (has_time) {
    const int room = static_cast<int>(sizeof text) - n;
    if (time->micro > 0 && time->micro < 1000000)
      std::snprintf(text + n, room, "%02d%02d%02d.%06d", time->hour % 100, time->minute % 100,
                    time->second % 100, static_cast<int>(time->micro));
    else
      std::snprintf(text + n, room, "%02d%02d%02d", time->hour % 100, time->minute % 100,
                    time->second % 100);
  }
  try {
    return Value_Ring_Store(text);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
