// The device save copy of the grey levels (`$CUDA_CAR_SAV`), made when it
// is first needed.
//
// Taking the copy notes only that the grey levels as they stand are the
// save copy: as long as nothing changes them, `$CUDA_CAR_GLI` is the copy,
// and a session that never edits grey levels never holds a second float
// volume (300 MB at 512 x 512 x 300). The block is made, from the grey
// levels, by the first caller of Cuda_Car_Sav_Make: every writer of the grey
// levels other than a new load, and every reader of the copy, calls it
// first under the GPU lock.
#include <atomic>

#include "core/gpu_volume/cuda_db.h"
#include "core/gpu_volume/cuda_db_internal.h"
#include "core/gpu_volume/time_slice.h"
#include "gpu/access/cuda_fatal.h"

using namespace cuda_db;

namespace {

// The grey levels as they stand are the save copy, not yet made.
// [GPU lock] written; read anywhere.
std::atomic<bool> g_noted{false};
// The block made last and its voxels: a copy made for a volume of another
// size is never read.
const float* g_made = nullptr;
std::uint64_t g_made_count = 0;

void Free_Made(float** sav) {
  if (sav == nullptr || *sav == nullptr) return;
  CUDA_DB_CHECK(cudaFree(*sav), "cudaFree[Cuda_Car_Sav]");
  *sav = nullptr;
  g_made = nullptr;
  g_made_count = 0;
}

}  // namespace

int Cuda_Car_2_Sav(std::uint16_t) {
  if (!cuda_vars::Bind()) return 0;
  cuda_vars::Volume car;
  float** sav = cuda_vars::Car_Sav();
  if (cuda_vars::Group() == nullptr || !cuda_vars::Car(&car) || sav == nullptr) return 0;
  Gpu_Hold hold("Cuda_Car_2_Sav");
  if (cuda_vars::Count(car.res) == 0 || *car.gli == nullptr) return 0;
  Free_Made(sav);
  g_noted.store(true);
  return 1;
}

int Cuda_Car_Sav_Make() {
  if (!cuda_vars::Bind()) return 0;
  cuda_vars::Volume car;
  float** sav = cuda_vars::Car_Sav();
  if (!cuda_vars::Car(&car) || sav == nullptr) return 0;
  Gpu_Hold hold("Cuda_Car_Sav_Make");
  const std::uint64_t count = cuda_vars::Count(car.res);
  if (!g_noted.load()) {
    if (*sav == nullptr) return 0;
    if (*sav != g_made || count == g_made_count) return 1;
    // A copy made before the volume changed shape no longer lines up voxel
    // for voxel, and a restore would read past its end.
    Free_Made(sav);
    return 0;
  }
  g_noted.store(false);
  Free_Made(sav);
  if (count == 0 || *car.gli == nullptr) return 0;
  if (!Cuda_Memory_Enough(count * 4, "Cuda_Car_Sav", Unit)) return 0;
  CUDA_DB_CHECK(cudaMalloc(reinterpret_cast<void**>(sav), count * 4), "cudaMalloc[Cuda_Car_Sav]");
  CUDA_DB_CHECK(cudaMemcpy(*sav, *car.gli, count * 4, cudaMemcpyDeviceToDevice), "cudaMemcpy[Cuda_Car_Sav]");
  g_made = *sav;
  g_made_count = count;
  return 1;
}

void Cuda_Car_Sav_Drop() {
  (void)cuda_vars::Bind();
  Gpu_Hold hold("Cuda_Car_Sav_Drop");
  g_noted.store(false);
  Free_Made(cuda_vars::Car_Sav());
}

bool Cuda_Car_Sav_Noted() { return g_noted.load(); }
