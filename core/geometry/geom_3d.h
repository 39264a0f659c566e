// Vorlan_3D_Geom: one surface of the 3D tree, made from one object of a
// geometry file (a meshlib Movie_Objs it does not own) or standing for the
// GPU surface (no mesh). It carries its colour or label number, its display
// mode (Class_B: 0 hidden, 1 smooth lines, 2 flat filled, 3 smooth filled),
// its place in its file, a DDA search grid over its polygons (dda_grid.h,
// owned) and 32 Draw_Geom callbacks; Class_Geom_Draw_Geom is the default
// drawer of slot 0.
//
// Threads: built, updated and drawn on the GUI thread (or a VR mode's eye
// rendering); drawing holds the object mutex, which the GPU pipeline's
// surface drawer takes too.
#pragma once

#include <cstdint>

#include "core/geometry/tree_3d.h"
#include "core/model/change_words.h"

struct DDDAs;

inline constexpr int GEOM_DRAW_SLOTS = 32;
// Update bit raised by the 3D database when geometry changed.

// A Draw_Geom callback: (geometry, draw bit, window, a, b) -> 1 drawn.
using Class_3D_Draw_Fct = int (*)(Vorlan_3D* geometry, std::uint64_t bit, Vorlan_Window* window, int a, int b);

class Vorlan_3D_Geom : public Vorlan_3D {
 public:
  std::uint16_t TAG = 0;                 // label whose colour the surface shows; 0 own colour
  std::uint32_t Colour = 0;              // own colour, red + green·256 + blue·65536
  std::uint32_t Source_Value = 0;        // copied from the file
  Movie_Objs* Mesh = nullptr;            // the file's, not owned; NULL for the GPU surface
  int Object_Index = 0;                  // position in the file
  Vorlan_3D_File* File = nullptr;        // not owned
  DDDAs* Grid = nullptr;                 // owned; NULL when none (or freed by the memory tool)
  Vorlan_2D* Link_2D = nullptr;          // cleared before the 2D tree is freed
  void* Link_Other = nullptr;            // cleared with Link_2D; not read by the core
  Class_3D_Draw_Fct Draw_Geom[GEOM_DRAW_SLOTS] = {};

  // [gui thread] The geometry of object `index` of `file` below `parent`
  // (the parent link only; the caller appends it). Name from the file's
  // name ("%s%s", or "%s%s #%d" with index + 1 for files of several
  // objects), colour (255, 255, 160), display mode 2, identity model
  // matrix; with a mesh, the search grid and Class_Geom_Draw_Geom in slot 0.
  Vorlan_3D_Geom(Vorlan_3D* parent, Vorlan_3D_File* file, int index);
  // [gui thread] Frees the search grid, then the node.
  ~Vorlan_3D_Geom() override;

  // [gui thread] With TAG 0 the own colour; else the label colour of entry
  // min(TAG, $TAG_MAX - 1) of $TAG_RED / $TAG_GRN / $TAG_BLU (high bytes).
  std::uint32_t Color_Get();
  // [gui thread] Own colour only.
  void Color_Set(std::uint8_t red, std::uint8_t green, std::uint8_t blue);
  // [gui thread] Own colour (top byte cleared); with MOVIE_FLAG_COLOR every
  // node and polygon colour word; with a TAG the label colour tables too.
  void Color_Set(std::uint32_t packed);
  std::uint16_t TAG_Get();
  void TAG_Set(std::uint16_t tag);

  // [gui thread] The node line, then "nodes / polys" when there is a mesh.
  void Stool(int level, int depth, std::uint8_t recurse) override;
  // [gui thread] With UPDATE_GEOMETRY: current positions from the base
  // positions (plus the displacements with MOVIE_FLAG_DISPLACE), passed
  // through Metrics_Transfo, then normals again. 0 without a mesh.
  int Update_A(std::uint64_t mask) override;
};

// [gui thread, OpenGL context current] The default drawer: display mode
// (limited to 1 unless the geometry is selected in the window), shading,
// model matrix, material or colour, then the mesh. 0 without a mesh.
int Class_Geom_Draw_Geom(Vorlan_3D* geometry, std::uint64_t bit, Vorlan_Window* window, int a, int b);
