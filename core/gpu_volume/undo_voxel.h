// GPU voxel undo: a snapshot of the label (TAG) or grey-level (GLI) GPU
// volume at the start of an edit; at its end the device compares, compacts
// the changed voxels with a prefix scan and hands back only those as one
// payload for Undo_Save_Command (kind 3 or 4). Undo and redo write the old
// or new value of each listed voxel back on the device.
//
// Payloads (malloc'd; the caller's until Undo_Save_Command takes them):
// record 0 holds the count n in its first four bytes, then n records in
// increasing voxel index.
//
// Threads: Start/Stop on the editor's thread (GUI or edit worker); undo and
// redo from the undo ring under the undo mutex. All device work runs under
// the GPU lock, given up for 1 ms between steps. Device failures take the
// fatal path. A volume that changes size between Start and Stop drops the
// snapshot with a warning (Stop answers NULL).
#pragma once

#include <cstdint>

struct Undo_Cuda_TAG {
  std::uint32_t index;  // record 0: the count
  std::uint8_t old_label;
  std::uint8_t new_label;
  std::uint8_t unused[2];
};
static_assert(sizeof(Undo_Cuda_TAG) == 8);

struct Undo_Cuda_GLI {
  std::uint32_t index;  // record 0: the count
  float old_value;
  float new_value;
};
static_assert(sizeof(Undo_Cuda_GLI) == 12);

// 1 snapshot taken (or one already runs); 0 when the GPU volume is empty or
// its copy does not fit in device memory ("Not enough GPU memory").
int Undo_Voxel_Start_TAG();
int Undo_Voxel_Start_GLI();
// The same snapshot taken page by page (Undo_Voxel_Page voxels of the
// volume's linear order), each page copied the first time a writer declares
// a box over it with Undo_Voxel_Touch_*; Stop compares the copied pages
// only. A brush stroke then costs what it touches instead of the whole
// volume. Only for editors all of whose label (grey) writes between Start
// and Stop go through writers that declare their box: a write to a page
// nobody declared is missing from the record. Changes of bit 7 alone (the
// brush's marks) are no edit and need no declaration.
int Undo_Voxel_Start_Lazy_TAG();
int Undo_Voxel_Start_Lazy_GLI();
// [GPU lock held or not; before writing] The writer is about to change
// voxels of the GPU box lo..hi (inclusive, clamped to the volume): the pages
// under it not yet copied are copied now. Nothing when no page-wise
// snapshot runs.
void Undo_Voxel_Touch_TAG(const int lo[3], const int hi[3]);
void Undo_Voxel_Touch_GLI(const int lo[3], const int hi[3]);
// Voxels a page of the page-wise snapshot.
inline constexpr std::uint32_t Undo_Voxel_Page = 4096;
// The changes since Start, or NULL: no snapshot, empty volume, nothing
// changed, volume resized since Start, or host memory ran out.
Undo_Cuda_TAG* Undo_Voxel_Stop_TAG();
Undo_Cuda_GLI* Undo_Voxel_Stop_GLI();
// Applies a payload backwards (undo non-zero) or forwards. 1 applied; 0 for
// NULL, an empty volume, or a record outside the volume.
int Undo_Voxel_UndoRedo_TAG(std::uint8_t undo, void* payload);
int Undo_Voxel_UndoRedo_GLI(std::uint8_t undo, void* payload);

// 1 while a snapshot runs.
int Undo_Voxel_Running_TAG();
int Undo_Voxel_Running_GLI();
// Pages the running page-wise snapshot has copied (0 when none runs or the
// snapshot is whole): what it holds is that times Undo_Voxel_Page voxels.
std::uint32_t Undo_Voxel_Pages_TAG();
std::uint32_t Undo_Voxel_Pages_GLI();

// Chunk exponents of a unit (gli 0: labels, 1: grey levels), 18 at load:
// loop 0 count pass, 1 write pass, 2 download, 3 undo/redo. NULL outside.
std::uint8_t* Undo_Voxel_Exponent(int gli, int loop);
