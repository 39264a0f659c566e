// Thumbnails: the size steps, the label colours, the grey levels of the
// window and of the measured range, and the icon thread serving requests
// for files a scan found.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <vector>

#include "browse_fixture.h"
#include "panels/browser/browse_work_file.h"
#include "panels/browser/browse_work_icon.h"
#include "tests/testkit/capture_sink.h"
#include "tests/testkit/temp_dir.h"

namespace {

using browse_test::Slice;

// Checks the thumbnail code from its plain functions up to the thread that serves requests. Steps,
// colours and grey levels are compared with numbers worked out by hand on small records in memory.
// The thread tests write files, start the icons, let a scanner fill a store and then ask for
// thumbnails. A callback reports finished ones under a mutex, and the test waits for it, or
// flushes, before it loads a thumbnail.
TEST(Browse_Icon_Size, StepsFollowTheFactorsAndLimits) {
  struct Case {
    int from;
    bool bigger;
    std::vector<int> sides;
  };
  // Sides are cut to whole numbers and kept within 16 to 128. Upwards 64 gives 85.3, so 85, then
  // 113, and the next 150 is held at 128; downwards 27 gives 20.25, so 20, and the next 15 is
  // raised to 16.
  const Case cases[] = {
      {64, true, {85, 113, 128, 128, 128}},
      {64, false, {48, 36, 27, 20, 16, 16}},
      {128, false, {96}},
      {96, true, {127}},  // the factor is slightly below 4/3
  };
  for (const Case& k : cases) {
    int side = k.from;
    for (int expected : k.sides) {
      // Each result is the input of the next step, so what is cut off adds up along the row.
      side = Browse_Icon_Step(side, k.bigger);
      EXPECT_EQ(side, expected) << "from " << k.from;
    }
  }
}

// Entries 16 and 17 each take one generator value, lowest byte first as red: 0x10D63AF1 gives F1,
// 3A, D6, and its top byte is not used.
TEST(Browse_Icon_Colours, FixedEntriesThenParkMiller) {
  const Browse_Label_Colours c = Browse_Label_Colours_Make();
  EXPECT_EQ(c[1], (std::array<uint8_t, 3>{255, 0, 0}));
  EXPECT_EQ(c[10], (std::array<uint8_t, 3>{208, 208, 255}));
  EXPECT_EQ(c[15], (std::array<uint8_t, 3>{192, 192, 0}));
  // The second value after seed 1 is 282475249 = 0x10D63AF1.
  EXPECT_EQ(c[16], (std::array<uint8_t, 3>{0xF1, 0x3A, 0xD6}));
  // The third is 1622650073 = 0x60B7ACD9.
  EXPECT_EQ(c[17], (std::array<uint8_t, 3>{0xD9, 0xAC, 0xB7}));
}

// Reads the low byte, which is blue, of a row-major pixel; that is the grey level only where no
// label tints the pixel.
uint8_t Grey_At(const Browse_Thumbnail& t, int x, int y) { return t.pixels[std::size_t(y) * t.width + x] & 0xFF; }

struct Window_Case {
  const char* why;
  int width, centre;
  float slope, intercept;
  int base;  // pixel (x, y) = base + x + 8y
  std::vector<int> greys;  // of pixels (0,0), (1,0), (2,0), (3,0)
};

// In the first case pixels 50 to 53 rescale to 0, 2, 4 and 6. The DICOM linear window for width 5
// and centre 3 is ((v - 2.5) / 4 + 0.5) × 255, so 2 gives 95.6, cut to 95, and 6 is clamped to
// 255. In the last case the pixels run from 0 to 63, so one step is 255 / 63, just over 4.
const Window_Case Window_Cases[] = {
    {"rescale is value x slope + intercept before the window", 5, 3, 2, -100, 50, {0, 95, 223, 255}},
    {"a window of width 1 is a threshold, not a division by zero", 1, 3, 1, 0, 0, {0, 0, 0, 255}},
    {"no window: the measured range", 0, 0, 1, 0, 0, {0, 4, 8, 12}},
};

TEST(Browse_Thumbnail, GreyLevelsFollowTheWindowOrTheRange) {
  const Browse_Label_Colours colours = Browse_Label_Colours_Make();
  for (const Window_Case& k : Window_Cases) {
    SCOPED_TRACE(k.why);
    browse_test::Record r = browse_test::Make_Record(
        {.base = k.base, .window_width = k.width, .window_center = k.centre, .slope = k.slope, .intercept = k.intercept});
    Browse_Header h;
    h.window_width = k.width;
    h.window_center = k.centre;
    h.rescale_slope = k.slope;
    h.rescale_intercept = k.intercept;
    // 8 × 8 pixels into 8 × 8: one pixel each.
    std::shared_ptr<Browse_Thumbnail> t = Browse_Thumbnail_Make(r.get(), h, 8, colours);
    ASSERT_NE(t, nullptr);
    for (int x = 0; x < 4; ++x) EXPECT_EQ(Grey_At(*t, x, 0), k.greys[x]) << "x=" << x;
  }
}

TEST(Browse_Thumbnail, LabelsTintAndLargerSidesKeepTheGreyBorder) {
  const Browse_Label_Colours colours = Browse_Label_Colours_Make();
  browse_test::Record r = browse_test::Make_Record({});
  // One label byte per pixel, 8 × 8 in all; the zeros from calloc leave the other 63 pixels
  // without a label.
  r->data_TAG = static_cast<uint8_t*>(std::calloc(64, 1));
  r->data_TAG[63] = 1;  // pixel (7, 7), grey 255 from the range 0..63
  Browse_Header h;
  std::shared_ptr<Browse_Thumbnail> t = Browse_Thumbnail_Make(r.get(), h, 16, colours);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->made, 0x10001u);
  // Sampling step 0.5: rows and columns repeat; all 16 lie inside the image.
  EXPECT_EQ(t->pixels[15 * 16 + 15], 0xFE0000u);  // red 255 × 255 / 256
  EXPECT_EQ(t->pixels[0], 0u);
  browse_test::Record flat = browse_test::Make_Record({});
  flat->res_y = 4;  // 8 wide, 4 high: the lower half of the cell stays grey
  std::shared_ptr<Browse_Thumbnail> g = Browse_Thumbnail_Make(flat.get(), h, 8, colours);
  // Row 3 is the last one inside the image and row 4 the first below it, so the two checks pin the
  // edge exactly.
  EXPECT_NE(g->pixels[3 * 8], 0xAAAAAAu);
  EXPECT_EQ(g->pixels[4 * 8], 0xAAAAAAu);
}

