// The segmentation road on the demo series, headless, through the plug-ins
// and the GPU pipeline on the CPU device: the threshold labels exactly the
// phantom's bones; their surface; one stroke of the removing brush takes
// exactly the labels inside its sphere and the surface's partial update
// equals a whole rebuild; undo gives the labels back bit for bit, its
// surface updated over the changed box and equal to a whole build, and redo
// takes them again; the saved set holds the labels without the brush's
// marks of the moment and reads back in a new run with the same labels and
// surface; a save killed by SIGKILL leaves that set readable.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/plugins/end_to_end/segment_road.h"
#include "tests/testkit/temp_dir.h"

namespace {

using segment_road::Road;

std::string Bytes_Of(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class Segment_Road : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!road_.Install(&why)) GTEST_SKIP() << why;
    ASSERT_NE(DICOM_Module_Setup(nullptr, DICOMLIB_TABLES_BUILD_DIR), nullptr);
    ASSERT_EQ(phantom::Write_Series(nullptr, series_, size_), 1);
  }

  // Starts the program's parts and opens the demo series.
  void Open() {
    ASSERT_EQ(road_.Start(), 1) << segment_road::Log_Tail();
    std::string why;
    ASSERT_TRUE(road_.Open(series_, &why)) << why << "\n" << segment_road::Log_Tail();
  }

  // The GPU voxel holding bone nearest the middle of the volume: a place to
  // sculpt.
  std::array<int, 3> Bone_Near_Middle(const std::vector<std::uint8_t>& labels) {
    const std::array<int, 3> r = road_.Car_Res();
    std::array<int, 3> best{-1, -1, -1};
    long best_d = -1;
    for (int z = 0; z < r[2]; ++z)
      for (int y = 0; y < r[1]; ++y)
        for (int x = 0; x < r[0]; ++x) {
          if (!segment_road::Solid(labels[(std::size_t(z) * r[1] + y) * r[0] + x])) continue;
          const long d = long(x - r[0] / 2) * (x - r[0] / 2) + long(y - r[1] / 2) * (y - r[1] / 2) +
                         long(z - r[2] / 2) * (z - r[2] / 2);
          if (best_d < 0 || d < best_d) best_d = d, best = {x, y, z};
        }
    return best;
  }

  testkit::Temp_Dir dir_;
  const phantom::Size size_{};  // the demo's own
  const std::string series_ = dir_.dir() + "demo";
  Road road_{VORLAN_PLUGIN_BIN, dir_.dir()};
};

