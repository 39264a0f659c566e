// The headset volume mode's voxel drawing per eye on the CPU device and
// Mesa's llvmpipe, at the simulated headset's eye size (1344 x 1600): the
// voxel list of the demo series' volume (the phantom of `make run`, 128 x
// 128 x 96) and of the same phantom at 256 x 256 x 256. The list is the one
// the voxel stage leaves at its default thresholds, taken here on the host:
// voxels above 10 % of the grey range whose gradient is above 10 % of the
// largest (the tissue boundaries), grey colours, gradient normals.
//   - one eye drawn by Cuda_Volume_Draw (lists already in the buffers), as
//     the frame calls it, in point mode ($VOXEL_SIZE 4) and face mode (0);
//   - the refresh of the buffers after a new list (vertex, normal and colour
//     arrays written through the device), the cost of the first eye after
//     the voxel stage ran;
//   - the peer: the same points from the same buffer objects drawn by one
//     glDrawArrays with the same state, the floor of an eye's drawing, so
//     what the drawer adds is the difference.
// Every timed draw ends with glFinish, so that llvmpipe's deferred work is
// counted where it was made.
#include <benchmark/benchmark.h>

#include <GL/glew.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "bench/bench_work_grid.h"
#include "core/model/geometry_types.h"
#include "core/model/pipeline_words.h"
#include "core/view/vorlan_window.h"
#include "gpu/access/access_hold.h"
#include "gpu/access/access_lock.h"
#include "gpu/dispatch/draw_buffers.h"
#include "gpu/dispatch/draw_geom.h"
#include "platform/device/device_runtime.h"
#include "tests/core/model/fake_variables.h"
#include "tests/vr/vr_gl_panel.h"
#include "tools/phantom/phantom.h"

namespace {

constexpr int Eye_W = 1344, Eye_H = 1600;

vrtest::Gl_Panel& Eye() {
  static vrtest::Gl_Panel panel(Eye_W, Eye_H);
  return panel;
}

struct Voxel_Scene {
  coretest::Fake_Variables vars;
  Bench_Work_Grid grid;
  std::uint32_t flag = 0;
  std::uint32_t count = 0;
  std::uint32_t* id = nullptr;
  std::uint8_t* voxel_flag = nullptr;
  std::uint32_t* colour = nullptr;
  std::int16_t* grd = nullptr;
  Point_3D clip[5];
  Point_3D* clip_pt = clip;
  float view[3] = {0.3f, 0.4f, 0.866f};
  std::uint8_t voxel_size = 4, sampling = 1;
  std::uint16_t tag_cur = 0;
  std::uint32_t light[2] = {0x303030, 0xA0A0A0};
  std::uint32_t* light_pt = light;
  Vorlan_Window window;

