// The sculpt brush's steps: host side of the kernels in edit_kernels.cu.
#include "gpu/dispatch/edit_brush.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <thread>
#include <vector>

#include "core/gpu_volume/cuda_db.h"
#include "core/gpu_volume/cuda_vars.h"
#include "core/gpu_volume/undo_voxel.h"
#include "core/gpu_volume/unsaved_mark.h"
#include "core/model/shared_word.h"
#include "core/model/window_record.h"
#include "gpu/access/access_hold.h"
#include "gpu/access/chunked_launch.h"
#include "gpu/access/cuda_fatal.h"
#include "gpu/dispatch/edit_view_ray.h"
#include "gpu/dispatch/kernels/edit_launch.h"
#include "gpu/dispatch/update_dispatch.h"
#include "support/utilcore/matrix4x4.h"
#include "support/utilcore/vector4.h"

namespace {

// Chunk exponents of the sliced steps, kept between calls.
signed char exp_sculpt = 18;
signed char exp_mark = 18;
signed char exp_whole = 18;

// A value variable, or `fallback` when it is not bound.
template <typename T>
T Value(const T* p, T fallback) {
  return p != nullptr ? Shared_Load(p) : fallback;
}

// What every step reads of the volumes; `ok` false when anything is missing.
struct Volumes {
  bool ok = false;
  std::int32_t car_res[3] = {};
  std::int32_t wrk_res[3] = {};
  float wrk_org[3] = {};
  float wrk_inc[3] = {};
  float car_inc = 1.0f;
  std::int32_t roi_min[3] = {};
  std::int32_t sampling = 1;
  std::uint8_t* car_tag = nullptr;
  std::uint8_t* wrk_tag = nullptr;
  float radius = 1.0f;
  std::int32_t half = 1;  // brush half width in work voxels

