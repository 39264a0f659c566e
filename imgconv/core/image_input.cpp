// A stream buffer owned by the records that read from it.
//
// The byte-exchanged copy of a swapped input becomes the records' `input`
// with `source` 2, which the release leaves alone as a caller's stream; the
// list readers copy that pointer into every record they add. The count lets
// the last record of the family free the buffer.
#include <atomic>
#include <cstdlib>
#include <new>

#include "imgconv/core/image_record_internal.h"
#include "imgconv/core/image_record.h"
#include "support/utilcore/memory_error.h"

struct Kest_Shared_Input {
  std::atomic<int> refs{1};
  char* buffer = nullptr;
};

Kest_Shared_Input* Kest_Shared_Input_Retain(Kest_Shared_Input* owner) {
  if (owner != nullptr) owner->refs.fetch_add(1, std::memory_order_relaxed);
  return owner;
}

void Kest_Shared_Input_Release(Kest_Shared_Input* owner) {
  if (owner == nullptr) return;
  if (owner->refs.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  std::free(owner->buffer);
  delete owner;
}

int Kest_Image_Input_Adopt(Message_Owner /*window*/, Kest_Image* record, char* buffer,
                           uint32_t size) {
  if (record == nullptr || buffer == nullptr) return 0;
  auto* owner = new (std::nothrow) Kest_Shared_Input();
  if (owner == nullptr) {
    MEMORY_ERROR_NEW();
    return 0;
  }
  owner->buffer = buffer;
  if (record->input_shared != nullptr) {
    Kest_Shared_Input_Release(record->input_shared);
  } else if (record->source == Image_Source_File) {
    std::free(record->input);
  }
  record->input = buffer;
  record->input_shared = owner;
  record->source = Image_Source_Stream;
  record->file_size = size;
  return 1;
}
