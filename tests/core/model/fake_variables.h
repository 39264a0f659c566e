// A small module-variable table behind the host's lookup Fct_Main_Var_Get,
// so the model finds $FLAG_UPDATE and its kin as it would in the program.
#pragma once

#include <cstring>
#include <map>
#include <string>

#include "core/model/model_variables.h"
#include "core/services/script_vars.h"

namespace coretest {

class Fake_Variables {
 public:
  Fake_Variables() {
    Table().clear();
    Fct_Main_Var_Get = &Lookup;
    Model_Variables_Forget();
  }
  ~Fake_Variables() {
    Fct_Main_Var_Get = nullptr;
    Table().clear();
    Model_Variables_Forget();
  }
  Fake_Variables(const Fake_Variables&) = delete;
  Fake_Variables& operator=(const Fake_Variables&) = delete;

  // Registers `name` with its storage (kept by the caller).
  void Add(const char* name, void* storage) {
    Table()[name] = storage;
    Model_Variables_Forget();
  }
  void Remove(const char* name) {
    Table().erase(name);
    Model_Variables_Forget();
  }

 private:
  static std::map<std::string, void*>& Table() {
    static std::map<std::string, void*> table;
    return table;
  }
  static void* Lookup(const char* name, int* count, Var_Type* flags, Var_Callback* callback) {
    if (count != nullptr) *count = 1;
    if (flags != nullptr) *flags = 0;
    if (callback != nullptr) *callback = nullptr;
    auto it = Table().find(name);
    return it != Table().end() ? it->second : nullptr;
  }
};

}  // namespace coretest
