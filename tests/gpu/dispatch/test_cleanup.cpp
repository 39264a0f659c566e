// The surface cleanup stages on the CPU device: surfaces numbered by their
// smallest node whatever the winding of the triangle list, one number per
// disjoint sphere, the work voxels of the centroids, the colour codes, and
// the deletion (selection and mode, keep winning where both meet, blocks
// of the sampling step cut at the volume, a flood that reaches the end of a
// long piece, an empty selection refused) and the free function; the
// cleanup mode's own colouring with its switch; the pick of the piece
// drawn under the mouse.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <map>
#include <numeric>
#include <random>
#include <set>
#include <vector>

#include "core/model/geometry_types.h"
#include "gpu/dispatch/edit_cleanup.h"
#include "gpu/dispatch/update_dispatch.h"
#include "support/utilcore/messages.h"
#include "tests/gpu/dispatch/surface_vars.h"
#include "tests/gpu/dispatch/work_world.h"
#include "tests/testkit/capture_sink.h"

namespace {

using gputest::Gpu_World;

class Cleanup : public ::testing::Test, protected pipetest::Work_World, protected pipetest::Surface_Vars {
 protected:
  Cleanup() {
    Add_Surface_Vars(w.vars);
    w.vars.Add("$CUDA_CLEANUP_SRF_NB", &srf_nb);
    w.vars.Add("$CUDA_CLEANUP_SRF_POLY", &srf_poly);
    w.vars.Add("$CUDA_CLEANUP_SRF_WORK", &srf_wrk);
    w.vars.Add("$CUDA_CLEANUP_SEL_LIST", &sel_list);
    w.vars.Add("$CUDA_CLEANUP_SEL_NB", &sel_nb);
    w.vars.Add("$CUDA_CLEANUP_SEL_MODE", &sel_mode);
  }
  ~Cleanup() override {
    (void)Cuda_Stage_Get(Cuda_Stage::Cleanup_Set).free();
    (void)Cuda_Stage_Get(Cuda_Stage::Shell).free();
  }

  // A triangle list of our own: nodes (x, y, z each) and node triples.
  void Surface(const std::vector<float>& nodes, const std::vector<std::uint32_t>& polys) {
    Gpu_World::Device_Array(&node_pos, nodes);
    Gpu_World::Device_Array(&poly_ind, polys);
    Gpu_World::Device_Array(&poly_col, std::vector<std::uint8_t>(polys.size() / 3, 0));
    node_nb = std::uint32_t(nodes.size() / 3);
    poly_nb = std::uint32_t(polys.size() / 3);
  }
  // Lone triangles, each with its three nodes at one of `points` (its
  // centroid, a surface of its own), numbered by the search.
  void Point_Surfaces(const std::vector<std::array<float, 3>>& points) {
    std::vector<float> nodes;
    std::vector<std::uint32_t> polys;
    for (const auto& p : points)
      for (int k = 0; k < 3; ++k) {
        polys.push_back(std::uint32_t(nodes.size() / 3));
        nodes.insert(nodes.end(), p.begin(), p.end());
      }
    Surface(nodes, polys);
    Search();
  }
  // The surface stage's build of a work volume of inside (0x01) voxels.
  void Build(int rx, int ry, int rz, const std::vector<std::uint8_t>& tags) {
    std::vector<float> grey(tags.size());
    for (std::size_t i = 0; i < tags.size(); ++i) grey[i] = tags[i] ? 100.0f : 0.0f;
    w.Wrk_Volume(std::uint16_t(rx), std::uint16_t(ry), std::uint16_t(rz), grey, tags);
    (void)Stage_Run(Cuda_Stage::Shell, CUDA_UPDATE_SHELL);
  }
  void Select(std::vector<std::uint32_t> surfaces, std::uint8_t mode = 0) {
    std::free(sel_list);
    sel_list = static_cast<std::uint32_t*>(std::malloc(std::max<std::size_t>(1, surfaces.size()) * 4));
    std::copy(surfaces.begin(), surfaces.end(), sel_list);
    sel_nb = std::uint32_t(surfaces.size());
    sel_mode = mode;
  }
  // A GPU volume matching the work volume's inside (one-voxel border,
  // sampling 1, region from voxel 0).
  void Car_From_Work(int rx, int ry, int rz, const std::vector<std::uint8_t>& tags) {
    std::vector<std::uint8_t> car;
    for (int z = 1; z < rz - 1; ++z)
      for (int y = 1; y < ry - 1; ++y)
        for (int x = 1; x < rx - 1; ++x) car.push_back(tags[(std::size_t(z) * ry + y) * rx + x]);
    w.Car_Volume(std::uint16_t(rx - 2), std::uint16_t(ry - 2), std::uint16_t(rz - 2), {}, car);
    w.sampling = 1;
  }
  std::vector<std::uint32_t> Numbers() const { return Gpu_World::Device_Read(srf_poly, poly_nb); }
  std::vector<std::uint8_t> Codes() const { return Gpu_World::Device_Read(poly_col, poly_nb); }
  void Search() { (void)Stage_Run(Cuda_Stage::Cleanup_Set, CUDA_UPDATE_CLEANUP_SET); }
  void Colour() { (void)Stage_Run(Cuda_Stage::Cleanup_Col, CUDA_UPDATE_CLEANUP_COL); }
  void Delete() { (void)Stage_Run(Cuda_Stage::Cleanup_Del, CUDA_UPDATE_CLEANUP_DEL); }

