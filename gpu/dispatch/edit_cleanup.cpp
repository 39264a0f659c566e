#include "gpu/dispatch/edit_cleanup.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/gpu_volume/cuda_vars.h"
#include "core/gpu_volume/unsaved_mark.h"
#include "core/model/model_variables.h"
#include "core/model/shared_word.h"
#include "gpu/access/access_hold.h"
#include "gpu/access/cuda_fatal.h"
#include "gpu/dispatch/edit_view_ray.h"
#include "gpu/dispatch/kernels/cleanup_launch.h"
#include "gpu/dispatch/kernels/holes_launch.h"
#include "gpu/dispatch/kernels/optimize_launch.h"
#include "gpu/dispatch/update_box.h"
#include "gpu/dispatch/update_cleanup.h"
#include "gpu/dispatch/update_dispatch.h"
#include "plugin_api/names/mode_cleanup_names.h"
#include "plugin_api/names/system_gpu_names.h"

namespace {

signed char exp_optimize = 18, exp_holes = 18, exp_pick = 18;

// A reset's kernel over every voxel of the GPU label volume.
template <typename Args>
void Clear_Marks(const char* step, signed char* exponent, Chunk_Launch_Fct launch, const char* sync) {
  Access_Cuda_Hold gpu_hold(step);
  const cuda_vars::Volumes vol = cuda_vars::Read(gpu_hold);
  const std::uint16_t* res = vol.car.res;
  std::uint8_t* tag = vol.car.Tag();
  if (res == nullptr || res[0] == 0 || res[1] == 0 || res[2] == 0 || tag == nullptr) return;
  int count = 0;
  if (!Stage_Launch_Count(std::uint64_t(res[0]) * res[1] * res[2], step, &count)) return;
  Cuda_Step_Timer timer;
  Args a{};
  a.count = std::uint32_t(count);
  a.rx = res[0], a.ry = res[1], a.rz = res[2];
  a.tag = tag;
  Stage_Sliced(exponent, launch, &a, sync, step, a.count);
  // The marks a reset clears were saved with the labels.
  if (std::uint32_t* flag = vol.flag) Cuda_Device_Edited(CUDA_FLAG_UNSAVED_TAG, flag);
  timer.Single(step);
}

// The line of sight in the surface nodes' units.
struct Node_Ray {
  float org[3];
  float dir[3];
};

// The surface of the nearest triangle the ray crosses (0 for none), into
// `*id`: the piece drawn under the pixel, to the triangle. False when the
// triangles' surface numbers are not those of the triangle list drawn now.
bool Pick_Triangle(const Node_Ray& r, const char* step, std::uint32_t* id) {
  const std::uint32_t* polys = cuda_vars::poly_nb.Get();
  const std::uint32_t* nodes = cuda_vars::node_nb.Get();
  const std::uint32_t* srf_poly = cuda_vars::cleanup_srf_poly.Value();
  Cleanup_Poly_Ray_Args a{};
  a.poly_ind = cuda_vars::poly_ind.Value();
  a.node_pos = cuda_vars::node_pos.Value();
  if (polys == nullptr || nodes == nullptr || *polys == 0 || srf_poly == nullptr || a.poly_ind == nullptr ||
      a.node_pos == nullptr || *polys > Cleanup_State().polys)
    return false;
  a.count = *polys;
  a.node_nb = *nodes;
  for (int k = 0; k < 3; ++k) a.org[k] = r.org[k], a.dir[k] = r.dir[k];
  void* out = nullptr;
  CUDA_FATAL_CHECK(cudaMalloc(&out, std::size_t(a.count) * sizeof(float)), "cudaMalloc[cuda_hit_t]");
  a.hit_t = static_cast<float*>(out);
  Stage_Sliced(&exp_pick, Intersect_Cursor_Poly_Launch, &a, "cudaDeviceSynchronize[Intersect_Cursor_Poly]", step,
               a.count);
  std::vector<float> t(a.count);
  CUDA_FATAL_CHECK(cudaMemcpy(t.data(), a.hit_t, t.size() * sizeof(float), cudaMemcpyDeviceToHost),
                   "cudaMemcpy[cuda_hit_t]");
  (void)cudaFree(out);
  const auto nearest = std::min_element(t.begin(), t.end());
  *id = 0;
  if (*nearest < Cleanup_No_Hit)
    CUDA_FATAL_CHECK(cudaMemcpy(id, srf_poly + (nearest - t.begin()), sizeof *id, cudaMemcpyDeviceToHost),
                     "cudaMemcpy[surf_id]");
  return true;
}

// The first surface number met along the ray in the work voxels, where
// each triangle's number is filed under the voxel of its centroid's
// truncated node position: the pick when the triangles' numbers are stale.
std::uint32_t Walk_Numbers(const Node_Ray& r, const std::uint16_t* res, const std::uint32_t* srf) {
  Cleanup_Ray_Args a{};
  for (int k = 0; k < 3; ++k) {
    a.org[k] = r.org[k];
    a.dir[k] = r.dir[k];
    a.box_org[k] = 0.0f;
    a.res[k] = res[k];
  }
  a.inc = 1.0f;
  a.srf_wrk = srf;
  void* out = nullptr;
  CUDA_FATAL_CHECK(cudaMalloc(&out, sizeof(std::uint32_t)), "cudaMalloc[surf_id]");
  a.surf_id = static_cast<std::uint32_t*>(out);
  CUDA_FATAL_CHECK(Intersect_Cursor_Launch(a), "Intersect_Cursor");
  CUDA_FATAL_CHECK(cudaDeviceSynchronize(), "cudaDeviceSynchronize[Intersect_Cursor]");
  std::uint32_t id = 0;
  CUDA_FATAL_CHECK(cudaMemcpy(&id, a.surf_id, sizeof id, cudaMemcpyDeviceToHost), "cudaMemcpy[surf_id]");
  (void)cudaFree(out);
  return id;
}

}  // namespace

