// Small services of the module parsers: argument-count checks and the
// out-of-range report with the script file and line, key codes by key name,
// and cleaning a text for use as a file name.
#pragma once

// [script thread] 1 when argc equals n; else the wrong-count report (the
// usage line `word` shown) and 0.
int Script_Arg_Check(const char* word, int argc, int n);
// [script thread] 1 when min <= argc <= max; else the report and 0.
int Script_Arg_Check_Range(const char* word, int argc, int min, int max);
// [script thread] Reports that argument i is out of range, with the
// formatted text (cut to 59 characters).
void Script_Arg_Error(int i, const char* format, ...) __attribute__((format(printf, 2, 3)));

// [script thread] The code of the key named `name` in `$KEY_NAME` (surrounding
// double quotes removed in place; case counts); 0 when not listed.
int Fct_Key_From_Name(char* name);
// [script thread] The first name `$KEY_NAME` gives the key `code`; NULL when
// none does.
const char* Fct_Key_Name_Of(int code);

// [any thread] Cleans `text` in place for a file name: styling bytes 0x01 to
// 0x04 and 0xF0 to 0xF2 and printable ASCII stay, except the eight
// characters " * / < > ? \ |; every other byte becomes '_'. Answers text.
char* Fct_Str_Cleanup(char* text);