  std::uint32_t srf_nb = 0;
  std::uint32_t* srf_poly = nullptr;
  std::uint32_t* srf_wrk = nullptr;
  std::uint32_t* sel_list = nullptr;
  std::uint32_t sel_nb = 0;
  std::uint8_t sel_mode = 0;
};

// Serial count of the surfaces of a triangle list (triangles sharing a node).
std::size_t Components(const std::vector<std::uint32_t>& polys, std::size_t nodes) {
  std::vector<std::uint32_t> up(nodes);
  std::iota(up.begin(), up.end(), 0u);
  auto root = [&up](std::uint32_t k) {
    while (up[k] != k) k = up[k];
    return k;
  };
  std::set<std::uint32_t> used;
  for (std::size_t p = 0; p < polys.size(); p += 3) {
    for (int j = 0; j < 3; ++j) used.insert(polys[p + j]);
    up[root(polys[p + 1])] = root(polys[p]);
    up[root(polys[p + 2])] = root(polys[p]);
  }
  std::set<std::uint32_t> roots;
  for (std::uint32_t k : used) roots.insert(root(k));
  return roots.size();
}

TEST_F(Cleanup, SurfacesNumberedBySmallestNode) {
  w.Wrk_Volume(4, 4, 4, {}, std::vector<std::uint8_t>(64, 0));
  std::vector<float> nodes(12 * 3, 0.5f);
  // Node 3 belongs to no triangle; T1 and T3 have their centroid in voxel
  // (1, 2, 3), T0 and T2 in voxel (0, 0, 0).
  for (int k : {0, 1, 2, 4, 10, 11}) nodes[3 * k] = 1.2f, nodes[3 * k + 1] = 2.9f, nodes[3 * k + 2] = 3.5f;
  Surface(nodes, {5, 6, 7, 0, 1, 2, 7, 8, 9, 11, 10, 4});
  testkit::Capture_Sink sink;
  const std::int8_t trace = Flag_Trace;
  Flag_Trace = 1;
  Search();
  Flag_Trace = trace;
  EXPECT_EQ(srf_nb, 3u);
  EXPECT_EQ(Numbers(), (std::vector<std::uint32_t>{3, 1, 3, 2}));
  const std::vector<std::uint32_t> wrk = Gpu_World::Device_Read(srf_wrk, 64);
  for (std::size_t v = 0; v < 64; ++v) {
    const std::uint32_t want = v == 0 ? 3u : (v == (3 * 4 + 2) * 4 + 1 ? 2u : 0u);
    EXPECT_EQ(wrk[v], want) << "work voxel " << v;
  }
  EXPECT_TRUE(sink.contains(Level_Trace, "We located 3 surfaces"));
}

// A long strip whose node numbers are shuffled, so that labels must travel
// back and forth along it many times before they meet, and a second strip.
TEST_F(Cleanup, ShuffledStripsAreOneSurfaceEach) {
  w.Wrk_Volume(4, 4, 4, {}, std::vector<std::uint8_t>(64, 0));
  const std::uint32_t strip = 3000;
  std::vector<std::uint32_t> order(2 * (strip + 2));
  std::iota(order.begin(), order.end(), 0u);
  std::shuffle(order.begin(), order.end(), std::mt19937(5));
  std::vector<std::uint32_t> polys;
  for (std::uint32_t s = 0; s < 2; ++s)
    for (std::uint32_t i = 0; i < strip; ++i)
      for (std::uint32_t j = 0; j < 3; ++j) polys.push_back(order[s * (strip + 2) + i + j]);
  Surface(std::vector<float>(order.size() * 3, 1.5f), polys);
  Search();
  EXPECT_EQ(srf_nb, 2u);
  EXPECT_EQ(srf_nb, Components(polys, order.size()));
  const std::vector<std::uint32_t> numbers = Numbers();
  // Numbers follow the smallest node of each strip.
  const std::uint32_t min0 = *std::min_element(order.begin(), order.begin() + strip + 2);
  const std::uint32_t min1 = *std::min_element(order.begin() + strip + 2, order.end());
  for (std::uint32_t p = 0; p < 2 * strip; ++p) ASSERT_EQ(numbers[p], (p < strip) == (min0 < min1) ? 1u : 2u) << p;
}

TEST_F(Cleanup, DisjointSpheresGiveOneSurfaceEach) {
  for (int k = 1; k <= 4; ++k) {
    const int rx = 10 * k + 2, ry = 12, rz = 12;
    std::vector<std::uint8_t> tags(std::size_t(rx) * ry * rz, 0);
    for (int z = 0; z < rz; ++z)
      for (int y = 0; y < ry; ++y)
        for (int x = 0; x < rx; ++x) {
          const int c = (x - 1) / 10, cx = 10 * c + 6;
          const int d = (x - cx) * (x - cx) + (y - 6) * (y - 6) + (z - 6) * (z - 6);
          if (x >= 1 && c < k && d <= 12) tags[(std::size_t(z) * ry + y) * rx + x] = 0x01;
        }
    Build(rx, ry, rz, tags);
    Search();
    EXPECT_EQ(srf_nb, std::uint32_t(k));
    // The triangles of one sphere share their number, and each sphere has its own.
    const std::vector<std::uint32_t> numbers = Numbers();
    const std::vector<float> nodes = Gpu_World::Device_Read(node_pos, std::size_t(node_nb) * 3);
    const std::vector<std::uint32_t> polys = Gpu_World::Device_Read(poly_ind, std::size_t(poly_nb) * 3);
    std::map<int, std::set<std::uint32_t>> by_sphere;
    for (std::uint32_t p = 0; p < poly_nb; ++p) by_sphere[int(nodes[3 * polys[3 * p]] - 1.0f) / 10].insert(numbers[p]);
    ASSERT_EQ(by_sphere.size(), std::size_t(k));
    std::set<std::uint32_t> all;
    for (const auto& [sphere, set] : by_sphere) {
      EXPECT_EQ(set.size(), 1u) << "sphere " << sphere;
      all.insert(set.begin(), set.end());
    }
    EXPECT_EQ(all.size(), std::size_t(k));
  }
}

TEST_F(Cleanup, ColourCodesBySelection) {
  w.Wrk_Volume(4, 4, 4, {}, std::vector<std::uint8_t>(64, 0));
  Point_Surfaces(std::vector<std::array<float, 3>>(124, {1.5f, 1.5f, 1.5f}));
  ASSERT_EQ(srf_nb, 124u);
  Select({5});
  w.flag = 0;
  Colour();
  std::vector<std::uint8_t> codes = Codes();
  EXPECT_EQ(codes[4], 128) << "surface 5, selected";
  EXPECT_EQ(codes[5], 16) << "surface 6";
  EXPECT_EQ(codes[117], 10) << "surface 118";
  EXPECT_EQ(codes[122], 15) << "surface 123";
  EXPECT_EQ(w.flag, CUDA_FLAG_VBO_COLOR);
  Select({});
  Colour();
  codes = Codes();
  EXPECT_EQ(codes[4], 15) << "surface 5, no longer selected";
}

// The serial deletion: verdicts of the surface voxels, a double-buffered
// flood until no pass deletes more, and the GPU blocks of deleted voxels.
std::vector<std::uint8_t> Deletion_Reference(const std::vector<std::uint32_t>& wrk,
                                             const std::vector<std::uint8_t>& wrk_tag, const int* res,
                                             const std::set<std::uint32_t>& selection, std::uint8_t mode,
                                             std::vector<std::uint8_t> car, const int* car_res, int s) {
  std::vector<int> v(wrk.size(), 0);
  for (std::size_t i = 0; i < wrk.size(); ++i) {
    if (wrk[i] != 0) {
      v[i] = (selection.count(wrk[i]) != 0) == (mode == 0) ? 3 : 1;
    } else if ((wrk_tag[i] & 0x10) || !(wrk_tag[i] & 0x0F)) {
      v[i] = -1;
    }
  }
  for (bool more = true; more;) {
    more = false;
    std::vector<int> next = v;
    for (int z = 0; z < res[2]; ++z)
      for (int y = 0; y < res[1]; ++y)
        for (int x = 0; x < res[0]; ++x) {
          const std::size_t i = (std::size_t(z) * res[1] + y) * res[0] + x;
          if (v[i] != 0) continue;
          int best = 0;
          const int d[6][3] = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}};
          for (const auto& o : d) {
            const int p[3] = {x + o[0], y + o[1], z + o[2]};
            if (p[0] < 0 || p[1] < 0 || p[2] < 0 || p[0] >= res[0] || p[1] >= res[1] || p[2] >= res[2]) continue;
            best = std::max(best, v[(std::size_t(p[2]) * res[1] + p[1]) * res[0] + p[0]]);
          }
          next[i] = best;
          more = more || best == 1;
        }
    v = next;
  }
  for (int z = 0; z < res[2]; ++z)
    for (int y = 0; y < res[1]; ++y)
      for (int x = 0; x < res[0]; ++x) {
        if (v[(std::size_t(z) * res[1] + y) * res[0] + x] != 1) continue;
        for (int cz = (z - 1) * s; cz < (z - 1) * s + s; ++cz)
          for (int cy = (y - 1) * s; cy < (y - 1) * s + s; ++cy)
            for (int cx = (x - 1) * s; cx < (x - 1) * s + s; ++cx)
              if (cx >= 0 && cy >= 0 && cz >= 0 && cx < car_res[0] && cy < car_res[1] && cz < car_res[2])
                car[(std::size_t(cz) * car_res[1] + cy) * car_res[0] + cx] |= 0x10;
      }
  return car;
}

