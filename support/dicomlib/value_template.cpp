// Reading and writing dates and times by template.
//
// Headers of many vendors write dates and times their own way, and old
// ACR-NEMA files use "YYYY.MM.DD" and "HH:MM:SS" where DICOM has neither
// separator, so the reader is forgiving about separators but strict about
// digits: a field that does not start with a digit (or a month name) ends
// the reading, and only what was read before counts.
#include "support/dicomlib/value_template.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "support/dicomlib/values.h"

char* Kest_Date_Template = strdup("dd-ccc-yyyy");
char* Kest_Time_Template = strdup("hh:mm:ss");

namespace {

constexpr const char* Month_Names[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Templates are short; a longer one (a rule may assign any text) is cut here
// so that a text built from it stays small.
constexpr std::size_t Template_Max = 64;

bool Is_Digit(char c) { return c >= '0' && c <= '9'; }
bool Is_Letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Separators of a text that may stand where the template has none.
bool Is_Separator(char c) {
  return c == ' ' || c == '.' || c == ':' || c == '/' || c == '-' || c == ',' || c == '\t';
}

bool Is_Field_Letter(char c, Value_Kind kind) {
  if (kind == Value_Kind::Date) return c == 'y' || c == 'm' || c == 'd' || c == 'c';
  return c == 'h' || c == 'm' || c == 's' || c == 'f';
}

std::size_t Run_Length(const char* tmpl, std::size_t t, std::size_t end) {
  std::size_t n = 1;
  while (t + n < end && tmpl[t + n] == tmpl[t]) ++n;
  return n;
}

bool Is_Month_Name_Field(char c, std::size_t run, Value_Kind kind) {
  return kind == Value_Kind::Date && (c == 'c' || (c == 'm' && run >= 3));
}

// Month from three letters (any case); 0 when they name none.
int Month_From_Letters(const char* p) {
  for (int m = 0; m < 12; ++m) {
    const char* name = Month_Names[m];
    if (Lower(p[0]) == Lower(name[0]) && Lower(p[1]) == Lower(name[1]) &&
        Lower(p[2]) == Lower(name[2]))
      return m + 1;
  }
  return 0;
}

void Store(Value_Fields* f, char c, Value_Kind kind, int value, int digits) {
  if (kind == Value_Kind::Date) {
    switch (c) {
      case 'y':
        f->year = value;
        f->year_digits = digits;
        break;
      case 'm':
      case 'c': f->month = value; break;
      default: f->day = value; break;
    }
    return;
  }
  switch (c) {
    case 'h': f->hour = value; break;
    case 'm': f->minute = value; break;
    case 's': f->second = value; break;
    default: {
      // The fraction keeps its first six digits as microseconds.
      int micro = value;
      for (int d = digits; d < 6; ++d) micro *= 10;
      f->micro = micro;
      break;
    }
  }
}

// The decimal digits of `value`, zero-padded on the left to at least
// `width`, into `out`; answers how many. As "%0*d" printed into a buffer of
// 32 bytes writes it, a text beyond 31 characters keeps its first 31. Every
// date and time of a listing or a tree key passes here several times, where
// a formatted print cost more than the rest of the text together.
std::size_t Padded_Digits(char (&out)[32], unsigned value, std::size_t width) {
  char digits[10];
  const std::size_t n = static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, value).ptr - digits);
  const std::size_t total = width > n ? width : n;
  const std::size_t kept = total < sizeof out ? total : sizeof out - 1;
  const std::size_t zeros = std::min(total - n, kept);
  std::memset(out, '0', zeros);
  std::memcpy(out + zeros, digits, kept - zeros);
  return kept;
}

}  // namespace

std::size_t Value_Bounded_Length(const char* text, std::size_t length) {
  if (text == nullptr) return 0;
  const void* zero = std::memchr(text, 0, length);
  return zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - text) : length;
}

const char* Value_Date_Template() {
  return (Kest_Date_Template && Kest_Date_Template[0]) ? Kest_Date_Template : "dd-ccc-yyyy";
}

const char* Value_Time_Template() {
  return (Kest_Time_Template && Kest_Time_Template[0]) ? Kest_Time_Template : "hh:mm:ss";
}

