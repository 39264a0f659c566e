// The headset's rotation of the GPU volume on the CPU device: quarter turns
// swap the sizes and move voxels unchanged, what the turn brings in from
// outside is grey 0 and label 0x40 and its border planes go, every refusal
// changes nothing (and resets nothing), the voxel budget counts free memory
// and scales each axis by the ratio itself (where the rotate mode takes the
// cube root), and a turn resets what was laid out for the old grid.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/gpu_volume/cuda_db.h"
#include "core/model/undo_ring.h"
#include "gpu/dispatch/edit_rotate.h"
#include "platform/device/device_config.h"
#include "support/utilcore/matrix4x4.h"
#include "tests/core/gpu_volume/gpu_world.h"
#include "tests/testkit/capture_sink.h"
#include "vr/modes/sculpt/kernels/vr_rotate.h"

namespace {

constexpr double Vr_Rotate_Quarter = 1.5707963267948966;

int g_vr_rotate_popups = 0;
int Vr_Rotate_Popup(const char*, const char*, const char*, short, short) {
  ++g_vr_rotate_popups;
  return 0;
}

class Vr_Rotate : public ::testing::Test {
 protected:
  Vr_Rotate() {
    w.vars.Add("$RESLICE_VOXEL_CUDA", &budget);
    w.vars.Add("$VR_OVERLAY", &overlay);
    w.car_inc[0] = w.car_inc[1] = w.car_inc[2] = 1.0f;
    w.Use_Group();
    Undo_Create();
    (void)Undo_Resize();
    g_vr_rotate_popups = 0;
    (void)Rotate_Message_Set(Vr_Rotate_Popup);
  }
  ~Vr_Rotate() override {
    (void)Rotate_Message_Set(nullptr);
    (void)Undo_Reset();
  }

  static std::size_t Vr_Rotate_At(const std::uint16_t n[3], int x, int y, int z) {
    return (std::size_t(z) * n[1] + y) * n[0] + x;
  }
  // Grey levels unique per voxel, labels 1 to 63 (none 0x40).
  void Fill(std::uint16_t nx, std::uint16_t ny, std::uint16_t nz) {
    n[0] = nx, n[1] = ny, n[2] = nz;
    grey.assign(std::size_t(nx) * ny * nz, 0.0f);
    tags.assign(grey.size(), 0);
    for (std::size_t i = 0; i < grey.size(); ++i) {
      grey[i] = float(i) + 1.0f;
      tags[i] = std::uint8_t(i % 63 + 1);
    }
    w.Car_Volume(nx, ny, nz, grey, tags);
  }
  std::vector<float> Grey_Now() const {
    return gputest::Gpu_World::Device_Read(w.car_gli, std::size_t(w.car_res[0]) * w.car_res[1] * w.car_res[2]);
  }
  std::vector<std::uint8_t> Tags_Now() const {
    return gputest::Gpu_World::Device_Read(w.car_tag, std::size_t(w.car_res[0]) * w.car_res[1] * w.car_res[2]);
  }
  // Something in every place the turn must reset.
  void Dependants() {
    void* payload = std::malloc(4);
    if (Undo_Save_Command(9, payload, "%s", "before the turn") == 0) std::free(payload);
    const std::vector<std::uint16_t> size(n, n + 3);
    (void)gputest::Gpu_World::Set_Buffer(w.node, USER_CUDA_CAR_RES, size);
    (void)gputest::Gpu_World::Set_Buffer(w.node, USER_CUDA_WRK_RES, size);
    overlay = 0x03;
  }