  std::uint32_t Car_Nb() const { return std::uint32_t(car_res[0]) * std::uint32_t(car_res[1]) * std::uint32_t(car_res[2]); }
  std::uint32_t Wrk_Nb() const { return std::uint32_t(wrk_res[0]) * std::uint32_t(wrk_res[1]) * std::uint32_t(wrk_res[2]); }
  float R_World() const { return radius * car_inc; }
};

Volumes Read_Volumes(const Access_Cuda_Hold& gpu_hold) {
  Volumes v;
  const cuda_vars::Volumes vol = cuda_vars::Read(gpu_hold);
  if (!vol.car_bound || !vol.wrk_bound) return v;
  const cuda_vars::Volume& car = vol.car;
  const cuda_vars::Volume& wrk = vol.wrk;
  const std::uint16_t* car_res = car.res;
  const std::uint16_t* wrk_res = wrk.res;
  const float* wrk_org = wrk.org;
  const float* wrk_inc = wrk.inc;
  const float* car_inc = car.inc;
  const std::uint16_t* roi_min = cuda_vars::Roi_Min();
  std::uint8_t* const* car_tag = car.tag;
  std::uint8_t* const* wrk_tag = wrk.tag;
  if (roi_min == nullptr || *car_tag == nullptr || *wrk_tag == nullptr) return v;
  for (int a = 0; a < 3; ++a) {
    v.car_res[a] = car_res[a];
    v.wrk_res[a] = wrk_res[a];
    v.wrk_org[a] = wrk_org[a];
    v.wrk_inc[a] = wrk_inc[a];
    v.roi_min[a] = roi_min[a];
  }
  v.car_inc = car_inc[0];
  v.sampling = Value<std::uint8_t>(cuda_vars::Roi_Sampling(), 1);
  v.car_tag = *car_tag;
  v.wrk_tag = *wrk_tag;
  v.radius = Value<float>(cuda_vars::Edit_Radius(), 1.0f);
  if (!(v.radius >= 1.0f)) v.radius = 1.0f;
  if (v.radius > 50.0f) v.radius = 50.0f;
  v.half = std::int32_t(std::ceil(v.radius)) / (v.sampling > 0 ? v.sampling : 1) + 1;
  v.ok = v.Car_Nb() != 0 && v.Wrk_Nb() != 0 && v.wrk_inc[0] > 0.0f && v.wrk_inc[1] > 0.0f && v.wrk_inc[2] > 0.0f;
  return v;
}

Chunked_Step Step(signed char* exponent, Chunk_Launch_Fct launch, Edit_Args* a, const char* sync, const char* chunk,
                  int line) {
  return Chunked_Step{exponent, launch, a, sync, chunk, __FILE__, line, nullptr, nullptr};
}

// A box of voxels, bounds included; empty when lo > hi on an axis.
struct Mark_Box {
  std::int32_t lo[3] = {0, 0, 0};
  std::int32_t hi[3] = {-1, -1, -1};
  bool Empty() const { return lo[0] > hi[0] || lo[1] > hi[1] || lo[2] > hi[2]; }
};

// Where the brush's marks can be: the work and GPU boxes of the last
// Mark_Set, so that the next one clears those boxes instead of both whole
// volumes (two passes over every voxel, most of a brush step's time).
// Key: both label volumes (device pointers and sizes), the ROI's origin and
// the sampling that map one onto the other. Invalidated by Mark_Del (the
// pointer left: the next marks clear every mark again, also any other
// mode's) and by another key. Guarded by the GPU lock. Tested by
// tests/gpu/dispatch/test_brush_surface.cpp.
struct Marks_Key {
  const std::uint8_t* car_tag = nullptr;
  const std::uint8_t* wrk_tag = nullptr;
  std::array<std::int32_t, 3> car_res{}, wrk_res{}, roi_min{};
  std::int32_t sampling = 0;
  bool operator==(const Marks_Key&) const = default;
};
Marks_Key Key_Of(const Volumes& v) {
  Marks_Key k{v.car_tag, v.wrk_tag, {}, {}, {}, v.sampling};
  std::copy(v.car_res, v.car_res + 3, k.car_res.begin());
  std::copy(v.wrk_res, v.wrk_res + 3, k.wrk_res.begin());
  std::copy(v.roi_min, v.roi_min + 3, k.roi_min.begin());
  return k;
}
struct Marked_Boxes {
  bool valid = false;
  Marks_Key key;
  Mark_Box wrk, car;
};
Marked_Boxes marked;

void Reset_Marks(const Volumes& v, Edit_Args& a) {
  a.voxel_nb = v.Wrk_Nb();
  a.reset_tag = v.wrk_tag;
  (void)Cuda_Launch_Chunked(
      Step(&exp_whole, Edit_Reset_Launch, &a, "cudaDeviceSynchronize[Edit_Reset]", "Cuda_Edit_Reset", __LINE__),
      int(a.voxel_nb));
  a.voxel_nb = v.Car_Nb();
  a.reset_tag = v.car_tag;
  (void)Cuda_Launch_Chunked(
      Step(&exp_whole, Edit_Reset_Launch, &a, "cudaDeviceSynchronize[Edit_Reset]", "Cuda_Edit_Reset", __LINE__),
      int(a.voxel_nb));
}

// Clears the marks of box `b` in the volume `tag` of size `res`.
void Reset_Box(std::uint8_t* tag, const std::int32_t res[3], const Mark_Box& b, Edit_Args& a) {
  if (b.Empty()) return;
  a.reset_tag = tag;
  for (int k = 0; k < 3; ++k) {
    a.reset_res[k] = res[k];
    a.box_org[k] = b.lo[k];
    a.box_dim[k] = b.hi[k] - b.lo[k] + 1;
  }
  a.count = std::uint32_t(a.box_dim[0]) * std::uint32_t(a.box_dim[1]) * std::uint32_t(a.box_dim[2]);
  (void)Cuda_Launch_Chunked(Step(&exp_mark, Edit_Reset_Box_Launch, &a, "cudaDeviceSynchronize[Edit_Reset_Box]",
                                 "Cuda_Edit_Reset (box)", __LINE__),
                            int(a.count));
}

void Fill_Work(const Volumes& v, Edit_Args& a) {
  for (int k = 0; k < 3; ++k) {
    a.wrk_res[k] = v.wrk_res[k];
    a.wrk_org[k] = v.wrk_org[k];
    a.car_res[k] = v.car_res[k];
    a.roi_min[k] = v.roi_min[k];
  }
  a.wrk_inc = v.wrk_inc[0];
  a.wrk_tag = v.wrk_tag;
  a.car_tag = v.car_tag;
  a.sampling = v.sampling;
  a.r_world = v.R_World();
  a.half = v.half;
}

// The brush box round `hit` in GPU voxels, culled to the volume; 1 when
// any of it lies inside. Marks and edits of a step stay inside it.
int Brush_Box(const Volumes& v, const Edit_Hit& hit, Region_3D* box) {
  const float h[3] = {hit.x, hit.y, hit.z};
  std::int32_t lo[3], hi[3];
  for (int k = 0; k < 3; ++k) {
    const std::int32_t c = std::int32_t((h[k] - v.wrk_org[k]) / v.wrk_inc[k]);
    lo[k] = c - v.half < 0 ? 0 : c - v.half;
    hi[k] = c + v.half > v.wrk_res[k] - 1 ? v.wrk_res[k] - 1 : c + v.half;
  }
  *box = Cuda_Wrk_2_Car(Region_3D(SPACE_PATIENT, lo[0], lo[1], lo[2], hi[0], hi[1], hi[2]));
  const Region_3D car(SPACE_PATIENT, 0, 0, 0, v.car_res[0] - 1, v.car_res[1] - 1, v.car_res[2] - 1);
  return lo[0] <= hi[0] && lo[1] <= hi[1] && lo[2] <= hi[2] ? box->Cull(car) : 0;
}

// The boxes Edit_Preview marks round work voxel `centre`: the cube of half
// width v.half inside the work volume's margin, and the GPU voxels those
// work voxels cover.
void Preview_Boxes(const Volumes& v, const std::int32_t centre[3], Mark_Box* wrk, Mark_Box* car) {
  *wrk = Mark_Box{}, *car = Mark_Box{};
  for (int k = 0; k < 3; ++k) {
    wrk->lo[k] = std::max(centre[k] - v.half, 1);
    wrk->hi[k] = std::min(centre[k] + v.half, v.wrk_res[k] - 2);
  }
  if (wrk->Empty() || v.sampling == 0) return;
  for (int k = 0; k < 3; ++k) {
    car->lo[k] = std::max((wrk->lo[k] - 1) * v.sampling + v.roi_min[k], 0);
    car->hi[k] = std::min((wrk->hi[k] - 1) * v.sampling + v.roi_min[k] + v.sampling - 1, v.car_res[k] - 1);
  }
}

// The voxels the sculpt kernels walk for a brush box, from its whole
// origin over its rounded-up extent.
Mark_Box Walked(const Region_3D& box) {
  const float min[3] = {box.x_min, box.y_min, box.z_min};
  const float max[3] = {box.x_max, box.y_max, box.z_max};
  Mark_Box b;
  for (int k = 0; k < 3; ++k) {
    b.lo[k] = std::int32_t(min[k]);
    b.hi[k] = b.lo[k] + std::int32_t(std::ceil(max[k] - min[k] + 1.0f)) - 1;
  }
  return b;
}

// Tells a page-wise undo snapshot of the labels (grey levels) that the
// walked box is about to change, before the first write of a step.
void Declare_Box(const Region_3D& box, bool labels) {
  const Mark_Box b = Walked(box);
  if (labels) {
    Undo_Voxel_Touch_TAG(b.lo, b.hi);
  } else {
    Undo_Voxel_Touch_GLI(b.lo, b.hi);
  }
}

template <typename T>
T* Device_Alloc(std::size_t n, const char* label) {
  void* p = nullptr;
  CUDA_FATAL_CHECK(cudaMalloc(&p, n * sizeof(T)), label);
  return static_cast<T*>(p);
}

}  // namespace