TEST_F(Segment_Road, ThresholdSculptUndoSaveAndReload) {
  ASSERT_NO_FATAL_FAILURE(Open());
  // The GPU volume is the series itself: cubic voxels are taken as they are.
  ASSERT_EQ(road_.Car_Res(), (std::array<int, 3>{size_.nx, size_.ny, size_.nz}));

  // Threshold: exactly the bone voxels, and their surface.
  ASSERT_EQ(road_.Threshold(phantom::Bone_Threshold_Stored), 1);
  const std::vector<std::uint8_t> bones = road_.Labels();
  const std::vector<segment_road::Triangle> bone_surface = road_.Triangles();
  ASSERT_GT(bone_surface.size(), 1000u);

  // One stroke: the labels inside the sphere go, nothing else changes.
  const std::array<int, 3> c = Bone_Near_Middle(bones);
  ASSERT_GE(c[0], 0);
  constexpr float radius = 4.5f;  // GPU voxels; no voxel centre lies near the sphere
  ASSERT_EQ(road_.Stroke(road_.Hit_At(c[0], c[1], c[2]), radius), 1);
  const std::vector<std::uint8_t> sculpted = road_.Labels();
  const std::array<int, 3> r = road_.Car_Res();
  std::int64_t removed = 0, wrong = 0;
  for (int z = 0; z < r[2]; ++z)
    for (int y = 0; y < r[1]; ++y)
      for (int x = 0; x < r[0]; ++x) {
        const std::size_t i = (std::size_t(z) * r[1] + y) * r[0] + x;
        const int d2 = (x - c[0]) * (x - c[0]) + (y - c[1]) * (y - c[1]) + (z - c[2]) * (z - c[2]);
        const bool expected = segment_road::Solid(bones[i]) && !(d2 <= radius * radius);
        wrong += segment_road::Solid(sculpted[i]) != expected;
        removed += segment_road::Solid(bones[i]) && !segment_road::Solid(sculpted[i]);
      }
  EXPECT_EQ(wrong, 0);
  EXPECT_GT(removed, 20);
  // The partial update's surface is the whole rebuild's.
  const std::vector<segment_road::Triangle> updated = road_.Triangles();
  EXPECT_NE(updated, bone_surface);
  (void)Fct_Cuda_Dispatch(segment_road::Full_Surface);
  const std::vector<segment_road::Triangle> rebuilt = road_.Triangles();
  EXPECT_EQ(updated.size(), rebuilt.size());
  EXPECT_TRUE(updated == rebuilt);

  // Undo, by the line Ctrl+Z runs: the labels bit for bit, and the surface,
  // updated over the box of the labels it gave back (inside the brush's
  // box) as after a stroke, equal to the whole build.
  Region_3D* refresh = road_.Var<Region_3D>(var_names::CUDA_REFRESH_CAR);
  ASSERT_NE(refresh, nullptr);
  *refresh = Region_3D(SPACE_PATIENT, 0, 0, 0, r[0] - 1, r[1] - 1, r[2] - 1);
  ASSERT_EQ(road_.Line("undo: undo"), 1);
  EXPECT_TRUE(road_.Labels() == bones);
  EXPECT_TRUE(road_.Triangles() == bone_surface);
  const float lo[3] = {refresh->x_min, refresh->y_min, refresh->z_min};
  const float hi[3] = {refresh->x_max, refresh->y_max, refresh->z_max};
  for (int a = 0; a < 3; ++a) {
    EXPECT_GE(lo[a], float(c[a]) - radius) << a;
    EXPECT_LE(hi[a], float(c[a]) + radius) << a;
  }
  // Redo takes the stroke again; that is what is saved.
  ASSERT_EQ(road_.Line("undo: redo"), 1);
  const std::uint64_t saved_sum = Road::Checksum(road_.Labels());
  EXPECT_EQ(saved_sum, Road::Checksum(sculpted));
  EXPECT_NE(saved_sum, Road::Checksum(bones));
  const std::uint32_t saved_triangles = road_.Triangle_Count();
  // The brush resting on the surface marks its sphere in the live labels
  // (0x80) until the pointer moves on; the save writes the labels alone.
  ASSERT_EQ(Cuda_Edit_Mark_Set(road_.Hit_At(c[0], c[1], c[2])), 1);
  const std::vector<std::uint8_t> marked = road_.Labels();
  ASSERT_TRUE(std::any_of(marked.begin(), marked.end(), [](std::uint8_t t) { return (t & 0x80) != 0; }));
  ASSERT_EQ(road_.Save(), 1) << segment_road::Log_Tail();
  EXPECT_TRUE(road_.Labels() == marked) << "the live labels keep their marks";
  Saved_Set_Names names;
  ASSERT_TRUE(road_.Names(&names));
  for (const std::string& file : {names.script, names.gli, names.tag}) EXPECT_TRUE(std::filesystem::exists(file));
  std::vector<std::uint8_t> labels = marked;
  for (std::uint8_t& t : labels) t &= 0x7F;
  const std::string tag_file = Bytes_Of(names.tag);
  ASSERT_GT(tag_file.size(), labels.size());
  EXPECT_TRUE(std::equal(labels.begin(), labels.end(), tag_file.end() - std::ptrdiff_t(labels.size())))
      << "the saved set holds the labels, no mark";

  // A save killed before it committed leaves the set as it was.
  ASSERT_TRUE(road_.Save_Killed());
  EXPECT_TRUE(std::filesystem::exists(Saved_Set_Names_With(names, "new").tag));
  EXPECT_FALSE(std::filesystem::exists(Saved_Set_Marker(names)));
  road_.Stop();

  // A new run reads the saved set back: the same labels and surface.
  ASSERT_NO_FATAL_FAILURE(Open());
  EXPECT_EQ(Road::Checksum(road_.Labels()), saved_sum);
  EXPECT_EQ(road_.Triangle_Count(), saved_triangles);
}

