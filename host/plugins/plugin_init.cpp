// Bringing the loaded modules to life: draw registration and initialisation
// step B (variables, class tables, the redraw pump, callback numbers, the
// System sort and every Init).
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/services/script_vars.h"
#include "host/plugins/plugin_host.h"
#include "host/plugins/plugins_texts.h"
#include "plugin_api/names/system_pointer_names.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"

// Pointers to the records, not table indexes: Main_Sort_Modules may move entries in
// Module_Vorlan_Pt without upsetting these lists. The records belong to the module tables, so only
// the arrays themselves are freed from here.
Module_Functions** Module_Draw_Pt[Redraw_Bit_Nb] = {};
std::uint16_t Module_Draw_Nb[Redraw_Bit_Nb] = {};
std::uint16_t Callback_ID_Table[Callback_Kind_Nb] = {};

namespace {

// Borrowed, not copied: the lender must keep both tables alive until it lends others or takes them
// back with NULL.
const Host_Init_Hooks* Lent_Init = nullptr;
const Host_Script_Hooks* Lent_Script = nullptr;

constexpr char Dash_Line[] = "---------------------------------------------------------------------";
// sizeof counts the closing null byte too, hence 70 for 69 dashes.
static_assert(sizeof Dash_Line == 70, "69 dashes");

// The arrays step B allocated for the class tables; freed at shutdown.
std::vector<void*> Class_Arrays;

// An empty text from Sort counts as a key and sorts first; only NULL falls back on the name.
// Main_Module_Name answers "" rather than NULL, so the string can be built from it in every case.
std::string Module_Key(const Module_Functions* module) {
  const char* key = (module->Sort != nullptr) ? module->Sort() : nullptr;
  if (key == nullptr) key = Main_Module_Name(module);
  return key;
}

// Byte order puts capitals before small letters: "Zeta" comes before "alpha", since 'Z' is 90 and
// 'a' is 97.
bool Key_Less(const std::string& a, const std::string& b) { return std::strcmp(a.c_str(), b.c_str()) < 0; }

// In place, position by position: every later entry whose key is smaller than
// the one now at the position is swapped into it. `libraries` may be NULL.
void Sort_By_Key(Module_Functions** modules, Os_Library** libraries, int count) {
  // Each key is asked for once, before anything moves. The keys are then swapped along with the
  // records, so keys[i] stays the key of modules[i].
  std::vector<std::string> keys;
  keys.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) keys.push_back(Module_Key(modules[i]));
  for (int i = 0; i < count; ++i) {
    for (int j = i + 1; j < count; ++j) {
      // C, B, A becomes B, C, A, then A, C, B in the first round, and A, B, C in the second. Equal
      // keys are not swapped with each other, but their order may still change: with b1, b2, a the
      // a trades places with b1, which leaves a, b2, b1.
      if (!Key_Less(keys[j], keys[i])) continue;
      std::swap(keys[i], keys[j]);
      std::swap(modules[i], modules[j]);
      if (libraries != nullptr) std::swap(libraries[i], libraries[j]);
    }
  }
}

// A module variable's storage for the host to fill, or NULL (traced).
void* Host_Variable(const char* name) {
  void* storage = Fct_Variable_Get(name, nullptr, nullptr, nullptr, 1);
  if (storage == nullptr) Error_Fct(hwnd, Level_Trace, plugins_texts::Var_Is_Not_Registered, name);
  return storage;
}

template <class Fn>
Fn* Class_Array(std::size_t count, const char* var) {
  // malloc(0) may answer NULL, which would look like a memory error, so an empty table still gets
  // room for one element. The memory is not cleared; the caller fills every counted element.
  auto* array = static_cast<Fn*>(std::malloc((count == 0 ? 1 : count) * sizeof(Fn)));
  if (array == nullptr) {
    Error_Memory(Memory_Call::Malloc, __LINE__, "w_main_init", var, static_cast<long long>(count), 8);
    return nullptr;
  }
  // Recorded at once, so an array made before a later one fails is still released by
  // Main_Free_Class_Tables.
  Class_Arrays.push_back(reinterpret_cast<void*>(array));
  return array;
}

