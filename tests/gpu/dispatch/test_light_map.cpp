// The light map stage on the CPU device against a plain serial reference of
// the shadow rays, the filter and the composition; the light matrix; lights
// switched off and light 0; an unreached voxel's unattenuated diffuse; the
// cut-face grey kept through the lights; and the memory shortfall that
// switches light-map shading off.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "core/model/geometry_types.h"
#include "gpu/dispatch/kernels/light_launch.h"
#include "gpu/dispatch/update_dispatch.h"
#include "gpu/dispatch/update_volume.h"
#include "platform/device/device_config.h"
#include "support/utilcore/matrix4x4.h"
#include "support/utilcore/messages.h"
#include "tests/gpu/dispatch/voxel_world.h"
#include "tests/testkit/capture_sink.h"

namespace {

using gputest::Gpu_World;

// Channel k of a packed colour, lowest byte first: for 0x00C0E0FF, k = 0 gives 0xFF and k = 2
// gives 0xC0.
std::uint32_t Byte(std::uint32_t w, int k) { return (w >> (8 * k)) & 0xFF; }

// The light map by its definition, one ray after another.
struct Serial_Light {
  // Size of the work volume in voxels. Voxel (x, y, z) sits at index (z * ry + y) * rx + x in
  // opacity, count, sum and diffusion, and at three times that index in dir.
  int rx, ry, rz;
  std::vector<std::uint8_t> opacity;
  std::vector<std::int16_t> dir;
  // One work-volume index per list entry. flags runs parallel to it, while opacity and dir are
  // looked up through the index.
  std::vector<std::uint32_t> ids;
  std::vector<std::uint8_t> flags;
  std::uint32_t amb, ambient, diffuse, specular;
  std::uint8_t shininess;
  float view[3];

  // Rays that crossed each voxel and the sum of the depths they brought. Both are cleared for each
  // light, so their quotient is the mean depth for that light alone.
  std::vector<std::uint8_t> count;
  std::vector<std::uint32_t> sum, diffusion;

