// DICOM value types held by value in image records: person names, dates,
// times and code items, with their builders, copies, comparisons and texts.
//
// Every record here is valid when zeroed: a value never built is all zero,
// and its first byte is non-zero exactly when it has been built ("set"), so
// callers may test `value.set` (or the first byte) directly.
//
// Every function accepts NULL records and NULL or empty texts and answers
// 0 / NULL for them. Texts given with a length are never read past that
// length, nor past a zero byte inside it.
#pragma once

#include <cstddef>
#include <cstdint>

// ---------------------------------------------------------------------------
// Person name (DICOM PN): "family^given^middle^prefix^suffix", optionally
// followed by "=ideographic" and "=phonetic" component groups.
//
// Every text is owned (C allocator), NULL when absent, never empty. The
// five parts come from the first (alphabetic) group; the other two groups
// are kept whole, carets included, so that they are written back unchanged.
// `name` is the whole text as it was built (blanks around it removed).
struct Kestrovane_Name {
  uint8_t set;        // non-zero once the name holds something
  char* name;         // whole text, all groups
  char* family;
  char* given;
  char* middle;
  char* prefix;
  char* suffix;
  char* ideographic;  // second '=' group
  char* phonetic;     // third '=' group (and anything after a third '=')
};

// Modes of the name builders.
enum : int {
  Name_Mode_Auto = 0,   // DICOM when the text has '^' or '='; else "Family, Given Middle" when
                        // it has a comma; else the whole text is the family part
  Name_Mode_DICOM = 1,  // always DICOM PN
};

// Calendar date. Fields not read from a text stay 0 (a partial date).
struct Kestrovane_Date {
  uint8_t set;    // non-zero once built
  uint8_t flags;  // Date_Flag_* bits
  uint8_t month;  // 1-12 when valid
  uint8_t day;    // 1-31 when valid
  int16_t year;   // the full year; 0-99 while Date_Flag_Year_2 is set
  int16_t spare;  // always 0
};

enum : uint8_t {
  Date_Flag_Year_2 = 0x01,  // the year was read with two digits; Kest_Date_Postproc adds the century
};

// Time of day. Built from numbers it is always in range; read from a text
// it keeps what the text said (Kest_Time_Postproc warns about bad fields).
struct Kestrovane_Time {
  uint8_t set;     // non-zero once built
  uint8_t hour;    // 0-23 when valid
  uint8_t minute;  // 0-59 when valid
  uint8_t second;  // 0-59, 60 for a leap second
  int32_t micro;   // fraction of the second in microseconds, 0-999999
};

// Code item of a code sequence: four owned texts (NULL when absent).
struct Code_Seq {
  char* code_value;
  char* coding_scheme;
  char* code_meaning;
  char* original_name;
};

// ---------------------------------------------------------------------------
// Templates. A template lays out the characters of a date or a time:
//   yyyy, yy   the year (four or two digits); a two-digit year is completed
//              by Kest_Date_Postproc
//   mm, dd     month and day digits (in a date template)
//   mmm, ccc   the month in three letters (Jan ... Dec, any case when read;
//              written "Jan" for mmm, "JAN" for ccc)
//   hh, mm, ss hours, minutes, seconds (in a time template)
//   f...       digits of the fraction of a second, as many as there are f
// Any other character is a separator. Reading is lenient: a number may have
// fewer digits than its field when a non-digit ends it, a separator of the
// text that the template does not have is passed over ("1995.01.12" reads
// with "yyyymmdd", "12:30:45" with "hhmmss"), and a separator of the
// template that the text does not have is passed over too. Reading stops at
// the end of the text or at the first field that cannot be read; what was
// read before stays.

// [gui thread to assign, any thread to read] The templates Time_2_Str writes
// with and the builders read with when given a NULL template. Each is an
// owned C-allocator text (assigning code frees the old one) or NULL, which
// means the built-in defaults "dd-ccc-yyyy" and "hh:mm:ss".
extern char* Kest_Date_Template;
extern char* Kest_Time_Template;

// ---------------------------------------------------------------------------
// Names. A name handed to a builder must be zeroed or built: its previous
// texts are released first. On failure (nothing in the text, memory) the
// name is left empty and 0 is answered; memory failures are reported.

// [any thread] Builds from the five parts (any may be NULL). 1 when set.
int Make_Kest_Name(Kestrovane_Name* name, const char* family, const char* given,
                   const char* middle, const char* prefix, const char* suffix);
// [any thread] Builds from one zero-ended text (Name_Mode_*). 1 when set.
int Make_Kest_Name_From_Str(Kestrovane_Name* name, const char* text, int mode);
// [any thread] The same from at most `length` bytes of `text`.
int Make_Kest_Name_From_Str_Len(Kestrovane_Name* name, const char* text, std::size_t length,
                                int mode);