// One dimension's class table: the modules of `first` then `user`, sorted,
// handed to the database module's five variables. 0 after a memory error.
int Build_Class_Table(char dim, int first, int user, Entry_Class_Insert Module_Functions::*insert) {
  std::vector<Module_Functions*> modules;
  for (int category : {first, user})
    for (int i = 0; i < Module_Vorlan_Nb[category]; ++i) modules.push_back(Module_Vorlan_Pt[category][i]);
  const int count = static_cast<int>(modules.size());
  // Sorts this local list only. The category tables keep their order, so there are no library
  // handles to move along and NULL is passed.
  Sort_By_Key(modules.data(), nullptr, count);

  char name[5][40];
  static const char* const suffix[5] = {"NB", "REGISTER", "CTRL_REGISTER", "STATUS", "INSERT"};
  // With dim '1' the first name is "$DB_1D_CLASS_NB". The longest, "$DB_1D_CLASS_CTRL_REGISTER",
  // has 26 characters and fits the 40 bytes.
  for (int k = 0; k < 5; ++k) std::snprintf(name[k], sizeof name[k], "$DB_%cD_CLASS_%s", dim, suffix[k]);
  // Without its database module a dimension has nowhere to put its table;
  // that matters only when class modules of it were loaded.
  auto* nb = static_cast<std::uint32_t*>(Host_Variable(name[0]));
  if (nb == nullptr) {
    if (count > 0)
      Error_Fct(hwnd, Level_Warning, plugins_texts::WARNING_Var_Is_Undefined, name[0]);
    // A missing database module is not a memory error: answering 1 lets step B go on with the next
    // dimension.
    return 1;
  }
  *nb = static_cast<std::uint32_t>(count);

  char var[4][40];
  static const char* const part[4] = {"Insert", "Status", "Ctrl_Register", "Register"};
  // These names serve only the memory error reports. They follow the order of allocation below,
  // which is the reverse of the order in `suffix`.
  for (int k = 0; k < 4; ++k) std::snprintf(var[k], sizeof var[k], "*DB_%cD_Class_%s", dim, part[k]);
  auto* inserts = Class_Array<Entry_Class_Insert>(modules.size(), var[0]);
  if (inserts == nullptr) return 0;
  auto* statuses = Class_Array<Entry_Class_Status>(modules.size(), var[1]);
  if (statuses == nullptr) return 0;
  auto* ctrls = Class_Array<Entry_Ctrl_Register>(modules.size(), var[2]);
  if (ctrls == nullptr) return 0;
  auto* registers = Class_Array<Entry_Class_Register>(modules.size(), var[3]);
  if (registers == nullptr) return 0;

  // Index i means the same module in all four arrays, so they must be filled from one sorted list.
  // An entry the plug-in does not define is NULL here, and readers have to expect that.
  for (int i = 0; i < count; ++i) {
    registers[i] = modules[i]->Class_Register;
    ctrls[i] = modules[i]->Ctrl_Register;
    statuses[i] = modules[i]->Class_Status;
    inserts[i] = modules[i]->*insert;
  }
  // Must keep the order of suffix[1] to suffix[4]. Since name[0] is the count, array k goes to
  // name[k + 1]: k = 2 stores `statuses` in "$DB_1D_CLASS_STATUS" for dimension '1'.
  void* arrays[4] = {registers, ctrls, statuses, inserts};
  for (int k = 0; k < 4; ++k) {
    auto* slot = static_cast<void**>(Host_Variable(name[k + 1]));
    // An array whose variable is missing is simply not handed over; Class_Arrays still owns it.
    if (slot != nullptr) *slot = arrays[k];
  }
  return 1;
}

void Hand_Out_Callbacks() {
  Error_Fct(hwnd, Level_Trace, plugins_texts::Registering_Callbacks_In_Main_Initialisation_B);
  // Starts every kind at its first number again, so a repeated run does not carry on from the old
  // counters.
  for (int k = 0; k < Callback_Kind_Nb; ++k) Callback_ID_Table[k] = Callback_Kind[k].first;
  for (int category = 0; category < Module_Category_Nb; ++category) {
    for (int i = 0; i < Module_Vorlan_Nb[category]; ++i) {
      Module_Functions* module = Module_Vorlan_Pt[category][i];
      if (module->Callback_Get_ID == nullptr) continue;
      // The module is shown the counters before they move, and only the kinds whose bits it
      // answers are advanced afterwards. If a counter stands at 100 and this module takes that
      // kind, the next module finds 101. Only the low 16 bits of the answer count.
      const int kinds = module->Callback_Get_ID(Callback_ID_Table) & 0xFFFF;
      for (int k = 0; k < Callback_Kind_Nb; ++k) {
        // A kind without a bit cannot be asked for this way, so its counter stays at its first
        // number here.
        if (Callback_Kind[k].bit == 0 || (kinds & Callback_Kind[k].bit) == 0) continue;
        (void)Main_Assign_Callback(Callback_ID_Table, k, Main_Module_Name(module), Callback_Kind[k].name,
                                   Callback_Kind[k].limit);
      }
    }
  }
  Error_Fct(hwnd, Level_Trace, "%s", Dash_Line);
  Error_Fct(hwnd, Level_Trace, " ");
}

