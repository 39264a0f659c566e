// A stand-in for the host around the script engine: a dispatcher that
// records every command, and a small registry of module variables behind
// the same lookup the host installs.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/model/model_variables.h"
#include "core/services/script_engine.h"
#include "core/services/script_macros.h"
#include "core/services/script_types.h"
#include "core/services/script_vars.h"
#include "tests/testkit/capture_sink.h"

namespace script_test {

struct Call {
  std::string key;
  std::vector<std::string> args;
  std::uint16_t flags;  // Script_Flag while the command ran
};

struct Module_Var {
  Var_Type type;
  int count;
  void* storage;
};

struct Host {
  std::vector<Call> calls;
  std::map<std::string, Module_Var> vars;
  int callbacks = 0;
  int help_calls = 0;
  // Commands whose word starts with this fail (the dispatcher answers 0).
  std::string failing = "bad";
  // Run for a command before it is recorded as handled; may run lines.
  std::function<void(const Call&)> on_call;
};

inline Host* The_Host = nullptr;

inline int Dispatch(char* key, int* argc, char*** argv) {
  Call call{key != nullptr ? key : "<null>", {}, Script_Flag_Get()};
  for (int i = 0; i < *argc; ++i) call.args.emplace_back((*argv)[i] != nullptr ? (*argv)[i] : "<null>");
  The_Host->calls.push_back(call);
  if (The_Host->on_call) The_Host->on_call(call);
  return call.key.rfind(The_Host->failing, 0) == 0 ? 0 : 1;
}

inline void Help() { ++The_Host->help_calls; }

inline int Changed() { return ++The_Host->callbacks; }

inline void* Main_Var_Get(const char* name, int* count, Var_Type* flags, Var_Callback* callback) {
  const auto it = The_Host->vars.find(name);
  if (it == The_Host->vars.end()) return nullptr;
  *count = it->second.count;
  *flags = it->second.type;
  if (callback != nullptr) *callback = &Changed;
  return it->second.storage;
}

class Script_Test : public ::testing::Test {
 protected:
  void SetUp() override {
    The_Host = &host_;
    Fct_Script_Dispatch = &Dispatch;
    Fct_Script_Dispatch_Help = &Help;
    Fct_Main_Var_Get = &Main_Var_Get;
    (void)Script_Flag_Set(0);
  }
  void TearDown() override {
    Script_Cleanup();
    Script_Macro_Reset();
    Fct_Script_Dispatch = nullptr;
    Fct_Script_Dispatch_Help = nullptr;
    Fct_Script_Dispatch_Save = nullptr;
    Fct_Main_Var_Get = nullptr;
    The_Host = nullptr;
  }

  // Registers a module variable the way the host does: an entry of the
  // table (system bit set, an owner) and an answer of the lookup.
  void Register(const char* name, Var_Type type, int count, void* storage) {
    host_.vars[name] = Module_Var{type, count, storage};
    Variable_Pt = static_cast<Script_Vars*>(std::realloc(Variable_Pt, sizeof(Script_Vars) * (Variable_Nb + 1)));
    Script_Vars& entry = Variable_Pt[Variable_Nb++];
    entry = Script_Vars{};
    entry.name = strdup(name);
    entry.flags = static_cast<Var_Type>(type | Var_System);
    entry.count = count;
    entry.index = -1;
    entry.ptr = storage;
    entry.owner = reinterpret_cast<Module_Functions*>(&host_);
    std::sort(Variable_Pt, Variable_Pt + Variable_Nb,
              [](const Script_Vars& a, const Script_Vars& b) { return std::strcmp(a.name, b.name) < 0; });
    Model_Variables_Forget();
  }

  // Runs typed lines; the result of the last one.
  int Type(std::initializer_list<const char*> lines) {
    int result = 1;
    for (const char* line : lines) result = Script_Read_Input(line);
    return result;
  }

  // The values of a user variable, "<null>" for an empty one; empty when
  // there is no such variable.
  static std::vector<std::string> Values(const char* name) {
    const int i = Variable_Search(name, 0, Variable_Nb - 1);
    std::vector<std::string> out;
    if (i < 0) return out;
    for (int k = 0; k < Variable_Pt[i].count; ++k)
      out.emplace_back(Variable_Pt[i].value[k] != nullptr ? Variable_Pt[i].value[k] : "<null>");
    return out;
  }

  std::vector<std::string> Args(std::size_t call) const {
    return call < host_.calls.size() ? host_.calls[call].args : std::vector<std::string>{"<no call>"};
  }

  Host host_;
  testkit::Capture_Sink sink_;
};

}  // namespace script_test
