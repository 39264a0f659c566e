// Shared pieces of the host's tests: a module-variable table behind
// Fct_Main_Var_Get, a headless main window, and fake modules in the core's
// module tables.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "core/model/critical_region.h"
#include "core/model/model_variables.h"
#include "core/model/module_tables.h"
#include "core/services/script_vars.h"
#include "plugin_api/plugin_contract.h"
#include "platform/window/win_messages.h"
#include "platform/window/win_platform.h"
#include "platform/window/win_queue.h"
#include "platform/window/win_window.h"
#include "support/utilcore/identity.h"

namespace hosttest {

// The whole content of a file; "" when it cannot be read.
inline std::string Read_File(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Variables by name with their type word; the storage stays the caller's.
class Fake_Vars {
 public:
  Fake_Vars() {
    Table().clear();
    Fct_Main_Var_Get = &Lookup;
    Model_Variables_Forget();
  }
  ~Fake_Vars() {
    Fct_Main_Var_Get = nullptr;
    Table().clear();
    Model_Variables_Forget();
  }
  Fake_Vars(const Fake_Vars&) = delete;
  Fake_Vars& operator=(const Fake_Vars&) = delete;

  void Add(const char* name, void* storage, Var_Type type = 0) {
    Table()[name] = {storage, type};
    Model_Variables_Forget();
  }

 private:
  struct Entry {
    void* storage;
    Var_Type type;
  };
  static std::map<std::string, Entry>& Table() {
    static std::map<std::string, Entry> table;
    return table;
  }
  static void* Lookup(const char* name, int* count, Var_Type* type, Var_Callback* callback) {
    auto it = Table().find(name);
    if (count) *count = 1;
    if (type) *type = it != Table().end() ? it->second.type : 0;
    if (callback) *callback = nullptr;
    return it != Table().end() ? it->second.storage : nullptr;
  }
};

// The headless window layer with a plain main window in `hwnd`.
class Headless_Main {
 public:
  explicit Headless_Main(Win_Proc proc = &Default_Proc) {
    ok_ = Win_Init("headless") == 1;
    Win_Class cls;
    cls.name = "HOST TEST MAIN";
    cls.proc = proc;
    ok_ = ok_ && Win_Register_Class(cls) == 1;
    hwnd = ok_ ? Win_Create_Window("HOST TEST MAIN", "main", WS_OVERLAPPEDWINDOW, 0, 0, 0, 300, 200, nullptr, 0,
                                   nullptr)
               : nullptr;
    ok_ = ok_ && hwnd != nullptr;
    Access_Create();
  }
  ~Headless_Main() {
    Access_Cleanup();
    Win_Shutdown();
    hwnd = nullptr;
  }
  bool ok() const { return ok_; }

 private:
  static Win_Result Default_Proc(Win_Handle w, unsigned m, Win_WParam wp, Win_LParam lp) {
    return Win_Default_Proc(w, m, wp, lp);
  }
  bool ok_ = false;
};

// One fake module in category `category` of the core's tables (which it
// owns until it goes away).
class Fake_Module {
 public:
  explicit Fake_Module(int category = 0) : category_(category) {
    std::memset(&functions_, 0, sizeof functions_);
    table_[0] = &functions_;
    Module_Vorlan_Pt[category_] = table_;
    Module_Vorlan_Nb[category_] = 1;
  }
  ~Fake_Module() {
    Module_Vorlan_Pt[category_] = nullptr;
    Module_Vorlan_Nb[category_] = 0;
  }
  Fake_Module(const Fake_Module&) = delete;
  Fake_Module& operator=(const Fake_Module&) = delete;
  Module_Functions& functions() { return functions_; }

 private:
  int category_;
  Module_Functions functions_;
  Module_Functions* table_[1];
};

}  // namespace hosttest
