// meshlib: the mesh record, its readers, its measures and its drawing.
#pragma once

#include "support/meshlib/movie_draw.h"
#include "support/meshlib/movie_mesh.h"
#include "support/meshlib/movie_objs.h"
#include "support/meshlib/movie_read.h"
