// The reslice stage on the CPU device: sizing under the voxel budget, the
// Cubic variant's exact copy, the Interpolate variant against a plain host
// reference and at the data's faces, outside marks for the fill value with
// zeroed grey levels, the coarsening warning, curved mappings against the
// radius and angles worked out in double, and curved mappings that have no
// value.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "gpu/dispatch/kernels/reslice_launch.h"
#include "gpu/dispatch/reslice_stack.h"
#include "gpu/dispatch/update_dispatch.h"
#include "gpu/dispatch/update_reslice.h"
#include "platform/device/device_config.h"
#include "tests/gpu/dispatch/pipeline_world.h"
#include "tests/testkit/capture_sink.h"

namespace {

using gputest::Gpu_World;

TEST(ResliceSize, Table) {
  struct Case {
    float e[3];
    std::uint32_t w, h, frames;
    std::uint64_t budget;
    std::uint16_t res[3];
    bool reduced;
  };
  const Case cases[] = {
      {{4, 3, 2}, 4, 3, 2, 1000, {4, 3, 2}, false},
      {{100, 50, 20}, 100, 50, 20, 1000000, {100, 50, 20}, false},
      // 100 × 50 × 20 is over the budget: g 100, 90, 80, then 70 fits.
      {{100, 50, 20}, 100, 50, 20, 50000, {70, 35, 14}, true},
      // A budget of one voxel or less stops at one voxel along the longest extent.
      {{10, 10, 10}, 10, 10, 10, 1, {1, 1, 1}, true},
      {{10, 10, 10}, 10, 10, 10, 0, {1, 1, 1}, true},
      // More than 2048 along the longest extent is capped.
      {{5000, 10, 10}, 5000, 10, 10, 1ull << 40, {2048, 5, 5}, false},
  };
  for (const Case& c : cases) {
    Reslice_Sizing s;
    ASSERT_TRUE(Reslice_Size(c.e, c.w, c.h, c.frames, c.budget, &s));
    EXPECT_EQ(std::vector<int>(s.res, s.res + 3), std::vector<int>(c.res, c.res + 3)) << c.budget;
    EXPECT_EQ(s.reduced, c.reduced) << c.budget;
  }
  Reslice_Sizing s;
  const float flat[3] = {0, 0, 0};
  EXPECT_FALSE(Reslice_Size(flat, 1, 1, 1, 100, &s));
  // The budget is a 64-bit product: 10^7 voxels per GiB of an 8 GiB device.
  EXPECT_EQ(Reslice_Budget(10000000u, 8ull << 30), 80000000ull);
  EXPECT_EQ(Reslice_Budget(4000000000u, 64ull << 30), 256000000000ull);
  const std::uint16_t res[3] = {40, 20, 8};
  EXPECT_EQ(Reslice_Samples(100, 50, 20, res), 3);
}

// The table of the frames' places: none for a stack the matrix places
// (frame k at step k, end slabs of one step, within a thousandth of a
// step) and for a place that is no number; otherwise the places ascending
// between one slab below the lowest frame and one above the highest, and
// the frame at each. Frames that share a place give it its first frame
// loaded; the others follow the frames read, in their loaded order.
TEST(ResliceStack, Table) {
  struct Case {
    const char* what;
    std::vector<Stack_Frame> frames;  // in the loaded order
    bool table;
    std::vector<float> places;
    std::vector<std::uint32_t> order;
    std::uint32_t read;
  };
  const double nan = std::nan("");
  const Case cases[] = {
      {"even", {{0, 1}, {1, 1}, {2, 1}}, false, {}, {0, 1, 2}, 3},
      {"even within a thousandth of a step", {{0.0004, 1}, {0.9995, 1.0009}, {2, 1}}, false, {}, {0, 1, 2}, 3},
      {"one frame", {{0, 1}}, false, {}, {0}, 1},
      {"one frame, moved", {{2.5, 1}}, true, {1.5f, 2.5f, 3.5f}, {0}, 1},
      {"the first gap shorter", {{0.6, 1}, {1, 1}, {2, 1}}, true, {-0.4f, 0.6f, 1, 2, 3}, {0, 1, 2}, 3},
      {"the first frame past the second", {{1.5, 1}, {1, 1}, {2, 1}}, true, {0, 1, 1.5f, 2, 3}, {1, 0, 2}, 3},
      {"steps of half the header's", {{0, 2}, {0.5, 2}, {1, 2}}, true, {-2, 0, 0.5f, 1, 3}, {0, 1, 2}, 3},
      {"running down", {{0, 1}, {-1, 1}, {-2, 1}}, true, {-3, -2, -1, 0, 1}, {2, 1, 0}, 3},
      {"even places, a thicker last slab", {{0, 1}, {1, 1}, {2, 3}}, true, {-1, 0, 1, 2, 5}, {0, 1, 2}, 3},
      {"an unmeasured slab is one step", {{0, 0}, {1, 1}, {2.5, nan}}, true, {-1, 0, 1, 2.5f, 3.5f}, {0, 1, 2}, 3},
      {"a place that is no number", {{0, 1}, {nan, 1}, {2.5, 1}}, false, {}, {0, 1, 2}, 3},
      {"two time points one after the other", {{0, 1}, {1, 1}, {0, 1}, {1, 1}}, false, {}, {0, 1, 2, 3}, 2},
      {"two time points, the first gap shorter",
       {{0.5, 1}, {1, 1}, {2, 1}, {0.5, 1}, {1, 1}, {2, 1}},
       true,
       {-0.5f, 0.5f, 1, 2, 3},
       {0, 1, 2, 3, 4, 5},
       3},
      {"two echoes interleaved", {{0, 1}, {0, 1}, {1, 1}, {1, 1}, {2, 1}, {2, 1}}, true, {-1, 0, 1, 2, 3},
       {0, 2, 4, 1, 3, 5}, 3},
      {"a file given again", {{0, 1}, {1, 1}, {1, 1}, {2, 1}}, true, {-1, 0, 1, 2, 3}, {0, 1, 3, 2}, 3},
      {"a place given again within a thousandth of a step", {{0, 1}, {1, 1}, {2, 1}, {1.0008, 1}, {3, 1}}, true,
       {-1, 0, 1, 2, 3, 4}, {0, 1, 2, 4, 3}, 4},
      {"running down, a place given again", {{0, 1}, {-1, 1}, {-1, 1}, {-2, 1}}, true, {-3, -2, -1, 0, 1},
       {3, 1, 0, 2}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reslice_Stack stack;
    ASSERT_EQ(Reslice_Stack_Make(c.frames, &stack), c.table);
    EXPECT_EQ(stack.read, c.read);
    EXPECT_EQ(stack.order, c.order);
    EXPECT_EQ(stack.places, c.places);
  }
}

// The moves put slice order[i] at i through one slice of scratch, and leave
// the slices that stay; an order that is no permutation makes none.
TEST(ResliceStack, MovesFollowTheOrder) {
  const std::vector<std::vector<std::uint32_t>> orders = {
      {0, 1, 2}, {1, 0, 2}, {2, 1, 0}, {1, 2, 3, 0, 4}, {3, 0, 1, 2, 5, 4}, {4, 3, 2, 1, 0}};
  for (const std::vector<std::uint32_t>& order : orders) {
    std::vector<int> data(order.size());
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = int(100 + i);
    int scratch = -1;
    int moved = 0;
    for (const auto& [to, from] : Reslice_Stack_Moves(order)) {
      (to < 0 ? scratch : data[std::size_t(to)]) = from < 0 ? scratch : data[std::size_t(from)];
      ++moved;
    }
    int stays = 0;
    for (std::size_t i = 0; i < order.size(); ++i) {
      EXPECT_EQ(data[i], int(100 + order[i])) << i;
      stays += order[i] == i;
    }
    // The order the slices were loaded in moves nothing.
    if (stays == int(order.size())) {
      EXPECT_EQ(moved, 0);
    }
  }
  EXPECT_TRUE(Reslice_Stack_Moves({0, 0, 1}).empty());
  EXPECT_TRUE(Reslice_Stack_Moves({0, 3}).empty());
}

// A sweep whose angle reaches a right angle divides by cos B = 0 there: the
// voxel is marked outside instead of reading through inf or NaN.
TEST(ResliceKernels, CurvedPointsWithoutValueAreOutside) {
  std::vector<std::int16_t> data(8, 100);
  std::int16_t* dev_data = nullptr;
  std::uint8_t* dev_tag = nullptr;
  ASSERT_EQ(cudaMalloc(reinterpret_cast<void**>(&dev_data), 16), cudaSuccess);
  ASSERT_EQ(cudaMemcpy(dev_data, data.data(), 16, cudaMemcpyHostToDevice), cudaSuccess);
  ASSERT_EQ(cudaMalloc(reinterpret_cast<void**>(&dev_tag), 2), cudaSuccess);
  Reslice_Args a{};
  a.count = 2;
  a.car[0] = 2, a.car[1] = 1, a.car[2] = 1;
  a.org[0] = a.org[1] = a.org[2] = 2;
  a.n = 1;
  a.data = dev_data;
  a.tag = dev_tag;
  // Voxel 0 at (0, 0, 5): py = 0 and pz > 0, B = atan2(5, 0) = pi/2.
  a.origin[0] = -0.5f, a.origin[1] = -0.5f, a.origin[2] = 4.5f;
  a.inc = 1.0f;
  for (int i = 0; i < 16; ++i) a.m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
  a.fill = 0x7FFFFFFF;
  a.geometry = 0x4 | (4 << 4) | (5 << 8) | (6 << 12);
  ASSERT_EQ(Reslice_Launch(Reslice_Variant::Spherical, true, 0, 1, 64, a), cudaSuccess);
  ASSERT_EQ(cudaDeviceSynchronize(), cudaSuccess);
  const std::vector<std::uint8_t> tags = Gpu_World::Device_Read(dev_tag, 2);
  EXPECT_EQ(tags[0], CUDA_TAG_OUTSIDE);
  (void)cudaFree(dev_data);
  (void)cudaFree(dev_tag);
}

// The curvilinear coordinates of a patient point as the rules define them,
// in double: the radius, the angles in degrees and the straight residuals,
// by the 3-bit code of each axis of the original data. False where the
// sweep angle's cosine vanishes.
bool Curved_Reference(const int codes[3], bool flip, double r0, const double p[3], double out[3]) {
  const auto has = [&](int c) { return codes[0] == c || codes[1] == c || codes[2] == c; };
  const bool use_x = codes[0] == 0 || codes[1] == 1 || codes[2] == 1;
  const bool use_y = codes[0] == 1 || codes[1] == 0 || codes[2] == 2;
  const bool use_z = codes[0] == 2 || codes[1] == 2 || codes[2] == 0;
  const double qx = use_x ? 0 : p[0], qy = use_y ? 0 : p[1], qz = use_z ? 0 : p[2];
  const double r1 = std::sqrt(qy * qy + qz * qz) - r0;
  const double r = has(4) ? std::sqrt(r1 * r1 + qx * qx) : 0.0;
  double a = has(5) ? std::atan2(r1, p[0]) : M_PI / 2;
  double b = has(6) ? std::atan2(p[2], p[1]) : 0.0;
  if (flip) a = -a, b += M_PI;
  if (std::fabs(std::cos(b)) < 1e-3) return false;
  const double x = p[0] - r * std::cos(a);
  const double y = p[1] / std::cos(b) - r0 - r * std::sin(a);
  const double z = p[2] - (p[1] / std::cos(b) - r0) * std::sin(b);
  const double straight[3][3] = {{x, y, z}, {y, x, z}, {z, x, y}};
  for (int axis = 0; axis < 3; ++axis) {
    const int c = codes[axis];
    out[axis] = c == 4 ? r : c == 5 ? a * 180.0 / M_PI : c == 6 ? b * 180.0 / M_PI : straight[axis][c];
  }
  return true;
}

// Fan and sweep acquisitions: each voxel centre is taken to its radius and
// angles (or straight residual) by the rules, then through the matrix into
// data whose value is a plane (3x + 5y + 7z), which the trilinear blend
// keeps exactly. Voxels that land well inside the data must carry that
// plane's value there; those that land well outside must be marked.
TEST(ResliceKernels, CurvedMappingsFollowTheRadiusAndAngles) {
  const std::uint16_t org[3] = {23, 17, 11};
  std::vector<std::int16_t> data(std::size_t(org[0]) * org[1] * org[2]);
  for (int z = 0; z < org[2]; ++z)
    for (int y = 0; y < org[1]; ++y)
      for (int x = 0; x < org[0]; ++x) data[(std::size_t(z) * org[1] + y) * org[0] + x] = std::int16_t(3 * x + 5 * y + 7 * z);
  std::int16_t* dev_data = nullptr;
  ASSERT_EQ(cudaMalloc(reinterpret_cast<void**>(&dev_data), data.size() * 2), cudaSuccess);
  ASSERT_EQ(cudaMemcpy(dev_data, data.data(), data.size() * 2, cudaMemcpyHostToDevice), cudaSuccess);
  struct Case {
    const char* what;
    int codes[3];
    bool flip;
    float r0;
    float origin[3];
    std::uint16_t car[3];
    float scale[3], offset[3];  // index = scale x coordinate + offset, per axis
  };
  const Case cases[] = {
      {"radius, tilt and sweep (a probe with a swinging motor)", {4, 5, 6}, false, 2.0f, {-10, 1, -6}, {20, 16, 12},
       {0.8f, 0.15f, 0.1f}, {-2, -3, 6}},
      {"the same, flipped", {4, 5, 6}, true, 2.0f, {-10, 1, -6}, {20, 16, 12}, {0.8f, 0.15f, 0.1f}, {-2, 30, -20}},
      {"radius and angle along a straight line (a fan moved)", {4, 5, 0}, false, 1.5f, {-10, 1, -2}, {20, 16, 14},
       {0.8f, 0.15f, 0.8f}, {-2, -3, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reslice_Args a{};
    for (int k = 0; k < 3; ++k) a.car[k] = c.car[k], a.org[k] = org[k];
    a.count = std::uint32_t(c.car[0]) * c.car[1] * c.car[2];
    a.n = 1;
    a.data = dev_data;
    std::copy(c.origin, c.origin + 3, a.origin);
    a.inc = 1.0f;
    a.m[0] = c.scale[0], a.m[5] = c.scale[1], a.m[10] = c.scale[2], a.m[15] = 1.0f;
    a.m[12] = c.offset[0], a.m[13] = c.offset[1], a.m[14] = c.offset[2];
    a.fill = 0x7FFFFFFF;
    a.geometry = std::uint16_t(0x4 | (c.codes[0] << 4) | (c.codes[1] << 8) | (c.codes[2] << 12) | (c.flip ? 0x8000 : 0));
    a.r0 = c.r0;
    ASSERT_EQ(cudaMalloc(reinterpret_cast<void**>(&a.gli), a.count * 4), cudaSuccess);
    ASSERT_EQ(cudaMalloc(reinterpret_cast<void**>(&a.tag), a.count), cudaSuccess);
    ASSERT_EQ(cudaMemset(a.gli, 0, a.count * 4), cudaSuccess);
    const unsigned threads = 64, blocks = (a.count + threads - 1) / threads;
    for (bool labels : {true, false})
      ASSERT_EQ(Reslice_Launch(Reslice_Variant::Spherical, labels, 0, blocks, threads, a), cudaSuccess);
    ASSERT_EQ(cudaDeviceSynchronize(), cudaSuccess);
    const std::vector<float> grey = Gpu_World::Device_Read(a.gli, a.count);
    const std::vector<std::uint8_t> tags = Gpu_World::Device_Read(a.tag, a.count);
    int inside = 0, outside = 0, wrong = 0;
    for (unsigned i = 0; i < a.count; ++i) {
      const unsigned x = i % a.car[0], y = i / a.car[0] % a.car[1], z = i / a.car[0] / a.car[1];
      const double p[3] = {c.origin[0] + x + 0.5, c.origin[1] + y + 0.5, c.origin[2] + z + 0.5};
      double coordinate[3];
      if (!Curved_Reference(c.codes, c.flip, c.r0, p, coordinate)) continue;
      double q[3];
      bool well_inside = true, well_outside = false;
      for (int k = 0; k < 3; ++k) {
        q[k] = c.scale[k] * coordinate[k] + c.offset[k];
        well_inside = well_inside && q[k] > 0.01 && q[k] < org[k] - 1 - 0.01;
        well_outside = well_outside || q[k] < -1.01 || q[k] > org[k] + 0.01;
      }
      if (well_inside) {
        ++inside;
        const double expected = 3 * q[0] + 5 * q[1] + 7 * q[2];
        if ((tags[i] != 0 || std::fabs(grey[i] - expected) > 0.02) && ++wrong <= 3)
          ADD_FAILURE() << "voxel (" << x << ", " << y << ", " << z << "): tag " << int(tags[i]) << ", grey "
                        << grey[i] << " for " << expected;
      } else if (well_outside) {
        ++outside;
        if (tags[i] != CUDA_TAG_OUTSIDE && ++wrong <= 3)
          ADD_FAILURE() << "voxel (" << x << ", " << y << ", " << z << ") lands outside but is not marked";
      }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(inside, 100);
    EXPECT_GT(outside, 100);
    (void)cudaFree(a.gli);
    (void)cudaFree(a.tag);
  }
  (void)cudaFree(dev_data);
}

// The Interpolate rules written plainly, one voxel after the other, with the
// kernels' float operations in the kernels' order: the kernels must give
// these values bit for bit, whatever shape their loops take.
struct Serial_Reslice {
  const Reslice_Args& a;
  const std::vector<std::int16_t>& d;
  // The places of a stack of uneven steps (the kernels' a.stack), or null.
  const std::vector<float>* places = nullptr;

  // The slice coordinate among the places: the lower centre's index plus
  // the share of the way to the next place, found by a walk up the table.
  float Place(float z) const {
    const std::vector<float>& t = *places;
    const int n = int(t.size()) - 2;
    int lo = 1;
    if (!(z >= t[1])) {
      lo = 0;
    } else if (z >= t[n]) {
      lo = n;
    } else {
      while (t[lo + 1] <= z) ++lo;
    }
    return float(lo - 1) + (z - t[lo]) / (t[lo + 1] - t[lo]);
  }

  bool Sample(float px, float py, float pz, float* value) const {
    const float* m = a.m;
    const float qx = m[0] * px + m[4] * py + m[8] * pz + m[12];
    const float qy = m[1] * px + m[5] * py + m[9] * pz + m[13];
    float qz = m[2] * px + m[6] * py + m[10] * pz + m[14];
    if (places != nullptr) qz = Place(qz);
    const float f[3] = {std::floor(qx), std::floor(qy), std::floor(qz)};
    int low[3], high[3];
    for (int axis = 0; axis < 3; ++axis) {
      low[axis] = a.clip[2 * axis], high[axis] = int(a.org[axis]) - a.clip[2 * axis + 1];
      if (f[axis] + 1.0f < float(low[axis]) || f[axis] >= float(high[axis])) return false;
    }
    float v[8];
    for (int k = 0; k < 8; ++k) {
      // A neighbour beyond the box's face is the voxel at the face.
      int n[3] = {int(f[0]) + (k & 1), int(f[1]) + ((k >> 1) & 1), int(f[2]) + ((k >> 2) & 1)};
      for (int axis = 0; axis < 3; ++axis) n[axis] = std::clamp(n[axis], low[axis], high[axis] - 1);
      const std::int32_t s = d[(std::size_t(n[2]) * a.org[1] + n[1]) * a.org[0] + n[0]];
      if (a.fill != 0x7FFFFFFF && s == a.fill) return false;
      v[k] = float(s);
    }
    const float wx = qx - f[0], wy = qy - f[1], wz = qz - f[2];
    const float x00 = v[0] + (v[1] - v[0]) * wx, x10 = v[2] + (v[3] - v[2]) * wx;
    const float x01 = v[4] + (v[5] - v[4]) * wx, x11 = v[6] + (v[7] - v[6]) * wx;
    const float y0 = x00 + (x10 - x00) * wy, y1 = x01 + (x11 - x01) * wy;
    *value = y0 + (y1 - y0) * wz;
    return true;
  }
  // Label byte and grey level of voxel (x, y, z); the grey level only when
  // the voxel is inside.
  std::uint8_t Voxel(unsigned x, unsigned y, unsigned z, float* grey) const {
    const float step = 1.0f / a.n;
    float sum = 0.0f;
    for (unsigned kz = 0; kz < a.n; ++kz) {
      const float pz = a.origin[2] + (z + (kz + 0.5f) * step) * a.inc;
      for (unsigned ky = 0; ky < a.n; ++ky) {
        const float py = a.origin[1] + (y + (ky + 0.5f) * step) * a.inc;
        for (unsigned kx = 0; kx < a.n; ++kx) {
          const float px = a.origin[0] + (x + (kx + 0.5f) * step) * a.inc;
          float v = 0.0f;
          if (!Sample(px, py, pz, &v)) return CUDA_TAG_OUTSIDE;
          sum += v;
        }
      }
    }
    *grey = sum / float(a.n * a.n * a.n);
    return 0;
  }
};

std::uint32_t Reslice_Bits(float f) {
  std::uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

TEST(ResliceKernels, InterpolateGivesTheSerialRulesBitForBit) {
  // Original data 23 x 17 x 11 with a value that serves as the fill value.
  const std::uint16_t org[3] = {23, 17, 11};
  std::vector<std::int16_t> data(std::size_t(org[0]) * org[1] * org[2]);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = std::int16_t((i * 2654435761u >> 7) % 3000 - 1000);
  data[5 * 23 * 17 + 8 * 23 + 11] = 1234;
  std::int16_t* dev_data = nullptr;
  ASSERT_EQ(cudaMalloc(reinterpret_cast<void**>(&dev_data), data.size() * 2), cudaSuccess);
  ASSERT_EQ(cudaMemcpy(dev_data, data.data(), data.size() * 2, cudaMemcpyHostToDevice), cudaSuccess);
  struct Case {
    const char* what;
    std::uint16_t car[3];
    std::uint16_t n;
    float angle;  // rotation about z of the sampling grid, radians
    std::int32_t clip[6];
    std::int32_t fill;
    bool uneven = false;  // the slices at places of their own
  };
  const Case cases[] = {
      {"one sample, oblique, a grid wider than the data", {29, 21, 13}, 1, 0.3f, {}, 0x7FFFFFFF},
      {"one sample with clip margins and a fill value", {29, 21, 13}, 1, 0.3f, {1, 2, 0, 1, 2, 0}, 1234},
      {"eight samples a voxel", {15, 11, 7}, 2, -0.2f, {0, 1, 1, 0, 0, 0}, 0x7FFFFFFF},
      {"27 samples, fill value 0", {9, 7, 5}, 3, 0.7f, {}, 0},
      {"rows of one voxel", {1, 40, 3}, 1, 0.1f, {}, 0x7FFFFFFF},
      {"one sample, slices at uneven places", {29, 21, 13}, 1, 0.3f, {}, 0x7FFFFFFF, true},
      {"eight samples, uneven places, clip margins and a fill value", {15, 11, 7}, 2, -0.2f, {0, 1, 1, 0, 1, 1},
       1234, true},
  };
  // One slab below the lowest slice, the 11 slices' centres, one slab above.
  const std::vector<float> places = {-1.3f, 0.0f, 0.4f, 1.9f, 3.0f, 4.2f, 5.0f, 6.1f, 7.0f, 8.5f, 9.0f, 10.0f, 11.2f};
  float* dev_places = nullptr;
  ASSERT_EQ(cudaMalloc(reinterpret_cast<void**>(&dev_places), places.size() * 4), cudaSuccess);
  ASSERT_EQ(cudaMemcpy(dev_places, places.data(), places.size() * 4, cudaMemcpyHostToDevice), cudaSuccess);
  for (const bool plain : {false, true}) {
    Device_Plain_Variants_Set(plain);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (plain ? ", plain loops" : ", AVX2 loops where the processor has them"));
      Reslice_Args a{};
      for (int k = 0; k < 3; ++k) a.car[k] = c.car[k], a.org[k] = org[k];
      a.count = std::uint32_t(c.car[0]) * c.car[1] * c.car[2];
      a.n = c.n;
      a.data = dev_data;
      a.origin[0] = -2.3f, a.origin[1] = -1.7f, a.origin[2] = -0.6f;
      a.inc = 0.93f;
      const float cs = std::cos(c.angle), sn = std::sin(c.angle);
      a.m[0] = cs, a.m[1] = -sn, a.m[4] = sn, a.m[5] = cs, a.m[10] = 0.87f;
      a.m[12] = 1.5f, a.m[13] = 0.25f, a.m[14] = 0.001f, a.m[15] = 1.0f;
      std::memcpy(a.clip, c.clip, sizeof a.clip);
      a.fill = c.fill;
      a.stack = c.uneven ? dev_places : nullptr;
      ASSERT_EQ(cudaMalloc(reinterpret_cast<void**>(&a.gli), a.count * 4), cudaSuccess);
      ASSERT_EQ(cudaMalloc(reinterpret_cast<void**>(&a.tag), a.count), cudaSuccess);
      ASSERT_EQ(cudaMemset(a.gli, 0, a.count * 4), cudaSuccess);
      const unsigned threads = 64, blocks = (a.count + threads - 1) / threads;
      // Two chunks, as the stage launches them.
      for (bool labels : {true, false}) {
        ASSERT_EQ(Reslice_Launch(Reslice_Variant::Interpolate, labels, 0, blocks / 2, threads, a), cudaSuccess);
        ASSERT_EQ(Reslice_Launch(Reslice_Variant::Interpolate, labels, blocks / 2, blocks - blocks / 2, threads, a),
                  cudaSuccess);
        ASSERT_EQ(cudaDeviceSynchronize(), cudaSuccess);
      }
      const std::vector<float> grey = Gpu_World::Device_Read(a.gli, a.count);
      const std::vector<std::uint8_t> tags = Gpu_World::Device_Read(a.tag, a.count);
      const Serial_Reslice serial{a, data, c.uneven ? &places : nullptr};
      int inside = 0, wrong = 0;
      for (unsigned i = 0; i < a.count; ++i) {
        float expected = 0.0f;
        const std::uint8_t tag =
            serial.Voxel(i % a.car[0], i / a.car[0] % a.car[1], i / a.car[0] / a.car[1], &expected);
        inside += tag == 0;
        if (tags[i] != tag || Reslice_Bits(grey[i]) != Reslice_Bits(expected)) ++wrong;
        if (wrong == 1 && (tags[i] != tag || Reslice_Bits(grey[i]) != Reslice_Bits(expected))) {
          ADD_FAILURE() << "first difference at voxel " << i << ": tag " << int(tags[i]) << " for " << int(tag)
                        << ", grey " << grey[i] << " for " << expected;
        }
      }
      EXPECT_EQ(wrong, 0);
      // Both kinds of voxel occur.
      EXPECT_GT(inside, 0);
      EXPECT_LT(inside, int(a.count));
      (void)cudaFree(a.gli);
      (void)cudaFree(a.tag);
    }
  }
  Device_Plain_Variants_Set(false);
  (void)cudaFree(dev_data);
  (void)cudaFree(dev_places);
}

// Samples between the outermost voxels' centres and the data's faces, on
// every axis and at both ends, for data of one slice, one row and one
// column too: a neighbour beyond a face takes the value of the voxel at the
// face, so a plane of values (which the trilinear blend keeps) holds there
// as the plane at the nearest point of the data, and a fill value that no
// voxel holds marks no sample outside.
TEST(ResliceKernels, EdgeSamplesTakeTheVoxelsAtTheFaces) {
  struct Case {
    const char* what;
    std::uint16_t org[3];
    std::int32_t clip[6];
    std::int32_t fill;
  };
  const Case cases[] = {
      {"one slice", {6, 5, 1}, {}, 0x7FFFFFFF},
      {"one slice, fill value 0 held by no voxel", {6, 5, 1}, {}, 0},
      {"four slices", {6, 5, 4}, {}, 0x7FFFFFFF},
      {"four slices, fill value 0 held by no voxel", {6, 5, 4}, {}, 0},
      {"one row", {6, 1, 4}, {}, 0},
      {"one column", {1, 5, 4}, {}, 0},
      {"clip margins: the box's faces", {6, 5, 4}, {1, 2, 1, 0, 0, 1}, 0},
  };
  for (const bool plain : {false, true}) {
    Device_Plain_Variants_Set(plain);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (plain ? ", plain loops" : ", AVX2 loops where the processor has them"));
      // 100 + 3x + 5y + 7z: never 0.
      std::vector<std::int16_t> data(std::size_t(c.org[0]) * c.org[1] * c.org[2]);
      for (int z = 0; z < c.org[2]; ++z)
        for (int y = 0; y < c.org[1]; ++y)
          for (int x = 0; x < c.org[0]; ++x)
            data[(std::size_t(z) * c.org[1] + y) * c.org[0] + x] = std::int16_t(100 + 3 * x + 5 * y + 7 * z);
      std::int16_t* dev_data = nullptr;
      ASSERT_EQ(cudaMalloc(reinterpret_cast<void**>(&dev_data), data.size() * 2), cudaSuccess);
      ASSERT_EQ(cudaMemcpy(dev_data, data.data(), data.size() * 2, cudaMemcpyHostToDevice), cudaSuccess);
      // A grid of quarter voxels over the box, half a voxel beyond its
      // outermost centres on each side: sample q = -0.375 .. n - 0.625.
      int low[3], high[3];
      Reslice_Args a{};
      for (int k = 0; k < 3; ++k) {
        low[k] = c.clip[2 * k], high[k] = c.org[k] - c.clip[2 * k + 1];
        a.org[k] = c.org[k];
        a.car[k] = std::uint16_t(4 * (high[k] - low[k]));
        a.origin[k] = float(low[k]) - 0.5f;
      }
      a.count = std::uint32_t(a.car[0]) * a.car[1] * a.car[2];
      a.n = 1;
      a.data = dev_data;
      a.inc = 0.25f;
      a.m[0] = a.m[5] = a.m[10] = a.m[15] = 1.0f;
      std::memcpy(a.clip, c.clip, sizeof a.clip);
      a.fill = c.fill;
      ASSERT_EQ(cudaMalloc(reinterpret_cast<void**>(&a.gli), a.count * 4), cudaSuccess);
      ASSERT_EQ(cudaMalloc(reinterpret_cast<void**>(&a.tag), a.count), cudaSuccess);
      const unsigned threads = 64, blocks = (a.count + threads - 1) / threads;
      ASSERT_EQ(Reslice_Launch_Both(Reslice_Variant::Interpolate, 0, blocks, threads, a), cudaSuccess);
      ASSERT_EQ(cudaDeviceSynchronize(), cudaSuccess);
      const std::vector<float> grey = Gpu_World::Device_Read(a.gli, a.count);
      const std::vector<std::uint8_t> tags = Gpu_World::Device_Read(a.tag, a.count);
      int wrong = 0, edge = 0;
      for (unsigned i = 0; i < a.count; ++i) {
        const unsigned v[3] = {i % a.car[0], i / a.car[0] % a.car[1], i / a.car[0] / a.car[1]};
        double want = 100.0;
        bool beyond = false;
        for (int k = 0; k < 3; ++k) {
          const double q = a.origin[k] + (v[k] + 0.5) * a.inc;
          beyond = beyond || q < low[k] || q > high[k] - 1;
          want += (k == 0 ? 3 : k == 1 ? 5 : 7) * std::clamp(q, double(low[k]), double(high[k] - 1));
        }
        edge += beyond;
        if ((tags[i] != 0 || std::fabs(grey[i] - want) > 1e-3) && ++wrong <= 3)
          ADD_FAILURE() << "sample (" << v[0] << ", " << v[1] << ", " << v[2] << "): tag " << int(tags[i]) << ", grey "
                        << grey[i] << " for " << want;
      }
      EXPECT_EQ(wrong, 0);
      EXPECT_GT(edge, 0);
      for (void* p : {static_cast<void*>(a.gli), static_cast<void*>(a.tag), static_cast<void*>(dev_data)})
        (void)cudaFree(p);
    }
  }
  Device_Plain_Variants_Set(false);
}

// The stage's one pass (labels and grey levels together, the grey level of
// an outside voxel written as 0) against the label pass then the grey-level
// pass over a zeroed grey volume, for each variant, with clip margins and
// fill values, grids that cut rows inside blocks, on the plain and the AVX2
// loops, cut in two launches as the stage's chunks cut them: the same bits.
TEST(ResliceKernels, OnePassGivesTheTwoPassesBitForBit) {
  const std::uint16_t org[3] = {23, 17, 11};
  std::vector<std::int16_t> data(std::size_t(org[0]) * org[1] * org[2]);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = std::int16_t((i * 2654435761u >> 7) % 3000 - 1000);
  for (std::size_t i = 0; i < data.size(); i += 37) data[i] = 1234;
  std::int16_t* dev_data = nullptr;
  ASSERT_EQ(cudaMalloc(reinterpret_cast<void**>(&dev_data), data.size() * 2), cudaSuccess);
  ASSERT_EQ(cudaMemcpy(dev_data, data.data(), data.size() * 2, cudaMemcpyHostToDevice), cudaSuccess);
  struct Case {
    const char* what;
    Reslice_Variant variant;
    std::uint16_t car[3];
    std::uint16_t n;
    float scale;  // of the sampling grid along every axis
    float origin[3];
    std::int32_t clip[6];
    std::int32_t fill;
    std::uint16_t geometry;
    bool uneven = false;  // the slices at places of their own
  };
  constexpr float o[3] = {-1.3f, -0.7f, -0.6f};
  const std::vector<float> places = {-0.8f, 0.0f, 0.3f, 1.0f, 2.6f, 3.0f, 4.5f, 5.0f, 6.0f, 7.7f, 8.0f, 9.0f, 10.5f};
  float* dev_places = nullptr;
  ASSERT_EQ(cudaMalloc(reinterpret_cast<void**>(&dev_places), places.size() * 4), cudaSuccess);
  ASSERT_EQ(cudaMemcpy(dev_places, places.data(), places.size() * 4, cudaMemcpyHostToDevice), cudaSuccess);
  const Case cases[] = {
      {"cubic, a grid wider than the data", Reslice_Variant::Cubic, {29, 21, 13}, 1, 1.0f, {o[0], o[1], o[2]}, {},
       0x7FFFFFFF, 0},
      {"cubic with a fill value", Reslice_Variant::Cubic, {23, 17, 11}, 1, 1.0f, {o[0], o[1], o[2]}, {}, 1234, 0},
      {"one sample, clip margins, fill value", Reslice_Variant::Interpolate, {29, 21, 13}, 1, 0.93f,
       {o[0], o[1], o[2]}, {1, 2, 0, 1, 2, 0}, 1234, 0},
      {"eight samples, rows of 70 voxels", Reslice_Variant::Interpolate, {70, 9, 5}, 2, 0.31f, {o[0], o[1], o[2]},
       {}, 0x7FFFFFFF, 0},
      // Rows of 37: blocks of 64 start inside rows, and a row's last eight
      // voxels overlap the eight before; samples on the clipped faces and
      // near fill values.
      {"eight samples, clip margins, fill value, rows of 37", Reslice_Variant::Interpolate, {37, 13, 7}, 2, 0.62f,
       {o[0], o[1], o[2]}, {1, 0, 0, 2, 1, 0}, 1234, 0},
      {"27 samples, fill value", Reslice_Variant::Interpolate, {9, 7, 5}, 3, 2.1f, {o[0], o[1], o[2]},
       {0, 1, 1, 0, 0, 0}, 1234, 0},
      {"one sample, uneven places, clip margins, fill value", Reslice_Variant::Interpolate, {29, 21, 13}, 1, 0.93f,
       {o[0], o[1], o[2]}, {1, 2, 0, 1, 2, 1}, 1234, 0, true},
      {"eight samples, uneven places, rows of 37", Reslice_Variant::Interpolate, {37, 13, 7}, 2, 0.62f,
       {o[0], o[1], o[2]}, {}, 0x7FFFFFFF, 0, true},
      // Radius, sweep and tilt from the patient point, in a corner where
      // some voxels map into the data.
      {"curved, eight samples", Reslice_Variant::Spherical, {13, 11, 9}, 2, 0.3f, {8.0f, 3.0f, 0.2f}, {}, 1234,
       0x4 | (4 << 4) | (5 << 8) | (6 << 12)},
  };
  for (const bool plain : {false, true}) {
    Device_Plain_Variants_Set(plain);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (plain ? ", plain loops" : ", AVX2 loops where the processor has them"));
      Reslice_Args a{};
      for (int k = 0; k < 3; ++k) a.car[k] = c.car[k], a.org[k] = org[k];
      a.count = std::uint32_t(c.car[0]) * c.car[1] * c.car[2];
      a.n = c.n;
      a.data = dev_data;
      std::copy(c.origin, c.origin + 3, a.origin);
      a.inc = c.scale;
      a.m[0] = 0.98f, a.m[1] = -0.17f, a.m[4] = 0.17f, a.m[5] = 0.98f, a.m[10] = 0.87f;
      a.m[12] = 1.5f, a.m[13] = 0.25f, a.m[14] = 0.001f, a.m[15] = 1.0f;
      std::memcpy(a.clip, c.clip, sizeof a.clip);
      a.fill = c.fill;
      a.geometry = c.geometry;
      a.r0 = 2.0f;
      a.stack = c.uneven ? dev_places : nullptr;
      const unsigned threads = 64, blocks = (a.count + threads - 1) / threads, half = blocks / 2;
      float* two_gli = nullptr;
      std::uint8_t* two_tag = nullptr;
      ASSERT_EQ(cudaMalloc(reinterpret_cast<void**>(&two_gli), a.count * 4), cudaSuccess);
      ASSERT_EQ(cudaMalloc(reinterpret_cast<void**>(&two_tag), a.count), cudaSuccess);
      ASSERT_EQ(cudaMemset(two_gli, 0, a.count * 4), cudaSuccess);
      a.gli = two_gli, a.tag = two_tag;
      for (bool labels : {true, false}) {
        ASSERT_EQ(Reslice_Launch(c.variant, labels, 0, half, threads, a), cudaSuccess);
        ASSERT_EQ(Reslice_Launch(c.variant, labels, half, blocks - half, threads, a), cudaSuccess);
        ASSERT_EQ(cudaDeviceSynchronize(), cudaSuccess);
      }
      // The one pass over buffers full of other values: it writes every voxel.
      ASSERT_EQ(cudaMalloc(reinterpret_cast<void**>(&a.gli), a.count * 4), cudaSuccess);
      ASSERT_EQ(cudaMalloc(reinterpret_cast<void**>(&a.tag), a.count), cudaSuccess);
      ASSERT_EQ(cudaMemset(a.gli, 0x7F, a.count * 4), cudaSuccess);
      ASSERT_EQ(cudaMemset(a.tag, 0x11, a.count), cudaSuccess);
      ASSERT_EQ(Reslice_Launch_Both(c.variant, 0, half, threads, a), cudaSuccess);
      ASSERT_EQ(Reslice_Launch_Both(c.variant, half, blocks - half, threads, a), cudaSuccess);
      ASSERT_EQ(cudaDeviceSynchronize(), cudaSuccess);
      const std::vector<float> grey_two = Gpu_World::Device_Read(two_gli, a.count);
      const std::vector<std::uint8_t> tags_two = Gpu_World::Device_Read(two_tag, a.count);
      const std::vector<float> grey = Gpu_World::Device_Read(a.gli, a.count);
      const std::vector<std::uint8_t> tags = Gpu_World::Device_Read(a.tag, a.count);
      int inside = 0, wrong = 0;
      for (unsigned i = 0; i < a.count; ++i) {
        inside += tags_two[i] == 0;
        if ((tags[i] != tags_two[i] || Reslice_Bits(grey[i]) != Reslice_Bits(grey_two[i])) && ++wrong == 1)
          ADD_FAILURE() << "first difference at voxel " << i << ": tag " << int(tags[i]) << " for "
                        << int(tags_two[i]) << ", grey " << grey[i] << " for " << grey_two[i];
      }
      EXPECT_EQ(wrong, 0);
      EXPECT_GT(inside, 0);
      EXPECT_LT(inside, int(a.count));
      for (void* p : {static_cast<void*>(two_gli), static_cast<void*>(two_tag), static_cast<void*>(a.gli),
                      static_cast<void*>(a.tag)})
        (void)cudaFree(p);
    }
  }
  Device_Plain_Variants_Set(false);
  (void)cudaFree(dev_data);
  (void)cudaFree(dev_places);
}