  // Walks one ray against the light direction, which is row 2 of m, from grid point (px, py) in
  // the plane of rows 0 and 1. Each voxel crossed receives the depth gathered before it.
  void Ray(const float m[16], float px, float py) {
    // The start plane lies max(rx, ry, rz) from the centre. Half the diagonal of the box is at
    // most 0.87 times that, so the plane clears every corner.
    const float P[3] = {px, py, float(std::max({rx, ry, rz}))};
    const int res[3] = {rx, ry, rz};
    float Q[3], L[3], lo[3], hi[3];
    for (int j = 0; j < 3; ++j) {
      Q[j] = P[0] * m[j] + P[1] * m[4 + j] + P[2] * m[8 + j];
      L[j] = m[8 + j];
      hi[j] = 0.5f * float(res[j]);
      lo[j] = -hi[j];
    }
    const float eps = 2.3841864e-07f;
    bool in = true;
    for (int j = 0; j < 3; ++j) in = in && Q[j] >= lo[j] && Q[j] <= hi[j];
    if (!in) {
      // The ray is Q - T * L, and it is inside the box once it has passed the entry face of every
      // axis, hence the largest T. The 0.03125 puts the entry point just inside the face, so that
      // truncation picks a voxel of the volume.
      float T = -3.0e38f;
      for (int j = 0; j < 3; ++j) {
        if (L[j] < -eps) T = std::max(T, (lo[j] - Q[j] + 0.03125f) / -L[j]);
        else if (L[j] > eps) T = std::max(T, (hi[j] - Q[j] - 0.03125f) / -L[j]);
        else if (Q[j] < lo[j] || Q[j] > hi[j]) return;
      }
      // A T below eps means the box is not ahead of the ray. The negated comparison also turns
      // away a NaN.
      if (!(T >= eps)) return;
      for (int j = 0; j < 3; ++j) Q[j] -= T * L[j];
      // The latest entry can still lie past the exit of another axis. Such a ray misses the box
      // and leaves no sample.
      for (int j = 0; j < 3; ++j)
        if (!(Q[j] >= lo[j] && Q[j] <= hi[j])) return;
    }
    int c[3], st[3];
    // Integer ray lengths, 10000 to a voxel edge: d between two crossings on an axis, nx to the
    // next crossing, e to the exit face. For L = (0, 0, 1) and rz = 10 the ray enters at f =
    // 9.96875, so d = 10000, nx = 9687 and e = 99687, less 5000 below.
    long long d[3], nx[3], e[3];
    for (int j = 0; j < 3; ++j) {
      const float f = Q[j] - lo[j];
      c[j] = int(f);
      if (c[j] < 0 || c[j] >= res[j]) return;
      const double fl = std::floor(double(f));
      if (L[j] < -eps) {
        st[j] = 1, d[j] = (long long)(10000.0f / -L[j]);
        nx[j] = (long long)(double(d[j]) * (fl + 1.0 - double(f)));
        e[j] = (long long)((hi[j] - Q[j]) * 10000.0f / -L[j]);
      } else if (L[j] > eps) {
        st[j] = -1, d[j] = (long long)(10000.0f / L[j]);
        nx[j] = (long long)(double(d[j]) * (double(f) - fl));
        e[j] = (long long)((lo[j] - Q[j]) * 10000.0f / -L[j]);
      } else {
        // An axis the ray does not move along gets a crossing too far off to be picked before a
        // moving one. With e at 0 the walk would end at once if it were picked.
        st[j] = 0, d[j] = 0, nx[j] = 1073741823, e[j] = 0;
      }
      // Half a cell of slack lets truncation in d and nx do no harm at the exit. In the example
      // along z, nx reaches 99687 after nine steps, past 94687, and the walk ends in voxel 0.
      e[j] -= d[j] / 2;
    }
    long long s = 0;
    for (;;) {
      const std::size_t v = (std::size_t(c[2]) * ry + c[1]) * rx + c[0];
      // The sum stops together with the count at 255, so the mean stays that of the samples taken.
      // At most 255 * 65535 is added, which fits 32 bits.
      if (count[v] < 255) sum[v] += std::uint32_t(s), ++count[v];
      // The voxel's own opacity counts for the voxels behind it, not for itself. Opacity above 10
      // deepens the shadow and anything else lightens it by 10: two voxels of 255 take depth 0 to
      // 510, and a clear voxel after them brings it to 500.
      const long long next = s + (opacity[v] > 10 ? opacity[v] : -10);
      // Ties go to x, then y, then z. The order decides which voxels a ray through an edge or
      // corner visits, and so the counts and sums.
      const int ax = nx[0] <= nx[1] && nx[0] <= nx[2] ? 0 : (nx[1] > nx[2] ? 2 : 1);
      if (nx[ax] >= e[ax]) return;
      nx[ax] += d[ax];
      c[ax] += st[ax];
      if (c[ax] < 0 || c[ax] >= res[ax]) return;
      s = std::clamp(next, 0LL, 65535LL);
    }
  }

