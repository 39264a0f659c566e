// Host copies of the GPU volume and of the work volume, and the copies
// between them and the device arrays the GPU pipeline owns.
//
// The group node in `$CUDA_GROUP` keeps the host copies as user buffers:
// 80/85 six u16 resolutions (entries 0-2 of the label copy, 3-5 of the grey
// copy), 81/86 six floats (origin, increment), 82/87 one label byte a voxel,
// 83/88 one float a voxel. With CUDA_FLAG_SHARE_TAG the label buffers (82,
// 87 and entries 0-2 of 80/85) live on the group's parent. Host and device
// arrays share one element order; copies move flat blocks (the box copies,
// the rows of their box).
//
// Threads: [any thread]. Every part takes the GPU lock (re-entrant, so the
// pipeline may call these while it holds it) and, while Delay_Loop is set,
// gives it up for 1 ms between time slices. A device runtime failure takes
// the fatal path (Cuda_Fatal_Error: message, crash save, exit code 3). An
// upload that needs more device memory than is free is refused with
// "Not enough GPU memory" and answers 0 for that part.
//
// Missing GPU variables (no GPU module) or no group: every copy answers 0
// and changes nothing.
#pragma once

#include <cstdint>

#include "core/model/geometry_types.h"
#include "core/model/pipeline_words.h"

class Vorlan_2D;

// User-buffer ids of the host copies (priority 4).
inline constexpr std::uint32_t USER_CUDA_CAR_RES = 80;
inline constexpr std::uint32_t USER_CUDA_CAR_ORG = 81;
inline constexpr std::uint32_t USER_CUDA_CAR_TAG = 82;
inline constexpr std::uint32_t USER_CUDA_CAR_GLI = 83;
inline constexpr std::uint32_t USER_CUDA_WRK_RES = 85;
inline constexpr std::uint32_t USER_CUDA_WRK_ORG = 86;
inline constexpr std::uint32_t USER_CUDA_WRK_TAG = 87;
inline constexpr std::uint32_t USER_CUDA_WRK_GLI = 88;
inline constexpr std::uint16_t CUDA_BUFFER_PRIORITY = 4;

// Device GPU volume to host copies. Flags 0x10 grey levels, 0x20 labels,
// ORed with the low 16 bits of `$CUDA_FLAG`. Answers the OR of the parts
// done (0x10 grey, 0x80 save copy, 0x20 labels) and clears them in `$CUDA_FLAG`.
int Cuda_Car_2_Loc(std::uint16_t flags);
// Host copies to the device GPU volume: 0x10 grey, 0x20 labels, 0x40 paint
// merge of the labels (bits 2-4 from the host, the others kept). Answers
// the OR of the parts done; `$CUDA_FLAG` unchanged.
int Cuda_Loc_2_Car(std::uint16_t flags);
// As Cuda_Loc_2_Car, into the work volume.
int Cuda_Loc_2_Wrk(std::uint16_t flags);
// Device work volume to its host copies (0x10, 0x20); `$CUDA_FLAG` untouched.
int Cuda_Wrk_2_Loc(std::uint16_t flags);
// As Cuda_Car_2_Loc(0x20) and Cuda_Wrk_2_Loc(0x20) for labels that changed
// only inside the box [lo, hi] of that volume (voxel indices, inclusive):
// only the box's rows are copied when the host label copy is there at the
// volume's size (and, for the GPU volume, CUDA_FLAG_HOST_TAG says no other
// label change waits for its copy); the whole copy otherwise. The GPU
// volume's other copies due in `$CUDA_FLAG` are made as Cuda_Car_2_Loc(0)
// makes them. The box copy leaves CUDA_FLAG_HOST_TAG as it is. Answers as
// Cuda_Car_2_Loc and Cuda_Wrk_2_Loc.
int Cuda_Car_2_Loc_Box(const int lo[3], const int hi[3]);
int Cuda_Wrk_2_Loc_Box(const int lo[3], const int hi[3]);
// The same for grey levels (0x10): Cuda_Car_2_Loc(0x10) and
// Cuda_Wrk_2_Loc(0x10) over the box, CUDA_FLAG_HOST_GLI standing for
// CUDA_FLAG_HOST_TAG. The GPU volume's box also goes to the host save copy
// (`$CUDA_LOC_SAV`), as the whole copy refreshes that too.
int Cuda_Car_2_Loc_Box_GLI(const int lo[3], const int hi[3]);
int Cuda_Wrk_2_Loc_Box_GLI(const int lo[3], const int hi[3]);
// As Cuda_Loc_2_Car(flags & 0x50) for host copies that changed only inside
// the box [lo, hi] of the GPU volume: 0x10 the box's grey rows, 0x40 the
// paint merge of its label rows. A part whose host copy or device array is
// missing or of another size, or a box that is a large share of the volume,
// is uploaded whole, as Cuda_Loc_2_Car does. Answers as Cuda_Loc_2_Car.
int Cuda_Loc_2_Car_Box(std::uint16_t flags, const int lo[3], const int hi[3]);
// Device save copy of the grey levels (`$CUDA_CAR_SAV`). 1 made; 0 no group
// or empty volume (or not enough device memory).
int Cuda_Car_2_Sav(std::uint16_t flags);

// Region conversions through `$CUDA_ROI_MIN`, `$CUDA_ROI_MAX` and
// `$CUDA_ROI_SAMPLING`; results carry space tag 2. The work volume has a
// margin of one voxel: GPU voxel ROI_MIN is work voxel 1.
Region_3D Cuda_Car_2_Wrk(Region_3D region);
Region_3D Cuda_Wrk_2_Car(Region_3D region);

// Delete user buffer 80 (85) of `node` (NULL: the 2D root) and of every
// descendant, depth first, taking the GPU lock once per node.
void Cuda_Car_Reset(Vorlan_2D* node);
void Cuda_Wrk_Reset(Vorlan_2D* node);

// Looks up the sixteen `$CUDA_` variables still missing. Every copy calls it.
void Cuda_DB_Bind();

// [gui thread, start-up] Installs the copies the pixel undo calls before a
// recording and after an undo (Undo_Pixel_Car_2_Loc / Undo_Pixel_Loc_2_Car).
void Cuda_DB_Setup();

// Step exponents of the thirteen time-sliced loops (2^k units a step while
// Delay_Loop is set), adapted after each sliced run within [Delay_Min, Delay_Max].
enum Cuda_DB_Loop : int {
  CUDA_LOOP_CAR_2_LOC_GLI,
  CUDA_LOOP_CAR_2_LOC_SAV,
  CUDA_LOOP_CAR_2_LOC_TAG,
  CUDA_LOOP_LOC_2_CAR_GLI,
  CUDA_LOOP_LOC_2_CAR_TAG,
  CUDA_LOOP_LOC_2_CAR_PAINT_COPY,
  CUDA_LOOP_LOC_2_CAR_PAINT_KERNEL,
  CUDA_LOOP_LOC_2_WRK_GLI,
  CUDA_LOOP_LOC_2_WRK_TAG,
  CUDA_LOOP_LOC_2_WRK_PAINT_COPY,
  CUDA_LOOP_LOC_2_WRK_PAINT_KERNEL,
  CUDA_LOOP_WRK_2_LOC_GLI,
  CUDA_LOOP_WRK_2_LOC_TAG,
  CUDA_LOOP_COUNT
};
// [any thread] The exponent byte of a loop (shared, plain byte).
std::uint8_t* Cuda_DB_Exponent(Cuda_DB_Loop loop);
