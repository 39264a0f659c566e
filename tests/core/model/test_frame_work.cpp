// Frame row caches, erase snapshot, dirty regions, Update_A / Update_Child_A
// and the two display builders.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/model/model_stage.h"
#include "core/model/root_2d.h"
#include "frame_cache_fixture.h"

namespace {

using coretest::Frame_World;
// A non-null pointer value with no window object behind it. The tests hand it to the flag calls as
// their window argument, so nothing may dereference it.
Vorlan_Window* const kNoWindow = reinterpret_cast<Vorlan_Window*>(std::uintptr_t(8));

// Every cache of the frame built once.
void Build_All(Vorlan_2D_Frame* f) {
  // A failed ASSERT leaves only this helper, not the test that called it, so a test can go on with
  // part of the caches missing.
  ASSERT_NE(f->Work_GLI_Get(), nullptr);
  ASSERT_NE(f->Work_TAG_Get(), nullptr);
  ASSERT_EQ(Class_Frame_Update_GLI_Disp(f), 1);
  ASSERT_EQ(Class_Frame_Update_TAG_Disp(f), 1);
  ASSERT_NE(f->Histogram_Get(), nullptr);
  Vector_4 p(1.0f, 1.0f, 0.0f, 0.0f);
  // An amplitude of 0 or more rules out -1, the answer for a missing pixel, so the gradient caches
  // have really been made.
  ASSERT_GE(Class_Frame_Gradient_Amp(f, &p, f->Image), 0);
}

TEST(FrameWork, GreyRowsHoldTheRecordAndMissingOutside) {
  Frame_World w;
  w.Pixel(2, 1) = 777;
  float** rows = w.frame->Work_GLI_Get();
  ASSERT_NE(rows, nullptr);
  EXPECT_EQ(rows[1][2], 777.0f);
  // Coordinates are cut down, not rounded: (2.7, 1.2) reads pixel (2, 1), where rounding would
  // give column 3. The frame is four columns wide, so x = 4 is the first column outside.
  Vector_4 inside(2.7f, 1.2f, 0.0f, 0.0f), outside(4.0f, 0.0f, 0.0f, 0.0f), negative(-1.0f, 0.0f, 0.0f, 0.0f);
  EXPECT_EQ(Class_Frame_GLI_Get(w.frame, w.record, &inside), 777.0f);
  EXPECT_EQ(Class_Frame_GLI_Get(w.frame, w.record, &outside), GLI_MISSING);
  EXPECT_EQ(Class_Frame_GLI_Get(w.frame, w.record, &negative), GLI_MISSING);
  EXPECT_NE(w.frame->User_Get(USER_GLI_ROWS), nullptr);
}

// Each frame bit drops exactly its caches when it is also in the frame's
// own update word; otherwise only the trace line is written.
TEST(FrameWork, UpdateADropsExactlyTheNamedCaches) {
  // Dropping the grey rows takes the histogram with them but leaves the display image, which has a
  // bit of its own. The last row passes a bit that was not raised, and everything stays.
  struct Case {
    std::uint64_t bit;
    bool raised;
    bool work_gli, disp_gli, work_tag, disp_tag, histogram;  // still there afterwards
  } cases[] = {
      {UPDATE_DATA_GLI, true, false, true, true, true, false},
      {UPDATE_DISPLAY_GLI, true, true, false, true, true, true},
      {UPDATE_DATA_TAG, true, true, true, false, true, true},
      {UPDATE_DISPLAY_TAG, true, true, true, true, false, true},
      {UPDATE_DATA_TAG, false, true, true, true, true, true},
  };
  for (const Case& c : cases) {
    Frame_World w;
    Vorlan_2D_Frame* f = w.frame;
    // Both words start empty, so bits left from building the tree cannot pass for the one this
    // case raises.
    f->Update_A_Set_Off(0x10, kNoWindow, ~0ull);
    f->Redraw_Set_Off(0x10, kNoWindow, ~0ull);
    Build_All(f);
    if (c.raised) w.Raise(f, c.bit);
    EXPECT_EQ(f->Update_A(c.bit), 1);
    SCOPED_TRACE(testing::Message() << std::hex << c.bit << " raised " << c.raised);
    EXPECT_EQ(f->Work_GLI != nullptr, c.work_gli);
    EXPECT_EQ(f->Disp_GLI != nullptr, c.disp_gli);
    EXPECT_EQ(f->Work_TAG != nullptr, c.work_tag);
    EXPECT_EQ(f->Disp_TAG != nullptr, c.disp_tag);
    EXPECT_EQ(f->User_Get(USER_HISTOGRAM) != nullptr, c.histogram);
    // The three gradient entries share the histogram's column because they come and go with it.
    for (std::uint32_t id = USER_GRADIENT_0; id < USER_GRADIENT_0 + 3; ++id) {
      EXPECT_EQ(f->User_Get(id) != nullptr, c.histogram);
    }
    // Dropped rows keep their buffers for the rebuild.
    EXPECT_NE(f->User_Get(USER_GLI_ROWS), nullptr);
    EXPECT_NE(f->User_Get(USER_TAG_ROWS), nullptr);
    // The redraw bit follows the raised bit, not the argument: an update that was only passed in
    // must not ask for a redraw.
    EXPECT_EQ(f->Redraw_Get_Bit(0x10, kNoWindow, 0x400) != 0, c.raised);
  }
}

TEST(FrameWork, GreyRowsReloadIntoTheSameMemory) {
  Frame_World w;
  // Update_A clears Work_GLI, but the buffer stays with the frame. The rebuild must therefore give
  // the same row table, with the new pixel value in it.
  float** before = w.frame->Work_GLI_Get();
  w.Pixel(0, 0) = 42;
  w.Raise(w.frame, UPDATE_DATA_GLI);
  (void)w.frame->Update_A(UPDATE_DATA_GLI);
  float** after = w.frame->Work_GLI_Get();
  EXPECT_EQ(before, after);
  EXPECT_EQ(after[0][0], 42.0f);
}

TEST(FrameWork, OnePixelLabelUpdateRewritesOneDisplayPixel) {
  Frame_World w(5, 4);
  w.opengl_flag = 1;  // one byte a pixel: the label itself
  Vorlan_2D_Frame* f = w.frame;
  ASSERT_EQ(Class_Frame_Update_TAG_Disp(f), 1);
  // Region_Update_Set grows the region already there, so what is left from the first build has to
  // go before one pixel can be the whole region.
  f->Region_Update_Clear();
  std::vector<std::uint8_t> before(f->Disp_TAG, f->Disp_TAG + 20);
  w.Label(3, 2) = 7;
  w.Label(0, 0) = 9;  // changed too, but outside the update region
  // Both bits are needed: the display is made from the label rows, so each of the two caches has
  // to be dropped.
  w.Raise(f, UPDATE_DATA_TAG | UPDATE_DISPLAY_TAG);
  (void)f->Update_A(UPDATE_DATA_TAG | UPDATE_DISPLAY_TAG);
  // Both corners are included, so equal corners name exactly one pixel.
  const Region_2D one(SPACE_FRAME, 3, 2, 3, 2);
  f->Region_Update_Set(&one);
  ASSERT_NE(f->Work_TAG_Load(), nullptr);
  ASSERT_EQ(Class_Frame_Update_TAG_Disp(f), 1);
  for (int i = 0; i < 20; ++i) {
    // Pixel (3, 2) is byte 2 · 5 + 3 = 13 and shows 7. Byte 0 keeps its old value although the
    // record now holds 9 there, which shows that the update stayed inside the region.
    EXPECT_EQ(f->Disp_TAG[i], i == 2 * 5 + 3 ? 7 : before[i]) << "pixel " << i;
  }
}

TEST(FrameWork, LabelDisplayInFourBytes) {
  Frame_World w(2, 1);
  w.Label(1, 0) = 200;
  ASSERT_EQ(Class_Frame_Update_TAG_Disp(w.frame), 1);
  // This test leaves opengl_flag alone, so a pixel takes four bytes and pixel (1, 0) starts at
  // byte 4.
  const std::uint8_t* px = w.frame->Disp_TAG + 4;
  EXPECT_EQ(px[0], 200);
  EXPECT_EQ(px[1], 55);
  EXPECT_EQ(px[2], 100);
  EXPECT_EQ(px[3], 127);
  EXPECT_EQ(w.frame->Disp_TAG[3], 0);  // label 0: clear
}

TEST(FrameWork, GreyDisplayMapsEveryPixelThroughTheWindow) {
  Frame_World w(3, 2);
  Vorlan_2D_Frame* f = w.frame;
  f->Disp_Min = 0.0f;
  f->Disp_Max = 4096.0f;  // one map entry per stored step
  w.Pixel(1, 1) = 1000;
  ASSERT_EQ(Fct_Callback_Update_GLI_Disp(f), 1);
  // Entry 1 · 3 + 1 = 4 is pixel (1, 1). Entry 2 is pixel (2, 0), which still has the fixture's
  // value 2.
  EXPECT_EQ(f->Disp_GLI[1 * 3 + 1], 1000u);
  EXPECT_EQ(f->Disp_GLI[2], 2u);
  // Without a colour map the builder fails and leaves the image as it was.
  w.world.vars.Remove("$COLORMAP_GLI_PT");
  // The image is dropped first, so that the next call has to build one and needs the colour map.
  w.Raise(f, UPDATE_DISPLAY_GLI);
  (void)f->Update_A(UPDATE_DISPLAY_GLI);
  EXPECT_EQ(Class_Frame_Update_GLI_Disp(f), 0);
}

// The hook is a plain function pointer and can carry no state, so it counts in a global that the
// test resets before use.
int Hook_Calls = 0;
int Hook_Built(Vorlan_2D_Frame*) {
  ++Hook_Calls;
  return 2;
}

TEST(FrameWork, DisplayHookAnsweringTwoSkipsTheDefault) {
  Frame_World w(2, 2);
  w.frame->Fct_Update_GLI_Disp[5] = Hook_Built;
  Hook_Calls = 0;
  // The callback answers 1 for success and does not pass on the hook's 2. Since the hook makes no
  // image and the default is skipped, Disp_GLI stays null.
  EXPECT_EQ(Fct_Callback_Update_GLI_Disp(w.frame), 1);
  EXPECT_EQ(Hook_Calls, 1);
  EXPECT_EQ(w.frame->Disp_GLI, nullptr);
}

TEST(FrameWork, RegionSetClampsAndNullCoversTheFrame) {
  Frame_World w(6, 4);
  Vorlan_2D_Frame* f = w.frame;
  struct Case {
    Region_2D in;
    float x0, y0, x1, y1;
  } cases[] = {
      {Region_2D(SPACE_FRAME, -3, -2, 10, 9), 0, 0, 5, 3},
      {Region_2D(SPACE_FRAME, 1, 1, 2, 2), 1, 1, 2, 2},
  };
  for (const Case& c : cases) {
    // Without this clear the second case would be joined to the first and still read 0..5 by 0..3.
    f->Region_Update_Clear();
    f->Region_Update_Set(&c.in);
    const Region_2D* r = f->Region_Update_Get();
    EXPECT_EQ(r->x_min, c.x0);
    EXPECT_EQ(r->y_min, c.y0);
    EXPECT_EQ(r->x_max, c.x1);
    EXPECT_EQ(r->y_max, c.y1);
  }
  const Region_2D other(SPACE_FRAME, 4, 0, 4, 0);
  // Joining (1, 1)..(2, 2) with the single pixel (4, 0) gives x 1..4 and y 0..2.
  f->Region_Update_Set(&other);  // the union with 1..2
  EXPECT_EQ(f->Region_Update.x_min, 1.0f);
  EXPECT_EQ(f->Region_Update.x_max, 4.0f);
  EXPECT_EQ(f->Region_Update.y_min, 0.0f);
  f->Region_Redraw_Clear();
  f->Region_Redraw_Set(nullptr);
  EXPECT_EQ(f->Region_Redraw, Region_2D(SPACE_FRAME, 0, 0, 5, 3));
}

TEST(FrameWork, EmptyUpdateRegionReloadsTheWholeLabelRows) {
  Frame_World w(3, 3);
  std::uint16_t** rows = w.frame->Work_TAG_Get();
  ASSERT_NE(rows, nullptr);
  // The rows were loaded before these writes, so only a reload can bring the labels in. Opposite
  // corners show that it covers the whole frame: an empty region means everything here, not
  // nothing.
  w.Label(0, 0) = 1;
  w.Label(2, 2) = 2;
  w.frame->Region_Update_Clear();
  ASSERT_EQ(w.frame->Work_TAG_Load(), rows);
  EXPECT_EQ(rows[0][0], 1);
  EXPECT_EQ(rows[2][2], 2);
}

TEST(FrameWork, LabelWriteGoesDownToTheRecordUnlessLocked) {
  Frame_World w(3, 3);
  std::uint8_t locks[256] = {};
  locks[5] = 1;
  w.world.vars.Add("$TAG_LOCK", locks);
  Vorlan_2D_Frame* f = w.frame;
  std::memset(f->TAG_Used, 0, sizeof f->TAG_Used);
  Vector_4 p(1.0f, 2.0f, 0.0f, 0.0f);
  // A locked label is refused with 0 and reaches neither the record nor the rows, yet it is still
  // marked in TAG_Used.
  EXPECT_EQ(Class_Frame_TAG_Set(f, w.record, &p, 5), 0);
  EXPECT_EQ(f->TAG_Used[5], 1);
  EXPECT_EQ(w.Label(1, 2), 0);
  EXPECT_EQ(f->Work_TAG[2][1], 0);
  // The call takes the point through a non-const pointer, so each call gets a fresh one.
  p = Vector_4(1.0f, 2.0f, 0.0f, 0.0f);
  EXPECT_EQ(Class_Frame_TAG_Set(f, w.record, &p, 4), 1);
  EXPECT_EQ(w.Label(1, 2), 4);
  EXPECT_EQ(f->Work_TAG[2][1], 4);
  p = Vector_4(1.0f, 2.0f, 0.0f, 0.0f);
  // The answer tells whether a label changed, so writing the same label again gives 0, just like a
  // refused write.
  EXPECT_EQ(Class_Frame_TAG_Set(f, w.record, &p, 4), 0);  // already there
  p = Vector_4(3.0f, 0.0f, 0.0f, 0.0f);
  EXPECT_EQ(Class_Frame_TAG_Set(f, w.record, &p, 4), 0);  // outside
  Vector_4 q(1.0f, 2.0f, 0.0f, 0.0f);
  EXPECT_EQ(Class_Frame_TAG_Get(f, w.record, &q), 4);
}

TEST(FrameWork, EraseRestoreWritesTheSnapshotBack) {
  Frame_World w(3, 2);
  w.Label(0, 0) = 3;
  Vorlan_2D_Frame* f = w.frame;
  // The snapshot has to be taken before the writes below, as it holds the labels of this moment.
  std::uint8_t** snapshot = f->Erase_Get();
  ASSERT_NE(snapshot, nullptr);
  EXPECT_EQ(snapshot[0][0], 3);
  for (int x = 0; x < 3; ++x) {
    Vector_4 p(float(x), 1.0f, 0.0f, 0.0f);
    EXPECT_EQ(Class_Frame_TAG_Set(f, w.record, &p, 9), 1);
  }
  // The bit is set by hand so that the check below can show Erase_Restore clearing it.
  f->Flag_Set_On(0x10, kNoWindow, 0x80000);
  f->Erase_Restore();
  for (int x = 0; x < 3; ++x) EXPECT_EQ(w.Label(x, 1), 0);
  EXPECT_EQ(w.Label(0, 0), 3);
  EXPECT_EQ(f->Flag_Get_Bit(0x10, kNoWindow, 0x80000), 0u);
  EXPECT_EQ(f->Erase_Get(), snapshot);  // the snapshot is kept
}

TEST(FrameWork, UpdateChildAReloadsOnlyFramesInsideTheZRange) {
  Frame_World w(4, 4, 3);
  // The rows are loaded while the labels are still 0, so a 6 found later proves that the frame
  // reloaded.
  for (Vorlan_2D_Frame* f : w.frames) ASSERT_NE(f->Work_TAG_Get(), nullptr);
  for (int z = 0; z < 3; ++z) w.Label(1, 1, z) = 6;
  Region_4D region(SPACE_FRAME, 0, 0, 2, 0, 1, 1, 1, 0);  // x, y 0..1 of slice 1 (z 2..1 ordered)
  w.world.root->Update_Child_A(UPDATE_DATA_TAG, nullptr, w.record, &region);
  // The z bounds 2 and 1 are ordered to 1..2 with both ends included, so slices 1 and 2 reload and
  // slice 0 keeps its old 0.
  EXPECT_EQ(w.frames[0]->Work_TAG[1][1], 0);
  EXPECT_EQ(w.frames[1]->Work_TAG[1][1], 6);
  EXPECT_EQ(w.frames[2]->Work_TAG[1][1], 6);
  // Another record: nothing.
  w.Label(0, 0, 1) = 8;
  // The record is what selects the frames, so an empty one at another address is enough to leave
  // the 8 unread.
  Kest_Image other{};
  w.world.root->Update_Child_A(UPDATE_DATA_TAG, nullptr, &other, &region);
  EXPECT_EQ(w.frames[1]->Work_TAG[0][0], 0);
}

// A broadcast naming the frame and a rectangle grows its update region
// through the functions the frames install.
TEST(FrameWork, BroadcastGrowsTheUpdateRegion) {
  Frame_World w(8, 8);
  Model_Stage_Install();
  Frame_Regions_Install();
  Vorlan_2D_Frame* f = w.frame;
  // Starting from an empty region makes the result equal to r itself instead of a union with older
  // changes.
  f->Region_Update_Clear();
  Region_2D r(SPACE_FRAME, 2, 3, 4, 5);
  ASSERT_EQ(Fct_Update(UPDATE_DISPLAY_TAG, Broadcast_Target::None(), f, &r), 1);
  EXPECT_EQ(f->Region_Update, r);
  // The broadcast also raises the bit in the frame's own update word, without which a later
  // Update_A would drop nothing.
  EXPECT_NE(f->Update_A_Get_Bit(0x10, kNoWindow, UPDATE_DISPLAY_TAG), 0u);
  // The installed functions are shared by the whole process, so an empty stage is put back for the
  // tests that follow.
  Broadcast_Stage_Set(Broadcast_Stage{});
  Broadcast_Reset();
}

}  // namespace