// A grid on the data's own voxels copies every one of them, up to the
// data's last element, whose grey level the rows of eight read on their own
// (its upper half would lie past the data); the fill value marks outside.
TEST(ResliceKernels, CubicOnePassCopiesEveryVoxelUpToTheLast) {
  const std::uint16_t org[3] = {23, 17, 11};
  const std::uint32_t count = std::uint32_t(org[0]) * org[1] * org[2];
  std::vector<std::int16_t> data(count);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = std::int16_t((i * 40503u >> 3) % 4000 - 2000);
  data[5] = data[count - 2] = 1234;
  data[count - 1] = -1999;
  std::int16_t* dev_data = nullptr;
  ASSERT_EQ(cudaMalloc(reinterpret_cast<void**>(&dev_data), data.size() * 2), cudaSuccess);
  ASSERT_EQ(cudaMemcpy(dev_data, data.data(), data.size() * 2, cudaMemcpyHostToDevice), cudaSuccess);
  Reslice_Args a{};
  for (int k = 0; k < 3; ++k) a.car[k] = a.org[k] = org[k];
  a.count = count;
  a.n = 1;
  a.data = dev_data;
  a.inc = 1.0f;
  a.m[0] = a.m[5] = a.m[10] = a.m[15] = 1.0f;
  a.fill = 1234;
  ASSERT_EQ(cudaMalloc(reinterpret_cast<void**>(&a.gli), count * 4), cudaSuccess);
  ASSERT_EQ(cudaMalloc(reinterpret_cast<void**>(&a.tag), count), cudaSuccess);
  for (const bool plain : {false, true}) {
    SCOPED_TRACE(plain ? "plain loops" : "AVX2 loops where the processor has them");
    Device_Plain_Variants_Set(plain);
    ASSERT_EQ(cudaMemset(a.gli, 0x7F, count * 4), cudaSuccess);
    ASSERT_EQ(cudaMemset(a.tag, 0x11, count), cudaSuccess);
    const unsigned threads = 64, blocks = (count + threads - 1) / threads;
    ASSERT_EQ(Reslice_Launch_Both(Reslice_Variant::Cubic, 0, blocks, threads, a), cudaSuccess);
    ASSERT_EQ(cudaDeviceSynchronize(), cudaSuccess);
    const std::vector<float> grey = Gpu_World::Device_Read(a.gli, count);
    const std::vector<std::uint8_t> tags = Gpu_World::Device_Read(a.tag, count);
    int wrong = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
      const bool fill = data[i] == 1234;
      const std::uint8_t tag = fill ? 0x40 : 0;
      const float want = fill ? 0.0f : float(data[i]);
      if ((tags[i] != tag || grey[i] != want) && ++wrong == 1)
        ADD_FAILURE() << "voxel " << i << ": tag " << int(tags[i]) << ", grey " << grey[i] << " for " << want;
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(grey[count - 1], -1999.0f);
  }
  Device_Plain_Variants_Set(false);
  for (void* p : {static_cast<void*>(a.gli), static_cast<void*>(a.tag), static_cast<void*>(dev_data)})
    (void)cudaFree(p);
}

