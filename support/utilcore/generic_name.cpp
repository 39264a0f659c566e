#include "support/utilcore/generic_name.h"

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
  // Through local copies, so an output may be the path's own buffer; only
  // the parts asked for.
  char parts[3][Generic_Name_Max];
  char* outputs[3] = {folder, name, extension};
  const std::size_t starts[3] = {0, base, dot};
  const std::size_t ends[3] = {base, dot, length};
  for (int i = 0; i < 3; ++i)
    if (outputs[i] != nullptr) Put(parts[i], path + starts[i], ends[i] - starts[i]);
  for (int i = 0; i < 3; ++i)
    if (outputs[i] != nullptr) std::memcpy(outputs[i], parts[i], std::strlen(parts[i]) + 1);
  return 1;
}