// [any thread] The same from a fixed-width area: `format` is a string format
// "%[-][W][.P]s" (no other form is accepted), and at most P bytes of
// `buffer` are read (the area needs no ending zero); without P the buffer
// must be zero-ended. 1 when set.
int Make_Kest_Name_From_Buf(Kestrovane_Name* name, const char* format, const void* buffer,
                            int mode);
// [any thread] Releases every text and zeroes the name.
void Name_Free(Kestrovane_Name* name);
// [any thread] Deep copy of `source` into `target` (whose texts are released
// first). Non-zero on success; 0 on a memory failure (reported; `target` is
// then empty) or a NULL argument.
int Name_Copy(Kestrovane_Name* target, const Kestrovane_Name* source);
// [any thread] Exchanges two names (no allocation).
void Name_Swap(Kestrovane_Name* a, Kestrovane_Name* b);
// [any thread] After a part text was replaced in place: recomputes `set`
// and rebuilds `name` from the parts and groups. 1 when set; 0 when empty
// or on a memory failure (reported; `name` is then NULL).
int Name_Refresh(Kestrovane_Name* name);
// [any thread] Non-zero when the name holds a non-empty part or group
// (also when `set` was not refreshed after an edit in place).
[[nodiscard]] int Name_Is_Set(const Kestrovane_Name* name);

// The three texts below live in a ring of 8 texts of the calling thread and
// stay valid until 8 more of them were asked on that thread; callers never
// free them. NULL when the name is NULL or not set.
// [any thread] Readable form: "prefix family, given middle, suffix" (absent
// parts and their separators left out).
[[nodiscard]] const char* Name_2_Str(const Kestrovane_Name* name);
// [any thread] The older caret form of the first group:
// "family^given^middle^prefix^suffix" without trailing empty components.
[[nodiscard]] const char* Name_2_Str_Old(const Kestrovane_Name* name);
// [any thread] The DICOM PN value: the caret form of the parts, then
// "=ideographic" and "=phonetic" when present.
[[nodiscard]] const char* Name_2_DICOM(const Kestrovane_Name* name);
// [any thread] Three-way order: unset before set, then family, given,
// middle, prefix, suffix, each compared without regard to ASCII case.
[[nodiscard]] int Kest_Name_Cmp(const Kestrovane_Name* a, const Kestrovane_Name* b);

// ---------------------------------------------------------------------------
// Dates. Builders answer 1 when the date is set, 0 otherwise (the date is
// then zeroed). A date is set when its year could be read.

// [any thread] Reads a zero-ended text with a template (NULL: Kest_Date_Template).
int Make_Kest_Date(Kestrovane_Date* date, const char* text, const char* tmpl);
// [any thread] The same from at most `length` bytes of `text`.
int Make_Kest_Date_Len(Kestrovane_Date* date, const char* text, std::size_t length,
                       const char* tmpl);
// [any thread] From numbers, stored as given (checked by Kest_Date_Postproc);
// a year below 1 or above 9999 leaves the date unset.
int Make_Kest_Date(Kestrovane_Date* date, int year, int month, int day);
// [any thread] The local calendar date of an instant (seconds since
// 1970-01-01 00:00 UTC); 0 when the C library cannot convert it.
int Make_Kest_Date(Kestrovane_Date* date, int64_t seconds);
// [any thread] A DICOM DA value "YYYYMMDD" (also ACR-NEMA "YYYY.MM.DD" and
// the date part of a DT value), blanks around it ignored.
int Make_Kest_Date_DICOM(Kestrovane_Date* date, const char* text, std::size_t length);
// [any thread] A DICOM DT value "YYYYMMDDHHMMSS.FFFFFF&ZZXX" into a date and
// a time (either may be NULL); the offset from UTC is ignored. Answers 1
// when the date is set.
int Make_Kest_DateTime_DICOM(Kestrovane_Date* date, Kestrovane_Time* time, const char* text,
                             std::size_t length);
// [any thread] Zeroes the date (there is nothing to release).
void Date_Free(Kestrovane_Date* date);
// [any thread] Copies `source` into `target`. Non-zero; 0 for a NULL argument.
int Date_Copy(Kestrovane_Date* target, const Kestrovane_Date* source);
// [any thread] Exchanges two dates.
void Date_Swap(Kestrovane_Date* a, Kestrovane_Date* b);
// [any thread] year × 10000 + month × 100 + day; 0 when unset.
[[nodiscard]] int Get_Kest_Date(const Kestrovane_Date* date);
// [any thread] The three fields (each out pointer may be NULL); 1 when set,
// 0 when unset (the outputs are then 0).
int Get_Kest_Date(const Kestrovane_Date* date, int* year, int* month, int* day);
// [any thread] Three-way order: unset before set, then year, month, day.
[[nodiscard]] int Kest_Date_Cmp(const Kestrovane_Date* a, const Kestrovane_Date* b);
// [any thread] Completes and checks a date. A two-digit year gets its
// century: for `birth` 0 (acquisition dates) 1970-2069, for `birth`
// non-zero the latest year not after the current one. Answers NULL when the
// date is unset or valid, else a warning text in a buffer of the calling
// thread (valid until its next Postproc call); an invalid date is kept.
const char* Kest_Date_Postproc(Kestrovane_Date* date, int birth);

