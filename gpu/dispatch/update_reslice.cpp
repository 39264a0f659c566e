// The reslice stage: bounding region of the group, sizing under the voxel
// budget, variant choice, the labels and grey levels in one chunked pass, and
// the hand-over from the original data to the regular volume.
#include "gpu/dispatch/update_reslice.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>
#include <vector>

#include "core/gpu_volume/cuda_db.h"
#include "core/gpu_volume/cuda_vars.h"
#include "core/model/frame_2d.h"
#include "core/model/model_variables.h"
#include "core/model/shared_word.h"
#include "core/model/root_2d.h"
#include "core/model/tree_2d.h"
#include "gpu/access/access_hold.h"
#include "gpu/access/chunked_launch.h"
#include "gpu/access/cuda_fatal.h"
#include "gpu/dispatch/kernels/reslice_launch.h"
#include "gpu/dispatch/reslice_stack.h"
#include "gpu/dispatch/update_dispatch.h"
#include "gpu/dispatch/update_stages.h"
#include "imgconv/core/kest_image.h"
#if !defined(VORLAN_CUDA)
#include "platform/device/device_config.h"
#endif
#include "plugin_api/names/mode_reslice_names.h"
#include "plugin_api/names/system_gpu_names.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/strings.h"
#include "support/utilcore/util_hooks.h"

