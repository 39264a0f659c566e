// Device volumes to their host copies.
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#include "core/gpu_volume/cuda_db.h"
#include "core/gpu_volume/cuda_db_internal.h"
#include "core/gpu_volume/cuda_db_steps.h"
#include "core/gpu_volume/group_frames.h"
#include "core/gpu_volume/gpu_volume_texts.h"
#include "core/gpu_volume/time_slice.h"
#include "core/model/data_buffer.h"
#include "core/model/database_store.h"
#include "core/model/shared_word.h"
#include "core/model/tree_2d.h"
#include "core/model/undo_ring.h"
#include "gpu/access/cuda_fatal.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/pixel_memory.h"

using namespace cuda_db;

namespace {

// Initial exponents: grey levels 20, labels 22 (the work label upload 20).
std::uint8_t g_exponent[CUDA_LOOP_COUNT] = {20, 20, 22, 20, 22, 20, 20, 20, 20, 20, 20, 20, 22};

// The group whose volumes the device holds, as the load stage named it
// (address and UID; no address: not named, the copies go to `$CUDA_GROUP`).
// A copy made later than the device changed goes to this group, never to a
// group chosen since whose load has not run yet. A leaf lock: nothing is
// taken while it is held.
struct Host_Owner {
  const Vorlan_2D* at = nullptr;
  std::uint32_t uid = 0;
  // What it was made of when named: a rebuild's node made of the same
  // frames is the same series (Cuda_Host_Owner_Follow).
  std::vector<Group_Frame> frames;
};
std::mutex g_owner_mutex;
Host_Owner g_owner;

// Work-volume host copies due (CUDA_FLAG_HOST_GLI, CUDA_FLAG_HOST_TAG bits):
// the dispatcher's clip runs changed the device work volume and nobody has
// asked for its host copies since.
std::atomic<std::uint32_t> g_wrk_due{0};

// The host save copy of the grey levels is the host grey copy (buffer 83 of
// the group that takes the copies) as the last grey download left it: the
// two were the same 300 MB at full resolution after every download. So the
// download makes no save copy of its own; `$CUDA_LOC_SAV` stays NULL while
// this is set, and a block of its own is made only before the host grey copy
// is first written (the 2D grey brush, its pixel undo). Changed under the GPU
// lock.
std::atomic<bool> g_sav_is_grey{false};

// Frees the save copy's own block: the grey copy is the save copy again, or
// there is none (`is_grey`).
void Sav_Release(bool is_grey) {
  if (float** sav = cuda_vars::Loc_Sav()) {
    Pixel_Free(*sav);
    *sav = nullptr;
  }
  g_sav_is_grey = is_grey;
}

// The owner as named, read under its lock; `at` NULL when none is named.
struct Named_Owner {
  const Vorlan_2D* at = nullptr;
  std::uint32_t uid = 0;
};
Named_Owner Named() {
  const std::lock_guard<std::mutex> hold(g_owner_mutex);
  return {g_owner.at, g_owner.uid};
}

// The named owner's node while the 2D tree holds it, else NULL.
Vorlan_2D* In_Tree(const Named_Owner& named) {
  Vorlan_2D* node = Model_2D_Node_At(named.at);
  return node != nullptr && node->UID_Get() == named.uid ? node : nullptr;
}

// The node that takes the host copies of the device volumes: the owner when
// one is named (NULL when it left the tree: nobody is to get its copies),
// else the current group.
Vorlan_2D* Host_Group() {
  const Named_Owner named = Named();
  Vorlan_2D* current = cuda_vars::Group();
  if (named.at == nullptr) return current;
  if (current == named.at && current->UID_Get() == named.uid) return current;
  return In_Tree(named);
}

struct Side_Names {
  std::uint32_t id_res, id_org, id_tag, id_gli;
  const char *res, *org, *tag, *gli;
};
constexpr Side_Names Car_Names{USER_CUDA_CAR_RES, USER_CUDA_CAR_ORG, USER_CUDA_CAR_TAG, USER_CUDA_CAR_GLI,
                               "Cuda Car_Res",    "Cuda Car_Org",    "Cuda Car_TAG",    "Cuda Car_GLI"};
constexpr Side_Names Wrk_Names{USER_CUDA_WRK_RES, USER_CUDA_WRK_ORG, USER_CUDA_WRK_TAG, USER_CUDA_WRK_GLI,
                               "Cuda Wrk_Res",    "Cuda Wrk_Org",    "Cuda Wrk_TAG",    "Cuda Wrk_GLI"};

struct Download_Part {
  const char* name;
  const char* copy_label;
  Cuda_DB_Loop loop;
};

// Drops host copy `b` (none: nothing). The pixel undo's records point into
// the GPU volume's copies (`car`), so they go first: an undo that wrote there
// would send the old volume back to the device.
void Drop_Host_Copy(Vorlan_Buffer* b, bool car) {
  if (b == nullptr) return;
  if (car && b->Data_Get() != nullptr) (void)Undo_Forget_Pixels();
  b->Data_Delete();
}

// Host data of `count` elements of `size` bytes in `buffer`: the block kept
// when it is big enough, else a new one, zeroed unless `whole` (the caller
// copies every byte into it at once). NULL on failure.
//
// Pixel undo records point into the GPU volume's host copies (the 2D brush
// and the GPU frames write there), never into the work volume's: only a
// block of the GPU volume's side (`car`) that goes takes records with it. A
// work block going, or a buffer holding no block (new, or after a reset of
// its size), leaves the undo history alone; dropping it there lost a 2D
// stroke's undo at the first pipeline run after a threshold.
void* Host_Block(Vorlan_Buffer* buffer, std::uint64_t count, std::uint32_t size, bool car, bool whole, int line) {
  const std::uint64_t bytes = count * size;
  if (void* data = Data_Of(buffer, bytes)) return data;
  if (bytes > 0xFFFFFFFFull) {
    Error_Fct(hwnd, Level_Error, gpu_volume_texts::Line_Of_Memory_Error_In_New, line, Unit);
    return nullptr;
  }
  if (buffer->Data_Get() != nullptr) Drop_Host_Copy(buffer, car);
  return whole ? buffer->Data_New_Unset(static_cast<std::uint32_t>(bytes))
               : buffer->Data_New(static_cast<std::uint32_t>(bytes));
}

// Grey levels of one side to buffers 80 (entries 3-5), 81 and 83 (88) of `node`.
int Download_GLI(Vorlan_2D* node, const cuda_vars::Volume& vol, const Side_Names& names, const Download_Part& part,
                 bool car) {
  const double t0 = Cuda_Slice_Now();
  const std::uint64_t count = cuda_vars::Count(vol.res);
  if (count == 0) return 0;
  // The buffers before the GPU lock (see Download_TAG).
  Vorlan_Buffer* b_res = Buffer_Make(node, names.id_res, names.res, 12, part.name, __LINE__);
  Vorlan_Buffer* b_org = Buffer_Make(node, names.id_org, names.org, 24, part.name, __LINE__);
  Vorlan_Buffer* b_gli = Buffer_Make(node, names.id_gli, names.gli, 0, part.name, __LINE__);
  if (b_res == nullptr || b_org == nullptr || b_gli == nullptr) return 0;
  Gpu_Hold hold(part.name);
  auto* res = static_cast<std::uint16_t*>(Data_Of(b_res, 12));
  auto* org = static_cast<float*>(Data_Of(b_org, 24));
  if (res == nullptr || org == nullptr) return 0;
  if (std::memcmp(res + 3, vol.res, 6) != 0) {
    Drop_Host_Copy(b_gli, car);
    if (car) Sav_Release(false);
    std::memcpy(res + 3, vol.res, 6);
  }
  std::memcpy(org, vol.org, 12);
  std::memcpy(org + 3, vol.inc, 12);
  auto* data = static_cast<float*>(Host_Block(b_gli, count, 4, car, *vol.gli != nullptr, __LINE__));
  if (data == nullptr || *vol.gli == nullptr) return 0;
  Sliced_Copy(hold, data, *vol.gli, count, 4, cudaMemcpyDeviceToHost, part.loop, part.copy_label,
              "cudaMemcpy[Cuda_Loc_GLI]", __LINE__);
  if (car) Shared_Clear_Bits(cuda_vars::Flag(), CUDA_FLAG_HOST_SAV);
  Cuda_Slice_Trace_Total(part.name, t0);
  return 0x10;
}

// The save copy after a grey download: the host grey copy itself (see
// g_sav_is_grey); a block of its own made before goes, as the download's
// copy wrote over it. 0x80, or 0 without grey levels.
int Download_Sav(const cuda_vars::Volume& vol) {
  Gpu_Hold hold("Cuda_Car_2_Loc_Sav");
  if (cuda_vars::Count(vol.res) == 0 || cuda_vars::Loc_Sav() == nullptr || *vol.gli == nullptr) return 0;
  Sav_Release(true);
  Shared_Clear_Bits(cuda_vars::Flag(), CUDA_FLAG_HOST_SAV);
  return 0x80;
}

// Labels of one side to buffers 80 (entries 0-2) and 82 (87) of `node`.
int Download_TAG(Vorlan_2D* node, const cuda_vars::Volume& vol, const Side_Names& names, const Download_Part& part,
                 bool car) {
  const double t0 = Cuda_Slice_Now();
  const std::uint64_t count = cuda_vars::Count(vol.res);
  if (count == 0 || node == nullptr) return 0;
  // The buffers before the GPU lock: a new buffer raises an update, which
  // enters "Critical_Region", and the 2D draw holds that region while it
  // waits for the GPU lock to download a frame's labels.
  Vorlan_Buffer* b_res = Buffer_Make(node, names.id_res, names.res, 12, part.name, __LINE__);
  Vorlan_Buffer* b_tag = Buffer_Make(node, names.id_tag, names.tag, 0, part.name, __LINE__);
  if (b_res == nullptr || b_tag == nullptr) return 0;
  Gpu_Hold hold(part.name);
  auto* res = static_cast<std::uint16_t*>(Data_Of(b_res, 12));
  if (res == nullptr) return 0;
  if (std::memcmp(res, vol.res, 6) != 0) {
    Drop_Host_Copy(b_tag, car);
    std::memcpy(res, vol.res, 6);
  }
  void* data = Host_Block(b_tag, count, 1, car, *vol.tag != nullptr, __LINE__);
  if (data == nullptr || *vol.tag == nullptr) return 0;
  Sliced_Copy(hold, data, *vol.tag, count, 1, cudaMemcpyDeviceToHost, part.loop, part.copy_label,
              "cudaMemcpy[Cuda_Loc_TAG]", __LINE__);
  if (car) Shared_Clear_Bits(cuda_vars::Flag(), CUDA_FLAG_HOST_TAG);
  Cuda_Slice_Trace_Total(part.name, t0);
  return 0x20;
}

// The element runs of box [lo, hi] (voxel indices, inclusive, cut to the
// volume) of a flat array of resolution `res`, `size` bytes an element:
// `copy(offset, bytes)` once per row, or once per slice when the box holds
// whole rows. False when the box is empty. Past a quarter of the volume the
// caller copies the whole array instead (cut in time slices, it is as quick
// and gives the lock up between its slices): `*large` is then set and
// nothing is copied.
template <class Copy>
bool Box_Rows(const std::uint16_t res[3], const int lo[3], const int hi[3], std::uint32_t size, bool* large,
              Copy copy) {
  *large = false;
  int a0[3], a1[3];
  std::uint64_t box = 1;
  for (int a = 0; a < 3; ++a) {
    a0[a] = lo[a] < 0 ? 0 : lo[a];
    a1[a] = hi[a] > res[a] - 1 ? res[a] - 1 : hi[a];
    if (a1[a] < a0[a]) return false;
    box *= std::uint64_t(a1[a] - a0[a] + 1);
  }
  if (box > cuda_vars::Count(res) / 4) {
    *large = true;
    return false;
  }
  const std::uint64_t nx = res[0], nxy = nx * res[1];
  const std::uint64_t width = std::uint64_t(a1[0] - a0[0] + 1);
  // Whole rows of a slice lie end to end: one copy per slice.
  const bool rows_whole = width == nx;
  for (int z = a0[2]; z <= a1[2]; ++z) {
    for (int y = a0[1]; y <= a1[1]; ++y) {
      const std::uint64_t at = z * nxy + y * nx + std::uint64_t(a0[0]);
      const std::uint64_t n = rows_whole ? width * std::uint64_t(a1[1] - y + 1) : width;
      copy(at * size, n * size);
      if (rows_whole) break;
    }
  }
  return true;
}

// The rows of box [lo, hi] of one side's labels (`grey` false) or grey
// levels into its host copy: 0x20 or 0x10 (also for a box outside the
// volume, where there is nothing to copy). -1 when the host copy is missing
// or of another size, or the box is a large share of the volume: the caller
// copies the whole volume instead. The GPU volume's grey box also goes to
// the host save copy when it is there at the volume's size, as the whole
// copy refreshes it.
int Download_Box(Vorlan_2D* node, const cuda_vars::Volume& vol, const Side_Names& names, bool grey, bool car,
                 const char* name, const int lo[3], const int hi[3]) {
  const double t0 = Cuda_Slice_Now();
  if (node == nullptr) return -1;
  const std::uint32_t size = grey ? 4 : 1;
  // The buffers before the GPU lock (see Download_TAG).
  Vorlan_Buffer* b_res = Buffer_Make(node, names.id_res, names.res, 12, name, __LINE__);
  Vorlan_Buffer* b_data = Buffer_Make(node, grey ? names.id_gli : names.id_tag, grey ? names.gli : names.tag, 0, name,
                                      __LINE__);
  if (b_res == nullptr || b_data == nullptr) return -1;
  Gpu_Hold hold(name);
  const std::uint64_t count = cuda_vars::Count(vol.res);
  const auto* res = static_cast<const std::uint16_t*>(Data_Of(b_res, 12));
  auto* host = static_cast<unsigned char*>(Data_Of(b_data, count * size));
  const void* device = grey ? static_cast<const void*>(*vol.gli) : static_cast<const void*>(*vol.tag);
  if (count == 0 || res == nullptr || host == nullptr || device == nullptr ||
      std::memcmp(res + (grey ? 3 : 0), vol.res, 6) != 0)
    return -1;
  unsigned char* sav = nullptr;
  if (grey && car) {
    float** loc_sav = cuda_vars::Loc_Sav();
    // The save copy is made at the volume's size with the host grey copy.
    if (loc_sav != nullptr) sav = reinterpret_cast<unsigned char*>(*loc_sav);
  }
  const auto* from = static_cast<const unsigned char*>(device);
  bool large = false;
  (void)Box_Rows(vol.res, lo, hi, size, &large, [&](std::uint64_t at, std::uint64_t bytes) {
    CUDA_DB_CHECK(cudaMemcpy(host + at, from + at, bytes, cudaMemcpyDeviceToHost),
                  grey ? "cudaMemcpy[Cuda_Loc_GLI]" : "cudaMemcpy[Cuda_Loc_TAG]");
    if (sav != nullptr) std::memcpy(sav + at, host + at, bytes);
  });
  if (large) return -1;
  Cuda_Slice_Trace_Total(name, t0);
  return grey ? 0x10 : 0x20;
}

}  // namespace