  gputest::Gpu_World w;
  unsigned budget = 0xFFFFFFFFu;
  std::uint8_t overlay = 0;
  std::uint16_t n[3] = {};
  std::vector<float> grey;
  std::vector<std::uint8_t> tags;
};

TEST_F(Vr_Rotate, NoTurnCopiesAndStillResets) {
  Fill(12, 10, 6);
  Dependants();
  ASSERT_EQ(Undo_Undo_Enable(), 1);
  const Matrix_4x4 none;
  ASSERT_EQ(Rotate_Cuda_Compute(none), 1);
  for (int a = 0; a < 3; ++a) {
    EXPECT_EQ(w.car_res[a], n[a]);
    EXPECT_EQ(w.roi_max[a], n[a]);
  }
  EXPECT_EQ(Grey_Now(), grey);
  EXPECT_EQ(Tags_Now(), tags);
  EXPECT_EQ(Undo_Undo_Enable(), 0) << "the undo history is emptied";
  EXPECT_EQ(w.node->User_Get(USER_CUDA_CAR_RES), nullptr) << "the host copies are dropped";
  EXPECT_EQ(w.node->User_Get(USER_CUDA_WRK_RES), nullptr);
  ASSERT_EQ(Cuda_Car_Sav_Make(), 1) << "a restore finds the saved grey copy";
  ASSERT_NE(w.car_sav, nullptr);
  EXPECT_EQ(gputest::Gpu_World::Device_Read(w.car_sav, grey.size()), grey) << "the saved grey copy is new";
  EXPECT_EQ(overlay, 0x21) << "outside lines off and suppressed, the clip lines kept";
}

// Quarter turns: the sizes are permuted, nothing is cropped, and every
// voxel moves unchanged to where the turn takes it.
struct Vr_Rotate_Quarter_Case {
  const char* name;
  int axis;                 // 0 x, 1 y, 2 z
  int size_from[3];         // the new size's axes, from the old ones
};

class Vr_Rotate_Quarters : public Vr_Rotate, public ::testing::WithParamInterface<Vr_Rotate_Quarter_Case> {};

TEST_P(Vr_Rotate_Quarters, PermuteTheSizesAndMoveVoxelsWhole) {
  const Vr_Rotate_Quarter_Case& c = GetParam();
  Fill(14, 10, 6);
  Matrix_4x4 m;
  if (c.axis == 0) (void)m.rot_x(Vr_Rotate_Quarter, COMBINE_POST);
  if (c.axis == 1) (void)m.rot_y(Vr_Rotate_Quarter, COMBINE_POST);
  if (c.axis == 2) (void)m.rot_z(Vr_Rotate_Quarter, COMBINE_POST);
  ASSERT_EQ(Rotate_Cuda_Compute(m), 1);
  const std::uint16_t now[3] = {w.car_res[0], w.car_res[1], w.car_res[2]};
  for (int a = 0; a < 3; ++a) ASSERT_EQ(now[a], n[c.size_from[a]]) << c.name << " axis " << a;
  // The voxel the turn takes each old voxel to: (p - c_old) M + c_new, in
  // voxel centres.
  const std::vector<float> g = Grey_Now();
  const std::vector<std::uint8_t> t = Tags_Now();
  int wrong = 0;
  for (int z = 0; z < n[2]; ++z)
    for (int y = 0; y < n[1]; ++y)
      for (int x = 0; x < n[0]; ++x) {
        const double q[3] = {x + 0.5 - n[0] / 2.0, y + 0.5 - n[1] / 2.0, z + 0.5 - n[2] / 2.0};
        int to[3];
        for (int a = 0; a < 3; ++a)
          to[a] = int(std::floor(q[0] * m[0][a] + q[1] * m[1][a] + q[2] * m[2][a] + now[a] / 2.0));
        const std::size_t from = Vr_Rotate_At(n, x, y, z), there = Vr_Rotate_At(now, to[0], to[1], to[2]);
        wrong += g[there] != grey[from] || t[there] != tags[from];
      }
  EXPECT_EQ(wrong, 0) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Turns, Vr_Rotate_Quarters,
                         ::testing::Values(Vr_Rotate_Quarter_Case{"AboutZ", 2, {1, 0, 2}},
                                           Vr_Rotate_Quarter_Case{"AboutY", 1, {2, 1, 0}},
                                           Vr_Rotate_Quarter_Case{"AboutX", 0, {0, 2, 1}}),
                         [](const ::testing::TestParamInfo<Vr_Rotate_Quarter_Case>& i) {
                           return std::string(i.param.name);
                         });

TEST_F(Vr_Rotate, OutsideIsGreyZeroLabel40AndItsBorderPlanesGo) {
  // 45 degrees about z: the corners of the turned box come from outside.
  Fill(20, 20, 4);
  Matrix_4x4 m;
  ASSERT_EQ(m.rot_z(Vr_Rotate_Quarter / 2.0, COMBINE_POST), 1);
  ASSERT_EQ(Rotate_Cuda_Compute(m), 1);
  EXPECT_GE(w.car_res[0], 28);
  EXPECT_GE(w.car_res[1], 28);
  EXPECT_EQ(w.car_res[2], 4);
  const std::vector<float> g = Grey_Now();
  const std::vector<std::uint8_t> t = Tags_Now();
  EXPECT_EQ(g[0], 0.0f) << "a corner of the turned box";
  EXPECT_EQ(t[0], 0x40);
  // The turn keeps the area: about 400 voxels of each slice come from
  // inside.
  int inside = 0;
  for (std::uint8_t v : t) inside += v != 0x40;
  EXPECT_NEAR(inside, 4 * 400, 4 * 40);

  // Outer planes of 0x40 in the data go as well, on both sides: a
  // 16 x 12 x 4 volume with two such planes on each x side keeps 12 x 12
  // x 4, centred where it was.
  Fill(16, 12, 4);
  for (std::size_t i = 0; i < tags.size(); ++i) {
    const int x = int(i % 16);
    if (x < 2 || x > 13) tags[i] = 0x40;
  }
  w.Car_Volume(16, 12, 4, grey, tags);
  w.car_org[0] = 0.0f;
  ASSERT_EQ(Rotate_Cuda_Compute(Matrix_4x4()), 1);
  EXPECT_EQ(w.car_res[0], 12);
  EXPECT_EQ(w.car_res[1], 12);
  EXPECT_FLOAT_EQ(w.car_org[0], 2.0f);
  EXPECT_EQ(Grey_Now()[0], grey[2]);
}

// Each refusal answers 0 and leaves the volume, its geometry and everything
// the turn would reset as it was.
struct Vr_Rotate_Refusal_Case {
  const char* name;
  std::uint16_t n[3];
  bool all_outside;
  bool exact_memory;  // free memory exactly the 10 bytes a voxel needed
  bool too_wide;      // a turned row wider than a block of device threads
};

class Vr_Rotate_Refusals : public Vr_Rotate, public ::testing::WithParamInterface<Vr_Rotate_Refusal_Case> {};

TEST_P(Vr_Rotate_Refusals, ChangeNothing) {
  const Vr_Rotate_Refusal_Case& c = GetParam();
  Fill(c.n[0], c.n[1], c.n[2]);
  if (c.all_outside) {
    tags.assign(tags.size(), 0x40);
    w.Car_Volume(c.n[0], c.n[1], c.n[2], grey, tags);
  }
  Dependants();
  Matrix_4x4 m;
  if (c.too_wide) (void)m.rot_z(Vr_Rotate_Quarter / 2.0, COMBINE_POST);
  if (c.exact_memory) {
    std::size_t free_bytes = 0, total = 0;
    ASSERT_EQ(cudaMemGetInfo(&free_bytes, &total), cudaSuccess);
    Device_Memory_Total_Set(total - free_bytes + std::size_t(10) * grey.size());
  }
  float* const gli = w.car_gli;
  const float org[3] = {w.car_org[0], w.car_org[1], w.car_org[2]};
  testkit::Capture_Sink sink;
  EXPECT_EQ(Rotate_Cuda_Compute(m), 0) << c.name;
  EXPECT_EQ(w.car_gli, gli);
  for (int a = 0; a < 3; ++a) {
    EXPECT_EQ(w.car_res[a], c.n[a]);
    EXPECT_EQ(w.car_org[a], org[a]);
  }
  EXPECT_EQ(Grey_Now(), grey);
  EXPECT_EQ(Tags_Now(), tags);
  EXPECT_EQ(Undo_Undo_Enable(), 1) << "no reset after a refusal";
  EXPECT_NE(w.node->User_Get(USER_CUDA_CAR_RES), nullptr);
  EXPECT_EQ(overlay, 0x03);
  EXPECT_EQ(g_vr_rotate_popups, c.exact_memory ? 1 : 0);
  if (c.exact_memory) {
    EXPECT_TRUE(sink.contains(Level_Warning, "\xF1\x05Warning:\x02 Not enough GPU memory"));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Vr_Rotate_Refusals,
    ::testing::Values(Vr_Rotate_Refusal_Case{"AllOutside", {8, 8, 4}, true, false, false},
                      Vr_Rotate_Refusal_Case{"NeedEqualsFree", {8, 8, 8}, false, true, false},
                      Vr_Rotate_Refusal_Case{"WiderThanABlock", {1000, 1000, 1}, false, false, true}),
    [](const ::testing::TestParamInfo<Vr_Rotate_Refusal_Case>& i) { return std::string(i.param.name); });

TEST_F(Vr_Rotate, OneByteMoreThanTheNeedIsEnough) {
  Fill(8, 8, 8);
  std::size_t free_bytes = 0, total = 0;
  ASSERT_EQ(cudaMemGetInfo(&free_bytes, &total), cudaSuccess);
  Device_Memory_Total_Set(total - free_bytes + std::size_t(10) * grey.size() + 1);
  EXPECT_EQ(Rotate_Cuda_Compute(Matrix_4x4()), 1);
  EXPECT_EQ(g_vr_rotate_popups, 0);
}

TEST_F(Vr_Rotate, BudgetOfHalfTheVoxelsHalvesEachAxis) {
  // The same 64^3 volume and a limit of just over half its voxels: the
  // headset's rule scales each axis by the ratio (an eighth of the voxels
  // is kept), the rotate mode's by its cube root (about half is kept).
  Fill(64, 64, 64);
  const double half = double(grey.size()) / 2.0 * 1.01;
  std::size_t free_bytes = 0, total = 0;
  ASSERT_EQ(cudaMemGetInfo(&free_bytes, &total), cudaSuccess);
  // Free memory once the turned copy is made (5 bytes a voxel).
  const double free_then = double(free_bytes) - 5.0 * double(grey.size());
  budget = unsigned(std::ceil(half * 1073741824.0 / free_then));
  testkit::Capture_Sink sink;
  ASSERT_EQ(Rotate_Cuda_Compute(Matrix_4x4()), 1);
  for (int a = 0; a < 3; ++a) {
    EXPECT_EQ(w.car_res[a], 32);
    EXPECT_NEAR(w.car_inc[a], 2.0f, 0.03f);
  }
  EXPECT_TRUE(sink.contains(Level_Report, "We had to increase the voxel size"));
  // The centre stays: origin 1 + 64 / 2 - 32 * inc / 2.
  EXPECT_NEAR(w.car_org[0] + 16.0f * w.car_inc[0], 33.0f, 1e-3f);

  Fill(64, 64, 64);
  w.car_inc[0] = w.car_inc[1] = w.car_inc[2] = 1.0f;
  float turn[16], back[16];
  (void)Matrix_4x4().to_float(turn);
  (void)Matrix_4x4().to_float(back);
  budget = unsigned(std::ceil(half * 1073741824.0 / double(total)));
  ASSERT_EQ(Rotate_Cuda_Resample(turn, back, Rotate_Budget::Total_Cube_Root), 1);
  for (int a = 0; a < 3; ++a) EXPECT_EQ(w.car_res[a], 50) << "64 times the cube root of one half";
}

}  // namespace