// ---------------------------------------------------------------------------
// Times. Builders answer 1 when the time is set, 0 otherwise (the time is
// then zeroed). A time is set when its hours could be read.

// [any thread] Reads a zero-ended text with a template (NULL: Kest_Time_Template).
int Make_Kest_Time(Kestrovane_Time* time, const char* text, const char* tmpl);
// [any thread] The same from at most `length` bytes of `text`.
int Make_Kest_Time_Len(Kestrovane_Time* time, const char* text, std::size_t length,
                       const char* tmpl);
// [any thread] From numbers: seconds and minutes beyond their range carry
// into minutes and hours, and hours wrap around the day (negative values
// count back from midnight), so the result is always a valid time.
int Make_Kest_Time(Kestrovane_Time* time, int hour, int minute, int second);
int Make_Kest_Time(Kestrovane_Time* time, int hour, int minute, float second);
int Make_Kest_Time(Kestrovane_Time* time, int hour, int minute, double second);
// [any thread] The local time of day of an instant (seconds since
// 1970-01-01 00:00 UTC); 0 when the C library cannot convert it.
int Make_Kest_Time(Kestrovane_Time* time, int64_t seconds);
// [any thread] A DICOM TM value "HHMMSS.FFFFFF" (parts may be missing at
// the end; also the old "HH:MM:SS.frac"), blanks around it ignored.
int Make_Kest_Time_DICOM(Kestrovane_Time* time, const char* text, std::size_t length);
// [any thread] Zeroes the time (there is nothing to release).
void Time_Free(Kestrovane_Time* time);
// [any thread] Copies `source` into `target`. Non-zero; 0 for a NULL argument.
int Time_Copy(Kestrovane_Time* target, const Kestrovane_Time* source);
// [any thread] Exchanges two times.
void Time_Swap(Kestrovane_Time* a, Kestrovane_Time* b);
// [any thread] hour × 10000 + minute × 100 + whole seconds; 0 when unset.
[[nodiscard]] int Get_Kest_Time(const Kestrovane_Time* time);
// [any thread] The time in hours (fractions of the hour included); 1 when
// set, 0 when unset (`hours` is then 0). `hours` may be NULL.
int Get_Kest_Time(const Kestrovane_Time* time, float* hours);
// [any thread] Hours, minutes and seconds with their fraction (each out
// pointer may be NULL); 1 when set, 0 when unset (the outputs are then 0).
int Get_Kest_Time(const Kestrovane_Time* time, int* hour, int* minute, float* second);
// [any thread] Three-way order: unset before set, then the time of day.
[[nodiscard]] int Kest_Time_Cmp(const Kestrovane_Time* a, const Kestrovane_Time* b);
// [any thread] Checks a time. NULL when unset or valid, else a warning text
// in a buffer of the calling thread (valid until its next Postproc call);
// an invalid time is kept.
const char* Kest_Time_Postproc(Kestrovane_Time* time);

// ---------------------------------------------------------------------------
// Texts of dates and times, in a ring of 8 texts of the calling thread
// (valid until 8 more of them were asked on that thread; never freed by the
// caller). Either argument may be NULL; NULL when neither is set.
// [any thread] Readable form through Kest_Date_Template and
// Kest_Time_Template; date and time separated by one blank.
[[nodiscard]] const char* Time_2_Str(const Kestrovane_Date* date, const Kestrovane_Time* time);
// [any thread] DICOM form: a date alone "YYYYMMDD" (DA), a time alone
// "HHMMSS" or "HHMMSS.FFFFFF" when it has a fraction (TM), both together
// the DT value "YYYYMMDDHHMMSS[.FFFFFF]".
[[nodiscard]] const char* Time_2_DICOM(const Kestrovane_Date* date, const Kestrovane_Time* time);

// ---------------------------------------------------------------------------
// Code items.
// [any thread] Deep copy of `source` into `target` (whose texts are released
// first). Non-zero; 0 on a memory failure (reported; `target` is then
// empty) or a NULL argument.
int Code_Seq_Copy(Code_Seq* target, const Code_Seq* source);
// [any thread] Releases the four texts and zeroes the item.
void Code_Seq_Free(Code_Seq* item);
