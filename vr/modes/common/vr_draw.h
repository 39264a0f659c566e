// The drawing steps that open each eye's picture and the desktop mirror,
// shared by the headset modes: the eye's camera, the room's fixed lights,
// the two controllers (wire cubes or the textured controller models whose
// pressed parts light up), and the mirror of the headset picture in the
// mode's desktop window with its status line and frame-rate counter.
//
// Threads: the drawing thread only, with the mode's window context current
// (inside the GPU lock for the per-eye steps).
#pragma once

#include <cstdint>

#include "platform/headset/headset.h"
#include "support/utilcore/matrix4x4.h"

class Vorlan_Window;

// Session_Status bits the mirror reads.
enum : std::uint8_t {
  VR_STATUS_SUBMITTED = 0x1,
  VR_STATUS_MOUNTED = 0x2,
  VR_STATUS_VISIBLE = 0x4,
};

// [any thread] The matrix VR_Draw_Camera multiplies onto the projection for
// an eye with this field of view and pose (row vectors, as glMultMatrixf
// takes it through to_float): the picture upside down (top row first in the
// texture), the perspective from the tangents (near 0.1, far 50), the view
// rotation of the pose, minus its position, then the room lowered by
// `eye_height` - 1 along z.
Matrix_4x4 Vr_Camera_Matrix(const Headset_Fov& fov, const Headset_Pose& pose, float eye_height);

// [drawing thread] Multiplies the camera of eye 0 or 1 of the frame's layer
// (vr_scene::VR_Eye_Layer) onto the current matrix. 1.
int VR_Draw_Camera(int eye);
// [drawing thread, model-view at the identity] The ambient colour of light
// entry 0 and the directional lights 1 to `$LIGHT_NB` - 1 that the GL
// offers (GL_MAX_LIGHTS; entries past it are not drawn). 1.
int VR_Draw_Light();
// [drawing thread] Loads the controller models and textures once per
// session (from `$DEFAULT_ICON_PATH`), then draws both hands by
// `$VR_HAND_MODEL`. 1.
int VR_Draw_Hands(double display_time);
// [drawing thread] The loader alone: 1 when it got past the models, 0 when
// it stopped (no folder, a model missing or wrong).
int VR_Hands_Load();
// [drawing thread] Deletes the hands' buffers and textures and forgets what
// was tried, so the next session tries every file once again. Without a
// current context (`gl` false) the objects went with their context: only
// their names are forgotten.
void VR_Hands_Cleanup(bool gl = true);
// What the loader made, for tests and the drawing's checks.
struct Vr_Hands_State {
  std::uint16_t load_flags;
  unsigned position[2], texcoord[2], normal[2];  // [0] left, [1] right; 0 when missing
  int part_vertices[2][7];
  unsigned texture_dark, texture_orange, cube;
};
Vr_Hands_State VR_Hands_Made();

// [drawing thread, the window's own frame buffer bound] The headset picture
// of `texture` (both eyes side by side in a `buffer_w` × `buffer_h`
// texture) fitted into the window by `$VR_MIRROR`, with the status line of
// `status` and the mode line. 1.
int VR_Draw_Mirror(Vorlan_Window* window, unsigned texture, std::uint8_t status, int buffer_w, int buffer_h);
// [drawing thread] The frame-rate counter in the bottom-right corner, and
// `$CUDA_FPS`. A call at the same runtime time as the last one leaves the
// rate as it was. 1.
int VR_Draw_Fps(Vorlan_Window* window);
// [any thread] The smoothed frame rate.
double VR_Fps_Rate();
// [any thread] The counter's state as a new process has it (tests).
void VR_Fps_Reset();
