/*
 * Renders one picture of the work volume by ray casting on the GPU and copies it to host memory.
 * Both entry points go through one shared routine, which builds the light records, takes the GPU
 * lock, fills a single argument block from the volume and the window, uploads the small inputs,
 * launches the kernels and downloads the pixels. The argument block holds device pointers into the
 * work volume itself, not copies, so the lock is held from reading them until the routine returns.
 * The surface picture needs an extra dilatation pass before its trace; the volume picture goes
 * straight to its own trace.
 */
#include "gpu/dispatch/draw_ray_cast.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/geometry/geom_3d.h"
#include "core/gpu_volume/cuda_vars.h"
#include "core/model/geometry_types.h"
#include "core/model/model_variables.h"
#include "core/view/vorlan_window.h"
#include "gpu/access/access_hold.h"
#include "gpu/access/cuda_fatal.h"
#include "gpu/dispatch/update_box.h"
#include "gpu/dispatch/kernels/ray_launch.h"
#include "gpu/dispatch/update_dispatch.h"
#include "platform/device/device_runtime.h"
#include "plugin_api/names/mode_threshold_names.h"
#include "plugin_api/names/system_gpu_names.h"
#include "plugin_api/names/tool_backdrop_names.h"
#include "plugin_api/names/tool_light_names.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/util_hooks.h"