  explicit Voxel_Scene(const phantom::Size& size) {
    grid.Centre(size);
    const std::size_t nx = std::size_t(size.nx), ny = std::size_t(size.ny), nz = std::size_t(size.nz);
    const std::size_t slice = nx * ny, n = slice * nz;
    std::vector<std::uint16_t> grey(n);
    for (int k = 0; k < size.nz; ++k) phantom::Slice_Values(size, k, grey.data() + std::size_t(k) * slice);
    std::uint16_t lo = 65535, hi = 0;
    for (std::uint16_t g : grey) lo = g < lo ? g : lo, hi = g > hi ? g : hi;
    const auto at = [&](std::size_t x, std::size_t y, std::size_t z) { return float(grey[(z * ny + y) * nx + x]); };
    std::vector<std::int16_t> dir(3 * n, 0);
    std::vector<float> amp(n, 0.0f);
    float top = 0.0f;
    for (std::size_t z = 1; z + 1 < nz; ++z)
      for (std::size_t y = 1; y + 1 < ny; ++y)
        for (std::size_t x = 1; x + 1 < nx; ++x) {
          const float g[3] = {at(x + 1, y, z) - at(x - 1, y, z), at(x, y + 1, z) - at(x, y - 1, z),
                              at(x, y, z + 1) - at(x, y, z - 1)};
          const float a = std::sqrt(g[0] * g[0] + g[1] * g[1] + g[2] * g[2]);
          const std::size_t i = (z * ny + y) * nx + x;
          amp[i] = a;
          top = a > top ? a : top;
          if (a > 0.0f)
            for (int c = 0; c < 3; ++c) dir[3 * i + c] = std::int16_t(-g[c] / a * 32000.0f);
        }
    std::vector<std::uint32_t> ids, colours;
    const float grey_floor = float(lo) + 0.1f * float(hi - lo);
    for (std::size_t i = 0; i < n; ++i) {
      if (float(grey[i]) <= grey_floor || amp[i] <= 0.1f * top) continue;
      ids.push_back(std::uint32_t(i));
      const auto c = std::uint32_t(255.0f * (float(grey[i]) - float(lo)) / float(hi - lo));
      colours.push_back(0xFF000000u | c << 16 | c << 8 | c);
    }
    count = std::uint32_t(ids.size());
    const std::vector<std::uint8_t> flags(ids.size(), 0);
    if (!Copy(&id, ids) || !Copy(&colour, colours) || !Copy(&voxel_flag, flags) || !Copy(&grd, dir)) std::abort();
    clip[0] = Point_3D(SPACE_NONE, 0.0f, 0.0f, 1.0f);
    grid.Register(vars);
    vars.Add("$CUDA_FLAG", &flag);
    vars.Add("$CUDA_VOXEL_NB", &count);
    vars.Add("$CUDA_VOXEL_ID", &id);
    vars.Add("$CUDA_VOXEL_FLAG", &voxel_flag);
    vars.Add("$CUDA_VOXEL_COL", &colour);
    vars.Add("$CUDA_GRD_DIR", &grd);
    vars.Add("$CUDA_CLIP_DIR", &clip_pt);
    vars.Add("$CUDA_VIEW", view);
    vars.Add("$VOXEL_SIZE", &voxel_size);
    vars.Add("$CUDA_ROI_SAMPLING", &sampling);
    vars.Add("$TAG_CUR", &tag_cur);
    vars.Add("$LIGHT_COLOR", &light_pt);
    Access_Cuda_Create();
  }
  ~Voxel_Scene() {
    Draw_Slots_Release();
    for (void* p : {static_cast<void*>(id), static_cast<void*>(colour), static_cast<void*>(voxel_flag),
                    static_cast<void*>(grd)})
      (void)cudaFree(p);
    Access_Cuda_Cleanup();
  }
  template <typename T>
  static bool Copy(T** out, const std::vector<T>& values) {
    const std::size_t bytes = values.size() * sizeof(T) + 4;
    return cudaMalloc(reinterpret_cast<void**>(out), bytes) == cudaSuccess &&
           cudaMemcpy(*out, values.data(), values.size() * sizeof(T), cudaMemcpyHostToDevice) == cudaSuccess;
  }
  // The volume filling the eye, seen at an angle, with one light.
  void Projection() const {
    const float e = float(grid.res[0] > grid.res[2] ? grid.res[0] : grid.res[2]);
    glViewport(0, 0, Eye_W, Eye_H);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    const double aspect = double(Eye_H) / double(Eye_W);
    glOrtho(-0.6 * e, 0.6 * e, -0.6 * e * aspect, 0.6 * e * aspect, -2.0 * e, 2.0 * e);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glRotatef(30.0f, 1.0f, 0.3f, 0.0f);
    glEnable(GL_LIGHT0);
    glEnable(GL_NORMALIZE);
    glEnable(GL_DEPTH_TEST);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  }
  // Marks the lists new: the next draw writes every buffer again.
  void New_List() { flag |= CUDA_FLAG_VBO_SURFACE.bits; }
};

std::unique_ptr<Voxel_Scene> Scene_Of(int which) {
  phantom::Size size;
  if (which == 1) size.nx = size.ny = size.nz = 256;
  return std::make_unique<Voxel_Scene>(size);
}

int Draw_Eye(Voxel_Scene& s) {
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  Access_Cuda_Hold hold("bench");
  const int r = Cuda_Volume_Draw(&s.window);
  glFinish();
  return r;
}

// range(0): 0 the demo volume, 1 the 256³ one; range(1): $VOXEL_SIZE.
void BM_Volume_Draw_Eye(benchmark::State& state) {
  if (!Eye().ok()) {
    state.SkipWithError("no headless GL context");
    return;
  }
  std::unique_ptr<Voxel_Scene> s = Scene_Of(int(state.range(0)));
  s->voxel_size = std::uint8_t(state.range(1));
  s->Projection();
  s->New_List();
  if (Draw_Eye(*s) != 1) {
    state.SkipWithError("the voxel drawer refused the list");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(Draw_Eye(*s));
  state.counters["voxels"] = double(s->count);
}
BENCHMARK(BM_Volume_Draw_Eye)->Args({0, 4})->Args({0, 0})->Args({1, 4})->Args({1, 0})->Unit(benchmark::kMillisecond);

void BM_Volume_Draw_Refresh(benchmark::State& state) {
  if (!Eye().ok()) {
    state.SkipWithError("no headless GL context");
    return;
  }
  std::unique_ptr<Voxel_Scene> s = Scene_Of(int(state.range(0)));
  s->Projection();
  for (auto _ : state) {
    s->New_List();
    benchmark::DoNotOptimize(Draw_Eye(*s));
  }
  state.counters["voxels"] = double(s->count);
}
BENCHMARK(BM_Volume_Draw_Refresh)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The peer: the drawer's own point buffers drawn by one call with the same
// lit, blended state.
void BM_Volume_Draw_Eye_Peer(benchmark::State& state) {
  if (!Eye().ok()) {
    state.SkipWithError("no headless GL context");
    return;
  }
  std::unique_ptr<Voxel_Scene> s = Scene_Of(int(state.range(0)));
  s->voxel_size = 4;
  s->Projection();
  s->New_List();
  if (Draw_Eye(*s) != 1) {
    state.SkipWithError("the voxel drawer refused the list");
    return;
  }
  Draw_Volume_State* v = nullptr;
  {
    Access_Cuda_Hold hold("bench");
    Draw_Slot* slot = Draw_Slot_Current();
    if (slot != nullptr) v = &slot->volume;
  }
  if (v == nullptr || !v->vertex.created) {
    state.SkipWithError("no voxel buffers");
    return;
  }
  glEnable(GL_POINT_SMOOTH);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_LIGHTING);
  glEnable(GL_COLOR_MATERIAL);
  glEnable(GL_ALPHA_TEST);
  glAlphaFunc(GL_GREATER, 0.01f);
  glPointSize(4.0f);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  glEnableClientState(GL_NORMAL_ARRAY);
  glBindBuffer(GL_ARRAY_BUFFER, v->vertex.name);
  glVertexPointer(3, GL_SHORT, 0, nullptr);
  glBindBuffer(GL_ARRAY_BUFFER, v->color.name);
  glColorPointer(4, GL_UNSIGNED_BYTE, 0, nullptr);
  glBindBuffer(GL_ARRAY_BUFFER, v->normal.name);
  glNormalPointer(GL_SHORT, 0, nullptr);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glPushMatrix();
  glTranslatef(s->grid.org[0], s->grid.org[1], s->grid.org[2]);
  for (auto _ : state) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDrawArrays(GL_POINTS, 0, GLsizei(s->count));
    glFinish();
  }
  glPopMatrix();
  glDisableClientState(GL_VERTEX_ARRAY);
  glDisableClientState(GL_COLOR_ARRAY);
  glDisableClientState(GL_NORMAL_ARRAY);
  state.counters["voxels"] = double(s->count);
}
BENCHMARK(BM_Volume_Draw_Eye_Peer)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
