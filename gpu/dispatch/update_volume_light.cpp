// The light map stage: the voxel list coloured with an ambient term and, for
// every light switched on, a diffuse term attenuated by a shadow map of rays
// from the light through the opacity volume, modulated by the Lambert
// factor of the voxel's gradient, plus a specular term; cut-face voxels in
// grey. Light-map shading is switched off when the device lacks the memory.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "core/gpu_volume/cuda_vars.h"
#include "core/model/geometry_types.h"
#include "core/model/model_variables.h"
#include "core/model/shared_word.h"
#include "gpu/access/access_hold.h"
#include "gpu/access/chunked_launch.h"
#include "gpu/access/cuda_fatal.h"
#include "gpu/dispatch/kernels/light_launch.h"
#include "gpu/dispatch/update_box.h"
#include "gpu/dispatch/update_dispatch.h"
#include "gpu/dispatch/update_stages.h"
#include "gpu/dispatch/update_volume.h"
#include "gpu/dispatch/update_voxel_colour.h"
#include "plugin_api/names/system_gpu_names.h"
#include "plugin_api/names/system_label_names.h"
#include "plugin_api/names/tool_light_names.h"
#include "support/utilcore/matrix4x4.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/vector4.h"

namespace {

constexpr const char* kName = "Cuda_Update_Shading";
constexpr double kPi = 3.14159265358979323846;
constexpr std::uint64_t kMemoryMargin = 10240;

Model_Variable v_light_nb(var_names::LIGHT_NB);
Model_Variable v_light_color(var_names::LIGHT_COLOR);
Model_Variable v_light_dir(var_names::LIGHT_DIR);
Model_Variable v_light_state(var_names::LIGHT_STATE);
Model_Variable v_tag_ambient(var_names::TAG_AMBIENT);
Model_Variable v_tag_diffuse(var_names::TAG_DIFFUSE);
Model_Variable v_tag_specular(var_names::TAG_SPECULAR);
Model_Variable v_tag_shininess(var_names::TAG_SHININESS);

// Device buffers and the capacities (in elements) they were allocated for.
std::uint8_t* LighMap_Mat_Flag = nullptr;
std::uint32_t* LighMap_Mat_Work = nullptr;
std::uint32_t* LighMap_Mat_Diffusion = nullptr;
std::uint8_t* LighMap_Vect_Gouraud = nullptr;
std::uint8_t* LighMap_Vect_Phong = nullptr;
std::uint32_t* LighMap_Vect_Color = nullptr;
std::uint64_t capacity_mat = 0;
std::uint64_t capacity_vect = 0;

signed char exponent_comp_a = 18;
signed char exponent_diffusion = 18;
signed char exponent_filter = 18;
signed char exponent_gouraud = 18;
signed char exponent_phong = 18;
signed char exponent_comp_b = 18;

template <typename T>
void Alloc_Buffer(T** p, std::uint64_t bytes, const char* label) {
  CUDA_FATAL_CHECK(cudaMalloc(reinterpret_cast<void**>(p), bytes), label);
}

void Colour_Bytes(std::uint32_t word, std::uint8_t* out, int n) {
  for (int k = 0; k < n; ++k) out[k] = std::uint8_t(word >> (8 * k));
}

// Free device memory for the buffers still to be made and the margin.
bool Memory_For(std::uint64_t bytes) {
  std::size_t free_bytes = 0, total = 0;
  if (cudaMemGetInfo(&free_bytes, &total) != cudaSuccess) return false;
  return free_bytes >= bytes + kMemoryMargin;
}

void Launch(signed char* exponent, Chunk_Launch_Fct launch, Light_Args* args, const char* kernel, const char* step,
            std::uint64_t items, Cuda_Step_Timer* timer) {
  if (items == 0) return;
  int n = 0;
  if (!Stage_Launch_Count(items, kName, &n)) return;
  args->count = static_cast<std::uint32_t>(n);
  char sync[64];
  std::snprintf(sync, sizeof sync, "cudaDeviceSynchronize[%s]", kernel);
  const Chunked_Step s{exponent, launch, args, sync, step, __FILE__, __LINE__, nullptr, nullptr};
  (void)Cuda_Launch_Chunked(s, n);
  timer->Step(step);
}

void Memory_Step(Access_Cuda_Hold& gpu_hold, Cuda_Step_Timer* timer, const char* step) {
  timer->Step(step);
  gpu_hold.Pause(step);
}

// The matrix that turns the z axis onto r (a unit vector): a quarter or
// half turn brings z onto the principal axis a nearest to r, then a turn
// by acos(a . r) about a x r finishes. On a principal axis there is nothing
// left to turn, and the turn about a zero axis is skipped.
Matrix_4x4 Light_Matrix(const Vector_4& r) {
  Matrix_4x4 m;
  Vector_4 a(0, 0, 1);
  if (std::fabs(r.x) > std::fabs(r.y) && std::fabs(r.x) > std::fabs(r.z)) {
    (void)m.rot_y(r.x < 0 ? -kPi / 2 : kPi / 2, COMBINE_REPLACE);
    a.set(r.x < 0 ? -1.0f : 1.0f, 0, 0);
  } else if (std::fabs(r.y) > std::fabs(r.z)) {
    (void)m.rot_x(r.y < 0 ? kPi / 2 : -kPi / 2, COMBINE_REPLACE);
    a.set(0, r.y < 0 ? -1.0f : 1.0f, 0);
  } else if (r.z < 0) {
    (void)m.rot_x(kPi, COMBINE_REPLACE);
    a.set(0, 0, -1.0f);
  }
  const Vector_4 axis = a ^ r;
  if (axis.x != 0.0f || axis.y != 0.0f || axis.z != 0.0f) {
    const double dot = std::clamp(double(a * r), -1.0, 1.0);
    (void)m.pivot(std::acos(dot), axis, COMBINE_POST);
  }
  return m;
}

// The ray grid of the light: the volume's corners in the light's frame.
void Ray_Grid(const Matrix_4x4& m, const std::uint16_t* res, Light_Args* args) {
  const Matrix_4x4 back = ~m;  // a rotation: its inverse
  float lo[2] = {3.0e38f, 3.0e38f}, hi[2] = {-3.0e38f, -3.0e38f};
  for (int i = 0; i < 8; ++i) {
    const Vector_4 c((i & 1 ? 0.5f : -0.5f) * res[0], (i & 2 ? 0.5f : -0.5f) * res[1],
                     (i & 4 ? 0.5f : -0.5f) * res[2], 0.0f);
    const Vector_4 p = c * back;
    lo[0] = std::min(lo[0], p.x), hi[0] = std::max(hi[0], p.x);
    lo[1] = std::min(lo[1], p.y), hi[1] = std::max(hi[1], p.y);
  }
  args->off_x = lo[0];
  args->off_y = lo[1];
  args->ray_w = static_cast<std::int32_t>(std::ceil(hi[0] - lo[0])) * 2;
  args->ray_h = static_cast<std::int32_t>(std::ceil(hi[1] - lo[1])) * 2;
}

// The direction of light i in work-voxel axes, or false for a light without one.
bool Light_Direction(const Point_3D& d, Vector_4* r) {
  Vector_4 v(d.x, d.y, d.z, 0.0f);
  const Matrix_4x4* transform = cuda_vars::transform.Get();
  if (transform != nullptr) v = v * !*transform;
  if (!(v.norm() > 0.0f) || !std::isfinite(v.norm())) return false;
  v.normalise();
  *r = v;
  return true;
}

}  // namespace

