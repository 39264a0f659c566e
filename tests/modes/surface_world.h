// A labelled half-space (label 0x01 from z = n/2 on) in an n³ GPU volume
// and its work volume, seen along +z by window 1 (its matrices take the
// volume [0, n]³ to the unit cube, so the near plane is z = 0), with the
// brush settings the sculpt engine reads: for its tests and benchmark. The
// mouse names whole pixels, as the host gives them: the line of sight runs
// through the pixel's middle.
#pragma once

#include <cstdint>
#include <vector>

#include "core/view/vorlan_window.h"
#include "tests/core/gpu_volume/gpu_world.h"

namespace modetest {

struct Surface_World {
  explicit Surface_World(int n) : side(n), surface(n / 2), mouse(SPACE_WINDOW, float(n / 2), float(n / 2) - 2.0f) {
    w.Use_Group();
    // GPU voxel g spans [g, g + 1) in volume units; the work volume has the
    // one-voxel border, so work voxel X covers GPU voxel X - 1.
    w.car_inc[0] = w.car_inc[1] = w.car_inc[2] = 1.0f;
    w.wrk_org[0] = w.wrk_org[1] = w.wrk_org[2] = -1.0f;
    const std::size_t m = std::size_t(n) + 2;
    std::vector<std::uint8_t> car(std::size_t(n) * n * n, 0), wrk(m * m * m, 0);
    for (int z = surface; z < n; ++z)
      for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
          car[(std::size_t(z) * n + y) * n + x] = 0x01;
          wrk[(std::size_t(z + 1) * m + std::size_t(y + 1)) * m + std::size_t(x + 1)] = 0x01;
        }
    const auto un = std::uint16_t(n), um = std::uint16_t(m);
    w.Car_Volume(un, un, un, std::vector<float>(std::size_t(n) * n * n, 100.0f), car);
    w.Wrk_Volume(um, um, um, {}, wrk);
    w.vars.Add("$CUDA_GEOM", &geom);
    w.vars.Add("$CUDA_EDIT_MODE", &mode);
    w.vars.Add("$CUDA_EDIT_RADIUS", &radius);
    w.vars.Add("$CUDA_EDIT_PRESSURE", &pressure);
    w.vars.Add("$CUDA_EDIT_SPEED", &speed);
    w.vars.Add("$CUDA_PREVIEW_MODE", &preview);
    w.vars.Add("$CUDA_REFRESH_CAR", &refresh);
    w.vars.Add("$CUDA_WRK_MIN", &wrk_min);
    w.vars.Add("$CUDA_WRK_MAX", &wrk_max);
    w.vars.Add("$MOUSE_WND", &mouse);
    window.Image_W = un;
    window.Image_H = un;
    Look_From(-1.0);
    window.Projection.init();
    windows[0] = &window;
    w.vars.Add("$WINDOW_PT", windows);
    w.vars.Add("$WINDOW_NB", &window_nb);
  }
  Surface_World(const Surface_World&) = delete;
  Surface_World& operator=(const Surface_World&) = delete;

  // The window's view shifted by `x_shift` (in unit-cube widths, -1 centres the volume).
  void Look_From(double x_shift) {
    window.Model_View.init();
    (void)window.Model_View.scale(2.0 / side, 2.0 / side, 2.0 / side, COMBINE_POST);
    (void)window.Model_View.translate(x_shift, -1.0, -1.0, COMBINE_POST);
  }

  gputest::Gpu_World w;
  int side;
  int surface;
  int geom_storage = 0;
  void* geom = &geom_storage;
  std::uint16_t mode = 2;
  float radius = 5.0f;
  float pressure = 0.5f;
  float speed = 1.0f;
  std::uint8_t preview = 0;
  Region_3D refresh{SPACE_NONE};
  float wrk_min = 0.0f, wrk_max = 4095.0f;
  Point_2D mouse;
  Vorlan_Window window;
  Vorlan_Window* windows[10] = {};
  std::int32_t window_nb = 1;
};

}  // namespace modetest