// A ball with a ball-shaped cavity (two surfaces around one inside region)
// beside a solid ball: keeping one surface and deleting the other.
TEST_F(Cleanup, DeletionBySelectionAndMode) {
  const int res[3] = {34, 18, 18};
  std::vector<std::uint8_t> tags(std::size_t(res[0]) * res[1] * res[2], 0);
  for (int z = 0; z < res[2]; ++z)
    for (int y = 0; y < res[1]; ++y)
      for (int x = 0; x < res[0]; ++x) {
        const int d1 = (x - 9) * (x - 9) + (y - 9) * (y - 9) + (z - 9) * (z - 9);
        const int d2 = (x - 26) * (x - 26) + (y - 9) * (y - 9) + (z - 9) * (z - 9);
        if ((d1 <= 49 && d1 > 6) || d2 <= 25) tags[(std::size_t(z) * res[1] + y) * res[0] + x] = 0x01;
      }
  Build(res[0], res[1], res[2], tags);
  Search();
  ASSERT_EQ(srf_nb, 3u);
  const std::vector<std::uint32_t> wrk = Gpu_World::Device_Read(srf_wrk, tags.size());
  const int car_res[3] = {res[0] - 2, res[1] - 2, res[2] - 2};
  for (std::uint8_t mode : {0, 1})
    for (std::uint32_t s = 1; s <= 3; ++s) {
      Car_From_Work(res[0], res[1], res[2], tags);
      const std::vector<std::uint8_t> car = Car_Tags(std::size_t(car_res[0]) * car_res[1] * car_res[2]);
      Select({s}, mode);
      w.flag = 0;
      Delete();
      const std::vector<std::uint8_t> want = Deletion_Reference(wrk, tags, res, {s}, mode, car, car_res, 1);
      EXPECT_EQ(Car_Tags(car.size()), want) << "surface " << s << ", mode " << int(mode);
      EXPECT_NE(want, car) << "something is deleted";
      EXPECT_EQ(w.flag, CUDA_FLAG_UNSAVED_TAG | CUDA_FLAG_HOST_TAG);
    }
  // The solid ball goes whole when only the hollow ball's surfaces are kept.
  Car_From_Work(res[0], res[1], res[2], tags);
  std::uint32_t solid_number = 0;
  for (std::size_t i = 0; i < wrk.size(); ++i)
    if (int(i % res[0]) >= 19 && wrk[i] != 0) solid_number = wrk[i];
  ASSERT_NE(solid_number, 0u);
  std::vector<std::uint32_t> keep;
  for (std::uint32_t s = 1; s <= 3; ++s)
    if (s != solid_number) keep.push_back(s);
  Select(keep, 0);
  Delete();
  const std::vector<std::uint8_t> got = Car_Tags(std::size_t(car_res[0]) * car_res[1] * car_res[2]);
  for (int z = 0; z < car_res[2]; ++z)
    for (int y = 0; y < car_res[1]; ++y)
      for (int x = 0; x < car_res[0]; ++x) {
        const std::uint8_t t = got[(std::size_t(z) * car_res[1] + y) * car_res[0] + x];
        if (!(t & 0x01)) continue;
        EXPECT_EQ(t & 0x10, x + 1 > 17 ? 0x10 : 0) << x << "," << y << "," << z;
      }
}

