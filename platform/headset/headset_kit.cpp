// Integer properties and recommended sizes, shared by the backends.
#include <cmath>
#include <cstring>

#include "platform/headset/headset_kit.h"

namespace headset {

// Implements the property table and the stateless size and text helpers. The constructor seeds the
// one entry, and Get and Set look names up with find, so an unknown name is refused and never
// added.
Properties::Properties() { values_["PerfHudMode"] = 0; }

int Properties::Get(const char* name, int* value) const {
  auto it = values_.find(name);
  if (it == values_.end()) return HEADSET_ERROR_NO_ENTRY;
  *value = it->second;
  return HEADSET_SUCCESS;
}

int Properties::Set(const char* name, int value) {
  auto it = values_.find(name);
  if (it == values_.end()) return HEADSET_ERROR_NO_ENTRY;
  it->second = value;
  return HEADSET_SUCCESS;
}

void Copy_Text(char* out, std::size_t size, const std::string& text) {
  // With no room even for the ending zero, nothing is written; size - 1 would also wrap around.
  if (size == 0) return;
  const std::size_t n = text.size() < size - 1 ? text.size() : size - 1;
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

Headset_Size Scaled_Size(Headset_Size recommended, const Headset_Fov& default_fov, const Headset_Fov& fov,
                         float density) {
  // Ratio of tangent spans: left 0.5 and right 1.0 against a default of 1.0 and 1.0 gives 0.75, so
  // 1000 pixels at density 2 become 1500.
  const double across = (fov.left + fov.right) / static_cast<double>(default_fov.left + default_fov.right);
  const double down = (fov.up + fov.down) / static_cast<double>(default_fov.up + default_fov.down);
  Headset_Size s;
  s.w = static_cast<int>(std::lround(recommended.w * across * density));
  s.h = static_cast<int>(std::lround(recommended.h * down * density));
  if (s.w < 1) s.w = 1;
  if (s.h < 1) s.h = 1;
  if (s.w > 16384) s.w = 16384;
  if (s.h > 16384) s.h = 16384;
  return s;
}

}  // namespace headset
