// The table of reader entries by format id.
#include "imgconv/core/reader_table.h"

#include <mutex>
#include <shared_mutex>
#include <unordered_map>

namespace {

struct Table {
  std::shared_mutex lock;
  std::unordered_map<uint16_t, Kest_Reader_Entry> entries;
};

// Built on first use, so that readers registering from their own static
// initialisers find it ready; never destroyed, so that late lookups during
// shutdown stay valid.
Table& The_Table() {
  static Table* table = new Table();
  return *table;
}

}  // namespace

int Kest_Reader_Register(uint16_t format, const Kest_Reader_Entry& entry) {
  if (entry.header_single != nullptr && entry.header_list != nullptr) return 0;
  Table& table = The_Table();
  std::unique_lock guard(table.lock);
  table.entries[format] = entry;
  return 1;
}

int Kest_Reader_Unregister(uint16_t format) {
  Table& table = The_Table();
  std::unique_lock guard(table.lock);
  return table.entries.erase(format) != 0 ? 1 : 0;
}

int Kest_Reader_Lookup(uint16_t format, Kest_Reader_Entry* entry) {
  Table& table = The_Table();
  std::shared_lock guard(table.lock);
  const auto found = table.entries.find(format);
  if (found == table.entries.end()) {
    if (entry != nullptr) *entry = Kest_Reader_Entry{};
    return 0;
  }
  if (entry != nullptr) *entry = found->second;
  return 1;
}

Kest_Image** Kest_Reader_Header_Dispatch(Win_Handle window, uint16_t format, Kest_Image** list,
                                         int* status) {
  int dummy = 0;
  int& result = status != nullptr ? *status : dummy;
  Kest_Reader_Entry entry{};
  // The reader runs outside the lock: it may take long and may itself look
  // up entries (a list reader copying records).
  Kest_Reader_Lookup(format, &entry);
  if (entry.header_list != nullptr) {
    Kest_Image** answer = entry.header_list(window, list);
    result = answer != nullptr ? Kest_Dispatch_Done : Kest_Dispatch_Failed;
    return answer;
  }
  if (entry.header_single != nullptr) {
    if (list == nullptr || list[0] == nullptr) {
      result = Kest_Dispatch_Failed;
      return list;
    }
    result = entry.header_single(window, list[0]) != 0 ? Kest_Dispatch_Done : Kest_Dispatch_Failed;
    return list;
  }
  result = Kest_Dispatch_No_Reader;
  return list;
}

int Kest_Reader_Image_Dispatch(Win_Handle window, Kest_Image* record) {
  if (record == nullptr) return 0;
  Kest_Reader_Entry entry{};
  Kest_Reader_Lookup(record->format, &entry);
  if (entry.read_image == nullptr) return -1;
  return entry.read_image(window, record) != 0 ? 1 : 0;
}
