/*
 * Builds a mode's page table by copying each built page's operations into its column and recording
 * the caption of the others.
 */
#include "vr/modes/common/vr_menu.h"

VR_Page_Table VR_Page_Table_Make(const VR_Page_Source* sources, int count) {
  VR_Page_Table table;
  if (sources == nullptr || count < 0) count = 0;
  if (count > VR_Page_Columns - 1) count = VR_Page_Columns - 1;
  for (int i = 0; i < count; ++i) {
    if (sources[i].page != nullptr)
      table.column[i] = sources[i].page();
    else
      table.missing[i] = sources[i].caption;
  }
  return table;
}