// Frames of one record with the original data given, as the load leaves it.
class Reslice : public ::testing::Test, protected pipetest::Pipeline_World {
 protected:
  Reslice() { w.group = group; }
  Kest_Image* Group(int x, int y, int z, const std::vector<std::int16_t>& values) {
    Kest_Image* r = Frames(x, y, z);
    org_res[0] = std::uint16_t(x), org_res[1] = std::uint16_t(y), org_res[2] = std::uint16_t(z);
    Gpu_World::Device_Array(&org_data, values);
    return r;
  }
  float Run() {
    Dispatch_Word word = CUDA_UPDATE_RESLICE | CUDA_UPDATE_REGION;
    const float ms = Cuda_Stage_Get(Cuda_Stage::Reslice).main(&word);
    EXPECT_EQ(word, CUDA_UPDATE_RESLICE);
    return ms;
  }
};

std::vector<std::int16_t> Values(int n) {
  std::vector<std::int16_t> v(n);
  for (int i = 0; i < n; ++i) v[i] = std::int16_t(i * 3 - 10);
  return v;
}

TEST_F(Reslice, CubicCopiesTheGreyLevelsAndMarksTheFillValue) {
  const std::vector<std::int16_t> values = Values(24);
  Kest_Image* r = Group(4, 3, 2, values);
  r->g2.pix_fill = values[5];
  Run();
  ASSERT_EQ(std::vector<int>(w.car_res, w.car_res + 3), (std::vector<int>{4, 3, 2}));
  EXPECT_EQ(w.car_inc[0], 1.0f);
  const std::vector<float> grey = Gpu_World::Device_Read(w.car_gli, 24);
  const std::vector<std::uint8_t> tags = Gpu_World::Device_Read(w.car_tag, 24);
  for (int i = 0; i < 24; ++i) {
    EXPECT_EQ(tags[i], i == 5 ? CUDA_TAG_OUTSIDE : 0) << i;
    // Outside voxels are never written and read back as 0.
    EXPECT_EQ(grey[i], i == 5 ? 0.0f : float(values[i])) << i;
  }
  // The original data is handed over; the gradient range is stale.
  EXPECT_EQ(org_data, nullptr);
  EXPECT_EQ(org_res[0], 0);
  // The save copy of older grey levels goes; the new one is made when first
  // needed.
  EXPECT_EQ(w.car_sav, nullptr);
  EXPECT_EQ(grd_min + grd_max, 0);
}

