#include "gpu/dispatch/edit_rotate.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>

#include "core/gpu_volume/cuda_db.h"
#include "core/gpu_volume/cuda_vars.h"
#include "core/gpu_volume/unsaved_mark.h"
#include "core/model/model_variables.h"
#include "gpu/access/access_hold.h"
#include "gpu/access/cuda_fatal.h"
#include "gpu/dispatch/kernels/rotate_launch.h"
#include "gpu/dispatch/update_dispatch.h"
#include "platform/device/device_runtime.h"
#include "plugin_api/names/mode_reslice_names.h"
#include "plugin_api/names/mode_rotate_names.h"
#include "plugin_api/names/system_gpu_names.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/strings.h"

namespace {

constexpr char kStep[] = "Rotate_Cuda_Compute";
constexpr char kModule[] = "rotate_compute";

Model_Variable v_flt_matrix(var_names::ROTATE_FLT_MATRIX);
Model_Variable v_flt_invert(var_names::ROTATE_FLT_INVERT);
Model_Variable v_voxel_cuda(var_names::RESLICE_VOXEL_CUDA);

Rotate_Message_Fct g_message = nullptr;

template <typename T>
T* Array(Model_Variable& v) {
  T** slot = v.As<T*>();
  return slot != nullptr ? *slot : nullptr;
}

// Matrix entries within this of a whole number are taken as it: a quarter
// turn built from a float angle then maps voxels onto voxels exactly, with
// no blur of the grey levels and no extra voxel on the box.
float Snap(float v) {
  const float r = std::nearbyint(v);
  return std::fabs(v - r) < 1e-6f ? r : v;
}

// A device volume the step owns until Release hands it on.
class Owned_Volume {
 public:
  Owned_Volume() = default;
  ~Owned_Volume() {
    if (v_.tag != nullptr) (void)cudaFree(v_.tag);
    if (v_.gli != nullptr) (void)cudaFree(v_.gli);
  }
  Owned_Volume(const Owned_Volume&) = delete;
  Owned_Volume& operator=(const Owned_Volume&) = delete;

  // 1 when both buffers of n[0] x n[1] x n[2] voxels were made.
  int Make(const std::uint16_t n[3]) {
    for (int a = 0; a < 3; ++a) v_.n[a] = n[a];
    const std::size_t count = std::size_t(n[0]) * n[1] * n[2];
    void* tag = nullptr;
    void* gli = nullptr;
    if (cudaMalloc(&tag, count) != cudaSuccess) return 0;
    v_.tag = static_cast<std::uint8_t*>(tag);
    if (cudaMalloc(&gli, count * sizeof(float)) != cudaSuccess) return 0;
    v_.gli = static_cast<float*>(gli);
    return 1;
  }
  const Rotate_Volume& Get() const { return v_; }
  Rotate_Volume Release() {
    const Rotate_Volume out = v_;
    v_.tag = nullptr;
    v_.gli = nullptr;
    return out;
  }