namespace cuda_db {

void Sliced_Copy(Gpu_Hold& hold, void* dst, const void* src, std::uint64_t count, std::uint32_t size,
                 cudaMemcpyKind kind, Cuda_DB_Loop loop, const char* step_label, const char* fatal_label, int line) {
  const Slice_Loop slices{&g_exponent[loop], step_label, fatal_label, Unit, line, nullptr};
  auto* d = static_cast<unsigned char*>(dst);
  const auto* s = static_cast<const unsigned char*>(src);
  (void)Cuda_Slice_Run(hold, slices, count, [&](std::uint64_t first, std::uint64_t n) {
    return cudaMemcpy(d + first * size, s + first * size, n * size, kind);
  });
}

}  // namespace cuda_db

std::uint8_t* Cuda_DB_Exponent(Cuda_DB_Loop loop) {
  return loop >= 0 && loop < CUDA_LOOP_COUNT ? &g_exponent[loop] : nullptr;
}

int Cuda_Car_2_Loc(std::uint16_t flags) {
  if (!cuda_vars::Bind()) return 0;
  Vorlan_2D* group = Host_Group();
  cuda_vars::Volume car;
  if (group == nullptr || !cuda_vars::Car(&car)) return 0;
  std::uint32_t* flag = cuda_vars::Flag();
  const std::uint32_t want = flags | (Shared_Load(flag) & 0xFFFFu);
  int result = 0;
  if ((want & CUDA_FLAG_HOST_GLI) != 0) {
    result = Download_GLI(group, car, Car_Names, {"Cuda_Car_2_Loc_GLI", "Cuda_Car_2_Loc_GLI (copy GLI)",
                                                  CUDA_LOOP_CAR_2_LOC_GLI}, true);
    result |= Download_Sav(car);
  }
  if ((want & CUDA_FLAG_HOST_TAG) != 0) {
    result |= Download_TAG(Label_Node(group), car, Car_Names,
                           {"Cuda_Car_2_Loc_TAG", "Cuda_Car_2_Loc_TAG (copy)", CUDA_LOOP_CAR_2_LOC_TAG}, true);
  }
  Shared_Clear_Bits(flag, static_cast<std::uint32_t>(result));
  return result;
}

