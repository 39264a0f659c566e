// The voxel list stage on the CPU device against a plain serial reference:
// the view order codes, the list's contents and order under each criterion
// and clip mode, the opacity bytes, an empty list, and what a change of
// work size asks of the later stages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "gpu/dispatch/kernels/volume_launch.h"
#include "gpu/dispatch/update_dispatch.h"
#include "gpu/dispatch/update_volume.h"
#include "tests/gpu/dispatch/voxel_world.h"

namespace {

using gputest::Gpu_World;

constexpr std::uint32_t kVbo = CUDA_FLAG_VBO_VERTEX | CUDA_FLAG_VBO_NORMAL | CUDA_FLAG_VBO_COLOR;

int Trunc_Sat(float f) {
  if (std::isnan(f)) return 0;
  if (f >= 2147483648.0f) return 2147483647;
  if (f <= -2147483648.0f) return -2147483647 - 1;
  return int(f);
}
int Ramp(long long t) { return t < 1 ? 0 : (t > 254 ? 255 : int(t)); }

// Everything the stage reads, on the host.
struct Scene {
  int rx, ry, rz;
  std::vector<float> grey;
  std::vector<std::uint8_t> tags;
  std::vector<std::uint16_t> amp;
  std::vector<std::int16_t> dir;
  float planes[5][4];
};

// The flag byte and the opacity of every work voxel, criterion by criterion
// as written, and the list in view order by nested loops.
struct Serial_List {
  std::vector<std::uint8_t> flags, opacity;
  std::vector<std::uint32_t> ids;
  int cut_grey = 0;
};

Serial_List Serial(const Scene& s, const pipetest::Voxel_World& o) {
  const std::size_t n = std::size_t(s.rx) * s.ry * s.rz;
  Serial_List out{std::vector<std::uint8_t>(n, 0), std::vector<std::uint8_t>(n, 0), {}, 0};
  const float c = std::sqrt(s.planes[0][0] * s.planes[0][0] + s.planes[0][1] * s.planes[0][1] +
                            s.planes[0][2] * s.planes[0][2]);
  int corners = 0;
  for (int i = 0; i < 8; ++i) {
    const float x = (i & 1) ? s.rx : 0, y = (i & 2) ? s.ry : 0, z = (i & 4) ? s.rz : 0;
    const float* p = s.planes[0];
    corners += p[0] * x + p[1] * y + p[2] * z + p[3] > -2.0f * c;
  }
  const bool clipping = o.clip_flag != 0 && corners > 0;
  out.cut_grey = clipping && o.clip_flag >= 2;
  const float gli_thr = float(double(o.wrk_max - o.wrk_min) * o.gli_val * 0.01 + double(o.wrk_min - 1.0f));
  const float grd_thr = float((int(o.grd_max) - int(o.grd_min)) * double(o.grd_val) * 0.01 + o.grd_min);
  const float bck_thr = float(-std::sin(double(o.bck_val) * 0.0174532924));
  for (int z = 0; z < s.rz; ++z)
    for (int y = 0; y < s.ry; ++y)
      for (int x = 0; x < s.rx; ++x) {
        const std::size_t i = (std::size_t(z) * s.ry + y) * s.rx + x;
        std::uint8_t e = 0;
        if (clipping) {
          float v[5];
          int out_count = 0, out_plane = -1;
          for (int k = 0; k < 5; ++k) {
            const float* p = s.planes[k];
            v[k] = p[0] * float(x) + p[1] * float(y) + p[2] * float(z) + p[3];
            if (!(v[k] > 0.0f)) ++out_count, out_plane = k;
          }
          if (out_count == 0) e |= 0x20;
          if (out_count == 1 && v[out_plane] > -1.5f * c) e |= 0x40;
        }
        if (s.tags[i] & 0x50) e |= 0x02;
        const int g = Trunc_Sat(s.grey[i]);
        if (o.gli_flag && (g == 2147483647 || float(g) < gli_thr)) e |= 0x04;
        if (o.grd_flag && float(s.amp[i]) < grd_thr) e |= 0x08;
        if (o.bck_flag) {
          const std::int16_t* d = &s.dir[3 * i];
          const float dot = float(d[0]) / 32000.0f * o.view[0] + float(d[1]) / 32000.0f * o.view[1] +
                            float(d[2]) / 32000.0f * o.view[2];
          if (s.amp[i] == 0 || dot < bck_thr) e |= 0x10;
        }
        out.flags[i] = e;
        int t = 0;
        if (!(e & 0x22)) {
          if (o.view_gli) t = Ramp(Trunc_Sat((s.grey[i] - o.threshold) * o.slope * 255.0f));
          if (o.view_grd) t = Ramp((long long)Trunc_Sat(float(s.amp[i]) * (5.0f * o.opacity)) + t);
        }
        out.opacity[i] = std::uint8_t(t);
      }
  std::uint8_t mask = 0x02;
  if (o.gli_flag) mask |= 0x04;
  if (o.grd_flag) mask |= 0x08;
  if (o.bck_flag) mask |= 0x10;
  if (o.clip_flag) mask |= 0x20;
  if (o.clip_flag == 3) mask |= 0x40;
  // The view order: the largest view component's axis slowest, each axis
  // running towards the viewer.
  const std::uint8_t code = Voxel_View_Code(o.view[0], o.view[1], o.view[2]);
  static const int orders[6][3] = {{2, 1, 0}, {2, 0, 1}, {1, 2, 0}, {1, 0, 2}, {0, 2, 1}, {0, 1, 2}};
  const int* ord = orders[(code & 0x0F) - 1];
  const int res[3] = {s.rx, s.ry, s.rz};
  int c3[3];
  for (int a = 0; a < res[ord[0]]; ++a)
    for (int b = 0; b < res[ord[1]]; ++b)
      for (int f = 0; f < res[ord[2]]; ++f) {
        c3[ord[0]] = a, c3[ord[1]] = b, c3[ord[2]] = f;
        for (int k = 0; k < 3; ++k)
          if (code & (0x10 << k)) c3[k] = res[k] - 1 - c3[k];
        const std::uint32_t v = std::uint32_t(c3[0] + s.rx * (c3[1] + s.ry * c3[2]));
        std::uint8_t e = out.flags[v];
        if (e & 0x40) e &= ~0x10;
        e &= mask;
        if (e & 0x40) e &= 0x20;
        if (e == 0) out.ids.push_back(v);
      }
  return out;
}

class Voxel_List : public ::testing::Test, protected pipetest::Voxel_World {
 protected:
  void Load(const Scene& s) {
    w.Wrk_Volume(std::uint16_t(s.rx), std::uint16_t(s.ry), std::uint16_t(s.rz), s.grey, s.tags);
    Gradients(s.amp, s.dir);
    for (int k = 0; k < 5; ++k) Plane(k, s.planes[k][0], s.planes[k][1], s.planes[k][2], s.planes[k][3]);
  }
  // Runs the stage with every criterion requested; checks against the reference.
  void Check(const Scene& s, const char* why) {
    reject = 0x3E;
    calls.clear();
    (void)Stage_Run(Cuda_Stage::Volume, CUDA_UPDATE_VOXEL);
    const Serial_List ref = Serial(s, *this);
    const std::size_t n = ref.flags.size();
    ASSERT_EQ(voxel_nb, ref.ids.size()) << why;
    EXPECT_EQ(Ids(), ref.ids) << why;
    std::vector<std::uint8_t> flags;
    for (std::uint32_t v : ref.ids) flags.push_back(ref.flags[v]);
    EXPECT_EQ(List_Flags(), flags) << why;
    EXPECT_EQ(Gpu_World::Device_Read(Cuda_Volume_Opacity(), n), ref.opacity) << why;
    EXPECT_EQ(Cuda_Volume_Cut_Grey(), ref.cut_grey) << why;
    EXPECT_EQ(reject & 0x3F, 0) << why;
  }
};

// A random scene: grey levels with the missing-value mark, labels with the
// delete and outside bits, gradients of all directions, amplitude 0 among them.
Scene Random_Scene(int rx, int ry, int rz, unsigned seed) {
  Scene s{rx, ry, rz, {}, {}, {}, {}, {}};
  const std::size_t n = std::size_t(rx) * ry * rz;
  std::mt19937 rng(seed);
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned r = rng();
    s.grey.push_back(r % 23 == 0 ? 2147483648.0f : float(int(rng() % 300) - 50) + 0.25f);
    s.tags.push_back(r % 11 == 0 ? 0x10 : (r % 13 == 0 ? 0x40 : 0x01));
    s.amp.push_back(r % 7 == 0 ? 0 : std::uint16_t(rng() % 400));
    for (int k = 0; k < 3; ++k) s.dir.push_back(std::int16_t(int(rng() % 64001) - 32000));
  }
  // A slab: z above 1.5 and below rz - 2.5, x and y within one voxel of the faces.
  const float planes[5][4] = {{0, 0, 1, -1.5f},
                              {1, 0, 0, -1.0f},
                              {-1, 0, 0, float(rx) - 2.0f},
                              {0, 1, 0, -1.0f},
                              {0, -1, 0, float(ry) - 2.0f}};
  std::memcpy(s.planes, planes, sizeof planes);
  return s;
}

