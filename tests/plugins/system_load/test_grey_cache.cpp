// The grey cache of every frame of a tree read from files: study, series and
// acquisition levels above the frames, each cache value equal, bit for bit,
// to the value the frame's record holds.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <vector>

#include "core/model/frame_2d.h"
#include "imgconv/core/pixel_access.h"
#include "tests/plugins/system_load/test_read_fixture.h"
#include "tests/testkit/temp_dir.h"

namespace {

class Grey_Cache : public read_test::Read_Test {};

void Frames_Below(Vorlan_2D* node, std::vector<Vorlan_2D_Frame*>* out) {
  if (node->Class_A_Get() == CLASS_2D_FRAME) {
    out->push_back(static_cast<Vorlan_2D_Frame*>(node));
    return;
  }
  for (int i = 0; i < node->Child_Get_Nb(); ++i) Frames_Below(node->Child_At(i), out);
}

int Levels_Above(Vorlan_2D* node) {
  int n = 0;
  for (Vorlan_2D* p = node->Parent_Get_Pt(); p != nullptr && p->Parent_Get_Pt() != nullptr; p = p->Parent_Get_Pt()) ++n;
  return n;
}

TEST_F(Grey_Cache, EveryFrameOfAThreeLevelTreeHoldsItsRecordsValues) {
  Load();
  testkit::Temp_Dir dir;
  const int slices = 4;
  const std::filesystem::path path = dir.path() / "slices.dcm";
  read_test::Write_Multi_Frame(path, slices);
  ASSERT_GE(Parse({"image", read_test::Q(path.string())}), 1);

  Vorlan_2D** root = Var<Vorlan_2D*>("$DB_2D_ROOT_PT");
  ASSERT_TRUE(root != nullptr && *root != nullptr);
  std::vector<Vorlan_2D_Frame*> frames;
  Frames_Below(*root, &frames);
  ASSERT_EQ(frames.size(), std::size_t(slices));

  std::set<int> seen;
  for (Vorlan_2D_Frame* frame : frames) {
    EXPECT_EQ(Levels_Above(frame), 3) << "study, series and acquisition above every frame";
    ASSERT_NE(frame->Image, nullptr);
    float** rows = frame->Work_GLI_Get();
    ASSERT_NE(rows, nullptr);
    for (int y = 0; y < frame->Res_Y; ++y) {
      for (int x = 0; x < frame->Res_X; ++x) {
        const std::int32_t stored = Kest_Image_Pixel_Get_Int(nullptr, frame->Image, std::int16_t(x), std::int16_t(y),
                                                             std::int16_t(frame->Pos_Z), std::int16_t(frame->Pos_T));
        const float expected = float(stored);
        EXPECT_EQ(std::memcmp(&rows[y][x], &expected, sizeof expected), 0)
            << frame->Name_Get() << " (" << x << ", " << y << "): " << rows[y][x] << " against " << expected;
        seen.insert(stored);
      }
    }
  }
  // The values written to the file, each once: every frame showed its own slice.
  std::set<int> written;
  for (int i = 0; i < 4 * slices; ++i) written.insert(i);
  EXPECT_EQ(seen, written);
}

}  // namespace
