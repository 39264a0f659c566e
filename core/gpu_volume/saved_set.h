// The names of a GPU group's saved data set: one rule for everything that
// writes it (the save of the group's data, the crash save) and for the load
// stage that offers it back. The base is the input name of the group's first
// image record, followed by ".%03d.%03d" with the record's series and
// acquisition numbers when the group's parent holds several groups; the set
// is the state script <base>.scp and the volumes <base>.gli and <base>.tag.
#pragma once

#include <string>

struct Kest_Image;

struct Saved_Set_Names {
  std::string base;
  std::string script;  // base + ".scp"
  std::string gli;     // base + ".gli"
  std::string tag;     // base + ".tag"
};

// [any thread] The names for `record` (the first record of a group whose
// parent has `siblings` children). False, `out` untouched, when the record
// has no input name.
bool Saved_Set_Names_Of(const Kest_Image* record, int siblings, Saved_Set_Names* out);