  // Colours after light 0 and the given lights (matrix, colour).
  std::vector<std::uint32_t> Colours(const std::vector<std::pair<Matrix_4x4, std::uint32_t>>& lights) {
    const std::size_t a = std::size_t(rx) * ry * rz;
    // Entries flagged 0x40 are skipped here and in the light loop, so their colour stays 0 in the
    // result.
    std::vector<std::uint32_t> col(ids.size(), 0);
    for (std::size_t i = 0; i < ids.size(); ++i) {
      if (flags[i] & 0x40) continue;  // the cut-face grey is checked apart
      // The top byte carries the voxel's opacity and passes through every light unchanged. The
      // lower three hold the ambient part: light 0's 0x40 times 0x20 is 2048, and >> 8 gives 8.
      std::uint32_t c = std::uint32_t(opacity[ids[i]]) << 24;
      for (int k = 0; k < 3; ++k) c |= ((Byte(amb, k) * Byte(ambient, k)) >> 8) << (8 * k);
      col[i] = c;
    }
    // Cleared once, not per light: the filter rewrites the interior for each light, and the
    // outermost layer keeps 0.
    diffusion.assign(a, 0);
    for (const auto& [mat, colour] : lights) {
      float m[16];
      mat.to_float(m);
      count.assign(a, 0);
      sum.assign(a, 0);
      const Matrix_4x4 back = ~mat;
      // Extent of the volume's eight corners in the light's own frame, which bounds the ray grid.
      float lo[2] = {3e38f, 3e38f}, hi[2] = {-3e38f, -3e38f};
      for (int i = 0; i < 8; ++i) {
        const Vector_4 p = Vector_4((i & 1 ? 0.5f : -0.5f) * rx, (i & 2 ? 0.5f : -0.5f) * ry,
                                    (i & 4 ? 0.5f : -0.5f) * rz, 0.0f) * back;
        lo[0] = std::min(lo[0], p.x), hi[0] = std::max(hi[0], p.x);
        lo[1] = std::min(lo[1], p.y), hi[1] = std::max(hi[1], p.y);
      }
      // Two rays per voxel edge each way. A 10^3 volume lit along z gives 20 x 20 rays, four to
      // each column of voxels.
      const int w = int(std::ceil(hi[0] - lo[0])) * 2, h = int(std::ceil(hi[1] - lo[1])) * 2;
      for (int py = 0; py < h; ++py)
        for (int px = 0; px < w; ++px) Ray(m, lo[0] + 0.5f * float(px), lo[1] + 0.5f * float(py));
      const float sigma[3] = {180000.0f, 7200.0f, 4050.0f};
      for (int z = 1; z < rz - 1; ++z)
        for (int y = 1; y < ry - 1; ++y)
          for (int x = 1; x < rx - 1; ++x) {
            const std::size_t v = (std::size_t(z) * ry + y) * rx + x;
            // With no sample the diffuse colour is kept whole. The composition below skips voxels
            // with a count of 0, so this word does not enter its means.
            std::uint32_t word = diffuse & 0xFFFFFF;
            if (count[v] != 0) {
              const unsigned long long mm = sum[v] / count[v];
              word = 0;
              for (int k = 0; k < 3; ++k) {
                // Each channel fades with the square of the mean depth over its own width. At
                // depth 60 the factors are about 0.98, 0.61 and 0.41, so the lowest channel lasts
                // longest.
                const float ex = std::exp(-float(mm * mm) / sigma[k]);
                const unsigned q = ex <= 0 ? 0 : (ex < 1 ? unsigned(255.0f * ex) : 255);
                word |= ((q * Byte(diffuse, k)) >> 8) << (8 * k);
              }
            }
            diffusion[v] = word;
          }
      const float L[3] = {m[8], m[9], m[10]};
      for (std::size_t i = 0; i < ids.size(); ++i) {
        if (flags[i] & 0x40) continue;
        const std::int16_t* d = &dir[3 * ids[i]];
        const float n[3] = {float(d[0]) / 32000.0f, float(d[1]) / 32000.0f, float(d[2]) / 32000.0f};
        // Cosine between gradient and light. A surface turned away gets 0, which removes its
        // diffuse part.
        const float g = n[0] * L[0] + n[1] * L[1] + n[2] * L[2];
        const unsigned gl = g > 0 ? std::min(255u, unsigned(255.0f * g)) : 0;
        float p = 0;
        // Cosine between the view and the light mirrored about the gradient, 2 g n - L. Colours
        // are compared bit for bit, so the mix of double and float matters here.
        for (int k = 0; k < 3; ++k) p += view[k] * float(2.0 * double(g) * double(n[k]) - double(L[k]));
        const float hh = float(shininess) * 0.5f;
        unsigned sp = 0;
        if (p > 0) {
          // A rational highlight instead of a power. With shininess 1, hh is 0.5, and p = 0.5
          // gives 0.5 / 0.75, so sp = 170. A denominator not above 0 counts as full highlight.
          const float den = p + hh - p * hh;
          sp = den > 0 ? std::min(255u, unsigned(std::max(0.0f, 255.0f * p / den))) : 255;
        }
        unsigned sm[3] = {0, 0, 0}, cnt = 0;
        const long long id = ids[i];
        // The diffuse light is the mean over the voxel and its six neighbours by index, leaving
        // out those without a sample. A sampled voxel of the outermost layer does count, with a
        // diffusion of 0, and darkens the mean.
        for (long long v : {id, id - 1, id + 1, id - rx, id + rx, id - rx * ry, id + rx * ry}) {
          if (v < 0 || v >= (long long)a || count[v] == 0) continue;
          for (int k = 0; k < 3; ++k) sm[k] += Byte(diffusion[v], k);
          ++cnt;
        }
        std::uint32_t out = col[i] & 0xFF000000u;
        for (int k = 0; k < 3; ++k) {
          unsigned value = Byte(col[i], k);
          if (cnt != 0) value += (Byte(colour, k) * (sm[k] / cnt) * gl) >> 16;
          value += (Byte(colour, k) * Byte(specular, k) * sp) >> 16;
          // Held at 255 after each light, since a larger value would spill into the next channel.
          // The next light adds to this held value.
          out |= std::min(value, 255u) << (8 * k);
        }
        col[i] = out;
      }
    }
    return col;
  }
};

class Light_Map : public ::testing::Test, protected pipetest::Voxel_World {
 protected:
  Light_Map() {
    (void)Cuda_Stage_Set(Cuda_Stage::Light, saved_light);
    // The stage reaches the lights and label colours through these variables, so a test changes a
    // member such as light_state and runs the stage again.
    auto& v = w.vars;
    v.Add("$LIGHT_NB", &light_nb);
    v.Add("$LIGHT_COLOR", &light_color_pt);
    v.Add("$LIGHT_DIR", &light_dir_pt);
    v.Add("$LIGHT_STATE", &light_state_pt);
    v.Add("$TAG_CUR", &tag_cur);
    v.Add("$TAG_AMBIENT", &ambient_pt);
    v.Add("$TAG_DIFFUSE", &diffuse_pt);
    v.Add("$TAG_SPECULAR", &specular_pt);
    v.Add("$TAG_SHININESS", &shininess_pt);
    v.Add("$CUDA_TRANSFORM", &transform);
    // Entry 1 matches tag_cur and the label 0x01 that the inner voxels carry.
    ambient[1] = 0x00604020, diffuse[1] = 0x00C0E0FF, specular[1] = 0x00808080, shininess[1] = 1;
    light_dir[1].x = 0, light_dir[1].y = 0, light_dir[1].z = 1;
    light_dir[2].x = 0.3f, light_dir[2].y = -0.5f, light_dir[2].z = 0.8f;
    // A 10^3 work volume: the outside layer, an opaque slab at z = 6 and 7
    // over half of x, a random gradient everywhere.
    const int n = 1000;
    std::vector<std::uint8_t> tags(n, 0x01);
    std::vector<std::uint16_t> amp(n);
    std::vector<std::int16_t> dir(3 * n);
    // A fixed seed gives the same volume on every run.
    std::mt19937 rng(17);
    for (int i = 0; i < n; ++i) {
      const int x = i % 10, y = i / 10 % 10, z = i / 100;
      if (x == 0 || y == 0 || z == 0 || x == 9 || y == 9 || z == 9) tags[i] = CUDA_TAG_OUTSIDE;
      // Amplitude 200 becomes opacity 255. The random 0 to 29 becomes 0 to about 72, on both sides
      // of the threshold of 10, so rays both gain and lose depth.
      amp[i] = (z == 6 || z == 7) && x < 5 ? 200 : std::uint16_t(rng() % 30);
      float d[3] = {float(int(rng() % 200) - 100), float(int(rng() % 200) - 100), float(int(rng() % 200) - 100)};
      const float len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
      // Unit gradients scaled to 32000, the factor the reference divides by. A zero vector stays
      // zero instead of being divided by its length.
      for (int k = 0; k < 3; ++k) dir[3 * i + k] = std::int16_t(len > 0 ? d[k] * (32000.0f / len) : 0);
    }
    w.Wrk_Volume(10, 10, 10, std::vector<float>(n, 100.0f), tags);
    Gradients(amp, dir);
    host_dir = dir;
    // A unit vector, as the highlight's cosine needs: 0.04 + 0.09 + 0.87 = 1.
    view[0] = 0.2f, view[1] = 0.3f, view[2] = 0.932738f;
    view_grd = 1, opacity = 0.5f;  // opacity = amplitude x 2.5, held at 255
    w.flag = CUDA_FLAG_LIGHT_MAP;
  }