int Cuda_Edit_Locate(Vorlan_Window* window, Edit_Hit* hit, std::uint16_t mode) {
  View_Ray ray;
  if (hit == nullptr || View_Ray_Under_Mouse(window, &ray) == 0) return 0;
  Access_Cuda_Hold gpu_hold("Cuda_Edit_Locate");
  const Volumes v = Read_Volumes(gpu_hold);
  if (!v.ok) return 0;
  const float* d = ray.dir;
  const Vector_4 near_pt(ray.near_pt[0], ray.near_pt[1], ray.near_pt[2], 1.0f);
  // The bundle's frame: a rotation that turns z onto the line of sight.
  const Matrix_4x4 turn = View_Ray_Turn(ray);
  const std::int32_t e = (mode & EDIT_MODE_RIGHT) != 0 ? 0 : v.half;
  const std::uint32_t n = std::uint32_t(2 * e + 1) * std::uint32_t(2 * e + 1);
  std::vector<float> ox(n), oy(n), oz(n);
  std::uint32_t r = 0;
  for (std::int32_t j = -e; j <= e; ++j)
    for (std::int32_t i = -e; i <= e; ++i, ++r) {
      const Vector_4 o = Vector_4(float(i) * v.wrk_inc[0], float(j) * v.wrk_inc[1], 0.0f, 0.0f).orient(turn);
      ox[r] = near_pt.x + o.x;
      oy[r] = near_pt.y + o.y;
      oz[r] = near_pt.z + o.z;
    }
  Edit_Args a;
  Fill_Work(v, a);
  a.ray_nb = n;
  a.pressure = Value<float>(cuda_vars::Edit_Pressure(), 1.0f);
  for (int k = 0; k < 3; ++k) a.dir[k] = d[k];
  a.near_pt[0] = near_pt.x, a.near_pt[1] = near_pt.y, a.near_pt[2] = near_pt.z;
  float* dx = Device_Alloc<float>(n, "cudaMalloc[cuda_org_x]");
  float* dy = Device_Alloc<float>(n, "cudaMalloc[cuda_org_y]");
  float* dz = Device_Alloc<float>(n, "cudaMalloc[cuda_org_z]");
  CUDA_FATAL_CHECK(cudaMemcpy(dx, ox.data(), n * sizeof(float), cudaMemcpyHostToDevice), "cudaMemcpy[cuda_org_x]");
  CUDA_FATAL_CHECK(cudaMemcpy(dy, oy.data(), n * sizeof(float), cudaMemcpyHostToDevice), "cudaMemcpy[cuda_org_y]");
  CUDA_FATAL_CHECK(cudaMemcpy(dz, oz.data(), n * sizeof(float), cudaMemcpyHostToDevice), "cudaMemcpy[cuda_org_z]");
  float* dt = Device_Alloc<float>(n, "cudaMalloc[cuda_hit_t]");
  a.org_x = dx, a.org_y = dy, a.org_z = dz, a.hit_t = dt;
  (void)Cuda_Launch_Chunked(Step(&exp_whole, Intersect_Brush_Launch, &a, "cudaDeviceSynchronize[Intersect_Brush]",
                                 "Cuda_Edit_Locate", __LINE__),
                            int(n));
  std::vector<float> t(n);
  CUDA_FATAL_CHECK(cudaMemcpy(t.data(), dt, n * sizeof(float), cudaMemcpyDeviceToHost), "cudaMemcpy[cuda_hit_t]");
  for (float* p : {dx, dy, dz, dt}) (void)cudaFree(p);
  float best = Edit_No_Hit;
  for (float x : t)
    if (x < best) best = x;
  int found = 0;
  if (best < Edit_No_Hit) {
    hit->x = near_pt.x + best * d[0];
    hit->y = near_pt.y + best * d[1];
    hit->z = near_pt.z + best * d[2];
    found = 1;
  }
  return found;
}

