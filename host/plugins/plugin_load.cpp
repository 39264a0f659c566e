// Turning the category folders into the module tables: list, load, bind by
// name, register, keep. A library that cannot be loaded or refuses to
// register leaves no trace in the tables.
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/plugins/plugin_host.h"
#include "core/model/model_variables.h"
#include "core/services/script_vars.h"
#include "host/plugins/plugins_texts.h"
#include "platform/os/os_places.h"
#include "support/utilcore/dir_scan.h"
#include "support/utilcore/identity.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"

// Entry i is the library that the function pointers of Module_Vorlan_Pt entry i lead into, so it
// must stay open as long as that record is used.
Os_Library** Module_Library_Pt[Module_Category_Nb] = {};

namespace {

// Empty means no override: Main_Module_Root then works the folder out itself.
std::string Module_Root_Override;

// Grows a malloc'd array of pointers to hold `count` entries.
template <class T>
bool Grow(T**& array, std::size_t count) {
  // On failure the caller's array is untouched and still valid. On success the new last element is
  // uninitialised until the caller writes it.
  void* grown = std::realloc(array, count * sizeof(T*));
  if (grown == nullptr) return false;
  array = static_cast<T**>(grown);
  return true;
}

}  // namespace

void Main_Module_Root_Set(const char* folder) {
  Module_Root_Override = (folder != nullptr) ? folder : "";
  // "/tmp/tree" becomes "/tmp/tree/", because the category folder is appended directly to it.
  if (!Module_Root_Override.empty() && Module_Root_Override.back() != '/') Module_Root_Override += '/';
}

std::string Main_Module_Root() {
  if (!Module_Root_Override.empty()) return Module_Root_Override;
  std::string root = Os_Install_Dir();
  if (root.empty() || root == "/") {
    // The executable's folder could not be read: fall back on the known one.
    if (Inst_Path != nullptr && Inst_Path[0] != '\0') root = Inst_Path;
  }
  // An empty root stays empty: adding a slash would turn it into the root of the file system.
  if (!root.empty() && root.back() != '/') root += '/';
  return root;
}

const char* Main_Module_Name(const Module_Functions* module) {
  if (module == nullptr || module->Register == nullptr) return "";
  // This runs code of the plug-in, so its library must still be open, and so must it be while the
  // text is used.
  const char* name = module->Register(0);
  return name != nullptr ? name : "";
}

int Main_Check_Contract(Os_Library* library, const char* path) {
  if (library == nullptr) return 0;
  if (path == nullptr) path = "";
  // Only the library's own symbol counts, so a plug-in without a handshake cannot pass with that
  // of another library.
  auto handshake =
      reinterpret_cast<Entry_Plugin_Contract>(Os_Library_Symbol_Own(library, Plugin_Contract_Symbol));
  if (handshake == nullptr) {
    Error_Fct(hwnd, Level_Warning, plugins_texts::Refused_Plug_In_It_Does_Not,
              path);
    return 0;
  }
  const char* version = nullptr;
  std::uint32_t record_size = 0;
  // A version text is demanded along with the answer 1, which also keeps strcmp below from getting
  // NULL: it is reached only when `answered` holds.
  const bool answered = handshake(&version, &record_size) == 1 && version != nullptr;
  if (!answered || std::strcmp(version, Plugin_Contract_Version) != 0 ||
      record_size != sizeof(Module_Functions)) {
    Error_Fct(hwnd, Level_Warning,
              plugins_texts::Refused_Plug_In_Built_For_With,
              path, answered ? version : "?", static_cast<unsigned>(record_size), Plugin_Contract_Version,
              static_cast<unsigned>(sizeof(Module_Functions)));
    return 0;
  }
  return 1;
}

int Main_Bind_Module(Os_Library* library, Module_Functions* module) {
  if (library == nullptr || module == nullptr) return 0;
  // Every slot is written, with NULL for a name the library lacks, so callers test an entry before
  // calling it. Slot 0 is the exception: without it the binding stops at once and the other names
  // are not looked up.
  for (int slot = 0; slot < Module_Entry_Nb; ++slot) {
    void* address = Os_Library_Symbol_Own(library, Module_Entry_Name[slot]);
    *Module_Entry_Slot(module, slot) = address;
    if (slot == 0 && address == nullptr) {
      Error_Fct(hwnd, Level_Trace_2, plugins_texts::Failed_To_Register_DLL);
      return 0;
    }
    if (address != nullptr) Error_Fct(hwnd, Level_Trace_2, plugins_texts::Found_Function, Module_Entry_Name[slot]);
  }
  return 1;
}