  // Call it after a volume run: opacity, list indices and flags are taken from what that run left.
  // The lights are passed to Colours, so one reference serves several light runs.
  Serial_Light Reference() const {
    Serial_Light s{10, 10, 10, Gpu_World::Device_Read(Cuda_Volume_Opacity(), 1000), host_dir, Ids(), List_Flags(),
                   light_color[0], ambient[1], diffuse[1], specular[1], shininess[1], {view[0], view[1], view[2]},
                   {}, {}, {}};
    return s;
  }
  // Light i's matrix as the stage builds it (row 2 the direction).
  Matrix_4x4 Matrix_Of(int i) const {
    Vector_4 r(light_dir[i].x, light_dir[i].y, light_dir[i].z, 0.0f);
    r.normalise();
    Matrix_4x4 m;
    // The axis nearest the light. A quarter or half turn takes z onto it first, so the remaining
    // turn is at most about 55 degrees and its axis is well defined. Light 2, (0.3, -0.5, 0.8), is
    // nearest +z and needs no first turn.
    Vector_4 a(0, 0, 1);
    if (std::fabs(r.x) > std::fabs(r.y) && std::fabs(r.x) > std::fabs(r.z)) {
      (void)m.rot_y(r.x < 0 ? -M_PI / 2 : M_PI / 2, COMBINE_REPLACE), a.set(r.x < 0 ? -1 : 1, 0, 0);
    } else if (std::fabs(r.y) > std::fabs(r.z)) {
      (void)m.rot_x(r.y < 0 ? M_PI / 2 : -M_PI / 2, COMBINE_REPLACE), a.set(0, r.y < 0 ? -1 : 1, 0);
    } else if (r.z < 0) {
      (void)m.rot_x(M_PI, COMBINE_REPLACE), a.set(0, 0, -1);
    }
    const Vector_4 axis = a ^ r;
    // A light exactly on an axis has a zero cross product and no axis to turn about, so the second
    // turn is left out. The clamp keeps rounding from handing acos a value beyond 1.
    if (axis.x != 0 || axis.y != 0 || axis.z != 0) (void)m.pivot(std::acos(std::clamp(double(a * r), -1.0, 1.0)), axis, COMBINE_POST);
    return m;
  }