// A series numbered against its slice normal (written from the head down):
// the current group turns the first record's slice axis, and the copy takes
// every frame, the first one too, the last frame lying lowest.
TEST_F(Reslice, CubicCopiesAStackRunningAgainstItsNormalWhole) {
  const std::vector<std::int16_t> values = Values(24);
  Kest_Image* r = Group(4, 3, 2, values);
  r->g1.matrix[2][2] = -1.0;
  r->g1.matrix_inv = !r->g1.matrix;
  Run();
  ASSERT_EQ(std::vector<int>(w.car_res, w.car_res + 3), (std::vector<int>{4, 3, 2}));
  const std::vector<float> grey = Gpu_World::Device_Read(w.car_gli, 24);
  const std::vector<std::uint8_t> tags = Gpu_World::Device_Read(w.car_tag, 24);
  for (int z = 0; z < 2; ++z)
    for (int i = 0; i < 12; ++i) {
      EXPECT_EQ(tags[z * 12 + i], 0) << z << " " << i;
      EXPECT_EQ(grey[z * 12 + i], float(values[(1 - z) * 12 + i])) << z << " " << i;
    }
}

TEST_F(Reslice, InterpolateFollowsAPlainTrilinearReference) {
  const std::vector<std::int16_t> values = Values(60);
  Kest_Image* r = Group(5, 4, 3, values);
  r->g1.dim.z = 1.02f;  // more than 0.01 from the increment: interpolated
  Run();
  ASSERT_EQ(std::vector<int>(w.car_res, w.car_res + 3), (std::vector<int>{5, 4, 3}));
  const std::vector<float> grey = Gpu_World::Device_Read(w.car_gli, 60);
  const std::vector<std::uint8_t> tags = Gpu_World::Device_Read(w.car_tag, 60);
  // Beyond the data's faces, the voxels at them.
  auto at = [&](int x, int y, int z) -> double {
    return values[(std::clamp(z, 0, 2) * 4 + std::clamp(y, 0, 3)) * 5 + std::clamp(x, 0, 4)];
  };
  for (int z = 0; z < 3; ++z)
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 5; ++x) {
        // Sample at the voxel centre moved by a thousandth of a step of the
        // original data along each of its axes (the slice step is 1.02).
        const double q[3] = {x + 0.001, y + 0.001, z + 0.00102};
        const int i = (z * 4 + y) * 5 + x;
        double v = 0.0;
        for (int k = 0; k < 8; ++k) {
          const int dx = k & 1, dy = (k >> 1) & 1, dz = (k >> 2) & 1;
          const double wgt = (dx ? q[0] - x : 1 - (q[0] - x)) * (dy ? q[1] - y : 1 - (q[1] - y)) *
                             (dz ? q[2] - z : 1 - (q[2] - z));
          v += wgt * at(x + dx, y + dy, z + dz);
        }
        EXPECT_EQ(tags[i], 0) << i;
        EXPECT_NEAR(grey[i], v, 1e-4) << i;
      }
}

