// Messages of the configuration pages.
#pragma once

#include "support/utilcore/messages.h"

namespace config_texts {

// The voxel budget was not changed because the user kept the unsaved
// labels that a change would have dropped.
inline constexpr char Budget_Kept[] = STYLE_BOLD STYLE_YELLOW "WARNING:" STYLE_NORMAL STYLE_BLACK
                                      " the number of voxels stays %s: your labels are not saved";

}  // namespace config_texts
