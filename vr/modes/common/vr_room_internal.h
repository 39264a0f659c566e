// What the room's drawing and the instruction panels' composition share in
// vr_common: the module's state and the variables they read.
#pragma once

#include "core/model/model_variables.h"
#include "vr/modes/common/vr_room.h"

namespace vr_room {

// [drawing thread] The module's state (Room_State reads it).
State& Room_State_Mutable();

// `$DEFAULT_ICON_PATH` (a string). The `$VR_` variables they read are the
// typed handles of vr_vars.h.
extern Model_Variable Var_Icon_Path;

}  // namespace vr_room