void Call_Init() {
  Error_Fct(hwnd, Level_Trace, plugins_texts::Calling_Init_For_All_DLL_In);
  for (int category = 0; category < Module_Category_Nb; ++category) {
    for (int i = 0; i < Module_Vorlan_Nb[category]; ++i) {
      Module_Functions* module = Module_Vorlan_Pt[category][i];
      // A module without Init counts as fine. One that answers 0 is reported but stays in the
      // tables, and the remaining modules are still initialised.
      if (module->Init != nullptr && module->Init() == 0)
        Error_Fct(hwnd, Level_Report, plugins_texts::Failed_To_Initialize_Module, Main_Module_Name(module));
    }
  }
  Error_Fct(hwnd, Level_Trace, "%s", Dash_Line);
  Error_Fct(hwnd, Level_Trace, " ");
}

}  // namespace

void Main_Plugin_Hooks_Lend(const Host_Init_Hooks* init, const Host_Script_Hooks* script) {
  Lent_Init = init;
  Lent_Script = script;
}

const Host_Init_Hooks& Main_Init_Hooks() {
  // Static, because a reference to it is returned and must outlive the call. Its hooks are all
  // NULL, so callers test the hook and never the table.
  static const Host_Init_Hooks none;
  return Lent_Init != nullptr ? *Lent_Init : none;
}

const Host_Script_Hooks& Main_Script_Hooks() {
  static const Host_Script_Hooks none;
  return Lent_Script != nullptr ? *Lent_Script : none;
}

// Appends to the lists without emptying them, so a second call would enter every module twice
// unless Main_Free_Modules ran in between. The answer 0 also comes when no module asks to be
// drawn, so it does not prove a memory error.
int Main_Register_Draw() {
  int made = 0;
  for (int category = 0; category < Module_Category_Nb; ++category) {
    for (int i = 0; i < Module_Vorlan_Nb[category]; ++i) {
      Module_Functions* module = Module_Vorlan_Pt[category][i];
      if (module->Draw_Register == nullptr || module->Draw == nullptr) continue;
      const std::uint64_t mask = module->Draw_Register();
      const char* name = Main_Module_Name(module);
      Error_Fct(hwnd, Level_Trace, plugins_texts::Module_Flag, name, static_cast<unsigned>(mask >> 32),
                static_cast<unsigned>(mask & 0xFFFFFFFFu));
      for (int bit = 0; bit < Redraw_Bit_Nb; ++bit) {
        // The mask has 64 bits, so the shifted 1 must be 64 bits wide too; a plain int could not
        // reach bit 32 and above.
        const std::uint64_t one = 1ull << bit;
        if ((mask & one) == 0) continue;
        if ((REDRAW_HOST_ONLY & one) != 0) {
          Error_Fct(hwnd, Level_Warning, plugins_texts::Invalid_Draw_Register_Value);
          Error_Fct(hwnd, Level_Warning, plugins_texts::Bit_Of_Module, bit, name);
          Error_Fct(hwnd, Level_Warning, plugins_texts::This_Bit_Is_Only_Used_By);
          // Only the reserved bit is dropped; the module's other bits are still registered.
          continue;
        }
        const std::size_t count = static_cast<std::size_t>(Module_Draw_Nb[bit]) + 1;
        // The old pointer stays in the table until the result is checked: a failed realloc leaves
        // the old block valid, so list and count still agree when 0 is answered.
        void* grown = std::realloc(Module_Draw_Pt[bit], count * sizeof(Module_Functions*));
        if (grown == nullptr) {
          Error_Memory(Memory_Call::Realloc, __LINE__, "w_main_module", "Module_Draw_Pt[k]",
                       static_cast<long long>(count), 8);
          return 0;
        }
        Module_Draw_Pt[bit] = static_cast<Module_Functions**>(grown);
        Module_Draw_Pt[bit][count - 1] = module;
        Module_Draw_Nb[bit] = static_cast<std::uint16_t>(count);
        ++made;
        Error_Fct(hwnd, Level_Trace, plugins_texts::Registering_At_Bit, name, bit, static_cast<int>(count));
      }
    }
  }
  Error_Fct(hwnd, Level_Trace, " ");
  for (int bit = 0; bit < Redraw_Bit_Nb; ++bit)
    if (Module_Draw_Nb[bit] != 0)
      Error_Fct(hwnd, Level_Trace, plugins_texts::Register_Draw_Modules_Registered, bit, Module_Draw_Nb[bit]);
  return made;
}