std::uint32_t Cleanup_Locate(Vorlan_Window* window) {
  constexpr char kStep[] = "Cleanup_Locate";
  View_Ray ray;
  if (View_Ray_Under_Mouse(window, &ray) == 0) return 0;
  Access_Cuda_Hold gpu_hold(kStep);
  const cuda_vars::Volumes vol = cuda_vars::Read(gpu_hold);
  const std::uint32_t* srf = cuda_vars::cleanup_srf_work.Value();
  const std::uint16_t* res = vol.wrk.res;
  const float* org = vol.wrk.org;
  const float* inc = vol.wrk.inc;
  if (srf == nullptr || res == nullptr || org == nullptr || inc == nullptr || res[0] == 0 || res[1] == 0 ||
      res[2] == 0 || !(inc[0] > 0.0f) || !(inc[1] > 0.0f) || !(inc[2] > 0.0f)) {
    return 0;
  }
  Cuda_Step_Timer timer;
  // The ray in the surface nodes' own units: a node p is drawn at
  // (p + 0.5) × inc + org on each axis. Work voxels are seldom cubes (the
  // slice spacing differs from the pixel size), so each axis has its own
  // scale, and distances along the ray compare in these units alone.
  Node_Ray r;
  float length = 0.0f;
  for (int k = 0; k < 3; ++k) {
    r.org[k] = (ray.near_pt[k] - org[k]) / inc[k] - 0.5f;
    r.dir[k] = ray.dir[k] / inc[k];
    length += r.dir[k] * r.dir[k];
  }
  length = std::sqrt(length);
  for (float& d : r.dir) d /= length;
  std::uint32_t id = 0;
  if (!Pick_Triangle(r, kStep, &id)) id = Walk_Numbers(r, res, srf);
  timer.Single(kStep);
  return id;
}

std::uint32_t Cleanup_Walk_Work(const float org[3], const float dir[3], const char* step) {
  Access_Cuda_Hold gpu_hold(step);
  const cuda_vars::Volumes vol = cuda_vars::Read(gpu_hold);
  const std::uint32_t* srf = cuda_vars::cleanup_srf_work.Value();
  const std::uint16_t* res = vol.wrk.res;
  if (srf == nullptr || res == nullptr || res[0] == 0 || res[1] == 0 || res[2] == 0) return 0;
  // The walk counts in crossings of a fixed fraction of the direction's
  // length: a unit direction keeps that fraction one of a voxel however
  // long the caller's ray is.
  float length = 0.0f;
  for (int k = 0; k < 3; ++k) {
    if (!std::isfinite(org[k])) return 0;
    length += dir[k] * dir[k];
  }
  length = std::sqrt(length);
  if (!(length > 0.0f) || !std::isfinite(length)) return 0;
  Node_Ray r;
  for (int k = 0; k < 3; ++k) {
    r.org[k] = org[k];
    r.dir[k] = dir[k] / length;
  }
  Cuda_Step_Timer timer;
  const std::uint32_t id = Walk_Numbers(r, res, srf);
  timer.Single(step);
  return id;
}

int Cleanup_Update_Color(std::uint8_t colouring) {
  return Cleanup_Colour("Cleanup_Update_Color", colouring == 0).numbered ? 1 : 0;
}

std::uint32_t Cuda_Flag_Change(const char* step, std::uint32_t set, std::uint32_t clear) {
  Access_Cuda_Hold gpu_hold(step);
  std::uint32_t now = 0;
  if (auto* flag = cuda_vars::flag.Get()) {
    now = (Shared_Change_Bits(flag, clear, set & ~clear) | set) & ~clear;
  }
  return now;
}

int Optimize_Cuda_Reset() {
  Clear_Marks<Optimize_Args>("Optimize_Cuda_Reset", &exp_optimize, Optimize_Clear_Launch,
                             "cudaDeviceSynchronize[Optimize_Clear]");
  return 1;
}

int Holes_Cuda_Reset() {
  Clear_Marks<Holes_Args>("Holes_Cuda_Reset", &exp_holes, Holes_Clear_Launch, "cudaDeviceSynchronize[Holes_Clear]");
  return 1;
}
