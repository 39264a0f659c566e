// The room module's state and the variables it reads, apart from the
// drawing so that the pictures' reading and composition stand without GL.
#include "plugin_api/names/system_load_names.h"
#include "vr/modes/common/vr_room_internal.h"

namespace vr_room {

Model_Variable Var_Icon_Path(var_names::DEFAULT_ICON_PATH);

State& Room_State_Mutable() {
  static State state;
  return state;
}
const State& Room_State() { return Room_State_Mutable(); }

void Room_Reset() { Room_State_Mutable() = State{}; }

}  // namespace vr_room
