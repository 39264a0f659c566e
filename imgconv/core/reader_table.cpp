// Lookups in the reader table and the calls of its readers.
#include "imgconv/core/reader_table.h"

// Looks up a format's row by linear scan, the first match winning, and calls the reader function
// that row holds; both dispatchers answer a missing row or null function pointer with a code of
// its own.
const Kest_Reader_Row* Kest_Reader_Find(std::span<const Kest_Reader_Row> table,
                                        Image_Format_Id id) {
  const Image_Format_Id base = Image_Format_Base(id);
  for (const Kest_Reader_Row& row : table)
    if (row.id == base) return &row;
  return nullptr;
}

Kest_Image** Kest_Reader_Header_Dispatch(std::span<const Kest_Reader_Row> table,
                                         Message_Owner window,
                                         Image_Format_Id format, Kest_Image** list, int* status) {
  int dummy = 0;
  // Lets each path below store its result even when the caller passes a null `status`.
  int& result = status != nullptr ? *status : dummy;
  const Kest_Reader_Row* row = Kest_Reader_Find(table, format);
  if (row != nullptr && row->header_list != nullptr) {
    Kest_Image** answer = row->header_list(window, list);
    result = answer != nullptr ? Kest_Dispatch_Done : Kest_Dispatch_Failed;
    return answer;
  }
  if (row != nullptr && row->header_single != nullptr) {
    // A single reader fills list[0] in place, so without that record it cannot run; the caller
    // keeps `list` even on failure.
    if (list == nullptr || list[0] == nullptr) {
      result = Kest_Dispatch_Failed;
      return list;
    }
    result = row->header_single(window, list[0]) != 0 ? Kest_Dispatch_Done : Kest_Dispatch_Failed;
    return list;
  }
  result = Kest_Dispatch_No_Reader;
  return list;
}

int Kest_Reader_Image_Dispatch(std::span<const Kest_Reader_Row> table, Message_Owner window,
                               Kest_Image* record) {
  if (record == nullptr) return 0;
  const Kest_Reader_Row* row = Kest_Reader_Find(table, record->format);
  if (row == nullptr || row->read_image == nullptr) return -1;
  // Folds non-zero answers to 1: a reader returning -1 would otherwise read as "no image reader".
  return row->read_image(window, record) != 0 ? 1 : 0;
}
