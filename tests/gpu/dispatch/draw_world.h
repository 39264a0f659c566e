// What the drawers' tests share: an off-screen GL context with the
// extension library loaded, the GPU variables the drawers read with
// storage of the test's own, device lists made from host vectors, and a
// projection of one pixel per unit with a deep depth range.
#pragma once

#include <GL/glew.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/geometry/geom_3d.h"
#include "core/geometry/tree_3d.h"
#include "core/view/vorlan_window.h"
#include "gpu/dispatch/draw_buffers.h"
#include "gpu/dispatch/draw_geom.h"
#include "gpu/dispatch/update_dispatch.h"
#include "platform/canvas/canvas_png.h"
#include "platform/gl/gl_glew.h"
#include "tests/core/gpu_volume/gpu_world.h"
#include "tests/platform/gl/gl_fixture.h"

namespace drawtest {

// A unit cube's twelve triangles at corner (x, y, z), counter-clockwise
// seen from outside; its eight nodes are appended to `nodes`.
inline void Add_Cube(std::vector<float>& nodes, std::vector<std::uint32_t>& polys, float x, float y, float z) {
  const auto first = static_cast<std::uint32_t>(nodes.size() / 3);
  for (int c = 0; c < 8; ++c) {
    nodes.push_back(x + float(c & 1));
    nodes.push_back(y + float((c >> 1) & 1));
    nodes.push_back(z + float((c >> 2) & 1));
  }
  for (int k = 0; k < 3; ++k) {
    const int u = (k + 1) % 3, v = (k + 2) % 3;
    for (int side = 0; side < 2; ++side) {
      // Corners (0,0) (1,0) (1,1) (0,1) in (u, v) run counter-clockwise
      // seen from +k; the side at 0 is seen from −k, so it runs backwards.
      const int uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
      std::uint32_t q[4];
      for (int i = 0; i < 4; ++i) {
        const int j = side == 1 ? i : 3 - i;
        q[i] = first + std::uint32_t(side << k | uv[j][0] << u | uv[j][1] << v);
      }
      for (std::uint32_t t : {q[0], q[1], q[2], q[0], q[2], q[3]}) polys.push_back(t);
    }
  }
}

class Draw_World : public gltest::Off_Screen_Context {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(gltest::Off_Screen_Context::SetUp());
    ASSERT_EQ(Gl_Glew_Init(nullptr), static_cast<unsigned>(GLEW_OK));
    auto& v = w.vars;
    v.Add("$CUDA_DISPLAY", &display);
    v.Add("$CUDA_POLY_NB", &poly_nb);
    v.Add("$CUDA_POLY_IND", &poly_ind);
    v.Add("$CUDA_POLY_COL", &poly_col);
    v.Add("$CUDA_NODE_NB", &node_nb);
    v.Add("$CUDA_NODE_POS", &node_pos);
    v.Add("$CUDA_MASK_POLY_NB", &mask_poly_nb_pt);
    v.Add("$CUDA_MASK_NODE_NB", &mask_node_nb_pt);
    v.Add("$CUDA_MASK_POLY_IND", &mask_poly_ind_pt);
    v.Add("$CUDA_MASK_NODE_POS", &mask_node_pos_pt);
    v.Add("$CUDA_GEOM", &geom_pt);
    v.Add("$CUDA_PREVIEW_COLOR", &preview);
    v.Add("$CUDA_SELECT_COLOR", &select);
    v.Add("$CUDA_DELETE_COLOR", &state_colour[0]);
    v.Add("$CUDA_FILL_COLOR", &state_colour[1]);
    v.Add("$CUDA_PROJECT_COLOR", &state_colour[2]);
    v.Add("$CUDA_HOLE_COLOR", &state_colour[3]);
    v.Add("$CUDA_OPTIMIZE_COLOR", &state_colour[4]);
    v.Add("$CUDA_OUTSIDE_COLOR", &state_colour[5]);
    v.Add("$TAG_CUR", &tag_cur);
    v.Add("$TAG_AMBIENT", &tag_zero_pt);
    v.Add("$TAG_SPECULAR", &tag_zero_pt);
    v.Add("$TAG_SHININESS", &shininess_pt);
    v.Add("$LIGHT_COLOR", &light_pt);
    v.Add("$WINDOW_PT", windows);
    v.Add("$WINDOW_NB", &window_nb);
    windows[0] = &window;
    geom.Color_Set(std::uint32_t(0x30A060));
    Scene_Projection();
  }
  void TearDown() override {
    Draw_Slots_Release();
    for (void* p : device_) (void)cudaFree(p);
    delete geom_file;
    gltest::Off_Screen_Context::TearDown();
  }