TEST_F(Reslice, SmallBudgetCoarsensWithTheWarning) {
  Group(4, 3, 2, Values(24));
  voxel_cuda = 10;  // 20 voxels on the 2 GiB CPU device
  testkit::Capture_Sink sink;
  Run();
  EXPECT_EQ(std::vector<int>(w.car_res, w.car_res + 3), (std::vector<int>{1, 1, 1}));
  EXPECT_TRUE(sink.contains(4, "Max nb of voxel = "));
  EXPECT_TRUE(sink.contains(4, "\t But we needed to re-slice it. This give:"));
  EXPECT_TRUE(sink.contains(4, "\t But that's to much for your GPU memory."));
  // What the limit is, the size used and where it is raised.
  EXPECT_TRUE(sink.contains(4, "\t The limit is the voxel budget of \x01" "20\x02 voxels (\x01" "10\x02 per Gb), not the "
                               "memory: the labels and surfaces are made at \x01" "1*1*1\x02; raise it in File > Config, "
                               "tab 3D (\"Max nb of Voxel per Gb GPU RAM\"), or with the line \"reslice: voxel N\""))
      << (sink.messages().empty() ? std::string() : sink.messages().back().text);
}

// One image of a stack: a one-slice record at `place` along the normal,
// holding base + 3x + 5y, with its image and time numbers (0: none), and
// whether the volume is to be made of it (the first image at its place).
struct Stack_Image {
  double place;
  int base;
  int number, time;
  bool read;
};

