// The rotation's resampling of the GPU volume: quarter turns and the
// identity move voxels without touching their values, the trim keeps only
// what the turn left inside, the voxel budget shrinks each axis by the cube
// root of the excess, and every refusal leaves the old volume as it was and
// is shown with the GPU lock left (the message box waits for the user).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "gpu/access/access_lock.h"
#include "gpu/dispatch/edit_rotate.h"
#include "platform/device/device_config.h"
#include "support/utilcore/matrix4x4.h"
#include "tests/core/gpu_volume/gpu_world.h"
#include "tests/testkit/capture_sink.h"

namespace {

constexpr std::uint16_t Rotate_NX = 200, Rotate_NY = 100, Rotate_NZ = 50;

std::size_t At(std::uint16_t nx, std::uint16_t ny, int x, int y, int z) {
  return (std::size_t(z) * ny + y) * nx + x;
}

int g_popups = 0;
std::string g_popup_text;
bool g_popup_locked = false;
int Count_Popup(const char*, const char* caption, const char* text, short, short) {
  ++g_popups;
  g_popup_text = std::string(caption) + "|" + text;
  g_popup_locked = Access_Cuda_Owned() != 0;
  return 0;
}

class Rotate : public ::testing::Test {
 protected:
  Rotate() {
    w.vars.Add("$ROTATE_FLT_MATRIX", &turn_pt);
    w.vars.Add("$ROTATE_FLT_INVERT", &back_pt);
    w.vars.Add("$RESLICE_VOXEL_CUDA", &budget);
    w.car_inc[0] = w.car_inc[1] = w.car_inc[2] = 1.0f;
    g_popups = 0;
    (void)Rotate_Message_Set(Count_Popup);
  }
  ~Rotate() override { (void)Rotate_Message_Set(nullptr); }

  // Grey levels unique per voxel; labels from the position, none 64.
  void Fill(std::uint16_t nx, std::uint16_t ny, std::uint16_t nz) {
    grey.assign(std::size_t(nx) * ny * nz, 0.0f);
    tags.assign(grey.size(), 0);
    for (int z = 0; z < nz; ++z)
      for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x) {
          const std::size_t i = At(nx, ny, x, y, z);
          grey[i] = float(i) * 0.25f;
          tags[i] = std::uint8_t((x * 3 + y * 5 + z * 7) % 63 + 1);
        }
    w.Car_Volume(nx, ny, nz, grey, tags);
  }
  void Turn(const Matrix_4x4& m) {
    m.to_float(turn);
    (!m).to_float(back);
  }
  std::vector<float> Grey_Now() const {
    return gputest::Gpu_World::Device_Read(w.car_gli, std::size_t(w.car_res[0]) * w.car_res[1] * w.car_res[2]);
  }
  std::vector<std::uint8_t> Tags_Now() const {
    return gputest::Gpu_World::Device_Read(w.car_tag, std::size_t(w.car_res[0]) * w.car_res[1] * w.car_res[2]);
  }

