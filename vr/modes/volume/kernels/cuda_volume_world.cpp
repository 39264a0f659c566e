/*
 * Takes snapshots of the bound volumes and the voxel list, and uses them to guard kernel launches
 * cut into slices. Run hands Guarded_Chunk to the chunked launcher; a slice takes a fresh
 * snapshot, puts it to the caller's check against the starting one, copies its pointers into the
 * kernels' record and only then launches. The first mismatch latches `stopped`, and the slices
 * after it do nothing.
 */
#include "vr/modes/volume/kernels/cuda_volume_world.h"

#include "core/gpu_volume/cuda_vars.h"
#include "core/model/pipeline_words.h"
#include "core/model/shared_word.h"
#include "gpu/access/cuda_fatal.h"
#include "platform/device/device_runtime.h"
#include "support/utilcore/util_hooks.h"
#include "vr/modes/volume/kernels/cuda_volume_timing.h"

namespace volume_edit {

World Read(const Access_Cuda_Hold& hold) {
  World w;
  const cuda_vars::Volumes v = cuda_vars::Read(hold);
  w.flag = v.flag;
  if (const std::uint32_t* nb = cuda_vars::voxel_nb.Get()) w.vox_n = Shared_Load(nb);
  w.voxel_id = cuda_vars::voxel_id.Value();
  w.voxel_flag = cuda_vars::voxel_flag.Value();
  w.voxel_col = cuda_vars::voxel_col.Value();
  // The flag and the voxel list are filled by now, so a world with `ok` false still carries them
  // while its grid fields keep their zero defaults.
  if (!v.wrk_bound || v.wrk.Tag() == nullptr) return w;
  // The count stays in 64 bits until it is checked: 0x7FFFFFFF still passes and 2^31 does not, so
  // the narrowing to 32 bits below loses nothing.
  const std::uint64_t n = cuda_vars::Count(v.wrk.res);
  // The kernels count items in 32 bits and launch at most 2^31 - 1 of them.
  if (n == 0 || n > 0x7FFFFFFFu) return w;
  for (int k = 0; k < 3; ++k) {
    w.wrk_res[k] = v.wrk.res[k];
    w.wrk_org[k] = v.wrk.org[k];
    w.wrk_inc[k] = v.wrk.inc[k];
  }
  w.wrk_n = std::uint32_t(n);
  w.wrk_tag = v.wrk.Tag();
  w.wrk_gli = v.wrk.Gli();
  if (v.car_bound) {
    for (int k = 0; k < 3; ++k) w.car_res[k] = v.car.res[k];
    w.car_tag = v.car.Tag();
    w.car_gli = v.car.Gli();
  }
  w.car_sav = cuda_vars::car_sav.Value();
  const std::uint16_t* roi_min = cuda_vars::roi_min.Value();
  for (int k = 0; k < 3; ++k) w.roi_min[k] = roi_min != nullptr ? roi_min[k] : 0;
  const std::uint8_t* sampling = cuda_vars::roi_sampling.Get();
  w.sampling = sampling != nullptr && Shared_Load(sampling) != 0 ? Shared_Load(sampling) : 1;
  w.ok = true;
  return w;
}

// Worlds that are not ok never match, not even each other. Sampling and the car and roi fields
// count too, since Fill passes them to the kernels.
bool Same_Grid(const World& a, const World& b) {
  if (!a.ok || !b.ok || a.wrk_tag != b.wrk_tag || a.wrk_gli != b.wrk_gli || a.car_tag != b.car_tag ||
      a.car_gli != b.car_gli || a.car_sav != b.car_sav || a.sampling != b.sampling)
    return false;
  for (int k = 0; k < 3; ++k)
    if (a.wrk_res[k] != b.wrk_res[k] || a.wrk_org[k] != b.wrk_org[k] || a.wrk_inc[k] != b.wrk_inc[k] ||
        a.car_res[k] != b.car_res[k] || a.roi_min[k] != b.roi_min[k])
      return false;
  return true;
}

// Only `a`'s flag is tested, and as the live word rather than a copy; Guarded_Chunk passes the
// fresh world as `a`.
bool Same_List(const World& a, const World& b) {
  return a.vox_n == b.vox_n && a.voxel_id == b.voxel_id && a.voxel_flag == b.voxel_flag &&
         a.voxel_col == b.voxel_col && !Has(a.flag, CUDA_FLAG_NEW_VOXELS.bits);
}

void Fill(const World& w, Volume_Edit_Args* a) {
  VR_Edit_Args& v = a->v;
  for (int k = 0; k < 3; ++k) {
    v.wrk_res[k] = w.wrk_res[k];
    v.wrk_org[k] = w.wrk_org[k];
    v.inc[k] = w.wrk_inc[k];
    v.car_res[k] = w.car_res[k];
    v.roi_min[k] = w.roi_min[k];
  }
  v.sampling = w.sampling;
  v.wrk_tag = w.wrk_tag;
  v.wrk_gli = w.wrk_gli;
  v.car_tag = w.car_tag;
  v.car_gli = w.car_gli;
  v.car_sav = w.car_sav;
  a->wrk_n = w.wrk_n;
  a->vox_n = w.vox_n;
  a->voxel_id = w.voxel_id;
  a->voxel_flag = w.voxel_flag;
  a->live = w.voxel_col;
}

bool Has(const std::uint32_t* flag, std::uint32_t bits) {
  return flag != nullptr && (Shared_Load(flag) & bits) != 0;
}

void Raise(std::uint32_t* flag, std::uint32_t bits) {
  if (flag != nullptr) (void)Shared_Set_Bits(flag, bits);
}

void Step::Yield(const char* label) {
  if (void (*pause)() = Volume_Edit_Pause(); pause != nullptr) {
    hold.Pause_With(label, pause);
  } else {
    hold.Pause(label);
  }
  trace.Reset();
}

cudaError_t Guarded_Chunk(void* context, int first, int blocks, int threads, int count) {
  auto& g = *static_cast<Guarded*>(context);
  // Answers success, so giving up does not reach the launcher as a CUDA error.
  if (g.stopped) return cudaSuccess;
  const World now = Read(g.step->hold);
  if (!g.check(now, *g.start)) {
    g.stopped = true;
    return cudaSuccess;
  }
  Fill(now, g.a);
  return g.launch(g.a, first, blocks, threads, count);
}

// Nothing is returned, so the caller learns of an early stop from `g.stopped`. It is not cleared
// here: a record used for a second loop must have it reset first.
void Run(Guarded& g, signed char* exponent, const char* sync_label, const char* chunk_label, const char* file,
         int line, int count) {
  Chunked_Step s{exponent, Guarded_Chunk, &g, sync_label, chunk_label, file, line,
                 Volume_Edit_Clock(), Volume_Edit_Pause()};
  s.threads = Block_Size();
  (void)Cuda_Launch_Chunked(s, count);
}

int Block_Size() { return Cuda_Thread_Block == 0 ? 64 : Cuda_Thread_Block; }

}  // namespace volume_edit