  // A device copy of `values`, freed at the end of the test.
  template <typename T>
  T* Device(const std::vector<T>& values) {
    void* p = nullptr;
    EXPECT_EQ(cudaMalloc(&p, values.size() * sizeof(T) + 4), cudaSuccess);
    EXPECT_EQ(cudaMemcpy(p, values.data(), values.size() * sizeof(T), cudaMemcpyHostToDevice), cudaSuccess);
    device_.push_back(p);
    return static_cast<T*>(p);
  }

  // The main surface's lists and codes, all refresh bits raised.
  void Surface(const std::vector<float>& nodes, const std::vector<std::uint32_t>& polys,
               const std::vector<std::uint8_t>& codes) {
    node_nb = static_cast<std::uint32_t>(nodes.size() / 3);
    poly_nb = static_cast<std::uint32_t>(polys.size() / 3);
    node_pos = Device(nodes);
    poly_ind = Device(polys);
    poly_col = Device(codes);
    w.flag |= 0x700;
  }

  // x and y in pixels, z from −1000 (far) to 1000 (near), light 0 along the
  // view: a face towards the viewer shows its colour as it is.
  void Scene_Projection() {
    glViewport(0, 0, W, H);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, W, 0, H, -1000, 1000);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_LIGHT0);
    glEnable(GL_NORMALIZE);
    glEnable(GL_CULL_FACE);
    glClearColor(0.25f, 0.25f, 0.25f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }

  // Keeps what is on the screen as test-artefacts/gpu_draw/<name>.png.
  void Save_Screen(const std::string& name) {
    const std::string dir = std::string(VORLAN_TEST_ARTEFACTS) + "gpu_draw/";
    std::filesystem::create_directories(dir);
    const std::vector<std::uint32_t> up = gltest::Pixels(W, H);
    std::vector<std::uint32_t> down(up.size());
    for (int y = 0; y < H; ++y)
      std::copy_n(up.begin() + std::ptrdiff_t(y) * W, W, down.begin() + std::ptrdiff_t(H - 1 - y) * W);
    EXPECT_EQ(Canvas_Write_Png_Pixels(down.data(), down.size(), W, H, (dir + name + ".png").c_str()), 1);
  }

  static constexpr std::uint32_t kBackground = 0x404040;

  gputest::Gpu_World w;
  std::uint16_t display = 0x100;
  std::uint32_t poly_nb = 0, node_nb = 0;
  std::uint32_t* poly_ind = nullptr;
  std::uint8_t* poly_col = nullptr;
  float* node_pos = nullptr;
  std::uint32_t mask_poly_nb[8] = {}, mask_node_nb[8] = {};
  std::uint32_t* mask_poly_ind[8] = {};
  float* mask_node_pos[8] = {};
  std::uint32_t* mask_poly_nb_pt = mask_poly_nb;
  std::uint32_t* mask_node_nb_pt = mask_node_nb;
  std::uint32_t** mask_poly_ind_pt = mask_poly_ind;
  float** mask_node_pos_pt = mask_node_pos;
  Vorlan_3D_File* geom_file = new Vorlan_3D_File("Module Cuda\\surface", 1, nullptr);
  Vorlan_3D_Geom geom{nullptr, geom_file, 0};
  Vorlan_3D_Geom* geom_pt = &geom;
  std::uint32_t preview = 0x0000FF, select = 0xFF0000;
  std::uint32_t state_colour[6] = {0x0000C0, 0x00C000, 0xC000C0, 0xC0C000, 0x00C0C0, 0x808080};
  std::uint16_t tag_cur = 3;
  std::uint32_t tag_zero[256] = {};
  std::uint32_t* tag_zero_pt = tag_zero;
  std::uint8_t shininess[256] = {};
  std::uint8_t* shininess_pt = shininess;
  std::uint32_t light[8] = {};
  std::uint32_t* light_pt = light;
  Vorlan_Window window;
  Vorlan_Window* windows[10] = {};
  std::int32_t window_nb = 1;

 private:
  std::vector<void*> device_;
};

// Colours equal to within rounding of the lit colour (one step a channel).
inline bool Near(std::uint32_t a, std::uint32_t b) {
  for (int k = 0; k < 3; ++k) {
    const int x = int((a >> (8 * k)) & 0xFF), y = int((b >> (8 * k)) & 0xFF);
    if (x - y > 2 || y - x > 2) return false;
  }
  return true;
}

// A colour word (red in the low byte) as the pixel helpers give it.
inline std::uint32_t As_Pixel(std::uint32_t word) {
  return (word & 0xFF) << 16 | (word & 0xFF00) | ((word >> 16) & 0xFF);
}

}  // namespace drawtest