int Main_Assign_Callback(std::uint16_t* counters, int kind, const char* module, const char* kind_name,
                         int limit) {
  if (counters == nullptr || kind < 0 || kind >= Callback_Kind_Nb) return 0;
  if (module == nullptr) module = "";
  if (kind_name == nullptr) kind_name = "";
  // With a limit of 10, a counter at 8 hands out 8 and moves to 9; at 9 the request is refused.
  // The number handed out is the counter's value before the increment, as the trace shows.
  if (static_cast<int>(counters[kind]) < limit - 1) {
    Error_Fct(hwnd, Level_Trace, plugins_texts::Assign_Callback_To, kind_name, counters[kind], module);
    ++counters[kind];
    return 1;
  }
  Error_Fct(hwnd, Level_Warning, plugins_texts::To_Many_Callback_ID_For, kind_name);
  Error_Fct(hwnd, Level_Warning, plugins_texts::Tab_Module, module);
  Error_Fct(hwnd, Level_Warning, plugins_texts::Maximum_Of_Callback_Can_Be_Assigned, limit);
  return 0;
}

void Main_Sort_Modules(int category) {
  if (category < 0 || category >= Module_Category_Nb || Module_Vorlan_Pt[category] == nullptr) return;
  // Passing the library table keeps handle i belonging to record i.
  Sort_By_Key(Module_Vorlan_Pt[category], Module_Library_Pt[category], Module_Vorlan_Nb[category]);
}

int Main_Free_Class_Tables() {
  // The database modules' variables still point at these arrays afterwards, so nothing may read
  // the class tables once this has run. Clearing the list keeps a second call from freeing them
  // again.
  for (void* array : Class_Arrays) std::free(array);
  Class_Arrays.clear();
  return 1;
}

// The order matters: each step uses what earlier ones set up. A hook that is not installed is
// skipped, while a dispatcher that answers 0 ends step B.
int Main_Initialisation_B() {
  if (Main_Init_Hooks().dispatch_init != nullptr && Main_Init_Hooks().dispatch_init() == 0) return 0;
  // Has to come before the class tables and the pump, whose variables are looked up by name
  // through Host_Variable.
  Main_Register_Variables();
  if (const auto create_windows = Main_Init_Hooks().create_windows) create_windows();

  if (Build_Class_Table('1', Category_Class_1D, Category_User_Class_1D, &Module_Functions::Class_1D_Insert) == 0 ||
      Build_Class_Table('2', Category_Class_2D, Category_User_Class_2D, &Module_Functions::Class_2D_Insert) == 0 ||
      Build_Class_Table('3', Category_Class_3D, Category_User_Class_3D, &Module_Functions::Class_3D_Insert) == 0)
    return 0;

  Error_Fct(hwnd, Level_Trace, plugins_texts::Fct_Variable_Get_FCT_REDRAW);
  auto* pump = static_cast<Redraw_Pump_Fct*>(Host_Variable(var_names::FCT_REDRAW));
  // Without a pump hook this stores NULL, so the variable never keeps an older pump.
  if (pump != nullptr) *pump = Main_Init_Hooks().redraw_pump;

  // Runs before the System sort, so System modules get their numbers in load order, although their
  // Init is then called in key order.
  Hand_Out_Callbacks();
  Main_Sort_Modules(Category_System);
  // Last, so that an Init finds variables, class tables, pump and callback numbers already in
  // place.
  Call_Init();
  return 1;
}
