// Argument lists: remove, insert and copy tokens of a malloc'd array.
#include "core/services/script_args.h"

#include <cstdlib>
#include <cstring>

#include "core/services/services_texts.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"

namespace {

// Makes room for n tokens at `first`; false (list unchanged) on failure.
bool Open_Gap(int* count, char*** list, int first, int n) {
  // Added as long long, so a count near the int maximum cannot overflow before it is compared with
  // the limit.
  const long long wanted = static_cast<long long>(*count) + n;
  if (wanted > Script_Arg_Max) {
    Arg_Too_Many(wanted);
    return false;
  }
  // The result goes to a separate pointer because a failed realloc leaves the old block alive;
  // *list and *count still describe it.
  char** grown = static_cast<char**>(std::realloc(*list, static_cast<std::size_t>(wanted) * sizeof(char*)));
  if (grown == nullptr) {
    MEMORY_ERROR_REALLOC("(*argv)", wanted, sizeof(char*));
    return false;
  }
  // The ranges can overlap, hence memmove. With count 5, first 2 and n 3, entries 2..4 move to
  // 5..7. The gap keeps stale pointers until Arg_Insert fills it.
  std::memmove(grown + first + n, grown + first, static_cast<std::size_t>(*count - first) * sizeof(char*));
  *list = grown;
  *count = static_cast<int>(wanted);
  return true;
}

// first == count is allowed: it appends on insertion and leaves nothing to remove on removal.
int Clamp_First(int first, int count) { return first < 0 ? 0 : (first > count ? count : first); }

}  // namespace

void Arg_Too_Many(long long wanted) {
  // The message takes an int, so a larger number is shown as the int maximum.
  Error_Fct(hwnd, Level_Thread, services_texts::Too_Many_Arguments_Max,
            static_cast<int>(wanted > 0x7FFFFFFF ? 0x7FFFFFFF : wanted), Script_Arg_Max);
}

int Arg_Remove(int* count, char*** list, int first, int n) {
  if (count == nullptr || list == nullptr) return 0;
  if (*count <= 0 || *list == nullptr) return *count = 0, 0;
  first = Clamp_First(first, *count);
  // Written as a subtraction so that first + n cannot overflow. With 5 tokens, first 3 and n 10, n
  // becomes 2.
  if (n > *count - first) n = *count - first;
  if (n <= 0) return *count;
  for (int i = first; i < first + n; ++i) std::free((*list)[i]);
  std::memmove(*list + first, *list + first + n, static_cast<std::size_t>(*count - first - n) * sizeof(char*));
  *count -= n;
  if (*count == 0) {
    // An empty list is freed here, which also keeps realloc from being called with size 0.
    std::free(*list);
    *list = nullptr;
    return 0;
  }
  // Shrinking cannot lose the tokens: when it fails the larger array stays.
  char** shrunk = static_cast<char**>(std::realloc(*list, static_cast<std::size_t>(*count) * sizeof(char*)));
  if (shrunk != nullptr) *list = shrunk;
  return *count;
}

int Arg_Insert_Copy(int* count, char*** list, int first, int n, char* const* tokens) {
  if (count == nullptr || list == nullptr) return 0;
  if (n <= 0) return *count;
  // A line's few arguments are copied through a list on the stack; only a
  // long one needs the heap for it.
  constexpr int Stack_Copies = 8;
  char* on_stack[Stack_Copies] = {};
  char** copies = on_stack;
  if (n > Stack_Copies) {
    copies = static_cast<char**>(std::calloc(static_cast<std::size_t>(n), sizeof(char*)));
    if (copies == nullptr) {
      MEMORY_ERROR_CALLOC("(*pt_arg)", n, sizeof(char*));
      return 0;
    }
  }
  for (int i = 0; i < n; ++i) {
    // Skipped entries stay NULL because both the stack and the heap array start zeroed.
    if (tokens == nullptr || tokens[i] == nullptr || tokens[i][0] == '\0') continue;
    copies[i] = strdup(tokens[i]);
    if (copies[i] == nullptr) {
      MEMORY_ERROR_STRDUP("(*pt_arg)[i+start]");
      for (int j = 0; j < i; ++j) std::free(copies[j]);
      if (copies != on_stack) std::free(copies);
      return 0;
    }
  }
  // Ownership of the copies passes to Arg_Insert even when it fails, so just the array that
  // carried them is freed afterwards.
  const int result = Arg_Insert(count, list, first, n, copies);
  if (copies != on_stack) std::free(copies);
  return result;
}

int Arg_Insert(int* count, char*** list, int first, int n, char** tokens) {
  if (count == nullptr || list == nullptr) return 0;
  if (n <= 0) return *count;
  if (*count < 0) *count = 0;
  first = Clamp_First(first, *count);
  if (!Open_Gap(count, list, first, n)) {
    if (tokens != nullptr)
      for (int i = 0; i < n; ++i) std::free(tokens[i]);
    return 0;
  }
  // A NULL token array is accepted and inserts n empty entries.
  for (int i = 0; i < n; ++i) (*list)[first + i] = tokens != nullptr ? tokens[i] : nullptr;
  return *count;
}

void Arg_Free(int* count, char*** list) {
  if (count == nullptr || list == nullptr) return;
  if (*list != nullptr)
    for (int i = 0; i < *count; ++i) std::free((*list)[i]);
  std::free(*list);
  *list = nullptr;
  *count = 0;
}