TEST_F(Voxel_List, ViewOrderCodes) {
  struct Case {
    float v[3];
    std::uint8_t code;
    const char* why;
  };
  const Case cases[] = {
      {{0, 0, -1}, 0x42, "z slowest, from the last slice; then x, then y fastest"},
      {{1, 2, 3}, 0x01, "z, y, x"},
      {{1, 1, 1}, 0x02, "ties: z slowest, x before y"},
      {{1, 3, 1}, 0x04, "y slowest; x and z tie, x before z"},
      {{1, 3, 2}, 0x03, "y, z, x"},
      {{-3, 1, 2}, 0x15, "x slowest, flipped; then z"},
      {{3, -2, 1}, 0x26, "x, y flipped, z"},
      {{0, 0, 0}, 0x02, "a zero view counts as positive"},
  };
  for (const Case& c : cases) EXPECT_EQ(Voxel_View_Code(c.v[0], c.v[1], c.v[2]), c.code) << c.why;
}

// Criteria off and clip mode 0: exactly the voxels whose label has neither
// 0x10 nor 0x40, in view order, for views of every order and sign.
TEST_F(Voxel_List, LabelsOnlyInViewOrder) {
  Scene s = Random_Scene(5, 4, 3, 7);
  Load(s);
  const float views[][3] = {{0, 0, -1}, {1, 2, 3}, {1, 1, 1}, {-0.2f, -0.9f, 0.3f},
                            {0.5f, 0.2f, -0.7f}, {-0.9f, 0.1f, -0.3f}, {0.8f, -0.1f, 0.4f}};
  gli_flag = grd_flag = bck_flag = clip_flag = 0;
  for (const auto& v : views) {
    view[0] = v[0], view[1] = v[1], view[2] = v[2];
    Check(s, "labels only");
    for (std::uint32_t id : Ids()) EXPECT_FALSE(s.tags[id] & 0x50) << "voxel " << id;
  }
  // The view (0, 0, -1) lists the last z slice first, y fastest.
  view[0] = 0, view[1] = 0, view[2] = -1;
  Check(s, "from the back");
  std::vector<std::uint32_t> ids = Ids();
  ASSERT_GE(ids.size(), 2u);
  EXPECT_EQ(ids[0] / (5 * 4), 2u);
}

