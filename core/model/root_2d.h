// Vorlan_2D_Root: the top of the 2D database ($DB_2D_ROOT_PT). It ends the two
// chains that run up the tree from a frame: the coordinate conversions
// (record pixels <-> patient coordinates, from the record's geometry) and the
// voxel access (grey read, label read, label write on the record's pixels
// and label plane).
//
// Threads: the voxel functions and the conversions run on the GUI thread and
// on worker threads; they take no lock and rely on the tree and the file list
// not changing under them.
#pragma once

#include <cstdint>

#include "core/model/tree_2d.h"

struct Kest_Image;

// The grey level of a voxel without value (2^31 as a float).
inline constexpr float GLI_MISSING = 2147483648.0f;

class Vorlan_2D_Root : public Vorlan_2D {
 public:
  // [gui thread] Class_A 0x2001, title "Root", name "Root 2D", the root's
  // voxel-access functions.
  Vorlan_2D_Root();
  ~Vorlan_2D_Root() override;

  // [any thread] The record's x and y extents, tag 6, whatever the point.
  Point_2D Metrics_Get_Res(char ask_parent, Vorlan_2D* caller, Kest_Image** record, Point_2D point) override;
  // [any thread] Record pixels to patient coordinates (tag 2, t in seconds).
  Point_4D Metrics_Get_Org(char ask_parent, Vorlan_2D* caller, Kest_Image** record, Point_4D point) override;
  // [any thread] Patient coordinates to record pixels (tag 6).
  Point_4D Metrics_Get_Frm(char ask_parent, Vorlan_2D* caller, Kest_Image** record, Point_4D point) override;
};

// [any thread] The grey level at a record pixel (coordinates truncated toward
// zero), or GLI_MISSING outside the record, without pixels, or where the
// stored value marks a voxel without value.
float Class_Root_GLI_Get(Vorlan_2D* root, Kest_Image* record, Vector_4* point);
// [any thread] The grey level of a value the record stores (its pixel read):
// GLI_MISSING where the value marks a voxel without value. The root's read
// and the row-wise fill of the grey cache share it.
float Root_Grey_Value(const Kest_Image* record, std::int32_t value);
// [any thread] The label byte; 0 outside or without a label plane.
std::uint8_t Class_Root_TAG_Get(Vorlan_2D* root, Kest_Image* record, Vector_4* point);
// [any thread] Writes the label: 1 written (0x6000000 ORed into the record's
// flags), 0 nothing to do (outside, no plane, same label), -1 refused by the
// pixel undo recorder (nothing written).
int Class_Root_TAG_Set(Vorlan_2D* root, Kest_Image* record, Vector_4* point, std::uint8_t label);

// The record-level halves of the conversions, for the root and for tests.
// [any thread] Record pixels to patient coordinates: the voxel-to-patient
// matrix, minus half a pixel along the row and column directions, plus the
// record's shift from its 2D file, the curved mapping when the record's
// geometry is curved, t from the image (else series) time in seconds.
Point_4D Record_Pixel_2_Org(const Kest_Image* record, Point_4D point);
// [any thread] The inverse, tag 6.
Point_4D Record_Org_2_Pixel(const Kest_Image* record, Point_4D point);

// Curved (fan or sweep) geometry of a record: `kind` is its geometry-kind
// word (bits 0x4 / 0x8 on, three 3-bit axis codes at bits 4, 8 and 12, 0x8000
// reverses the angles), `radius` its geometry radius.
inline constexpr std::uint16_t GEOMETRY_CURVED = 0xC;
inline constexpr std::uint16_t GEOMETRY_REVERSED = 0x8000;
// [any thread] Curved coordinates to Cartesian ones.
Point_4D Curved_2_Cartesian(std::uint16_t kind, float radius, const Point_4D& point);
// [any thread] Cartesian coordinates to curved ones (t becomes 0).
Point_4D Cartesian_2_Curved(std::uint16_t kind, float radius, const Point_4D& point);

// The record fields that carry the geometry kind and the radius.
// [any thread]
std::uint16_t Record_Geometry_Kind(const Kest_Image* record);
// [owner's thread] ORs `bits` into the record's geometry-kind word.
void Record_Geometry_Kind_Mark(Kest_Image* record, std::uint16_t bits);
float Record_Geometry_Radius(const Kest_Image* record);
// [any thread] The record's horizontal and vertical pixel spacing; 1 where
// no reader set one.
float Record_Spacing_H(const Kest_Image* record);
float Record_Spacing_V(const Kest_Image* record);
