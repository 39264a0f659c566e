// GPU copies of the volumes: downloads with the flag bits, uploads, the
// shared label volume, the paint merge, region conversions, resets, the
// device-memory check and the time-sliced steps.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <thread>
#include <vector>

#include "core/gpu_volume/cuda_db.h"
#include "core/gpu_volume/time_slice.h"
#include "core/model/critical_region.h"
#include "core/model/file_2d.h"
#include "core/model/frame_2d.h"
#include "core/model/undo_pixel.h"
#include "core/model/undo_ring.h"
#include "gpu/access/access_hold.h"
#include "tests/core/gpu_volume/gpu_world.h"
#include "tests/core/model/model_world.h"
#include "tests/testkit/capture_sink.h"

namespace {

// Whether voxel (x, y, z) lies in the box [lo, hi], bounds included.
bool Cuda_DB_In_Box(const int lo[3], const int hi[3], int x, int y, int z) {
  const int at[3] = {x, y, z};
  for (int a = 0; a < 3; ++a)
    if (at[a] < lo[a] || at[a] > hi[a]) return false;
  return true;
}

using gputest::Bytes;
using gputest::Gpu_World;
using gputest::Ramp;

class Cuda_DB : public ::testing::Test {
 protected:
  Gpu_World w;
};

TEST_F(Cuda_DB, WithoutGroupEveryCopyAnswersZeroAndMakesNoBuffer) {
  w.Car_Volume(4, 3, 2, Ramp(24), Bytes(24));
  w.flag = 0x30;
  EXPECT_EQ(Cuda_Car_2_Loc(0x30), 0);
  EXPECT_EQ(Cuda_Loc_2_Car(0x70), 0);
  EXPECT_EQ(Cuda_Loc_2_Wrk(0x70), 0);
  EXPECT_EQ(Cuda_Wrk_2_Loc(0x30), 0);
  EXPECT_EQ(Cuda_Car_2_Sav(0), 0);
  EXPECT_EQ(w.node->User_Get_Nb(), 0);
  EXPECT_EQ(w.flag, 0x30u);
}

TEST_F(Cuda_DB, MissingVariablesChangeNothing) {
  w.Use_Group();
  w.Car_Volume(4, 3, 2, Ramp(24), Bytes(24));
  w.vars.Remove("$CUDA_ROI_SAMPLING");
  EXPECT_EQ(Cuda_Car_2_Loc(0x30), 0);
  EXPECT_EQ(w.node->User_Get_Nb(), 0);
}

TEST_F(Cuda_DB, FlagBitsBringGreyLevelsSaveCopyAndLabels) {
  w.Use_Group();
  w.Car_Volume(4, 3, 2, Ramp(24, 0.5f), Bytes(24));
  w.flag = 0x30;
  EXPECT_EQ(Cuda_Car_2_Loc(0), 0xB0);
  EXPECT_EQ(w.flag, 0u);
  EXPECT_EQ(Gpu_World::Buffer<float>(w.node, USER_CUDA_CAR_GLI, 24), Ramp(24, 0.5f));
  EXPECT_EQ(Gpu_World::Buffer<std::uint8_t>(w.node, USER_CUDA_CAR_TAG, 24), Bytes(24));
  EXPECT_EQ(Gpu_World::Buffer<std::uint16_t>(w.node, USER_CUDA_CAR_RES, 6),
            (std::vector<std::uint16_t>{4, 3, 2, 4, 3, 2}));
  // The save copy is the grey copy itself until the host writes that.
  EXPECT_EQ(w.loc_sav, nullptr);
  EXPECT_TRUE(Cuda_Loc_Sav_Is_Grey());
  EXPECT_EQ(Cuda_Loc_Sav_Keep(), 1);
  ASSERT_NE(w.loc_sav, nullptr);
  EXPECT_EQ(std::vector<float>(w.loc_sav, w.loc_sav + 24), Ramp(24, 0.5f));
  EXPECT_FALSE(Cuda_Loc_Sav_Is_Grey());
  EXPECT_STREQ(w.node->User_Get(USER_CUDA_CAR_GLI)->Name_Get(), "Cuda Car_GLI");
  EXPECT_STREQ(w.node->User_Get(USER_CUDA_CAR_TAG)->Name_Get(), "Cuda Car_TAG");
}

// A download that makes its host buffers raises an update, which enters
// "Critical_Region"; the 2D draw holds that region and then waits for the
// GPU lock. So the download makes its buffers before it takes the GPU lock:
// a drawer holding the region still gets the lock, and no wait times out.
TEST_F(Cuda_DB, NewBuffersAreMadeBeforeTheGpuLockIsTaken) {
  testkit::Capture_Sink sink;
  w.timeout = 2;
  w.Use_Group();
  w.Wrk_Volume(3, 2, 2, {}, Bytes(12, 5));
  std::thread download;
  {
    Access_Guard drawing("test: 2D draw");
    ASSERT_TRUE(drawing);
    download = std::thread([] { (void)Cuda_Wrk_2_Loc(0x20); });
    // The first new buffer is attached; its update now waits for the region.
    while (w.node->User_Get(USER_CUDA_WRK_RES) == nullptr) std::this_thread::yield();
    Access_Cuda_Hold gpu_hold("test: frame labels");
    EXPECT_EQ(Access_Cuda_Owned(), 1);
    gpu_hold.Release();
  }
  download.join();
  EXPECT_FALSE(sink.contains(Level_Error, "Deadlock"));
  EXPECT_EQ(Gpu_World::Buffer<std::uint8_t>(w.node, USER_CUDA_WRK_TAG, 12), Bytes(12, 5));
}

TEST_F(Cuda_DB, GreyDownloadMakesResOrgAndGreyBuffersOnly) {
  w.Use_Group();
  w.Car_Volume(2, 2, 2, Ramp(8), Bytes(8));
  EXPECT_EQ(Cuda_Car_2_Loc(0x10), 0x90);
  EXPECT_EQ(Gpu_World::Buffer<std::uint16_t>(w.node, USER_CUDA_CAR_RES, 6),
            (std::vector<std::uint16_t>{0, 0, 0, 2, 2, 2}));
  EXPECT_EQ(Gpu_World::Buffer<float>(w.node, USER_CUDA_CAR_ORG, 6),
            (std::vector<float>{1.0f, 2.0f, 3.0f, 0.5f, 0.5f, 2.0f}));
  EXPECT_STREQ(w.node->User_Get(USER_CUDA_CAR_RES)->Name_Get(), "Cuda Car_Res");
  EXPECT_STREQ(w.node->User_Get(USER_CUDA_CAR_ORG)->Name_Get(), "Cuda Car_Org");
  EXPECT_EQ(w.node->User_Get(USER_CUDA_CAR_TAG), nullptr);
}

TEST_F(Cuda_DB, NewResolutionReallocatesTheHostSaveCopy) {
  w.Use_Group();
  w.Car_Volume(2, 2, 2, Ramp(8), {});
  ASSERT_EQ(Cuda_Car_2_Loc(0x10), 0x90);
  ASSERT_EQ(Cuda_Loc_Sav_Keep(), 1);
  w.Car_Volume(3, 3, 3, Ramp(27, 2.0f), {});
  ASSERT_EQ(Cuda_Car_2_Loc(0x10), 0x90);
  EXPECT_EQ(w.loc_sav, nullptr) << "the block of the old size went";
  ASSERT_EQ(Cuda_Loc_Sav_Keep(), 1);
  ASSERT_NE(w.loc_sav, nullptr);
  EXPECT_EQ(std::vector<float>(w.loc_sav, w.loc_sav + 27), Ramp(27, 2.0f));
  EXPECT_EQ(Gpu_World::Buffer<float>(w.node, USER_CUDA_CAR_GLI, 27), Ramp(27, 2.0f));
}

TEST_F(Cuda_DB, SharedLabelsLiveOnTheParentAndRoundTrip) {
  w.Use_Group();
  w.Car_Volume(5, 4, 3, Ramp(60), Bytes(60, 3));
  w.flag = CUDA_FLAG_SHARE_TAG;
  EXPECT_EQ(Cuda_Car_2_Loc(0x20), 0x20);
  EXPECT_EQ(w.node->User_Get(USER_CUDA_CAR_TAG), nullptr);
  EXPECT_EQ(w.node->User_Get(USER_CUDA_CAR_RES), nullptr);
  EXPECT_EQ(Gpu_World::Buffer<std::uint8_t>(w.parent, USER_CUDA_CAR_TAG, 60), Bytes(60, 3));
  // Host edit of the parent's copy, then back to the device.
  auto* host = static_cast<std::uint8_t*>(w.parent->User_Get(USER_CUDA_CAR_TAG)->Data_Get());
  host[59] = 0xAB;
  EXPECT_EQ(Cuda_Loc_2_Car(0x20), 0x20);
  EXPECT_EQ(Gpu_World::Device_Read(w.car_tag, 60)[59], 0xAB);
  EXPECT_EQ(w.flag, CUDA_FLAG_SHARE_TAG);
}

TEST_F(Cuda_DB, GreyAndLabelRoundTripIsBitExact) {
  w.Use_Group();
  std::vector<float> grey = Ramp(30, -1.25f);
  grey[7] = std::numeric_limits<float>::quiet_NaN();
  grey[8] = -0.0f;
  w.Car_Volume(5, 3, 2, grey, Bytes(30, 11));
  ASSERT_EQ(Cuda_Car_2_Loc(0x30), 0xB0);
  // Fresh device arrays come back from the host copies alone.
  Gpu_World::Device_Array<float>(&w.car_gli, {});
  Gpu_World::Device_Array<std::uint8_t>(&w.car_tag, {});
  EXPECT_EQ(Cuda_Loc_2_Car(0x30), 0x30);
  const std::vector<float> back = Gpu_World::Device_Read(w.car_gli, 30);
  EXPECT_EQ(std::memcmp(back.data(), grey.data(), 30 * 4), 0);
  EXPECT_EQ(Gpu_World::Device_Read(w.car_tag, 30), Bytes(30, 11));
}

TEST_F(Cuda_DB, PaintMergeTakesBitsTwoToFourFromTheHost) {
  w.Use_Group();
  // The two cases of the merge, then a longer run against a serial reference.
  const std::size_t n = 1000;
  std::vector<std::uint8_t> device = Bytes(n, 37), host = Bytes(n, 91);
  device[0] = 0xFF, host[0] = 0x00;
  device[1] = 0x00, host[1] = 0xFF;
  w.Car_Volume(10, 10, 10, {}, device);
  const std::uint16_t res[6] = {10, 10, 10, 0, 0, 0};
  Gpu_World::Set_Buffer(w.node, USER_CUDA_CAR_RES, std::vector<std::uint16_t>(res, res + 6));
  Gpu_World::Set_Buffer(w.node, USER_CUDA_CAR_TAG, host);
  EXPECT_EQ(Cuda_Loc_2_Car(0x40), 0x40);
  const std::vector<std::uint8_t> merged = Gpu_World::Device_Read(w.car_tag, n);
  EXPECT_EQ(merged[0], 0xE3);
  EXPECT_EQ(merged[1], 0x1C);
  for (std::size_t i = 0; i < n; ++i) ASSERT_EQ(merged[i], (device[i] & 0xE3) | (host[i] & 0x1C)) << i;
}

TEST_F(Cuda_DB, OneOriginChangeFreesBothArraysAndRemakesOnlyGreyLevels) {
  w.Use_Group();
  w.Car_Volume(2, 2, 1, Ramp(4), Bytes(4));
  ASSERT_EQ(Cuda_Car_2_Loc(0x10), 0x90);
  static_cast<float*>(w.node->User_Get(USER_CUDA_CAR_ORG)->Data_Get())[1] = 9.0f;
  EXPECT_EQ(Cuda_Loc_2_Car(0x10), 0x10);
  EXPECT_EQ(w.car_tag, nullptr);
  ASSERT_NE(w.car_gli, nullptr);
  EXPECT_EQ(w.car_org[1], 9.0f);
  EXPECT_EQ(Gpu_World::Device_Read(w.car_gli, 4), Ramp(4));
}

TEST_F(Cuda_DB, UploadWithoutHostCopiesLeavesTheDeviceAlone) {
  w.Use_Group();
  w.Car_Volume(2, 2, 1, Ramp(4), Bytes(4));
  float* before = w.car_gli;
  EXPECT_EQ(Cuda_Loc_2_Car(0x70), 0);
  EXPECT_EQ(w.car_gli, before);
  EXPECT_EQ(w.node->User_Get_Nb(), 0);
}

TEST_F(Cuda_DB, WorkVolumeRoundTripKeepsTheFlagWord) {
  w.Use_Group();
  w.Wrk_Volume(3, 2, 2, Ramp(12, 3.0f), Bytes(12, 5));
  w.flag = 0x30;
  EXPECT_EQ(Cuda_Wrk_2_Loc(0x30), 0x30);
  EXPECT_EQ(w.flag, 0x30u);
  EXPECT_STREQ(w.node->User_Get(USER_CUDA_WRK_GLI)->Name_Get(), "Cuda Wrk_GLI");
  Gpu_World::Device_Array<float>(&w.wrk_gli, {});
  Gpu_World::Device_Array<std::uint8_t>(&w.wrk_tag, {});
  EXPECT_EQ(Cuda_Loc_2_Wrk(0x30), 0x30);
  EXPECT_EQ(Gpu_World::Device_Read(w.wrk_gli, 12), Ramp(12, 3.0f));
  EXPECT_EQ(Gpu_World::Device_Read(w.wrk_tag, 12), Bytes(12, 5));
}

TEST_F(Cuda_DB, DeviceSaveCopyFollowsTheGreyLevels) {
  w.Use_Group();
  w.Car_Volume(4, 4, 1, Ramp(16), {});
  EXPECT_EQ(Cuda_Car_2_Sav(0), 1);
  EXPECT_EQ(w.car_sav, nullptr) << "taking the copy makes no block";
  EXPECT_TRUE(Cuda_Car_Sav_Noted());
  ASSERT_EQ(Cuda_Car_Sav_Make(), 1);
  EXPECT_FALSE(Cuda_Car_Sav_Noted());
  EXPECT_EQ(Gpu_World::Device_Read(w.car_sav, 16), Ramp(16));
  float* const made = w.car_sav;
  EXPECT_EQ(Cuda_Car_Sav_Make(), 1);
  EXPECT_EQ(w.car_sav, made) << "made once";
  // New grey levels (a reload): the copy is taken again and the old block goes.
  w.Car_Volume(4, 4, 2, Ramp(32, 2.0f), {});
  EXPECT_EQ(Cuda_Car_2_Sav(0), 1);
  EXPECT_EQ(w.car_sav, nullptr);
  ASSERT_EQ(Cuda_Car_Sav_Make(), 1);
  EXPECT_EQ(Gpu_World::Device_Read(w.car_sav, 32), Ramp(32, 2.0f));
  Cuda_Car_Sav_Drop();
  EXPECT_EQ(w.car_sav, nullptr);
  EXPECT_EQ(Cuda_Car_Sav_Make(), 0) << "a dropped copy is not made again";
}

// The 2D brush and its undo change the grey levels through the host copy:
// the save copy keeps the grey levels as they were when it was taken, and
// a copy of another grid is never read.
TEST_F(Cuda_DB, GreyUploadKeepsTheSaveCopyOfWhatItReplaces) {
  w.Use_Group();
  w.Car_Volume(4, 4, 1, Ramp(16), Bytes(16));
  ASSERT_EQ(Cuda_Car_2_Loc(0x10) & 0x10, 0x10);
  ASSERT_EQ(Cuda_Car_2_Sav(0), 1);
  auto* host = static_cast<float*>(w.node->User_Get(USER_CUDA_CAR_GLI)->Data_Get());
  ASSERT_NE(host, nullptr);
  std::vector<float> painted = Ramp(16);
  for (const int i : {5, 6}) {
    host[i] = painted[i] = 90.0f + float(i);
    ASSERT_EQ(Cuda_Loc_2_Car(0x10), 0x10);
    EXPECT_EQ(Gpu_World::Device_Read(w.car_gli, 16), painted);
    ASSERT_NE(w.car_sav, nullptr) << "made before the grey levels changed";
    EXPECT_EQ(Gpu_World::Device_Read(w.car_sav, 16), Ramp(16)) << "stroke " << i;
  }
  // A volume of another size with no new copy taken: the old copy is freed
  // rather than read past its end.
  w.Car_Volume(4, 4, 2, Ramp(32), Bytes(32));
  EXPECT_EQ(Cuda_Car_Sav_Make(), 0);
  EXPECT_EQ(w.car_sav, nullptr);
  // An upload onto another grid drops a copy taken and not yet made.
  ASSERT_EQ(Cuda_Car_2_Sav(0), 1);
  ASSERT_EQ(Cuda_Loc_2_Car(0x10), 0x10);
  EXPECT_EQ(w.car_res[2], 1);
  EXPECT_FALSE(Cuda_Car_Sav_Noted());
  EXPECT_EQ(Cuda_Car_Sav_Make(), 0);
}

TEST_F(Cuda_DB, UploadBeyondFreeDeviceMemoryAbortsOnlyThatPart) {
  testkit::Capture_Sink sink;
  w.Use_Group();
  w.Car_Volume(64, 64, 16, Ramp(65536), Bytes(65536));
  ASSERT_EQ(Cuda_Car_2_Loc(0x30), 0xB0);
  Gpu_World::Device_Array<float>(&w.car_gli, {});
  Device_Memory_Total_Set(std::size_t{128} * 1024);  // the labels fit, the grey levels do not
  EXPECT_EQ(Cuda_Loc_2_Car(0x30), 0x20);
  EXPECT_EQ(w.car_gli, nullptr);
  EXPECT_TRUE(sink.contains(Level_Warning, "Not enough GPU memory"));
  EXPECT_EQ(Access_Cuda_Owned(), 0);
}

TEST_F(Cuda_DB, RegionConversionsUseTheRegionOfInterest) {
  w.roi_min[0] = w.roi_min[1] = w.roi_min[2] = 10;
  w.roi_max[0] = w.roi_max[1] = w.roi_max[2] = 100;
  w.sampling = 2;
  w.car_res[0] = w.car_res[1] = w.car_res[2] = 200;
  struct Case {
    Region_3D in;
    bool to_work;
    float min, max;
  } cases[] = {
      {Region_3D(SPACE_FRAME, 10, 10, 10, 30, 30, 30), true, 1.0f, 11.0f},
      {Region_3D(SPACE_FRAME, 1, 1, 1, 11, 11, 11), false, 10.0f, 31.0f},
      {Region_3D(SPACE_FRAME, 0, 0, 0, 5, 5, 5), true, 0.0f, 0.0f},        // below the region
      {Region_3D(SPACE_FRAME, 120, 120, 120, 150, 150, 150), true, 46.0f, 46.0f},  // cut at ROI_MAX
  };
  for (const Case& c : cases) {
    const Region_3D out = c.to_work ? Cuda_Car_2_Wrk(c.in) : Cuda_Wrk_2_Car(c.in);
    EXPECT_EQ(out.tag, SPACE_PATIENT);
    EXPECT_EQ(out.x_min, c.min);
    EXPECT_EQ(out.z_max, c.max);
  }
  w.car_res[2] = 20;  // the maximum is clamped to the volume
  EXPECT_EQ(Cuda_Wrk_2_Car(Region_3D(SPACE_FRAME, 1, 1, 1, 11, 11, 11)).z_max, 19.0f);
}

TEST_F(Cuda_DB, ResetRemovesResolutionBuffersThroughTheTree) {
  auto* other = new Vorlan_2D();
  w.parent->Child_Add(other);
  for (Vorlan_2D* n : {w.parent, w.node, other}) {
    Gpu_World::Set_Buffer(n, USER_CUDA_CAR_RES, std::vector<std::uint16_t>(6, 1));
    Gpu_World::Set_Buffer(n, USER_CUDA_WRK_RES, std::vector<std::uint16_t>(6, 1));
    Gpu_World::Set_Buffer(n, USER_CUDA_CAR_TAG, std::vector<std::uint8_t>(1, 1));
  }
  Cuda_Car_Reset(nullptr);
  for (Vorlan_2D* n : {w.parent, w.node, other}) {
    EXPECT_EQ(n->User_Get(USER_CUDA_CAR_RES), nullptr);
    EXPECT_NE(n->User_Get(USER_CUDA_WRK_RES), nullptr);
    EXPECT_NE(n->User_Get(USER_CUDA_CAR_TAG), nullptr);
  }
  Cuda_Wrk_Reset(w.node);
  EXPECT_EQ(w.node->User_Get(USER_CUDA_WRK_RES), nullptr);
  EXPECT_NE(other->User_Get(USER_CUDA_WRK_RES), nullptr);
}

// Pixel undo records point into the GPU volume's host copies (the 2D brush
// writes there): the work volume's copies remade after the threshold mode's
// reset leave the history alone; the GPU volume's label block going (a new
// size) drops them.
TEST_F(Cuda_DB, OnlyTheGpuVolumesOwnBlockGoingDropsPixelUndo) {
  w.Use_Group();
  Undo_Reset();
  w.Car_Volume(4, 3, 2, Ramp(24), Bytes(24));
  w.Wrk_Volume(6, 5, 4, Ramp(120), Bytes(120));
  w.flag = 0x20;
  ASSERT_NE(Cuda_Car_2_Loc(0), 0);
  ASSERT_EQ(Cuda_Wrk_2_Loc(0x20), 0x20);
  auto* host = static_cast<std::uint8_t*>(w.node->User_Get(USER_CUDA_CAR_TAG)->Data_Get());
  ASSERT_NE(host, nullptr);
  ASSERT_EQ(Undo_Pixel_Start_TAG(), 1);
  ASSERT_EQ(Undo_Pixel_Record_TAG(&host[5], host[5], std::uint8_t(host[5] ^ 0x10)), 1);
  Undo_Pixel_TAG* record = Undo_Pixel_Stop_TAG();
  ASSERT_NE(record, nullptr);
  ASSERT_EQ(Undo_Save_Command(UNDO_KIND_PIXEL_TAG, record, "2D stroke"), 1);

  Cuda_Wrk_Reset(nullptr);
  ASSERT_EQ(Cuda_Wrk_2_Loc(0x20), 0x20);
  EXPECT_EQ(Undo_Undo_Enable(), 1);

  w.Car_Volume(5, 3, 2, Ramp(30), Bytes(30));
  w.flag = 0x20;
  ASSERT_NE(Cuda_Car_2_Loc(0), 0);
  EXPECT_EQ(Undo_Undo_Enable(), 0);
  Undo_Reset();
}

// Host copies made when asked for: the work volume's copies marked due wait
// for the first ask, which makes them equal to the device; a later change of
// the device leaves the copy as it was until the next ask.
TEST_F(Cuda_DB, DueWorkCopiesAreMadeWhenAskedAndFollowLaterChanges) {
  w.Use_Group();
  w.Wrk_Volume(3, 2, 2, Ramp(12, 3.0f), Bytes(12, 5));
  Cuda_Wrk_2_Loc_Later(0x30);
  EXPECT_EQ(w.node->User_Get_Nb(), 0) << "nothing is made before the ask";
  EXPECT_EQ(Cuda_Wrk_2_Loc_Due(), 0x30);
  EXPECT_EQ(Gpu_World::Buffer<float>(w.node, USER_CUDA_WRK_GLI, 12), Ramp(12, 3.0f));
  EXPECT_EQ(Gpu_World::Buffer<std::uint8_t>(w.node, USER_CUDA_WRK_TAG, 12), Bytes(12, 5));
  EXPECT_EQ(Cuda_Wrk_2_Loc_Due(), 0) << "nothing is due after the ask";

  // An edit of the labels on the device.
  Gpu_World::Device_Array(&w.wrk_tag, Bytes(12, 9));
  Cuda_Wrk_2_Loc_Later(0x20);
  EXPECT_EQ(Gpu_World::Buffer<std::uint8_t>(w.node, USER_CUDA_WRK_TAG, 12), Bytes(12, 5));
  EXPECT_EQ(Cuda_Wrk_2_Loc_Due(), 0x20);
  EXPECT_EQ(Gpu_World::Buffer<std::uint8_t>(w.node, USER_CUDA_WRK_TAG, 12), Bytes(12, 9));
  EXPECT_EQ(Gpu_World::Buffer<float>(w.node, USER_CUDA_WRK_GLI, 12), Ramp(12, 3.0f));

  // A part whose device array went has nothing to give.
  Gpu_World::Device_Array<float>(&w.wrk_gli, {});
  Cuda_Wrk_2_Loc_Later(0x10);
  EXPECT_EQ(Cuda_Wrk_2_Loc_Due(), 0);
  EXPECT_EQ(Gpu_World::Buffer<float>(w.node, USER_CUDA_WRK_GLI, 12), Ramp(12, 3.0f));
}

// A rebuilt GPU volume marks its host copies due; copies of another size go
// at once with the pixel undo's records that point into them, a copy of the
// volume's size stays as it is until the ask.
TEST_F(Cuda_DB, RebuiltVolumeMarksItsCopiesDueAndDropsThoseOfAnotherSize) {
  w.Use_Group();
  Undo_Reset();
  w.Car_Volume(4, 3, 2, Ramp(24), Bytes(24));
  ASSERT_EQ(Cuda_Car_2_Loc(0x30), 0xB0);
  Gpu_World::Device_Array(&w.car_tag, Bytes(24, 3));
  EXPECT_EQ(Cuda_Car_2_Loc_Later(), 1);
  EXPECT_EQ(w.flag, 0x30u);
  EXPECT_EQ(Gpu_World::Buffer<std::uint8_t>(w.node, USER_CUDA_CAR_TAG, 24), Bytes(24));

  auto* host = static_cast<std::uint8_t*>(w.node->User_Get(USER_CUDA_CAR_TAG)->Data_Get());
  ASSERT_EQ(Undo_Pixel_Start_TAG(), 1);
  ASSERT_EQ(Undo_Pixel_Record_TAG(&host[5], host[5], std::uint8_t(host[5] ^ 0x10)), 1);
  Undo_Pixel_TAG* record = Undo_Pixel_Stop_TAG();
  ASSERT_NE(record, nullptr);
  ASSERT_EQ(Undo_Save_Command(UNDO_KIND_PIXEL_TAG, record, "2D stroke"), 1);
  ASSERT_EQ(Undo_Undo_Enable(), 1);

  w.Car_Volume(5, 3, 2, Ramp(30, 2.0f), Bytes(30, 3));
  EXPECT_EQ(Cuda_Car_2_Loc_Later(), 1);
  EXPECT_EQ(w.node->User_Get(USER_CUDA_CAR_GLI)->Data_Get(), nullptr);
  EXPECT_EQ(w.node->User_Get(USER_CUDA_CAR_TAG)->Data_Get(), nullptr);
  EXPECT_EQ(w.loc_sav, nullptr);
  EXPECT_EQ(Undo_Undo_Enable(), 0);
  EXPECT_EQ(Cuda_Car_2_Loc(0), 0xB0);
  EXPECT_EQ(Gpu_World::Buffer<float>(w.node, USER_CUDA_CAR_GLI, 30), Ramp(30, 2.0f));
  EXPECT_EQ(Gpu_World::Buffer<std::uint8_t>(w.node, USER_CUDA_CAR_TAG, 30), Bytes(30, 3));
  EXPECT_EQ(w.flag, 0u);
  Undo_Reset();
}

// A copy asked for after another group was chosen, before that group's load
// ran, goes to the group whose volumes the device holds; to none once that
// group left the tree.
TEST_F(Cuda_DB, CopiesGoToTheGroupWhoseVolumesTheDeviceHolds) {
  auto* other = new Vorlan_2D();
  w.parent->Child_Add(other);
  w.Use_Group();
  Cuda_Host_Owner_Set(w.node);
  w.Car_Volume(4, 3, 2, Ramp(24), Bytes(24));
  w.Wrk_Volume(3, 2, 2, Ramp(12, 3.0f), Bytes(12, 5));
  w.flag = 0x30;
  Cuda_Wrk_2_Loc_Later(0x30);
  w.group = other;
  EXPECT_EQ(Cuda_Host_Settle(), 0xB0);
  EXPECT_EQ(other->User_Get_Nb(), 0);
  EXPECT_EQ(Gpu_World::Buffer<float>(w.node, USER_CUDA_CAR_GLI, 24), Ramp(24));
  EXPECT_EQ(Gpu_World::Buffer<std::uint8_t>(w.node, USER_CUDA_CAR_TAG, 24), Bytes(24));
  EXPECT_EQ(Gpu_World::Buffer<float>(w.node, USER_CUDA_WRK_GLI, 12), Ramp(12, 3.0f));
  EXPECT_EQ(Gpu_World::Buffer<std::uint8_t>(w.node, USER_CUDA_WRK_TAG, 12), Bytes(12, 5));

  Vorlan_2D* gone = w.parent->Child_Remove(w.node);
  ASSERT_EQ(gone, w.node);
  w.flag = 0x30;
  EXPECT_EQ(Cuda_Car_2_Loc(0), 0);
  EXPECT_EQ(Cuda_Wrk_2_Loc(0x30), 0);
  EXPECT_EQ(other->User_Get_Nb(), 0);
  Cuda_Host_Owner_Set(nullptr);
  w.node = nullptr;
  delete gone;
}

// A rebuild of the 2D tree frees the group the device's volumes belong to
// and follows it to the node made again of its series: when that node is
// made of the very frames the group was (file, record, slice, offset), the
// volumes are its at once, their copies made again from the device when
// asked for (a save, the slice windows), whether a load stage runs after
// the rebuild or not. A node of other frames (an offset moved a record, a
// slice closed) waits for its load, and so does any node while the group
// named is still in the tree; until then the volumes are nobody's
// (Cuda_Host_Owner_Lost) only when the group named left the tree.
TEST_F(Cuda_DB, ARebuildsNodeOfTheSameFramesTakesTheVolumesOver) {
  const struct Case {
    const char* why;
    float shift;
    int slices;
    bool freed;  // the named group left the tree
    bool taken;
  } cases[] = {{"the same frames", 0.0f, 2, true, true},
               {"a record moved by an offset", 2.5f, 2, true, false},
               {"a frame fewer", 0.0f, 1, true, false},
               {"the group named still in the tree", 0.0f, 2, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    auto* file = new Vorlan_2D_File("/data/vol.dcm", coretest::Make_List({coretest::Make_Record(4, 3, 2)}));
    Vorlan_2D* named = w.node;
    for (int k = 0; k < 2; ++k) ASSERT_EQ(Class_Frame_Insert(named, file, 0, 0, k), 1);
    w.Use_Group();
    Cuda_Host_Owner_Set(named);
    w.Car_Volume(4, 3, 2, Ramp(24), Bytes(24));
    w.flag = 0;
    if (c.freed) ASSERT_EQ(w.parent->Child_Remove(named), named);
    auto* again = new Vorlan_2D();
    ASSERT_EQ(w.parent->Child_Add(again), 1);
    for (int k = 0; k < c.slices; ++k) ASSERT_EQ(Class_Frame_Insert(again, file, 0, 0, k), 1);
    file->Record_Shift[0] = c.shift;
    w.group = again;

    Cuda_Host_Owner_Follow(again);
    EXPECT_EQ(Cuda_Host_Owner_Get(), c.taken ? again : c.freed ? nullptr : named);
    EXPECT_EQ(Cuda_Host_Owner_Lost(), c.freed && !c.taken) << "the device's volumes are nobody's";
    EXPECT_EQ(w.flag & 0x30u, c.taken ? 0x30u : 0u) << "the copies are due";
    (void)Cuda_Car_2_Loc(0x30);
    EXPECT_EQ(Gpu_World::Buffer<float>(again, USER_CUDA_CAR_GLI, 24).empty(), !c.taken);
    if (c.taken) EXPECT_EQ(Gpu_World::Buffer<std::uint8_t>(again, USER_CUDA_CAR_TAG, 24), Bytes(24));

    Cuda_Host_Owner_Set(nullptr);
    Cuda_Loc_Sav_Free();  // the grey download made the grey copy the save copy
    delete file;
    if (c.freed) delete named;
    if (!c.freed) {
      ASSERT_EQ(w.parent->Child_Remove(named), named);
      delete named;
    }
    w.node = again;
  }
}

// Step times given by the test instead of device events.
struct Fake_Clock {
  float ms = 0.0f;
  int steps = 0;
  static cudaError_t Start(void* c) {
    ++static_cast<Fake_Clock*>(c)->steps;
    return cudaSuccess;
  }
  static cudaError_t Stop(void* c, float* ms) {
    *ms = static_cast<Fake_Clock*>(c)->ms;
    return cudaSuccess;
  }
};

class Time_Slices : public Cuda_DB {
 protected:
  void SetUp() override {
    slice_clock = {&clock, Fake_Clock::Start, Fake_Clock::Stop};
    Cuda_Slice_Clock = &slice_clock;
    Cuda_Slice_Pause = [] {};
    Delay_Min = 6;
    Delay_Max = 28;
  }
  void TearDown() override {
    Cuda_Slice_Clock = nullptr;
    Cuda_Slice_Pause = nullptr;
    Delay_Loop = 0;
  }
  Fake_Clock clock;
  Slice_Clock slice_clock{};
};

TEST_F(Time_Slices, StepTimesMoveTheExponentAsTheRuleSays) {
  w.Use_Group();
  const std::size_t n = 3000000;
  w.Car_Volume(3000, 1000, 1, {}, Bytes(n));
  std::uint8_t* k = Cuda_DB_Exponent(CUDA_LOOP_CAR_2_LOC_TAG);
  struct Case {
    std::uint8_t loop, k, min;
    float ms;
    int steps;
    std::uint8_t after;
  } cases[] = {
      {1, 20, 6, 6.0f, 3, 19},   // too long: down
      {1, 20, 6, 2.0f, 3, 21},   // short and sliced: up
      {1, 20, 20, 9.0f, 3, 20},  // never below Delay_Min
      {1, 22, 6, 1.0f, 1, 22},   // a single step never raises k
      {0, 20, 6, 6.0f, 0, 20},   // unsliced: one copy, nothing timed
  };
  for (const Case& c : cases) {
    Delay_Loop = c.loop;
    Delay_Min = c.min;
    *k = c.k;
    clock.ms = c.ms;
    clock.steps = 0;
    ASSERT_EQ(Cuda_Car_2_Loc(0x20), 0x20);
    EXPECT_EQ(clock.steps, c.steps) << "k " << int(c.k);
    EXPECT_EQ(*k, c.after) << "k " << int(c.k) << " ms " << c.ms;
    EXPECT_EQ(Access_Cuda_Owned(), 0);
  }
  EXPECT_EQ(Gpu_World::Buffer<std::uint8_t>(w.node, USER_CUDA_CAR_TAG, n), Bytes(n));
}

TEST_F(Time_Slices, SlicedPaintMergeReachesEveryBlockOnce) {
  Delay_Loop = 1;
  clock.ms = 3.0f;
  w.Use_Group();
  const std::size_t n = 5000;
  w.Car_Volume(50, 10, 10, {}, std::vector<std::uint8_t>(n, 0xFF));
  Gpu_World::Set_Buffer(w.node, USER_CUDA_CAR_RES, std::vector<std::uint16_t>{50, 10, 10, 0, 0, 0});
  Gpu_World::Set_Buffer(w.node, USER_CUDA_CAR_TAG, std::vector<std::uint8_t>(n, 0x00));
  *Cuda_DB_Exponent(CUDA_LOOP_LOC_2_CAR_PAINT_KERNEL) = 3;  // 8 blocks a step
  EXPECT_EQ(Cuda_Loc_2_Car(0x40), 0x40);
  EXPECT_EQ(Gpu_World::Device_Read(w.car_tag, n), std::vector<std::uint8_t>(n, 0xE3));
}

}  // namespace

// The box copies after labels changed on the device: only the box's rows
// when the host copy is current, the whole volume when it is missing, stale
// (CUDA_FLAG_HOST_TAG, or the work copy due) or the box a quarter of the
// volume or more (the work volume's whole copy at the next ask).
TEST(Cuda_DB_Box, BoxCopiesTakeTheBoxRowsOnlyOrTheWholeVolume) {
  constexpr int nx = 6, ny = 5, nz = 4, n = nx * ny * nz;
  struct Case {
    const char* name;
    bool work;
    int lo[3], hi[3];
    bool stale, missing, whole;
  };
  const Case cases[] = {
      {"inner box", false, {1, 1, 1}, {3, 2, 2}, false, false, false},
      {"whole rows of a slice", false, {0, 1, 2}, {nx - 1, 3, 2}, false, false, false},
      {"box past the volume's faces", false, {-2, -2, 3}, {10, 1, 9}, false, false, false},
      {"box outside the volume", false, {7, 0, 0}, {9, 2, 2}, false, false, false},
      {"half the volume", false, {0, 0, 0}, {nx - 1, ny - 1, 1}, false, false, true},
      {"stale host copy", false, {1, 1, 1}, {1, 1, 1}, true, false, true},
      {"no host copy", false, {1, 1, 1}, {1, 1, 1}, false, true, true},
      {"work volume, inner box", true, {0, 2, 1}, {2, 4, 3}, false, false, false},
      {"work volume, no host copy", true, {0, 2, 1}, {2, 4, 3}, false, true, true},
      {"work volume, copy due", true, {0, 2, 1}, {2, 4, 3}, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Gpu_World w;
    w.Use_Group();
    const std::vector<std::uint8_t> before = Bytes(n, 7), after = Bytes(n, 90);
    if (c.work) {
      w.Wrk_Volume(nx, ny, nz, {}, before);
      ASSERT_EQ(Cuda_Wrk_2_Loc(0x20), 0x20);
    } else {
      w.Car_Volume(nx, ny, nz, {}, before);
      ASSERT_EQ(Cuda_Car_2_Loc(0x20), 0x20);
    }
    const std::uint32_t id = c.work ? USER_CUDA_WRK_TAG : USER_CUDA_CAR_TAG;
    if (c.missing) w.node->User_Get(id)->Data_Delete();
    Gpu_World::Device_Array(c.work ? &w.wrk_tag : &w.car_tag, after);
    w.flag = c.stale && !c.work ? CUDA_FLAG_HOST_TAG : 0;
    if (c.stale && c.work) Cuda_Wrk_2_Loc_Later(0x20);
    if (c.work) {
      // Work copies are not made whole here: a missing one is left due, and
      // the ask makes it.
      EXPECT_EQ(Cuda_Wrk_2_Loc_Box(c.lo, c.hi), c.whole ? 0 : 0x20);
      EXPECT_EQ(Cuda_Wrk_2_Loc_Due(), c.whole ? 0x20 : 0);
    } else {
      EXPECT_EQ(Cuda_Car_2_Loc_Box(c.lo, c.hi), 0x20);
    }
    std::vector<std::uint8_t> expected = before;
    for (int z = 0; z < nz; ++z)
      for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x) {
          const bool inside = Cuda_DB_In_Box(c.lo, c.hi, x, y, z);
          const int i = (z * ny + y) * nx + x;
          if (inside || c.whole) expected[i] = after[i];
        }
    EXPECT_EQ(Gpu_World::Buffer<std::uint8_t>(w.node, id, n), expected);
    EXPECT_EQ(w.flag, 0u) << "the whole copy clears the bit; the box copy leaves it as it was";
  }
}

// The grey-level box copies (both volumes, the save copy with the GPU
// volume's) and the box uploads after an undo of 2D records (grey rows, the
// labels' paint merge): the box's rows only, or the whole volume when the
// host copy is missing or the box a quarter of the volume or more.
TEST(Cuda_DB_Box, GreyBoxCopiesAndBoxUploadsTakeTheBoxRowsOnlyOrTheWholeVolume) {
  constexpr int nx = 6, ny = 5, nz = 4, n = nx * ny * nz;
  enum Way { Car_Grey_Down, Wrk_Grey_Down, Grey_Up, Paint_Up };
  struct Case {
    const char* name;
    Way way;
    int lo[3], hi[3];
    bool missing, whole;
    bool sav_apart = false;  // the host save copy made a block of its own first
  };
  const Case cases[] = {
      {"GPU volume's grey levels, inner box", Car_Grey_Down, {1, 1, 1}, {3, 2, 2}, false, false},
      {"GPU volume's grey levels, inner box, save copy apart", Car_Grey_Down, {1, 1, 1}, {3, 2, 2}, false, false, true},
      {"GPU volume's grey levels, half the volume", Car_Grey_Down, {0, 0, 0}, {nx - 1, ny - 1, 1}, false, true},
      {"work grey levels, box past the faces", Wrk_Grey_Down, {-2, 2, 3}, {10, 9, 9}, false, false},
      {"work grey levels, no host copy", Wrk_Grey_Down, {0, 2, 1}, {2, 4, 3}, true, true},
      {"grey upload, one row", Grey_Up, {2, 3, 1}, {4, 3, 1}, false, false},
      {"grey upload, half the volume", Grey_Up, {0, 0, 0}, {nx - 1, ny - 1, 1}, false, true},
      {"paint merge, inner box", Paint_Up, {0, 1, 2}, {nx - 1, 2, 3}, false, false},
      {"paint merge, box outside", Paint_Up, {0, 7, 0}, {3, 9, 3}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Gpu_World w;
    w.Use_Group();
    const bool up = c.way == Grey_Up || c.way == Paint_Up;
    const std::vector<float> grey_before = Ramp(n, 0.5f), grey_after = Ramp(n, 100.25f);
    const std::vector<std::uint8_t> tag_before = Bytes(n, 7), tag_after = Bytes(n, 90);
    if (c.way == Wrk_Grey_Down) {
      w.Wrk_Volume(nx, ny, nz, grey_before, tag_before);
      ASSERT_EQ(Cuda_Wrk_2_Loc(0x10), 0x10);
    } else {
      w.Car_Volume(nx, ny, nz, grey_before, tag_before);
      ASSERT_EQ(Cuda_Car_2_Loc(0x30) & 0x30, 0x30);
    }
    const std::uint32_t id = c.way == Wrk_Grey_Down ? USER_CUDA_WRK_GLI
                             : c.way == Paint_Up    ? USER_CUDA_CAR_TAG
                                                    : USER_CUDA_CAR_GLI;
    if (c.missing) w.node->User_Get(id)->Data_Delete();
    if (c.sav_apart) {
      ASSERT_EQ(Cuda_Loc_Sav_Keep(), 1);
    }
    // What changed: the device for a copy to the host, the host for an upload.
    if (c.way == Car_Grey_Down) Gpu_World::Device_Array(&w.car_gli, grey_after);
    if (c.way == Wrk_Grey_Down) Gpu_World::Device_Array(&w.wrk_gli, grey_after);
    if (c.way == Grey_Up) Gpu_World::Set_Buffer(w.node, id, grey_after);
    if (c.way == Paint_Up) Gpu_World::Set_Buffer(w.node, id, tag_after);
    w.flag = 0;
    const int answer = c.way == Car_Grey_Down ? Cuda_Car_2_Loc_Box_GLI(c.lo, c.hi)
                       : c.way == Wrk_Grey_Down ? Cuda_Wrk_2_Loc_Box_GLI(c.lo, c.hi)
                                                : Cuda_Loc_2_Car_Box(c.way == Grey_Up ? 0x10 : 0x40, c.lo, c.hi);
    // A work copy that is not there is not made by a box: it is left due
    // whole, and made when asked for.
    const bool left_due = c.way == Wrk_Grey_Down && c.missing;
    EXPECT_EQ(answer & 0x70, left_due ? 0 : c.way == Paint_Up ? 0x40 : 0x10);
    if (left_due) {
      EXPECT_EQ(Cuda_Wrk_2_Loc_Due() & 0x10, 0x10);
    }
    std::vector<float> grey = grey_before;
    std::vector<std::uint8_t> tag = tag_before;
    for (int z = 0; z < nz; ++z)
      for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x) {
          const bool inside = Cuda_DB_In_Box(c.lo, c.hi, x, y, z);
          const int i = (z * ny + y) * nx + x;
          if (!inside && !c.whole) continue;
          grey[i] = grey_after[i];
          tag[i] = std::uint8_t((tag_before[i] & 0xE3) | (tag_after[i] & 0x1C));
        }
    if (c.way == Paint_Up) {
      EXPECT_EQ(Gpu_World::Device_Read(w.car_tag, n), tag);
    } else if (c.way == Grey_Up) {
      EXPECT_EQ(Gpu_World::Device_Read(w.car_gli, n), grey);
    } else {
      EXPECT_EQ(Gpu_World::Buffer<float>(w.node, id, n), grey);
    }
    if (c.way == Car_Grey_Down && !c.sav_apart) {
      EXPECT_EQ(w.loc_sav, nullptr);
      EXPECT_TRUE(Cuda_Loc_Sav_Is_Grey()) << "the host grey copy is the save copy";
    }
    if (c.sav_apart) {
      ASSERT_NE(w.loc_sav, nullptr);
      EXPECT_EQ(std::vector<float>(w.loc_sav, w.loc_sav + n), grey) << "the save copy follows the host copy";
    }
    if (!up) {
      EXPECT_EQ(w.flag, 0u);
    }
  }
}
