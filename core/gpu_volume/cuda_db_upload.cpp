// Host copies to the device volumes: grey levels, labels and the paint
// merge of the labels.
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/gpu_volume/cuda_db.h"
#include "core/gpu_volume/cuda_db_internal.h"
#include "core/gpu_volume/cuda_db_steps.h"
#include "core/gpu_volume/gpu_volume_texts.h"
#include "core/gpu_volume/kernels/volume_launch.h"
#include "core/gpu_volume/time_slice.h"
#include "core/model/data_buffer.h"
#include "core/model/tree_2d.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/util_hooks.h"

using namespace cuda_db;

namespace {

struct Upload_Side {
  std::uint32_t id_res, id_org, id_tag, id_gli;
  bool car;
  // Grey part.
  const char *gli_part, *gli_yield, *gli_copy, *free_gli, *free_tag, *malloc_gli, *memcpy_gli;
  Cuda_DB_Loop gli_loop;
  // Label part.
  const char *tag_part, *tag_yield, *tag_copy, *malloc_tag, *memset_tag;
  Cuda_DB_Loop tag_loop;
  // Paint merge.
  const char *paint_part, *paint_yield, *paint_copy, *paint_kernel;
  Cuda_DB_Loop paint_copy_loop, paint_kernel_loop;
};

constexpr Upload_Side Car_Side{
    USER_CUDA_CAR_RES, USER_CUDA_CAR_ORG, USER_CUDA_CAR_TAG, USER_CUDA_CAR_GLI, true,
    "Cuda_Loc_2_Car_GLI", "Cuda_Loc_2_Car_GLI (mem1)", "Cuda_Loc_2_Car_GLI (copy GLI)", "cudaFree[Cuda_Car_GLI]",
    "cudaFree[Cuda_Car_TAG]", "cudaMalloc[Cuda_Car_GLI]", "cudaMemcpy[Cuda_Car_GLI]", CUDA_LOOP_LOC_2_CAR_GLI,
    "Cuda_Loc_2_Car_TAG", "Cuda_Loc_2_Car_TAG (mem1)", "Cuda_Loc_2_Car_TAG (cpy)", "cudaMalloc[Cuda_Car_TAG]",
    "cudaMemset[Cuda_Car_TAG]", CUDA_LOOP_LOC_2_CAR_TAG,
    "Cuda_Loc_2_Car_Paint", "Cuda_Loc_2_Car_Paint (mem1)", "Cuda_Loc_2_Car_Paint (mom_tag)",
    "Cuda_Loc_2_Car_Paint (Car_TAG)", CUDA_LOOP_LOC_2_CAR_PAINT_COPY, CUDA_LOOP_LOC_2_CAR_PAINT_KERNEL};

// The work side: a new label array is not cleared (the label part
// overwrites it whole), and its paint merge has no allocation yield.
constexpr Upload_Side Wrk_Side{
    USER_CUDA_WRK_RES, USER_CUDA_WRK_ORG, USER_CUDA_WRK_TAG, USER_CUDA_WRK_GLI, false,
    "Cuda_Loc_2_Wrk_GLI", "Cuda_Loc_2_Wrk_GLI (1)", "Cuda_Loc_2_Wrk_GLI (cpy)", "cudaFree[Cuda_Wrk_GLI]",
    "cudaFree[Cuda_Wrk_TAG]", "cudaMalloc[Cuda_Wrk_GLI]", "cudaMemcpy[Cuda_Loc_GLI]", CUDA_LOOP_LOC_2_WRK_GLI,
    "Cuda_Loc_2_Wrk_TAG", "Cuda_Loc_2_Wrk_TAG (1)", "Cuda_Loc_2_Wrk_TAG (cpy)", "cudaMalloc[Cuda_Wrk_TAG]",
    nullptr, CUDA_LOOP_LOC_2_WRK_TAG,
    "Cuda_Loc_2_Wrk_Paint", nullptr, "Cuda_Loc_2_Wrk_Paint (mom_tag)", "Cuda_Loc_2_Wrk_Paint (Car_TAG)",
    CUDA_LOOP_LOC_2_WRK_PAINT_COPY, CUDA_LOOP_LOC_2_WRK_PAINT_KERNEL};

bool Same(float a, float b) { return a == b; }  // a NaN is never the same

void Free_Device(void** slot, const char* label) {
  if (*slot == nullptr) return;
  CUDA_DB_CHECK(cudaFree(*slot), label);
  *slot = nullptr;
}

int Upload_GLI(Vorlan_2D* node, const cuda_vars::Volume& vol, const Upload_Side& side) {
  const double t0 = Cuda_Slice_Now();
  Gpu_Hold hold(side.gli_part);
  auto* res = static_cast<std::uint16_t*>(Data_Of(Buffer_Get(node, side.id_res, side.gli_part), 12));
  if (res == nullptr) return 0;
  const std::uint64_t count = cuda_vars::Count(res + 3);
  auto* org = static_cast<float*>(Data_Of(Buffer_Get(node, side.id_org, side.gli_part), 24));
  const void* data = Data_Of(Buffer_Get(node, side.id_gli, side.gli_part), count * 4);
  if (count == 0 || org == nullptr || data == nullptr) return 0;
  bool moved = std::memcmp(res + 3, vol.res, 6) != 0;
  for (int a = 0; a < 3; ++a) moved = moved || !Same(org[a], vol.org[a]) || !Same(org[3 + a], vol.inc[a]);
  if (side.car) {
    // The save copy keeps the grey levels these replace; one of another
    // grid would not line up with them.
    if (moved) {
      Cuda_Car_Sav_Drop();
    } else {
      (void)Cuda_Car_Sav_Make();
    }
  }
  if (moved) {
    std::memcpy(vol.res, res + 3, 6);
    std::memcpy(vol.org, org, 12);
    std::memcpy(vol.inc, org + 3, 12);
    // The label array no longer fits the volume either.
    Free_Device(reinterpret_cast<void**>(vol.gli), side.free_gli);
    Free_Device(reinterpret_cast<void**>(vol.tag), side.free_tag);
  }
  if (*vol.gli == nullptr) {
    if (!Cuda_Memory_Enough(count * 4, side.gli_part, Unit)) return 0;
    CUDA_DB_CHECK(cudaMalloc(reinterpret_cast<void**>(vol.gli), count * 4), side.malloc_gli);
  }
  Cuda_Slice_Yield(hold, side.gli_yield, t0);
  Sliced_Copy(hold, *vol.gli, data, count, 4, cudaMemcpyHostToDevice, side.gli_loop, side.gli_copy, side.memcpy_gli,
              __LINE__);
  Cuda_Slice_Trace_Total(side.gli_part, t0);
  return 0x10;
}

// [GPU lock held] Makes the device label array fit the label copy of
// `node`; answers its voxel count and data, or 0 when there is nothing to
// upload or no room on the device.
std::uint64_t Prepare_TAG(Vorlan_2D* node, const cuda_vars::Volume& vol, const Upload_Side& side, const char* part,
                          const void** data) {
  auto* res = static_cast<std::uint16_t*>(Data_Of(Buffer_Get(node, side.id_res, part), 12));
  if (res == nullptr) return 0;
  const std::uint64_t count = cuda_vars::Count(res);
  *data = Data_Of(Buffer_Get(node, side.id_tag, part), count);
  if (count == 0 || *data == nullptr) return 0;
  if (std::memcmp(res, vol.res, 6) == 0 && *vol.tag != nullptr) return count;
  if (std::memcmp(res, vol.res, 6) != 0) {
    std::memcpy(vol.res, res, 6);
    Free_Device(reinterpret_cast<void**>(vol.tag), side.free_tag);
    // A grey array of the old size must not be read with the new one.
    Free_Device(reinterpret_cast<void**>(vol.gli), side.free_gli);
  }
  if (!Cuda_Memory_Enough(count, part, Unit)) return 0;
  CUDA_DB_CHECK(cudaMalloc(reinterpret_cast<void**>(vol.tag), count), side.malloc_tag);
  if (side.memset_tag != nullptr) CUDA_DB_CHECK(cudaMemset(*vol.tag, 0, count), side.memset_tag);
  return count;
}

int Upload_TAG(Vorlan_2D* node, const cuda_vars::Volume& vol, const Upload_Side& side) {
  const double t0 = Cuda_Slice_Now();
  Gpu_Hold hold(side.tag_part);
  const void* data = nullptr;
  const std::uint64_t count = Prepare_TAG(node, vol, side, side.tag_part, &data);
  if (count == 0) return 0;
  Cuda_Slice_Yield(hold, side.tag_yield, t0);
  Sliced_Copy(hold, *vol.tag, data, count, 1, cudaMemcpyHostToDevice, side.tag_loop, side.tag_copy,
              "cudaMemcpy[Cuda_Loc_TAG]", __LINE__);
  Cuda_Slice_Trace_Total(side.tag_part, t0);
  return 0x20;
}

int Upload_Paint(Vorlan_2D* node, const cuda_vars::Volume& vol, const Upload_Side& side) {
  const double t0 = Cuda_Slice_Now();
  Gpu_Hold hold(side.paint_part);
  const void* data = nullptr;
  const std::uint64_t count = Prepare_TAG(node, vol, side, side.paint_part, &data);
  if (count == 0) return 0;
  if (count > static_cast<std::uint64_t>(INT_MAX)) {
    Error_Fct(hwnd, Level_Warning, gpu_volume_texts::Not_Enough_GPU_Memory_Voxels, side.paint_part,
              static_cast<unsigned long long>(count));
    return 0;
  }
  if (side.paint_yield != nullptr) Cuda_Slice_Yield(hold, side.paint_yield, t0);
  if (!Cuda_Memory_Enough(count, "mom_tag", Unit)) return 0;
  std::uint8_t* mom_tag = nullptr;
  CUDA_DB_CHECK(cudaMalloc(reinterpret_cast<void**>(&mom_tag), count), "cudaMalloc[mom_tag]");
  Sliced_Copy(hold, mom_tag, data, count, 1, cudaMemcpyHostToDevice, side.paint_copy_loop, side.paint_copy,
              "cudaMemcpy[mom_tag]", __LINE__);
  const int threads = Cuda_Thread_Block == 0 ? 64 : Cuda_Thread_Block;
  const std::uint64_t blocks = (count + threads - 1) / threads;
  std::uint8_t* target = *vol.tag;
  const Slice_Loop kernel{Cuda_DB_Exponent(side.paint_kernel_loop), side.paint_kernel,
                          "cudaDeviceSynchronize[Cuda_Loc_2_Car]", Unit, __LINE__,
                          "cudaDeviceSynchronize[Cuda_Loc_2_Car]"};
  (void)Cuda_Slice_Run(hold, kernel, blocks, [&](std::uint64_t first, std::uint64_t n) {
    // A launch that cannot be configured is skipped; the wait after it runs.
    (void)Cuda_Loc_2_Car_Launch(static_cast<int>(first), static_cast<int>(n), threads, static_cast<int>(count),
                                mom_tag, target);
    return cudaSuccess;
  });
  CUDA_DB_CHECK(cudaFree(mom_tag), "cudaFree[mom_tag]");
  Cuda_Slice_Trace_Total(side.paint_part, t0);
  return 0x40;
}

int Upload(std::uint16_t flags, const Upload_Side& side) {
  if (!cuda_vars::Bind()) return 0;
  Vorlan_2D* group = cuda_vars::Group();
  cuda_vars::Volume vol;
  const bool bound = side.car ? cuda_vars::Car(&vol) : cuda_vars::Wrk(&vol);
  if (group == nullptr || !bound) return 0;
  int result = 0;
  if ((flags & 0x10) != 0) result = Upload_GLI(group, vol, side);
  Vorlan_2D* labels = Label_Node(group);
  if ((flags & 0x20) != 0 && labels != nullptr) result |= Upload_TAG(labels, vol, side);
  if ((flags & 0x40) != 0 && labels != nullptr) result |= Upload_Paint(labels, vol, side);
  return result;
}

// The rows of box [lo, hi] (voxel indices, inclusive, cut to the volume) of
// the GPU volume's host grey copy (`grey`) or labels (paint merge: bits 2-4
// from the host, the others kept) to the device: 0x10 or 0x40 (also for a
// box outside the volume). -1 when the host copy or the device array is
// missing or of another size, or the box is a large share of the volume:
// the caller uploads the whole volume instead.
int Upload_Box(Vorlan_2D* node, const cuda_vars::Volume& vol, bool grey, const int lo[3], const int hi[3]) {
  const char* name = grey ? "Cuda_Loc_2_Car_GLI (box)" : "Cuda_Loc_2_Car_Paint (box)";
  const double t0 = Cuda_Slice_Now();
  if (node == nullptr) return -1;
  Gpu_Hold hold(name);
  const auto* res = static_cast<const std::uint16_t*>(Data_Of(Buffer_Get(node, USER_CUDA_CAR_RES, name), 12));
  const std::uint64_t count = cuda_vars::Count(vol.res);
  if (res == nullptr || count == 0 || std::memcmp(res + (grey ? 3 : 0), vol.res, 6) != 0) return -1;
  const std::uint32_t size = grey ? 4 : 1;
  auto* host = static_cast<unsigned char*>(
      Data_Of(Buffer_Get(node, grey ? USER_CUDA_CAR_GLI : USER_CUDA_CAR_TAG, name), count * size));
  auto* device = grey ? reinterpret_cast<unsigned char*>(*vol.gli) : *vol.tag;
  if (host == nullptr || device == nullptr) return -1;
  // As the whole upload: the save copy keeps the grey levels these replace.
  if (grey) (void)Cuda_Car_Sav_Make();
  int a0[3], a1[3];
  std::uint64_t box = 1;
  for (int a = 0; a < 3; ++a) {
    a0[a] = lo[a] < 0 ? 0 : lo[a];
    a1[a] = hi[a] > vol.res[a] - 1 ? vol.res[a] - 1 : hi[a];
    if (a1[a] < a0[a]) return grey ? 0x10 : 0x40;
    box *= std::uint64_t(a1[a] - a0[a] + 1);
  }
  // Past a quarter of the volume the whole upload, cut in time slices, is
  // as quick and gives the lock up between its slices.
  if (box > count / 4) return -1;
  const std::uint64_t nx = vol.res[0], nxy = nx * vol.res[1];
  const std::uint64_t width = std::uint64_t(a1[0] - a0[0] + 1);
  std::vector<std::uint8_t> row(grey ? 0 : width);
  for (int z = a0[2]; z <= a1[2]; ++z) {
    for (int y = a0[1]; y <= a1[1]; ++y) {
      const std::uint64_t at = (z * nxy + y * nx + std::uint64_t(a0[0])) * size;
      if (grey) {
        CUDA_DB_CHECK(cudaMemcpy(device + at, host + at, width * 4, cudaMemcpyHostToDevice), "cudaMemcpy[Cuda_Car_GLI]");
        continue;
      }
      // The merge of Cuda_Loc_2_Car_Launch, row by row on the host.
      CUDA_DB_CHECK(cudaMemcpy(row.data(), device + at, width, cudaMemcpyDeviceToHost), "cudaMemcpy[mom_tag]");
      for (std::uint64_t i = 0; i < width; ++i)
        row[i] = std::uint8_t((row[i] & ~Cuda_Paint_Bits) | (host[at + i] & Cuda_Paint_Bits));
      CUDA_DB_CHECK(cudaMemcpy(device + at, row.data(), width, cudaMemcpyHostToDevice), "cudaMemcpy[Cuda_Car_TAG]");
    }
  }
  Cuda_Slice_Trace_Total(name, t0);
  return grey ? 0x10 : 0x40;
}

}  // namespace

int Cuda_Loc_2_Car(std::uint16_t flags) { return Upload(flags, Car_Side); }

int Cuda_Loc_2_Car_Box(std::uint16_t flags, const int lo[3], const int hi[3]) {
  if (!cuda_vars::Bind()) return 0;
  Vorlan_2D* group = cuda_vars::Group();
  cuda_vars::Volume car;
  if (group == nullptr || !cuda_vars::Car(&car)) return 0;
  int result = 0;
  if ((flags & 0x10) != 0) {
    const int box = Upload_Box(group, car, true, lo, hi);
    result |= box >= 0 ? box : Upload_GLI(group, car, Car_Side);
  }
  Vorlan_2D* labels = Label_Node(group);
  if ((flags & 0x40) != 0 && labels != nullptr) {
    const int box = Upload_Box(labels, car, false, lo, hi);
    result |= box >= 0 ? box : Upload_Paint(labels, car, Car_Side);
  }
  return result;
}

int Cuda_Loc_2_Wrk(std::uint16_t flags) { return Upload(flags, Wrk_Side); }
