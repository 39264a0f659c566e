// Bounding corners of the geometries for Fct_3D_Center.
#include "core/view/geometry_bounds.h"

#include "core/geometry/geom_3d.h"
#include "core/geometry/iterators_3d.h"
#include "support/meshlib/movie_objs.h"

// Grows the caller's box by two opposite corners of each mesh found while iterating over the
// CLASS_3D_GEOM nodes, skipping those without a mesh.
void View_Geometry_Bounds(Region_3D* box) {
  if (box == nullptr) return;
  const std::uint16_t slot = Iterator_Init("Fct_3D_Center", nullptr);
  // With slot 0 there is nothing to iterate or end.
  if (slot == 0) return;
  while (Vorlan_3D* node = Iterator_Class_3D(slot, CLASS_3D_GEOM, nullptr, 0)) {
    auto* geometry = dynamic_cast<Vorlan_3D_Geom*>(node);
    if (geometry == nullptr || geometry->Mesh == nullptr) continue;
    const Movie_Objs* mesh = geometry->Mesh;
    box->Add(mesh->bbox_min[0], mesh->bbox_min[1], mesh->bbox_min[2]);
    box->Add(mesh->bbox_max[0], mesh->bbox_max[1], mesh->bbox_max[2]);
  }
  Iterator_End(slot);
}
