// GPU voxel undo: one unit per volume kind (labels, grey levels), alike but
// for the element type, the change test and the texts.
#include "core/gpu_volume/undo_voxel.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "core/gpu_volume/cuda_db.h"
#include "core/gpu_volume/cuda_db_internal.h"
#include "core/gpu_volume/cuda_vars.h"
#include "core/gpu_volume/gpu_volume_texts.h"
#include "core/gpu_volume/kernels/volume_launch.h"
#include "core/gpu_volume/time_slice.h"
#include "core/gpu_volume/unsaved_mark.h"
#include "core/model/broadcast.h"
#include "core/model/undo_pixel.h"
#include "core/model/undo_ring.h"
#include "gpu/access/scan.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/util_hooks.h"

namespace {

struct Tag_Kind {
  using Element = std::uint8_t;
  using Record = Undo_Cuda_TAG;
  static constexpr char Unit[] = "fct_undo_tag";
  static constexpr char Start[] = "Undo_Voxel_Start_TAG";
  static constexpr char Stop[] = "Undo_Voxel_Stop_TAG";
  static constexpr char UndoRedo[] = "Undo_Voxel_UndoRedo_TAG";
  static constexpr char Step_Count[] = "Undo_Voxel_TAG (1)";
  static constexpr char Step_Scan[] = "Undo_Voxel_TAG (2)";
  static constexpr char Step_Write[] = "Undo_Voxel_TAG (comp)";
  static constexpr char Step_Download[] = "Undo_Voxel_TAG (3)";
  static constexpr char Step_Apply[] = "Undo_Voxel_UndoRedo_TAG (1)";
  static constexpr char Step_Pages[] = "Undo_Voxel_TAG (pages)";
  static constexpr char Touch[] = "Undo_Voxel_Touch_TAG";
  static constexpr char Malloc_Old[] = "cudaMalloc[Cuda_Old_TAG]";
  static constexpr char Memcpy_Old[] = "cudaMemcpy[Cuda_Old_TAG]";
  static constexpr char Free_Old[] = "cudaFree[Cuda_Old_TAG]";
  static constexpr char Sync_1[] = "cudaDeviceSynchronize[Cuda_Compare_TAG_1]";
  static constexpr char Sync_3[] = "cudaDeviceSynchronize[Cuda_Compare_TAG_3]";
  static constexpr char Sync_Apply[] = "cudaDeviceSynchronize[Cuda_UndoRedo_TAG]";
  static constexpr bool Labels = true;
  static Element** Volume(const cuda_vars::Volume& v) { return v.tag; }
  static cudaError_t Count(std::uint32_t o, std::uint32_t b, std::uint32_t n, const Element* a, const Element* c,
                           std::uint32_t* counts) {
    return Cuda_Compare_TAG_1_Launch(o, b, n, a, c, counts);
  }
  static cudaError_t Write(std::uint32_t o, std::uint32_t b, std::uint32_t n, const Element* a, const Element* c,
                           const std::uint32_t* s, Record* out) {
    return Cuda_Compare_TAG_3_Launch(o, b, n, a, c, s, out);
  }
  static cudaError_t Apply(std::uint32_t o, std::uint32_t b, std::uint32_t t, std::uint32_t m, std::uint8_t undo,
                           const Record* list, Element* volume) {
    return Cuda_UndoRedo_TAG_Launch(o, b, t, m, undo, list, volume);
  }
};

struct Gli_Kind {
  using Element = float;
  using Record = Undo_Cuda_GLI;
  static constexpr char Unit[] = "fct_undo_gli";
  static constexpr char Start[] = "Undo_Voxel_Start_GLI";
  static constexpr char Stop[] = "Undo_Voxel_Stop_GLI";
  static constexpr char UndoRedo[] = "Undo_Voxel_UndoRedo_GLI";
  static constexpr char Step_Count[] = "Undo_Voxel_GLI (1)";
  static constexpr char Step_Scan[] = "Undo_Voxel_GLI (2)";
  static constexpr char Step_Write[] = "Undo_Voxel_GLI (comp)";
  static constexpr char Step_Download[] = "Undo_Voxel_GLI (3)";
  static constexpr char Step_Apply[] = "Undo_Voxel_UndoRedo_GLI (1)";
  static constexpr char Step_Pages[] = "Undo_Voxel_GLI (pages)";
  static constexpr char Touch[] = "Undo_Voxel_Touch_GLI";
  static constexpr char Malloc_Old[] = "cudaMalloc[Cuda_Old_GLI]";
  static constexpr char Memcpy_Old[] = "cudaMemcpy[Cuda_Old_GLI]";
  static constexpr char Free_Old[] = "cudaFree[Cuda_Old_GLI]";
  static constexpr char Sync_1[] = "cudaDeviceSynchronize[Cuda_Compare_GLI_1]";
  static constexpr char Sync_3[] = "cudaDeviceSynchronize[Cuda_Compare_GLI_3]";
  static constexpr char Sync_Apply[] = "cudaDeviceSynchronize[Cuda_UndoRedo_GLI]";
  static constexpr bool Labels = false;
  static Element** Volume(const cuda_vars::Volume& v) { return v.gli; }
  static cudaError_t Count(std::uint32_t o, std::uint32_t b, std::uint32_t n, const Element* a, const Element* c,
                           std::uint32_t* counts) {
    return Cuda_Compare_GLI_1_Launch(o, b, n, a, c, counts);
  }
  static cudaError_t Write(std::uint32_t o, std::uint32_t b, std::uint32_t n, const Element* a, const Element* c,
                           const std::uint32_t* s, Record* out) {
    return Cuda_Compare_GLI_3_Launch(o, b, n, a, c, s, out);
  }
  static cudaError_t Apply(std::uint32_t o, std::uint32_t b, std::uint32_t t, std::uint32_t m, std::uint8_t undo,
                           const Record* list, Element* volume) {
    return Cuda_UndoRedo_GLI_Launch(o, b, t, m, undo, list, volume);
  }
};

// Loops of a unit, each with its exponent (18 at load).
enum Loop { Loop_Count, Loop_Write, Loop_Download, Loop_Apply, Loop_Nb };

template <class K>
class Voxel_Unit {
 public:
  using T = typename K::Element;
  using R = typename K::Record;

