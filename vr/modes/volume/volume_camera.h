// The volume mode's virtual camera: it rests on the measuring table, is
// taken into the dominant hand, shows a live preview on its back and saves
// numbered pictures of the room (VR_Camera_000.jpg, ...) in the camera
// folder. The measuring-table scene decides when it is taken, returned and
// fired; the per-eye drawing asks for the preview while it is held.
//
// Pictures: rendered off-screen at the snapshot size, read back top row
// first (the projection turns y over), written through the project's
// picture writer as RGB rows (no alpha), beside the final name and renamed.
// A number is free only when nothing at all stands under its name, so an
// unreadable file or a dangling link is never written over.
//
// Threads: the drawing thread, with the headset's GL context current; the
// rendering itself holds the GPU lock (the voxel list shares buffers with
// the device). The arithmetic below touches no GL [any thread].
#pragma once

#include <cstdint>
#include <string>

#include "plugins/tools/tool_gpu_volume/export/picture_export.h"
#include "support/utilcore/matrix4x4.h"
#include "support/utilcore/vector4.h"

class Vorlan_Window;

namespace volume_camera {

// The camera flag that is the page's and the renderer's own: a picture is
// being rendered (the body is not drawn in it).
inline constexpr std::uint16_t Camera_Rendering = 0x02;

// The picture formats, by the camera format number 0 to 2.
struct Format_Row {
  const char* extension;
  const char* mime;
  picture_export::Format format;
  const char* label;  // the page's radio button
};
inline constexpr Format_Row Formats[3] = {
    {".jpg", "image/jpeg", picture_export::Format::Jpeg, "JPEG"},
    {".tif", "image/tiff", picture_export::Format::Tiff, "TIFF"},
    {".png", "image/png", picture_export::Format::Png, "PNG"},
};
inline constexpr int Jpeg_Quality = 90;

// The snapshot sizes the page offers.
struct Size_Row {
  std::uint16_t width, height;
  const char* label;
};
inline constexpr Size_Row Sizes[4] = {
    {1024, 768, "1024"}, {1536, 1024, "1536"}, {2304, 1536, "2304"}, {3072, 2048, "3072"}};
inline constexpr std::uint16_t Preview_Size = 256;
inline constexpr float Preview_Aspect = 5.0f / 3.0f;
inline constexpr int Slots = 100;
inline constexpr float Fov_Min = 10.0f, Fov_Max = 120.0f;
// The longest picture path written: the file system's own limits. A longer
// one is refused, never cut to another name.
inline constexpr std::size_t Path_Max = 4095;
inline constexpr std::size_t Name_Max = 255;

// [any thread] The camera format in use (0 for a value out of the table).
int Format_Index();
// [any thread] The camera folder with its trailing '/', and the base name:
// the settings', or the scratch folder and "VR_Camera" while they are empty.
std::string Folder();
std::string Base_Name();
// [any thread] "<folder><name>_<nnn><extension>" of number n; false (and
// `*why` set) when the path is longer than the file system allows.
bool File_Name(const std::string& folder, const std::string& name, int n, const char* extension, std::string* out,
               std::string* why);
// [any thread] The first number 0..99 with nothing under its name (a file,
// a folder or a link, even a dangling one, holds its number); -1 when all
// are taken, -2 when a name is too long (`*path` then holds the reason).
int Free_Slot(const std::string& folder, const std::string& name, const char* extension, std::string* path);
// [any thread] Sets the camera folder (a '/' added when missing); false,
// the folder kept, when it does not fit the setting.
bool Folder_Set(const char* folder);

// [any thread] The aspect of a rendering: the picture's own width / height
// for a file (any size keeps its circles round), 5 / 3 for the preview.
float Aspect(bool file, int width, int height);
// [any thread] The camera's view and projection for a dominant hand's
// matrix (hand to room): room to hand, the perspective of `fov` degrees
// (near 0.01, far 10), then y turned over (top row first on read-back).
Matrix_4x4 View_Projection(const Matrix_4x4& hand, float fov, float aspect);
// [any thread] The dominant hand's matrix by `$VR_HANDEDNESS`.
const Matrix_4x4& Dominant_Hand();

// The camera in the hand.
bool In_Hand();
void Take();
// [drawing thread] Puts the camera back: not in the hand, the preview freed.
void Put_Down();

// [drawing thread] Renders one picture into the bound frame buffer: the
// snapshot size for a file, the preview size otherwise. 1.
int VR_Camera_Acquire(Vorlan_Window* window, std::uint8_t file);
// [drawing thread] Takes and saves one picture; 1 when it was written.
int VR_Camera_Snapshot(Vorlan_Window* window);
// [drawing thread] 1 when the bound frame buffer is complete; otherwise the
// two warnings, the default frame buffer bound, 0.
int VR_Camera_FBO_Check();
// [drawing thread] The preview frame buffer (made on first use) bound for
// drawing, and unbound; freed when the camera is put back.
int VR_Camera_Preview_Bind();
int VR_Camera_Preview_Unbind();
void VR_Camera_Preview_Free();
// [drawing thread] The preview's texture (0 before the first preview).
unsigned Preview_Texture();
// [drawing thread] One preview frame while the camera is held (the steps'
// camera_preview row): bind, check, render, unbind. 1 when rendered.
int Preview_Frame(Vorlan_Window* window);
// [any thread] Writes `rgba` (width × height × 4 bytes, top row first) to
// `path` in camera format `format`; false with picture_export's reason.
// The pixels are turned into the writer's words in place (the buffer is
// the caller's, no longer RGBA afterwards).
bool VR_Camera_Save(std::uint8_t* rgba, int width, int height, const std::string& path, int format, int quality,
                    std::string* why);

// [drawing thread] The field of view pushed by the stick while the camera
// is held (|stick| at least 0.5: -0.2 × stick a frame, kept in 10..120).
void VR_Camera_Zoom(float stick);

// The body (vr_menu_camera_body.cpp). [drawing thread] The camera at the
// hand (held) or at `rest` turned to lie on the table, in `colour`
// (0x00BBGGRR); nothing while a picture is rendered.
void OpenGL_Draw_Gizmo_Data(const Vector_4& rest, std::uint32_t colour);
// [drawing thread] The rest spot's wire outline while the camera is held.
void VR_Camera_Outline_Draw(const Vector_4& rest, std::uint32_t colour);
// [any thread] The ray parameter of the camera's box at `rest` for the ray
// from `start` to `end`, or 2^39.
float VR_Camera_Hit(const Vector_4& rest, const Vector_4& start, const Vector_4& end);
// [any thread] The rest frame (body to room) of the camera at `rest`.
Matrix_4x4 Rest_Frame(const Vector_4& rest);

// For tests: the status names of an incomplete frame buffer.
const char* Status_Name(unsigned status);

}  // namespace volume_camera
