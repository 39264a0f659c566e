// What every headset widget class does alike: the start of Init, the name
// texture, storing and uploading a body, hover colouring, the usage
// warning and the drawing passes. Used by the classes of this folder only.
//
// [drawing thread] unless a function says it touches no GL.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vr/lib/widgets/vr_geometry.h"
#include "vr/lib/widgets/vr_tools.h"

namespace vr_common {

// Init steps every class begins with: State gets 0x01; a widget with W or
// H below 1 is not built; a non-NULL window becomes Window, and without
// one the class's line (`warn_format`, taking Name) and the window line
// are traced. True when the widget is to be built. No GL.
bool Prologue(VR_Tools& t, Win_Handle window, const char* warn_format);
// The default colour for a Color that packs to 0, and Bevel 1 for 0. No GL.
void Defaults(VR_Tools& t);
// The once-per-widget warning of a method called before Init; `name`
// stands for Name when given. No GL.
void Usage(VR_Tools& t, const char* method, const char* name = nullptr);

// The sizes Text gave for a name.
struct Text_Sizes {
  int tex_w = 0, tex_h = 0, text_w = 0, text_h = 0;
};
// Uploads Image into Image_Texture when there is one, and renders Name into
// Text_Texture (bound, made with clamp-to-border first) when it is not
// empty.
Text_Sizes Name_Texture(VR_Tools& t);

// Frees the body arrays of an earlier Init and deletes the five buffers.
void Free_Body(VR_Tools& t);
// Replaces three arrays of quads (vertices, normals, colours; C allocator)
// with `count` quads. 0 after a memory failure (reported; the arrays are
// then NULL). No GL.
int Store_Quads(const Vr_Quad* quads, int count, std::int16_t** vertices, std::int16_t** normals,
                std::uint32_t** colors);
// Store_Quads into the body arrays, setting Quad_Count (0 on failure).
int Store_Body(VR_Tools& t, const Vr_Quad* quads, int count);
// Writes quads over the first `count` stored ones (a body of the same
// shape). No GL.
void Rewrite_Body(VR_Tools& t, const Vr_Quad* quads, int count);
// Uploads the three body arrays into three new buffers.
void Upload_Body(VR_Tools& t);
// Keeps a placed name's quad and coordinates (allocated when missing). 0
// after a memory failure (reported). No GL.
int Store_Text(VR_Tools& t, const vr_geometry::Text_Place& place);
// Uploads the name's quad and coordinates into two new buffers (the old
// ones deleted).
void Upload_Text(VR_Tools& t);
// The three trace lines of a name that does not fit a box or a slider.
void Room_Check(const VR_Tools& t, const char* line_format, const vr_geometry::Text_Place& place, int tw,
                int th);

// Gives quads first..first+count-1 one vertex colour (packed 0x00BBGGRR;
// alpha forced to 255). Quads the body does not hold are skipped. No GL.
void Recolor(VR_Tools& t, int first, int count, std::uint32_t rgb);
// Uploads the whole colour array into a new colour buffer.
void Upload_Colors(VR_Tools& t);

// A new static buffer holding `bytes` of data (left unbound).
std::uint32_t Buffer(const void* data, std::size_t bytes);
// Deletes a buffer or a texture and zeroes the name (0 is left alone).
void Delete_Buffer(std::uint32_t* buffer);
void Delete_Texture(std::uint32_t* texture);

// The lit pass: lighting and colour material on, the three body arrays
// enabled, `vertices` vertices from `first` drawn as quads. Lit_Open and
// Lit_Close bracket it for a class that draws more inside (the slider's
// cursor, a box's unlit face).
void Lit_Open(const VR_Tools& t);
void Lit_Quads(int first, int vertices);
void Lit_Close();
// The picture pass: Image's texture on a quad over the widget, 0.5 up.
void Image_Pass(const VR_Tools& t);
// Text drawing state: blending, the texture's alpha as coverage and the
// primary colour `rgb` as ink. Text_Off puts the environment back.
void Text_On(std::uint32_t rgb);
void Text_Off();
// One textured quad from a quad buffer (3 shorts a corner) and a
// coordinate buffer (2 floats), with `texture` bound.
void Draw_Text_Quad(std::uint32_t texture, std::uint32_t quad, std::uint32_t coords);
// The text pass: the name in `rgb`, lifted by `lift`. Nothing without the
// name's buffers.
void Text_Pass(const VR_Tools& t, std::uint32_t rgb, float lift);
// Flat drawing: the bevel ring in the flat colour and, with `text`, the
// name at the ring's height. Flat_Open draws the ring and leaves the
// matrix pushed and lifted to the ring's height, Flat_Name draws the name
// there (with the text state on, for a class that draws more text), and
// Flat_Close pops.
void Flat(const VR_Tools& t, bool text);
void Flat_Open(const VR_Tools& t);
bool Flat_Name(const VR_Tools& t);
void Flat_Close();

}  // namespace vr_common