// A stack of one-slice records of one file, each with a slice step of
// `step` in its header, 12 x 4 pixels of 1 mm (so that the volume's voxels
// are 1 mm: the stack is never the longest extent), in the order the 2D
// tree sorts them (by time number, then image number) as a series is read,
// loaded in that order.
class Places_World : public pipetest::Pipeline_World {
 public:
  static constexpr int kW = 12, kH = 4;
  Places_World() { w.group = group; }
  ~Places_World() { file_nb = 0; }
  void Run() {
    Dispatch_Word word = CUDA_UPDATE_RESLICE | CUDA_UPDATE_REGION;
    (void)Cuda_Stage_Get(Cuda_Stage::Reslice).main(&word);
  }
  void Stack(const std::vector<Stack_Image>& images, double step) {
    const int n = int(images.size());
    auto** list = static_cast<Kest_Image**>(std::calloc(n + 1, sizeof(Kest_Image*)));
    for (int k = 0; k < n; ++k) {
      Kest_Image* r = coretest::Make_Record(kW, kH);
      r->g1.image_num = images[k].number;
      r->g1.temporal_pos = std::uint16_t(images[k].time);
      r->g1.dim.z = r->g1.thick.z = float(step);
      r->g1.matrix[2][2] = step;
      r->g1.matrix[3][2] = images[k].place;
      r->g1.matrix_inv = !r->g1.matrix;
      r->g1.pos_d = float(images[k].place);
      list[k] = r;
    }
    file = new Vorlan_2D_File("/data/stack.dcm", list);
    files[0] = file;
    file_nb = 1;
    for (int k = 0; k < n; ++k) ASSERT_EQ(Class_Frame_Insert(group, file, 0, k, 0), 1);
    ASSERT_EQ(group->Sort(0), 1);
    std::vector<std::int16_t> values;
    for (int i = 0; i < group->Child_Get_Nb(); ++i) {
      const int base = images[std::size_t(static_cast<Vorlan_2D_Frame*>(group->Child_At(i))->Image_Index)].base;
      for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) values.push_back(std::int16_t(base + 3 * x + 5 * y));
    }
    org_res[0] = kW, org_res[1] = kH, org_res[2] = std::uint16_t(n);
    Gpu_World::Device_Array(&org_data, values);
  }
};

