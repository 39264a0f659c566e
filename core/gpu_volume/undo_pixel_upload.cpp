// The GPU volume brought up to date after an undo or redo of pixel records.
//
// The 2D brush records the changes it made in the GPU volume's host copies
// (labels on the label node, grey levels on the group): when every record of
// the payload points there, only the box of their voxels is uploaded, and
// the ring is told that box, so that the pipeline's catch-up redoes the work
// volume, the surface and its colours there only, as after a stroke. Records
// pointing anywhere else (the planes of other frames), a host copy of
// another size than the device volume, or an empty payload: the whole
// upload, as before the box was known. A payload with a record in the host
// copy changed the GPU volume: once uploaded, it is unsaved work, as the
// stroke it takes back or gives again was.
#include <cstdint>
#include <cstring>

#include "core/gpu_volume/cuda_db.h"
#include "core/gpu_volume/cuda_db_internal.h"
#include "core/gpu_volume/cuda_vars.h"
#include "core/gpu_volume/unsaved_mark.h"
#include "core/model/data_buffer.h"
#include "core/model/tree_2d.h"
#include "core/model/undo_pixel.h"
#include "core/model/undo_ring.h"

namespace {

// Where a payload's records lie in the GPU volume's host copy of their kind.
struct Records_Place {
  int inside = 0;     // records that point at one of its elements
  bool all = false;   // every record does (and there is one)
  Undo_Box box{};     // the box of their voxels, while `all`
};

// The place of the voxels `address(i)` (i < n) point at in the host copy
// `base` of `count` elements of `size` bytes laid out at resolution `res`;
// a record pointing elsewhere or between two elements is outside.
template <class Address>
Records_Place Place_Of(const unsigned char* base, std::uint64_t count, std::uint32_t size,
                       const std::uint16_t res[3], int n, Address address) {
  Records_Place place;
  if (base == nullptr || n <= 0) return place;
  Undo_Box* box = &place.box;
  *box = Undo_Box{{res[0], res[1], res[2]}, {-1, -1, -1}};
  const auto first = reinterpret_cast<std::uintptr_t>(base);
  for (int i = 0; i < n; ++i) {
    const auto at = reinterpret_cast<std::uintptr_t>(address(i));
    if (at < first || (at - first) % size != 0 || (at - first) / size >= count) continue;
    ++place.inside;
    const std::uint64_t k = (at - first) / size;
    const int v[3] = {int(k % res[0]), int(k / res[0] % res[1]), int(k / (std::uint64_t{res[0]} * res[1]))};
    for (int a = 0; a < 3; ++a) {
      if (v[a] < box->lo[a]) box->lo[a] = v[a];
      if (v[a] > box->hi[a]) box->hi[a] = v[a];
    }
  }
  place.all = place.inside == n;
  return place;
}

// [GPU lock held] The place of the payload's records in the GPU volume's
// host copy of its kind, which has the volume's size (none otherwise).
Records_Place Records_In_Host_Copy(std::uint64_t bits, const void* payload, const cuda_vars::Volume& car,
                                   Vorlan_2D* group) {
  const bool grey = (bits & 0x10) != 0;
  Vorlan_2D* node = grey ? group : cuda_db::Label_Node(group);
  const char* part = "Undo_Pixel_Loc_2_Car";
  const auto* res = static_cast<const std::uint16_t*>(
      cuda_db::Data_Of(cuda_db::Buffer_Get(node, USER_CUDA_CAR_RES, part), 12));
  const std::uint64_t count = cuda_vars::Count(car.res);
  if (node == nullptr || res == nullptr || count == 0 || std::memcmp(res + (grey ? 3 : 0), car.res, 6) != 0)
    return {};
  const std::uint32_t size = grey ? 4 : 1;
  const auto* base = static_cast<const unsigned char*>(
      cuda_db::Data_Of(cuda_db::Buffer_Get(node, grey ? USER_CUDA_CAR_GLI : USER_CUDA_CAR_TAG, part), count * size));
  if (grey) {
    const auto* r = static_cast<const Undo_Pixel_GLI*>(payload);
    int n = 0;
    while (r[n].address != nullptr) {
      if (r[n].size != 4) return {};
      ++n;
    }
    return Place_Of(base, count, size, car.res, n, [r](int i) { return r[i].address; });
  }
  const auto* r = static_cast<const Undo_Pixel_TAG*>(payload);
  int n = 0;
  while (r[n].address != nullptr) ++n;
  return Place_Of(base, count, size, car.res, n, [r](int i) { return r[i].address; });
}

}  // namespace

namespace cuda_db {

void Pixel_Undo_Upload(std::uint64_t bits, const void* payload) {
  const auto flags = static_cast<std::uint16_t>(bits);
  const bool one_kind = bits == 0x10 || bits == 0x40;
  Records_Place place;
  int uploaded = 0;
  if (one_kind && payload != nullptr && cuda_vars::Bind()) {
    // The box and its upload under one hold (the lock is re-entrant): no
    // other GPU user may replace the host copies in between.
    Gpu_Hold hold("Undo_Pixel_Loc_2_Car");
    Vorlan_2D* group = cuda_vars::Group();
    cuda_vars::Volume car;
    if (group != nullptr && cuda_vars::Car(&car)) place = Records_In_Host_Copy(bits, payload, car, group);
    if (place.all) uploaded = Cuda_Loc_2_Car_Box(flags, place.box.lo, place.box.hi);
  }
  if (!place.all) uploaded = Cuda_Loc_2_Car(flags);
  if (place.inside > 0 && (uploaded & flags) != 0)
    Cuda_Unsaved_Raise(bits == 0x10 ? CUDA_FLAG_UNSAVED_GLI : CUDA_FLAG_UNSAVED_TAG);
  if (place.all) Undo_Changed_Box_Set(place.box);
}

}  // namespace cuda_db
