// Module variables with their type words behind the host's lookup, for the
// services that read values by type. Names it does not know go to the lookup
// that was installed before it (a model fixture's table), so it stacks on
// top of the model test worlds.
#pragma once

#include <map>
#include <string>

#include "core/model/model_variables.h"
#include "core/services/script_vars.h"

namespace c8test {

class Typed_Vars {
 public:
  Typed_Vars() : previous_(Fct_Main_Var_Get) {
    Current() = this;
    Fct_Main_Var_Get = &Lookup;
    Model_Variables_Forget();
  }
  ~Typed_Vars() {
    Fct_Main_Var_Get = previous_;
    Current() = nullptr;
    Model_Variables_Forget();
  }
  Typed_Vars(const Typed_Vars&) = delete;
  Typed_Vars& operator=(const Typed_Vars&) = delete;

  // `storage` stays the caller's; arrays are registered by the address of
  // their element pointer (Var_Array).
  void Add(const char* name, Var_Type type, void* storage, int count = 1) {
    table_[name] = Entry{type, count, storage};
    Model_Variables_Forget();
  }
  void Remove(const char* name) {
    table_.erase(name);
    Model_Variables_Forget();
  }

 private:
  struct Entry {
    Var_Type type;
    int count;
    void* storage;
  };
  static Typed_Vars*& Current() {
    static Typed_Vars* current = nullptr;
    return current;
  }
  static void* Lookup(const char* name, int* count, Var_Type* flags, Var_Callback* callback) {
    Typed_Vars* self = Current();
    auto it = self->table_.find(name);
    if (it == self->table_.end())
      return self->previous_ != nullptr ? self->previous_(name, count, flags, callback) : nullptr;
    if (count != nullptr) *count = it->second.count;
    if (flags != nullptr) *flags = it->second.type;
    if (callback != nullptr) *callback = nullptr;
    return it->second.storage;
  }
  Main_Var_Get_Fct previous_;
  std::map<std::string, Entry> table_;
};

}  // namespace c8test