const std::vector<int> kBase = {120, 480, 260, 700, 40, 910};

// Six images at `place`, numbered 1 to 6, each the only one at its place.
std::vector<Stack_Image> One_Each(const std::vector<double>& place) {
  std::vector<Stack_Image> out;
  for (std::size_t k = 0; k < place.size(); ++k) out.push_back({place[k], kBase[k], int(k) + 1, 0, true});
  return out;
}

// `copies` images at each of `place`: the first of them read, the others
// with other values. `numbered(k, c)` gives copy c's image number at place
// k, and `timed(c)` its time number.
template <typename Number, typename Time>
std::vector<Stack_Image> Copies(const std::vector<double>& place, int copies, Number numbered, Time timed) {
  std::vector<Stack_Image> out;
  for (int k = 0; k < int(place.size()); ++k)
    for (int c = 0; c < copies; ++c)
      out.push_back({place[std::size_t(k)], c == 0 ? kBase[std::size_t(k)] : 1100 + 400 * c + 90 * k,
                     numbered(k, c), timed(c), c == 0});
  return out;
}

// Each layer is made from the slices on either side of it at their own
// places along the normal: a layer between two slices' centres blends the
// two linearly, a layer beyond the lowest or the highest centre takes that
// slice (out to half a slice's step beyond it, where the volume ends). A
// slice moved ("read: offset" on a slice of the volume's own series, a
// first gap of its own, a slice out of step inside) is found at its new
// place, and no layer is left empty; a stack of even steps is read through
// the first record's matrix alone, as it always was: a stack of cubes is
// copied voxel for voxel. Where images share a place (a second image at a
// place, two echoes, two time points) the place's layers come from the
// first image there in the tree's order, and the log says how many were
// left out.
TEST(ReslicePlaces, EveryLayerBlendsTheSlicesAroundItsPlace) {
  constexpr int kW = Places_World::kW, kH = Places_World::kH;
  const std::vector<double> even = {0, 1, 2, 3, 4, 5}, first_gap = {0.5, 1, 2, 3, 4, 5};
  // Image numbers: at each place one copy after the other, or each copy
  // of the whole stack after the one before; time numbers from 1, or none.
  const auto interleaved = [](int k, int c) { return 2 * k + 1 + c; };
  const auto after = [](int k, int c) { return k + 1 + 6 * c; };
  const auto no_time = [](int) { return 0; };
  const auto time = [](int c) { return c + 1; };
  std::vector<Stack_Image> repeated = One_Each(even);
  repeated.insert(repeated.begin() + 3, {2, 3333, 4, 0, false});
  for (std::size_t k = 4; k < repeated.size(); ++k) repeated[k].number = int(k) + 1;
  struct Row {
    const char* what;
    std::vector<Stack_Image> images;
    double step;   // the header's slice step
    float offset;  // "read: offset" on the first record
    bool cubic;    // copied voxel for voxel
    bool table;    // read at the slices' own places
  };
  const Row rows[] = {
      {"an even stack of cubes", One_Each(even), 1.0, 0.0f, true, false},
      {"an even stack two steps apart", One_Each({0, 2, 4, 6, 8, 10}), 2.0, 0.0f, false, false},
      {"the first gap shorter", One_Each({0.6, 1, 2, 3, 4, 5}), 1.0, 0.0f, false, true},
      {"the first gap longer", One_Each({-1.5, 1, 2, 3, 4, 5}), 1.0, 0.0f, false, true},
      {"one slice moved inside", One_Each({0, 1, 2, 3.4, 4, 5}), 1.0, 0.0f, false, true},
      {"slices one step apart, two in the header", One_Each(even), 2.0, 0.0f, false, true},
      {"an offset on the first slice, outwards", One_Each(even), 1.0, -2.5f, false, true},
      {"an offset on the first slice, inwards past the second", One_Each(even), 1.0, 1.5f, false, true},
      {"the offset back to 0", One_Each(even), 1.0, 0.0f, true, false},
      {"a second image at the third one's place", repeated, 1.0, 0.0f, false, true},
      {"two echoes interleaved", Copies(even, 2, interleaved, no_time), 1.0, 0.0f, false, true},
      {"two time points interleaved", Copies(even, 2, interleaved, time), 1.0, 0.0f, true, false},
      {"two time points one after the other", Copies(even, 2, after, time), 1.0, 0.0f, true, false},
      {"two time points, the first gap shorter", Copies(first_gap, 2, after, time), 1.0, 0.0f, false, true},
      {"two time points two steps apart", Copies({0, 2, 4, 6, 8, 10}, 2, after, time), 2.0, 0.0f, false, false},
      // More frames than the images have columns: the grid is that of the
      // first time point's six, not of all of them.
      {"three time points one after the other", Copies(even, 3, after, time), 1.0, 0.0f, true, false},
  };
  std::vector<float> cubes;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Places_World world;
    const gputest::Gpu_World& w = world.w;
    ASSERT_NO_FATAL_FAILURE(world.Stack(row.images, row.step));
    world.file->Record_Shift[0] = row.offset;
    testkit::Capture_Sink sink;
    Flag_Trace = 11;
    world.Run();
    Flag_Trace = 0;
    EXPECT_EQ(sink.contains(11, "slices placed by their positions"), row.table);
    // The slices read: their places along z, and the volume's ends half a
    // step beyond the outermost ones.
    std::vector<std::pair<double, double>> slices;  // place, base value
    for (std::size_t k = 0; k < row.images.size(); ++k)
      if (row.images[k].read) slices.emplace_back(row.images[k].place + (k == 0 ? row.offset : 0.0), row.images[k].base);
    std::sort(slices.begin(), slices.end());
    const std::size_t left = row.images.size() - slices.size();
    EXPECT_EQ(sink.contains(4, std::to_string(left) + " of the " + std::to_string(row.images.size()) +
                                   " frames share a place with a frame before them"),
              left != 0);
    const double low = slices.front().first - row.step / 2, high = slices.back().first + row.step / 2;
    ASSERT_EQ(w.car_inc[0], 1.0f);
    ASSERT_EQ(std::vector<int>(w.car_res, w.car_res + 3),
              (std::vector<int>{kW, kH, int(std::ceil(high - low - 1e-4))}));
    EXPECT_NEAR(w.car_org[2], low, 1e-5);
    const std::size_t count = std::size_t(kW) * kH * w.car_res[2];
    const std::vector<float> grey = Gpu_World::Device_Read(w.car_gli, count);
    const std::vector<std::uint8_t> tags = Gpu_World::Device_Read(w.car_tag, count);
    // The slices blended at place z: linearly between two slices' centres,
    // beyond the outermost ones that slice.
    const auto along = [&](double z) {
      if (z < slices.front().first) return slices.front().second;
      for (std::size_t k = 0; k + 1 < slices.size(); ++k)
        if (z < slices[k + 1].first) {
          const double t = (z - slices[k].first) / (slices[k + 1].first - slices[k].first);
          return slices[k].second + t * (slices[k + 1].second - slices[k].second);
        }
      return slices.back().second;
    };
    // A voxel is the mean of n x n x n samples (more than one where the
    // layers are fewer than the slices read), each a thousandth of a pixel
    // and of the header's slice step further up (so that a point on an edge
    // falls on one side), the rows and columns beyond the last ones as those.
    const unsigned n = Reslice_Samples(kW, kH, unsigned(slices.size()), w.car_res);
    const auto sampled = [&](int x, int y, int z) {
      double sum = 0.0;
      for (unsigned kz = 0; kz < n; ++kz)
        for (unsigned ky = 0; ky < n; ++ky)
          for (unsigned kx = 0; kx < n; ++kx) {
            const double qx = std::clamp(x - 0.5 + (kx + 0.5) / n + 1e-3, 0.0, kW - 1.0);
            const double qy = std::clamp(y - 0.5 + (ky + 0.5) / n + 1e-3, 0.0, kH - 1.0);
            sum += along(low + z + (kz + 0.5) / n + 1e-3 * row.step) + 3 * qx + 5 * qy;
          }
      return sum / (n * n * n);
    };
    int wrong = 0;
    for (int z = 0; z < w.car_res[2]; ++z)
      for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
          const std::size_t i = (std::size_t(z) * kH + y) * kW + x;
          const double want = row.cubic ? slices[std::size_t(z)].second + 3 * x + 5 * y : sampled(x, y, z);
          const bool exact = !row.cubic || grey[i] == float(want);
          if ((tags[i] != 0 || !exact || std::fabs(grey[i] - want) > 1e-2) && ++wrong <= 3)
            ADD_FAILURE() << "voxel (" << x << ", " << y << ", " << z << "): tag " << int(tags[i]) << ", grey "
                          << grey[i] << " for " << want;
        }
    EXPECT_EQ(wrong, 0);
    // Back to 0, the stack gives the very volume it gave before the offset,
    // and the first of two time points is that stack.
    if (row.cubic) {
      if (cubes.empty()) cubes = grey;
      EXPECT_TRUE(grey == cubes);
    }
  }
}

TEST_F(Reslice, NothingToResliceChangesNothing) {
  Dispatch_Word word = CUDA_UPDATE_RESLICE | CUDA_UPDATE_REGION;
  EXPECT_EQ(Cuda_Stage_Get(Cuda_Stage::Reslice).main(&word), 0.0f);
  EXPECT_EQ(word, CUDA_UPDATE_RESLICE | CUDA_UPDATE_REGION);
  EXPECT_EQ(w.car_gli, nullptr);
}

}  // namespace
