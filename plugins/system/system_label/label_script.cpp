/*
 * Runs the script lines that change the label table and the labels in frames. Parse tries the
 * fixed first words in order; a line that matches none goes to With_Template, which reads its
 * first word as a label template and its second as the form to apply. The template becomes a list
 * of label numbers for Materials, Names or label_frames::Replace. Current, Number and Mix store
 * into the shared table V first and then call its On_ function, which limits the value and
 * announces the change. A failed argument check still returns 1, so a badly written line counts as
 * handled.
 */
#include "plugins/system/system_label/label_script.h"

#include <strings.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/geometry/geom_3d.h"
#include "core/gpu_volume/cuda_vars.h"
#include "core/model/broadcast.h"
#include "core/model/pipeline_words.h"
#include "core/model/shared_word.h"
#include "core/services/name_templates.h"
#include "core/services/script_checks.h"
#include "core/services/script_vars.h"
#include "plugin_api/names/system_load_names.h"
#include "plugins/common/module_words.h"
#include "plugins/common/name_slots.h"
#include "plugins/system/system_label/label_frames.h"
#include "plugins/system/system_label/label_table.h"
#include "plugins/system/system_label/label_texts.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/strings.h"

namespace label_script {

namespace {

using label_table::Tag_Max;
using label_table::V;
using module_words::Sub_Is;

// Numbers as scripts give them: a leading decimal number, 0 otherwise.
long Int_Of(const char* text) { return text != nullptr ? std::strtol(text, nullptr, 10) : 0; }
// strtof also accepts "inf" and "nan", and turns overflow into infinity; these become 0 here, so
// no non-finite number reaches the table.
float Float_Of(const char* text) {
  if (text == nullptr) return 0.0f;
  const float value = std::strtof(text, nullptr);
  return std::isfinite(value) ? value : 0.0f;
}

// Compares the whole word without regard to case; a null argument matches nothing.
bool Word_Is(const char* text, const char* word) { return text != nullptr && strcasecmp(text, word) == 0; }

void Help() {
  Error_Fct(hwnd, Level_Thread, "%s", label_texts::Help_Title);
  Error_Fct(hwnd, Level_Thread, "%s", label_texts::Help_Grab);
  Error_Fct(hwnd, Level_Thread, "%s", label_texts::Help_Share);
  Error_Fct(hwnd, Level_Thread, label_texts::Help_Current, int(V.nb));
  Error_Fct(hwnd, Level_Thread, label_texts::Help_Number, int(V.max));
  module_words::Help(label_texts::Help_Rest);
}

// Other threads change other bits of the flag word meanwhile; only this
// one moves.
int Share(int nb_arg, char** args) {
  // Counts include the sub-command itself, so "share on" has 2 words.
  if (!Script_Arg_Check(label_texts::Usage_Share, nb_arg, 2)) return 1;
  if (std::uint32_t* flag = cuda_vars::flag.Get()) {
    if (Word_Is(args[1], "on")) {
      Shared_Set_Bits(flag, CUDA_FLAG_SHARE_TAG);
    } else {
      // Any value other than "on" clears the bit, a null one included.
      Shared_Clear_Bits(flag, CUDA_FLAG_SHARE_TAG);
    }
  }
  return 1;
}

// The read module's flag and name of the saved labels' file names: "off"
// clears the flag, anything else sets it and replaces the name.
int File_Option(int nb_arg, char** args, const char* usage, const char* flag_name, const char* text_name) {
  if (nb_arg < 2) {
    (void)Script_Arg_Check(usage, nb_arg, 2);
    return 1;
  }
  // Works on a copy, so stripping the quotes leaves the caller's argument as it was.
  std::string value = args[1] != nullptr ? args[1] : "";
  (void)Str_Strip_Quotes(value.data());
  // The quotes were stripped in the raw buffer, which does not change the string's recorded
  // length. Without this, a value that was just a pair of quotes would still have size 2 and
  // empty() below would be false.
  value.resize(std::strlen(value.c_str()));
  auto* flag = static_cast<std::uint8_t*>(Fct_Variable_Get(flag_name, nullptr, nullptr, nullptr, 1));
  auto* text = static_cast<char**>(Fct_Variable_Get(text_name, nullptr, nullptr, nullptr, 1));
  // Turning the option off leaves the stored name in place.
  if (Word_Is(value.c_str(), "off")) {
    if (flag != nullptr) *flag = 0;
    return 1;
  }
  if (flag != nullptr) *flag = 1;
  if (text != nullptr) {
    // The variable owns a heap string. It is nulled between free and strdup, so an empty value or
    // a failed copy leaves null and not a dangling pointer.
    std::free(*text);
    *text = nullptr;
    if (!value.empty()) {
      *text = strdup(value.c_str());
      if (*text == nullptr) Error_Memory(Memory_Call::Strdup, __LINE__, label_texts::Source_Script, text_name, 0, 0);
    }
  }
  return 1;
}

int Autosave(int nb_arg, char** args) {
  if (nb_arg < 2) {
    (void)Script_Arg_Check(label_texts::Usage_Autosave, nb_arg, 2);
    return 1;
  }
  V.autosave = static_cast<std::uint16_t>(Int_Of(args[1]));
  return 1;
}

int Current(int nb_arg, char** args) {
  if (!Script_Arg_Check(label_texts::Usage_Current, nb_arg, 2)) return 1;
  // On_Current must follow the store: it brings a number past the end of the table back to the
  // last label.
  V.cur = static_cast<std::uint16_t>(Int_Of(args[1]));
  return label_table::On_Current();
}

int Number(int nb_arg, char** args) {
  if (!Script_Arg_Check(label_texts::Usage_Number, nb_arg, 2)) return 1;
  const long n = Int_Of(args[1]);
  // Limited before narrowing, as the cast alone would wrap: 70000 would become 4464 instead of
  // 65535. On_Number then rounds the result and applies the table's own limits.
  V.nb = static_cast<std::uint16_t>(n < 0 ? 0 : (n > 0xFFFF ? 0xFFFF : n));
  return label_table::On_Number();
}

int Mix(int nb_arg, char** args) {
  if (!Script_Arg_Check(label_texts::Usage_Mix, nb_arg, 2)) return 1;
  // The raw value may lie outside the permitted range until On_Mix limits it and copies it into
  // the opacities.
  V.mix = Float_Of(args[1]);
  return label_table::On_Mix();
}

int Grab(int nb_arg) {
  if (!Script_Arg_Check(label_texts::Usage_Grab, nb_arg, 1)) return 1;
  label_frames::Grab();
  return 1;
}

// ---- forms with a label template -------------------------------------------

enum class Form { Ambient, Diffuse, Specular, Shininess, Color, Delete, Change, Label };

struct Form_Row {
  const char* word;
  Form form;
  // Words on the line, template and sub-command included: a colour form needs 2 + 3 = 5.
  int count;
  const char* usage;
};
constexpr Form_Row kForms[] = {
    {"ambient", Form::Ambient, 5, label_texts::Usage_Ambient},
    {"diffuse", Form::Diffuse, 5, label_texts::Usage_Diffuse},
    {"specular", Form::Specular, 5, label_texts::Usage_Specular},
    {"shininess", Form::Shininess, 5, label_texts::Usage_Shininess},
    {"color", Form::Color, 5, label_texts::Usage_Color},
    {"delete", Form::Delete, 2, label_texts::Usage_Delete},
    {"change", Form::Change, 3, label_texts::Usage_Change},
    {"label", Form::Label, 3, label_texts::Usage_Label},
};

// Also serves Parse as a test of whether the second word is a form; null means it is not.
const Form_Row* Form_Of(const char* word) {
  for (const Form_Row& row : kForms)
    if (Sub_Is(word, row.word, 3)) return &row;
  return nullptr;
}

// The GPU surface follows the current label's diffuse colour.
void Surface_Colour(std::uint32_t word) {
  // Two tests are needed: the variable may be missing, or present while no geometry exists yet.
  Vorlan_3D_Geom* const* geom = cuda_vars::geom.Get();
  if (geom != nullptr && *geom != nullptr) (*geom)->Color_Set(word);
}

int Materials(const Form_Row& row, char** args, const std::uint16_t* ids, int n) {
  const long r = Int_Of(args[2]);
  // The short shininess line ends at args[2], so args[3] and args[4] must not be read for that
  // form.
  const long g = row.form == Form::Shininess ? 0 : Int_Of(args[3]);
  const long b = row.form == Form::Shininess ? 0 : Int_Of(args[4]);
  const std::uint32_t word = label_table::Pack(r, g, b);
  // Spreads a byte over 16 bits by repeating it, so that 255 gives 65535 and 128 gives 0x8080; a
  // shift alone would stop at 65280. Values are expected in 0 to 255.
  const auto wide = [](long v) {
    return std::uint16_t((static_cast<unsigned long>(v) << 8) | static_cast<unsigned long>(v));
  };
  for (int i = 0; i < n; ++i) {
    const std::uint16_t id = ids[i];
    // Guards the fixed-size arrays, which have Tag_Max elements whatever V.nb says.
    if (id >= Tag_Max) continue;
    switch (row.form) {
      case Form::Ambient:
        V.ambient[id] = word;
        break;
      case Form::Diffuse:
        V.diffuse[id] = word;
        if (id == V.cur) Surface_Colour(word);
        break;
      case Form::Specular:
        V.specular[id] = word;
        break;
      case Form::Shininess:
        V.shininess[id] = std::uint8_t(static_cast<unsigned long>(r) & 0xFF);
        break;
      // Reached for Form::Color alone, since With_Template sends the delete, change and label
      // forms elsewhere.
      default:
        V.red[id] = wide(r);
        V.grn[id] = wide(g);
        V.blu[id] = wide(b);
        break;
    }
  }
  (void)Fct_Update(UPDATE_TAG_COLOURS, nullptr, nullptr, nullptr);
  return 1;
}

int Names(char** args, const std::uint16_t* ids, int n) {
  for (int i = 0; i < n; ++i) {
    if (ids[i] >= Tag_Max) continue;
    if (name_slots::Set(&V.label[ids[i]], args[2], label_texts::Source_Script, label_texts::Var_Label_List) == 0)
      return 0;
  }
  (void)Fct_Update(UPDATE_TAG_NAMES, nullptr, nullptr, nullptr);
  return 1;
}

int With_Template(int nb_arg, char** args) {
  const Form_Row* row = nb_arg >= 2 ? Form_Of(args[1]) : nullptr;
  // 0 tells the script engine that the line was not recognised here.
  if (row == nullptr) return 0;
  // The state script writes shininess with its one value, so that short
  // form reads back too.
  const bool short_shininess = row->form == Form::Shininess && nb_arg == 3;
  // "5 shininess 30" has 3 words and passes, although the table row asks for 5.
  if (!short_shininess && !Script_Arg_Check(row->usage, nb_arg, row->count)) return 1;
  if (V.red == nullptr) return 1;  // not initialised
  std::string pattern = args[0] != nullptr ? args[0] : "";
  (void)Str_Strip_Quotes(pattern.data());
  // Has room for Tag_Max numbers, the same limit given to the matcher; n says how many are filled.
  std::uint16_t ids[Tag_Max];
  const int n = Fct_Match_Template_TAG(pattern.c_str(), Tag_Max, ids);
  switch (row->form) {
    case Form::Delete:
      // Erasing is a replacement by 0. Voxels already 0 are skipped there, even if the template
      // matches label 0.
      label_frames::Replace(ids, n, 0, label_texts::Undo_Delete);
      return 1;
    case Form::Change:
      // The new label is cut to its low eight bits, so 259 writes 3.
      label_frames::Replace(ids, n, std::uint8_t(static_cast<unsigned long>(Int_Of(args[2])) & 0xFF),
                            label_texts::Undo_Change);
      return 1;
    case Form::Label:
      return Names(args, ids, n);
    default:
      return Materials(*row, args, ids, n);
  }
}

}  // namespace

int Parse(int nb_arg, char** args) {
  if (Flag_Trace > 3) Error_Fct(hwnd, Level_Trace_3, label_texts::Trace_Parse, nb_arg);
  if (module_words::Is_Help(nb_arg, args)) {
    Help();
    return 0;
  }
  const char* first = args[0];
  // "cur..." is also the template of the current label: followed by a
  // template sub-command it is one.
  const bool current_template = nb_arg >= 2 && Form_Of(args[1]) != nullptr;
  // The first match wins, so a template that also matches one of these words never reaches
  // With_Template; "current" is the one exception.
  if (Sub_Is(first, "share", 3)) return Share(nb_arg, args);
  if (Sub_Is(first, "autosave", 3)) return Autosave(nb_arg, args);
  // "current 5" selects label 5, while "current diffuse 255 0 0" goes on to With_Template and
  // recolours the current label.
  if (Sub_Is(first, "current", 3) && !current_template) return Current(nb_arg, args);
  if (Sub_Is(first, "grab", 3)) return Grab(nb_arg);
  if (Sub_Is(first, "number", 3)) return Number(nb_arg, args);
  if (Sub_Is(first, "mix", 3)) return Mix(nb_arg, args);
  if (Sub_Is(first, "suffix", 3))
    return File_Option(nb_arg, args, label_texts::Usage_Suffix, var_names::FILE_TAG_SUFFIX_FLAG,
                       var_names::FILE_TAG_SUFFIX_NAME);
  if (Sub_Is(first, "path", 3))
    return File_Option(nb_arg, args, label_texts::Usage_Path, var_names::FILE_TAG_DIR_FLAG,
                       var_names::FILE_TAG_DIR_NAME);
  return With_Template(nb_arg, args);
}

}  // namespace label_script
