// User points: named, coloured marks that modes place on frames or on 3D
// surfaces, capture, drag and delete. Vorlan_Point is the object; the
// Fct_Point_ operations keep every point in the list variables $POINT_PT
// (address of a C-heap array of Vorlan_Point*, creation order, NULL when
// empty), $POINT_NB (uint32 count) and $POINT_CUR (the current point), and
// read the mouse from $MOUSE_FRM (frame pixels) and $MOUSE_WND (window
// pixels, y up). A point's kind (Class_A) lets several modes keep their own
// points in the one list: capture and delete look at points of the caller's
// kind only.
//
// Ownership: the list owns the points; a point only refers to its frame and
// owner, which Database_Geom_Cleanup clears before the 2D tree is freed.
// Threads: GUI thread (mouse handlers of modes); no lock of their own.
#pragma once

#include <cstdint>

#include "core/model/geometry_types.h"
#include "core/model/window_record.h"
#include "core/model/vorlan_base.h"

class Vorlan_2D;
class Vorlan_2D_Frame;

inline constexpr float POINT_SIZE_DEFAULT = 10.0f;
inline constexpr float POINT_CAPTURE_MIN = 8.0f;
inline constexpr float POINT_DELETE_D2 = 10000.0f;  // delete radius 100, squared
inline constexpr float POINT_FAR = 549755813888.0f;  // 2^39

class Vorlan_Point : public Vorlan {
 public:
  float Size = 0.0f;                // marker size in window pixels
  std::uint32_t Colour = 0;         // red + green·256 + blue·65536
  Point_3D Position;                // patient coordinates (tag 2)
  Point_3D Frame_Position;          // tag 6: column, row, the frame's slice
  Vorlan_2D_Frame* Frame = nullptr;  // the frame it was placed on, or NULL
  Vorlan_2D* Owner = nullptr;        // the frame's parent at placement, or NULL

  // [gui thread] Magic 0xADBD, size 0, colour 0, zero positions of tag 0.
  Vorlan_Point();
  ~Vorlan_Point();
  Vorlan_Point(const Vorlan_Point&) = delete;
  Vorlan_Point& operator=(const Vorlan_Point&) = delete;

  float Size_Get();
  void Size_Set(float size);
  std::uint32_t Color_Get();
  void Color_Set(std::uint8_t red, std::uint8_t green, std::uint8_t blue);
  void Color_Set(std::uint32_t packed);
  // [gui thread] Asks for the redraw of the area the mark (and, with
  // $POINT_LABEL set, its label) covers on the frame in the window; without
  // a frame, of every window's 2D phases.
  void Erase(Vorlan_Window* window, Vorlan_2D_Frame* frame);
  // [gui thread] The distance from the frame in slices, or POINT_FAR when the
  // point lies outside the frame or more than one slice away.
  float Frame_Distance(Vorlan_2D_Frame* frame);
};

// ---- 2D (frame pixels from $MOUSE_FRM) -------------------------------------
// A new current point of `kind` on `frame` (or none) at the frame pixel
// position; size 0 means 10, colour 0 a random hue, name NULL "Point_%d".
// 1; 0 when the list cannot grow or is not registered.
int Fct_Point_2D_Create(std::uint16_t kind, Vorlan_2D_Frame* frame, int id, Point_2D position, float size,
                        const char* name, std::uint32_t colour);
// A point at the mouse with default size and colour; 1.
int Fct_Point_2D_Insert(std::uint16_t kind, Vorlan_Window* window, Vorlan_2D_Frame* frame, int id, const char* name);
// The nearest point of the kind on this slice (and frame or group) becomes
// current when within max(size, 8): index + 1; else 0 (a point of the kind
// found too far clears the current point).
int Fct_Point_2D_Capture(std::uint16_t kind, Vorlan_Window* window, Vorlan_2D_Frame* frame);
// Moves the current point to the mouse; 1, or 0 without one.
int Fct_Point_2D_Drag(std::uint16_t unused, Vorlan_Window* window, Vorlan_2D_Frame* frame);
// Deletes the nearest point of the kind on this slice when it lies less than
// 100 away; 1 when deleted.
int Fct_Point_2D_Delete(std::uint16_t kind, Vorlan_Window* window, Vorlan_2D_Frame* frame);

// ---- 3D (window pixels from $MOUSE_WND, rays through the window's view) ----
int Fct_Point_3D_Create(std::uint16_t kind, Vorlan_2D* group, int id, Point_3D position, float size,
                        const char* name, std::uint32_t colour);
// A point on the surface under the mouse; 0 when there is none.
int Fct_Point_3D_Insert(std::uint16_t kind, Vorlan_Window* window, int id, const char* name);
// The point of the kind nearest to the mouse ray becomes current when it lies
// within max(size, 8) pixels of it (scaled by the window's view extent);
// index + 1, else 0.
int Fct_Point_3D_Capture(std::uint16_t kind, Vorlan_Window* window);
// Moves the current point onto the surface under the mouse; 0 without a
// current point or a surface.
int Fct_Point_3D_Drag(std::uint16_t unused, Vorlan_Window* window);
// Deletes the point of the kind nearest to the mouse ray when its squared
// distance is below 10000; 1 when deleted.
int Fct_Point_3D_Delete(std::uint16_t kind, Vorlan_Window* window);
// The frame the point lies on (its own while within a slice, else the
// nearest under its owner or the whole 2D tree), or NULL.
Vorlan_2D_Frame* Fct_Point_3D_Get_Frame(Vorlan_Point* point);
