// The marker table module: the "Marker" script word and the $MARKER_*
// variables that describe the numbered reference points users place on
// images.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/model/broadcast.h"
#include "core/services/name_templates.h"
#include "core/services/script_checks.h"
#include "platform/os/os_export.h"
#include "plugins/common/module_entries.h"
#include "plugins/common/module_words.h"
#include "plugins/common/name_slots.h"
#include "plugins/system/system_pin/pin_table.h"
#include "plugins/system/system_pin/pin_texts.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/strings.h"

namespace {

using module_words::Sub_Is;
using pin_table::Marker_Max;
using pin_table::V;


// Decimal only, reading up to the first character that does not fit: "12abc" gives 12, while text
// without leading digits and a null pointer both give 0.
long Int_Of(const char* text) { return text != nullptr ? std::strtol(text, nullptr, 10) : 0; }
// Text such as "nan" or "inf" parses but is turned into 0, so the marker size never receives a
// non-finite value from a script.
float Float_Of(const char* text) {
  if (text == nullptr) return 0.0f;
  const float value = std::strtof(text, nullptr);
  return std::isfinite(value) ? value : 0.0f;
}

// The two range lines are printed one by one because they are format strings filled from the table
// as it stands now; the remaining lines are fixed texts.
void Help() {
  Error_Fct(hwnd, Level_Thread, "%s", pin_texts::Help_Title);
  Error_Fct(hwnd, Level_Thread, pin_texts::Help_Current, int(V.nb));
  Error_Fct(hwnd, Level_Thread, pin_texts::Help_Number, int(V.max));
  module_words::Help(pin_texts::Help_Rest);
}

// Stores the number first and lets On_Current bring it into range, the same path a write through
// $MARKER_CUR takes. With 32 markers in use, 40 ends up as 31.
int Current(int nb_arg, char** args) {
  if (!Script_Arg_Check(pin_texts::Usage_Current, nb_arg, 2)) return 1;
  V.cur = static_cast<std::uint16_t>(Int_Of(args[1]));
  return pin_table::On_Current();
}

int Size(int nb_arg, char** args) {
  if (!Script_Arg_Check(pin_texts::Usage_Size, nb_arg, 2)) return 1;
  V.size = Float_Of(args[1]);
  return 1;
}

// Clamps to 16 bits before the cast, because 70000 would otherwise wrap to 4464. On_Number then
// rounds and limits the value, so 70000 ends as 64 markers.
int Number(int nb_arg, char** args) {
  if (!Script_Arg_Check(pin_texts::Usage_Number, nb_arg, 2)) return 1;
  const long n = Int_Of(args[1]);
  V.nb = static_cast<std::uint16_t>(n < 0 ? 0 : (n > 0xFFFF ? 0xFFFF : n));
  return pin_table::On_Number();
}

enum class Form { Color, Delete, Label };
// One sub-command that follows a marker template. The count includes the template and the word
// itself, so "3 color 255 0 0" makes 5.
struct Form_Row {
  const char* word;
  Form form;
  int count;
  const char* usage;
};
constexpr Form_Row kForms[] = {
    {"color", Form::Color, 5, pin_texts::Usage_Color},
    {"delete", Form::Delete, 2, pin_texts::Usage_Delete},
    {"label", Form::Label, 3, pin_texts::Usage_Label},
};

// Null means the word is no template sub-command. Script_Parse relies on that to tell "current 5"
// from "current color 255 0 0".
const Form_Row* Form_Of(const char* word) {
  for (const Form_Row& row : kForms)
    if (Sub_Is(word, row.word, 3)) return &row;
  return nullptr;
}

// Answers 0 when the second word is no known sub-command, and 1 once the line was recognised, even
// if its argument count was wrong and only the usage was shown.
int With_Template(int nb_arg, char** args) {
  const Form_Row* row = nb_arg >= 2 ? Form_Of(args[1]) : nullptr;
  if (row == nullptr) return 0;
  if (!Script_Arg_Check(row->usage, nb_arg, row->count)) return 1;
  if (V.colour == nullptr) return 1;  // not initialised
  // The quotes are stripped in a private copy, so the caller's argument keeps its text.
  std::string pattern = args[0] != nullptr ? args[0] : "";
  (void)Str_Strip_Quotes(pattern.data());
  // Room for one id per marker; the same limit is passed to the matcher so that it cannot write
  // past the end.
  std::uint16_t ids[Marker_Max];
  const int n = Fct_Match_Template_Marker(pattern.c_str(), Marker_Max, ids);
  switch (row->form) {
    case Form::Delete:
      return 1;  // what it would remove is not decided yet
    case Form::Color: {
      // Keeps the low 8 bits of each component, so 256 becomes 0 and no component spills into its
      // neighbour. "255 128 0" packs to 0x0080FF, red lowest.
      const auto byte = [](long v) { return std::uint32_t(static_cast<unsigned long>(v) & 0xFFu); };
      const std::uint32_t word = byte(Int_Of(args[2])) | (byte(Int_Of(args[3])) << 8) | (byte(Int_Of(args[4])) << 16);
      for (int i = 0; i < n; ++i)
        if (ids[i] < Marker_Max) V.colour[ids[i]] = word;
      (void)Fct_Update(UPDATE_TAG_COLOURS, nullptr, nullptr, nullptr);
      return 1;
    }
    case Form::Label:
      for (int i = 0; i < n; ++i) {
        // Ids index the tables directly, so one outside them is passed over.
        if (ids[i] >= Marker_Max) continue;
        // A 0 from Set ends the command at once with 0; markers handled before it keep their new
        // name.
        if (name_slots::Set(&V.label[ids[i]], args[2], pin_texts::Source, pin_texts::Var_Label_List) == 0) return 0;
      }
      (void)Fct_Update(UPDATE_TAG_NAMES, nullptr, nullptr, nullptr);
      return 1;
  }
  return 0;
}

// Bounds the save loops by the table size as well, since V.nb can be written from outside through
// $MARKER_NB.
int Used() { return V.nb < Marker_Max ? int(V.nb) : int(Marker_Max); }

// A null name counts as different, which is how a cleared name gets into the saved script.
bool Label_Differs(int i) {
  char name[16];
  pin_table::Default_Label(i, name, sizeof name);
  return V.label[i] == nullptr || std::strcmp(V.label[i], name) != 0;
}

// Compares only the three colour bytes; the top byte is ignored. The table size passed here must
// be the one Create uses, or untouched markers would look changed.
bool Colour_Differs(int i) { return ((V.colour[i] ^ pin_table::Default_Colour(i, Marker_Max)) & 0xFFFFFFu) != 0; }

}  // namespace