  // Light 0 is counted in. Its colour is the ambient light, and its direction plays no part in the
  // reference.
  std::uint16_t light_nb = 3;
  std::uint32_t light_color[3] = {0x00404040, 0x00FFFFFF, 0x0080C0FF};
  std::uint32_t* light_color_pt = light_color;
  Point_3D light_dir[3];
  Point_3D* light_dir_pt = light_dir;
  std::uint8_t light_state[3] = {1, 1, 0};
  std::uint8_t* light_state_pt = light_state;
  std::uint16_t tag_cur = 1;
  std::uint32_t ambient[256] = {}, diffuse[256] = {}, specular[256] = {};
  std::uint8_t shininess[256] = {};
  std::uint32_t* ambient_pt = ambient;
  std::uint32_t* diffuse_pt = diffuse;
  std::uint32_t* specular_pt = specular;
  std::uint8_t* shininess_pt = shininess;
  Matrix_4x4 transform;
  std::vector<std::int16_t> host_dir;
  float val_min = 0.0f, val_max = 100.0f;
};

TEST_F(Light_Map, LightMatrixTurnsZOntoTheLight) {
  for (int i = 1; i < 3; ++i) {
    Vector_4 r(light_dir[i].x, light_dir[i].y, light_dir[i].z, 0.0f);
    r.normalise();
    const Matrix_4x4 m = Matrix_Of(i);
    EXPECT_NEAR(m[2][0], r.x, 1e-6);
    EXPECT_NEAR(m[2][1], r.y, 1e-6);
    EXPECT_NEAR(m[2][2], r.z, 1e-6);
  }
  // Along z no turn at all: the ray grid is axis aligned.
  EXPECT_TRUE(Matrix_Of(1) == Matrix_4x4());
}

// Light 0 alone, light 2 switched off, then lights 1 and 2 on, against the
// serial reference.
TEST_F(Light_Map, ColoursMatchTheSerialReference) {
  (void)Stage_Run(Cuda_Stage::Volume, CUDA_UPDATE_VOXEL);
  // Keeps the comparison from passing on an empty or tiny list.
  ASSERT_GT(voxel_nb, 100u);
  Serial_Light ref = Reference();
  EXPECT_EQ(Colours(), ref.Colours({{Matrix_Of(1), light_color[1]}})) << "light 2 is off";
  EXPECT_EQ(w.flag & (CUDA_FLAG_LIGHT_MAP | CUDA_FLAG_VBO_COLOR | CUDA_FLAG_LISTS_BUSY),
            CUDA_FLAG_LIGHT_MAP | CUDA_FLAG_VBO_COLOR);
  // From here just the light stage runs, so the opacity and list behind ref still hold.
  light_state[1] = 0;
  (void)Stage_Run(Cuda_Stage::Light, CUDA_UPDATE_LIGHT);
  EXPECT_EQ(Colours(), ref.Colours({})) << "ambient only, whatever light 0's state";
  // Light 0 is switched off here, yet the reference still includes its ambient part.
  light_state[0] = 0, light_state[1] = 1, light_state[2] = 1;
  (void)Stage_Run(Cuda_Stage::Light, CUDA_UPDATE_LIGHT);
  EXPECT_EQ(Colours(), ref.Colours({{Matrix_Of(1), light_color[1]}, {Matrix_Of(2), light_color[2]}}));
}

// The filter on its own: a voxel no ray reached (count 0) and one in full
// light (depth 0) get the label's diffuse colour unattenuated; one in deep
// shadow (mean depth 65535, far past 300) gets 0 in every channel; one in
// between fades blue first (the narrowest width).
TEST_F(Light_Map, FilterUnreachedLitAndDeepShadow) {
  const std::uint8_t counts[4 * 27] = {};
  std::vector<std::uint8_t> samples(counts, counts + 4 * 27);
  std::vector<std::uint32_t> shadow(4 * 27, 0);
  // Work 3x3x12: the interior is the column x = y = 1, z = 1 .. 10.
  const auto at = [](int z) { return std::size_t(z) * 9 + 4; };
  // The sums are count times mean depth: three samples at 0, two at 65535 and four at 60.
  samples[at(2)] = 3, shadow[at(2)] = 0;
  samples[at(3)] = 2, shadow[at(3)] = 2 * 65535;
  samples[at(4)] = 4, shadow[at(4)] = 4 * 60;
  std::uint8_t* d_samples = nullptr;
  std::uint32_t* d_shadow = nullptr;
  std::uint32_t* d_diffusion = nullptr;
  Gpu_World::Device_Array(&d_samples, samples);
  Gpu_World::Device_Array(&d_shadow, shadow);
  // A filler value that shows which voxels the filter writes.
  Gpu_World::Device_Array(&d_diffusion, std::vector<std::uint32_t>(108, 0xDEADBEEF));
  Light_Args a{};
  a.count = 10;
  a.wrk_res[0] = 3, a.wrk_res[1] = 3, a.wrk_res[2] = 12, a.wrk_res[3] = 12;
  a.sigma[0] = 180000.0f, a.sigma[1] = 7200.0f, a.sigma[2] = 4050.0f;
  a.diffuse[0] = 0xFF, a.diffuse[1] = 0xE0, a.diffuse[2] = 0xC0;
  a.samples = d_samples, a.shadow = d_shadow, a.diffusion = d_diffusion;
  ASSERT_EQ(LightMap_Filter_Launch(&a, 0, 1, 64, 10), cudaSuccess);
  // The launch can return before the kernel is done, so wait before reading the result.
  ASSERT_EQ(cudaDeviceSynchronize(), cudaSuccess);
  const std::vector<std::uint32_t> out = Gpu_World::Device_Read(d_diffusion, 108);
  EXPECT_EQ(out[at(1)], 0x00C0E0FFu) << "unreached";
  EXPECT_EQ(out[at(2)], 0x00BFDFFEu) << "lit: e = 1 gives (255 x c) >> 8";
  EXPECT_EQ(out[at(3)], 0u) << "deep shadow";
  const std::uint32_t mid = out[at(4)];
  // Cross-multiplied to compare each channel with its own starting value. By the reference formula
  // the word holds 248 of 0xFF and 78 of 0xC0.
  EXPECT_GT(Byte(mid, 0) * 0xC0, Byte(mid, 2) * 0xFF) << "blue fades first";
  EXPECT_EQ(out[0], 0xDEADBEEFu) << "the outside layer is not written";
  for (void* p : {static_cast<void*>(d_samples), static_cast<void*>(d_shadow), static_cast<void*>(d_diffusion)})
    (void)cudaFree(p);
}

TEST_F(Light_Map, CutFaceKeepsItsGreyThroughAllLights) {
  // The GPU volume behind the work volume: 8^3, grey 200.
  w.Car_Volume(8, 8, 8, std::vector<float>(512, 200.0f), {});
  w.vars.Add("$COLOR_VAL_MIN", &val_min);
  w.vars.Add("$COLOR_VAL_MAX", &val_max);
  clip_flag = 1;  // the light map paints the cut face in every clip mode
  Plane(0, 0, 0, 1, -4.5f);
  // The other four planes lie far outside the volume, which leaves the first to make the cut.
  for (int k = 1; k < 5; ++k) Plane(k, 1, 0, 0, 100);
  (void)Stage_Run(Cuda_Stage::Volume, CUDA_UPDATE_VOXEL);
  const std::vector<std::uint32_t> got = Colours();
  const std::vector<std::uint8_t> flags = List_Flags();
  int cut = 0;
  for (std::size_t i = 0; i < got.size(); ++i)
    if (flags[i] & 0x40) {
      // Grey 200 lies above the 0 to 100 window and shows as white. Any light added or alpha taken
      // from the opacity would change the word.
      EXPECT_EQ(got[i], 0xFFFFFFFFu);
      ++cut;
    }
  // The 8 x 8 voxels inside the outside layer. The count also proves that the loop checked
  // something.
  EXPECT_EQ(cut, 64) << "the interior of z = 4";
}

// Free memory just below 9a + 6b + 10240 when both groups of buffers must
// grow; with exactly that much both are made.
TEST_F(Light_Map, MemoryShortfallClearsOnlyTheLightMapBit) {
  const std::int8_t trace = Flag_Trace;
  Flag_Trace = 11;  // the message is a trace line
  testkit::Capture_Sink sink;
  // The two extra bits must survive when the light map bit is cleared.
  w.flag = CUDA_FLAG_LIGHT_MAP | CUDA_FLAG_SELECT_COLOR | CUDA_FLAG_VR;
  auto stand_in = Cuda_Stage_Set(Cuda_Stage::Light, {"Cuda_Update_Light", Record_Light, nullptr, nullptr});
  (void)Stage_Run(Cuda_Stage::Volume, CUDA_UPDATE_VOXEL);
  (void)Cuda_Stage_Set(Cuda_Stage::Light, stand_in);
  const std::vector<std::uint32_t> before = Colours();
  std::size_t free_bytes = 0, total = 0;
  ASSERT_EQ(cudaMemGetInfo(&free_bytes, &total), cudaSuccess);
  // Of the 9 bytes per work voxel, 1 is for the sample count, 4 for the depth sum and 4 for the
  // diffusion word.
  const std::size_t need = 9 * 1000 + 6 * std::size_t(voxel_nb) + 10240;
  // total - free_bytes is what is in use now, so this total leaves need - 1 bytes free, one too
  // few.
  Device_Memory_Total_Set(total - free_bytes + need - 1);
  const std::uint32_t flags_before = w.flag;
  (void)Stage_Run(Cuda_Stage::Light, CUDA_UPDATE_LIGHT);
  EXPECT_EQ(w.flag, flags_before & ~CUDA_FLAG_LIGHT_MAP);
  EXPECT_TRUE(sink.contains(11, "Not enough free GPU memory: Disabling Light Map shading"));
  Flag_Trace = trace;
  EXPECT_EQ(Colours(), before) << "the list colours are not touched";
  // Exactly enough: the light map runs.
  Device_Memory_Total_Set(total - free_bytes + need);
  // The failed run cleared the bit, so it must be set again before the stage will try.
  w.flag |= CUDA_FLAG_LIGHT_MAP;
  (void)Stage_Run(Cuda_Stage::Light, CUDA_UPDATE_LIGHT);
  EXPECT_NE(w.flag & CUDA_FLAG_LIGHT_MAP, 0u);
  EXPECT_NE(w.flag & CUDA_FLAG_VBO_COLOR, 0u);
}

TEST_F(Light_Map, EmptyListTouchesNothing) {
  voxel_nb = 0;
  w.flag = CUDA_FLAG_LIGHT_MAP;
  Dispatch_Word word = CUDA_UPDATE_LIGHT;
  // The stage's entry is called directly. With no voxels it returns 0 and does not raise the
  // colour bit either.
  EXPECT_EQ(Cuda_Stage_Get(Cuda_Stage::Light).main(&word), 0.0f);
  EXPECT_EQ(w.flag, CUDA_FLAG_LIGHT_MAP);
}

}  // namespace