  int Start(bool lazy);
  R* Stop();
  void Touch(const int lo[3], const int hi[3]);
  std::uint32_t Pages() {
    std::lock_guard<std::mutex> guard(mutex_);
    return running_ && lazy_ ? static_cast<std::uint32_t>(pages_.size()) : 0;
  }
  int UndoRedo(std::uint8_t undo, void* payload);
  std::uint8_t* Exponent(int loop) { return &exponent_[loop]; }
  int Running() {
    std::lock_guard<std::mutex> guard(mutex_);
    return running_ ? 1 : 0;
  }

 private:
  // The GPU volume's variables, or false when the GPU module is missing.
  static bool Volume(cuda_vars::Volume* vol) {
    cuda_vars::Bind();
    return cuda_vars::Flag() != nullptr && cuda_vars::Car(vol);
  }
  void Check(cudaError_t status, const char* label, int line) {
    if (status != cudaSuccess) Cuda_Fatal_Error(status, label, K::Unit, line);
  }
  Slice_Loop Loop_Of(Loop loop, const char* label, const char* fatal, const char* sync, int line) {
    return Slice_Loop{&exponent_[loop], label, fatal, K::Unit, line, sync};
  }
  void Free_Old(T*& old) {
    if (old != nullptr) Check(cudaFree(old), K::Free_Old, __LINE__);
    old = nullptr;
  }
  // [GPU lock held] Copies pages [first, end) of `from` into `to` at `at`
  // (elements); the volume's last page may be short of a whole one.
  std::uint64_t Copy_Pages(T* to, std::uint64_t at, const T* from, std::uint32_t first, std::uint32_t end,
                           std::uint64_t count, int line) {
    const std::uint64_t a = std::uint64_t{first} * Undo_Voxel_Page;
    const std::uint64_t b = std::min<std::uint64_t>(std::uint64_t{end} * Undo_Voxel_Page, count);
    if (b > a) Check(cudaMemcpy(to + at, from + a, (b - a) * sizeof(T), cudaMemcpyDeviceToDevice), K::Memcpy_Old, line);
    return b > a ? b - a : 0;
  }
  // [GPU lock held] The page-wise snapshot's pages, old and current, side by
  // side in page order in two new device arrays of *n elements. False (and
  // nothing allocated) when they do not fit.
  bool Gather(const T* old_copy, const T* current, std::uint64_t count, const std::vector<std::uint32_t>& pages,
              T** old_pages, T** new_pages, std::uint64_t* n);