  gputest::Gpu_World w;
  float turn[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  float back[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  float* turn_pt = turn;
  float* back_pt = back;
  unsigned budget = 50000000;
  std::vector<float> grey;
  std::vector<std::uint8_t> tags;
};

TEST_F(Rotate, IdentityCopiesExactly) {
  Fill(Rotate_NX, Rotate_NY, Rotate_NZ);
  const float org[3] = {w.car_org[0], w.car_org[1], w.car_org[2]};
  ASSERT_EQ(Rotate_Cuda_Compute(), 1);
  EXPECT_EQ(w.car_res[0], Rotate_NX);
  EXPECT_EQ(w.car_res[1], Rotate_NY);
  EXPECT_EQ(w.car_res[2], Rotate_NZ);
  for (int a = 0; a < 3; ++a) {
    EXPECT_EQ(w.car_org[a], org[a]);
    EXPECT_EQ(w.roi_max[a], w.car_res[a]);
  }
  EXPECT_EQ(Grey_Now(), grey);
  EXPECT_EQ(Tags_Now(), tags);
}

TEST_F(Rotate, QuarterTurnsMoveVoxelsUnchanged) {
  // rot_z by a quarter turns a point (x, y) to (-y, x): the voxel at
  // (X, Y) of the 100 x 200 result was the voxel (Y, 99 - X).
  Fill(Rotate_NX, Rotate_NY, Rotate_NZ);
  Matrix_4x4 m;
  ASSERT_EQ(m.rot_z(1.5707964, COMBINE_POST), 1);
  Turn(m);
  testkit::Capture_Sink sink;
  ASSERT_EQ(Rotate_Cuda_Compute(), 1);
  ASSERT_EQ(w.car_res[0], Rotate_NY);
  ASSERT_EQ(w.car_res[1], Rotate_NX);
  ASSERT_EQ(w.car_res[2], Rotate_NZ);
  // Same centre, 100 x 200 mm (unit voxels): origin (1 + 50, 2 - 50, 3).
  EXPECT_FLOAT_EQ(w.car_org[0], 51.0f);
  EXPECT_FLOAT_EQ(w.car_org[1], -48.0f);
  EXPECT_FLOAT_EQ(w.car_org[2], 3.0f);
  const std::vector<float> g = Grey_Now();
  const std::vector<std::uint8_t> t = Tags_Now();
  int wrong = 0;
  for (int z = 0; z < Rotate_NZ; ++z)
    for (int y = 0; y < Rotate_NX; ++y)
      for (int x = 0; x < Rotate_NY; ++x) {
        const std::size_t from = At(Rotate_NX, Rotate_NY, y, Rotate_NY - 1 - x, z), to = At(Rotate_NY, Rotate_NX, x, y, z);
        wrong += g[to] != grey[from] || t[to] != tags[from];
      }
  EXPECT_EQ(wrong, 0);
  EXPECT_TRUE(sink.contains(Level_Report, "Rotation: from \x01" "200\x02x\x01" "100\x02x\x01" "50\x02 voxels"));
  EXPECT_TRUE(sink.contains(Level_Report, "Rotation: to    \x01" "100\x02x\x01" "200\x02x\x01" "50\x02 voxels"));

  // Three more quarter turns bring the volume back bit for bit.
  for (int i = 0; i < 3; ++i) ASSERT_EQ(Rotate_Cuda_Compute(), 1);
  EXPECT_EQ(w.car_res[0], Rotate_NX);
  EXPECT_EQ(Grey_Now(), grey);
  EXPECT_EQ(Tags_Now(), tags);
}

TEST_F(Rotate, EmptyMarginsAreTrimmed) {
  // A 45 degree turn of a 20 x 20 x 4 volume leaves a 29 x 29 box whose
  // corners are outside; labels 64 in the data count as empty too, so a
  // volume labelled only in its four centre columns keeps little more.
  Fill(20, 20, 4);
  for (int z = 0; z < 4; ++z)
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 20; ++x)
        if (x < 9 || x > 10 || y < 9 || y > 10) tags[At(20, 20, x, y, z)] = 64;
  w.Car_Volume(20, 20, 4, grey, tags);
  Matrix_4x4 m;
  ASSERT_EQ(m.rot_z(0.78539819, COMBINE_POST), 1);
  Turn(m);
  ASSERT_EQ(Rotate_Cuda_Compute(), 1);
  EXPECT_EQ(w.car_res[2], 4);
  EXPECT_LE(w.car_res[0], 4);
  EXPECT_LE(w.car_res[1], 4);
  const std::vector<std::uint8_t> t = Tags_Now();
  int inside = 0;
  for (std::uint8_t v : t) inside += v != 64;
  EXPECT_GE(inside, 4);
}

TEST_F(Rotate, VoxelBudgetShrinksEachAxisByTheCubeRoot) {
  // Twice the budget (2 GiB device): each axis gives up 2^(1/3), so the
  // volume holds about half its voxels, not an eighth.
  Fill(64, 64, 64);
  budget = 64 * 64 * 64 / 2 / 2;
  testkit::Capture_Sink sink;
  ASSERT_EQ(Rotate_Cuda_Compute(), 1);
  const double kept = double(w.car_res[0]) * w.car_res[1] * w.car_res[2];
  EXPECT_EQ(w.car_res[0], 50);  // floor(64 * 0.7937)
  EXPECT_EQ(w.car_res[1], 50);
  EXPECT_EQ(w.car_res[2], 50);
  EXPECT_LE(kept, 64.0 * 64 * 64 / 2);
  EXPECT_NEAR(w.car_inc[0], 1.2599f, 1e-3);
  // The capped volume keeps the centre of the old one.
  EXPECT_NEAR(w.car_org[0] + 0.5 * w.car_res[0] * w.car_inc[0], 1.0 + 32.0, 1e-3);
  EXPECT_TRUE(sink.contains(Level_Report, "We had to increase the voxel size"));
  EXPECT_TRUE(sink.contains(Level_Report, "\t\t from: \x01" "1.000"));
  EXPECT_TRUE(sink.contains(Level_Report, "\t\t to:    \x01" "1.260"));
  EXPECT_TRUE(sink.contains(Level_Report, "To prevent a GPU memory overflow."));
}

// Each refusal: the step answers 0 and the group keeps its buffers, size,
// origin and voxels.
struct Refusal {
  const char* name;
  std::uint16_t n[3];
  double angle;
  bool all_outside;
  std::size_t device_bytes;
  const char* warning;
};

class Rotate_Refusal : public Rotate, public ::testing::WithParamInterface<Refusal> {};

TEST_P(Rotate_Refusal, LeavesThePreviousVolumeWhole) {
  const Refusal& c = GetParam();
  Fill(c.n[0], c.n[1], c.n[2]);
  if (c.all_outside) {
    tags.assign(tags.size(), 64);
    w.Car_Volume(c.n[0], c.n[1], c.n[2], grey, tags);
  }
  if (c.device_bytes != 0) Device_Memory_Total_Set(c.device_bytes);
  Matrix_4x4 m;
  ASSERT_EQ(m.rot_z(c.angle, COMBINE_POST), 1);
  Turn(m);
  float* const gli = w.car_gli;
  std::uint8_t* const tag = w.car_tag;
  const float org[3] = {w.car_org[0], w.car_org[1], w.car_org[2]};
  testkit::Capture_Sink sink;
  EXPECT_EQ(Rotate_Cuda_Compute(), 0);
  EXPECT_EQ(w.car_gli, gli);
  EXPECT_EQ(w.car_tag, tag);
  for (int a = 0; a < 3; ++a) {
    EXPECT_EQ(w.car_res[a], c.n[a]);
    EXPECT_EQ(w.car_org[a], org[a]);
  }
  EXPECT_EQ(Grey_Now(), grey);
  EXPECT_EQ(Tags_Now(), tags);
  EXPECT_TRUE(sink.contains(Level_Warning, c.warning)) << c.name;
  EXPECT_EQ(g_popups, c.device_bytes != 0 ? 1 : 0);
  if (c.device_bytes != 0) {
    EXPECT_NE(g_popup_text.find("Not enough GPU memory|The rotation need"), std::string::npos);
    EXPECT_FALSE(g_popup_locked);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Rotate_Refusal,
    ::testing::Values(Refusal{"AllOutside", {20, 20, 4}, 0.3, true, 0, "No voxel of the volume is left inside"},
                      Refusal{"TooWide", {1000, 1000, 1}, 0.78539819, false, 0, "at most \x01" "1024"},
                      Refusal{"ShortMemory", {200, 100, 50}, 0.0, false, std::size_t(4) << 20,
                              "Not enough GPU memory"}),
    [](const ::testing::TestParamInfo<Refusal>& i) { return std::string(i.param.name); });

TEST_F(Rotate, TheSavedGreyLevelsFollowTheTurnedVolume) {
  // The sculpt brush restores from the saved grey levels voxel for voxel: a
  // turn that grows the box must not leave the old, smaller copy behind. With
  // a group the copy is taken again from the turned volume; without one it
  // is dropped.
  for (const bool with_group : {true, false}) {
    Fill(40, 20, 10);
    gputest::Gpu_World::Device_Array(&w.car_sav, grey);
    if (with_group) w.Use_Group();
    Matrix_4x4 m;
    ASSERT_EQ(m.rot_z(0.78539819, COMBINE_POST), 1);
    Turn(m);
    ASSERT_EQ(Rotate_Cuda_Compute(), 1) << with_group;
    const std::size_t n = std::size_t(w.car_res[0]) * w.car_res[1] * w.car_res[2];
    ASSERT_GT(n, grey.size());
    if (with_group) {
      ASSERT_EQ(Cuda_Car_Sav_Make(), 1) << "a restore finds the copy";
      ASSERT_NE(w.car_sav, nullptr);
      EXPECT_EQ(gputest::Gpu_World::Device_Read(w.car_sav, n), Grey_Now());
    } else {
      EXPECT_EQ(w.car_sav, nullptr);
    }
    w.group = nullptr;
  }
}

TEST_F(Rotate, NothingToTurn) {
  // No volume at all, or one of no voxels: nothing is done.
  EXPECT_EQ(Rotate_Cuda_Compute(), 0);
  Fill(4, 4, 4);
  w.car_res[1] = 0;
  EXPECT_EQ(Rotate_Cuda_Compute(), 0);
  EXPECT_EQ(w.car_res[0], 4);
}

}  // namespace
