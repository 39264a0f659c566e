// The Cleanup page's rules, apart from its widgets and OpenGL: the list of
// selected surfaces, the copy of it the pipeline reads, when the delete
// buttons act, the controller ray carried into the grid of surface
// numbers, and the delete with its undo entry.
//
// Two lists. The page's own list (`Selection`) belongs to the drawing
// thread and is changed only there. The pipeline's stages read
// `$CUDA_CLEANUP_SEL_LIST` / `$CUDA_CLEANUP_SEL_NB` under the GPU lock on
// other threads (the refresh worker's colouring, the page worker's delete),
// so those variables hold a copy of their own, replaced whole under the
// GPU lock (Publish) and never changed in place. While a delete runs, the
// copy published at its start stays: the delete removes what was selected
// when it was asked for, whatever the page does meanwhile.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/model/geometry_types.h"
#include "support/utilcore/matrix4x4.h"
#include "support/utilcore/vector4.h"

namespace sculpt_clean {

// Surface numbers on the C heap (NULL exactly when nb is 0), as the
// pipeline reads them.
struct Selection {
  std::uint32_t* list = nullptr;
  std::uint32_t nb = 0;
};

// How the list grows and shrinks: std::realloc, or a test's own.
using Resize_Fct = void* (*)(void* block, std::size_t bytes);

// Frees the list: NULL and 0.
void Clear(Selection* s);
// Removes `id` when listed (later entries move down one place), else adds
// it at the end. 1; 0 after a failed allocation, reported at level 1, with
// the list as it was.
int Toggle(Selection* s, std::uint32_t id, Resize_Fct resize);
int Toggle(Selection* s, std::uint32_t id);

// [drawing thread; takes the GPU lock named `lock`] Puts a copy of `s`
// into `$CUDA_CLEANUP_SEL_LIST` / `$CUDA_CLEANUP_SEL_NB` and frees the copy
// they held. 1 (also without the variables: no stage reads a list then);
// 0 when the copy could not be made (reported at level 1; the variables
// keep the copy they held).
int Publish(const Selection& s, const char* lock, Resize_Fct resize);
int Publish(const Selection& s, const char* lock);

// The delete buttons are enabled (drawn without TOOL_FLAT): some but not
// all surfaces selected.
bool Delete_Enabled(std::uint32_t selected, std::uint32_t surfaces);
// "Delete Un-selected" acts: as Delete_Enabled.
bool Delete_Unselected_Acts(std::uint32_t selected, std::uint32_t surfaces);
// "Delete Selected" acts: not every surface selected (none selected is
// left to the pipeline, which deletes nothing then).
bool Delete_Selected_Acts(std::uint32_t selected, std::uint32_t surfaces);

// The controller ray (room space, from `origin` to `end`) in the grid of
// surface numbers: `org` and `inc` are the work volume's origin and voxel
// size, `scene` places the volume in the room. The numbers are filed by
// the surface nodes' positions, and a node sits at its voxel's centre,
// half a voxel from the voxel's corner: the grid is shifted by that half.
// False when the volume's placement has no inverse or a voxel size is 0.
bool Ray_In_Grid(const Matrix_4x4& scene, const float (&org)[3], const float (&inc)[3], const Vector_4& origin,
                 const Vector_4& end, Point_3D* grid_origin, Point_3D* grid_dir);

// [page worker] The delete of the surfaces chosen by the published list
// and `$CUDA_CLEANUP_SEL_MODE` (dispatch CUDA_UPDATE_CLEANUP_DEL) with its
// undo entry "Cleanup: Delete \x01(<size>)". With undo off no snapshot is
// taken; a delete that changes no voxel saves nothing; a payload the ring
// refuses is freed here. 1 when an undo entry was saved.
int Delete_With_Undo();

}  // namespace sculpt_clean