int Main_Load_Modules(int category) {
  if (category < 0 || category >= Module_Category_Nb) return 0;
  const std::string root = Main_Module_Root();
  char folder[Util_Path_Max + 64];
  std::snprintf(folder, sizeof folder, Module_Folder_Format, root.c_str(), Module_Category_Name[category]);
  Error_Fct(hwnd, Level_Trace, plugins_texts::In_Dir, folder);

  // Plug-ins are shared objects here; the listing is sorted without regard
  // to case, so every run loads (and so dispatches and draws) in one order.
  Dir_Obin* list = Scan_File(folder, "*.so");
  // No listing is not treated as an error; the answer is the count the category already had.
  if (list == nullptr) return Module_Vorlan_Nb[category];

  for (Dir_Obin* entry = list; entry->path != nullptr; ++entry) {
    // A folder whose name ends in .so matches the pattern too and is passed over here.
    if (entry->type != Dir_Type_File) continue;
    Error_Fct(hwnd, Level_Trace, plugins_texts::Loading, entry->path);
    Os_Library* library = Os_Library_Open(entry->path);
    if (library == nullptr) {
      Error_Fct(hwnd, Level_Trace, plugins_texts::Failed_To_Load, entry->path, Os_Library_Error());
      continue;
    }
    // Must come before the binding: until version and record size agree, no other function of the
    // plug-in may be called through the record.
    if (Main_Check_Contract(library, entry->path) == 0) {
      Os_Library_Close(library);
      continue;
    }
    Error_Fct(hwnd, Level_Trace_2, plugins_texts::We_Have_Found, entry->path);
    Error_Fct(hwnd, Level_Trace_2, plugins_texts::Looking_For_Defined_Functions);

    const std::size_t slots = static_cast<std::size_t>(Module_Vorlan_Nb[category]) + 1;
    // With 65535 modules kept, one more makes 65536, which the counter cannot hold. Leaving the
    // loop still frees the listing and answers the count.
    if (slots > 0xFFFF) {
      // The count is 16 bits wide: a folder with more libraries is cut here.
      Os_Library_Close(library);
      break;
    }
    if (!Grow(Module_Library_Pt[category], slots)) {
      Error_Memory(Memory_Call::Realloc, __LINE__, "w_main_module", "hInstance_Module[module]", slots, 8);
      Os_Library_Close(library);
      Scan_Free(list);
      // The modules kept so far stay in the tables and stay counted; only the answer is 0.
      return 0;
    }
    // If this fails after the handle table has grown, that table merely has a spare element, as
    // the count has not changed.
    if (!Grow(Module_Vorlan_Pt[category], slots)) {
      Error_Memory(Memory_Call::Realloc, __LINE__, "w_main_module", "Module_Vorlan_Pt[module]", slots, 8);
      Os_Library_Close(library);
      Scan_Free(list);
      return 0;
    }
    auto* module = static_cast<Module_Functions*>(std::calloc(1, sizeof(Module_Functions)));
    if (module == nullptr) {
      Error_Memory(Memory_Call::Calloc, __LINE__, "w_main_module", "Module_Vorlan_Pt[module][Module_Vorlan_Nb[module]]", 1,
                   static_cast<long long>(sizeof(Module_Functions)));
      Os_Library_Close(library);
      Scan_Free(list);
      return 0;
    }
    // The new pair is written just behind the counted entries, so loops over the category do not
    // see it yet.
    const std::uint16_t index = Module_Vorlan_Nb[category];
    Module_Library_Pt[category][index] = library;
    Module_Vorlan_Pt[category][index] = module;

    // Register is called only when the binding found it. On refusal the pair is cleared and the
    // count left alone, so the next library takes the same index.
    if (Main_Bind_Module(library, module) == 0 || module->Register(0) == nullptr) {
      if (module->Register != nullptr) Error_Fct(hwnd, Level_Report, plugins_texts::Registering_DLL_Failed);
      std::free(module);
      Module_Vorlan_Pt[category][index] = nullptr;
      Module_Library_Pt[category][index] = nullptr;
      Os_Library_Close(library);
      continue;
    }
    const char* version = module->Version != nullptr ? module->Version() : nullptr;
    char quoted[300];
    std::snprintf(quoted, sizeof quoted, "\"%s\",", Main_Module_Name(module));
    Error_Fct(hwnd, Level_Report, plugins_texts::Dll_Version, quoted,
              version != nullptr ? version : "---");
    // Raised last, once the module is bound and registered: a counted entry is thus a complete
    // one.
    Module_Vorlan_Nb[category] = static_cast<std::uint16_t>(index + 1);
  }
  Scan_Free(list);
  return Module_Vorlan_Nb[category];
}

void Main_List_Versions(int category) {
  if (category < 0 || category >= Module_Category_Nb) return;
  Error_Fct(hwnd, Level_Trace, plugins_texts::Module_Banner, Module_Category_Name[category]);
  for (int i = 0; i < Module_Vorlan_Nb[category]; ++i) {
    const Module_Functions* module = Module_Vorlan_Pt[category][i];
    const char* version = module->Version != nullptr ? module->Version() : nullptr;
    Error_Fct(hwnd, Level_Trace, plugins_texts::Dll, Main_Module_Name(module),
              version != nullptr ? version : "---");
  }
}

int Main_Free_Modules() {
  // Comes first, since these arrays hold addresses of functions inside the libraries closed below.
  Main_Free_Class_Tables();
  for (int category = 0; category < Module_Category_Nb; ++category) {
    for (int i = 0; i < Module_Vorlan_Nb[category]; ++i) {
      // A library that will not close is only warned about; its record is freed all the same, as
      // that is the host's memory.
      if (Module_Library_Pt[category] != nullptr && Os_Library_Close(Module_Library_Pt[category][i]) == 0)
        Error_Fct(hwnd, Level_Warning, plugins_texts::Failed_To_Free_Dll, Os_Library_Error());
      if (Module_Vorlan_Pt[category] != nullptr) std::free(Module_Vorlan_Pt[category][i]);
    }
    std::free(Module_Library_Pt[category]);
    Module_Library_Pt[category] = nullptr;
    std::free(Module_Vorlan_Pt[category]);
    Module_Vorlan_Pt[category] = nullptr;
    // With NULL tables and a count of 0 the category can be loaded afresh: realloc on NULL acts
    // like malloc.
    Module_Vorlan_Nb[category] = 0;
  }
  // The lists point to records that have just been freed, so they must go as well before anything
  // draws again.
  for (int bit = 0; bit < Redraw_Bit_Nb; ++bit) {
    std::free(Module_Draw_Pt[bit]);
    Module_Draw_Pt[bit] = nullptr;
    Module_Draw_Nb[bit] = 0;
  }
  // Every registry owner and every storage address handed out is gone now.
  Fct_Main_Var_Get = nullptr;
  Model_Variables_Forget();
  return 1;
}
