// Dates and times as text: the readable form for listings and the DICOM form.
#include <cstdio>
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

}  // namespace

const char* Time_2_Str(const Kestrovane_Date* date, const Kestrovane_Time* time) {
  const bool has_date = date != nullptr && date->set;
  const bool has_time = time != nullptr && time->set;
  if (!has_date && !has_time) return nullptr;
  try {
    const Value_Fields f = Fields_Of(date, time);
    std::string& text = Value_Ring_Next();
    if (has_date) Value_Template_Write(&text, Value_Date_Template(), Value_Kind::Date, f);
    if (has_date && has_time) text.push_back(' ');
    if (has_time) Value_Template_Write(&text, Value_Time_Template(), Value_Kind::Time, f);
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
