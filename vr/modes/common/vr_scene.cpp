/*
 * Holds the single copy of the eye layer, matrices and hand states that drawing and workers share.
 * Tool_Pose_Take() takes no lock, so its caller must hold Vr_Region(), whereas Recenter() holds it
 * itself.
 */
#include "vr/modes/common/vr_scene.h"

namespace vr_scene {

Headset_Eye_Layer VR_Eye_Layer{};
float Eye_Height = 0.0f;
Matrix_4x4 Hand_Matrix_Left, Hand_Matrix_Right;
Matrix_4x4 Grip_Matrix_Left, Grip_Matrix_Right;
Matrix_4x4 Grab_Matrix, Place_Matrix, View_Matrix;
Matrix_4x4 Tool_Matrix;
std::atomic<bool> Tool_Fresh{false};
Vector_4 Hand_Pos_Left, Hand_Pos_Right;
Vector_4 Hand_Dir_Left, Hand_Dir_Right;
std::uint8_t Hand_State_Left[Hand_Parts] = {};
std::uint8_t Hand_State_Right[Hand_Parts] = {};
bool Hand_Shown[2] = {false, false};

// Built on the first call, so it does not depend on the order in which globals are initialised.
mode_frame::Region& Vr_Region() {
  // Its time-out names it "Geom", as the mode has always reported it.
  static mode_frame::Region region("Geom");
  return region;
}

bool Tool_Pose_Take(Tool_Pose* pose) {
  if (!Tool_Fresh) return false;
  pose->tool = Tool_Matrix;
  pose->grab = Grab_Matrix;
  pose->place = Place_Matrix;
  return true;
}

void Recenter() {
  mode_frame::Region::Hold hold(Vr_Region(), "VR: Re-center");
  Place_Matrix.init();
  Grab_Matrix.init();
  (void)Place_Matrix.translate(0.0, 0.0, 0.5, COMBINE_POST);
  // Eyes at z 1.60 and 1.62 give 1.61.
  Eye_Height = 0.5f * (VR_Eye_Layer.render_pose[0].position.z + VR_Eye_Layer.render_pose[1].position.z);
}

}  // namespace vr_scene
