// The instruction pictures' reading and composition built with their own
// sources under AddressSanitizer: a right picture larger than the left one
// (appended past the texture's buffer before it was refused), pictures of
// every size class, and every control bound to names and to codes past the
// action table, on pictures smaller than the labels' places.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/utilcore/images.h"
#include "tests/core/model/fake_variables.h"
#include "tests/testkit/capture_sink.h"
#include "tests/testkit/temp_dir.h"
#include "vr/modes/common/vr_room.h"

namespace {

void Bounded_Room_Picture(const testkit::Temp_Dir& dir, const char* name, int w, int h) {
  std::vector<std::uint8_t> px(std::size_t(w) * h * 4, 200);
  IGB_data image;
  image.width = w;
  image.height = h;
  image.bytes_per_pixel = 4;
  image.pixels = px.data();
  ASSERT_NE(TGA_Write_Image((dir.path() / name).c_str(), &image, 1), 0);
}

class Bounded_Room : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = dir_.dir();
    fake_.Add("$DEFAULT_ICON_PATH", &folder_pt_);
    fake_.Add("$VR_HAND_LEFT", &left_pt_);
    fake_.Add("$VR_HAND_RIGHT", &right_pt_);
    vr_room::Room_Reset();
  }
  coretest::Fake_Variables fake_;
  testkit::Capture_Sink sink_;
  testkit::Temp_Dir dir_;
  std::string folder_;
  char* folder_pt_ = nullptr;
  std::uint8_t left_[8] = {}, right_[8] = {};
  std::uint8_t* left_pt_ = left_;
  std::uint8_t* right_pt_ = right_;
};

TEST_F(Bounded_Room, RightPictureLargerThanTheLeftIsRefused) {
  folder_pt_ = folder_.data();
  const struct {
    int lw, lh, rw, rh;
    bool read;
  } cases[] = {{16, 8, 64, 64, false}, {16, 8, 16, 9, false}, {16, 8, 17, 8, false}, {16, 8, 8, 4, false},
               {16, 8, 16, 8, true},   {1, 1, 1, 1, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.lw << "x" << c.lh << " " << c.rw << "x" << c.rh);
    Bounded_Room_Picture(dir_, vr_room::Picture_Left, c.lw, c.lh);
    Bounded_Room_Picture(dir_, vr_room::Picture_Right, c.rw, c.rh);
    Vr_Picture out;
    EXPECT_EQ(VR_Inst_Read(vr_room::Picture_Left, vr_room::Picture_Right, &out), c.read);
    EXPECT_EQ(out.rgba.size(), c.read ? std::size_t(c.lw) * c.lh * 8 : 0u);
  }
}

TEST_F(Bounded_Room, LabelsOnSmallPicturesStayInside) {
  folder_pt_ = folder_.data();
  for (int i = 0; i < 8; ++i) {
    left_[i] = std::uint8_t(i * 2 + 1);
    right_[i] = std::uint8_t(i == 7 ? 255 : 17 - i);
  }
  for (const int side : {1, 40, 300}) {
    SCOPED_TRACE(side);
    Bounded_Room_Picture(dir_, vr_room::Picture_Left, side, side);
    Bounded_Room_Picture(dir_, vr_room::Picture_Right, side, side);
    Vr_Picture out;
    ASSERT_TRUE(VR_Inst_Texture(nullptr, &out));
    EXPECT_EQ(out.rgba.size(), std::size_t(side) * side * 8);
  }
}

}  // namespace