TEST_F(Voxel_List, EachCriterionAndClipModeAgainstTheReference) {
  Scene s = Random_Scene(9, 7, 8, 11);
  Load(s);
  wrk_min = -50.0f, wrk_max = 250.0f, grd_min = 0, grd_max = 399;
  threshold = 20.0f;
  view[0] = 0.3f, view[1] = -0.5f, view[2] = 0.81f;
  struct Case {
    std::uint8_t gli, grd, bck, clip;
    const char* why;
  };
  const Case cases[] = {
      {1, 0, 0, 0, "grey level"},  {0, 1, 0, 0, "gradient"},        {0, 0, 1, 0, "back face"},
      {0, 0, 0, 1, "clip mode 1"}, {1, 1, 1, 2, "all, clip mode 2"}, {1, 1, 1, 3, "all, clip mode 3"},
  };
  for (const Case& c : cases) {
    gli_flag = c.gli, grd_flag = c.grd, bck_flag = c.bck, clip_flag = c.clip;
    gli_val = 30.0f, grd_val = 25.0f, bck_val = 20.0f;
    view_gli = 1, view_grd = 1, slope = 0.1f, opacity = 0.05f;
    Check(s, c.why);
  }
}

// With clip mode 3 a cut-face voxel rejected by the grey level is listed;
// with mode 2 it is not. A cut-face voxel escapes the back-face criterion.
TEST_F(Voxel_List, CutFaceVoxelsUnderModesTwoAndThree) {
  Scene s{6, 6, 6, std::vector<float>(216, 100.0f), std::vector<std::uint8_t>(216, 1),
          std::vector<std::uint16_t>(216, 0), std::vector<std::int16_t>(648, 0), {}};
  // Plane z0: z > 2.5 is inside; the others hold everything.
  const float planes[5][4] = {{0, 0, 1, -2.5f}, {1, 0, 0, 100}, {1, 0, 0, 100}, {0, 1, 0, 100}, {0, 1, 0, 100}};
  std::memcpy(s.planes, planes, sizeof planes);
  const std::size_t cut = (2 * 6 + 3) * 6 + 3;  // z = 2: v = -0.5, within 1.5
  s.grey[cut] = -1000.0f;
  Load(s);
  wrk_min = 0.0f, wrk_max = 200.0f;
  gli_flag = 1, bck_flag = 1, grd_flag = 0;
  for (std::uint8_t mode : {2, 3}) {
    clip_flag = mode;
    Check(s, mode == 2 ? "mode 2" : "mode 3");
    const std::vector<std::uint32_t> ids = Ids();
    const bool listed = std::find(ids.begin(), ids.end(), cut) != ids.end();
    EXPECT_EQ(listed, mode == 3) << "mode " << int(mode);
    // Amplitude 0 everywhere: only cut-face voxels pass the back-face test.
    for (std::uint32_t id : ids) EXPECT_EQ(id / 36, 2u) << "voxel " << id;
    EXPECT_EQ(ids.size(), mode == 3 ? 36u : 35u);
  }
  // A front plane that leaves every corner at or below -2C clears the clip bits.
  s.planes[0][3] = -100.0f;
  Load(s);
  clip_flag = 1, bck_flag = 0, gli_flag = 0;
  Check(s, "front plane past the volume");
  EXPECT_EQ(voxel_nb, 216u);
  EXPECT_FLOAT_EQ(clip_dir[0].z, 1.0f);
}

