// The script engine over arbitrary text: normalising, the statement tree,
// for/if/else, macros, variables and the evaluator, with a stand-in host
// (a dispatcher and a few module variables of every kind).
//
// Input layout: byte 0 picks how the rest is run, the rest is the script.
//   byte 0  bit 0x01 read it as a script file (through a memory file),
//           else line by line as typed lines; bit 0x02 run typed lines
//           through the printf entry with the line as an argument ("%s");
//           bit 0x04 print every macro afterwards.
// Commands: "bad..." fails, "nest:" runs its first argument as a line,
// "macro:" is the macro command, "echo: @name" prints a macro.
//
// A script may loop as long as it likes; to keep each run short an input
// holds at most one "for", 16 "$" and 4,096 bytes.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/model/model_variables.h"
#include "core/services/script_engine.h"
#include "core/services/script_macros.h"
#include "core/services/script_types.h"
#include "core/services/script_vars.h"
#include "fuzz/fuzz_setup.h"
#include "support/utilcore/messages.h"

namespace {

struct Module_Storage {
  int32_t number = 3;
  int32_t frozen = 0;
  int32_t items[4] = {1, 2, 3, 4};
  int32_t* list = items;
  float scale = 1.5f;
  double fine = 0.25;
  float axis[3] = {1, 2, 3};
  uint32_t colour = 0x00FF00FFu;
  char* title = nullptr;
  uint8_t small = 7;
  void* pointer = nullptr;
};

Module_Storage Storage;

struct Entry {
  const char* name;
  Var_Type type;
  int count;
  void* storage;
};

const Entry Entries[] = {
    {"$ARR", Var_Int | Var_Array, 4, &Storage.list},     {"$AXIS", Var_Vector, 3, Storage.axis},
    {"$COL", Var_Colour, 1, &Storage.colour},            {"$FINE", Var_Double, 1, &Storage.fine},
    {"$HID", Var_Int | Var_Hidden, 1, &Storage.number},  {"$INT", Var_Int, 1, &Storage.number},
    {"$PTR", Var_Pointer, 1, &Storage.pointer},          {"$RO", Var_Int | Var_Read_Only, 1, &Storage.frozen},
    {"$ROF", Var_Float | Var_Read_Only, 1, &Storage.scale}, {"$SCALE", Var_Float, 1, &Storage.scale},
    {"$SMALL", Var_Char | Var_Unsigned, 1, &Storage.small}, {"$STR", Var_String, 1, &Storage.title},
};

int Changed() { return 1; }

void* Main_Var_Get(const char* name, int* count, Var_Type* flags, Var_Callback* callback) {
  for (const Entry& e : Entries) {
    if (std::strcmp(e.name, name) != 0) continue;
    *count = e.count;
    *flags = e.type;
    if (callback != nullptr) *callback = &Changed;
    return e.storage;
  }
  return nullptr;
}

// The table as the host builds it: sorted, system bit set, an owner.
void Register() {
  const int n = static_cast<int>(sizeof Entries / sizeof Entries[0]);
  Variable_Pt = static_cast<Script_Vars*>(std::calloc(n, sizeof(Script_Vars)));
  if (Variable_Pt == nullptr) return;
  for (int i = 0; i < n; ++i) {  // Entries are listed in byte order
    Variable_Pt[i].name = strdup(Entries[i].name);
    Variable_Pt[i].flags = static_cast<Var_Type>(Entries[i].type | Var_System);
    Variable_Pt[i].count = Entries[i].count;
    Variable_Pt[i].index = -1;
    Variable_Pt[i].ptr = Entries[i].storage;
    Variable_Pt[i].owner = reinterpret_cast<Module_Functions*>(&Storage);
  }
  Variable_Nb = n;
  Model_Variables_Forget();  // as the host does once its table is built
}

int Dispatch(char* key, int* argc, char*** argv) {
  if (std::strncmp(key, "bad", 3) == 0) return 0;
  if (std::strcmp(key, "nest:") == 0 && *argc > 0 && (*argv)[0] != nullptr) return Script_Read_Text((*argv)[0]);
  if (std::strcmp(key, "macro:") == 0) return Script_Macro_Script_Read(*argc, *argv);
  if (std::strcmp(key, "echo:") == 0 && *argc > 0 && (*argv)[0] != nullptr && (*argv)[0][0] == '@')
    Script_Macro_Stool(Level_Report, Script_Macro_Replacement((*argv)[0]), 0);
  return 1;
}

void Help() {}

std::size_t Count(const std::string& text, const char* what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

void Run_As_File(const std::string& script) {
  const int fd = memfd_create("fuzz_script", MFD_CLOEXEC);
  if (fd < 0) return;
  if (write(fd, script.data(), script.size()) == static_cast<ssize_t>(script.size())) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    (void)Script_Read_File(path);
  }
  close(fd);
}

void Run_As_Lines(const std::string& script, bool formatted) {
  std::size_t start = 0;
  while (start <= script.size()) {
    std::size_t end = script.find('\n', start);
    if (end == std::string::npos) end = script.size();
    const std::string line = script.substr(start, end - start);
    if (formatted) {
      (void)Script_Read_Line("%s", line.c_str());
    } else {
      (void)Script_Read_Input(line.c_str());
    }
    start = end + 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  Fuzz_Setup();
  if (size < 1 || size > 4097) return 0;
  const uint8_t mode = data[0];
  const std::string script(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (Count(script, "for") > 1 || Count(script, "$") > 16) return 0;

  Storage = Module_Storage{};
  Storage.list = Storage.items;
  Storage.title = strdup("title");
  Fct_Script_Dispatch = &Dispatch;
  Fct_Script_Dispatch_Help = &Help;
  Fct_Main_Var_Get = &Main_Var_Get;
  Register();

  if ((mode & 0x01) != 0) {
    Run_As_File(script);
  } else {
    Run_As_Lines(script, (mode & 0x02) != 0);
  }
  if ((mode & 0x04) != 0) {
    Script_Macro_List();
    std::FILE* sink = std::fopen("/dev/null", "w");
    for (int i = 0; i < Macro_Max; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "@m%d", i);
      if (sink != nullptr) Script_Macro_Print(sink, Script_Macro_Replacement(name), 0);
    }
    if (sink != nullptr) std::fclose(sink);
  }

  Script_Cleanup();
  Script_Macro_Reset();
  std::free(Storage.title);
  Storage.title = nullptr;
  return 0;
}
