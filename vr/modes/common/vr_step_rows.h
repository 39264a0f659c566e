// The rows of a headset mode's table of frame steps, by name, so that the
// rows still empty can be listed (tests check that none is left) and named
// once in the console (the frame skips them; nothing stands in for them).
#pragma once

#include <atomic>
#include <initializer_list>
#include <string>
#include <vector>

struct VR_Step_Row {
  const char* name;
  bool empty;
};

// [any thread] The names of the empty rows, in the order given.
std::vector<std::string> VR_Step_Rows_Empty(std::initializer_list<VR_Step_Row> rows);

// [gui thread] Writes `format` with the comma-separated list at the warning
// level the first time `reported` is seen unset; nothing when none is empty.
void VR_Step_Rows_Report_Once(std::atomic<bool>& reported, const std::vector<std::string>& empty, const char* format);
