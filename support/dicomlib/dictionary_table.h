// Inside the dictionary: one loaded table, immutable once published, and the
// entries made for located tags of masked or generic kinds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/os/os_handle.h"
#include "support/dicomlib/dictionary.h"

// A masked entry: matches when (group & group_mask) == entry.group and
// (element & element_mask) == entry.element.
struct Dict_Masked {
  uint16_t group_mask;
  uint16_t element_mask;
  int fixed_digits;  // hex digits not masked; the most specific entry wins
  NEMA_db_Entry entry;
};

struct Dict_Table {
  std::string text;                 // the file; names and keywords point into it
  std::vector<NEMA_db_Entry> exact;  // sorted by (group, element), no duplicates
  std::vector<Dict_Masked> masked;   // most fixed digits first
  // Open-addressed index of `exact` (Dict_Table_Index): a power-of-two count
  // of slots, each 0 or an entry's position plus one. Empty: binary search.
  std::vector<uint32_t> slots;

  // Entries handed out for masked and generic tags, made on first use so that
  // their group and element are the asked ones. unordered_map keeps element
  // addresses across rehashing; the map is bounded by Dict_Made_Max.
  mutable std::shared_mutex made_mutex;
  mutable std::unordered_map<uint32_t, NEMA_db_Entry> made;
};

// Entries made per table before lookups fall back to a per-thread record
// (valid until that thread's next such lookup). Far above what real files use.
inline constexpr std::size_t Dict_Made_Max = 1u << 18;

// Lines reported one by one before the rest are only counted.
inline constexpr int Dict_Report_Max = 20;

// Longest table line, terminator excluded.
inline constexpr std::size_t Dict_Line_Max = 1023;

// Builds a table from the file's `text` (kept by the table). Malformed lines
// are reported through Error_Fct (owner `window`, file `path`) and skipped.
// Throws std::bad_alloc only.
std::unique_ptr<Dict_Table> Dict_Table_Parse(Message_Owner window, const char* path,
                                             std::string text);

// Builds `slots` for the entries of `exact`. Throws std::bad_alloc only.
void Dict_Table_Index(Dict_Table& table);

// The entry for (group, element) in `table`, or NULL. Any thread.
const NEMA_db_Entry* Dict_Table_Locate(const Dict_Table& table, uint16_t group,
                                       uint16_t element);