int Cuda_Wrk_2_Loc(std::uint16_t flags) {
  if (!cuda_vars::Bind()) return 0;
  Vorlan_2D* group = Host_Group();
  cuda_vars::Volume wrk;
  if (group == nullptr || !cuda_vars::Wrk(&wrk)) return 0;
  // What is copied now is no longer due; a clip run after the copy makes
  // it due again.
  g_wrk_due &= ~std::uint32_t(flags & (CUDA_FLAG_HOST_GLI | CUDA_FLAG_HOST_TAG));
  int result = 0;
  if ((flags & CUDA_FLAG_HOST_GLI) != 0) {
    result = Download_GLI(group, wrk, Wrk_Names, {"Cuda_Wrk_2_Loc_GLI", "Cuda_Wrk_2_Loc_GLI (GLI)",
                                                  CUDA_LOOP_WRK_2_LOC_GLI}, false);
  }
  if ((flags & CUDA_FLAG_HOST_TAG) != 0) {
    result |= Download_TAG(Label_Node(group), wrk, Wrk_Names,
                           {"Cuda_Wrk_2_Loc_TAG", "Cuda_Wrk_2_Loc_TAG (TAG)", CUDA_LOOP_WRK_2_LOC_TAG}, false);
  }
  return result;
}

namespace {

// The box of one part of a volume (labels, or grey levels with `grey`) to
// its host copy. The GPU volume: a copy of that part due since elsewhere
// is made whole (the box would mend a part of it), the other part's due
// copy as Cuda_Car_2_Loc(0) makes it. The work volume: a due copy stays due
// whole, and one missing or of another size is left due for the first ask.
int Car_Box(bool grey, const int lo[3], const int hi[3]) {
  if (!cuda_vars::Bind()) return 0;
  Vorlan_2D* group = Host_Group();
  cuda_vars::Volume car;
  if (group == nullptr || !cuda_vars::Car(&car)) return 0;
  const std::uint16_t mine = grey ? CUDA_FLAG_HOST_GLI : CUDA_FLAG_HOST_TAG;
  const std::uint16_t other = grey ? CUDA_FLAG_HOST_TAG : CUDA_FLAG_HOST_GLI;
  const std::uint32_t due = Shared_Load(cuda_vars::Flag()) & 0xFFFFu;
  if ((due & mine) != 0) return Cuda_Car_2_Loc(mine);
  int result = (due & other) != 0 ? Cuda_Car_2_Loc(0) : 0;
  const int box = Download_Box(grey ? group : Label_Node(group), car, Car_Names, grey, true,
                               grey ? "Cuda_Car_2_Loc_GLI (box)" : "Cuda_Car_2_Loc_TAG (box)", lo, hi);
  result |= box >= 0 ? box : Cuda_Car_2_Loc(mine);
  return result;
}

int Wrk_Box(bool grey, const int lo[3], const int hi[3]) {
  if (!cuda_vars::Bind()) return 0;
  Vorlan_2D* group = Host_Group();
  cuda_vars::Volume wrk;
  if (group == nullptr || !cuda_vars::Wrk(&wrk)) return 0;
  const std::uint16_t mine = grey ? CUDA_FLAG_HOST_GLI : CUDA_FLAG_HOST_TAG;
  if ((g_wrk_due.load() & mine) != 0) return 0;
  const int box = Download_Box(grey ? group : Label_Node(group), wrk, Wrk_Names, grey, false,
                               grey ? "Cuda_Wrk_2_Loc_GLI (box)" : "Cuda_Wrk_2_Loc_TAG (box)", lo, hi);
  if (box >= 0) return box;
  Cuda_Wrk_2_Loc_Later(mine);
  return 0;
}

}  // namespace

