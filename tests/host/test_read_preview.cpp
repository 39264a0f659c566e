// The picture of a series while it is read: when it is due, how a slice is
// fitted into a window and mapped to grey, and over which windows of a
// headless layer a run shows it.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/model/class_ids.h"
#include "core/model/database.h"
#include "core/view/vorlan_window.h"
#include "host/startup/read_preview.h"
#include "imgconv/core/kest_image.h"
#include "platform/window/win_surface.h"
#include "tests/core/model/model_world.h"
#include "tests/core/opengl/ogl_fixture.h"

namespace {

// After the first file, then only once the period has passed since the
// last one.
TEST(Read_Preview, DueAfterTheFirstFileThenOncePerPeriod) {
  struct Case {
    int done;
    std::int64_t now, last;
    bool due;
    const char* why;
  };
  constexpr std::int64_t P = Read_Preview_Period_Ms;
  const Case cases[] = {
      {1, 5, 1000, true, "the first file always shows, whatever an earlier run left"},
      {2, 1000 + P - 1, 1000, false, "too soon after the last picture"},
      {2, 1000 + P, 1000, true, "a period of read time has passed"},
      {0, 1000 + 10 * P, 1000, false, "no file read yet"},
  };
  for (const Case& c : cases) {
    std::int64_t last = c.last;
    EXPECT_EQ(Read_Preview_Due(c.done, c.now, &last), c.due) << c.why;
    EXPECT_EQ(last, c.due ? c.now : c.last) << c.why;
  }
}

// A record over `values` (res_x × res_y, one byte or one 16-bit word each).
struct Record {
  Kest_Image r{};
  std::vector<std::uint8_t> bytes;
  Record(int res_x, int res_y, std::uint8_t type, const std::vector<int>& values) {
    r.res_x = std::uint16_t(res_x), r.res_y = std::uint16_t(res_y), r.res_z = 1, r.res_t = 1;
    r.g2.pix_type = type;
    r.g2.pix_fill = Kest_No_Fill;
    r.g1.dim = Vector_4{1.0f, 1.0f, 1.0f, 1.0f};
    for (int v : values) {
      if (type == Image_Data_UChar) {
        bytes.push_back(std::uint8_t(v));
      } else {
        bytes.push_back(std::uint8_t(v & 0xFF));  // the host's order: little-endian
        bytes.push_back(std::uint8_t((v >> 8) & 0xFF));
      }
    }
    r.data = bytes.data();
    if (type == Image_Data_Short) r.g2.pix_size = 16, r.g2.pix_high_bit = 15, r.g2.pix_store = 16;
  }
};

std::uint32_t Grey(int g) { return std::uint32_t(g) * 0x010101u; }

TEST(Read_Preview, FitsTheSliceIntoTheWindowAndMapsTheDisplayRangeToGrey) {
  const std::vector<int> ramp{0, 1, 2, 3, 4, 5, 6, 7};  // 4 × 2
  struct Case {
    Record rec;
    int view_w, view_h;
    bool fitted;
    int x, y, w, h;
    std::vector<std::pair<int, std::uint32_t>> at;  // (index into the picture, colour)
    const char* why;
  };
  std::vector<Case> cases;
  auto add = [&](Record rec, int vw, int vh, bool fitted, int x, int y, int w, int h,
                 std::vector<std::pair<int, std::uint32_t>> at, const char* why) {
    cases.push_back(Case{std::move(rec), vw, vh, fitted, x, y, w, h, std::move(at), why});
  };
  {
    Record r(4, 2, Image_Data_UChar, ramp);
    r.r.g2.pix_min = 0, r.r.g2.pix_max = 7;
    add(std::move(r), 8, 8, true, 0, 2, 8, 4, {{0, Grey(0)}, {31, Grey(255)}, {2, Grey(36)}},
        "twice the size, centred in height; the smallest value black, the largest white");
  }
  {
    Record r(4, 2, Image_Data_UChar, ramp);
    r.r.g2.pix_min = 0, r.r.g2.pix_max = 7;
    r.r.g1.dim.y = 2.0f;
    add(std::move(r), 8, 8, true, 0, 0, 8, 8, {{0, Grey(0)}, {63, Grey(255)}}, "rows twice as far apart as columns");
  }
  {
    Record r(4, 2, Image_Data_UChar, ramp);
    r.r.g2.pix_min = 0, r.r.g2.pix_max = 7;
    r.r.g1.dim = Vector_4{0.0f, 0.0f, 0.0f, 0.0f};
    add(std::move(r), 3, 8, true, 0, 3, 3, 2, {}, "no spacing counts as square pixels; a narrow window");
  }
  {
    Record r(4, 2, Image_Data_UChar, ramp);
    r.r.g2.pix_min = 0, r.r.g2.pix_max = 7;
    r.r.g2.window_center = 4, r.r.g2.window_width = 2;
    add(std::move(r), 4, 2, true, 0, 0, 4, 2, {{0, Grey(0)}, {2, Grey(0)}, {4, Grey(128)}, {7, Grey(255)}},
        "the record's window, its width on each side of the centre, wins over the values");
  }
  add(Record(4, 2, Image_Data_UChar, {2, 3, 4, 5, 6, 7, 8, 9}), 4, 2, true, 0, 0, 4, 2,
      {{0, Grey(0)}, {7, Grey(255)}}, "no values stated: those of the slice");
  {
    Record r(2, 2, Image_Data_Short, {-100, 0, 100, 50});
    r.r.g2.pix_min = -100, r.r.g2.pix_max = 100;
    add(std::move(r), 2, 2, true, 0, 0, 2, 2, {{0, Grey(0)}, {1, Grey(128)}, {2, Grey(255)}, {3, Grey(191)}},
        "signed 16-bit values");
  }
  add(Record(4, 2, Image_Data_RGB_8, ramp), 8, 8, false, 0, 0, 0, 0, {}, "colour is not shown");
  {
    Record r(4, 2, Image_Data_UChar, ramp);
    r.r.data = nullptr;
    add(std::move(r), 8, 8, false, 0, 0, 0, 0, {}, "no pixels yet");
  }
  add(Record(4, 2, Image_Data_UChar, ramp), 0, 8, false, 0, 0, 0, 0, {}, "a window without width");
  add(Record(0, 2, Image_Data_UChar, {}), 8, 8, false, 0, 0, 0, 0, {}, "a record without columns");

  for (Case& c : cases) {
    Read_Preview_Image out;
    out.width = 99;
    ASSERT_EQ(Read_Preview_Fit(&c.rec.r, c.view_w, c.view_h, &out), c.fitted) << c.why;
    EXPECT_EQ(out.x, c.x) << c.why;
    EXPECT_EQ(out.y, c.y) << c.why;
    EXPECT_EQ(out.width, c.w) << c.why;
    EXPECT_EQ(out.height, c.h) << c.why;
    ASSERT_EQ(out.pixels.size(), std::size_t(c.w) * std::size_t(c.h)) << c.why;
    for (const auto& [i, colour] : c.at) EXPECT_EQ(out.pixels[std::size_t(i)], colour) << c.why << " at " << i;
  }
  Read_Preview_Image none;
  EXPECT_FALSE(Read_Preview_Fit(nullptr, 8, 8, &none));
}

// What a window of the layer shows now.
std::vector<std::uint32_t> Shown_Pixels(Win_Handle window) {
  std::vector<std::uint32_t> shown;
  int width = 0, height = 0;
  EXPECT_EQ(Win_Read_Shown_Pixels(window, &shown, &width, &height), 1);
  return shown;
}

// A run's picture goes only over windows that will show the series read, and
// only once the run has read a file. A script whose every line named a
// missing file laid the file read before it over the windows, which nothing
// drew again; windows on the GPU volume's slices keep them after a read and
// got the new series' picture meanwhile.
TEST(Read_Preview, ARunShowsOnlyAFileItReadAndNotOverTheGpuVolumesSlices) {
  ogltest::Layer layer{"headless"};
  ASSERT_TRUE(layer.open());
  coretest::Model_World world;
  Vorlan_Window series_window, slice_window;
  Vorlan_Window* windows[2] = {&series_window, &slice_window};
  for (int i = 0; i < 2; ++i) {
    windows[i]->Class_A_Set(WINDOW_MODE_ONE);
    windows[i]->Class_B_Set(std::uint16_t(i));
    windows[i]->State = 1;
    windows[i]->Draw_Handle = layer.Window(64, 48);
    ASSERT_NE(windows[i]->Draw_Handle, nullptr);
    ASSERT_EQ(Win_Flush_Surface(windows[i]->Draw_Handle), 1);
    world.windows[i] = windows[i];
  }
  world.window_nb = 2;
  Vorlan_2D_File* earlier = world.Open("/data/a_earlier.dcm", coretest::Make_List({coretest::Make_Record(8, 8)}));
  ASSERT_EQ(Database_2D_Cleanup(), 1);
  ASSERT_EQ(Database_2D_File_Add(earlier), 1);
  auto* slices = new Vorlan_2D();
  slices->Class_A_Set(CLASS_2D_VOLUME);
  ASSERT_EQ(world.root->Child_Add(slices), 1);
  ASSERT_EQ(Class_Frame_Insert(slices, earlier, 0, 0, 0), 1);
  world.frame_cur[1] = slices->Child_At(0);
  const std::vector<std::uint32_t> series_before = Shown_Pixels(series_window.Draw_Handle);
  const std::vector<std::uint32_t> slices_before = Shown_Pixels(slice_window.Draw_Handle);

  // The main loop turned; then a run whose first line read nothing.
  EXPECT_EQ(Read_Preview_Withdraw(), 0);
  EXPECT_EQ(Read_Preview_Serve(1), 0) << "a picture of a file read before the run";
  EXPECT_EQ(Shown_Pixels(series_window.Draw_Handle), series_before);

  // Its next line read a file: shown in the series window alone.
  Vorlan_2D_File* read = world.Open("/data/b_read.dcm", coretest::Make_List({coretest::Make_Record(8, 8)}));
  ASSERT_EQ(Database_2D_File_Add(read), 1);
  EXPECT_EQ(Read_Preview_Serve(1), 1);
  EXPECT_NE(Shown_Pixels(series_window.Draw_Handle), series_before);
  EXPECT_EQ(Shown_Pixels(slice_window.Draw_Handle), slices_before) << "a picture over the GPU volume's slices";
  EXPECT_EQ(Read_Preview_Withdraw(), 1);
  EXPECT_EQ(Shown_Pixels(series_window.Draw_Handle), series_before);
}

}  // namespace