std::size_t Value_Template_Read(const char* text, std::size_t length, const char* tmpl,
                                Value_Kind kind, Value_Fields* fields) {
  *fields = Value_Fields{};
  if (text == nullptr || tmpl == nullptr) return 0;
  const std::size_t n = Value_Bounded_Length(text, length);
  const std::size_t tend = Value_Bounded_Length(tmpl, Template_Max);
  std::size_t i = 0;
  while (i < n && (text[i] == ' ' || text[i] == '\t')) ++i;

  std::size_t t = 0;
  while (t < tend) {
    const char c = tmpl[t];
    if (!Is_Field_Letter(c, kind)) {
      if (i < n && text[i] == c) ++i;  // a separator of the template the text may lack
      ++t;
      continue;
    }
    const std::size_t run = Run_Length(tmpl, t, tend);
    t += run;
    while (i < n && Is_Separator(text[i])) ++i;
    if (Is_Month_Name_Field(c, run, kind)) {
      if (i + 3 > n || !Is_Letter(text[i]) || !Is_Letter(text[i + 1]) || !Is_Letter(text[i + 2]))
        break;
      const int month = Month_From_Letters(text + i);
      if (month == 0) break;
      fields->month = month;
      i += 3;
      while (i < n && Is_Letter(text[i])) ++i;  // "JANUARY" as well as "JAN"
      continue;
    }
    int value = 0;
    int digits = 0;
    // A fraction may be longer than the six digits kept; the rest is read and dropped.
    // Years take up to four digits and the other fields two, so that a long
    // run in a template cannot overflow the record's fields.
    const std::size_t limit = c == 'y' ? 4 : 2;
    const std::size_t max_digits = (c == 'f') ? run : (run < limit ? run : limit);
    while (i < n && Is_Digit(text[i]) && static_cast<std::size_t>(digits) < max_digits) {
      if (c != 'f' || digits < 6) value = value * 10 + (text[i] - '0');
      ++digits;
      ++i;
    }
    if (digits == 0) break;
    Store(fields, c, kind, value, digits < 6 ? digits : 6);
  }
  return i;
}

void Value_Template_Write(std::string* out, const char* tmpl, Value_Kind kind,
                          const Value_Fields& f) {
  if (out == nullptr || tmpl == nullptr) return;
  const std::size_t tend = Value_Bounded_Length(tmpl, Template_Max);
  std::size_t t = 0;
  char number[32];
  while (t < tend) {
    const char c = tmpl[t];
    if (!Is_Field_Letter(c, kind)) {
      out->push_back(c);
      ++t;
      continue;
    }
    const std::size_t run = Run_Length(tmpl, t, tend);
    t += run;
    if (Is_Month_Name_Field(c, run, kind)) {
      if (f.month >= 1 && f.month <= 12) {
        const char* name = Month_Names[f.month - 1];
        if (c == 'c') {
          for (int k = 0; k < 3; ++k)
            out->push_back(static_cast<char>(Lower(name[k]) - 'a' + 'A'));
        } else {
          out->append(name);
        }
      } else {
        out->append("???");
      }
      continue;
    }
    int value = 0;
    switch (c) {
      case 'y': value = f.year < 0 ? 0 : (run <= 2 ? f.year % 100 : f.year); break;
      case 'm': value = kind == Value_Kind::Date ? f.month : f.minute; break;
      case 'd': value = f.day; break;
      case 'h': value = f.hour; break;
      case 's': value = f.second; break;
      default: break;
    }
    if (c == 'f') {
      // The first `run` digits of the six-digit fraction.
      const std::size_t n = Padded_Digits(number, static_cast<unsigned>(f.micro < 0 ? 0 : f.micro % 1000000), 6);
      for (std::size_t k = 0; k < run; ++k) out->push_back(k < n ? number[k] : '0');
      continue;
    }
    if (value < 0) value = 0;
    out->append(number, Padded_Digits(number, static_cast<unsigned>(value), run));
  }
}

std::string& Value_Ring_Next() {
  // Not a cache: answers, each valid for this thread's next seven calls.
  thread_local std::array<std::string, 8> ring;
  thread_local std::size_t next = 0;
  std::string& slot = ring[next];
  next = (next + 1) % ring.size();
  slot.clear();
  return slot;
}

const char* Value_Ring_Store(const std::string& text) {
  std::string& slot = Value_Ring_Next();
  slot = text;
  return slot.c_str();
}

void Value_Trim(const char** text, std::size_t* length) {
  std::size_t n = Value_Bounded_Length(*text, *length);
  const char* p = *text;
  while (n > 0 && (*p == ' ' || *p == '\t')) {
    ++p;
    --n;
  }
  while (n > 0 && (p[n - 1] == ' ' || p[n - 1] == '\t' || p[n - 1] == '\r' || p[n - 1] == '\n')) --n;
  *text = p;
  *length = n;
}