int Cuda_Car_2_Loc_Box(const int lo[3], const int hi[3]) { return Car_Box(false, lo, hi); }
int Cuda_Car_2_Loc_Box_GLI(const int lo[3], const int hi[3]) { return Car_Box(true, lo, hi); }
int Cuda_Wrk_2_Loc_Box(const int lo[3], const int hi[3]) { return Wrk_Box(false, lo, hi); }
int Cuda_Wrk_2_Loc_Box_GLI(const int lo[3], const int hi[3]) { return Wrk_Box(true, lo, hi); }

void Cuda_Wrk_2_Loc_Later(std::uint16_t flags) {
  g_wrk_due |= std::uint32_t(flags & (CUDA_FLAG_HOST_GLI | CUDA_FLAG_HOST_TAG));
}

int Cuda_Wrk_2_Loc_Due() {
  std::uint32_t due = g_wrk_due.load();
  if (due == 0 || !cuda_vars::Bind()) return 0;
  // A part whose device array went (a free run) has nothing to copy.
  cuda_vars::Volume wrk;
  if (!cuda_vars::Wrk(&wrk)) return 0;
  if (*wrk.gli == nullptr) due &= ~std::uint32_t(CUDA_FLAG_HOST_GLI);
  if (*wrk.tag == nullptr) due &= ~std::uint32_t(CUDA_FLAG_HOST_TAG);
  g_wrk_due &= due;
  return due != 0 ? Cuda_Wrk_2_Loc(static_cast<std::uint16_t>(due)) : 0;
}

