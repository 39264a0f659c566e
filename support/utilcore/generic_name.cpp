#include "support/utilcore/generic_name.h"

#include <cstdint>
#include <cstring>

namespace {

void Put(char* out, const char* begin, std::size_t length) {
  if (out == nullptr) return;
  if (length > Generic_Name_Max - 1) length = Generic_Name_Max - 1;
  std::memcpy(out, begin, length);
  out[length] = '\0';
}

}  // namespace

int Get_Generic_Name(const char* path, char* folder, char* name, char* extension) {
  if (path == nullptr) {
    Put(folder, "", 0);
    Put(name, "", 0);
    Put(extension, "", 0);
    return 0;
  }
  std::size_t length = std::strlen(path);
  // The first character after the last separator, found from the end: the
  // base name is short beside the folders of a long path.
  std::size_t base = length;
  while (base > 0 && path[base - 1] != '/' && path[base - 1] != '\\') --base;
  std::size_t first = base;  // leading dots belong to the name
  while (first < length && path[first] == '.') ++first;
  std::size_t dot = length;
  for (std::size_t i = length; i > first; --i)
    if (path[i - 1] == '.') {
      dot = i - 1;
      break;
    }
  // Only the parts asked for; through local copies when an output may be
  // the path's own buffer, else straight from the path.
  char* outputs[3] = {folder, name, extension};
  const std::size_t starts[3] = {0, base, dot};
  const std::size_t ends[3] = {base, dot, length};
  const auto path_begin = reinterpret_cast<std::uintptr_t>(path);
  const std::uintptr_t path_end = path_begin + length + 1;
  bool apart = true;
  for (char* out : outputs) {
    const auto begin = reinterpret_cast<std::uintptr_t>(out);
    if (out != nullptr && begin < path_end && path_begin < begin + Generic_Name_Max) apart = false;
  }
  if (apart) {
    for (int i = 0; i < 3; ++i) Put(outputs[i], path + starts[i], ends[i] - starts[i]);
    return 1;
  }
  char parts[3][Generic_Name_Max];
  for (int i = 0; i < 3; ++i)
    if (outputs[i] != nullptr) Put(parts[i], path + starts[i], ends[i] - starts[i]);
  for (int i = 0; i < 3; ++i)
    if (outputs[i] != nullptr) std::memcpy(outputs[i], parts[i], std::strlen(parts[i]) + 1);
  return 1;
}
