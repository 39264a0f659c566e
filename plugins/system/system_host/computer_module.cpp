// The computer module: the machine's name, how many worker threads the
// core's dispatcher may run and where it lists them, and the base of every
// lock time-out ($COMPUTER_*). No script word.
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/model/dispatcher.h"
#include "platform/os/os_export.h"
#include "platform/os/os_system.h"
#include "plugin_api/names/system_host_names.h"
#include "plugins/common/module_entries.h"
#include "plugins/common/module_words.h"
#include "plugins/system/system_host/computer_facts.h"
#include "plugins/system/system_host/computer_texts.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"

namespace {

char* Computer_Name = nullptr;  // owned; NULL when the system gave none
std::uint16_t Thread_Max = 1;
std::uint16_t Thread_Nb = 1;
// The dispatcher's table of its running workers, NULL between jobs; the
// core allocates and publishes it, $COMPUTER_THREAD_NB entries long.
std::uint32_t* Thread_Id = nullptr;
std::uint32_t Timeout = 30;  // seconds

// Keeps one thread spare: a count at or above the largest becomes one below
// it, and never less than one.
int On_Thread_Nb() {
  std::atomic_ref<std::uint16_t> nb(Thread_Nb);
  const std::uint16_t max = std::atomic_ref<std::uint16_t>(Thread_Max).load();
  std::uint16_t value = nb.load();
  if (value >= max) value = static_cast<std::uint16_t>(max - 1);
  if (value == 0) value = 1;
  nb.store(value);
  return 1;
}

const module_words::Var_Entry kVars[] = {
    {var_names::COMPUTER_NAME, &Computer_Name, 0x1002, 1},
    {var_names::COMPUTER_THREAD_MAX, &Thread_Max, 0x8022, 1},
    {var_names::COMPUTER_THREAD_NB, &Thread_Nb, 0x8020, 1},
    {var_names::COMPUTER_THREAD_ID, &Thread_Id, 0xC040, 0},
    {var_names::COMPUTER_TIMEOUT, &Timeout, 0x8040, 1},
};
constexpr int kVar_Nb = sizeof kVars / sizeof kVars[0];
char* Var_Names[kVar_Nb];

void Trace(const char* text) { Error_Fct(hwnd, Level_Trace, "%s", text); }

// 0 only when the copy of the name failed (reported).
int Read_Name() {
  const std::string name = Os_Host_Name();
  if (name.empty()) {
    Error_Fct(hwnd, Level_Trace, computer_texts::Where, computer_texts::Source, __LINE__);
    Trace(computer_texts::Name_Failed);
    return 1;
  }
  std::free(Computer_Name);
  Computer_Name = strdup(name.c_str());
  if (Computer_Name == nullptr) {
    Error_Memory(Memory_Call::Strdup, __LINE__, computer_texts::Source, computer_texts::Name_Var, 0, 0);
    return 0;
  }
  Error_Fct(hwnd, Level_Trace, computer_texts::Info_Name, Computer_Name);
  return 1;
}

void Trace_System(int processors) {
  computer_facts::System system;
  const bool known = computer_facts::System_Read(&system) != 0;
  if (known) {
    Error_Fct(hwnd, Level_Trace, computer_texts::Info_System, system.name.c_str());
    Error_Fct(hwnd, Level_Trace, computer_texts::Info_Release, system.release.c_str());
  }
  Error_Fct(hwnd, Level_Trace, computer_texts::Info_Processor, static_cast<unsigned>(processors),
            known ? computer_facts::Processor_Type(system.machine) : 0u, 0u);
  Trace("");
}

}  // namespace

VORLAN_MODULE_TEXT_ENTRIES(computer_texts)

VORLAN_PLUGIN_ENTRY int Init() {
  Trace(computer_texts::Trace_Init);
  Trace(computer_texts::Info_Title);
  if (Read_Name() == 0) return 0;
  const int processors = Os_Processor_Count();
  Trace_System(processors);
  const int spare = processors > 1 ? processors - 1 : 1;
  const auto threads = static_cast<std::uint16_t>(spare > UINT16_MAX ? UINT16_MAX : spare);
  std::atomic_ref<std::uint16_t>(Thread_Max).store(threads);
  std::atomic_ref<std::uint16_t>(Thread_Nb).store(threads);
  return 1;
}

VORLAN_PLUGIN_ENTRY int Exit() {
  Trace(computer_texts::Trace_Exit);
  std::free(Computer_Name);
  Computer_Name = nullptr;
  return 1;
}

VORLAN_PLUGIN_ENTRY int Variable_Register(char*** names) {
  return module_words::Register(kVars, kVar_Nb, Var_Names, names);
}

VORLAN_PLUGIN_ENTRY void* Variable_Get(const char* name, int* count, Var_Type* type, Var_Callback* callback) {
  if (Flag_Trace > 7) Error_Fct(hwnd, Level_Trace_7, computer_texts::Trace_Var_Get, name != nullptr ? name : "");
  void* storage = module_words::Get(kVars, kVar_Nb, name, count, type, callback);
  if (storage == &Thread_Id && count != nullptr) {
    // While a job runs its table keeps the length it was made with, even
    // when the count changed since.
    const int running = Dispatch_Thread_Table_Size();
    *count = running > 0 ? running : std::atomic_ref<std::uint16_t>(Thread_Nb).load();
  }
  if (storage == &Thread_Nb && callback != nullptr) *callback = &On_Thread_Nb;
  return storage;
}