int Cuda_Car_2_Loc_Later() {
  if (!cuda_vars::Bind()) return 0;
  std::uint32_t* flag = cuda_vars::Flag();
  Vorlan_2D* group = Host_Group();
  cuda_vars::Volume car;
  if (flag == nullptr || group == nullptr || !cuda_vars::Car(&car)) return 0;
  Shared_Set_Bits(flag, CUDA_FLAG_HOST_GLI | CUDA_FLAG_HOST_TAG);
  // Host copies of another size go now, as the copy would drop them.
  Vorlan_2D* labels = Label_Node(group);
  Vorlan_Buffer* b_res = Buffer_Get(group, USER_CUDA_CAR_RES, "Cuda_Car_2_Loc_Later");
  Vorlan_Buffer* b_lres = labels != nullptr ? Buffer_Get(labels, USER_CUDA_CAR_RES, "Cuda_Car_2_Loc_Later") : nullptr;
  Gpu_Hold hold("Cuda_Car_2_Loc_Later");
  const auto* res = static_cast<const std::uint16_t*>(Data_Of(b_res, 12));
  if (res != nullptr && std::memcmp(res + 3, car.res, 6) != 0) {
    Drop_Host_Copy(Buffer_Get(group, USER_CUDA_CAR_GLI, "Cuda_Car_2_Loc_Later"), true);
    Sav_Release(false);
  }
  const auto* lres = static_cast<const std::uint16_t*>(Data_Of(b_lres, 12));
  if (lres != nullptr && std::memcmp(lres, car.res, 6) != 0) {
    Drop_Host_Copy(Buffer_Get(labels, USER_CUDA_CAR_TAG, "Cuda_Car_2_Loc_Later"), true);
  }
  return 1;
}

