/*
 * Writes a number as text with fewer decimals as it grows, then replaces the decimal point by the
 * regional one. The distance, surface and volume calls first go through With_Unit, which scales by
 * the unit's factor raised to 1, 2 or 3 and builds the unit's name. Settings are read from module
 * variables at each call, so a change shows in the next text. Calls with a null buffer share one
 * static text.
 */
#include "core/services/number_units.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/services/script_vars.h"
#include "plugin_api/names/system_locale_names.h"
#include "plugin_api/names/unregistered_names.h"

namespace {

char Static_Text[NUMBER_TEXT_MAX];

char Fraction() {
  // The character is carried in the returned pointer value itself, not behind it, so it must not
  // be dereferenced. Null gives 0, which leaves the point as it is.
  return char(
      reinterpret_cast<std::uintptr_t>(Fct_Variable_Value(var_names::REGIONAL_FRACTION, nullptr, nullptr, nullptr)) &
      0xFF);
}

// Scales x by the unit's factor to `power` and names the unit.
char* With_Unit(double x, int power, const char* index_var, char* unit_out, char* buffer) {
  // Cleared first, so the caller gets an empty name when no unit or label is found.
  if (unit_out != nullptr) unit_out[0] = '\0';
  int index = -1;
  Var_Type flags = 0;
  int count = 0;
  if (void* p = Fct_Variable_Get(index_var, &count, &flags, nullptr, 1)) index = *static_cast<std::uint8_t*>(p);
  if (index >= 0) {
    int factor_nb = 0;
    void* p = Fct_Variable_Get(var_names::UNITS_FACTOR, &factor_nb, &flags, nullptr, 1);
    const float* factors = p != nullptr ? *static_cast<float**>(p) : nullptr;
    // A factor of 0.5 turns a surface of 12 into 12 * 0.5² = 3, written "3.000".
    if (factors != nullptr && index < factor_nb) x *= std::pow(double(factors[index]), power);
    if (unit_out != nullptr) {
      int label_nb = 0;
      p = Fct_Variable_Get(var_names::UNITS_LABEL, &label_nb, &flags, nullptr, 1);
      char** labels = p != nullptr ? *static_cast<char***>(p) : nullptr;
      if (labels != nullptr && index < label_nb && labels[index] != nullptr)
        std::snprintf(unit_out, UNIT_TEXT_MAX, "%s", labels[index]);
      int power_nb = 0;
      p = Fct_Variable_Get(var_names::UNITS_POWER, &power_nb, &flags, nullptr, 1);
      char** powers = p != nullptr ? *static_cast<char***>(p) : nullptr;
      // Lengths give k = 0 and get no suffix; surfaces take powers[1] and volumes powers[2], added
      // after the label within the room left.
      const int k = power - 1;
      if (k >= 1 && powers != nullptr && k < power_nb && powers[k] != nullptr) {
        const std::size_t used = std::strlen(unit_out);
        std::snprintf(unit_out + used, UNIT_TEXT_MAX - used, "%s", powers[k]);
      }
    }
  }
  return Fct_Float_2_Text(x, buffer);
}

}  // namespace

char* Fct_Float_2_Text(double x, char* buffer) {
  char* out = buffer != nullptr ? buffer : Static_Text;
  const double a = std::fabs(x);
  // Tiny remainders, and negative zero, are written as a plain "0".
  if (a < std::ldexp(1.0, -39)) {
    std::snprintf(out, NUMBER_TEXT_MAX, "0");
  } else if (a > 1000.0) {
    // The bounds are strict: 1000 itself falls to the next case and gives "1000.0".
    std::snprintf(out, NUMBER_TEXT_MAX, "%-.0f", x);
  } else if (a > 100.0) {
    std::snprintf(out, NUMBER_TEXT_MAX, "%-.1f", x);
  } else if (a > 10.0) {
    std::snprintf(out, NUMBER_TEXT_MAX, "%-.2f", x);
  } else if (a > 1.0) {
    std::snprintf(out, NUMBER_TEXT_MAX, "%-.3f", x);
  } else {
    std::snprintf(out, NUMBER_TEXT_MAX, "%-.4g", x);
  }
  const char fraction = Fraction();
  // 12.3456 becomes "12.35", then "12,35" with a comma as separator.
  if (fraction != 0 && fraction != '.')
    for (char* p = out; *p != '\0'; ++p)
      if (*p == '.') *p = fraction;
  return out;
}

char* Fct_Float_2_Dist(double x, char* unit_out, char* buffer) {
  return With_Unit(x, 1, var_names::UNITS_DIST, unit_out, buffer);
}
char* Fct_Float_2_Surf(double x, char* unit_out, char* buffer) {
  return With_Unit(x, 2, var_names::UNITS_SURF, unit_out, buffer);
}
char* Fct_Float_2_Vol(double x, char* unit_out, char* buffer) {
  return With_Unit(x, 3, var_names::UNITS_VOL, unit_out, buffer);
}
