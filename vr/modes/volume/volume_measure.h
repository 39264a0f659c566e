// The measuring table of the volume mode: a small table in the room with a
// palette of the four measuring tools, the camera's rest spot and a spinning
// sphere that switches editing on and off. The controller ray takes new
// measures from the palette, grabs, moves and deletes placed ones, takes and
// returns the camera and fires it.
//
// Units: metres of the room; hits are parameters of the controller ray (0
// at its origin, 1 at its far point), Miss for none. Colours 0x00BBGGRR.
//
// Threads: the drawing thread (the headset frame's), with its GL context
// current for the palette's making, drawing and deleting; picking and the
// geometry touch no GL. The workers never touch the measures.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/os/os_handle.h"
#include "support/utilcore/matrix4x4.h"
#include "support/utilcore/vector4.h"

class VR_Measures;
class Vorlan_Window;

namespace volume_measure {

inline constexpr float Miss = 549755813888.0f;  // 2^39
inline constexpr float Grab_Distance = 0.044f;
inline constexpr float Sphere_Radius = 0.05f;
inline constexpr int Palette_Size = 4;
inline constexpr std::uint32_t Palette_Colour = 0x50C050, Hover_Colour = 0x10D0D0, Held_Colour = 0xB0B050,
                               Placed_Colour = 0xA0A050, Hand_Colour = 0xA0A050;

// [any thread] The room places: the table corner by `$VR_HANDEDNESS` (0:
// (-1, -1, 0.5), else (0.6, -1, 0.5)), the camera's rest spot and the edit
// sphere's centre (w 1).
Vector_4 Table_Corner();
Vector_4 Camera_Rest();
Vector_4 Sphere_Centre();

// The palette (VR_Measure_Class_List: distance, ruler, caliper, protractor)
// and the placed measures (VR_Measure_Active_List, in order of making).
std::vector<VR_Measures*>& Palette();
std::vector<VR_Measures*>& Placed();
// The measure held by the ray, NULL when none.
VR_Measures* Held();
// The hover marks of the last pick.
struct Hover_Marks {
  bool sphere = false, camera = false;
};
Hover_Marks Hovered();

// [drawing thread] Makes the palette anew: exactly four instances, the old
// ones deleted. 1; 0 when it could not be made.
int Measure_Palette_Build(Win_Handle window);
// [drawing thread] Deletes the palette, the placed measures and the table's
// buffers (a session's end; `gl` false when the context is gone).
void Measure_Free(bool gl = true);

// The table. [any thread] Writes the 84 corners (x, y, z in millimetres)
// and their normals of the table's 21 quads into `positions` and `normals`
// (252 values each); the count of corners.
int Measure_Table_Mesh(int depth, int width, int height, std::int16_t* positions, std::int16_t* normals);
// [drawing thread] The table at the corner, its buffers made on first draw.
int Measure_Table_Draw();
// [any thread] The nearest hit of the top and legs, or Miss.
float Measure_Table_Hit(const Vector_4& start, const Vector_4& end);
// [drawing thread] The unit wire sphere of the edit switch.
void Edit_Sphere_Draw(std::uint32_t colour);

// The scene. [drawing thread] Draws it in room coordinates. 1.
int Measure_Scene_Draw(Vorlan_Window* window);
// [drawing thread] The ray parameter of the nearest target for the frame's
// ray (volume_vr::F), or Miss; sets the hover marks and flags.
float Measure_Scene_Pick(float trigger);
// [drawing thread] The pointer's action on the scene; 1, 0 after a memory
// error.
int Measure_Scene_Action(Vorlan_Window* window, std::uint8_t buttons, float trigger, float stick);

// [any thread] The clock the sphere spins by (seconds); the headset's
// predicted display time unless a test sets another (NULL: the headset's).
void Scene_Clock(double (*clock)());

// [any thread] The page's rows and the "Tools" switch: the tools shown.
bool Tools_Shown();

}  // namespace volume_measure