TEST(Browse_Icons_Thread, RequestsAreServedAndFlushesWait) {
  testkit::Capture_Sink sink;
  browse_test::Setup_Tables();
  testkit::Temp_Dir dir;
  for (int i = 0; i < 3; ++i) browse_test::Write(dir.dir() + "f" + std::to_string(i) + ".dcm", {.image = i + 1});
  Browse_Tables tables;
  tables.Define(0, "By File");
  Browse_Store store;
  Browse_Icons icons;
  std::mutex mutex;
  std::condition_variable done;
  int painted = 0;
  icons.made = [&](Browse_Tree*, Browse_File*) {
    std::lock_guard lock(mutex);
    ++painted;
    done.notify_all();
  };
  ASSERT_EQ(icons.Start(), 1);
  Browse_Scanner scanner(browse_test::Setup_For(1, &tables, &store, &icons));
  ASSERT_EQ(scanner.Read(dir.dir().c_str()), 1);
  scanner.Wait();
  // The requests carry the addresses of these cells, so they have to stay in place until all three
  // callbacks have come.
  Browse_Tree cells[3];
  {
    auto reader = store.Reader();
    ASSERT_EQ(store.Files().size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(icons.Request(store.Files()[i].get(), &cells[i]), 1);
  }
  {
    std::unique_lock lock(mutex);
    // The predicate also covers callbacks that came before this wait began, whose notification
    // nobody was waiting for.
    done.wait(lock, [&] { return painted == 3; });
  }
  {
    auto reader = store.Reader();
    for (const auto& f : store.Files()) {
      std::shared_ptr<const Browse_Thumbnail> t = f->headers[0].thumbnail.load();
      ASSERT_NE(t, nullptr);
      EXPECT_EQ(t->width, Browse_Icon_Size());
      EXPECT_EQ(icons.Request(f.get(), nullptr), 0);  // made already
    }
  }
  // A size step drops every thumbnail.
  const int before = Browse_Icon_Size();
  EXPECT_EQ(icons.Change_Size(true, &store), 1);
  EXPECT_EQ(Browse_Icon_Size(), Browse_Icon_Step(before, true));
  {
    auto reader = store.Reader();
    for (const auto& f : store.Files()) EXPECT_EQ(f->headers[0].thumbnail.load(), nullptr);
  }
  // The icon size is shared by the whole process, so it is put back for the tests that run after
  // this one.
  Browse_Icon_Size_Set(before);
  icons.Stop();
  EXPECT_EQ(icons.State(), BROWSE_ICON_ENDED);
  // The size step left this file without a thumbnail, so the 0 comes from the stopped thread and
  // not from an icon already made.
  EXPECT_EQ(icons.Request(store.Files()[0].get(), nullptr), 0);
}

TEST(Browse_Icons_Thread, AFileOfSeveralFramesGetsASmallerThumbnail) {
  testkit::Capture_Sink sink;
  browse_test::Setup_Tables();
  testkit::Temp_Dir dir;
  browse_test::Record r = browse_test::Make_Record({});
  // Five frames of 8 × 8.
  std::free(r->data);
  r->res_t = 5;
  auto* pixels = static_cast<uint16_t*>(std::calloc(5 * 64, 2));
  r->data = pixels;
  ASSERT_EQ(Kest_DICOM_Write_File(nullptr, r.get(), (dir.dir() + "multi.dcm").c_str()), 1);
  Browse_Tables tables;
  tables.Define(0, "By File");
  Browse_Store store;
  Browse_Icons icons;
  ASSERT_EQ(icons.Start(), 1);
  std::mutex mutex;
  std::condition_variable done;
  bool made = false;
  icons.made = [&](Browse_Tree*, Browse_File*) {
    std::lock_guard lock(mutex);
    made = true;
    done.notify_all();
  };
  // The DICOM browser queues at scan; the test asks again with a cell.
  Browse_Scanner scanner(browse_test::Setup_For(0, &tables, &store, &icons));
  ASSERT_EQ(scanner.Read(dir.dir().c_str()), 1);
  scanner.Wait();
  Browse_Tree cell;
  Browse_File* file = nullptr;
  {
    auto reader = store.Reader();
    ASSERT_EQ(store.Files().size(), 1u);
    file = store.Files()[0].get();
  }
  // Two outcomes are possible, depending on how far the thread got with the scan's own request. A
  // 1 means this request was taken and a callback will follow; a 0 means there is nothing to wait
  // for but the flush.
  if (icons.Request(file, &cell) == 1) {
    std::unique_lock lock(mutex);
    done.wait(lock, [&] { return made; });
  } else {
    icons.Flush();  // the scan's request was served first: the flush waits for it
  }
  std::shared_ptr<const Browse_Thumbnail> t = file->headers[0].thumbnail.load();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->width, Browse_Icon_Size() - BROWSE_ICON_STACK);
}

}  // namespace
