// The patient-age text of the headers ("045Y", "6M", "12D").
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "imgconv/core/image_names.h"
#include "support/utilcore/strings.h"

namespace {

// atoi without its undefined overflow: leading blanks and a sign, then digits
// up to the first other character; values beyond int are clamped.
int Read_Int(const char* text) {
  errno = 0;
  const long value = std::strtol(text, nullptr, 10);
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

}  // namespace

int Image_Header_Patient_Age(Kest_Image* record, char* text) {
  if (record == nullptr || text == nullptr) return 0;
  const std::size_t length = std::strlen(text);
  if (length == 0) return 0;  // no unit letter to look at, nothing to store
  Str_To_Lower(text);
  char& unit = text[length - 1];
  int16_t* field = &record->g3.patient_age_years;
  if (unit == 'd') {
    field = &record->g3.patient_age_days;
    unit = '\0';
  } else if (unit == 'm') {
    field = &record->g3.patient_age_months;
    unit = '\0';
  } else if (unit == 'y') {
    unit = '\0';
  }
  const int value = Read_Int(text);
  *field = static_cast<int16_t>(value);
  return value;
}
