// The built-in table of key names: every key a binding can name, with the
// code the widget toolkit's keyboard parser gives for it, in the fixed order
// lists and look-ups rely on (the first name of a code is its display name).
#pragma once

#include <cstdint>

namespace key_names {

// One entry, laid out as $KEY_NAME hands it out: the code, then the name.
struct Entry {
  std::int32_t code;
  char* name;  // built-in text, never freed
};
static_assert(sizeof(Entry) == 16, "$KEY_NAME entries are 16 bytes");

inline constexpr int Count = 352;

// [any thread] The built-in table (Count entries), made once.
const Entry* Builtin();

}  // namespace key_names