int Cuda_Edit_Mark_Del() {
  Access_Cuda_Hold gpu_hold("Cuda_Edit_Mark_Del");
  const Volumes v = Read_Volumes(gpu_hold);
  if (v.ok) {
    Edit_Args a;
    Reset_Marks(v, a);
  }
  marked.valid = false;
  return 1;
}

int Cuda_Edit_Mark_Set(const Edit_Hit& hit) {
  Access_Cuda_Hold gpu_hold("Cuda_Edit_Mark_Set");
  const Volumes v = Read_Volumes(gpu_hold);
  if (!v.ok) return 1;
  Edit_Args a;
  Fill_Work(v, a);
  a.centre[0] = std::int32_t((hit.x - v.wrk_org[0]) / v.wrk_inc[0]);
  a.centre[1] = std::int32_t((hit.y - v.wrk_org[1]) / v.wrk_inc[1]);
  a.centre[2] = std::int32_t((hit.z - v.wrk_org[2]) / v.wrk_inc[2]);
  a.hit[0] = hit.x, a.hit[1] = hit.y, a.hit[2] = hit.z;
  Region_3D box;
  const int inside = Brush_Box(v, hit, &box);
  Mark_Box wrk_box, car_box;
  Preview_Boxes(v, a.centre, &wrk_box, &car_box);
  const Marks_Key key = Key_Of(v);
  if (marked.valid && marked.key == key) {
    // The brush's own marks lie in the last boxes; the box the brush will
    // edit is cleared too, so that no other mark there is taken for its own.
    Reset_Box(v.wrk_tag, v.wrk_res, marked.wrk, a);
    Reset_Box(v.car_tag, v.car_res, marked.car, a);
    if (inside != 0) Reset_Box(v.car_tag, v.car_res, Walked(box), a);
  } else {
    Reset_Marks(v, a);
  }
  marked = Marked_Boxes{true, key, wrk_box, car_box};
  gpu_hold.Pause("Cuda_Edit_Mark_Set (clear)");
  // The marks (bit 7) are no edit, but the undo's old labels of a stroke
  // are kept as they were before the stroke's marks.
  if (inside != 0) Declare_Box(box, true);
  a.cube_w = 2 * v.half + 1;
  a.count = std::uint32_t(a.cube_w) * std::uint32_t(a.cube_w) * std::uint32_t(a.cube_w);
  (void)Cuda_Launch_Chunked(Step(&exp_mark, Edit_Preview_Launch, &a, "cudaDeviceSynchronize[Edit_Preview]",
                                 "Cuda_Edit_Mark_Set (mark)", __LINE__),
                            int(a.count));
  return 1;
}

