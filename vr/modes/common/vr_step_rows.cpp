/*
 * Collects the names of empty table rows, then joins them into a single console warning.
 */
#include "vr/modes/common/vr_step_rows.h"

#include "support/utilcore/messages.h"

std::vector<std::string> VR_Step_Rows_Empty(std::initializer_list<VR_Step_Row> rows) {
  std::vector<std::string> out;
  for (const VR_Step_Row& row : rows)
    if (row.empty) out.emplace_back(row.name);
  return out;
}

void VR_Step_Rows_Report_Once(std::atomic<bool>& reported, const std::vector<std::string>& empty, const char* format) {
  // The exchange comes first, so a call with no empty rows also uses up the one report.
  if (reported.exchange(true) || empty.empty()) return;
  std::string list;
  for (const std::string& name : empty) list += (list.empty() ? "" : ", ") + name;
  Error_Fct(hwnd, Level_Warning, format, list.c_str());
}