  // Guards the snapshot state between the editor's Start and Stop threads;
  // taken inside the GPU lock and never held across a pause of it.
  std::mutex mutex_;
  bool running_ = false;
  T* old_ = nullptr;
  std::uint16_t res_[3] = {};
  // Page-wise snapshot: old_ holds the volume's size, but only the pages in
  // pages_ (saved_ set) were copied into it; the rest of it is never touched,
  // so the device's fresh pages stay unmapped. Reused between strokes.
  bool lazy_ = false;
  std::vector<std::uint8_t> saved_;
  std::vector<std::uint32_t> pages_;
  // Mirrors running_ && lazy_ for the writers' test outside the locks: a
  // writer's declaration outside a stroke costs one load.
  std::atomic<bool> touching_{false};
  std::uint8_t exponent_[Loop_Nb] = {18, 18, 18, 18};
};

template <class K>
int Voxel_Unit<K>::Start(bool lazy) {
  cuda_vars::Volume vol;
  if (!Volume(&vol)) return 0;
  cuda_db::Gpu_Hold hold(K::Start);
  std::lock_guard<std::mutex> guard(mutex_);
  const std::uint64_t count = cuda_vars::Count(vol.res);
  T* current = *K::Volume(vol);
  if (running_) {
    // A whole snapshot asked for while a page-wise one runs: its writes
    // declare nothing, so the copy is made whole now. The pages not copied
    // yet are as they were at Start, by the page-wise contract.
    if (lazy_ && !lazy && old_ != nullptr && current != nullptr && std::memcmp(res_, vol.res, sizeof res_) == 0) {
      for (std::uint32_t p = 0; p < saved_.size();) {
        std::uint32_t e = p;
        while (e < saved_.size() && saved_[e] == 0) ++e;
        (void)Copy_Pages(old_, std::uint64_t{p} * Undo_Voxel_Page, current, p, e, count, __LINE__);
        p = e + 1;
      }
      lazy_ = false;
      touching_.store(false, std::memory_order_release);
    }
    return 1;
  }
  // No snapshot of an empty volume: the following Stop answers NULL.
  if (count == 0 || current == nullptr) return 0;
  if (count > 0xFFFFFFFFull || !Cuda_Memory_Enough(count * sizeof(T), K::Start, K::Unit)) return 0;
  Check(cudaMalloc(reinterpret_cast<void**>(&old_), count * sizeof(T)), K::Malloc_Old, __LINE__);
  lazy_ = lazy;
  if (lazy) {
    saved_.assign((count + Undo_Voxel_Page - 1) / Undo_Voxel_Page, 0);
    pages_.clear();
  } else {
    Check(cudaMemcpy(old_, current, count * sizeof(T), cudaMemcpyDeviceToDevice), K::Memcpy_Old, __LINE__);
  }
  std::memcpy(res_, vol.res, sizeof res_);
  running_ = true;
  touching_.store(lazy, std::memory_order_release);
  return 1;
}

template <class K>
void Voxel_Unit<K>::Touch(const int lo[3], const int hi[3]) {
  if (!touching_.load(std::memory_order_acquire) || lo == nullptr || hi == nullptr) return;
  cuda_vars::Volume vol;
  if (!Volume(&vol)) return;
  cuda_db::Gpu_Hold hold(K::Touch);
  std::lock_guard<std::mutex> guard(mutex_);
  // A resized volume no longer lines up with the copy: Stop drops it.
  if (!running_ || !lazy_ || old_ == nullptr || std::memcmp(res_, vol.res, sizeof res_) != 0) return;
  const T* current = *K::Volume(vol);
  const std::uint64_t count = cuda_vars::Count(vol.res);
  if (current == nullptr || count == 0) return;
  int a[3], b[3];
  for (int k = 0; k < 3; ++k) {
    a[k] = std::max(lo[k], 0);
    b[k] = std::min(hi[k], int(vol.res[k]) - 1);
    if (a[k] > b[k]) return;
  }
  // Rows run in increasing index order, so new pages come in runs that one
  // copy each takes.
  std::uint32_t run_first = 0, run_end = 0;
  for (int z = a[2]; z <= b[2]; ++z)
    for (int y = a[1]; y <= b[1]; ++y) {
      const std::uint64_t row = (std::uint64_t(z) * vol.res[1] + std::uint64_t(y)) * vol.res[0];
      const auto p0 = static_cast<std::uint32_t>((row + std::uint64_t(a[0])) / Undo_Voxel_Page);
      const auto p1 = static_cast<std::uint32_t>((row + std::uint64_t(b[0])) / Undo_Voxel_Page);
      for (std::uint32_t p = p0; p <= p1; ++p) {
        if (saved_[p] != 0) continue;
        saved_[p] = 1;
        pages_.push_back(p);
        if (run_end != run_first && p == run_end) {
          ++run_end;
          continue;
        }
        (void)Copy_Pages(old_, std::uint64_t{run_first} * Undo_Voxel_Page, current, run_first, run_end, count,
                         __LINE__);
        run_first = p;
        run_end = p + 1;
      }
    }
  (void)Copy_Pages(old_, std::uint64_t{run_first} * Undo_Voxel_Page, current, run_first, run_end, count, __LINE__);
}

template <class K>
bool Voxel_Unit<K>::Gather(const T* old_copy, const T* current, std::uint64_t count,
                           const std::vector<std::uint32_t>& pages, T** old_pages, T** new_pages, std::uint64_t* n) {
  *old_pages = *new_pages = nullptr;
  std::uint64_t total = 0;
  for (std::uint32_t p : pages)
    total += std::min<std::uint64_t>(std::uint64_t{p + 1} * Undo_Voxel_Page, count) - std::uint64_t{p} * Undo_Voxel_Page;
  *n = total;
  if (!Cuda_Memory_Enough(2 * total * sizeof(T), K::Stop, K::Unit)) return false;
  Check(cudaMalloc(reinterpret_cast<void**>(old_pages), total * sizeof(T)), K::Malloc_Old, __LINE__);
  Check(cudaMalloc(reinterpret_cast<void**>(new_pages), total * sizeof(T)), K::Malloc_Old, __LINE__);
  std::uint64_t at = 0;
  for (std::size_t i = 0; i < pages.size();) {
    std::size_t j = i + 1;
    while (j < pages.size() && pages[j] == pages[j - 1] + 1) ++j;
    (void)Copy_Pages(*old_pages, at, old_copy, pages[i], pages[j - 1] + 1, count, __LINE__);
    at += Copy_Pages(*new_pages, at, current, pages[i], pages[j - 1] + 1, count, __LINE__);
    i = j;
  }
  return true;
}

template <class K>
typename K::Record* Voxel_Unit<K>::Stop() {
  cuda_vars::Volume vol;
  if (!Volume(&vol)) return nullptr;
  R* payload = nullptr;
  std::uint32_t total = 0;
  {
    cuda_db::Gpu_Hold hold(K::Stop);
    T* old_copy = nullptr;
    std::uint16_t res[3];
    bool lazy = false;
    std::vector<std::uint32_t> pages;
    {
      std::lock_guard<std::mutex> guard(mutex_);
      if (!running_) return nullptr;
      running_ = false;
      touching_.store(false, std::memory_order_release);
      old_copy = old_;
      old_ = nullptr;
      std::memcpy(res, res_, sizeof res);
      lazy = lazy_;
      pages = std::move(pages_);
      pages_.clear();
    }
    const T* current = *K::Volume(vol);
    if (std::memcmp(res, vol.res, sizeof res) != 0) {
      // The old copy no longer lines up with the volume voxel for voxel.
      Error_Fct(hwnd, Level_Warning, gpu_volume_texts::The_GPU_Volume_Changed_Size_X,
                K::Stop, res[0], res[1], res[2], vol.res[0], vol.res[1], vol.res[2]);
      Free_Old(old_copy);
      return nullptr;
    }
    const std::uint64_t count = cuda_vars::Count(vol.res);
    if (count == 0 || current == nullptr || (lazy && pages.empty())) {
      Free_Old(old_copy);
      return nullptr;
    }
    const double t0 = Cuda_Slice_Now();
    // A page-wise snapshot compares its pages only, gathered side by side;
    // record indices are then in that gathered order and mapped back below.
    T* old_pages = nullptr;
    T* new_pages = nullptr;
    std::uint64_t compared = count;
    if (lazy) {
      std::sort(pages.begin(), pages.end());
      const bool fit = Gather(old_copy, current, count, pages, &old_pages, &new_pages, &compared);
      Free_Old(old_copy);
      if (!fit) return nullptr;
      old_copy = old_pages;
      current = new_pages;
      Cuda_Slice_Yield(hold, K::Step_Pages, t0);
    }
    const auto n = static_cast<std::uint32_t>(compared);
    const std::uint32_t blocks = (n + Compare_Threads - 1) / Compare_Threads;
    if (!Cuda_Memory_Enough(std::uint64_t{blocks} * 4, K::Stop, K::Unit)) {
      Free_Old(old_copy);
      Free_Old(new_pages);
      return nullptr;
    }
    std::uint32_t* counts = nullptr;
    Check(cudaMalloc(reinterpret_cast<void**>(&counts), std::uint64_t{blocks} * 4), "cudaMalloc[cuda_count]",
          __LINE__);
    Check(cudaMemset(counts, 0, std::uint64_t{blocks} * 4), "cudaMemset[cuda_count]", __LINE__);
    Cuda_Slice_Yield(hold, K::Step_Count, t0);
    (void)Cuda_Slice_Run(hold, Loop_Of(Loop_Count, K::Step_Count, K::Sync_1, K::Sync_1, __LINE__), blocks,
                         [&](std::uint64_t first, std::uint64_t b) {
                           return K::Count(static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(b), n,
                                           old_copy, current, counts);
                         });
    const bool scanned = Cuda_Scan_Checked(counts, blocks, &total) == 1;
    Cuda_Slice_Yield(hold, K::Step_Scan, t0);
    if (!scanned || total == 0) {
      Check(cudaFree(counts), "cudaFree[cuda_count]", __LINE__);
      Free_Old(old_copy);
      Free_Old(new_pages);
      if (!scanned) {
        Error_Fct(hwnd, Level_Warning, gpu_volume_texts::Memory_Error_In_Undo);
        Error_Fct(hwnd, Level_Warning, gpu_volume_texts::Undo_For_Latest_Operation_Is_Lost);
      }
      return nullptr;
    }
    R* records = nullptr;
    if (!Cuda_Memory_Enough(std::uint64_t{total} * sizeof(R), K::Stop, K::Unit)) {
      Check(cudaFree(counts), "cudaFree[cuda_count]", __LINE__);
      Free_Old(old_copy);
      Free_Old(new_pages);
      return nullptr;
    }
    Check(cudaMalloc(reinterpret_cast<void**>(&records), std::uint64_t{total} * sizeof(R)), "cudaMalloc[mom_undo]",
          __LINE__);
    (void)Cuda_Slice_Run(hold, Loop_Of(Loop_Write, K::Step_Write, K::Sync_3, K::Sync_3, __LINE__), blocks,
                         [&](std::uint64_t first, std::uint64_t b) {
                           return K::Write(static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(b), n,
                                           old_copy, current, counts, records);
                         });
    Check(cudaFree(counts), "cudaFree[cuda_count]", __LINE__);
    Free_Old(old_copy);
    Free_Old(new_pages);
    payload = static_cast<R*>(std::malloc((std::uint64_t{total} + 1) * sizeof(R)));
    if (payload == nullptr) {
      Error_Fct(hwnd, Level_Warning, gpu_volume_texts::Memory_Error_In_Undo);
      Error_Fct(hwnd, Level_Warning, gpu_volume_texts::Undo_For_Latest_Operation_Is_Lost);
      Check(cudaFree(records), "cudaFree[mom_undo]", __LINE__);
      return nullptr;
    }
    std::memset(payload, 0, sizeof(R));
    payload[0].index = total;
    R* host = payload + 1;
    (void)Cuda_Slice_Run(hold, Loop_Of(Loop_Download, K::Step_Download, "cudaMemcpy[buffer]", nullptr, __LINE__), total,
                         [&](std::uint64_t first, std::uint64_t m) {
                           return cudaMemcpy(host + first, records + first, m * sizeof(R), cudaMemcpyDeviceToHost);
                         });
    Check(cudaFree(records), "cudaFree[mom_undo]", __LINE__);
    if (lazy) {
      // Every gathered page but the volume's last is whole, so the gathered
      // index splits into page rank and place in the page; the pages are in
      // increasing order, so the records stay in increasing voxel index.
      for (std::uint32_t r = 0; r < total; ++r) {
        const std::uint32_t c = host[r].index;
        host[r].index = pages[c / Undo_Voxel_Page] * Undo_Voxel_Page + c % Undo_Voxel_Page;
      }
    }
    Cuda_Slice_Trace_Total(K::Stop, t0);
  }
  if constexpr (sizeof(T) == 1) {
    if (Flag_Trace >= 1) Error_Fct(hwnd, Level_Trace, gpu_volume_texts::Recorded_Voxels_In_TAG_Undo_List, static_cast<int>(total));
  }
  Fct_Update(UPDATE_MEMORY, nullptr, nullptr, nullptr);
  (void)Cuda_Car_2_Loc(0);
  return payload;
}

template <class K>
int Voxel_Unit<K>::UndoRedo(std::uint8_t undo, void* payload) {
  if (payload == nullptr) return 0;
  cuda_vars::Volume vol;
  if (!Volume(&vol)) return 0;
  const R* list = static_cast<const R*>(payload) + 1;
  const std::uint32_t m = static_cast<const R*>(payload)[0].index;
  Undo_Box box{};
  {
    cuda_db::Gpu_Hold hold(K::UndoRedo);
    const std::uint64_t count = cuda_vars::Count(vol.res);
    T* volume = *K::Volume(vol);
    if (count == 0 || volume == nullptr) return 0;
    // A payload of another volume size must not write past this one. The
    // records' box goes to the ring, so that the catch-up redoes it only.
    box = Undo_Box{{vol.res[0], vol.res[1], vol.res[2]}, {-1, -1, -1}};
    for (std::uint32_t i = 0; i < m; ++i) {
      if (list[i].index >= count) {
        Error_Fct(hwnd, Level_Warning, gpu_volume_texts::Voxel_Is_Outside_The_GPU_Volume, K::UndoRedo, list[i].index);
        return 0;
      }
      const std::uint32_t at[3] = {list[i].index % vol.res[0], list[i].index / vol.res[0] % vol.res[1],
                                   list[i].index / (std::uint32_t{vol.res[0]} * vol.res[1])};
      for (int a = 0; a < 3; ++a) {
        box.lo[a] = std::min(box.lo[a], int(at[a]));
        box.hi[a] = std::max(box.hi[a], int(at[a]));
      }
    }
    if (m != 0) Undo_Changed_Box_Set(box);
    if (m != 0) {
      const double t0 = Cuda_Slice_Now();
      if (!Cuda_Memory_Enough(std::uint64_t{m} * sizeof(R), K::UndoRedo, K::Unit)) return 0;
      R* records = nullptr;
      Check(cudaMalloc(reinterpret_cast<void**>(&records), std::uint64_t{m} * sizeof(R)), "cudaMalloc[mom_undo]",
            __LINE__);
      Check(cudaMemcpy(records, list, std::uint64_t{m} * sizeof(R), cudaMemcpyHostToDevice), "cudaMemcpy[mom_undo]",
            __LINE__);
      Cuda_Slice_Yield(hold, K::Step_Apply, t0);
      const std::uint32_t threads = Cuda_Thread_Block == 0 ? 64 : Cuda_Thread_Block;
      const std::uint32_t blocks = (m + threads - 1) / threads;
      // The count and volume are read again: the yield let other GPU users run.
      volume = *K::Volume(vol);
      if (volume == nullptr || cuda_vars::Count(vol.res) != count) {
        Check(cudaFree(records), "cudaFree[mom_undo]", __LINE__);
        return 0;
      }
      (void)Cuda_Slice_Run(hold, Loop_Of(Loop_Apply, K::Step_Apply, K::Sync_Apply, K::Sync_Apply, __LINE__), blocks,
                           [&](std::uint64_t first, std::uint64_t b) {
                             return K::Apply(static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(b),
                                             threads, m, undo, records, volume);
                           });
      Check(cudaFree(records), "cudaFree[mom_undo]", __LINE__);
      Cuda_Slice_Trace_Total(K::UndoRedo, t0);
      // The volume is the stroke's before or after again, not the set saved
      // since: work to save as the stroke was. The box's host copy follows
      // below, so only the mark is raised.
      Cuda_Unsaved_Raise(K::Labels ? CUDA_FLAG_UNSAVED_TAG : CUDA_FLAG_UNSAVED_GLI);
    }
  }
  // Only the box's voxels changed: its rows go to the host copy. The work
  // volume is not written here; the catch-up's clip step makes it again
  // from this volume and copies what it wrote.
  if (m == 0) {
    (void)Cuda_Car_2_Loc(0);
  } else if constexpr (K::Labels) {
    (void)Cuda_Car_2_Loc_Box(box.lo, box.hi);
  } else {
    (void)Cuda_Car_2_Loc_Box_GLI(box.lo, box.hi);
  }
  return 1;
}

Voxel_Unit<Tag_Kind>& Tag_Unit() {
  static Voxel_Unit<Tag_Kind> unit;
  return unit;
}
Voxel_Unit<Gli_Kind>& Gli_Unit() {
  static Voxel_Unit<Gli_Kind> unit;
  return unit;
}

}  // namespace