// With sampling 2, a deleted work voxel marks a 2 x 2 x 2 GPU block, cut at
// the volume's end; blocked neighbours keep the flood from spreading.
TEST_F(Cleanup, SamplingTwoMarksBlocks) {
  std::vector<std::uint8_t> wrk_tag(5 * 4 * 4, 0);
  wrk_tag[(1 * 4 + 1) * 5 + 1] = 0x01;
  wrk_tag[(1 * 4 + 1) * 5 + 3] = 0x01;
  w.Wrk_Volume(5, 4, 4, {}, wrk_tag);
  Point_Surfaces({{1.5f, 1.5f, 1.5f}, {3.5f, 1.5f, 1.5f}});
  w.Car_Volume(5, 4, 4, {}, std::vector<std::uint8_t>(80, 0x01));
  w.sampling = 2;
  Select({99});
  Delete();
  const std::vector<std::uint8_t> car = Car_Tags(80);
  for (int z = 0; z < 4; ++z)
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 5; ++x) {
        const bool block = (x <= 1 || x == 4) && y <= 1 && z <= 1;
        EXPECT_EQ(car[(std::size_t(z) * 4 + y) * 5 + x], block ? 0x11 : 0x01) << x << "," << y << "," << z;
      }
}

// A piece 300 voxels long with its surface at one end: the flood goes on
// until it has reached the far end.
TEST_F(Cleanup, FloodReachesTheEndOfALongPiece) {
  const int rx = 303;
  std::vector<std::uint8_t> wrk_tag(std::size_t(rx) * 9, 0);
  for (int x = 1; x < rx - 1; ++x) wrk_tag[(1 * 3 + 1) * rx + x] = 0x01;
  w.Wrk_Volume(std::uint16_t(rx), 3, 3, {}, wrk_tag);
  Point_Surfaces({{1.5f, 1.5f, 1.5f}});
  w.Car_Volume(std::uint16_t(rx - 2), 1, 1, {}, std::vector<std::uint8_t>(rx - 2, 0x01));
  w.sampling = 1;
  Select({2});
  Delete();
  EXPECT_EQ(Car_Tags(rx - 2), std::vector<std::uint8_t>(rx - 2, 0x11));
}

