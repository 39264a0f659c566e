// How the model reads the module variables it depends on ($FLAG_UPDATE,
// $COMPUTER_TIMEOUT, $WINDOW_CUR, ...): by name, as the storage address the
// owning module hands out, which stays valid while the module is loaded.
#pragma once

#include <atomic>

// Finds a module variable's storage: NULL when it is not registered.
// `read_only` allows variables their owner marks read-only (no warning).
using Model_Variable_Lookup_Fct = void* (*)(const char* name, bool read_only);

// The lookup in use: Fct_Variable_Get by default (the host's registry, through
// Fct_Main_Var_Get); NULL answers "not registered" for every name. Replaced
// only on the GUI thread before workers run; read from any thread.
extern Model_Variable_Lookup_Fct Model_Variable_Lookup;

// [any thread] The storage of `name`, or NULL when there is no lookup or no
// such variable.
void* Model_Variable_Address(const char* name, bool read_only = false);

// [any thread] Counter bumped by Model_Variables_Forget; the caches of
// looked-up addresses compare it and look again when it moved.
unsigned Model_Variables_Epoch();

// [gui thread] Drops every cached variable address of the model (modules
// unloaded, a new lookup installed): the next use looks them up again.
void Model_Variables_Forget();

// One variable's address, looked up on first use and kept. A variable that is
// not registered yet is looked up again at the next use.
class Model_Variable {
 public:
  explicit constexpr Model_Variable(const char* name) : name_(name) {}
  // For a variable its owner registers read-only: the address is only read.
  struct Read_Only {};
  constexpr Model_Variable(const char* name, Read_Only) : name_(name), read_only_(true) {}
  Model_Variable(const Model_Variable&) = delete;
  Model_Variable& operator=(const Model_Variable&) = delete;

  // [any thread] The storage address, or NULL when not registered.
  void* Get();
  template <typename T>
  T* As() {
    return static_cast<T*>(Get());
  }

 private:
  const char* name_;
  bool read_only_ = false;
  std::atomic<void*> address_{nullptr};
  std::atomic<unsigned> epoch_{0};
};
