// The regional module: the "Regional" script word and the characters the
// core's number, text and table writers use ($REGIONAL_FRACTION between the
// integer and fraction parts, $REGIONAL_SEPARATOR between table cells,
// $REGIONAL_FILLER where a value does not exist). Values are refused when
// they could not be written back into the state script as one argument.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/services/script_checks.h"
#include "platform/os/os_export.h"
#include "plugin_api/names/system_locale_names.h"
#include "plugins/common/module_entries.h"
#include "plugins/common/module_words.h"
#include "plugins/system/system_locale/locale_texts.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/strings.h"

namespace {

// The start values serve twice: Init sets them and Script_Save leaves out what equals them. The
// defaults quoted in the Save_ texts repeat them in words and must be changed along with them.
constexpr char Fraction_Start = '.';
constexpr char Separator_Start = '\t';
constexpr char Filler_Start[] = " ";

char Fraction = Fraction_Start;
char Separator = Separator_Start;
// NULL before Init and after Exit.
char* Filler = nullptr;  // owned

// The filler row holds the address of the pointer, since Set_Filler replaces the text behind it.
const module_words::Var_Entry kVars[] = {
    {var_names::REGIONAL_FRACTION, &Fraction, Var_Char, 1},
    {var_names::REGIONAL_SEPARATOR, &Separator, Var_Char, 1},
    {var_names::REGIONAL_FILLER, &Filler, Var_String, 1},
};
constexpr int kVar_Nb = sizeof kVars / sizeof kVars[0];
char* Var_Names[kVar_Nb];

// The cast matters where char is signed: a byte such as 0xE9 would be negative there and fail the
// test against 0x20. Tab, newline and the other control characters are refused, and so is a quote,
// which would end the saved argument early.
bool Quotable(char c) { return c != '"' && static_cast<unsigned char>(c) >= 0x20 && c != 0x7F; }

// An empty text passes, and Filler_Line relies on that.
bool Quotable(const char* text) {
  for (const char* p = text; *p != '\0'; ++p)
    if (!Quotable(*p)) return false;
  return true;
}

// The argument with its quotes removed.
std::string Value_Of(const char* arg) {
  std::string value = arg != nullptr ? arg : "";
  (void)Str_Strip_Quotes(value.data());
  // The quotes are removed inside the buffer, which leaves the string's size unchanged until this
  // line corrects it.
  value.resize(std::strlen(value.c_str()));
  return value;
}

bool Set_Filler(const char* text) {
  // Copied before the old filler is freed, so a failure keeps the old one in use.
  char* copy = strdup(text);
  if (copy == nullptr) {
    Error_Fct(hwnd, Level_Error, locale_texts::No_Memory, __LINE__, __FILE__, "Regional_Filler");
    return false;
  }
  std::free(Filler);
  Filler = copy;
  return true;
}

int Fraction_Line(int nb_arg, char** args) {
  if (!Script_Arg_Check(locale_texts::Usage_Fraction, nb_arg, 2)) return 0;
  const std::string value = Value_Of(args[1]);
  // Only the first character is used: a quoted comma gives a comma, and "abc" gives 'a'.
  if (value.empty() || !Quotable(value[0])) {
    Script_Arg_Error(2, "%s", locale_texts::Bad_Character);
    return 0;
  }
  Fraction = value[0];
  return 1;
}

int Separator_Line(int nb_arg, char** args) {
  if (!Script_Arg_Check(locale_texts::Usage_Separator, nb_arg, 2)) return 0;
  const std::string value = Value_Of(args[1]);
  // Has to come before the character test: a tab is 0x09 and would be refused there, so the word
  // is how a script line asks for it.
  if (module_words::Sub_Is(value.c_str(), "tab", 3)) {
    Separator = '\t';
    return 1;
  }
  if (value.empty() || !Quotable(value[0])) {
    Script_Arg_Error(2, "%s", locale_texts::Bad_Character);
    return 0;
  }
  Separator = value[0];
  return 1;
}

int Filler_Line(int nb_arg, char** args) {
  if (!Script_Arg_Check(locale_texts::Usage_Filler, nb_arg, 2)) return 0;
  const std::string value = Value_Of(args[1]);
  if (!Quotable(value.c_str())) {
    Script_Arg_Error(2, "%s", locale_texts::Bad_Filler);
    return 0;
  }
  // An empty argument brings back the single blank, so a script line never leaves an empty filler.
  return Set_Filler(value.empty() ? Filler_Start : value.c_str()) ? 1 : 0;
}

bool Filler_Differs() { return Filler != nullptr && std::strcmp(Filler, Filler_Start) != 0; }

// The first two lines go out unformatted; the third is a format with one conversion, which must
// suit the type of `value`: %c for a char, %s for a text. The compiler cannot check this, as the
// format is not a literal here.
void Save_Block(FILE* file, const char* const (&lines)[3], auto value) {
  std::fputs(lines[0], file);
  std::fputs(lines[1], file);
  std::fprintf(file, lines[2], value);
}

}  // namespace