VORLAN_MODULE_TEXT_ENTRIES(pin_texts)

VORLAN_PLUGIN_ENTRY int Init() {
  Error_Fct(hwnd, Level_Trace, "%s", pin_texts::Trace_Init);
  return pin_table::Create();
}

VORLAN_PLUGIN_ENTRY int Exit() {
  Error_Fct(hwnd, Level_Trace, "%s", pin_texts::Trace_Exit);
  pin_table::Free_All();
  return 1;
}

VORLAN_PLUGIN_ENTRY const char* Script_Register() { return pin_texts::Name; }

// Help comes first, then the scalar words, and whatever is left is taken as a marker template. A
// marker template therefore cannot be reached by a word that matches "size" or "number".
VORLAN_PLUGIN_ENTRY int Script_Parse(int nb_arg, char** args) {
  if (Flag_Trace > 3) Error_Fct(hwnd, Level_Trace_3, pin_texts::Trace_Parse, nb_arg);
  if (module_words::Is_Help(nb_arg, args)) {
    Help();
    return 0;
  }
  const char* first = args[0];
  // "cur..." is also the template of the current marker: followed by a
  // template sub-command it is one.
  const bool current_template = nb_arg >= 2 && Form_Of(args[1]) != nullptr;
  if (Sub_Is(first, "current", 3) && !current_template) return Current(nb_arg, args);
  if (Sub_Is(first, "size", 3)) return Size(nb_arg, args);
  if (Sub_Is(first, "number", 3)) return Number(nb_arg, args);
  return With_Template(nb_arg, args);
}

// Only what differs from the start: the size, the names and the colours of
// the markers in use. A cleared name is written as an empty text.
VORLAN_PLUGIN_ENTRY int Script_Save(FILE* file) {
  // Without tables there is nothing to compare, so the answer is the same -1 as for an unchanged
  // state.
  if (V.colour == nullptr || V.label == nullptr) return -1;
  bool any = V.size != pin_table::Size_Start;
  // Stops at the first difference; this pass only decides whether anything needs writing.
  for (int i = 0; i < Used() && !any; ++i) any = Label_Differs(i) || Colour_Differs(i);
  if (!any) return -1;
  // A null file is a question only: 1 says there is something to save, and nothing is written.
  if (file == nullptr) return 1;
  if (V.size != pin_table::Size_Start) std::fprintf(file, pin_texts::Save_Size, double(V.size));
  for (int i = 0; i < Used(); ++i)
    if (Label_Differs(i)) std::fprintf(file, pin_texts::Save_Label, i, V.label[i] != nullptr ? V.label[i] : "");
  for (int i = 0; i < Used(); ++i)
    if (Colour_Differs(i))
      std::fprintf(file, pin_texts::Save_Color, i, int(V.colour[i] & 0xFF), int((V.colour[i] >> 8) & 0xFF),
                   int((V.colour[i] >> 16) & 0xFF));
  // The stream's error flag stays set after a failed write, so one test at the end covers all the
  // prints above.
  return std::ferror(file) != 0 ? 0 : 1;
}

VORLAN_PLUGIN_ENTRY int Variable_Register(char*** names) { return pin_table::Register(names); }

VORLAN_PLUGIN_ENTRY void* Variable_Get(const char* name, int* count, Var_Type* type, Var_Callback* callback) {
  return pin_table::Get(name, count, type, callback);
}