namespace {

constexpr const char* kName = "Cuda_Update_Reslice";
constexpr std::uint32_t kClassFrame = 0x2FFF;

Model_Variable v_clip(var_names::RESLICE_CLIP);
Model_Variable v_voxel_cuda(var_names::RESLICE_VOXEL_CUDA);

// Chunk exponent of the pass that gives the labels and the grey levels.
signed char exponent_both = 14;

template <typename T>
T* Array(Model_Variable& v) {
  T** slot = v.As<T*>();
  return slot != nullptr ? *slot : nullptr;
}

// The box of the points added, as one walk over all of them in order gives
// it (Finish): the first point sets it, a later point widens it only where
// it lies strictly outside, so among equal values the first stays, a later
// NaN is passed over and a first NaN holds. Boxes of points that follow
// each other merge into the box of all of them.
struct Bounds {
  float lo[3] = {100000.0f, 100000.0f, 100000.0f};
  float hi[3] = {-100000.0f, -100000.0f, -100000.0f};
  float first[3] = {};
  bool seen[3] = {};  // a value that is a number on the axis
  bool set = false;
  void Add(const Point_4D& p) {
    const float v[3] = {p.x, p.y, p.z};
    if (!set) std::copy(v, v + 3, first);
    set = true;
    for (int a = 0; a < 3; ++a) {
      if (std::isnan(v[a])) continue;
      if (!seen[a] || v[a] < lo[a]) lo[a] = v[a];
      if (!seen[a] || v[a] > hi[a]) hi[a] = v[a];
      seen[a] = true;
    }
  }
  void Merge(const Bounds& later) {
    if (!later.set) return;
    if (!set) {
      *this = later;
      return;
    }
    for (int a = 0; a < 3; ++a) {
      if (!later.seen[a]) continue;
      if (!seen[a] || later.lo[a] < lo[a]) lo[a] = later.lo[a];
      if (!seen[a] || later.hi[a] > hi[a]) hi[a] = later.hi[a];
      seen[a] = true;
    }
  }
  void Finish() {
    for (int a = 0; a < 3; ++a)
      if (set && std::isnan(first[a])) lo[a] = hi[a] = first[a];
  }
};

void Frame_Bounds(Vorlan_2D_Frame* f, Bounds* b) {
  const float w = f->Res_X, h = f->Res_Y;
  for (float d : {-0.5f, 0.5f}) b->Add(f->Frm_2_Org(0.0f, 0.0f, d, 0.0f));
  for (float d : {-0.5f, 0.5f}) b->Add(f->Frm_2_Org(w, 0.0f, d, 0.0f));
  for (int j = 0; j <= f->Res_X; ++j)
    for (float d : {-0.5f, 0.5f}) b->Add(f->Frm_2_Org(float(j), h, d, 0.0f));
  for (int k = 0; k <= f->Res_Y; ++k)
    for (float d : {-0.5f, 0.5f}) b->Add(f->Frm_2_Org(w, float(k), d, 0.0f));
}

// The box of every frame's edges. A point costs a walk up the tree, some
// thousand a frame: the frames are walked on the device's workers, each
// into its own box, and the boxes merged in the frames' order.
Bounds Group_Bounds(const std::vector<Vorlan_2D_Frame*>& frames) {
  std::vector<Bounds> boxes(frames.size());
  struct Work {
    const std::vector<Vorlan_2D_Frame*>& frames;
    std::vector<Bounds>& boxes;
  } work{frames, boxes};
  const auto walk = [](void* context, std::size_t begin, std::size_t end) {
    const Work& w = *static_cast<const Work*>(context);
    for (std::size_t i = begin; i < end; ++i) Frame_Bounds(w.frames[i], &w.boxes[i]);
  };
#if defined(VORLAN_CUDA)
  walk(&work, 0, frames.size());
#else
  Device_Parallel_For(frames.size(), 1, walk, &work);
#endif
  Bounds all;
  for (const Bounds& b : boxes) all.Merge(b);
  all.Finish();
  return all;
}

// The reduction as it has always been reported, then one line that says
// what the limit is and where it is raised: the budget is voxels per Gb of
// device memory, and on the CPU device "your GPU memory" is that budget, not
// a lack of memory.
void Warn_Reduced(std::uint64_t budget, std::uint32_t per_gb, std::uint64_t total, std::uint32_t w, std::uint32_t h,
                  std::uint32_t frames, const Reslice_Sizing& s) {
  char b0[32], b1[32], b2[32], b3[32], b4[32];
  const auto count = [](const std::uint16_t* r) { return static_cast<long long>(r[0]) * r[1] * r[2]; };
  Error_Fct(hwnd, Level_Report,
            STYLE_BOLD STYLE_YELLOW "Warning:" STYLE_NORMAL STYLE_BLACK " Max nb of voxel = " STYLE_BLUE "%s" STYLE_BLACK "\n"
            "\t (= $RESLICE_VOXEL_CUDA * " STYLE_BLUE "%d" STYLE_BLACK "Gb)\n"
            "\t The original dataset has:\n"
            "\t " STYLE_BLUE "%d" STYLE_BLACK "*" STYLE_BLUE "%d" STYLE_BLACK "*" STYLE_BLUE "%d" STYLE_BLACK " =" STYLE_BLUE "%s" STYLE_BLACK " voxels\n"
            "\t But we needed to re-slice it. This give:\n"
            "\t " STYLE_BLUE "%d" STYLE_BLACK "*" STYLE_BLUE "%d" STYLE_BLACK "*" STYLE_BLUE "%d" STYLE_BLACK " =" STYLE_BLUE "%s" STYLE_BLACK " voxels\n"
            "\t But that's to much for your GPU memory.\n"
            "\t We had to decrease the resolution to:\n"
            "\t " STYLE_BLUE "%d" STYLE_BLACK "*" STYLE_BLUE "%d" STYLE_BLACK "*" STYLE_BLUE "%d" STYLE_BLACK " =" STYLE_BLUE "%s" STYLE_BLACK " voxels\n"
            "\t The limit is the voxel budget of " STYLE_BLUE "%s" STYLE_BLACK " voxels (" STYLE_BLUE "%s" STYLE_BLACK
            " per Gb), not the memory: the labels and surfaces are made at " STYLE_BLUE "%d*%d*%d" STYLE_BLACK
            "; raise it in File > Config, tab 3D (\"Max nb of Voxel per Gb GPU RAM\"), or with the line"
            " \"reslice: voxel N\" (N voxels per Gb)",
            Int_2_Str(static_cast<long long>(budget), b0), static_cast<int>(total >> 30), int(w), int(h),
            int(frames), Int_2_Str(static_cast<long long>(w) * h * frames, b1), s.first_res[0], s.first_res[1],
            s.first_res[2], Int_2_Str(count(s.first_res), b2), s.res[0], s.res[1], s.res[2],
            Int_2_Str(count(s.res), b3), b0, Int_2_Str(static_cast<long long>(per_gb), b4), s.res[0], s.res[1],
            s.res[2]);
}

// Runs the pass of the variant that gives the labels and the grey levels, in
// chunks of 2^k blocks, each followed by a synchronisation and a turn for
// other GPU users.
void Pass(Access_Cuda_Hold& gpu_hold, Reslice_Variant v, const Reslice_Args& args) {
  static const char* const kernels[3] = {"Reslice_Cubic", "Reslice_Interpolate", "Reslice_Spherical"};
  static const char* const chunks[3] = {"Cuda_Update_Reslice_TAG_GLI (Cubic)",
                                        "Cuda_Update_Reslice_TAG_GLI (Interpolate)",
                                        "Cuda_Update_Reslice_TAG_GLI (Spherical)"};
  const int vi = static_cast<int>(v);
  char sync_label[64];
  std::snprintf(sync_label, sizeof sync_label, "cudaDeviceSynchronize[%s]", kernels[vi]);
  const unsigned threads = Cuda_Thread_Block == 0 ? 64u : static_cast<unsigned>(Cuda_Thread_Block);
  const std::uint64_t blocks = (std::uint64_t{args.count} + threads - 1) / threads;
  signed char* k = &exponent_both;
  const bool timed = Delay_Loop.load(std::memory_order_relaxed) != 0;
  float longest = 0.0f;
  int runs = 0;
  for (std::uint64_t first = 0; first < blocks;) {
    const int e = std::clamp<int>(*k, 0, 30);
    const std::uint64_t n = std::min<std::uint64_t>(std::uint64_t{1} << e, blocks - first);
    const auto t0 = std::chrono::steady_clock::now();
    CUDA_FATAL_CHECK(
        Reslice_Launch_Both(v, static_cast<unsigned>(first), static_cast<unsigned>(n), threads, args), sync_label);
    CUDA_FATAL_CHECK(cudaDeviceSynchronize(), sync_label);
    const float ms = std::chrono::duration<float, std::milli>(std::chrono::steady_clock::now() - t0).count();
    longest = std::max(longest, ms);
    ++runs;
    Error_Fct(hwnd, Level_Trace_2, "%s", chunks[vi]);
    first += n;
    gpu_hold.Pause(chunks[vi]);
  }
  if (timed) *k = Cuda_Chunk_Adapt(*k, longest, runs);
  Error_Fct(hwnd, Level_Trace_2, "%s", "Cuda_Update_Reslice_TAG_GLI");
}

// Puts the loaded slices (`slice` values each) in the order of their places:
// slice i of the data becomes the frame order[i], through one slice of
// scratch.
void Stack_Order(std::int16_t* data, std::size_t slice, const std::vector<std::uint32_t>& order) {
  const std::vector<std::pair<int, int>> moves = Reslice_Stack_Moves(order);
  if (moves.empty()) return;
  std::int16_t* scratch = nullptr;
  const std::size_t bytes = slice * sizeof(std::int16_t);
  CUDA_FATAL_CHECK(cudaMalloc(reinterpret_cast<void**>(&scratch), bytes), "cudaMalloc[Reslice_Stack_Slice]");
  const auto at = [&](int k) { return k < 0 ? scratch : data + std::size_t(k) * slice; };
  for (const auto& [to, from] : moves)
    CUDA_FATAL_CHECK(cudaMemcpy(at(to), at(from), bytes, cudaMemcpyDeviceToDevice), "cudaMemcpy[Cuda_Org_Data]");
  CUDA_FATAL_CHECK(cudaFree(scratch), "cudaFree[Reslice_Stack_Slice]");
}

}  // namespace