// The device array `name` of `count` values.
template <typename T>
std::vector<T> Segment_Road_Device(Road& road, const char* name, std::size_t count) {
  T** p = road.Var<T*>(name);
  std::vector<T> out(count);
  if (p == nullptr || *p == nullptr || count == 0) return {};
  if (cudaMemcpy(out.data(), *p, count * sizeof(T), cudaMemcpyDeviceToHost) != cudaSuccess) return {};
  return out;
}

// The host copy `id` of `node` as `count` values (empty when it is not made).
template <typename T>
std::vector<T> Segment_Road_Host(Vorlan_2D* node, std::uint32_t id, std::size_t count) {
  Vorlan_Buffer* b = node != nullptr ? node->User_Get(id) : nullptr;
  if (b == nullptr || b->Data_Get() == nullptr || b->Size_Get() < count * sizeof(T)) return {};
  const auto* p = static_cast<const T*>(b->Data_Get());
  return std::vector<T>(p, p + count);
}

// The open makes no host copy of the volumes: they are made at the first
// ask (here the one another group's load makes), equal to the device, and
// again after the threshold and a stroke changed the device.
TEST_F(Segment_Road, HostCopiesAreMadeWhenAskedForAndFollowEdits) {
  ASSERT_NO_FATAL_FAILURE(Open());
  Vorlan_2D* group = road_.Group();
  const std::uint32_t* flag = road_.Var<std::uint32_t>(var_names::CUDA_FLAG);
  ASSERT_NE(flag, nullptr);
  Vorlan_2D* labels_on = (*flag & CUDA_FLAG_SHARE_TAG) != 0 ? group->Parent_Get_Pt() : group;
  const std::size_t n = road_.Car_Count();
  std::uint16_t** wres = road_.Var<std::uint16_t*>(var_names::CUDA_WRK_RES);
  ASSERT_TRUE(wres != nullptr && *wres != nullptr);
  const std::size_t work = std::size_t((*wres)[0]) * (*wres)[1] * (*wres)[2];
  EXPECT_TRUE(Segment_Road_Host<float>(group, USER_CUDA_CAR_GLI, n).empty());
  EXPECT_TRUE(Segment_Road_Host<std::uint8_t>(labels_on, USER_CUDA_CAR_TAG, n).empty());
  EXPECT_TRUE(Segment_Road_Host<float>(group, USER_CUDA_WRK_GLI, work).empty());
  EXPECT_TRUE(Segment_Road_Host<std::uint8_t>(labels_on, USER_CUDA_WRK_TAG, work).empty());

  const auto expect_copies = [&](const char* when) {
    EXPECT_NE(Cuda_Host_Settle(), 0) << when;
    EXPECT_TRUE(Segment_Road_Host<float>(group, USER_CUDA_CAR_GLI, n) ==
                Segment_Road_Device<float>(road_, var_names::CUDA_CAR_GLI, n))
        << when << ": grey levels";
    EXPECT_TRUE(Segment_Road_Host<std::uint8_t>(labels_on, USER_CUDA_CAR_TAG, n) == road_.Labels())
        << when << ": labels";
    EXPECT_TRUE(Segment_Road_Host<float>(group, USER_CUDA_WRK_GLI, work) ==
                Segment_Road_Device<float>(road_, var_names::CUDA_WRK_GLI, work))
        << when << ": work grey levels";
    EXPECT_TRUE(Segment_Road_Host<std::uint8_t>(labels_on, USER_CUDA_WRK_TAG, work) ==
                Segment_Road_Device<std::uint8_t>(road_, var_names::CUDA_WRK_TAG, work))
        << when << ": work labels";
  };
  expect_copies("after the open");

  ASSERT_EQ(road_.Threshold(phantom::Bone_Threshold_Stored), 1);
  const std::vector<std::uint8_t> bones = road_.Labels();
  const std::array<int, 3> c = Bone_Near_Middle(bones);
  ASSERT_GE(c[0], 0);
  ASSERT_EQ(road_.Stroke(road_.Hit_At(c[0], c[1], c[2]), 4.5f), 1);
  ASSERT_FALSE(road_.Labels() == bones);
  expect_copies("after the threshold and a stroke");
}

}  // namespace