int Cuda_Host_Settle() {
  int result = Cuda_Car_2_Loc(0);
  result |= Cuda_Wrk_2_Loc_Due();
  return result;
}

void Cuda_Host_Owner_Set(Vorlan_2D* group) {
  Host_Owner named{group, group != nullptr ? group->UID_Get() : 0u, Group_Frames_Of(group)};
  const std::lock_guard<std::mutex> hold(g_owner_mutex);
  g_owner = std::move(named);
}

void Cuda_Host_Owner_Follow(Vorlan_2D* group) {
  if (group == nullptr) return;
  std::vector<Group_Frame> frames = Group_Frames_Of(group);
  Host_Owner named;
  {
    const std::lock_guard<std::mutex> hold(g_owner_mutex);
    named = g_owner;
  }
  // Not named, or still in the tree: nothing went with the old tree.
  if (named.at == nullptr || frames.empty() || frames != named.frames) return;
  if (In_Tree({named.at, named.uid}) != nullptr) return;
  {
    const std::lock_guard<std::mutex> hold(g_owner_mutex);
    // A load named another group meanwhile: that one holds the device.
    if (g_owner.at != named.at || g_owner.uid != named.uid) return;
    g_owner = Host_Owner{group, group->UID_Get(), std::move(frames)};
  }
  // Its host copies went with the old node: the device's volumes are the
  // only ones, copied again when first asked for. Bits and flags only: the
  // rebuild holds "Critical_Region", which comes after the GPU lock.
  if (std::uint32_t* flag = cuda_vars::Flag()) Shared_Set_Bits(flag, CUDA_FLAG_HOST_GLI | CUDA_FLAG_HOST_TAG);
  Cuda_Wrk_2_Loc_Later(CUDA_FLAG_HOST_GLI | CUDA_FLAG_HOST_TAG);
}