 private:
  Rotate_Volume v_{};
};

// What stopped a turn that is told to the user once the GPU lock is left:
// the message box must never wait with the device locked.
struct Rotate_Refusal {
  bool gpu_memory = false;  // the turn needs more device memory than is free
  std::size_t need = 0, free_bytes = 0;
  bool host_memory = false;  // a host buffer of the margins could not be made
  int line = 0, dim = 0;
};

int Refuse_Memory(std::size_t need, std::size_t free_bytes, Cuda_Step_Timer* timer, Rotate_Refusal* refusal) {
  refusal->gpu_memory = true;
  refusal->need = need;
  refusal->free_bytes = free_bytes;
  timer->Single(kStep);
  return 0;
}

void Tell_Refusal(const Rotate_Refusal& refusal) {
  if (refusal.host_memory)
    Error_Fct(hwnd, Level_Error, "line %-4d of %s \nmemory error in malloc (var=%s, dim=%dx%d)", refusal.line,
              kModule, "loc_empty[i]", refusal.dim, 1);
  if (!refusal.gpu_memory) return;
  const std::size_t need = refusal.need, free_bytes = refusal.free_bytes;
  char a[32], b[32];
  char text[256];
  std::snprintf(text, sizeof text,
                "The rotation need " STYLE_BLUE "%s" STYLE_BLACK "\nYou only have " STYLE_BLUE "%s" STYLE_BLACK
                " free\n\nThe operation has been aborted",
                Int_2_Byte(static_cast<long long>(need), a), Int_2_Byte(static_cast<long long>(free_bytes), b));
  if (g_message != nullptr) (void)g_message("WARNING!", "Not enough GPU memory", text, 0, 0);
  Error_Fct(hwnd, Level_Warning, STYLE_BOLD STYLE_YELLOW "Warning:" STYLE_BLACK " Not enough GPU memory");
}

// The turned box of an n[0] x n[1] x n[2] volume under the row-vector matrix m.
void Turned_Size(const float m[16], const std::uint16_t n[3], long long out[3]) {
  float lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
  for (int c = 0; c < 8; ++c) {
    const float p[3] = {(c & 1) ? float(n[0]) : 0.0f, (c & 2) ? float(n[1]) : 0.0f, (c & 4) ? float(n[2]) : 0.0f};
    float w = p[0] * m[3] + p[1] * m[7] + p[2] * m[11] + m[15];
    if (w == 0.0f) w = 1.0f;
    for (int a = 0; a < 3; ++a) {
      const float v = (p[0] * m[a] + p[1] * m[4 + a] + p[2] * m[8 + a] + m[12 + a]) / w;
      if (c == 0 || v < lo[a]) lo[a] = v;
      if (c == 0 || v > hi[a]) hi[a] = v;
    }
  }
  for (int a = 0; a < 3; ++a) out[a] = static_cast<long long>(std::ceil(hi[a]) - std::floor(lo[a]));
}

// Leading and trailing unused entries of each axis: 1; 0 when no entry is
// used; -1 when a host buffer could not be made (into `*refusal`).
int Margins(const Rotate_Volume& turned, std::uint16_t low[3], std::uint16_t high[3], Rotate_Refusal* refusal) {
  unsigned* used[3] = {nullptr, nullptr, nullptr};
  unsigned* host[3] = {nullptr, nullptr, nullptr};
  int ok = 1;
  for (int a = 0; a < 3; ++a) {
    void* p = nullptr;
    CUDA_FATAL_CHECK(cudaMalloc(&p, turned.n[a] * sizeof(unsigned)), "cudaMalloc[cuda_empty]");
    used[a] = static_cast<unsigned*>(p);
    CUDA_FATAL_CHECK(cudaMemset(p, 0, turned.n[a] * sizeof(unsigned)), "cudaMemset[cuda_empty]");
  }
  CUDA_FATAL_CHECK(Rotate_Cleanup_Launch(turned, used[0], used[1], used[2]), "Rotate_Cleanup");
  CUDA_FATAL_CHECK(cudaDeviceSynchronize(), "cudaDeviceSynchronize[Rotate_Cleanup]");
  for (int a = 0; a < 3 && ok; ++a) {
    host[a] = static_cast<unsigned*>(std::malloc(turned.n[a] * sizeof(unsigned)));
    if (host[a] == nullptr) {
      refusal->host_memory = true;
      refusal->line = __LINE__;
      refusal->dim = int(turned.n[a]);
      ok = -1;
      break;
    }
    CUDA_FATAL_CHECK(cudaMemcpy(host[a], used[a], turned.n[a] * sizeof(unsigned), cudaMemcpyDeviceToHost),
                     "cudaMemcpy[loc_empty[i]]");
  }
  for (int a = 0; a < 3; ++a) (void)cudaFree(used[a]);
  for (int a = 0; a < 3 && ok == 1; ++a) {
    const int n = turned.n[a];
    int lo = 0, hi = 0;
    while (lo < n && host[a][lo] == 0) ++lo;
    while (hi < n - lo && host[a][n - 1 - hi] == 0) ++hi;
    if (lo == n) ok = 0;
    low[a] = std::uint16_t(lo);
    high[a] = std::uint16_t(hi);
  }
  for (int a = 0; a < 3; ++a) std::free(host[a]);
  return ok;
}

void Report_Cap(unsigned long long allowed, std::size_t basis, float from, float to) {
  char b[32];
  Error_Fct(hwnd, Level_Report, STYLE_BOLD STYLE_YELLOW "Warning:" STYLE_BLACK " Max nb of voxel = %s",
            Int_2_Str(static_cast<long long>(allowed), b));
  Error_Fct(hwnd, Level_Report, "\t (= $RESLICE_VOXEL_CUDA * " STYLE_BLUE "%d" STYLE_BLACK "Gb)", int(basis >> 30));
  Error_Fct(hwnd, Level_Report, "\t We had to increase the voxel size");
  Error_Fct(hwnd, Level_Report, "\t\t from: " STYLE_BLUE "%.3f", double(from));
  Error_Fct(hwnd, Level_Report, "\t\t to:    " STYLE_BLUE "%.3f", double(to));
  Error_Fct(hwnd, Level_Report, "\t\t To prevent a GPU memory overflow.");
}

}  // namespace

