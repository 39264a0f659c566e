// Companion files of the vendor readers, kept inside the header's folder.
#include "imgconv/readers/reader_companion.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "imgconv/readers/reader_texts.h"
#include "support/utilcore/file_status.h"
#include "support/utilcore/memory_error.h"
#include "support/dicomlib/element.h"
#include "support/utilcore/messages.h"

namespace {

// Both characters count on every platform, so "a\..\b" is split into the same parts as "a/../b".
bool Is_Separator(char c) { return c == '/' || c == '\\'; }

// True when `name` stays inside the folder it is named from.
bool Stays_Inside(std::string_view name) {
  // An empty name would resolve to the folder itself, and a leading separator would make the name
  // absolute.
  if (name.empty() || Is_Separator(name[0])) return false;
  if (name.size() >= 2 && name[1] == ':') return false;  // a drive letter
  std::size_t start = 0;
  // Each part between separators is compared whole: "a/../b" fails on its second part, while
  // "a..b" is one harmless part and passes. With <=, a name ending in a separator runs once more
  // on an empty part, which substr allows at start == size.
  while (start <= name.size()) {
    std::size_t end = start;
    while (end < name.size() && !Is_Separator(name[end])) ++end;
    if (name.substr(start, end - start) == "..") return false;
    start = end + 1;
  }
  return true;
}

}  // namespace

// Joins by plain concatenation and adds no separator, so r->path has to end in one: "/d/" and
// "a.img" give "/d/a.img". *path is left untouched when the answer is false.
bool Reader_Companion_Path(Message_Owner window, const Kest_Image* r, std::string_view relative,
                           std::string* path) {
  const std::string shown(relative);
  if (r->source != Image_Source_File) {
    Error_Fct(window, Flag_Error_Error, reader_text::Companion_From_Stream, shown.c_str());
    return false;
  }
  // A NUL inside the name would end the path early once it is used as a C string, so the file
  // reached would not be the name tested here.
  if (!Stays_Inside(relative) || relative.find('\0') != std::string_view::npos) {
    Error_Fct(window, Flag_Error_Error, reader_text::Companion_Refused, shown.c_str());
    return false;
  }
  *path = (r->path != nullptr ? r->path : "") + shown;
  return true;
}

bool Reader_Companion_Beside(Message_Owner window, const Kest_Image* r, std::string_view name,
                             std::string* path) {
  // A stream record skips this test on purpose: Reader_Companion_Path then refuses it with the
  // message about streams, which is the real reason.
  if (r->source == Image_Source_File && name.find_first_of("/\\") != std::string_view::npos) {
    Error_Fct(window, Flag_Error_Error, reader_text::Companion_Refused, std::string(name).c_str());
    return false;
  }
  return Reader_Companion_Path(window, r, name, path);
}

bool Reader_Companion_Above(const Kest_Image* r, const char* name, std::string* path) {
  if (r->source != Image_Source_File || r->path == nullptr || r->path[0] == '\0') return false;
  std::filesystem::path folder(r->path);
  // The first parent_path only drops the trailing separator, the second climbs: "/a/b/" becomes
  // "/a/b", then "/a".
  folder = folder.parent_path().parent_path();
  *path = (folder / name).string();
  // *path is already set here, so it holds the path that was tried even when the answer is false.
  return Is_File(path->c_str()) != 0;
}

bool Reader_Companion_With_Extension(Message_Owner window, const Kest_Image* r,
                                     const char* extension, std::string* path) {
  const std::string name = std::string(r->name != nullptr ? r->name : "") + extension;
  return Reader_Companion_Path(window, r, name, path);
}

bool Reader_Multi_Part_From_Memory(Message_Owner window, const Kest_Image* r) {
  if (r->source == Image_Source_File && r->name != nullptr && r->name[0] != '\0') return false;
  // Said on every such read: the readers keep nothing between calls.
  Error_Fct(window, Flag_Error_Warning, "    " STYLE_WARNING " Multi-part file format!");
  Error_Fct(window, Flag_Error_Warning, "    " STYLE_BOLD " All the files should first be saved");
  Error_Fct(window, Flag_Error_Warning, "    " STYLE_BOLD " in \"Native\" format, then converted");
  Error_Fct(window, Flag_Error_Warning, "    " STYLE_BOLD " to DICOM.");
  return true;
}

bool Reader_Set_Data_File(Kest_Image* r, const std::string& path) {
  // The copy is made before the old text is freed, so a failed strdup leaves file_data as it was.
  char* copy = strdup(path.c_str());
  if (copy == nullptr) {
    MEMORY_ERROR_STRDUP("ima->file_data");
    return false;
  }
  std::free(r->file_data);
  r->file_data = copy;
  return true;
}

void Reader_Watch(const Kest_Image* r, const std::string& path) {
  if (r->watch_file != nullptr) std::fprintf(r->watch_file, "%s\n", path.c_str());
}
