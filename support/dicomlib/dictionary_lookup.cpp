// Lookup in one table: exact entries by binary search, then the generic and
// masked kinds, whose records are made once per asked tag.
#include <algorithm>
#include <mutex>
#include <new>

#include "support/dicomlib/dictionary_table.h"

namespace {

const NEMA_db_Entry Group_Length = {0, 0, "UL", "1", "Group Length", "GenericGroupLength", 1};
const NEMA_db_Entry Private_Creator = {0, 0, "LO", "1", "Private Creator", "PrivateCreator", 0};

// Odd groups the standard reserves: they hold no private data.
bool Private_Group(uint16_t group) {
  return (group & 1) != 0 && group != 0x0001 && group != 0x0003 && group != 0x0005 &&
         group != 0x0007 && group != 0xFFFF;
}

uint32_t Key(uint16_t group, uint16_t element) { return (uint32_t(group) << 16) | element; }

const NEMA_db_Entry* Made(const Dict_Table& table, uint16_t group, uint16_t element,
                          const NEMA_db_Entry& model) {
  const uint32_t key = Key(group, element);
  {
    std::shared_lock lock(table.made_mutex);
    auto it = table.made.find(key);
    if (it != table.made.end()) return &it->second;
  }
  NEMA_db_Entry entry = model;
  entry.group = group;
  entry.element = element;
  try {
    std::unique_lock lock(table.made_mutex);
    if (table.made.size() < Dict_Made_Max)
      return &table.made.try_emplace(key, entry).first->second;
  } catch (const std::bad_alloc&) {
  }
  // Only past the bound or out of memory: a record of this thread's own.
  thread_local NEMA_db_Entry spare;
  spare = entry;
  return &spare;
}

}  // namespace

const NEMA_db_Entry* Dict_Table_Locate(const Dict_Table& table, uint16_t group,
                                       uint16_t element) {
  const uint32_t key = Key(group, element);
  auto it = std::lower_bound(table.exact.begin(), table.exact.end(), key,
                             [](const NEMA_db_Entry& e, uint32_t k) { return Key(e.group, e.element) < k; });
  if (it != table.exact.end() && Key(it->group, it->element) == key) return &*it;

  if (element == 0x0000) return Made(table, group, element, Group_Length);
  if (group & 1) {
    if (Private_Group(group) && element >= 0x0010 && element <= 0x00FF)
      return Made(table, group, element, Private_Creator);
    return nullptr;
  }
  for (const Dict_Masked& m : table.masked)
    if ((group & m.group_mask) == m.entry.group && (element & m.element_mask) == m.entry.element)
      return Made(table, group, element, m.entry);
  return nullptr;
}
