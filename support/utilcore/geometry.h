// utilcore geometry: Vector_4, Matrix_4x4 (row vectors, translation in row 3,
// combine modes 0 replace / 1 pre / 2 post) and the dynamic Matrix_NxM and
// Vector_N. See each header for the conventions.
#pragma once

#include "support/utilcore/matrix4x4.h"
#include "support/utilcore/matrix_nxm.h"
#include "support/utilcore/vector4.h"
