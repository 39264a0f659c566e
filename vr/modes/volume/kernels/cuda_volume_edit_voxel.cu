// The volume brush's edits of the marked work voxels and of the
// full-resolution block each stands for (the headset brush's per-block
// rules: Fill_TAG, Fill_GLI, Restore_GLI).
//
// Labels: painting sets the mode's edit bit (clearing the other two edit
// bits first) and counts s³ when the voxel visibly changes (bit 0x10 over
// a voxel with 0x01, 0x04 or 0x08; bit 0x04 over one without 0x01 or with
// 0x10); erasing clears the bit and counts 1 where it was set. The block
// gets the rule whether or not the work voxel changed, so a work volume
// sampled from a block that disagrees is made to agree.
//
// Grey levels: the work grey level moves by the step unclamped, the block
// by the step held to the data's range; restoring moves the block toward
// the saved grey levels by at most the step, never past them. Every marked
// voxel counts s³.
//
// Lock-step: one loop over the block's threads; each thread owns its work
// voxel and its full-resolution block (the blocks of distinct work voxels
// do not meet). The count is summed per thread (per block on the CPU
// device, where the loop runs the block's threads) and added once.
#include "platform/device/device_kernel.h"
#include "vr/modes/sculpt/kernels/cuda_vr_edit_car.h"
#include "vr/modes/volume/kernels/cuda_volume_edit_launch.h"

namespace {

constexpr std::uint8_t kEditDelete = 0x10;
// The state bits a delete hides (object, fill, project) and those a fill
// needs to show (threshold, not deleted).
constexpr std::uint8_t kDeleteShows = 0x0D;
constexpr std::uint8_t kFillSees = 0x11;

__device__ __forceinline__ unsigned Cube(std::int32_t s) { return unsigned(s) * unsigned(s) * unsigned(s); }

__device__ __forceinline__ bool Marked(const Volume_Edit_Args& a, unsigned i, std::int32_t w[3], std::size_t* k) {
  if (i >= a.v.n) return false;
  vr_edit::Box_Voxel(a.v, i, w);
  *k = vr_edit::Wrk_Index(a.v, w);
  return (a.v.wrk_tag[*k] & Volume_Brush_Mark) != 0;
}

template <class Rule>
__device__ __forceinline__ void Each_Block_Voxel(const Volume_Edit_Args& a, const std::int32_t w[3], const Rule& rule) {
  vr_edit::Car_Block b;
  if (vr_edit::Block_Of(a.v, w, &b)) vr_edit::Each_Car_Voxel(a.v, b, rule);
}

__device__ __forceinline__ unsigned Edit_Tag(const Volume_Edit_Args& a, const std::int32_t w[3], std::size_t k) {
  const std::uint8_t t = a.v.wrk_tag[k];
  const std::uint8_t bit = a.v.bit;
  unsigned changed = 0;
  if (a.v.value > 0) {
    if ((t & bit) == 0) {
      const bool shows = bit == kEditDelete ? (t & kDeleteShows) != 0 : (t & kFillSees) != 1;
      if (shows) changed = Cube(a.v.sampling);
      a.v.wrk_tag[k] = vr_edit::Tag_Rule(t, bit, a.v.value);
    }
  } else if ((t & bit) != 0) {
    changed = 1;
    a.v.wrk_tag[k] = vr_edit::Tag_Rule(t, bit, a.v.value);
  }
  Each_Block_Voxel(a, w, vr_edit::Fill_TAG{&a.v});
  return changed;
}

}  // namespace

__global__ void Vol_Edit_TAG(unsigned first_block, Volume_Edit_Args a) {
  VORLAN_LOCKSTEP();
  const unsigned base = (first_block + blockIdx.x) * blockDim.x;
  unsigned changed = 0;
  VORLAN_EACH_THREAD(t) {
    std::int32_t w[3];
    std::size_t k = 0;
    if (Marked(a, base + t, w, &k)) changed += Edit_Tag(a, w, k);
  }
  if (changed != 0) (void)atomicAdd(a.count, changed);
}

__global__ void Vol__Edit_GLI(unsigned first_block, Volume_Edit_Args a) {
  VORLAN_LOCKSTEP();
  const unsigned base = (first_block + blockIdx.x) * blockDim.x;
  unsigned changed = 0;
  VORLAN_EACH_THREAD(t) {
    std::int32_t w[3];
    std::size_t k = 0;
    if (Marked(a, base + t, w, &k)) {
      a.v.wrk_gli[k] += a.v.amount;
      changed += Cube(a.v.sampling);
      Each_Block_Voxel(a, w, vr_edit::Fill_GLI{&a.v, a.v.amount});
    }
  }
  if (changed != 0) (void)atomicAdd(a.count, changed);
}

__global__ void Vol__Restore_GLI(unsigned first_block, Volume_Edit_Args a) {
  VORLAN_LOCKSTEP();
  const unsigned base = (first_block + blockIdx.x) * blockDim.x;
  unsigned changed = 0;
  VORLAN_EACH_THREAD(t) {
    std::int32_t w[3];
    std::size_t k = 0;
    if (Marked(a, base + t, w, &k)) {
      changed += Cube(a.v.sampling);
      Each_Block_Voxel(a, w, vr_edit::Restore_GLI{&a.v});
    }
  }
  if (changed != 0) (void)atomicAdd(a.count, changed);
}

cudaError_t Vol_Edit_TAG_Launch(void* context, int first_block, int blocks, int threads, int /*count*/) {
  const Volume_Edit_Args& a = *static_cast<const Volume_Edit_Args*>(context);
  VORLAN_LAUNCH(blocks, threads, 0, 0, Vol_Edit_TAG)(static_cast<unsigned>(first_block), a);
  return cudaGetLastError();
}

cudaError_t Vol_Edit_GLI_Launch(void* context, int first_block, int blocks, int threads, int /*count*/) {
  const Volume_Edit_Args& a = *static_cast<const Volume_Edit_Args*>(context);
  VORLAN_LAUNCH(blocks, threads, 0, 0, Vol__Edit_GLI)(static_cast<unsigned>(first_block), a);
  return cudaGetLastError();
}

cudaError_t Vol_Restore_GLI_Launch(void* context, int first_block, int blocks, int threads, int /*count*/) {
  const Volume_Edit_Args& a = *static_cast<const Volume_Edit_Args*>(context);
  VORLAN_LAUNCH(blocks, threads, 0, 0, Vol__Restore_GLI)(static_cast<unsigned>(first_block), a);
  return cudaGetLastError();
}
