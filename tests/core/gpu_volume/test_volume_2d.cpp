// The GPU volume object and the voxel callbacks of GPU frames: addressing by
// orientation, the region of interest, the save copy, the shared label
// volume checked against the parent's own size, and the third matrix.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/gpu_volume/volume_2d.h"
#include "core/model/class_ids.h"
#include "core/model/frame_2d.h"
#include "core/model/undo_pixel.h"
#include "tests/core/gpu_volume/gpu_world.h"
#include "tests/testkit/capture_sink.h"

namespace {

using gputest::Bytes;
using gputest::Gpu_World;
using gputest::Ramp;

constexpr std::uint16_t NX = 6, NY = 5, NZ = 4;
constexpr std::size_t N = std::size_t{NX} * NY * NZ;

std::size_t Index(int x, int y, int z) { return (std::size_t(z) * NY + y) * NX + x; }

class Volume_2D : public ::testing::Test {
 protected:
  void SetUp() override {
    w.Use_Group();
    w.car_res[0] = NX, w.car_res[1] = NY, w.car_res[2] = NZ;
    Gpu_World::Set_Buffer(w.node, USER_CUDA_CAR_RES, std::vector<std::uint16_t>{NX, NY, NZ, NX, NY, NZ});
    tags = Gpu_World::Set_Buffer(w.node, USER_CUDA_CAR_TAG, Bytes(N));
    grey = Gpu_World::Set_Buffer(w.node, USER_CUDA_CAR_GLI, Ramp(N));
    w.loc_sav = static_cast<float*>(std::malloc(N * 4));
    for (std::size_t i = 0; i < N; ++i) w.loc_sav[i] = -float(i);
    volume = new Vorlan_2D_Volume(w.parent, 0);
    w.parent->Child_Add(volume);
    for (std::uint8_t o = 0; o < 3; ++o) {
      frames[o] = new Vorlan_2D_Frame(volume, nullptr, o, 0, NX, NY, NZ);
      volume->Child_Add(frames[o]);
    }
  }
  float Grey(int o, float x, float y, float z, bool saved = false) {
    Vector_4 p(x, y, z, 0.0f);
    return frames[o]->GLI_Get_Fct(frames[o], saved ? nullptr : record, &p);
  }
  std::uint8_t Label(int o, float x, float y, float z) {
    Vector_4 p(x, y, z, 0.0f);
    return frames[o]->TAG_Get_Fct(frames[o], nullptr, &p);
  }
  int Write(int o, float x, float y, float z, std::uint8_t label) {
    Vector_4 p(x, y, z, 0.0f);
    return frames[o]->TAG_Set_Fct(frames[o], nullptr, &p, label);
  }