Rotate_Message_Fct Rotate_Message_Set(Rotate_Message_Fct fct) {
  const Rotate_Message_Fct old = g_message;
  g_message = fct;
  return old;
}

namespace {

// The sculpt brush's restore reads the saved grey levels voxel for voxel in
// the volume's present shape. After a turn the old copy has the old shape (a
// larger turned box would be read past its end), so the copy is taken again
// from the turned grey levels; where that cannot be done it is dropped and
// the restore has nothing to read. A copy taken and not yet made is the
// grey levels as they stand, turned with them.
void Renew_Saved_Grey() {
  float** sav = cuda_vars::car_sav.Get();
  if (sav == nullptr || *sav == nullptr) return;
  if (Cuda_Car_2_Sav(0) == 1) return;
  Cuda_Car_Sav_Drop();
}

// The turn, with the GPU lock held for its whole life by the caller.
int Rotate_Held(const Access_Cuda_Hold& hold, const float flt[16], const float inv[16], Rotate_Budget rule,
                Rotate_Refusal* refusal) {
  Cuda_Step_Timer timer;
  const cuda_vars::Volumes vol = cuda_vars::Read(hold);
  std::uint16_t* res = vol.car.res;
  float* org = vol.car.org;
  float* inc = vol.car.inc;
  float** gli_slot = vol.car.gli;
  std::uint8_t** tag_slot = vol.car.tag;
  if (res == nullptr || org == nullptr || inc == nullptr || gli_slot == nullptr || *gli_slot == nullptr ||
      tag_slot == nullptr || *tag_slot == nullptr || flt == nullptr || inv == nullptr)
    return 0;
  const Rotate_Volume old{{res[0], res[1], res[2]}, *tag_slot, *gli_slot};
  if (std::size_t(old.n[0]) * old.n[1] * old.n[2] == 0) return 0;

  float turn[16], back[9];
  for (int i = 0; i < 16; ++i) turn[i] = Snap(flt[i]);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) back[3 * r + c] = Snap(inv[4 * r + c]);

  long long size[3];
  Turned_Size(turn, old.n, size);
  Error_Fct(hwnd, Level_Report,
            "Rotation: from " STYLE_BLUE "%d" STYLE_BLACK "x" STYLE_BLUE "%d" STYLE_BLACK "x" STYLE_BLUE "%d" STYLE_BLACK
            " voxels",
            old.n[0], old.n[1], old.n[2]);

