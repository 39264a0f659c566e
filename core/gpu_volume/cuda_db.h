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
// Cuda_Wrk_2_Loc_Box copies the box only while the work label copy is
// current; otherwise it leaves the whole copy due (Cuda_Wrk_2_Loc_Later)
// and answers 0.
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


// Host copies made when first asked for. The device volumes of a 512 x 512
// x 300 series have 1 GB of host copies, which nothing reads while a series
// opens: the 2D views of the GPU volume ask (Cuda_Car_2_Loc through the
// `$CUDA_FLAG` bits), the save asks, the undo asks, and the load stage asks
// for all of them when another group takes the device (Cuda_Host_Settle).
//
// The device GPU volume was rebuilt: its host copies are due
// (CUDA_FLAG_HOST_GLI and CUDA_FLAG_HOST_TAG in `$CUDA_FLAG`). Host copies
// of another size go at once, as a copy would drop them (with the pixel
// undo's records, which point into them). 1, or 0 without a group or GPU
// variables.
int Cuda_Car_2_Loc_Later();
// The device work volume changed: its host copies (0x10 grey levels, 0x20
// labels) are due.
void Cuda_Wrk_2_Loc_Later(std::uint16_t flags);
// Makes the work volume's host copies that are due, as Cuda_Wrk_2_Loc.
int Cuda_Wrk_2_Loc_Due();
// Makes every host copy that is due, of both volumes: Cuda_Car_2_Loc(0) and
// Cuda_Wrk_2_Loc_Due(); answers the OR of what they did.
int Cuda_Host_Settle();
// [under the dispatch] Names the group whose volumes the device now holds
// (NULL: none named). Every copy from the device to the host copies goes
// to that group while it is in the 2D tree (to none once it left the tree),
// whatever `$CUDA_GROUP` says meanwhile; with none named, to `$CUDA_GROUP`.
void Cuda_Host_Owner_Set(Vorlan_2D* group);
// [thread keeping the 2D tree stable] The group the device's volumes belong
// to by that rule: the named one while the tree holds it (NULL once it
// left), else `$CUDA_GROUP`.
Vorlan_2D* Cuda_Host_Owner_Get();
// [gui thread, inside the 2D tree's rebuild] The rebuild followed the GPU
// volume's group to `group`, a node of the new tree. When the named group
// left the tree with the old nodes and `group` is made of the very frames it
// was made of (Group_Frames_Of), the device's volumes are `group`'s: it
// takes their host copies from now on, made again from the device when
// first asked for (the old node took its copies with it), whether or not a
// load stage runs after the rebuild. Otherwise nothing changes: the load
// stage reads the group anew. Takes the owner's leaf lock only.
void Cuda_Host_Owner_Follow(Vorlan_2D* group);
// [thread keeping the 2D tree stable] Whether the group a load named as the
// owner of the device's volumes left the 2D tree and no node took them over:
// a rebuild made it again of other frames ("read: offset" on one of its
// slices) or took its files. The device's volumes are then nobody's (no
// save, slice window or 2D brush has them) until a load stage reads a group.
[[nodiscard]] bool Cuda_Host_Owner_Lost();

// The host save copy of the grey levels (`$CUDA_LOC_SAV`, the grey levels as
// the last grey download gave them). After a download it is the host grey
// copy itself (buffer 83) and `$CUDA_LOC_SAV` is NULL: Cuda_Loc_Sav_Is_Grey.
// Before the host grey copy is written (a 2D grey edit, its pixel undo) the
// save copy gets a block of its own: Cuda_Loc_Sav_Keep, 1 when it made it,
// 0 when there was nothing to keep. Cuda_Loc_Sav_Free drops the save copy
// (the saved-set reader, before it reads new grey levels).
int Cuda_Loc_Sav_Keep();
bool Cuda_Loc_Sav_Is_Grey();
void Cuda_Loc_Sav_Free();

// The device save copy of the grey levels (`$CUDA_CAR_SAV`), the source of
// the brushes' restore (cuda_car_sav.cpp). Cuda_Car_2_Sav takes the copy:
// it notes that the grey levels as they stand are the save copy, freeing a
// copy made before, and makes no block (1; 0 no group or empty volume,
// nothing changed). The block is made by Cuda_Car_Sav_Make, which every
// writer of the device grey levels (other than a new load, which takes the
// copy again after) and every reader of `$CUDA_CAR_SAV` calls first: 1 when
// `$CUDA_CAR_SAV` then holds the save copy; 0 when there is none (never
// taken, dropped, no room on the device, or a copy of a volume of another
// size, which it frees). Cuda_Car_Sav_Drop forgets the copy (frees the
// block). Cuda_Car_Sav_Noted: the copy is taken and not yet made.
// [any thread] each takes the GPU lock (callers may hold it).
int Cuda_Car_2_Sav(std::uint16_t flags);
int Cuda_Car_Sav_Make();
void Cuda_Car_Sav_Drop();
bool Cuda_Car_Sav_Noted();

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
// recording, after an undo (Undo_Pixel_Car_2_Loc / Undo_Pixel_Loc_2_Car) and
// before an undo writes grey levels (Undo_Pixel_Grey_Write).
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
