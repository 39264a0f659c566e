// The headset volume mode's state across its files: the settings kept in
// the module (edit level, camera and measure settings, the saved manual
// rejection values), the open state, the request word with its pending
// stages and dirty regions, and what one frame hands to the next step (the
// pointer ray, the volume-to-room matrix, the white frames after a
// picture). The headset session, the eye layer, the room matrices and the
// controllers are the shared code's (vr/modes/common, vr_scene.h).
//
// Threads: the GUI thread owns everything here but the request word and the
// pending stages (atomic ORs and exchanges) and the dirty regions (under
// vr_scene::Vr_Region()), which the workers share.
#pragma once

#include <atomic>
#include <cstdint>

#include "plugins/modes/common/mode_frame.h"
#include "support/utilcore/matrix4x4.h"
#include "support/utilcore/vector4.h"

class Vorlan_2D;

namespace volume_vr {

// Edit level (low four bits): what the in-headset editing offers.
enum : std::uint16_t { Edit_Disable = 0, Edit_Basic = 1, Edit_All = 2 };
// Camera flags: the camera on, the room and the measuring tools in its
// pictures; the other bits are the Camera page's.
enum : std::uint16_t { Camera_On = 0x01, Camera_Room = 0x10, Camera_Tools = 0x20 };
// Measure flags.
enum : std::uint16_t { Measure_On = 0x01 };

inline constexpr int Camera_Dir_Size = 260;
inline constexpr int Camera_Name_Size = 128;
inline constexpr int Clip_Planes = 5;
inline constexpr int Clip_Plane_Floats = 8;

struct Settings {
  std::uint16_t edit_level = Edit_Basic;
  std::uint16_t camera_flags = Camera_On | Camera_Room | Camera_Tools;  // 0x31
  std::uint16_t camera_width = 1536, camera_height = 1024;
  float camera_fov = 45.0f;
  std::uint16_t measure_flags = Measure_On;
  char camera_dir[Camera_Dir_Size] = {};
  char camera_name[Camera_Name_Size] = {};
  // The manual rejection values: what "On" uses and the floor of "Auto".
  float saved_gli = 5.0f, saved_grd = 5.0f, saved_bck = 0.0f;
  // The camera's picture format: 0 JPEG, 1 TIFF, 2 PNG.
  std::uint8_t camera_format = 0;
};
extern Settings Set;

// The frame's hand-over between steps (GUI thread).
struct Frame_State {
  // The controller ray of this frame in room coordinates (w 1) and the
  // parameter of what it meets (0 at the origin, 1 at the end; 2^39 none).
  Vector_4 ray_origin, ray_end;
  float pointer_distance = 549755813888.0f;
  // Volume to room (the window's 3D matrix with its scale and centre taken
  // out), stored every frame before the eyes are drawn.
  Matrix_4x4 volume_to_room;
  // Frames still to submit cleared to white without eyes (a picture flash).
  std::uint8_t white_frames = 0;
};
extern Frame_State F;

// The open value (non-zero while the mode is open; Ctrl_Query) and the
// group shown when the mode opened.
extern std::uint32_t Open_State;
extern Vorlan_2D* Group_At_Open;

// The request word (VR_Request_Flags) and the two workers; the stage bits
// waiting for the refresh worker (VR_Pending_Dispatch).
mode_frame::Workers& Request();
extern std::atomic<std::uint32_t> Pending_Dispatch;

// [any thread] ORs `stages` into the pending stages, then `request` into
// the request word.
void Request_Refresh(std::uint32_t request, std::uint32_t stages = 0);

}  // namespace volume_vr