  Gpu_World w;
  // Only its presence matters to the grey read; never read through.
  alignas(8) char record_bytes[8] = {};
  Kest_Image* record = reinterpret_cast<Kest_Image*>(record_bytes);
  std::uint8_t* tags = nullptr;
  float* grey = nullptr;
  Vorlan_2D_Volume* volume = nullptr;
  Vorlan_2D_Frame* frames[3] = {};
};

TEST_F(Volume_2D, IdentityAndNamesByDirection) {
  EXPECT_EQ(volume->Class_A_Get(), CLASS_2D_VOLUME);
  EXPECT_STREQ(volume->Title_Get(), "Cuda_Volume");
  EXPECT_STREQ(volume->Name_Get(), "dir X-Y");
  Vorlan_2D_Volume xz(nullptr, 1), zy(nullptr, 2);
  EXPECT_STREQ(xz.Name_Get(), "dir X-Z");
  EXPECT_STREQ(zy.Name_Get(), "dir Z-Y");
  EXPECT_EQ(xz.Parent_Get_Pt(), nullptr);
}

TEST_F(Volume_2D, PointsTruncateTowardZeroAndFollowTheOrientation) {
  EXPECT_EQ(Grey(0, -0.5f, 3.2f, 3.9f), float(Index(0, 3, 3)));
  EXPECT_EQ(Grey(1, 2.0f, 3.0f, 1.0f), float(Index(2, 1, 3)));  // (x, z, y)
  EXPECT_EQ(Grey(2, 2.0f, 3.0f, 1.0f), float(Index(1, 3, 2)));  // (z, y, x)
  EXPECT_EQ(Label(0, 5.0f, 4.0f, 3.0f), Bytes(N)[Index(5, 4, 3)]);
  EXPECT_EQ(Grey(0, 6.0f, 0.0f, 0.0f), 0.0f);  // past the volume
  EXPECT_EQ(Grey(0, -1.0f, 0.0f, 0.0f), 0.0f);
  EXPECT_EQ(Label(0, 0.0f, 0.0f, 1e30f), 0);
  frames[0]->Cuda_Orient = 5;  // no such orientation: nothing read or written
  EXPECT_EQ(Grey(0, 1.0f, 1.0f, 1.0f), 0.0f);
  EXPECT_EQ(Write(0, 1.0f, 1.0f, 1.0f, 9), 0);
}

TEST_F(Volume_2D, RecordReadsTheGreyCopyAndNoRecordTheSaveCopy) {
  EXPECT_EQ(Grey(0, 1.0f, 2.0f, 3.0f), float(Index(1, 2, 3)));
  EXPECT_EQ(Grey(0, 1.0f, 2.0f, 3.0f, true), -float(Index(1, 2, 3)));
  Vector_4 p(1.0f, 2.0f, 3.0f, 0.0f);
  EXPECT_EQ(frames[0]->GLI_Set_Fct(frames[0], nullptr, &p, 42.5f), 1);
  EXPECT_EQ(grey[Index(1, 2, 3)], 42.5f);
  EXPECT_EQ(w.loc_sav[Index(1, 2, 3)], -float(Index(1, 2, 3)));
  Vector_4 out(9.0f, 0.0f, 0.0f, 0.0f);
  EXPECT_EQ(frames[0]->GLI_Set_Fct(frames[0], nullptr, &out, 1.0f), 0);
}

// After a grey download the save copy is the grey copy itself (no block of
// its own); the host's first grey write, by the frame or by the pixel
// undo, keeps the downloaded grey levels apart first; the next download
// makes the grey copy the save copy again.
TEST_F(Volume_2D, SaveCopyIsTheGreyCopyUntilTheHostWritesIt) {
  Cuda_DB_Setup();
  Pixel_Free(w.loc_sav);
  w.loc_sav = nullptr;
  const std::size_t i = Index(1, 2, 3);
  w.Car_Volume(NX, NY, NZ, Ramp(N, 3.0f), Bytes(N));
  w.flag = CUDA_FLAG_HOST_GLI;
  EXPECT_EQ(Grey(0, 1.0f, 2.0f, 3.0f), 3.0f * float(i));  // the read asks for the copy
  EXPECT_EQ(w.flag, 0u);
  EXPECT_EQ(Grey(0, 1.0f, 2.0f, 3.0f, true), 3.0f * float(i));
  EXPECT_EQ(w.loc_sav, nullptr) << "no second block of the same grey levels";

  Vector_4 p(1.0f, 2.0f, 3.0f, 0.0f);
  EXPECT_EQ(frames[0]->GLI_Set_Fct(frames[0], nullptr, &p, 42.5f), 1);
  ASSERT_NE(w.loc_sav, nullptr);
  EXPECT_EQ(Grey(0, 1.0f, 2.0f, 3.0f), 42.5f);
  EXPECT_EQ(Grey(0, 1.0f, 2.0f, 3.0f, true), 3.0f * float(i));
  EXPECT_EQ(std::vector<float>(w.loc_sav, w.loc_sav + N), Ramp(N, 3.0f));

  // A grey change on the device, downloaded: the save copy follows it.
  w.Car_Volume(NX, NY, NZ, Ramp(N, 5.0f), Bytes(N));
  w.flag = CUDA_FLAG_HOST_GLI;
  EXPECT_EQ(Grey(0, 1.0f, 2.0f, 3.0f), 5.0f * float(i));
  EXPECT_EQ(w.loc_sav, nullptr);
  EXPECT_EQ(Grey(0, 1.0f, 2.0f, 3.0f, true), 5.0f * float(i));

  // The pixel undo writing the grey copy keeps the save copy first.
  grey = static_cast<float*>(w.node->User_Get(USER_CUDA_CAR_GLI)->Data_Get());
  Undo_Pixel_GLI records[2] = {};
  records[0].size = 4;
  records[0].address = &grey[i];
  const float old_value = -1.0f, new_value = grey[i];
  std::memcpy(records[0].old_value, &old_value, 4);
  std::memcpy(records[0].new_value, &new_value, 4);
  EXPECT_EQ(Undo_Pixel_UndoRedo_GLI(1, records), 1);
  EXPECT_EQ(Grey(0, 1.0f, 2.0f, 3.0f), -1.0f);
  EXPECT_EQ(Grey(0, 1.0f, 2.0f, 3.0f, true), 5.0f * float(i));
  EXPECT_EQ(Gpu_World::Device_Read(w.car_gli, N)[i], -1.0f) << "the undo went on to the device";
}

TEST_F(Volume_2D, RegionOfInterestBoundsGreyReadsAndLabelWritesOnly) {
  w.roi_min[0] = 2;
  w.roi_max[0] = 3;
  EXPECT_EQ(Grey(0, 1.0f, 1.0f, 1.0f), 0.0f);
  EXPECT_EQ(Label(0, 1.0f, 1.0f, 1.0f), Bytes(N)[Index(1, 1, 1)]);
  frames[0]->TAG_Used[77] = 0;
  EXPECT_EQ(Write(0, 1.0f, 1.0f, 1.0f, 77), 0);
  EXPECT_EQ(tags[Index(1, 1, 1)], Bytes(N)[Index(1, 1, 1)]);
  EXPECT_EQ(frames[0]->TAG_Used[77], 1);
  EXPECT_EQ(Write(0, 3.0f, 1.0f, 1.0f, 77), 1);
  EXPECT_EQ(tags[Index(3, 1, 1)], 77);
}

TEST_F(Volume_2D, RegionTestLooksAtTheVoxelAfterTheThirdMatrix) {
  w.roi_min[0] = 4;
  Matrix_4x4 shift;
  shift.init();
  ASSERT_EQ(shift.translate(4.0, 0.0, 0.0, 0), 1);
  ASSERT_EQ(frames[0]->Matrix_Pre_Set(&shift), 1);
  EXPECT_EQ(Write(0, 1.0f, 2.0f, 0.0f, 55), 1);  // lands on x = 5, inside
  EXPECT_EQ(tags[Index(5, 2, 0)], 55);
  EXPECT_NE(tags[Index(1, 2, 0)], 55);
  EXPECT_EQ(Write(0, 5.0f, 2.0f, 0.0f, 56), 0);  // x = 9: outside the volume
}

TEST_F(Volume_2D, SharedLabelsWriteTheParentWithinItsOwnSize) {
  w.flag = CUDA_FLAG_SHARE_TAG;
  // The parent's label volume is smaller than the group's.
  Gpu_World::Set_Buffer(w.parent, USER_CUDA_CAR_RES, std::vector<std::uint16_t>{3, 3, 2, 0, 0, 0});
  std::uint8_t* parent_tags = Gpu_World::Set_Buffer(w.parent, USER_CUDA_CAR_TAG, std::vector<std::uint8_t>(18, 0));
  EXPECT_EQ(Write(0, 2.0f, 1.0f, 1.0f, 9), 1);
  EXPECT_EQ(tags[Index(2, 1, 1)], 9);
  EXPECT_EQ(parent_tags[(1 * 3 + 1) * 3 + 2], 9);
  EXPECT_EQ(Write(0, 5.0f, 4.0f, 3.0f, 8), 1);  // in the group, outside the parent
  EXPECT_EQ(tags[Index(5, 4, 3)], 8);
  EXPECT_EQ(std::count(parent_tags, parent_tags + 18, 8), 0);
}

TEST_F(Volume_2D, DeviceChangesReachTheReadsFirst) {
  std::vector<std::uint8_t> device = Bytes(N, 3);
  w.Car_Volume(NX, NY, NZ, Ramp(N, 2.0f), device);
  w.flag = CUDA_FLAG_HOST_TAG;
  EXPECT_EQ(Label(0, 4.0f, 3.0f, 2.0f), device[Index(4, 3, 2)]);
  EXPECT_EQ(w.flag & CUDA_FLAG_HOST_TAG, 0u);
  w.flag = CUDA_FLAG_HOST_GLI;
  EXPECT_EQ(Grey(0, 4.0f, 3.0f, 2.0f), 2.0f * float(Index(4, 3, 2)));
}

TEST_F(Volume_2D, WithoutGroupNothingIsReadOrWritten) {
  w.group = nullptr;
  EXPECT_EQ(Grey(0, 1.0f, 1.0f, 1.0f), 0.0f);
  EXPECT_EQ(Label(0, 1.0f, 1.0f, 1.0f), 0);
  EXPECT_EQ(Write(0, 1.0f, 1.0f, 1.0f, 3), 0);
}

TEST_F(Volume_2D, DestructorWarnsAboutAForeignClass) {
  testkit::Capture_Sink sink;
  auto* odd = new Vorlan_2D_Volume(nullptr, 0);
  odd->Class_A_Set(0x1234);
  delete odd;
  EXPECT_TRUE(sink.contains(Level_Warning, "Invalid frame structure in Vorlan_2D_Volume::~Vorlan_2D_Volume"));
}

}  // namespace
