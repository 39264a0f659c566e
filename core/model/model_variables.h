// How the model reads the module variables it depends on ($FLAG_UPDATE,
// $COMPUTER_TIMEOUT, $WINDOW_CUR, ...): by name, as the storage address the
// owning module hands out, which stays valid while the module is loaded.
#pragma once

#include <atomic>
#include <type_traits>

#include "core/model/module_variables.h"
#include "core/model/shared_word.h"

// Finds a module variable's storage: NULL when it is not registered.
// `read_only` allows variables their owner marks read-only (no warning).
// `unknown`, when not NULL, is set to whether a NULL answer means the
// registry has no storage for the name (as opposed to a refused read-only
// variable, which is reported at every ask).
using Model_Variable_Lookup_Fct = void* (*)(const char* name, bool read_only, bool* unknown);

// The lookup in use: Fct_Variable_Get by default (the host's registry, through
// Fct_Main_Var_Get); NULL answers "not registered" for every name. Replaced
// only on the GUI thread before workers run, followed by
// Model_Variables_Forget; read from any thread.
extern Model_Variable_Lookup_Fct Model_Variable_Lookup;

// [any thread] The storage of `name`, or NULL when there is no lookup or no
// such variable.
void* Model_Variable_Address(const char* name, bool read_only = false);

// [any thread] Counter bumped by Model_Variables_Forget; the caches of
// looked-up addresses compare it and look again when it moved.
unsigned Model_Variables_Epoch();

// [gui thread] Drops every cached variable address of the model, and every
// answer that a name is not registered (modules loaded or unloaded, the
// registry built again, a new lookup installed): the next use looks again.
void Model_Variables_Forget();

// One variable's address, looked up on first use and kept. A name the
// registry does not know is not asked again until Model_Variables_Forget or
// another host lookup (Fct_Main_Var_Get): the broadcasts and the window list
// read variables of modules a reduced install leaves out at every call, and
// a search of the registry by name each time cost more than the work they
// guard. A refused read-only variable is asked (and reported) each time.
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
  // [any thread] The name it looks up, for messages.
  constexpr const char* Name() const { return name_; }
  template <typename T>
  T* As() {
    return static_cast<T*>(Get());
  }

 private:
  const char* name_;
  bool read_only_ = false;
  std::atomic<void*> address_{nullptr};
  std::atomic<unsigned> epoch_{0};
  // The epoch and host lookup of an answer "not registered"; epoch 0 is none.
  std::atomic<unsigned> unknown_epoch_{0};
  std::atomic<Main_Var_Get_Fct> unknown_host_{nullptr};
};

// One variable of a typed table (`cuda_vars`, `vr_vars`): the storage as the
// type its row states, so no reader takes it as another. Looked up on first
// use and kept, as Model_Variable is.
template <typename T>
class Typed_Variable {
 public:
  explicit constexpr Typed_Variable(const char* name) : variable_(name) {}
  Typed_Variable(const Typed_Variable&) = delete;
  Typed_Variable& operator=(const Typed_Variable&) = delete;

  // [any thread] The storage, NULL while its owner is not loaded.
  T* Get() { return variable_.As<T>(); }
  // [any thread] The name, for messages.
  constexpr const char* Name() const { return variable_.Name(); }
  // [any thread] A word's value in one whole-word load (shared_word.h);
  // `otherwise` while the variable is not bound.
  T Load(T otherwise)
    requires std::is_arithmetic_v<T>
  {
    const T* word = Get();
    return word != nullptr ? Shared_Load(word) : otherwise;
  }
  // [any thread] For a pointer variable, what it holds: NULL when unbound or
  // unset. Device pointers are read under the GPU lock.
  T Value()
    requires std::is_pointer_v<T>
  {
    T* slot = Get();
    return slot != nullptr ? *slot : nullptr;
  }
  // [any thread] True when a pointer variable holds a pointer.
  bool Holds()
    requires std::is_pointer_v<T>
  {
    return Value() != nullptr;
  }

 private:
  Model_Variable variable_;
};