TEST_F(Cleanup, EmptySelectionDeletesNothing) {
  w.Wrk_Volume(4, 3, 3, {}, std::vector<std::uint8_t>(36, 0x01));
  Point_Surfaces({{1.5f, 1.5f, 1.5f}});
  w.Car_Volume(2, 1, 1, {}, std::vector<std::uint8_t>(2, 0x01));
  w.sampling = 1;
  Select({}, 0);
  w.flag = 0;
  testkit::Capture_Sink sink;
  Delete();
  EXPECT_EQ(Car_Tags(2), std::vector<std::uint8_t>(2, 0x01));
  EXPECT_TRUE(sink.contains(Level_Warning, "Cuda_Update_Cleanup_Del: no surface is selected, nothing deleted"));
  EXPECT_EQ(w.flag, 0u);
  // A length without a list is no selection either.
  Select({1}, 0);
  std::free(sel_list);
  sel_list = nullptr;
  sink.clear();
  Delete();
  EXPECT_EQ(Car_Tags(2), std::vector<std::uint8_t>(2, 0x01));
  EXPECT_TRUE(sink.contains(Level_Warning, "Cuda_Update_Cleanup_Del: no surface is selected, nothing deleted"));
}

// The mode's colouring: the switch off leaves unselected surfaces at code
// 0, on gives them their hue (numbers 118 apart share one); no selection
// gives no 128; without numbers the step answers 0 and colours nothing.
TEST_F(Cleanup, ModeColouringSwitch) {
  w.Wrk_Volume(4, 4, 4, {}, std::vector<std::uint8_t>(64, 0));
  EXPECT_EQ(Cleanup_Update_Color(1), 0);
  Point_Surfaces(std::vector<std::array<float, 3>>(120, {1.5f, 1.5f, 1.5f}));
  ASSERT_EQ(srf_nb, 120u);
  struct Case {
    std::vector<std::uint32_t> selection;
    std::uint8_t colouring;
    std::uint8_t code_1, code_2, code_119;
  };
  const Case cases[] = {
      {{2}, 0, 0, 128, 0},
      {{2}, 1, 11, 128, 11},
      {{}, 1, 11, 12, 11},
      {{}, 0, 0, 0, 0},
      {{119, 1}, 0, 128, 0, 128},
  };
  for (const Case& c : cases) {
    Select(c.selection);
    w.flag = 0;
    EXPECT_EQ(Cleanup_Update_Color(c.colouring), 1);
    const std::vector<std::uint8_t> codes = Codes();
    EXPECT_EQ(codes[0], c.code_1) << "colouring " << int(c.colouring);
    EXPECT_EQ(codes[1], c.code_2) << "colouring " << int(c.colouring);
    EXPECT_EQ(codes[118], c.code_119) << "colouring " << int(c.colouring);
    EXPECT_EQ(w.flag, CUDA_FLAG_VBO_COLOR);
  }
}

