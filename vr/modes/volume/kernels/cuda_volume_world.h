// Private to vr_volume_gpu: what the volume brush's host steps read of the
// GPU volumes and the voxel list while they hold the GPU lock, and how a
// time slice checks that what it was started on is still there. Every
// time a step gives the lock up (between slices, around the colour copy)
// the update pipeline may replace the volumes or rebuild the list, so each
// slice reads them again and the loop stops at the first that differs.
#pragma once

#include <cstdint>

#include "gpu/access/access_hold.h"
#include "gpu/access/chunked_launch.h"
#include "vr/modes/sculpt/kernels/vr_edit_trace.h"
#include "vr/modes/volume/kernels/cuda_volume_edit_launch.h"

namespace volume_edit {

struct World {
  bool ok = false;  // a work volume with labels is bound
  std::uint16_t wrk_res[3] = {};
  float wrk_org[3] = {};
  float wrk_inc[3] = {};
  std::uint32_t wrk_n = 0;
  std::uint8_t* wrk_tag = nullptr;
  float* wrk_gli = nullptr;
  std::uint16_t car_res[3] = {};
  std::uint8_t* car_tag = nullptr;
  float* car_gli = nullptr;
  float* car_sav = nullptr;
  std::uint16_t roi_min[3] = {};
  std::uint8_t sampling = 1;
  std::uint32_t* flag = nullptr;
  // The voxel list.
  std::uint32_t vox_n = 0;
  std::uint32_t* voxel_id = nullptr;
  std::uint8_t* voxel_flag = nullptr;
  std::uint32_t* voxel_col = nullptr;
};

// [holding the GPU lock]
World Read(const Access_Cuda_Hold& hold);
// The same work grid (size, place, buffer).
bool Same_Grid(const World& a, const World& b);
// The same voxel list (count and buffers) and no rebuild under way.
bool Same_List(const World& a, const World& b);
// Fills the grid's and the full volume's fields of the kernels' record.
void Fill(const World& w, Volume_Edit_Args* a);
// `$CUDA_FLAG` has any of `bits`; sets them.
bool Has(const std::uint32_t* flag, std::uint32_t bits);
void Raise(std::uint32_t* flag, std::uint32_t bits);

// The step's hold of the GPU lock with its trace, and its time slices.
class Step {
 public:
  explicit Step(const char* name) : hold(name) {}
  // Lets the other GPU users in for a moment (the slices' pause).
  void Yield(const char* label);
  Access_Cuda_Hold hold;
  VR_Edit_Trace trace;
};

// A time-sliced loop whose every slice first checks, by `check`, that the
// world it was started on still holds, and launches `launch` after
// refreshing the record's pointers from it. `stopped` tells afterwards
// whether a slice found it gone.
struct Guarded {
  Volume_Edit_Args* a;
  Step* step;
  const World* start;
  bool (*check)(const World& now, const World& start);
  Chunk_Launch_Fct launch;
  bool stopped = false;
};
cudaError_t Guarded_Chunk(void* context, int first, int blocks, int threads, int count);

// Runs `g` over `count` items in slices of 2^exponent blocks; `file` and
// `line` name the caller in the fatal text.
void Run(Guarded& g, signed char* exponent, const char* sync_label, const char* chunk_label, const char* file,
         int line, int count);

// Threads per block.
int Block_Size();

}  // namespace volume_edit
