// The handshake every plug-in carries: which contract it was compiled with.
// Built once and linked into each plug-in by vorlan_plugin(), so the answer
// is always the header the plug-in itself was compiled against.
#include "plugin_api/plugin_contract.h"
#include "platform/os/os_export.h"

VORLAN_PLUGIN_ENTRY int Plugin_Contract(const char** version, std::uint32_t* record_size) {
  if (version != nullptr) *version = Plugin_Contract_Version;
  if (record_size != nullptr) *record_size = static_cast<std::uint32_t>(sizeof(Module_Functions));
  return 1;
}
