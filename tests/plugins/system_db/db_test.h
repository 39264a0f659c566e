// Helpers of the database module tests: a loaded module by name, and what
// its Script_Save writes.
#pragma once

#include <cstdio>
#include <cstring>
#include <string>

#include "core/model/module_tables.h"
#include "plugin_api/plugin_contract.h"

namespace db_test {

// Where fixtures.cmake puts the stand-in class plug-ins.
inline const std::string kFixtureBin = DB_FIXTURE_BIN;

inline Module_Functions* Module(const char* name) {
  for (int i = 0; i < Module_Vorlan_Nb[Category_System]; ++i) {
    Module_Functions* m = Module_Vorlan_Pt[Category_System][i];
    if (m != nullptr && m->Register != nullptr && std::strcmp(m->Register(0), name) == 0) return m;
  }
  return nullptr;
}

// The answer of Script_Save on a file, and the text it wrote.
inline int Saved(Module_Functions* m, std::string* text) {
  std::FILE* file = std::tmpfile();
  if (file == nullptr) return -99;
  const int result = m->Script_Save(file);
  std::rewind(file);
  text->clear();
  char buffer[256];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text->append(buffer, n);
  std::fclose(file);
  return result;
}

}  // namespace db_test