  // One block a row and one thread a voxel: a row wider than a block
  // cannot be launched, and a volume that size would not fit the
  // pipeline's kernels either.
  cudaDeviceProp prop{};
  CUDA_FATAL_CHECK(cudaGetDeviceProperties(&prop, 0), "cudaGetDeviceProperties");
  for (int a = 0; a < 3; ++a) {
    if (size[a] < 1 || size[a] > 65535 || (a == 0 && size[a] > prop.maxThreadsPerBlock)) {
      Error_Fct(hwnd, Level_Warning,
                STYLE_BOLD STYLE_YELLOW "Warning:" STYLE_BLACK " The rotated volume would be " STYLE_BLUE
                "%lld" STYLE_BLACK "x" STYLE_BLUE "%lld" STYLE_BLACK "x" STYLE_BLUE "%lld" STYLE_BLACK
                " voxels; at most " STYLE_BLUE "%d" STYLE_BLACK " fit across.\nThe operation has been aborted",
                size[0], size[1], size[2], prop.maxThreadsPerBlock);
      return 0;
    }
  }
  const std::uint16_t turned_n[3] = {std::uint16_t(size[0]), std::uint16_t(size[1]), std::uint16_t(size[2])};
  const std::size_t turned_count = std::size_t(turned_n[0]) * turned_n[1] * turned_n[2];

  std::size_t free_bytes = 0, total = 0;
  CUDA_FATAL_CHECK(cudaMemGetInfo(&free_bytes, &total), "cudaMemGetInfo");
  if (turned_count * 10 >= free_bytes) return Refuse_Memory(turned_count * 10, free_bytes, &timer, refusal);

  Owned_Volume turned;
  if (turned.Make(turned_n) == 0) return Refuse_Memory(turned_count * 10, free_bytes, &timer, refusal);
  CUDA_FATAL_CHECK(Rotate_Interpolate_Launch(old, turned.Get(), back), "Rotate_Interpolate");
  CUDA_FATAL_CHECK(cudaDeviceSynchronize(), "cudaDeviceSynchronize[Rotate_Interpolate]");

  std::uint16_t low[3], high[3];
  const int margins = Margins(turned.Get(), low, high, refusal);
  if (margins < 0) return 0;
  if (margins == 0) {
    Error_Fct(hwnd, Level_Warning,
              STYLE_BOLD STYLE_YELLOW "Warning:" STYLE_BLACK
              " No voxel of the volume is left inside the rotation.\nThe operation has been aborted");
    return 0;
  }

  // The kept box, and where it lies: the turn keeps the volume's centre,
  // and the trim moves the low corner by the margins cut below.
  std::uint16_t final_n[3];
  float new_inc[3], new_org[3];
  for (int a = 0; a < 3; ++a) {
    final_n[a] = std::uint16_t(turned_n[a] - low[a] - high[a]);
    const float centre = org[a] + float(old.n[a]) * 0.5f * inc[a];
    new_org[a] = centre - float(turned_n[a]) * 0.5f * inc[a] + float(low[a]) * inc[a];
    new_inc[a] = inc[a];
  }
  // The budget is counted against the whole device, or against what is
  // free now that the turned volume is made (the old one is still held).
  std::size_t basis = total;
  if (rule == Rotate_Budget::Free_Per_Axis)
    CUDA_FATAL_CHECK(cudaMemGetInfo(&basis, &total), "cudaMemGetInfo");
  const unsigned* voxel_budget = v_voxel_cuda.As<unsigned>();
  const unsigned long long allowed =
      voxel_budget != nullptr ? (static_cast<unsigned long long>(*voxel_budget) * basis) >> 30 : 0;
  const unsigned long long count = std::uint64_t(final_n[0]) * final_n[1] * final_n[2];
  float step = 1.0f;
  if (allowed != 0 && count > allowed) {
    // The budget counts voxels. Taking the cube root of the ratio per axis
    // keeps about the allowed number; the per-axis rule scales each axis by
    // the ratio itself and keeps about its cube.
    const float ratio = float(double(allowed) / double(count));
    const float per_axis = rule == Rotate_Budget::Total_Cube_Root ? std::cbrt(ratio) : ratio;
    const float from = new_inc[0];
    for (int a = 0; a < 3; ++a) {
      new_inc[a] = inc[a] / per_axis;
      const float extent = float(final_n[a]) * inc[a];
      final_n[a] = std::uint16_t(std::max(1.0f, std::floor(float(final_n[a]) * per_axis + 1e-4f)));
      new_org[a] += (extent - float(final_n[a]) * new_inc[a]) * 0.5f;
    }
    step = 1.0f / per_axis;
    Report_Cap(allowed, basis, from, new_inc[0]);
  }

