// The brush and the overlays in a headset frame of the loaded mode: the
// clip lines' blue and green and the outline's red reach both eyes when the
// overlay byte asks for them, the hiding bits and a missing group take them
// away, and the brush shows in the edit colour. The left eyes are kept as
// test-artefacts/vr/vr_scene_marks.png and vr_brush.png.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/canvas/canvas_png.h"
#include "platform/headset/headset_sim.h"
#include "tests/plugins/vr_sculpt/vr_world.h"

namespace {

struct Marks_Count {
  int blue = 0, green = 0, red = 0;
};

// Pixels near pure blue, green and red in one eye's RGBA bytes.
Marks_Count Marks_In(const std::vector<std::uint8_t>& px) {
  Marks_Count n;
  for (std::size_t i = 0; i + 3 < px.size(); i += 4) {
    const int r = px[i], g = px[i + 1], b = px[i + 2];
    n.blue += b > 120 && r < 40 && g < 40;
    n.green += g > 120 && r < 40 && b < 40;
    n.red += r > 120 && g < 40 && b < 40;
  }
  return n;
}

class Vr_Scene_Marks : public vrtest::Vr_World {
 protected:
  void SetUp() override {
    Vr_World::SetUp();
    Start_Vr();
    if (HasFatalFailure()) return;
    Group(1.0f, 0.0f, 0.0f, 1.0f);
    // A GPU volume of 8 × 8 × 8 voxels of 5 cm about the room's origin, with
    // its region of interest strictly inside.
    *Var<std::uint16_t*>("$CUDA_CAR_RES") = res_;
    *Var<float*>("$CUDA_CAR_ORG") = org_;
    *Var<float*>("$CUDA_CAR_INC") = inc_;
    *Var<std::uint16_t*>("$CUDA_ROI_MIN") = roi_min_;
    *Var<std::uint16_t*>("$CUDA_ROI_MAX") = roi_max_;
    *Var<std::uint8_t>("$VR_BOX") = 0;
    *Var<std::uint8_t>("$VR_HAND_MODEL") = 0;
    Headset_Sim_Capture(true, 2);
    ASSERT_EQ(vr_->Ctrl_Open(0), 1);
    Store<std::uint8_t>("$VR_EDIT", 0);  // no brush unless a test asks
  }
  void TearDown() override {
    for (const char* name : {"$CUDA_CAR_RES", "$CUDA_ROI_MIN", "$CUDA_ROI_MAX"})
      if (std::uint16_t** slot = Var<std::uint16_t*>(name)) *slot = nullptr;
    for (const char* name : {"$CUDA_CAR_ORG", "$CUDA_CAR_INC"})
      if (float** slot = Var<float*>(name)) *slot = nullptr;
    Vr_World::TearDown();
  }
  // One frame with this overlay byte; the marks of both eyes.
  std::vector<Marks_Count> Marks(std::uint8_t overlay) {
    Store<std::uint8_t>("$VR_OVERLAY", overlay);
    EXPECT_EQ(Frame(), 1);
    const std::vector<Headset_Sim_Capture_Frame> frames = Headset_Sim_Captured();
    if (frames.empty()) return {};
    last_ = frames.back();
    return {Marks_In(last_.eye[0]), Marks_In(last_.eye[1])};
  }
  void Keep(const char* name) {
    const Headset_Rect& v = last_.viewport[0];
    std::vector<std::uint32_t> words(std::size_t(v.w) * std::size_t(v.h));
    const std::vector<std::uint8_t>& px = last_.eye[0];
    for (std::size_t i = 0; i < words.size() && 4 * i + 2 < px.size(); ++i)
      words[i] = (std::uint32_t{px[4 * i]} << 16) | (std::uint32_t{px[4 * i + 1]} << 8) | px[4 * i + 2];
    const std::filesystem::path dir = std::filesystem::path(VORLAN_TEST_ARTEFACTS) / "vr";
    std::filesystem::create_directories(dir);
    EXPECT_EQ(Canvas_Write_Png_Pixels(words.data(), words.size(), v.w, v.h, (dir / name).c_str()), 1);
  }

  std::uint16_t res_[3] = {8, 8, 8}, roi_min_[3] = {2, 2, 2}, roi_max_[3] = {5, 5, 5};
  float org_[3] = {-0.175f, -0.175f, -0.175f}, inc_[3] = {0.05f, 0.05f, 0.05f};
  Headset_Sim_Capture_Frame last_;
};

TEST_F(Vr_Scene_Marks, OverlayByteChoosesTheLines) {
  const struct {
    std::uint8_t overlay;
    bool clip, outside;
  } cases[] = {
      {0x00, false, false}, {0x01, true, false},  {0x02, false, true},
      {0x03, true, true},   {0x13, false, true},  {0x23, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.overlay));
    const std::vector<Marks_Count> eyes = Marks(c.overlay);
    ASSERT_EQ(eyes.size(), 2u);
    for (const Marks_Count& n : eyes) {
      EXPECT_EQ(n.blue > 0, c.clip) << n.blue;
      EXPECT_EQ(n.green > 0, c.clip) << n.green;
      EXPECT_EQ(n.red > 0, c.outside) << n.red;
    }
  }
  (void)Marks(0x03);
  Keep("vr_scene_marks.png");
  // Without a group on the GPU nothing is drawn.
  Store<Vorlan_2D*>("$CUDA_GROUP", nullptr);
  for (const Marks_Count& n : Marks(0x03)) EXPECT_EQ(n.blue + n.green + n.red, 0);
  Store<Vorlan_2D*>("$CUDA_GROUP", group_);
}

TEST_F(Vr_Scene_Marks, BrushShowsInTheEditColour) {
  Store<std::uint8_t>("$VR_EDIT", 0x01);
  Store<float>("$CUDA_EDIT_RADIUS", 40.0f);
  Store<float>("$CUDA_EDIT_PRESSURE", 1.0f);
  Store<std::uint16_t>("$CUDA_EDIT_MODE", 8);  // cyan
  const auto cyan = [this](std::uint8_t shape) {
    Store<std::uint8_t>("$CUDA_EDIT_SHAPE", shape);
    (void)Marks(0);
    int n = 0;
    for (const std::vector<std::uint8_t>& px : last_.eye)
      for (std::size_t i = 0; i + 3 < px.size(); i += 4) n += px[i] < 40 && px[i + 1] > 40 && px[i + 2] > 40;
    return n;
  };
  for (std::uint8_t shape : {3, 2, 1}) EXPECT_GT(cyan(shape), 0) << int(shape);
  Keep("vr_brush.png");
  EXPECT_EQ(cyan(0), 0) << "a shape that is no brush draws nothing";
}

}  // namespace
