// What the OpenGL service files share among themselves (and with their
// tests); not for other callers.
#pragma once

#include <cstdint>
#include <string>

#include "core/opengl/ogl_context.h"
#include "platform/os/os_handle.h"

struct Canvas_Font;
struct Gl_Context;
struct IGB_data;
class Vector_4;

// 1 when level-11 trace lines are written (Flag_Trace at least 1).
bool Ogl_Trace_On();

// The modal box of the pixel-format checks: the widget kit's PopUp_Message
// unless replaced (tests answer it themselves).
using Ogl_Box_Fct = int (*)(const char* title, const char* caption, const char* text, short width, short height);
extern Ogl_Box_Fct Ogl_Message_Box;

// [drawing thread] Makes the window's context current, creating it (and its
// slot) on first use. 1 or 0.
int OpenGL_Context_Select(Win_Handle window);

// [drawing thread] 1 when `name` is a texture of the current context made
// while its key was `key`.
bool Ogl_Texture_Valid(std::uint32_t name, std::uint64_t key);

// [gui thread] Forgets the chosen pixel format, the request, the pending
// extension load and the pass state (tests start each case afresh).
void Ogl_Context_Forget();

// Pixel formats: the chosen number (0 before the first choice).
int Ogl_Chosen_Format();
void Ogl_Chosen_Format_Forget();

// [drawing thread] The display-list base of a font in the current context
// (lists for the characters 0 to 126), made on first use; 0 for a size
// below 1, -1 when the glyphs cannot be made.
int OpenGL_Text_Font_Lists(const char* name, const char* weight, const char* style, short size);

// [any thread] A font as the widget kit makes it (weight "bold", style "i"
// or "o", NULL face "Arial", size below 1: 12 points); NULL when none of the
// four is given or the font cannot be made (reported once per run). Freed
// with Canvas_Font_Destroy.
Canvas_Font* OpenGL_Text_Create_Font(Win_Handle window, const char* name, const char* weight, const char* style,
                                     short size);

// [drawing thread] Loads the marker's image(s) into two new textures of the
// pair; answers how many were loaded (0, 1 or 2).
int OpenGL_Draw_Marker_Read(std::uint32_t pair[2], const char* name);

// [drawing thread] One face of the unit sphere: quad strips over a grid of
// columns × rows vertices (row after row).
void OpenGL_Draw_Sphere_Face(const Vector_4* grid, int columns, int rows);
// [drawing thread] The two-sided material of a sphere of the packed colour.
void OpenGL_Sphere_Material(std::uint32_t colour);

// [any thread] $DEFAULT_ICON_PATH followed by `file`; "" when `file` is NULL,
// empty, or names anything but a file of that folder (a separator or "..").
std::string Ogl_Icon_Path(const char* file);

// [any thread] Reads a small picture: TGA for names ending in ".tga" (any
// case), IGB otherwise. Non-zero on success (the record then owns pixels
// that IGB_Free releases).
int Ogl_Read_Image(const char* path, IGB_data* image);

// [drawing thread] Wrap CLAMP in s and t, LINEAR filters, for the bound
// 2D texture.
void Ogl_Texture_Clamp_Linear();

// Number of spaces put before a label drawn beside a marker or sphere of
// `size`.
int Ogl_Label_Spaces(float size);
