// The sculpting brush in the headset: a translucent sphere, flat disk or
// thin cylinder held in front of the dominant controller, textured with a
// cloud of noise that turns slowly, coloured by the edit mode and made more
// opaque by the trigger. The transform that places the drawn brush is
// `Tool_Matrix` (vr_scene.h), the one the edit worker hands to the GPU
// brush step, so the brush is drawn exactly where the volume changes.
//
// The meshes, noise textures, transform, spin and colours are computed
// apart from GL (vr_brush_mesh.cpp, vr_brush_noise.cpp, vr_draw_tool.cpp),
// so they are tested without a context; the looks (vr_draw_sphere.cpp,
// vr_draw_disk.cpp) upload them into static buffers on first use.
//
// Threads: the drawing thread, with the mode's window context current; the
// pure functions run on any thread.
#pragma once

#include <cstdint>
#include <vector>

#include "support/utilcore/matrix4x4.h"

namespace vr_brush {

// Shapes of `$CUDA_EDIT_SHAPE`; any other value draws no brush.
enum : std::uint8_t { Shape_Sphere = 1, Shape_Disk = 2, Shape_Cylinder = 3 };

// Cylinder meshes and textures by index: 0 the cylinder, 1 the disk.
inline constexpr int Cylinder_Index = 0, Disk_Index = 1;

inline constexpr int Sphere_Vertices = 16200;
// Cells along a quarter of the circumference: 4 for the cylinder (16
// segments), 15 for the disk (60).
inline constexpr int Cylinder_Cells[2] = {4, 15};
inline int Cylinder_Vertices(int index) { return 96 * Cylinder_Cells[index]; }

// Noise textures: six 256 × 256 tiles stacked along t.
inline constexpr int Noise_W = 256, Noise_H = 1536;

// Separate, non-interleaved arrays: 3 floats a position and a normal, 2 a
// texture coordinate. Every triangle comes twice, the second time with its
// second and third corners swapped, so both windings are drawn.
struct Mesh {
  std::vector<float> position, normal, texcoord;
  int Vertices() const { return int(position.size() / 3); }
};

// [any thread] Six cube faces of 16 × 16 points pushed onto the unit
// sphere; normals are the positions.
Mesh VR_Sphere_Mesh();
// [any thread] Four side patches and two caps on the unit circle, z from
// -1 to 1; 96·c vertices.
Mesh VR_Cylinder_Mesh(int index);

// [any thread] The alpha of the noise texel at q (the texel is white).
std::uint8_t VR_Perlin_Texel(float x, float y, float z);
// [any thread] The 256 × 1536 RGBA noise textures.
std::vector<std::uint8_t> VR_Sphere_Perlin();
std::vector<std::uint8_t> VR_Disk_Perlin(int index);

// [any thread] The brush transform: the controller's matrix with, before
// it in the controller's own frame, 0.2 along -z and the shape's scale
// (s = radius / 200): the sphere s on every axis, the disk (s, s, 0.01),
// the cylinder 0.4 further along -z and (s/10, s/10, 0.5). Other shapes
// get the first translation alone.
Matrix_4x4 VR_Tool_Transform(const Matrix_4x4& hand, std::uint8_t shape, float radius);

// [drawing thread] The dominant hand, which holds the brush and the ray: 0
// the left controller (a left-handed user's, `$VR_HANDEDNESS` not 0), 1 the
// right one.
int VR_Tool_Hand();
// [drawing thread] Where the brush is in the room now: VR_Tool_Transform of
// the matrix of the hand that holds it, with `$CUDA_EDIT_SHAPE` and
// `$CUDA_EDIT_RADIUS`. The drawing and the controller handler place it alike.
Matrix_4x4 VR_Tool_Place();

// [any thread] The two spin angles in degrees at display time t (seconds):
// sin(t / 28.5)·900 and sin(t / 34.3)·1440. The same for both eyes.
struct Spin {
  float a1, a2;
};
Spin VR_Tool_Spin(double t);

// The four looks of the brush.
enum Look : std::uint8_t { Sphere_Paint, Sphere_Restore, Cylinder_Paint, Cylinder_Restore };

// [any thread] Colour and alpha of the brush: from the low byte of the
// edit mode (1 delete colour, 2 fill colour, 4 yellow or in the paint looks
// with bit 0x1000 orange, 8 cyan, 16 projection colour, any other white),
// colours as bytes R, G, B, A; alpha from the pressure by the look.
struct Colour {
  float r, g, b, a;
};
Colour VR_Tool_Colour(Look look, std::uint16_t edit_mode, float pressure, std::uint32_t delete_colour,
                      std::uint32_t fill_colour, std::uint32_t project_colour);

// [drawing thread] The brush for one eye (the eye index is not used):
// writes `Tool_Matrix` under the VR region, loads it as the model-view
// and draws the look of `$CUDA_EDIT_SHAPE`. While the hand that holds it is
// not shown (its controller gone or not tracked) nothing is drawn and
// `Tool_Fresh` is cleared: the brush goes with the hand. 1.
int VR_Draw_Tool(int eye, double display_time);
// [drawing thread, the context current] Deletes the brush's textures and
// buffers so the next session makes them again (those of another context
// are only forgotten).
void VR_Tool_Cleanup();

// The GL names the looks made (0 where not made yet): one record for the
// process, kept by the drawing thread (tests read it). The names belong to
// the context `context` (Ogl_Context_Key): names of a context that is gone
// can name other objects in a new one, so in another context they are
// forgotten, never used or deleted.
struct Made {
  unsigned sphere_texture, sphere_position, sphere_texcoord;
  unsigned disk_texture[2], disk_position[2], disk_normal[2], disk_texcoord[2];
  std::uint64_t context;
};
Made& VR_Tool_Objects();

// [drawing thread] The looks, each making what it needs first; the
// model-view holds the brush's transform and spin.
void VR_Sphere_Draw(const Colour& colour);
void VR_Sphere_Draw_Restore(const Colour& colour);
void VR_Cylinder_Draw_Paint(int index, const Colour& colour);
void VR_Cylinder_Draw_Restore(int index, const Colour& colour);

}  // namespace vr_brush