int Cuda_Edit_Sculpt(const Edit_Hit& hit, std::uint16_t mode) {
  std::int8_t direction = 0;
  if ((mode & EDIT_MODE_LEFT) != 0) {
    direction = 1;
  } else if ((mode & EDIT_MODE_RIGHT) != 0) {
    direction = -1;
  } else {
    return 0;
  }
  Access_Cuda_Hold gpu_hold("Cuda_Edit_Sculpt");
  const Volumes v = Read_Volumes(gpu_hold);
  if (!v.ok) return 1;
  Region_3D box;
  const int inside = Brush_Box(v, hit, &box);
  const cuda_vars::Volumes vol = cuda_vars::Read(gpu_hold);
  std::uint32_t* flag = vol.flag;
  if (inside != 0) {
    if (Region_3D* refresh = vol.refresh_car) {
      if (flag != nullptr && (Shared_Load(flag) & CUDA_FLAG_EDIT_PENDING) != 0) {
        refresh->Add(box);
      } else {
        *refresh = box;
      }
    }
    if (flag != nullptr) Shared_Set_Bits(flag, CUDA_FLAG_EDIT_PENDING);
  }
  Edit_Args a;
  Fill_Work(v, a);
  a.box_dim[0] = std::int32_t(std::ceil(box.x_max - box.x_min + 1.0f));
  a.box_dim[1] = std::int32_t(std::ceil(box.y_max - box.y_min + 1.0f));
  a.box_dim[2] = std::int32_t(std::ceil(box.z_max - box.z_min + 1.0f));
  a.box_org[0] = std::int32_t(box.x_min), a.box_org[1] = std::int32_t(box.y_min), a.box_org[2] = std::int32_t(box.z_min);
  a.count = inside != 0 ? std::uint32_t(a.box_dim[0]) * std::uint32_t(a.box_dim[1]) * std::uint32_t(a.box_dim[2]) : 0;
  a.grey_min = Value<float>(cuda_vars::Wrk_Min(), 0.0f);
  a.grey_max = Value<float>(cuda_vars::Wrk_Max(), 0.0f);
  a.amount = Value<float>(cuda_vars::Edit_Speed(), 1.0f) * Value<float>(cuda_vars::Edit_Pressure(), 1.0f);
  if (a.grey_max - a.grey_min > 1024.0f) a.amount *= (a.grey_max - a.grey_min) / 1024.0f;
  gpu_hold.Pause("Cuda_Edit_Sculpt (pre)");
  const std::uint16_t brush = std::uint16_t(mode & 0xFF);
  if (a.count != 0) {
    // The grey-level brushes change the grey levels or restore them from
    // the save copy: either way the copy is made now if it is not yet.
    if (brush == EDIT_MODE_GREY_DOWN || brush == EDIT_MODE_GREY_UP) (void)Cuda_Car_Sav_Make();
    // Read again after the pause: the buffers may have been replaced.
    float* const* sav = cuda_vars::Car_Sav();
    a.car_gli = cuda_vars::Read(gpu_hold).car.Gli();
    a.car_sav = sav != nullptr ? *sav : nullptr;
    Chunk_Launch_Fct launch = nullptr;
    const char* sync = nullptr;
    Cuda_Flag_Word part;
    if (brush == EDIT_MODE_REMOVE || brush == EDIT_MODE_FILL) {
      a.direction = direction;
      a.mark = brush == EDIT_MODE_REMOVE ? CUDA_TAG_DELETE : CUDA_TAG_FILL;
      launch = Edit_TAG_Launch, sync = "cudaDeviceSynchronize[Edit_TAG]", part = CUDA_FLAG_UNSAVED_TAG;
    } else if ((brush == EDIT_MODE_GREY_DOWN || brush == EDIT_MODE_GREY_UP) && a.car_gli != nullptr) {
      if (direction > 0) {
        a.direction = brush == EDIT_MODE_GREY_DOWN ? -1 : 1;
        launch = Edit_Grey_Launch, sync = "cudaDeviceSynchronize[Edit_Grey]", part = CUDA_FLAG_UNSAVED_GLI;
      } else if (a.car_sav != nullptr) {
        launch = Edit_Restore_Launch, sync = "cudaDeviceSynchronize[Edit_Restore]", part = CUDA_FLAG_UNSAVED_GLI;
      }
    }
    if (launch != nullptr) {
      Declare_Box(box, launch == Edit_TAG_Launch);
      (void)Cuda_Launch_Chunked(Step(&exp_sculpt, launch, &a, sync, "Cuda_Edit_Sculpt (mark)", __LINE__), int(a.count));
      if (flag != nullptr) Cuda_Device_Edited(part, flag);
    }
  }
  return 1;
}
