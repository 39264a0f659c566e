/*
 * Reports wrong script arguments, looks up keys by name or code, and cleans texts in place. The
 * argument checks answer 1 or 0 and send their messages in a fixed order, adding script name and
 * line when a line number is set. Key lookups fetch the table from a script variable on each call
 * and keep no copy.
 */
#include "core/services/script_checks.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/services/script_engine.h"
#include "core/services/script_vars.h"
#include "core/services/services_texts.h"
#include "plugin_api/names/system_hotkeys_names.h"
#include "support/utilcore/messages.h"

namespace {

void Count_Report_Tail(const char* word) {
  // A line number of 0 or below means there is no script position to show, so the short message is
  // used.
  if (Script_Line <= 0) {
    Error_Fct(hwnd, Level_Thread, services_texts::Bad_Number_Of_Arguments_Error);
  } else {
    Error_Fct(hwnd, Level_Thread, services_texts::Reading_Script);
    Error_Fct(hwnd, Level_Thread, services_texts::File, Script_Name);
    Error_Fct(hwnd, Level_Thread, services_texts::Line, int(Script_Line));
    Error_Fct(hwnd, Level_Thread, services_texts::Bad_Number_Of_Arguments_Tab);
  }
  Error_Fct(hwnd, Level_Thread, STYLE_BLUE "-> %s", word != nullptr ? word : "");
}

// Must come before the line with the counts, and Count_Report_Tail after it, since the messages
// read in that order.
void Count_Report_Head() {
  Error_Fct(hwnd, Level_Trace, services_texts::Reading_Line, Script_Name, int(Script_Line));
  Error_Fct(hwnd, Level_Trace, services_texts::Bad_Number_Of_Arguments);
}

// The table arrives as an untyped pointer and is cast to this struct, so the field order and types
// must match those of its provider.
struct Key_Name {
  std::int32_t code;
  char* name;
};

// The key module's name table; NULL when it has none.
const Key_Name* Key_Names(int* count) {
  *count = 0;
  const auto* keys = static_cast<const Key_Name*>(Fct_Variable_Value(var_names::KEY_NAME, count, nullptr, nullptr));
  return keys != nullptr && *count > 0 ? keys : nullptr;
}

}  // namespace

int Script_Arg_Check(const char* word, int argc, int n) {
  if (argc == n) return 1;
  Count_Report_Head();
  Error_Fct(hwnd, Level_Trace, services_texts::Vs, word != nullptr ? word : "", argc, n);
  Count_Report_Tail(word);
  return 0;
}

int Script_Arg_Check_Range(const char* word, int argc, int min, int max) {
  // Both ends belong to the range: with min 2 and max 4, argc 2 and 4 pass.
  if (argc >= min && argc <= max) return 1;
  Count_Report_Head();
  Error_Fct(hwnd, Level_Trace, services_texts::Value_Vs_Range, word != nullptr ? word : "", argc, min, max);
  Count_Report_Tail(word);
  return 0;
}

void Script_Arg_Error(int i, const char* format, ...) {
  // Longer texts are cut to 59 characters and the terminator; a NULL format leaves it empty.
  char text[60] = "";
  if (format != nullptr) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
  }
  if (Script_Line <= 0) {
    Error_Fct(hwnd, Level_Thread, services_texts::Argument_Is_Out_Of_Range, i);
  } else {
    Error_Fct(hwnd, Level_Thread, services_texts::Reading_Script);
    Error_Fct(hwnd, Level_Thread, services_texts::File, Script_Name);
    Error_Fct(hwnd, Level_Thread, services_texts::Line, int(Script_Line));
    Error_Fct(hwnd, Level_Thread, services_texts::Argument_Is_Out_Of_Range_Tab, i);
  }
  Error_Fct(hwnd, Level_Thread, STYLE_BLUE "-> (%s)", text);
}

// Answers 0 when nothing matches. The caller's buffer is changed when the name is quoted, so it
// must be writable.
int Fct_Key_From_Name(char* name) {
  if (name == nullptr) return 0;
  int count = 0;
  const Key_Name* keys = Key_Names(&count);
  if (keys == nullptr) return 0;
  std::size_t n = std::strlen(name);
  // The length test keeps a lone quote from counting as a pair. For "F1" in quotes, n is 4: two
  // characters move down and the terminator goes to position 2.
  if (n >= 2 && name[0] == '"' && name[n - 1] == '"') {
    std::memmove(name, name + 1, n - 2);
    name[n - 2] = '\0';
  }
  for (int i = 0; i < count; ++i)
    if (keys[i].name != nullptr && std::strcmp(keys[i].name, name) == 0) return keys[i].code;
  return 0;
}

const char* Fct_Key_Name_Of(int code) {
  int count = 0;
  const Key_Name* keys = Key_Names(&count);
  // The first entry with the code wins. The name belongs to the table, so the caller must not free
  // it.
  for (int i = 0; keys != nullptr && i < count; ++i)
    if (keys[i].code == code && keys[i].name != nullptr) return keys[i].name;
  return nullptr;
}

char* Fct_Str_Cleanup(char* text) {
  if (text == nullptr) return text;
  for (unsigned char* p = reinterpret_cast<unsigned char*>(text); *p != 0; ++p) {
    const unsigned char c = *p;
    const bool styling = (c >= 0x01 && c <= 0x04) || (c >= 0xF0 && c <= 0xF2);
    const bool printable = c >= 0x20 && c < 0x7F && std::strchr("\"*/<>?\\|", c) == nullptr;
    // One byte replaces one byte, so the length stays the same: a/b? becomes a_b_. Control
    // characters such as tab and newline are replaced too, and so is each byte from 0x7F up that
    // is not a styling code.
    if (!styling && !printable) *p = '_';
  }
  return text;
}
