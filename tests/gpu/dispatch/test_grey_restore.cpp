// The sculpt brush's grey levels against the save copy it restores from:
// the copy is made by the first grey-level stroke, not when it is taken
// (at a load), and holds the grey levels as they were taken: after a
// label stroke, a grey stroke, a restore, and after the copy is taken again
// from edited grey levels (a reload).
#include <gtest/gtest.h>

#include <vector>

#include "core/gpu_volume/cuda_db.h"
#include "gpu/dispatch/edit_brush.h"
#include "gpu/dispatch/update_dispatch.h"
#include "tests/gpu/dispatch/surface_vars.h"
#include "tests/gpu/dispatch/work_world.h"

namespace {

using gputest::Gpu_World;

constexpr int Grey_Restore_N = 16;
constexpr std::size_t Grey_Restore_Voxels = std::size_t(Grey_Restore_N) * Grey_Restore_N * Grey_Restore_N;

class Grey_Restore : public ::testing::Test, protected pipetest::Work_World, protected pipetest::Surface_Vars {
 protected:
  Grey_Restore() {
    Add_Surface_Vars(w.vars);
    w.vars.Add("$CUDA_EDIT_RADIUS", &brush_radius);
    w.vars.Add("$CUDA_EDIT_PRESSURE", &pressure);
    w.vars.Add("$CUDA_EDIT_SPEED", &speed);
    std::vector<float> grey(Grey_Restore_Voxels);
    for (std::size_t i = 0; i < grey.size(); ++i) grey[i] = 100.0f + float(i % 7);
    w.Car_Volume(Grey_Restore_N, Grey_Restore_N, Grey_Restore_N, grey,
                 std::vector<std::uint8_t>(Grey_Restore_Voxels, 0x01));
    // Cubic voxels, as the reslice makes them: the brush is a ball.
    for (float& inc : w.car_inc) inc = 1.0f;
    w.Use_Group();
    flt_gli = nullptr;
    threshold = 50.0f;
    wrk_min = 0.0f;
    wrk_max = 1000.0f;
  }
  ~Grey_Restore() override {
    for (Cuda_Stage s : {Cuda_Stage::Shell, Cuda_Stage::ROI, Cuda_Stage::Filter}) (void)Cuda_Stage_Get(s).free();
  }

  // One stroke of `mode` at the volume's middle, as the sculpt mode runs it.
  void Grey_Restore_Stroke(std::uint16_t mode) {
    const int c = Grey_Restore_N / 2;
    const Edit_Hit hit{2, w.wrk_org[0] + float(c) * w.wrk_inc[0], w.wrk_org[1] + float(c) * w.wrk_inc[1],
                       w.wrk_org[2] + float(c) * w.wrk_inc[2]};
    ASSERT_EQ(Cuda_Edit_Mark_Set(hit), 1);
    ASSERT_EQ(Cuda_Edit_Sculpt(hit, mode), 1);
    ASSERT_EQ(Cuda_Edit_Mark_Del(), 1);
  }
  std::vector<float> Greys() const { return Gpu_World::Device_Read(w.car_gli, Grey_Restore_Voxels); }
  std::vector<float> Saved() const { return Gpu_World::Device_Read(w.car_sav, Grey_Restore_Voxels); }

  float brush_radius = 3.0f;
  float pressure = 1.0f;
  float speed = 1.0f;
};

TEST_F(Grey_Restore, TheSaveCopyIsMadeByTheFirstGreyStrokeAndHoldsTheGreysAsTaken) {
  ASSERT_EQ(Fct_Cuda_Dispatch(DISPATCH_NEW_DATA & ~(CUDA_UPDATE_LOAD | CUDA_UPDATE_THRESHOLD)), 1);
  const std::vector<float> loaded = Greys();
  ASSERT_EQ(Cuda_Car_2_Sav(0), 1);  // as the load takes it
  EXPECT_EQ(w.car_sav, nullptr);

  Grey_Restore_Stroke(EDIT_MODE_REMOVE | EDIT_MODE_LEFT);
  EXPECT_EQ(w.car_sav, nullptr) << "a label stroke needs no save copy";

  Grey_Restore_Stroke(EDIT_MODE_GREY_UP | EDIT_MODE_LEFT);
  const std::vector<float> raised = Greys();
  ASSERT_NE(raised, loaded);
  ASSERT_NE(w.car_sav, nullptr);
  EXPECT_EQ(Saved(), loaded) << "made before the stroke changed the grey levels";

  Grey_Restore_Stroke(EDIT_MODE_GREY_DOWN | EDIT_MODE_RIGHT);
  EXPECT_EQ(Greys(), loaded) << "the restore brings back the grey levels as loaded";

  // The raised grey levels reloaded: they are the copy now.
  Grey_Restore_Stroke(EDIT_MODE_GREY_UP | EDIT_MODE_LEFT);
  ASSERT_EQ(Greys(), raised);
  ASSERT_EQ(Cuda_Car_2_Sav(0), 1);
  EXPECT_EQ(w.car_sav, nullptr);
  Grey_Restore_Stroke(EDIT_MODE_GREY_DOWN | EDIT_MODE_LEFT);
  ASSERT_NE(Greys(), raised);
  ASSERT_NE(w.car_sav, nullptr);
  EXPECT_EQ(Saved(), raised);
  Grey_Restore_Stroke(EDIT_MODE_GREY_UP | EDIT_MODE_RIGHT);
  EXPECT_EQ(Greys(), raised);
}

}  // namespace