int Undo_Voxel_Start_TAG() { return Tag_Unit().Start(false); }
int Undo_Voxel_Start_GLI() { return Gli_Unit().Start(false); }
int Undo_Voxel_Start_Lazy_TAG() { return Tag_Unit().Start(true); }
int Undo_Voxel_Start_Lazy_GLI() { return Gli_Unit().Start(true); }
void Undo_Voxel_Touch_TAG(const int lo[3], const int hi[3]) { Tag_Unit().Touch(lo, hi); }
void Undo_Voxel_Touch_GLI(const int lo[3], const int hi[3]) { Gli_Unit().Touch(lo, hi); }
std::uint32_t Undo_Voxel_Pages_TAG() { return Tag_Unit().Pages(); }
std::uint32_t Undo_Voxel_Pages_GLI() { return Gli_Unit().Pages(); }
Undo_Cuda_TAG* Undo_Voxel_Stop_TAG() { return Tag_Unit().Stop(); }
Undo_Cuda_GLI* Undo_Voxel_Stop_GLI() { return Gli_Unit().Stop(); }
int Undo_Voxel_UndoRedo_TAG(std::uint8_t undo, void* payload) { return Tag_Unit().UndoRedo(undo, payload); }
int Undo_Voxel_UndoRedo_GLI(std::uint8_t undo, void* payload) {
  // The save copy keeps the grey levels this changes.
  (void)Cuda_Car_Sav_Make();
  return Gli_Unit().UndoRedo(undo, payload);
}
int Undo_Voxel_Running_TAG() { return Tag_Unit().Running(); }
int Undo_Voxel_Running_GLI() { return Gli_Unit().Running(); }
std::uint8_t* Undo_Voxel_Exponent(int gli, int loop) {
  if (loop < 0 || loop >= Loop_Nb) return nullptr;
  return gli == 0 ? Tag_Unit().Exponent(loop) : gli == 1 ? Gli_Unit().Exponent(loop) : nullptr;
}
