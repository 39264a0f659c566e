/*
 * Replaces an owned, heap-allocated name with a cleaned copy of a new text, freeing the old one.
 */
#include "plugins/common/name_slots.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "support/utilcore/memory_error.h"
#include "support/utilcore/strings.h"

namespace name_slots {

int Set(char** slot, const char* text, const char* source, const char* var) {
  if (slot == nullptr) return 1;
  // Copied before the slot is freed, so `text` may be the slot's own string.
  std::string copy = text != nullptr ? text : "";
  (void)Str_Strip_Quotes(copy.data());
  copy.resize(std::strlen(copy.c_str()));
  // Cutting after the quotes are gone keeps them from using up any of the 39 characters.
  if (copy.size() > std::size_t(Name_Max)) copy.resize(Name_Max);
  std::free(*slot);
  *slot = nullptr;
  if (copy.empty()) return 1;
  *slot = strdup(copy.c_str());
  if (*slot != nullptr) return 1;
  Error_Memory(Memory_Call::Strdup, __LINE__, source, var, 0, 0);
  return 0;
}

}  // namespace name_slots
