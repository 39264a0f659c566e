// The document module: the "Document" script word, which opens one text
// file and writes script-built lines into it (reports, tables). The document
// is written under a temporary name and renamed into place when it is closed
// (or at program end), so a crash never leaves half a report under its name.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/model/module_variables.h"
#include "core/services/script_checks.h"
#include "core/services/script_macros.h"
#include "platform/os/os_export.h"
#include "plugin_api/names/system_load_names.h"
#include "plugins/common/module_entries.h"
#include "plugins/common/module_words.h"
#include "plugins/system/system_docs/docs_texts.h"
#include "support/utilcore/aside_file.h"
#include "support/utilcore/error_text.h"
#include "support/utilcore/generic_name.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/strings.h"

namespace {

// The longest line one "Document: write" writes; the rest is cut (and said).
constexpr std::size_t Line_Max = 16384;

Aside_File Document;

std::string Unquoted(const char* arg) {
  std::string value = arg != nullptr ? arg : "";
  (void)Str_Strip_Quotes(value.data());
  value.resize(std::strlen(value.c_str()));
  return value;
}

// Folder, base name and extension of the name; a name without a folder goes
// into the read module's default folder.
std::string Path_Of(const std::string& name) {
  char folder[Generic_Name_Max], base[Generic_Name_Max], extension[Generic_Name_Max];
  (void)Get_Generic_Name(name.c_str(), folder, base, extension);
  std::string path = folder;
  if (path.empty()) {
    const auto* fallback =
        static_cast<const char*>(Fct_Variable_Value(var_names::DEFAULT_FILE_PATH, nullptr, nullptr, nullptr));
    if (fallback != nullptr) path = fallback;
  }
  return path + base + extension;
}

int Open(int nb_arg, char** args, const char* usage, bool append) {
  if (!Script_Arg_Check(usage, nb_arg, 2)) return 0;
  if (Document.Is_Open()) {
    Error_Fct(hwnd, Level_Warning, docs_texts::Already_Open, args[1]);
    return 0;
  }
  const std::string path = Path_Of(Unquoted(args[1]));
  if (!Document.Open(path.c_str(), append)) {
    const int error = errno;
    Error_Fct(hwnd, Level_Warning, docs_texts::Cannot_Open, append ? args[1] : path.c_str());
    Error_Fct(hwnd, Level_Warning, docs_texts::System_Text, Error_Perror(error));
    return 1;
  }
  Error_Fct(hwnd, Level_Report, docs_texts::Opened, path.c_str());
  return 1;
}

int Close(int nb_arg) {
  if (!Script_Arg_Check(docs_texts::Usage_Close, nb_arg, 1)) return 0;
  if (!Document.Is_Open()) {
    Error_Fct(hwnd, Level_Warning, docs_texts::None_Open);
    return 0;
  }
  const std::string path = Document.Path();
  if (!Document.Commit()) {
    const int error = errno;
    Error_Fct(hwnd, Level_Warning, docs_texts::Cannot_Close, path.c_str());
    Error_Fct(hwnd, Level_Warning, docs_texts::System_Text, Error_Perror(error));
  }
  return 1;
}

int Write(int nb_arg, char** args) {
  if (!Document.Is_Open()) {
    Error_Fct(hwnd, Level_Warning, docs_texts::None_Open);
    return 0;
  }
  if (nb_arg >= 2 && args[1] != nullptr && args[1][0] == '@') {
    const Script_Statements* macro = Script_Macro_Replacement(args[1]);
    if (macro == nullptr)
      Error_Fct(hwnd, Level_Warning, docs_texts::Unknown_Macro, args[1]);
    else
      Script_Macro_Print(Document.Stream(), macro, 0);
    return 1;
  }
  std::string line;
  for (int i = 1; i < nb_arg; ++i) {
    line += Unquoted(args[i]);
    line += ' ';
  }
  if (line.size() > Line_Max) {
    line.resize(Line_Max);
    Error_Fct(hwnd, Level_Warning, docs_texts::Line_Cut, int(Line_Max));
  }
  line += '\n';
  (void)std::fwrite(line.data(), 1, line.size(), Document.Stream());
  return 1;
}

}  // namespace

VORLAN_MODULE_TEXT_ENTRIES(docs_texts)
VORLAN_PLUGIN_ENTRY const char* Script_Register() { return docs_texts::Word; }

// A document still open at program end is kept, as a close would keep it.
VORLAN_PLUGIN_ENTRY int Exit() {
  if (Document.Is_Open()) {
    const std::string path = Document.Path();
    if (!Document.Commit()) Error_Fct(hwnd, Level_Warning, docs_texts::Cannot_Close, path.c_str());
  }
  return 1;
}

VORLAN_PLUGIN_ENTRY int Script_Parse(int nb_arg, char** args) {
  Error_Fct(hwnd, Level_Trace_3, docs_texts::Trace_Parse, nb_arg);
  if (module_words::Is_Help(nb_arg, args)) {
    module_words::Help(docs_texts::Help);
    return 0;
  }
  using module_words::Sub_Is;
  if (Sub_Is(args[0], "open", 4)) return Open(nb_arg, args, docs_texts::Usage_Open, false);
  if (Sub_Is(args[0], "append", 4)) return Open(nb_arg, args, docs_texts::Usage_Append, true);
  if (Sub_Is(args[0], "close", 4)) return Close(nb_arg);
  if (Sub_Is(args[0], "write", 4)) return Write(nb_arg, args);
  return 0;
}
