// Gizmos: an arrow, a bump (capsule), a target (circle and cross) and a text
// label drawn over an image window, either as anti-aliased outlines in a
// colour or as textured quads from the icons "gizmo arrow.tga", "gizmo
// bump.tga", "gizmo target.tga" (the label: text rendered into a bitmap).
// Textures are made per window on first use (each window has its own
// context); colours are packed RGB, red in the low byte.
#pragma once

#include <cstdint>

#include "core/model/geometry_types.h"

class Vorlan_Window;

// [drawing thread, pass open] A gizmo at `centre`, turned by `angle`
// degrees, of half-size `scale` (negative: mirrored, textured style only);
// `textured` 0 draws the outline.
void OpenGL_Draw_Gizmo_Arrow(Vorlan_Window* window, Point_2D centre, float angle, float scale,
                             std::uint32_t colour, char textured);
void OpenGL_Draw_Gizmo_Bump(Vorlan_Window* window, Point_2D centre, float angle, float scale,
                            std::uint32_t colour, char textured);
void OpenGL_Draw_Gizmo_Target(Vorlan_Window* window, Point_2D centre, float angle, float scale,
                              std::uint32_t colour, char textured);

// [drawing thread, pass open] The text at `position` + `offset` turned by
// `angle` radians; textured: a width × height quad from a 64 × 16 bitmap.
void OpenGL_Draw_Gizmo_Data(Vorlan_Window* window, const char* text, Point_2D position, Point_2D offset,
                            float angle, float width, float height, std::uint32_t colour, char textured);

// [drawing thread, pass open] The textured quad of the shape gizmos.
void OpenGL_Draw_Gizmo_Draw(Point_2D centre, float angle, float scale);

// [drawing thread, pass open] Loads the icon `file` of $DEFAULT_ICON_PATH
// into a new texture (name in `*texture`); grey icons get alpha 255 on
// non-zero pixels, else 0 raised to `alpha_floor`. 1, or 0 (reported).
int OpenGL_Draw_Gizmo_Read(std::uint32_t* texture, const char* file, std::uint16_t alpha_floor);

// [gui thread] Makes and frees the per-window texture tables ($WINDOW_MAX
// entries each). The host calls Exit at shutdown, before the contexts go.
void OpenGL_Draw_Gizmo_Init();
void OpenGL_Draw_Gizmo_Exit();
