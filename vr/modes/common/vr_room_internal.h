// What the room's drawing and the instruction panels' composition share in
// vr_common: the module's state and the variables they read.
#pragma once

#include "core/model/model_variables.h"
#include "vr/modes/common/vr_room.h"

namespace vr_room {

// [drawing thread] The module's state (Room_State reads it).
State& Room_State_Mutable();

// `$VR_HANDEDNESS`, `$VR_EDIT` (bytes), `$VR_HAND_LEFT`, `$VR_HAND_RIGHT`
// (each the address of an 8-byte array) and `$DEFAULT_ICON_PATH` (a string).
extern Model_Variable Var_Handedness, Var_Edit, Var_Hand_Left, Var_Hand_Right, Var_Icon_Path;

}  // namespace vr_room