bool Cuda_Host_Owner_Lost() {
  const Named_Owner named = Named();
  return named.at != nullptr && In_Tree(named) == nullptr;
}

Vorlan_2D* Cuda_Host_Owner_Get() {
  if (!cuda_vars::Bind()) return nullptr;
  return Host_Group();
}


int Cuda_Loc_Sav_Keep() {
  if (!g_sav_is_grey.load() || !cuda_vars::Bind()) return 0;
  Vorlan_2D* group = Host_Group();
  Vorlan_Buffer* b_res = Buffer_Get(group, USER_CUDA_CAR_RES, "Cuda_Loc_Sav_Keep");
  Vorlan_Buffer* b_gli = Buffer_Get(group, USER_CUDA_CAR_GLI, "Cuda_Loc_Sav_Keep");
  Gpu_Hold hold("Cuda_Loc_Sav_Keep");
  if (!g_sav_is_grey.load()) return 0;
  float** sav = cuda_vars::Loc_Sav();
  const auto* res = static_cast<const std::uint16_t*>(Data_Of(b_res, 12));
  const std::uint64_t count = res != nullptr ? cuda_vars::Count(res + 3) : 0;
  const auto* grey = static_cast<const float*>(Data_Of(b_gli, count * 4));
  if (sav == nullptr || grey == nullptr || count == 0) {
    // The grey copy went: there is no save copy either.
    g_sav_is_grey = false;
    return 0;
  }
  if (*sav == nullptr) {
    *sav = static_cast<float*>(count <= SIZE_MAX / 4 ? Pixel_Alloc(count * 4) : nullptr);
    if (*sav == nullptr) {
      Error_Fct(hwnd, Level_Error, gpu_volume_texts::Line_Of_Memory_Error_In_Calloc, __LINE__, Unit,
                "*Cuda_Loc_Sav", static_cast<int>(count), 4);
      return 0;
    }
  }
  std::memcpy(*sav, grey, count * 4);
  g_sav_is_grey = false;
  return 1;
}

bool Cuda_Loc_Sav_Is_Grey() { return g_sav_is_grey.load(); }

void Cuda_Loc_Sav_Free() {
  Gpu_Hold hold("Cuda_Loc_Sav_Free");
  Sav_Release(false);
}
