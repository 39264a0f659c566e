// The 3D side of the view centring: grows a box by the bounding corners of
// every geometry of the 3D tree that has a mesh.
#pragma once

#include "core/model/geometry_types.h"

// [gui thread] Adds each mesh's two bounding corners to `box`.
void View_Geometry_Bounds(Region_3D* box);