bool Reslice_Size(const float e[3], std::uint32_t w, std::uint32_t h, std::uint32_t frames, std::uint64_t budget,
                  Reslice_Sizing* out) {
  const float big = std::max({e[0], e[1], e[2]});
  if (!(big > 0.0f) || !std::isfinite(big)) return false;
  std::uint32_t g = std::min<std::uint32_t>(std::max({w, h, frames}), 2048);
  if (g == 0) g = 1;
  bool first = true;
  out->reduced = false;
  for (;;) {
    const float inc = big / static_cast<float>(g);
    std::uint64_t product = 1;
    for (int a = 0; a < 3; ++a) {
      const float r = std::ceil(e[a] / inc);
      out->res[a] = static_cast<std::uint16_t>(std::clamp(r, 1.0f, 65535.0f));
      product *= out->res[a];
    }
    out->inc = inc;
    out->g = g;
    if (first) std::copy(out->res, out->res + 3, out->first_res);
    first = false;
    // A budget of one voxel or less can never be met: stop at the coarsest grid.
    if (product < budget || g == 1) break;
    g = g > 10 ? g - 10 : 1;
    out->reduced = true;
  }
  return true;
}

std::uint16_t Reslice_Samples(std::uint32_t w, std::uint32_t h, std::uint32_t frames, const std::uint16_t res[3]) {
  const std::uint32_t n = std::max({(w > 0 ? w - 1 : 0) / std::max<std::uint32_t>(res[0], 1),
                                    (h > 0 ? h - 1 : 0) / std::max<std::uint32_t>(res[1], 1),
                                    (frames > 0 ? frames - 1 : 0) / std::max<std::uint32_t>(res[2], 1)}) +
                          1;
  return static_cast<std::uint16_t>(std::min<std::uint32_t>(n, 65535));
}