namespace {

constexpr char kStepSurface[] = "Cuda_Ray_Surface";
constexpr char kStepVolume[] = "Cuda_Ray_Volume";
constexpr char kCalloc[] = "line %-4d of %s \nmemory error in calloc (var=%s, dim=%dx%d)";
constexpr int kLight_Max = 8;
constexpr int kDilate_Threads = 256;

// These can be unbound when the tool that owns them is missing, so the readers below test the
// pointer and fall back to a default.
Model_Variable v_threshold(var_names::THRESHOLD_VALUE);
Model_Variable v_background(var_names::BACKGROUND_CORNER);
Model_Variable v_light_nb(var_names::LIGHT_NB);
Model_Variable v_light_state(var_names::LIGHT_STATE);
Model_Variable v_light_color(var_names::LIGHT_COLOR);
Model_Variable v_light_dir(var_names::LIGHT_DIR);

// The work volume and what the rays read of the scene; false without a
// work volume (a zero dimension or a missing array).
bool Scene(const Access_Cuda_Hold& gpu_hold, Vorlan_Window* window, int width, int height, Ray_Args& a) {
  const cuda_vars::Volumes vol = cuda_vars::Read(gpu_hold);
  const cuda_vars::Volume& v = vol.wrk;
  // The spacing test is written as a negation so that a NaN increment is refused as well as zero
  // and negative ones.
  if (window == nullptr || width <= 0 || height <= 0 || !vol.wrk_bound || *v.gli == nullptr ||
      *v.tag == nullptr || v.res[0] == 0 || v.res[1] == 0 || v.res[2] == 0 || !(v.inc[0] > 0.0f))
    return false;
  a.width = width;
  a.height = height;
  // The aspect comes from the window's own image, not from the requested picture: an 800 by 600
  // window gives 0.75 whatever width and height are.
  a.aspect = window->Image_W != 0 && window->Image_H != 0 ? float(window->Image_H) / float(window->Image_W) : 1.0f;
  for (int k = 0; k < 3; ++k) {
    a.dim[k] = v.res[k];
    a.org[k] = v.org[k];
  }
  // Only the x increment is passed on, so one spacing stands for all three axes.
  a.inc = v.inc[0];
  a.grey = *v.gli;
  a.flags = *v.tag;
  const float* threshold = v_threshold.As<float>();
  a.threshold = threshold != nullptr ? *threshold : 0.0f;
  Vorlan_3D_Geom** geom = cuda_vars::geom.Get();
  a.colour = geom != nullptr && *geom != nullptr ? (*geom)->Color_Get() & 0xFFFFFFu : 0xFFFFFFu;
  // The inverse of model view times projection leads from projected picture space back to the
  // scene, which is what turns a pixel into a ray.
  const Matrix_4x4 inverse = !(window->Model_View * window->Projection);
  (void)inverse.to_float(a.inv_mat);
  (void)window->View_Rotation.to_float(a.model);
  return true;
}

// The host light records: one per light in use (never more than the light
// tool's arrays hold), directions made unit. Without the light tool, one
// white ambient light. NULL after a memory failure (reported).
Cuda_Lights* Host_Lights(std::uint16_t* count) {
  const std::uint16_t* nb = v_light_nb.As<std::uint16_t>();
  const std::uint8_t* state = Stage_Array<std::uint8_t>(v_light_state);
  const std::uint32_t* colour = Stage_Array<std::uint32_t>(v_light_color);
  const Point_3D* dir = Stage_Array<Point_3D>(v_light_dir);
  const bool tool = nb != nullptr && state != nullptr && colour != nullptr && dir != nullptr;
  // A count of 12 is cut to 8, and a count of 0 stays 0: the tool is there but no light is in use.
  int n = tool ? (*nb < kLight_Max ? *nb : kLight_Max) : 1;
  // At least one record is allocated even for no lights, so that NULL can only mean a memory
  // failure.
  auto* lights = static_cast<Cuda_Lights*>(std::calloc(std::size_t(n > 0 ? n : 1), sizeof(Cuda_Lights)));
  if (lights == nullptr) {
    Error_Fct(hwnd, Level_Error, kCalloc, __LINE__, "ray_work", "mom_light", n, int(sizeof(Cuda_Lights)));
    return nullptr;
  }
  if (!tool) {
    lights[0].state = 3;
    lights[0].colour = 0xFFFFFFu;
  }
  for (int k = 0; tool && k < n; ++k) {
    lights[k].state = state[k];
    lights[k].colour = colour[k];
    const double len = std::sqrt(double(dir[k].x) * dir[k].x + double(dir[k].y) * dir[k].y + double(dir[k].z) * dir[k].z);
    // A zero direction keeps the zeros from calloc instead of being divided by zero; (0, 3, 4) has
    // length 5 and becomes (0, 0.6, 0.8).
    if (len > 0.0) {
      lights[k].dir[0] = float(dir[k].x / len);
      lights[k].dir[1] = float(dir[k].y / len);
      lights[k].dir[2] = float(dir[k].z / len);
    }
  }
  *count = std::uint16_t(n);
  return lights;
}

// Shared body of both pictures; `surface` selects the kernels and `step` names the lock and the
// timing. Each return of 0 comes before the first device allocation, so only the host lights need
// freeing there.
int Render(Vorlan_Window* window, int width, int height, std::uint32_t* out, bool surface, float transparency,
           const char* step) {
  if (out == nullptr) return 0;
  Ray_Args a{};
  // The lights are the light tool's settings, made before the lock: a
  // failure is a message box.
  Cuda_Lights* host_lights = Host_Lights(&a.light_count);
  if (host_lights == nullptr) return 0;
  Access_Cuda_Hold gpu_hold(step);
  Cuda_Step_Timer timer;
  // A width that is zero, negative or NaN becomes 1, so the opacity ramp never has zero width.
  a.transparency = transparency > 0.0f ? transparency : 1.0f;
  if (!Scene(gpu_hold, window, width, height, a)) {
    std::free(host_lights);
    return 0;
  }
  // Four black corners stand in when the background variable is not bound.
  std::uint32_t corners[4] = {0, 0, 0, 0};
  if (const std::uint32_t* c = Stage_Array<std::uint32_t>(v_background); c != nullptr) std::memcpy(corners, c, sizeof corners);
  void* background = nullptr;
  void* lights = nullptr;
  void* ray_color = nullptr;
  void* dilated = nullptr;
  CUDA_FATAL_CHECK(cudaMalloc(&background, sizeof corners), "cudaMalloc[background]");
  CUDA_FATAL_CHECK(cudaMemcpy(background, corners, sizeof corners, cudaMemcpyHostToDevice), "cudaMemcpy[background]");
  const std::size_t light_bytes = std::size_t(a.light_count) * sizeof(Cuda_Lights);
  // With no lights the buffer still gets the size of one record, which avoids a zero-byte
  // allocation; the copy is then skipped.
  CUDA_FATAL_CHECK(cudaMalloc(&lights, light_bytes > 0 ? light_bytes : sizeof(Cuda_Lights)), "cudaMalloc[light_data]");
  if (light_bytes > 0)
    CUDA_FATAL_CHECK(cudaMemcpy(lights, host_lights, light_bytes, cudaMemcpyHostToDevice), "cudaMemcpy[light_data]");
  std::free(host_lights);
  // Widened before multiplying, so a large picture does not overflow int.
  const std::size_t pixels = std::size_t(width) * std::size_t(height);
  CUDA_FATAL_CHECK(cudaMalloc(&ray_color, pixels * 4), "cudaMalloc[ray_color]");
  a.background = static_cast<const std::uint32_t*>(background);
  a.lights = static_cast<const Cuda_Lights*>(lights);
  a.ray_color = static_cast<std::uint32_t*>(ray_color);
  const int threads = Cuda_Thread_Block > 0 ? Cuda_Thread_Block : 64;
  if (surface) {
    const std::size_t voxels = std::size_t(a.dim[0]) * std::size_t(a.dim[1]) * std::size_t(a.dim[2]);
    CUDA_FATAL_CHECK(cudaMalloc(&dilated, voxels), "cudaMalloc[mom_tag]");
    // The dilatation gets its own buffer, seeded with the labels, so the work volume's label array
    // is not the one handed over as `dilated`.
    CUDA_FATAL_CHECK(cudaMemcpy(dilated, a.flags, voxels, cudaMemcpyDeviceToDevice), "cudaMemcpy[mom_tag]");
    a.dilated = static_cast<const std::uint8_t*>(dilated);
    // One thread per voxel, whatever the volume's width.
    const int blocks = int((voxels + kDilate_Threads - 1) / kDilate_Threads);
    // The block count is rounded up: 1000 voxels give 4 blocks of 256, or 1024 threads, so the
    // last block can run past the final voxel.
    CUDA_FATAL_CHECK(Ray_Dilatation_Launch(a, blocks, kDilate_Threads), "Ray_Dilatation");
    // Kernel launches return before the work is done; waiting here reports a failed dilatation
    // under its own label rather than the trace's.
    CUDA_FATAL_CHECK(cudaDeviceSynchronize(), "cudaDeviceSynchronize[Ray_Dilatation]");
    CUDA_FATAL_CHECK(Ray_Trace_Surface_Launch(a, threads), "Ray_Trace");
  } else {
    CUDA_FATAL_CHECK(Ray_Trace_Volume_Launch(a, threads), "Ray_Trace");
  }
  CUDA_FATAL_CHECK(cudaDeviceSynchronize(), "cudaDeviceSynchronize[Ray_Trace]");
  if (dilated != nullptr) (void)cudaFree(dilated);
  // The only write to `out`, made after the trace has finished, which is why a return of 0 leaves
  // the caller's picture unchanged.
  CUDA_FATAL_CHECK(cudaMemcpy(out, ray_color, pixels * 4, cudaMemcpyDeviceToHost), "cudaMemcpy[ray_color]");
  (void)cudaFree(background);
  (void)cudaFree(lights);
  (void)cudaFree(ray_color);
  timer.Single(step);
  return 1;
}

}  // namespace

// The surface picture takes no ramp width from its caller, so a neutral 1 is passed.
int Cuda_Ray_Surface(Vorlan_Window* window, int width, int height, std::uint32_t* out) {
  return Render(window, width, height, out, true, 1.0f, kStepSurface);
}

int Cuda_Ray_Volume(Vorlan_Window* window, int width, int height, std::uint32_t* out, float transparency) {
  return Render(window, width, height, out, false, transparency, kStepVolume);
}