float Cuda_Update_Light(Dispatch_Word* /*word*/) {
  Access_Cuda_Hold gpu_hold(kName);
  const cuda_vars::Volumes vol = cuda_vars::Read(gpu_hold);
  const std::uint16_t* res = vol.wrk.res;
  std::uint32_t* flag = vol.flag;
  const std::uint32_t* nb = cuda_vars::voxel_nb.Get();
  if (res == nullptr || res[0] == 0 || res[1] == 0 || res[2] == 0 || flag == nullptr || nb == nullptr || *nb == 0)
    return 0.0f;
  const std::uint32_t* ids = cuda_vars::voxel_id.Value();
  const std::uint8_t* list_flags = cuda_vars::voxel_flag.Value();
  std::uint32_t* colours = cuda_vars::voxel_col.Value();
  const std::int16_t* dirs = cuda_vars::grd_dir.Value();
  const std::uint8_t* opacity = Cuda_Volume_Opacity();
  const float* view = cuda_vars::view.Get();
  // The list, the gradients and the opacities come from the stages before.
  if (ids == nullptr || list_flags == nullptr || colours == nullptr || dirs == nullptr || opacity == nullptr ||
      view == nullptr)
    return 0.0f;
  Cuda_Step_Timer timer;
  const std::uint64_t a = std::uint64_t{res[0]} * res[1] * res[2];
  const std::uint64_t b = *nb;

  Light_Args args{};
  for (int k = 0; k < 3; ++k) args.wrk_res[k] = res[k], args.view_dir[k] = view[k];
  args.wrk_res[3] = std::max({res[0], res[1], res[2]});
  Colour_Bytes(Voxel_Label_Word(v_tag_ambient, var_names::TAG_AMBIENT, 0x333333), args.ambiant, 3);
  Colour_Bytes(Voxel_Label_Word(v_tag_diffuse, var_names::TAG_DIFFUSE, 0xCCCCCC), args.diffuse, 3);
  Colour_Bytes(Voxel_Label_Word(v_tag_specular, var_names::TAG_SPECULAR, 0), args.specular, 3);
  args.specular[3] = Voxel_Label_Byte(v_tag_shininess, var_names::TAG_SHININESS, 0);
  timer.Step("Cuda_Update_Shading (CUDA cst mat)");
  const float sigma[3] = {2.0f * 300 * 300, 2.0f * 60 * 60, 2.0f * 45 * 45};
  std::copy(sigma, sigma + 3, args.sigma);
  timer.Step("Cuda_Update_Shading (CUDA cst tab)");

  auto short_of_memory = [&] {
    Error_Fct(hwnd, Level_Trace, "Not enough free GPU memory: Disabling Light Map shading");
    Shared_Clear_Bits(flag, CUDA_FLAG_LIGHT_MAP);
    gpu_hold.Release();
    return timer.Total("Cuda_Update_Shading (total)");
  };
  // One check for both groups, before either is made: checking the second
  // group against 9a + 6b after the first was allocated would count the
  // work-voxel buffers twice and switch shading off with memory to spare.
  const bool grow_mat = capacity_mat < a, grow_vect = capacity_vect < b;
  if ((grow_mat || grow_vect) && !Memory_For((grow_mat ? 9 * a : 0) + (grow_vect ? 6 * b : 0)))
    return short_of_memory();
  if (grow_mat) {
    capacity_mat = a;
    Stage_Free(&LighMap_Mat_Flag, "cudaFree[LighMap_Mat_Flag]");
    Stage_Free(&LighMap_Mat_Work, "cudaFree[LighMap_Mat_Work]");
    Stage_Free(&LighMap_Mat_Diffusion, "cudaFree[LighMap_Mat_Diffusion]");
    // The counts are read a word at a time: whole words.
    Alloc_Buffer(&LighMap_Mat_Flag, (a + 3) & ~std::uint64_t{3}, "cudaMalloc[LighMap_Mat_Flag]");
    Alloc_Buffer(&LighMap_Mat_Work, 4 * a, "cudaMalloc[LighMap_Mat_Work]");
    Alloc_Buffer(&LighMap_Mat_Diffusion, 4 * a, "cudaMalloc[LighMap_Mat_Diffusion]");
    // The filter writes the interior only; the border layer's colours
    // (read by the composition) are black, never uninitialised memory.
    CUDA_FATAL_CHECK(cudaMemset(LighMap_Mat_Diffusion, 0, 4 * a), "cudaMemset[LighMap_Mat_Diffusion]");
    Memory_Step(gpu_hold, &timer, "Cuda_Update_Shading (mem mat)");
  }
  if (grow_vect) {
    capacity_vect = b;
    Stage_Free(&LighMap_Vect_Gouraud, "cudaFree[LighMap_Vect_Gouraud]");
    Stage_Free(&LighMap_Vect_Phong, "cudaFree[LighMap_Vect_Phong]");
    Stage_Free(&LighMap_Vect_Color, "cudaFree[LighMap_Vect_Color]");
    Alloc_Buffer(&LighMap_Vect_Gouraud, b, "cudaMalloc[LighMap_Vect_Gouraud]");
    Alloc_Buffer(&LighMap_Vect_Phong, b, "cudaMalloc[LighMap_Vect_Phong]");
    Alloc_Buffer(&LighMap_Vect_Color, 4 * b, "cudaMalloc[LighMap_Vect_Color]");
    Memory_Step(gpu_hold, &timer, "Cuda_Update_Shading (mem vect)");
  }

  const std::uint16_t* light_nb = v_light_nb.As<std::uint16_t>();
  const std::uint32_t* light_color = Stage_Array<std::uint32_t>(v_light_color);
  const Point_3D* light_dir = Stage_Array<Point_3D>(v_light_dir);
  const std::uint8_t* light_state = Stage_Array<std::uint8_t>(v_light_state);
  const int lights = light_nb != nullptr && light_color != nullptr ? *light_nb : 0;
  // Without the light tool, light 0 is white.
  Colour_Bytes(lights > 0 ? light_color[0] : 0xFFFFFF, args.light_amb, 3);
  CUDA_FATAL_CHECK(cudaMemset(LighMap_Vect_Color, 0, 4 * b), "cudaMemset[LighMap_Vect_Color]");
  Memory_Step(gpu_hold, &timer, "Cuda_Update_Shading (mem V_Color)");

  (void)Voxel_Cut_Grey_Args(&args.grey);
  args.ids = ids;
  args.list_flags = list_flags;
  args.opacity = opacity;
  args.dir = dirs;
  args.samples = LighMap_Mat_Flag;
  args.shadow = LighMap_Mat_Work;
  args.diffusion = LighMap_Mat_Diffusion;
  args.gouraud = LighMap_Vect_Gouraud;
  args.phong = LighMap_Vect_Phong;
  args.colours = LighMap_Vect_Color;
  Launch(&exponent_comp_a, LightMap_Comp_A_Launch, &args, "LightMap_Comp_A", "Cuda_Update_Shading (Comp_A)", b,
         &timer);

  for (int i = 1; i < lights && light_dir != nullptr && light_state != nullptr; ++i) {
    Vector_4 r;
    if (light_state[i] == 0 || !Light_Direction(light_dir[i], &r)) continue;
    Colour_Bytes(light_color[i], args.light_col, 3);
    const Matrix_4x4 m = Light_Matrix(r);
    for (int row = 0; row < 4; ++row)
      for (int col = 0; col < 4; ++col) args.light_mat[4 * row + col] = static_cast<float>(m[row][col]);
    for (int k = 0; k < 3; ++k) args.light_dir[k] = args.light_mat[8 + k];
    CUDA_FATAL_CHECK(cudaMemset(LighMap_Mat_Flag, 0, (a + 3) & ~std::uint64_t{3}), "cudaMemset[LighMap_Mat_Flag]");
    CUDA_FATAL_CHECK(cudaMemset(LighMap_Mat_Work, 0, 4 * a), "cudaMemset[LighMap_Mat_Work]");
    Memory_Step(gpu_hold, &timer, "Cuda_Update_Shading (mem Diffusion)");
    Ray_Grid(m, res, &args);
    Launch(&exponent_diffusion, LightMap_Diffusion_Launch, &args, "LightMap_Diffusion",
           "Cuda_Update_Shading (Diffusion)", std::uint64_t(args.ray_w) * std::uint64_t(args.ray_h), &timer);
    const std::uint64_t interior =
        res[0] > 2 && res[1] > 2 && res[2] > 2 ? std::uint64_t(res[0] - 2) * (res[1] - 2) * (res[2] - 2) : 0;
    Launch(&exponent_filter, LightMap_Filter_Launch, &args, "LightMap_Filter", "Cuda_Update_Shading (Filter)",
           interior, &timer);
    Launch(&exponent_gouraud, LightMap_Gouraud_Launch, &args, "LightMap_Gouraud", "Cuda_Update_Shading (Gouraud)", b,
           &timer);
    Launch(&exponent_phong, LightMap_Phong_Launch, &args, "LightMap_Phong", "Cuda_Update_Shading (Phong)", b, &timer);
    Launch(&exponent_comp_b, LightMap_Comp_B_Launch, &args, "LightMap_Comp_B", "Cuda_Update_Shading (Comp_B)", b,
           &timer);
  }

  Shared_Set_Bits(flag, CUDA_FLAG_LISTS_BUSY);
  CUDA_FATAL_CHECK(cudaMemcpy(colours, LighMap_Vect_Color, 4 * b, cudaMemcpyDeviceToDevice), "cudaMemcpy[Cuda_Voxel_Col]");
  Shared_Change_Bits(flag, CUDA_FLAG_LISTS_BUSY, CUDA_FLAG_VBO_COLOR);
  gpu_hold.Release();
  return timer.Total(kName);
}

int Cuda_Cleanup_Light() {
  Stage_Free(&LighMap_Mat_Flag, "cudaFree[LighMap_Mat_Flag]");
  Stage_Free(&LighMap_Mat_Work, "cudaFree[LighMap_Mat_Work]");
  Stage_Free(&LighMap_Mat_Diffusion, "cudaFree[LighMap_Mat_Diffusion]");
  Stage_Free(&LighMap_Vect_Gouraud, "cudaFree[LighMap_Vect_Gouraud]");
  Stage_Free(&LighMap_Vect_Phong, "cudaFree[LighMap_Vect_Phong]");
  capacity_mat = 0;
  capacity_vect = 0;
  return 1;
}
