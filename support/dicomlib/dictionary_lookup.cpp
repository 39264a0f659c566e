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

// Slot of a key in an index of `mask + 1` slots (a multiplicative hash: tags
// of one group differ in their low bits only).
std::size_t Home(uint32_t key, std::size_t mask) {
  uint32_t h = key * 0x9E3779B1u;
  h ^= h >> 15;
  return static_cast<std::size_t>(h) & mask;
}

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
  // Not a cache: the answer, valid until this thread next lands here.
  thread_local NEMA_db_Entry spare;
  spare = entry;
  return &spare;
}

}  // namespace

void Dict_Table_Index(Dict_Table& table) {
  table.slots.clear();
  if (table.exact.empty() || table.exact.size() >= (1u << 30)) return;
  // At most half full, so that a probe ends after a few slots.
  std::size_t size = 16;
  while (size < 2 * table.exact.size()) size *= 2;
  table.slots.assign(size, 0);
  const std::size_t mask = size - 1;
  for (std::size_t i = 0; i < table.exact.size(); ++i) {
    std::size_t at = Home(Key(table.exact[i].group, table.exact[i].element), mask);
    while (table.slots[at] != 0) at = (at + 1) & mask;
    table.slots[at] = static_cast<uint32_t>(i + 1);
  }
}

const NEMA_db_Entry* Dict_Table_Locate(const Dict_Table& table, uint16_t group,
                                       uint16_t element) {
  const uint32_t key = Key(group, element);
  if (!table.slots.empty()) {
    const std::size_t mask = table.slots.size() - 1;
    for (std::size_t at = Home(key, mask);; at = (at + 1) & mask) {
      const uint32_t slot = table.slots[at];
      if (slot == 0) break;
      const NEMA_db_Entry& e = table.exact[slot - 1];
      if (Key(e.group, e.element) == key) return &e;
    }
  } else {
    auto it = std::lower_bound(table.exact.begin(), table.exact.end(), key,
                               [](const NEMA_db_Entry& e, uint32_t k) { return Key(e.group, e.element) < k; });
    if (it != table.exact.end() && Key(it->group, it->element) == key) return &*it;
  }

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
