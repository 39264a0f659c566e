// The GPU surface copied into a mesh for the export menu entry.
//
// The lists are read under the GPU lock, and only once no stage is halfway
// through rewriting them (CUDA_FLAG_LISTS_BUSY clear): a stage that slices
// its work gives the lock up between slices with the lists half written.
// Node positions are placed as the drawer places them, (p + 0.5) × inc +
// org of the work volume; the centred form is the same point in Car voxels
// about the middle of the Car volume, so a region of interest or a
// sampled work volume centres like the whole volume does.
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <thread>
#include <vector>

#include "core/gpu_volume/cuda_vars.h"
#include "core/model/model_variables.h"
#include "core/model/shared_word.h"
#include "gpu/access/access_hold.h"
#include "gpu/dispatch/draw_geom.h"
#include "gpu/dispatch/update_box.h"
#include "gpu/dispatch/update_dispatch.h"
#include "plugin_api/names/menu_export_mesh_names.h"
#include "plugin_api/names/system_gpu_names.h"
#include "plugin_api/names/system_host_names.h"
#include "support/meshlib/movie_mesh.h"
#include "support/meshlib/movie_objs.h"
#include "support/utilcore/messages.h"

namespace {

constexpr const char* kModule = "Cuda_Geom";
constexpr const char* kLock = "Cuda_Geom_2_MOVIE";
constexpr std::uint32_t kDefaultTimeoutS = 60;

Model_Variable v_center(var_names::GEOM_FLAG_CENTER);
Model_Variable v_timeout(var_names::COMPUTER_TIMEOUT);

void Memory_Error(int line, const char* call, const char* var, std::uint64_t n, int size) {
  Error_Fct(hwnd, Level_Error, "line %-4d of %s \nmemory error in %s (var=%s, dim=%dx%d)", line, kModule, call, var,
            static_cast<int>(n), size);
}

// Waits, holding `hold` between looks, for a moment when no stage is
// rewriting the lists. True holding the lock; false, holding nothing,
// after $COMPUTER_TIMEOUT seconds.
bool Wait_Quiet_Lists(Access_Cuda_Hold& hold) {
  const std::uint32_t* seconds = v_timeout.As<std::uint32_t>();
  const auto limit = std::chrono::steady_clock::now() +
                     std::chrono::seconds(seconds != nullptr && *seconds != 0 ? *seconds : kDefaultTimeoutS);
  for (;;) {
    hold.Retake();
    const std::uint32_t* flag = cuda_vars::flag.Get();
    if (flag == nullptr || (Shared_Load(flag) & CUDA_FLAG_LISTS_BUSY) == 0) return true;
    hold.Release();
    if (std::chrono::steady_clock::now() >= limit) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// Where work position p of axis k goes.
struct Placement {
  float org[3] = {0, 0, 0}, inc[3] = {1, 1, 1};
  bool centre = false;
  float car_org[3] = {0, 0, 0}, car_inc[3] = {1, 1, 1}, half[3] = {0, 0, 0};

  float At(int k, float p) const {
    const float world = (p + 0.5f) * inc[k] + org[k];
    if (!centre) return world;
    return (world - car_org[k]) / car_inc[k] - half[k];
  }
};

Placement Placement_Now() {
  Placement pl;
  const float* org = cuda_vars::wrk_org.Value();
  const float* inc = cuda_vars::wrk_inc.Value();
  for (int k = 0; k < 3; ++k) {
    if (org != nullptr) pl.org[k] = org[k];
    if (inc != nullptr) pl.inc[k] = inc[k];
  }
  const std::uint8_t* centre = v_center.As<std::uint8_t>();
  pl.centre = centre != nullptr && *centre != 0;
  if (!pl.centre) return pl;
  const std::uint16_t* res = cuda_vars::car_res.Value();
  const float* car_org = cuda_vars::car_org.Value();
  const float* car_inc = cuda_vars::car_inc.Value();
  for (int k = 0; k < 3; ++k) {
    if (res != nullptr) pl.half[k] = 0.5f * float(res[k]);
    // Without Car descriptors the work volume's own voxels stand in.
    const bool car = car_org != nullptr && car_inc != nullptr && car_inc[k] != 0.0f;
    pl.car_org[k] = car ? car_org[k] : pl.org[k];
    pl.car_inc[k] = car ? car_inc[k] : (pl.inc[k] != 0.0f ? pl.inc[k] : 1.0f);
  }
  return pl;
}

}  // namespace

int Cuda_Geom_2_MOVIE(Movie_Objs* mesh) {
  if (mesh == nullptr) return 0;
  Access_Cuda_Hold gpu_hold(kLock);
  const std::uint32_t* node_nb = cuda_vars::node_nb.Get();
  if (node_nb == nullptr || *node_nb == 0) return 1;
  if (!Wait_Quiet_Lists(gpu_hold)) {
    Error_Fct(hwnd, Level_Warning, "%s: the GPU surface is still being rebuilt, nothing was copied", kLock);
    return 0;
  }
  const std::uint32_t n = *node_nb;
  const std::uint32_t* poly_nb = cuda_vars::poly_nb.Get();
  const std::uint32_t m = poly_nb != nullptr ? *poly_nb : 0;
  const float* pos = cuda_vars::node_pos.Value();
  const std::uint32_t* ind = cuda_vars::poly_ind.Value();
  if (n > 0x7FFFFFFFu / 12 || m > 0x7FFFFFFFu / 12 || pos == nullptr || (m != 0 && ind == nullptr)) {
    gpu_hold.Release();
    Error_Fct(hwnd, Level_Warning, "%s: the GPU surface (%u nodes, %u triangles) cannot be copied", kLock, n, m);
    return 0;
  }
  std::vector<float> nodes;
  std::vector<std::uint32_t> polys;
  try {
    nodes.resize(std::size_t(n) * 3);
  } catch (const std::bad_alloc&) {
    gpu_hold.Release();
    Memory_Error(__LINE__, "malloc", "node", n, 12);
    return 0;
  }
  try {
    polys.resize(std::size_t(m) * 3);
  } catch (const std::bad_alloc&) {
    gpu_hold.Release();
    Memory_Error(__LINE__, "malloc", "poly", m, 12);
    return 0;
  }
  cudaError_t e = cudaMemcpy(nodes.data(), pos, nodes.size() * sizeof(float), cudaMemcpyDeviceToHost);
  if (e == cudaSuccess && m != 0)
    e = cudaMemcpy(polys.data(), ind, polys.size() * sizeof(std::uint32_t), cudaMemcpyDeviceToHost);
  const Placement pl = Placement_Now();
  gpu_hold.Release();
  if (e != cudaSuccess) {
    Error_Fct(hwnd, Level_Warning, "%s: the GPU surface could not be read (%s)", kLock, cudaGetErrorString(e));
    return 0;
  }

  // A triangle naming a node past the list would send meshlib and every
  // writer past the node array: such triangles are left out and counted.
  std::uint32_t kept = 0;
  for (std::uint32_t t = 0; t < m; ++t) {
    const std::uint32_t* v = &polys[std::size_t(t) * 3];
    if (v[0] < n && v[1] < n && v[2] < n) ++kept;
  }
  if (kept != m)
    Error_Fct(hwnd, Level_Warning, "%s: %u triangles name nodes past the %u nodes and were left out", kLock,
              m - kept, n);

  mesh->nb_node = static_cast<std::int32_t>(n);
  mesh->nb_poly = static_cast<std::int32_t>(kept);
  mesh->flags |= MOVIE_FLAG_LIGHTING;
  mesh->state = 1;
  mesh->node = static_cast<Movie_Node*>(std::calloc(n, sizeof(Movie_Node)));
  if (mesh->node == nullptr) {
    Memory_Error(__LINE__, "calloc", "mov->Node_Pt", n, 96);
    return 0;
  }
  mesh->poly = kept != 0 ? static_cast<Movie_Poly*>(std::calloc(kept, sizeof(Movie_Poly))) : nullptr;
  if (kept != 0 && mesh->poly == nullptr) {
    Memory_Error(__LINE__, "calloc", "mov->Poly_Pt", kept, 120);
    return 0;
  }
  for (std::uint32_t i = 0; i < n; ++i) {
    Movie_Node& node = mesh->node[i];
    const float* p = &nodes[std::size_t(i) * 3];
    node.x = pl.At(0, p[0]), node.y = pl.At(1, p[1]), node.z = pl.At(2, p[2]);
    node.pos.x = node.x, node.pos.y = node.y, node.pos.z = node.z, node.pos.w = 1.0f;
  }
  std::uint32_t out = 0;
  for (std::uint32_t t = 0; t < m; ++t) {
    const std::uint32_t* v = &polys[std::size_t(t) * 3];
    if (v[0] >= n || v[1] >= n || v[2] >= n) continue;
    Movie_Poly& poly = mesh->poly[out++];
    poly.nb_vertex = 3;
    for (int c = 0; c < 3; ++c) poly.vertex[c] = static_cast<std::int32_t>(v[c]);
  }
  (void)Movie_Init_Norm(mesh);
  return 1;
}