  Owned_Volume kept;
  if (kept.Make(final_n) == 0) return Refuse_Memory(turned_count * 10, free_bytes, &timer, refusal);
  if (step != 1.0f) {
    CUDA_FATAL_CHECK(Rotate_Resize_2_Launch(turned.Get(), kept.Get(), low, step), "Rotate_Resize_2");
    CUDA_FATAL_CHECK(cudaDeviceSynchronize(), "cudaDeviceSynchronize[Rotate_Resize_2]");
  } else {
    CUDA_FATAL_CHECK(Rotate_Resize_Launch(turned.Get(), kept.Get(), low), "Rotate_Resize");
    CUDA_FATAL_CHECK(cudaDeviceSynchronize(), "cudaDeviceSynchronize[Rotate_Resize]");
  }

  // Everything is ready: only now does the group's volume change.
  const Rotate_Volume done = kept.Release();
  CUDA_FATAL_CHECK(cudaFree(old.gli), "cudaFree[old_gli]");
  *gli_slot = done.gli;
  CUDA_FATAL_CHECK(cudaFree(old.tag), "cudaFree[old_tag]");
  *tag_slot = done.tag;
  for (int a = 0; a < 3; ++a) {
    res[a] = done.n[a];
    org[a] = new_org[a];
    inc[a] = new_inc[a];
  }
  if (std::uint16_t* roi_max = cuda_vars::roi_max.Value())
    for (int a = 0; a < 3; ++a) roi_max[a] = done.n[a];
  // Both volumes are new: a save writes the turned volume, and their host
  // copies (of the old grid) are due.
  if (vol.flag != nullptr) Cuda_Device_Edited(CUDA_FLAG_UNSAVED, vol.flag);
  Renew_Saved_Grey();
  Error_Fct(hwnd, Level_Report,
            "Rotation: to    " STYLE_BLUE "%d" STYLE_BLACK "x" STYLE_BLUE "%d" STYLE_BLACK "x" STYLE_BLUE "%d" STYLE_BLACK
            " voxels",
            done.n[0], done.n[1], done.n[2]);
  timer.Single(kStep);
  return 1;
}

}  // namespace

int Rotate_Cuda_Resample(const float turn[16], const float back[16], Rotate_Budget rule) {
  if (turn == nullptr || back == nullptr) return 0;
  Rotate_Refusal refusal;
  int done = 0;
  {
    // A pipeline run paused between its time slices still points into the
    // buffers the turn replaces: runs are kept out before the GPU lock is
    // taken, in the order a run takes them.
    const Cuda_Dispatch_Exclusive runs_out;
    const Access_Cuda_Hold hold(kStep);  // for the step's life
    done = Rotate_Held(hold, turn, back, rule, &refusal);
  }
  Tell_Refusal(refusal);
  return done;
}

int Rotate_Cuda_Compute() {
  return Rotate_Cuda_Resample(Array<float>(v_flt_matrix), Array<float>(v_flt_invert), Rotate_Budget::Total_Cube_Root);
}
