// "version.txt": the first number of the file is the tables' version.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

#include "support/dicomlib/dictionary.h"

double DICOM_Tables_Version(const char* folder, double fallback) {
  if (folder == nullptr) return fallback;
  std::string path;
  try {
    path = folder;
    if (!path.empty() && path.back() != '/') path += '/';
    path += NEMA_db_Version_Name;
  } catch (...) {
    return fallback;
  }
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return fallback;
  char text[128];
  const std::size_t n = std::fread(text, 1, sizeof text, file);
  std::fclose(file);

  const char* p = text;
  const char* const end = text + n;
  while (p < end && (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n')) ++p;
  // from_chars ignores the locale: "2023.5" reads the same everywhere.
  double value = 0;
  auto [stop, error] = std::from_chars(p, end, value);
  if (error != std::errc() || stop == p || !std::isfinite(value)) return fallback;
  return value;
}
