/*
 * Lists one folder's sub-folders or files into a single malloc'd block. Both scans run the same
 * two steps: Collect walks the directory into a vector of Found records of one type, then Build
 * sorts them and copies entries and texts into the block. The texts lie in the same block as the
 * entries that point to them, so one free releases everything. NULL means the folder could not be
 * opened or the block could not be allocated.
 */
#include "support/utilcore/dir_scan.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "support/utilcore/memory_error.h"
#include "support/utilcore/strings.h"

namespace fs = std::filesystem;

namespace {

struct Found {
  std::string name;
  std::string path;
  uint8_t flag;
  uint8_t type;
  int64_t size;
  int64_t mtime;
};

// Only ASCII letters are folded, and bytes compare as unsigned, so a name starting with a UTF-8
// sequence sorts after ASCII ones. The closing byte compare orders names that differ only in case:
// "A" comes before "a".
int Compare_Names(const std::string& a, const std::string& b) {
  std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  return a.compare(b);
}

bool Matches(const std::string& name, const char* pattern) {
  // "*.*" is the old way of saying "every file", also those without a dot
  // (most image series name their files without an extension).
  if (pattern == nullptr || std::strcmp(pattern, "*") == 0 || std::strcmp(pattern, "*.*") == 0) return true;
  return Str_Match(name.c_str(), pattern) != 0;
}

// Lists the entries of `folder` of the wanted type. False when the folder
// cannot be read.
bool Collect(const char* folder, uint8_t wanted, const char* pattern, std::vector<Found>& out) {
  if (folder == nullptr) return false;
  std::string base = folder;
  std::error_code ec;
  fs::directory_iterator it(fs::path(base.empty() ? "." : base), ec);
  if (ec) return false;
  // An empty folder opens "." but adds no prefix, so its paths stay bare names relative to the
  // current folder.
  if (!base.empty() && base.back() != '/' && base.back() != '\\') base += '/';
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (name.empty() || name == "." || name == "..") continue;
    std::string path = base + name;
    struct stat target;
    // stat follows links, so a link is typed, sized and dated by its target.
    if (::stat(path.c_str(), &target) != 0) continue;  // gone, or a dangling link
    uint8_t type = S_ISDIR(target.st_mode) ? Dir_Type_Folder : S_ISREG(target.st_mode) ? Dir_Type_File : Dir_Type_End;
    if (type != wanted) continue;
    if (type == Dir_Type_File && !Matches(name, pattern)) continue;
    uint8_t flag = 0;
    if (name[0] == '.') flag |= Dir_Flag_Hidden;
    struct stat self;
    if (type == Dir_Type_Folder && ::lstat(path.c_str(), &self) == 0 && S_ISLNK(self.st_mode)) flag |= Dir_Flag_Link;
    int64_t size = type == Dir_Type_File ? static_cast<int64_t>(target.st_size) : 0;
    // name and path are moved from here, so every test that reads them has to come earlier.
    out.push_back({std::move(name), std::move(path), flag, type, size, static_cast<int64_t>(target.st_mtime)});
  }
  return true;
}

// One block: the entries, the end entry, then every text.
Dir_Obin* Build(std::vector<Found>& found) {
  std::sort(found.begin(), found.end(),
            [](const Found& a, const Found& b) { return Compare_Names(a.name, b.name) < 0; });
  // The extra entry is the end entry. With two entries found, the texts start at byte 3 * 48 =
  // 144.
  std::size_t entries = (found.size() + 1) * sizeof(Dir_Obin);
  std::size_t texts = 0;
  for (const Found& f : found) texts += f.name.size() + 1 + f.path.size() + 1;
  void* block = std::malloc(entries + texts);
  if (block == nullptr) {
    MEMORY_ERROR_MALLOC("Dir_Obin", found.size() + 1, entries + texts);
    return nullptr;
  }
  Dir_Obin* list = static_cast<Dir_Obin*>(block);
  char* text = static_cast<char*>(block) + entries;
  for (std::size_t i = 0; i < found.size(); ++i) {
    const Found& f = found[i];
    Dir_Obin& e = list[i];
    // malloc leaves the memory unset; this zeroes spare and reserved too.
    e = Dir_Obin{};
    e.path = text;
    std::memcpy(text, f.path.c_str(), f.path.size() + 1);
    text += f.path.size() + 1;
    e.name = text;
    std::memcpy(text, f.name.c_str(), f.name.size() + 1);
    text += f.name.size() + 1;
    e.word = static_cast<uint32_t>(i + 1);
    e.flag = f.flag;
    e.type = f.type;
    e.size = f.size;
    e.mtime = f.mtime;
  }
  // The zeroed entry has NULL texts and word 0, which ends the list even when nothing was found.
  list[found.size()] = Dir_Obin{};
  return list;
}

}  // namespace

Dir_Obin* Scan_Dir(const char* folder) {
  std::vector<Found> found;
  if (!Collect(folder, Dir_Type_Folder, nullptr, found)) return nullptr;
  return Build(found);
}

Dir_Obin* Scan_File(const char* folder, const char* pattern) {
  std::vector<Found> found;
  if (!Collect(folder, Dir_Type_File, pattern, found)) return nullptr;
  return Build(found);
}

void Scan_Free(Dir_Obin* list) { std::free(list); }
