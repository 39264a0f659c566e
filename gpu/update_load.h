// The load stage's saved data set, open to tests: names and reader.
#pragma once

#include <string>

class Vorlan_2D;
struct Kest_Image;

struct Saved_Set_Names {
  std::string base;    // input name, or "%s.%03d.%03d" with series and acquisition for multi-group parents
  std::string script;  // base + ".scp": the writer's rule as well
  std::string gli;     // base + ".gli"
  std::string tag;     // base + ".tag"
};

// Names of the saved data set of `record` (first record of a group whose
// parent has `siblings` children). False without an input name.
bool Saved_Set_Names_Of(const Kest_Image* record, int siblings, Saved_Set_Names* out);

// Fills user buffers 80 to 83 of `group` from the .gli and .tag files of
// `base` and uploads them. 0 on any failure, after a message: a pair whose
// dimensions disagree and files shorter than their headers say are refused.
int Saved_Set_Read(Vorlan_2D* group, const char* base);