TEST_F(Voxel_List, EmptyListSkipsTheColoursAndStillRaisesTheBuffers) {
  Scene s = Random_Scene(4, 4, 4, 3);
  Load(s);
  gli_flag = 0, grd_flag = 0, bck_flag = 0, clip_flag = 0;
  Check(s, "full");
  ASSERT_GT(voxel_nb, 0u);
  EXPECT_EQ(calls, std::vector<char>{'S'});
  EXPECT_EQ(w.flag & (kVbo | CUDA_FLAG_NEW_VOXELS | CUDA_FLAG_LISTS_BUSY), kVbo);
  // Light-map shading on: the light map stage colours the list.
  w.flag = CUDA_FLAG_LIGHT_MAP | CUDA_FLAG_LOADING;
  Check(s, "light map");
  EXPECT_EQ(calls, std::vector<char>{'L'});
  EXPECT_EQ(w.flag, CUDA_FLAG_LIGHT_MAP | kVbo);
  // Everything rejected.
  w.flag = 0;
  std::vector<std::uint8_t> deleted(64, 0x10);
  s.tags = deleted;
  Load(s);
  Check(s, "all deleted");
  EXPECT_EQ(voxel_nb, 0u);
  EXPECT_EQ(voxel_id, nullptr);
  EXPECT_EQ(voxel_col, nullptr);
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(w.flag, kVbo);
}

TEST_F(Voxel_List, WorkSizeChangeRequestsEveryCriterionAndTheLightMap) {
  Scene s = Random_Scene(4, 3, 2, 5);
  Load(s);
  reject = 0x40;
  Dispatch_Word word = CUDA_UPDATE_VOXEL;
  (void)Cuda_Stage_Get(Cuda_Stage::Volume).main(&word);
  EXPECT_EQ(word, CUDA_UPDATE_VOXEL | CUDA_UPDATE_LIGHT) << "asked even while light-map shading is off";
  EXPECT_EQ(reject, 0xC0) << "0x80 is left to its owner";
  // Same size again: nothing more asked; unrequested criteria keep their bits.
  gli_flag = 1;
  wrk_min = 1000.0f, wrk_max = 2000.0f;
  word = CUDA_UPDATE_VOXEL;
  reject = 0;
  const std::uint32_t before = voxel_nb;
  (void)Cuda_Stage_Get(Cuda_Stage::Volume).main(&word);
  EXPECT_EQ(word, CUDA_UPDATE_VOXEL);
  EXPECT_EQ(voxel_nb, before) << "the grey-level bits were not recomputed";
}

TEST_F(Voxel_List, NothingWithAnEmptyWorkVolume) {
  Scene s = Random_Scene(4, 3, 2, 5);
  Load(s);
  w.wrk_res[1] = 0;
  Dispatch_Word word = CUDA_UPDATE_VOXEL;
  EXPECT_EQ(Cuda_Stage_Get(Cuda_Stage::Volume).main(&word), 0.0f);
  EXPECT_EQ(word, CUDA_UPDATE_VOXEL);
  EXPECT_EQ(w.flag, 0u);
  EXPECT_EQ(Cuda_Volume_Opacity(), nullptr);
}

}  // namespace
