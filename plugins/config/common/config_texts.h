// Messages of the configuration pages.
#pragma once

#include "support/utilcore/messages.h"

namespace config_texts {

// The voxel budget was not changed because the user kept the unsaved
// labels that a change would have dropped.
inline constexpr char Budget_Kept[] = STYLE_BOLD STYLE_YELLOW "WARNING:" STYLE_NORMAL STYLE_BLACK
                                      " the number of voxels stays %s: your labels are not saved";

// A path page refused a path longer than its room.
inline constexpr char Path_Too_Long[] = STYLE_BOLD STYLE_YELLOW "WARNING:" STYLE_NORMAL STYLE_BLACK
                                        " a path of more than %d characters is not taken";

// The folder picked for the scratch files does not exist.
inline constexpr char No_Folder[] = "Directory \"%s\" does not exist!";

// "Apply" on the drivers page with another format ticked than the one in use.
inline constexpr char Driver_Next_Start_1[] = "\xF1\x05WARNING:\x02 Driver changes can only take";
inline constexpr char Driver_Next_Start_2[] = "\t\xF1 effect the next time you start the program.";

}  // namespace config_texts
