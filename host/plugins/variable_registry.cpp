// The registry of module variables: one sorted table of every name the
// modules declare, each entry reaching its storage through its owner.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/model/model_variables.h"
#include "core/services/script_vars.h"
#include <cstdint>
#include "host/plugins/plugin_host.h"
#include "host/plugins/plugins_texts.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"

namespace {

// Orders by byte value, case included. Neither name may be null, which Main_Collect_Variables
// ensures by leaving out nameless entries.
bool Name_Less(const Script_Vars& a, const Script_Vars& b) { return std::strcmp(a.name, b.name) < 0; }

}  // namespace

// Appends the names of all modules to one array and returns how many entries are filled. *var_pt
// must be null or a block from malloc, since it is passed to realloc. The names are copied, so the
// table does not depend on the modules' own lists.
int Main_Collect_Variables(Script_Vars** var_pt) {
  if (var_pt == nullptr) return 0;
  int var_nb = 0;
  for (int category = 0; category < Module_Category_Nb; ++category) {
    for (int i = 0; i < Module_Vorlan_Nb[category]; ++i) {
      Module_Functions* module = Module_Vorlan_Pt[category][i];
      if (module->Variable_Register == nullptr) continue;
      char** names = nullptr;
      const int n = module->Variable_Register(&names);
      if (n <= 0 || names == nullptr) continue;
      // This only warns. The names are still entered, and Main_Var_Get answers null for them.
      if (module->Variable_Get == nullptr) {
        Error_Fct(hwnd, Level_Warning, plugins_texts::Warning_Module, Main_Module_Name(module));
        Error_Fct(hwnd, Level_Warning, plugins_texts::Variables_Are_Registered, n);
        Error_Fct(hwnd, Level_Warning, plugins_texts::But_No_Fct_Var_Get_Is);
      }
      // Makes room for all n names, though nameless ones leave slots unused: with 10 entries and 4
      // new names it asks for 14, and if one is skipped the next module starts from 13. The result
      // goes to a separate pointer because a failed realloc leaves the old block valid.
      void* grown = std::realloc(*var_pt, static_cast<std::size_t>(var_nb + n) * sizeof(Script_Vars));
      if (grown == nullptr) {
        Error_Memory(Memory_Call::Realloc, __LINE__, "main_variable", "(*var_pt)", var_nb + n, 1);
        return 0;
      }
      *var_pt = static_cast<Script_Vars*>(grown);
      for (int k = 0; k < n; ++k) {
        if (names[k] == nullptr || names[k][0] == '\0') {
          // A nameless entry could never be found by name; it is left out.
          Error_Fct(hwnd, Level_Warning, plugins_texts::Module_Variable_Has_No_Name,
                    Main_Module_Name(module), k);
          continue;
        }
        Script_Vars& record = (*var_pt)[var_nb];
        record = Script_Vars{};
        record.index = -1;
        record.name = strdup(names[k]);
        if (record.name == nullptr) {
          Error_Memory(Memory_Call::Strdup, __LINE__, "main_variable", "(*var_pt)[var_nb].name", 0, 0);
          return 0;
        }
        record.owner = module;
        Error_Fct(hwnd, Level_Trace, plugins_texts::Add_Varaiable, var_nb, record.name);
        // Counted only once the entry is complete, so skipped names leave no gaps.
        ++var_nb;
      }
    }
  }
  Fct_Main_Var_Get = &Main_Var_Get;
  return var_nb;
}

// The order matters: the table is published and sorted before the loop looks up each name, because
// Main_Var_Get searches Variable_Pt and relies on its order.
int Main_Register_Variables() {
  Error_Fct(hwnd, Level_Report, plugins_texts::Registering_All_System_Variables);
  // A second registration (tests, a reload) starts from an empty table.
  (void)Variable_Cleanup();
  Script_Vars* table = nullptr;
  const int count = Main_Collect_Variables(&table);
  Variable_Pt = table;
  Variable_Nb = count;
  Error_Fct(hwnd, Level_Report, plugins_texts::Done_Variables_Have_Been_Registered, count);
  Error_Fct(hwnd, Level_Report, " ");

  // Stable: of two modules registering one name, the first in category
  // order stays first, and the lookup answers with it.
  if (Variable_Pt != nullptr) std::stable_sort(Variable_Pt, Variable_Pt + Variable_Nb, Name_Less);
  for (int i = 0; i < Variable_Nb; ++i) {
    Script_Vars& record = Variable_Pt[i];
    // After sorting, equal names are neighbours, so comparing with the previous entry finds every
    // duplicate.
    if (i > 0 && std::strcmp(Variable_Pt[i - 1].name, record.name) == 0)
      Error_Fct(hwnd, Level_Warning, plugins_texts::Variable_Is_Registered_By_And,
                record.name, Main_Module_Name(Variable_Pt[i - 1].owner), Main_Module_Name(record.owner));
    Error_Fct(hwnd, Level_Trace, plugins_texts::Making_Sure_Can_Be_Accessed, record.name);
    int var_count = 0;
    Var_Type type = 0;
    record.ptr = Fct_Variable_Get(record.name, &var_count, &type, nullptr, 1);
    record.count = var_count;
    record.flags = type;
    if (record.ptr == nullptr)
      Error_Fct(hwnd, Level_Warning, plugins_texts::Unable_To_Access_Variable, record.name);
    // Added after the assignment above, which would otherwise wipe it out.
    record.flags |= Var_System;
  }
  // The model keeps the answers of its lookups, "not registered" among them.
  Model_Variables_Forget();
  return 1;
}

// Finds the owner in the sorted table and lets it answer, so the storage address is fetched anew
// on each call. If entries 4 to 6 share the name and the search lands on 6, the walk back settles
// on 4. Null means an unknown name or an owner without Variable_Get.
void* Main_Var_Get(const char* name, int* count, Var_Type* type, Var_Callback* callback) {
  if (name == nullptr || Variable_Nb <= 0) return nullptr;
  int found = Variable_Search(name, 0, Variable_Nb - 1);
  if (found < 0) return nullptr;
  // The search may land on any of several equal names: take the first.
  while (found > 0 && Variable_Pt[found - 1].name != nullptr && std::strcmp(Variable_Pt[found - 1].name, name) == 0)
    --found;
  Module_Functions* owner = Variable_Pt[found].owner;
  if (owner == nullptr || owner->Variable_Get == nullptr) return nullptr;
  return owner->Variable_Get(name, count, type, callback);
}

// Reads an integer variable at the width its type gives, with 32 bits as the default. The byte
// 0xFF yields 255 if Var_Unsigned is set and -1 if not; Var_Long is read as signed either way. The
// fallback is returned only when the lookup finds no storage.
long long Main_Var_Integer(const char* name, long long fallback) {
  int count = 0;
  Var_Type type = 0;
  void* v = Fct_Variable_Get(name, &count, &type, nullptr, 1);
  if (v == nullptr) return fallback;
  const bool is_unsigned = (type & Var_Unsigned) != 0;
  if (type & Var_Char) return is_unsigned ? *static_cast<std::uint8_t*>(v) : *static_cast<std::int8_t*>(v);
  if (type & Var_Short) return is_unsigned ? *static_cast<std::uint16_t*>(v) : *static_cast<std::int16_t*>(v);
  if (type & Var_Long) return *static_cast<std::int64_t*>(v);
  return is_unsigned ? *static_cast<std::uint32_t*>(v) : *static_cast<std::int32_t*>(v);
}