// The pick takes the piece drawn under the pixel, to the triangle: a small
// piece filed under the same work voxel as the ray does not hide the
// larger one behind it. Identity matrices: the 100-pixel window spans
// [-1, 1]; work voxels of 0.5 from -1, so node p is drawn at (p + 0.5) / 2 - 1.
TEST_F(Cleanup, PickTakesTheTriangleDrawnUnderThePixel) {
  w.Wrk_Volume(4, 4, 4, {}, std::vector<std::uint8_t>(64, 0));
  for (int k = 0; k < 3; ++k) w.wrk_org[k] = -1.0f, w.wrk_inc[k] = 0.5f;
  Point_2D mouse{SPACE_WINDOW};
  w.vars.Add("$MOUSE_WND", &mouse);
  Open_Window_0();
  window_0.Image_W = window_0.Image_H = 100;
  // In front (node z 1) a sliver up to x 0.45 with its centroid in work
  // voxel (0, 1, 1); behind it (node z 2) a larger piece from x 0.55.
  Surface({0.0f, 0.0f, 1.0f, 0.45f, 0.0f, 1.0f, 0.0f, 3.0f, 1.0f,  //
           0.55f, 0.0f, 2.0f, 3.5f, 0.0f, 2.0f, 0.55f, 3.0f, 2.0f},
          {0, 1, 2, 3, 4, 5});
  Search();
  ASSERT_EQ(srf_nb, 2u);
  const std::vector<std::uint32_t> number = Numbers();
  const struct {
    float x, y;
    std::uint32_t id;
    const char* why;
  } cases[] = {
      {0.2f, 1.0f, number[0], "over the sliver"},
      {0.8f, 1.0f, number[1], "beside the sliver, in its work voxel: the piece behind"},
      {3.3f, 2.9f, 0u, "beside both"},
  };
  for (const auto& c : cases) {
    mouse.x = (c.x + 0.5f) * 25.0f - 0.5f;
    mouse.y = (c.y + 0.5f) * 25.0f - 0.5f;
    EXPECT_EQ(Cleanup_Locate(&window_0), c.id) << c.why;
  }
}

TEST_F(Cleanup, NoTrianglesNothingFound) {
  srf_nb = 7;
  Search();
  EXPECT_EQ(srf_nb, 7u);
  EXPECT_EQ(srf_poly, nullptr);
}

TEST_F(Cleanup, FreeReleasesBuffersAndSelection) {
  w.Wrk_Volume(4, 4, 4, {}, std::vector<std::uint8_t>(64, 0));
  Point_Surfaces({{1.5f, 1.5f, 1.5f}});
  Select({1});
  ASSERT_NE(srf_poly, nullptr);
  ASSERT_NE(srf_wrk, nullptr);
  EXPECT_EQ(Cuda_Stage_Get(Cuda_Stage::Cleanup_Set).free(), 1);
  EXPECT_EQ(srf_poly, nullptr);
  EXPECT_EQ(srf_wrk, nullptr);
  EXPECT_EQ(sel_list, nullptr);
  EXPECT_EQ(srf_nb, 0u);
  EXPECT_EQ(sel_nb, 0u);
  // Colouring and deletion without numbers refuse to read stale buffers.
  testkit::Capture_Sink sink;
  Colour();
  EXPECT_TRUE(sink.contains(Level_Warning, "Cuda_Update_Cleanup_Col: the surfaces were not numbered"));
}

}  // namespace