float Cuda_Update_Reslice(Dispatch_Word* word) {
  Access_Cuda_Hold gpu_hold(kName);
  const cuda_vars::Volumes vol = cuda_vars::Read(gpu_hold);
  std::uint16_t* org_res = cuda_vars::org_res.Value();
  auto** org_data = cuda_vars::org_data.Get();
  auto* const slot = cuda_vars::group.Get();
  Vorlan_2D* const group = slot != nullptr ? Shared_Acquire(slot) : nullptr;
  std::uint16_t* car_res = vol.car.res;
  float* car_org = vol.car.org;
  float* car_inc = vol.car.inc;
  float** car_gli = vol.car.gli;
  std::uint8_t** car_tag = vol.car.tag;
  auto** car_sav = cuda_vars::car_sav.Get();
  if (org_res == nullptr || org_res[0] == 0 || org_res[1] == 0 || org_res[2] == 0) return 0.0f;
  if (org_data == nullptr || *org_data == nullptr || group == nullptr || car_res == nullptr ||
      car_org == nullptr || car_inc == nullptr || car_gli == nullptr || car_tag == nullptr || car_sav == nullptr)
    return 0.0f;
  *word &= ~CUDA_UPDATE_REGION;
  Cuda_Step_Timer timer;

  std::vector<Vorlan_2D_Frame*> group_frames;
  for (int i = 0; i < group->Child_Get_Nb(); ++i) {
    Vorlan_2D* c = group->Child_At(i);
    if (c != nullptr && c->Class_A_Get() == kClassFrame) group_frames.push_back(static_cast<Vorlan_2D_Frame*>(c));
  }
  Vorlan_2D_Frame* const first = group_frames.empty() ? nullptr : group_frames.front();
  const Bounds bounds = Group_Bounds(group_frames);
  timer.Step("Cuda_Update_Reslice (range)");
  gpu_hold.Pause("Cuda_Update_Reslice (range)");
  if (first == nullptr || first->Image == nullptr) return 0.0f;

  const Kest_Image* rec = first->Image;
  const std::uint16_t kind = Record_Geometry_Kind(rec);
  const std::uint32_t w = first->Res_X, h = first->Res_Y, frames = org_res[2];
  // The first record's matrix puts frame k at its slice step k. Frames
  // that lie elsewhere along its slice axis (an offset given to one, a first
  // gap of its own, positions the header's spacing does not keep) are read
  // at their own places, blended between the two around each sample. Where
  // frames share a place, the first one there makes the layer and the
  // others are left out: the volume of a series of several time points or
  // echoes is that of its first one alone, sized and sampled by the frames
  // read.
  Reslice_Stack stack;
  const bool measured = (kind & GEOMETRY_CURVED) == 0 && group_frames.size() == frames;
  const bool uneven =
      measured && Reslice_Stack_Make(Reslice_Stack_Measure(group_frames, rec->g1.matrix_inv), &stack);
  const std::uint32_t read = measured ? stack.read : frames;
  if (read < frames)
    Error_Fct(hwnd, Level_Report,
              "Cuda_Update_Reslice: %u of the %u frames share a place with a frame before them (a later time "
              "point or echo, or a copy) and are left out of the volume: each place's layer is its first frame",
              frames - read, frames);

  std::size_t free_mem = 0, total = 0;
  (void)cudaMemGetInfo(&free_mem, &total);
  const std::uint32_t* voxel_cuda = v_voxel_cuda.As<std::uint32_t>();
  const std::uint32_t per_gb = voxel_cuda != nullptr ? *voxel_cuda : 10000000u;
  const std::uint64_t budget = Reslice_Budget(per_gb, total);
  const float e[3] = {bounds.hi[0] - bounds.lo[0], bounds.hi[1] - bounds.lo[1], bounds.hi[2] - bounds.lo[2]};
  Error_Fct(hwnd, Level_Trace, "range: %.2f %.2f %.2f", double(e[0]), double(e[1]), double(e[2]));
  Reslice_Sizing size;
  if (!Reslice_Size(e, w, h, read, budget, &size)) {
    Error_Fct(hwnd, Level_Warning, "Cuda_Update_Reslice: the data set has no extent");
    return 0.0f;
  }
  if (size.reduced) Warn_Reduced(budget, per_gb, total, w, h, read, size);
  timer.Step("Cuda_Update_Reslice (resol)");
  gpu_hold.Pause("Cuda_Update_Reslice (resol)");

  Reslice_Variant variant = Reslice_Variant::Cubic;
  if (kind & GEOMETRY_CURVED) {
    variant = Reslice_Variant::Spherical;
  } else if (uneven || std::fabs(rec->g1.dim.x - size.inc) > 0.01f || std::fabs(rec->g1.dim.y - size.inc) > 0.01f ||
             std::fabs(rec->g1.dim.z - size.inc) > 0.01f || std::fabs(rec->g1.orient_h.x) < 0.999f ||
             std::fabs(rec->g1.orient_v.y) < 0.999f) {
    variant = Reslice_Variant::Interpolate;
  }
  if (uneven) Error_Fct(hwnd, Level_Trace, "Cuda_Update_Reslice: %u slices placed by their positions", read);

  Reslice_Args args{};
  const std::int32_t* clip = Array<std::int32_t>(v_clip);
  for (int i = 0; i < 6; ++i) args.clip[i] = clip != nullptr ? clip[i] : 0;
  args.fill = rec->g2.pix_fill;
  // A thousandth of a voxel along the record's axes, so that a voxel centre
  // lying on a pixel's edge falls on the same side for every axis. The slice
  // axis runs the way the matrix's does: against the normal for a series
  // numbered from the head down (the current group turns it), where a nudge
  // along the normal put the first frame's voxels outside.
  Matrix_4x4 m = rec->g1.matrix_inv;
  const Vector_4 &hv = rec->g1.orient_h, &vv = rec->g1.orient_v, &nv = rec->g1.normal;
  const Matrix_4x4& axes = rec->g1.matrix;
  const double along = axes[2][0] * double(nv.x) + axes[2][1] * double(nv.y) + axes[2][2] * double(nv.z);
  const Vector_4& d = rec->g1.dim;
  const double dz = along < 0.0 ? -double(d.z) : double(d.z);
  (void)m.translate(0.001 * (hv.x * d.x + vv.x * d.y + nv.x * dz), 0.001 * (hv.y * d.x + vv.y * d.y + nv.y * dz),
                    0.001 * (hv.z * d.x + vv.z * d.y + nv.z * dz), 1);
  (void)m.to_float(args.m);
  for (int a = 0; a < 3; ++a) {
    car_res[a] = size.res[a];
    car_org[a] = bounds.lo[a];
    car_inc[a] = size.inc;
    args.car[a] = size.res[a];
    args.org[a] = org_res[a];
    args.origin[a] = bounds.lo[a];
  }
  // The slices the volume is made of come first in the data; the ones left
  // out after them are never read.
  args.org[2] = static_cast<std::uint16_t>(read);
  args.inc = size.inc;
  args.n = Reslice_Samples(w, h, read, size.res);
  args.count = static_cast<std::uint32_t>(std::uint64_t{size.res[0]} * size.res[1] * size.res[2]);
  args.data = *org_data;
  args.geometry = kind;
  args.r0 = Record_Geometry_Radius(rec);
  const std::size_t voxels = args.count;

  (void)cudaFree(*car_tag);
  *car_tag = nullptr;
  CUDA_FATAL_CHECK(cudaMalloc(reinterpret_cast<void**>(car_tag), voxels), "cudaMalloc[Cuda_Car_TAG]");
  args.tag = *car_tag;
  (void)cudaFree(*car_gli);
  *car_gli = nullptr;
  CUDA_FATAL_CHECK(cudaMalloc(reinterpret_cast<void**>(car_gli), voxels * 4), "cudaMalloc[Cuda_Car_GLI]");
  args.gli = *car_gli;
  float* places = nullptr;
  if (uneven) {
    Stack_Order(*org_data, std::size_t{org_res[0]} * org_res[1], stack.order);
    CUDA_FATAL_CHECK(cudaMalloc(reinterpret_cast<void**>(&places), stack.places.size() * sizeof(float)),
                     "cudaMalloc[Reslice_Stack]");
    CUDA_FATAL_CHECK(cudaMemcpy(places, stack.places.data(), stack.places.size() * sizeof(float),
                                cudaMemcpyHostToDevice),
                     "cudaMemcpy[Reslice_Stack]");
    args.stack = places;
  }
  gpu_hold.Pause("Cuda_Update_Reslice (mem)");
  timer.Step("Cuda_Update_Reslice (mem)");
  // Labels and grey levels in one pass, which writes 0 as the grey level of
  // an outside voxel (the cut faces and the saver read them).
  Pass(gpu_hold, variant, args);
  timer.Step("Cuda_Update_Reslice (tag+gli)");
  if (places != nullptr) CUDA_FATAL_CHECK(cudaFree(places), "cudaFree[Reslice_Stack]");

  org_res[0] = org_res[1] = org_res[2] = 0;
  CUDA_FATAL_CHECK(cudaFree(*org_data), "cudaFree[Cuda_Org_Data]");
  *org_data = nullptr;
  if (auto* g = cuda_vars::grd_min.Get()) *g = 0;
  if (auto* g = cuda_vars::grd_max.Get()) *g = 0;

  // A save copy of the old grey levels goes; the new one is taken by the
  // load and made only when a grey-level edit or a restore needs it.
  Cuda_Car_Sav_Drop();
  gpu_hold.Pause("Cuda_Update_Reslice (mem sav)");
  timer.Step("Cuda_Update_Reslice (mem sav)");
  gpu_hold.Release();
  return timer.Total(kName);
}

int Cuda_Free_Reslice() {
  auto** car_gli = cuda_vars::car_gli.Get();
  auto** car_tag = cuda_vars::car_tag.Get();
  auto** car_sav = cuda_vars::car_sav.Get();
  if (car_gli != nullptr && *car_gli != nullptr) {
    CUDA_FATAL_CHECK(cudaFree(*car_gli), "cudaFree[Cuda_Car_GLI]");
    *car_gli = nullptr;
  }
  if (car_tag != nullptr && *car_tag != nullptr) {
    CUDA_FATAL_CHECK(cudaFree(*car_tag), "cudaFree[Cuda_Car_TAG]");
    *car_tag = nullptr;
  }
  if (car_sav != nullptr) Cuda_Car_Sav_Drop();
  if (std::uint16_t* r = cuda_vars::car_res.Value()) r[0] = r[1] = r[2] = 0;
  for (cuda_vars::Var<float*>* v : {&cuda_vars::car_org, &cuda_vars::car_inc}) {
    if (float* r = v->Value()) r[0] = r[1] = r[2] = 0.0f;
  }
  return 1;
}