VORLAN_MODULE_TEXT_ENTRIES(locale_texts)
VORLAN_PLUGIN_ENTRY const char* Script_Register() { return locale_texts::Word; }

// Also resets values left from an earlier run; Set_Filler frees a filler that is still there.
VORLAN_PLUGIN_ENTRY int Init() {
  Error_Fct(hwnd, Level_Trace, locale_texts::Trace_Init);
  Fraction = Fraction_Start;
  Separator = Separator_Start;
  return Set_Filler(Filler_Start) ? 1 : 0;
}

VORLAN_PLUGIN_ENTRY int Exit() {
  Error_Fct(hwnd, Level_Trace, locale_texts::Trace_Exit);
  std::free(Filler);
  Filler = nullptr;
  return 1;
}

VORLAN_PLUGIN_ENTRY int Script_Parse(int nb_arg, char** args) {
  Error_Fct(hwnd, Level_Trace_3, locale_texts::Trace_Parse, nb_arg);
  // Tested before args[0] is compared with the command words. A help request returns 0, the same
  // as an unknown word.
  if (module_words::Is_Help(nb_arg, args)) {
    module_words::Help(locale_texts::Help);
    return 0;
  }
  using module_words::Sub_Is;
  if (Sub_Is(args[0], "fraction", 3)) return Fraction_Line(nb_arg, args);
  if (Sub_Is(args[0], "separator", 3)) return Separator_Line(nb_arg, args);
  if (Sub_Is(args[0], "filler", 3)) return Filler_Line(nb_arg, args);
  return 0;
}

// Only the values that differ from the start.
VORLAN_PLUGIN_ENTRY int Script_Save(FILE* file) {
  const bool fraction = Fraction != Fraction_Start;
  const bool separator = Separator != Separator_Start;
  const bool filler = Filler_Differs();
  // The answer is -1 when everything is at its start value. With something to save, a NULL file
  // gives 1 without writing, so a caller can ask first.
  if (!fraction && !separator && !filler) return -1;
  if (file == nullptr) return 1;
  if (fraction) Save_Block(file, locale_texts::Save_Fraction, Fraction);
  if (separator) Save_Block(file, locale_texts::Save_Separator, Separator);
  if (filler) Save_Block(file, locale_texts::Save_Filler, Filler);
  // The error mark of a stream stays set, so one test at the end covers all the writes above.
  return std::ferror(file) != 0 ? 0 : 1;
}

VORLAN_PLUGIN_ENTRY int Variable_Register(char*** names) {
  return module_words::Register(kVars, kVar_Nb, Var_Names, names);
}

VORLAN_PLUGIN_ENTRY void* Variable_Get(const char* name, int* count, Var_Type* type, Var_Callback* callback) {
  // The level is tested first to skip the call on frequent lookups, and a NULL name is replaced
  // because %s needs a text.
  if (Flag_Trace > 7) Error_Fct(hwnd, Level_Trace_7, locale_texts::Trace_Var_Get, name != nullptr ? name : "");
  return module_words::Get(kVars, kVar_Nb, name, count, type, callback);
}
