/*
 * Stores the read module's texts and flags and publishes them by name through one table handed to
 * module_words. Init_Texts gives some of the texts their start values by way of Set_Text, and
 * Exit_Texts frees all of them through the Owned list. The texts are released with free, so
 * whatever is stored in a slot has to come from malloc or strdup. A new text variable needs a row
 * in Table and an entry in Owned, or it is not published or not freed.
 */
#include "plugins/system/system_load/read_state.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "plugin_api/names/system_load_names.h"
#include "plugins/common/module_words.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"

namespace read_state {

// NULL until something is stored, so readers test before use, as Read_Analyse_File does for the
// path, the patient and the default folder.
char* Read_Path = nullptr;
char* Read_Patient = nullptr;
char* Default_File_Path = nullptr;
char* Startup_Script = nullptr;
char* Pipe_Name = nullptr;
char* Extension_Tag = nullptr;

namespace {

char* Tag_Dir_Name = nullptr;
// One unsigned byte, to agree with the Flag type its table row announces; a wider type here would
// no longer match.
std::uint8_t Tag_Dir_Flag = 0;
char* Tag_Suffix_Name = nullptr;
std::uint8_t Tag_Suffix_Flag = 0;
char* Exec_Mode = nullptr;
char* Icon_Path = nullptr;
char* Install_Path = nullptr;
char* User_Path = nullptr;
char* Extension_All = nullptr;
char* Extension_Dicom = nullptr;
char* Extension_Movie = nullptr;
char* Extension_Vrml = nullptr;
char* Extension_Stl = nullptr;
char* Extension_Autocad = nullptr;
char* Extension_Obj = nullptr;
char* Extension_Excel = nullptr;
char* Extension_Text = nullptr;
char* Extension_Script = nullptr;

constexpr Var_Type Text = Var_String;
// Used for the "all" and "script" extension rows, whose texts are set by Init_Texts.
constexpr Var_Type Text_Read_Only = Var_String | Var_Read_Only;
constexpr Var_Type Flag = Var_Unsigned | Var_Char;

// Each row holds the address of the variable, not of its text, so the row stays valid when
// Set_Text puts another pointer in the slot.
const module_words::Var_Entry Table[] = {
    {var_names::READ_PATH, &Read_Path, Text, 1},
    {var_names::READ_PATIENT, &Read_Patient, Text, 1},
    {var_names::FILE_TAG_DIR_NAME, &Tag_Dir_Name, Text, 1},
    {var_names::FILE_TAG_DIR_FLAG, &Tag_Dir_Flag, Flag, 1},
    {var_names::FILE_TAG_SUFFIX_NAME, &Tag_Suffix_Name, Text, 1},
    {var_names::FILE_TAG_SUFFIX_FLAG, &Tag_Suffix_Flag, Flag, 1},
    {var_names::DEFAULT_EXEC_MODE, &Exec_Mode, Text, 1},
    {var_names::DEFAULT_FILE_PATH, &Default_File_Path, Text, 1},
    {var_names::DEFAULT_ICON_PATH, &Icon_Path, Text, 1},
    {var_names::DEFAULT_INSTALL_PATH, &Install_Path, Text, 1},
    {var_names::DEFAULT_USER_PATH, &User_Path, Text, 1},
    {var_names::DEFAULT_PIPE_NAME, &Pipe_Name, Text, 1},
    {var_names::STARTUP_SCRIPT, &Startup_Script, Text, 1},
    {var_names::FILE_EXTENSION_ALL, &Extension_All, Text_Read_Only, 1},
    {var_names::FILE_EXTENSION_TAG, &Extension_Tag, Text, 1},
    {var_names::FILE_EXTENSION_DICOM, &Extension_Dicom, Text, 1},
    {var_names::FILE_EXTENSION_MOVIE, &Extension_Movie, Text, 1},
    {var_names::FILE_EXTENSION_VRML, &Extension_Vrml, Text, 1},
    {var_names::FILE_EXTENSION_STL, &Extension_Stl, Text, 1},
    {var_names::FILE_EXTENSION_AUTOCAD, &Extension_Autocad, Text, 1},
    {var_names::FILE_EXTENSION_OBJ, &Extension_Obj, Text, 1},
    {var_names::FILE_EXTENSION_EXCEL, &Extension_Excel, Text, 1},
    {var_names::FILE_EXTENSION_TEXT, &Extension_Text, Text, 1},
    {var_names::FILE_EXTENSION_SCRIPT, &Extension_Script, Text_Read_Only, 1},
};
// Derived from the table, so an added row also enlarges Names.
constexpr int Table_Nb = int(sizeof Table / sizeof Table[0]);
// Room for one name per table row, given to module_words::Register together with the table.
char* Names[Table_Nb];

// The label folder is written to when its flag is on, so it gets a place the
// user owns instead of a folder at the top of the file system.
std::string Tag_Dir_Default() {
  const char* home = std::getenv("HOME");
  // Without a home folder the path starts at the root. Otherwise a slash is added only when
  // missing: "/home/u" and "/home/u/" both give "/home/u/TAG_Repository/".
  if (home == nullptr || home[0] == '\0') return "/TAG_Repository/";
  std::string dir = home;
  if (dir.back() != '/') dir += '/';
  return dir + "TAG_Repository/";
}

// Every text freed at exit: the module's own and those the host and scripts
// stored (the two line texts too, so nothing outlives the module).
char** const Owned[] = {&Read_Path,        &Read_Patient,    &Tag_Dir_Name,      &Tag_Suffix_Name,
                        &Exec_Mode,        &Default_File_Path, &Icon_Path,       &Install_Path,
                        &User_Path,        &Pipe_Name,       &Startup_Script,    &Extension_All,
                        &Extension_Tag,    &Extension_Dicom, &Extension_Movie,   &Extension_Vrml,
                        &Extension_Stl,    &Extension_Autocad, &Extension_Obj,   &Extension_Excel,
                        &Extension_Text,   &Extension_Script};

}  // namespace

int Variable_Register(char*** names) { return module_words::Register(Table, Table_Nb, Names, names); }

void* Variable_Get(const char* name, int* count, Var_Type* type, Var_Callback* callback) {
  return module_words::Get(Table, Table_Nb, name, count, type, callback);
}

// Replaces an owned text. An empty value is stored as NULL, so after this call a slot holds either
// NULL or a text with at least one character.
int Set_Text(char** slot, const char* value, const char* label) {
  // The same text again (the folder of every line of a series) stays.
  if (*slot != nullptr && value != nullptr && value[0] != '\0' && std::strcmp(*slot, value) == 0) return 1;
  // The copy is made before the old text is freed: a failed strdup leaves the slot as it was, and
  // `value` may even point into the old text.
  char* copy = nullptr;
  if (value != nullptr && value[0] != '\0') {
    copy = strdup(value);
    if (copy == nullptr) {
      Error_Memory(Memory_Call::Strdup, __LINE__, "read", label, 0, 0);
      return 0;
    }
  }
  std::free(*slot);
  *slot = copy;
  return 1;
}

int Init_Texts() {
  // Must stay alive for the whole function, because the first row of Start keeps a pointer into
  // it.
  const std::string tag_dir = Tag_Dir_Default();
  // Texts without a row here, such as the read path or the startup script, keep what they hold.
  // One text may carry several extensions divided by a blank, as the DICOM row does.
  const struct {
    char** slot;
    const char* value;
    const char* label;
  } Start[] = {
      {&Tag_Dir_Name, tag_dir.c_str(), "File_TAG_Dir_Name"},
      {&Extension_All, "*", "File_Extension_All"},
      {&Extension_Tag, "tag", "File_Extension_TAG"},
      {&Extension_Dicom, "dcm dic", "File_Extension_DICOM"},
      {&Extension_Movie, "mov", "File_Extension_Movie"},
      {&Extension_Vrml, "wrl", "File_Extension_VRML"},
      {&Extension_Stl, "stl", "File_Extension_STL"},
      {&Extension_Autocad, "dxf", "File_Extension_AutoCAD"},
      {&Extension_Obj, "obj", "File_Extension_OBJ"},
      {&Extension_Excel, "csv", "File_Extension_Excel"},
      {&Extension_Text, "txt", "File_Extension_Text"},
      {&Extension_Script, "scp", "File_Extension_Script"},
  };
  // Stops at the first failure; the texts already stored stay in their slots until Exit_Texts
  // frees them.
  for (const auto& s : Start)
    if (!Set_Text(s.slot, s.value, s.label)) return 0;
  return 1;
}

// Clearing each slot after the free makes a second call harmless, since free does nothing with
// NULL, and lets Init_Texts start afresh afterwards. The two flags are left as they are.
void Exit_Texts() {
  for (char** slot : Owned) {
    std::free(*slot);
    *slot = nullptr;
  }
}

}  // namespace read_state
