#include "core/gpu_volume/host_edit_upload.h"

#include <cstddef>
#include <new>
#include <vector>

#include "core/gpu_volume/cuda_db.h"
#include "core/gpu_volume/cuda_db_internal.h"
#include "core/gpu_volume/cuda_vars.h"
#include "core/gpu_volume/kernels/volume_launch.h"
#include "core/gpu_volume/unsaved_mark.h"
#include "core/model/undo_pixel.h"
#include "core/model/undo_ring.h"
#include "support/utilcore/memory_error.h"

static_assert(Cuda_Host_Label_Bits == Cuda_Paint_Bits, "a 2D writer owns the bits the paint merge takes");

namespace {

constexpr char Part[] = "Cuda_Host_Edit_Upload";

// A host copy: its node's buffer `id` of `count` elements of T, the count
// read from the resolution entries `first` .. `first` + 2 of buffer 80.
template <typename T>
T* Host_Copy(Vorlan_2D* node, std::uint32_t id, int first, std::size_t* count) {
  const auto* res =
      static_cast<const std::uint16_t*>(cuda_db::Data_Of(cuda_db::Buffer_Get(node, USER_CUDA_CAR_RES, Part), 12));
  *count = res != nullptr ? std::size_t(cuda_vars::Count(res + first)) : 0;
  if (*count == 0) return nullptr;
  return static_cast<T*>(cuda_db::Data_Of(cuda_db::Buffer_Get(node, id, Part), *count * sizeof(T)));
}

// The GPU volume's array as it is now, for the comparison with the host
// copy; false when the array is missing, of another size than the host
// copy, or no memory is left. The device pointer and size are read under the
// GPU lock: a stage may replace the array until then. The memory is asked
// for first, as its failure is a message box.
template <typename T>
bool Device_Copy(T** cuda_vars::Volume::*slot, std::size_t n, const char* source, std::vector<T>* out) {
  try {
    out->resize(n);
  } catch (const std::bad_alloc&) {
    Error_Memory(Memory_Call::Calloc, __LINE__, source, "mom", (long long)n, (long long)sizeof(T));
    return false;
  }
  cuda_db::Gpu_Hold hold(Part);
  const cuda_vars::Volumes now = cuda_vars::Read(hold);
  if (!now.car_bound || now.car.*slot == nullptr || *(now.car.*slot) == nullptr ||
      cuda_vars::Count(now.car.res) != n)
    return false;
  CUDA_DB_CHECK(cudaMemcpy(out->data(), *(now.car.*slot), n * sizeof(T), cudaMemcpyDeviceToHost), "cudaMemcpy[mom]");
  return true;
}

}  // namespace

int Cuda_Host_Labels_Upload(bool changed, const char* source) {
  std::size_t n = 0;
  std::uint8_t* host = Host_Copy<std::uint8_t>(cuda_db::Label_Node(cuda_vars::Group()), USER_CUDA_CAR_TAG, 0, &n);
  if (host == nullptr) return 0;
  if (Undo_Test() != 0) {
    std::vector<std::uint8_t> mom;
    if (!Device_Copy(&cuda_vars::Volume::tag, n, source, &mom)) return 0;
    // The records own these bits only: an undo writing the whole byte would
    // clear the stages' bits in the host copy, which the paint merge never
    // gives back.
    Undo_Pixel_Mask_TAG(Cuda_Host_Label_Bits);
    for (std::size_t i = 0; i < n; ++i) {
      const auto was = std::uint8_t(mom[i] & Cuda_Host_Label_Bits), now = std::uint8_t(host[i] & Cuda_Host_Label_Bits);
      if (was != now && Undo_Pixel_Record_TAG(&host[i], was, now) == 0) return 0;
    }
  }
  if ((Cuda_Loc_2_Car(CUDA_FLAG_PAINT) & CUDA_FLAG_PAINT) != 0 && changed) Cuda_Unsaved_Raise(CUDA_FLAG_UNSAVED_TAG);
  return 1;
}

int Cuda_Host_Grey_Upload(bool changed, const char* source) {
  std::size_t n = 0;
  float* host = Host_Copy<float>(cuda_vars::Group(), USER_CUDA_CAR_GLI, 3, &n);
  if (host == nullptr) return 0;
  if (Undo_Test() != 0) {
    std::vector<float> mom;
    if (!Device_Copy(&cuda_vars::Volume::gli, n, source, &mom)) return 0;
    for (std::size_t i = 0; i < n; ++i) {
      // A NaN on either side counts as a change.
      if (host[i] == mom[i]) continue;
      if (Undo_Pixel_Record_GLI(32, &host[i], &mom[i], &host[i]) == 0) return 0;
    }
  }
  if ((Cuda_Loc_2_Car(CUDA_FLAG_HOST_GLI) & CUDA_FLAG_HOST_GLI) != 0 && changed)
    Cuda_Unsaved_Raise(CUDA_FLAG_UNSAVED_GLI);
  return 1;
}
