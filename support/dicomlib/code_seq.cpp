// Code items: four owned texts copied and released together.
#include <cstdlib>
#include <cstring>

#include "support/dicomlib/values.h"
#include "support/utilcore/memory_error.h"

namespace {

// Owned copy, NULL for an absent or empty text. A failure is reported once.
char* Dup(const char* text, const char* var, bool* failed) {
  // The four copies of one item share the flag, so after a failure the remaining ones skip the
  // allocation.
  if (text == nullptr || text[0] == 0 || *failed) return nullptr;
  char* copy = strdup(text);
  if (copy == nullptr) {
    MEMORY_ERROR_STRDUP(var);
    *failed = true;
  }
  return copy;
}

}  // namespace

// Releases the texts but not the item itself, and leaves the item zeroed, so freeing it again does
// nothing.
void Code_Seq_Free(Code_Seq* item) {
  if (item == nullptr) return;
  std::free(item->code_value);
  std::free(item->coding_scheme);
  std::free(item->code_meaning);
  std::free(item->original_name);
  *item = Code_Seq{};
}

// Builds the copies in a local item before touching the target. Returns 1 on success and 0 on
// failure.
int Code_Seq_Copy(Code_Seq* target, const Code_Seq* source) {
  if (target == nullptr || source == nullptr) return 0;
  if (target == source) return 1;
  bool failed = false;
  Code_Seq fresh{};
  fresh.code_value = Dup(source->code_value, "target->code_value", &failed);
  fresh.coding_scheme = Dup(source->coding_scheme, "target->coding_scheme", &failed);
  fresh.code_meaning = Dup(source->code_meaning, "target->code_meaning", &failed);
  fresh.original_name = Dup(source->original_name, "target->original_name", &failed);
  // Released only after copying, so a source that shares texts with the target is still readable
  // above. After a failed copy the target is therefore empty and does not keep its former texts.
  Code_Seq_Free(target);
  if (failed) {
    Code_Seq_Free(&fresh);
    return 0;
  }
  *target = fresh;
  return 1;
}
