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
  std::size_t base = 0;  // first character after the last separator
  for (std::size_t i = 0; i < length; ++i)
    if (path[i] == '/' || path[i] == '\\') base = i + 1;
  std::size_t first = base;  // leading dots belong to the name
  while (first < length && path[first] == '.') ++first;
  std::size_t dot = length;
  for (std::size_t i = length; i > first; --i)
    if (path[i - 1] == '.') {
      dot = i - 1;
      break;
    }
  // Through local copies, so an output may be the path's own buffer.
  char parts[3][Generic_Name_Max];
  Put(parts[0], path, base);
  Put(parts[1], path + base, dot - base);
  Put(parts[2], path + dot, length - dot);
  char* outputs[3] = {folder, name, extension};
  for (int i = 0; i < 3; ++i)
    if (outputs[i] != nullptr) std::memcpy(outputs[i], parts[i], std::strlen(parts[i]) + 1);
  return 1;
}
