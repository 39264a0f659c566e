// Frames: construction from records (through a stub class builder), ranges,
// names, ordering and the conversions among frame, patient and window plane.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "core/model/frame_2d.h"
#include "core/model/tree_common.h"
#include "model_world.h"

namespace {

using coretest::Make_List;
using coretest::Make_Record;
using coretest::Model_World;

// Builds frames from records made in memory and checks their ranges, names, order and coordinate
// conversions. Most tests set fields of a record first, then open a file on it and insert frames
// below a root, because the frame works out its ranges, its name and its geometry check while it
// is built. Conversions are tested by going out and back within a tolerance, and sorting by
// comparing with a plain exchange sort. The helper here gathers frames depth first, in child
// order, so its result is the order in which the tree shows them.
std::vector<Vorlan_2D_Frame*> Frames_Of(Vorlan_2D* node) {
  std::vector<Vorlan_2D_Frame*> out;
  for (int i = 0; i < node->Child_Get_Nb(); ++i) {
    Vorlan_2D* c = node->Child_At(i);
    // The class id is tested before the cast; a node of another class is taken as a level to
    // descend into.
    if (c->Class_A_Get() == CLASS_2D_FRAME) {
      out.push_back(static_cast<Vorlan_2D_Frame*>(c));
    } else {
      for (Vorlan_2D_Frame* f : Frames_Of(c)) out.push_back(f);
    }
  }
  return out;
}

// One record, one frame: built directly below a root.
struct One_Frame {
  explicit One_Frame(Kest_Image* record, const char* path = "/data/scan.dcm") {
    file = world.Open(path, Make_List({record}));
    world.root = new Vorlan_2D_Root();
    // The last two arguments are the record's index and the slice within that record. EXPECT is
    // used because googletest's fatal assertions cannot stand in a constructor.
    EXPECT_EQ(Class_Frame_Insert(world.root, file, 0, 0, 0), 1);
    // The root is new, so the inserted frame is its child 0.
    frame = static_cast<Vorlan_2D_Frame*>(world.root->Child_At(0));
  }
  Model_World world;
  Vorlan_2D_File* file = nullptr;
  Vorlan_2D_Frame* frame = nullptr;
};

TEST(Frame2D, TwelveSlicesEndInCompareOrder) {
  Model_World world;
  Kest_Image* r = Make_Record(4, 4, 3, 4);
  r->g1.normal = Vector_4(0.0f, 0.0f, 1.0f, 0.0f);
  Vorlan_2D_File* file = world.Open("/data/cine.dcm", Make_List({r}));
  ASSERT_EQ(Database_2D_Cleanup(), 1);
  ASSERT_EQ(Database_2D_File_Add(file), 1);
  const std::vector<Vorlan_2D_Frame*> frames = Frames_Of(world.root);
  ASSERT_EQ(frames.size(), 12u);
  std::vector<bool> seen(12, false);
  for (std::size_t i = 0; i < frames.size(); ++i) {
    ASSERT_GE(frames[i]->Slice, 0);
    ASSERT_LT(frames[i]->Slice, 12);
    // Together with the size of 12, finding each number marked shows that no slice is missing or
    // doubled. The place in the tree need not equal the slice number.
    seen[frames[i]->Slice] = true;
    // Depth runs fastest in the slice number: slice 7 of 3 depths by 4 times is depth 1, time 2.
    EXPECT_EQ(frames[i]->Pos_Z, frames[i]->Slice % 3);
    EXPECT_EQ(frames[i]->Pos_T, frames[i]->Slice / 3);
    if (i > 0) {
      EXPECT_LE(frames[i - 1]->Compare(frames[i]), 0) << "frames " << i - 1 << " and " << i;
    }
  }
  for (bool s : seen) EXPECT_TRUE(s);
  EXPECT_EQ(frames.front()->Pos_Z, 0);
  EXPECT_EQ(frames.back()->Pos_Z, 2);
}

TEST(Frame2D, ColourFilterOfTheWalkKeepsColourFramesOnly) {
  Model_World world;
  Vorlan_2D_File* file = world.Open("/data/mixed.dcm", Make_List({Make_Record(2, 2), Make_Record(2, 2, 1, 1, 130)}));
  world.root = new Vorlan_2D_Root();
  ASSERT_EQ(Class_Frame_Insert(world.root, file, 0, 0, 0), 1);
  ASSERT_EQ(Class_Frame_Insert(world.root, file, 0, 1, 0), 1);
  const std::uint16_t slot = Iterator_Init("colour frames", nullptr);
  ASSERT_NE(slot, 0);
  std::vector<Vorlan_2D*> found;
  while (Vorlan_2D* f = Iterator_Class_2D(slot, CLASS_2D_FRAME, nullptr, ITERATOR_FILTER_COLOUR)) found.push_back(f);
  // Ended before the ASSERT below, which on failure would leave the test with the slot still in
  // use.
  Iterator_End(slot);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(static_cast<Vorlan_2D_Frame*>(found[0])->Data_Type, 130);
}

TEST(Frame2D, WindowGivesFullWidthOnEachSide) {
  Kest_Image* r = Make_Record(2, 2);
  r->g2.window_center = 40;
  r->g2.window_width = 400;
  One_Frame f(r);
  // 40 - 400 = -360 and 40 + 400 = 440; half a width on each side would give -160 and 240 instead.
  EXPECT_EQ(f.frame->Disp_Min, -360.0f);
  EXPECT_EQ(f.frame->Disp_Max, 440.0f);
}

TEST(Frame2D, GreyRangeFromRecordOrFromPixels) {
  {
    Kest_Image* r = Make_Record(3, 2);
    r->g2.float_min = -5.0f;
    r->g2.float_max = 7.0f;
    One_Frame f(r);
    EXPECT_EQ(f.frame->GLI_Min, -5.0f);
    EXPECT_EQ(f.frame->GLI_Max, 7.0f);
  }
  {
    // Nothing known: the scan covers the slice (pixels 6..11) and 0.
    Kest_Image* r = Make_Record(3, 2, 2, 1);
    Model_World world;
    Vorlan_2D_File* file = world.Open("/data/scan.dcm", Make_List({r}));
    world.root = new Vorlan_2D_Root();
    ASSERT_EQ(Class_Frame_Insert(world.root, file, 0, 0, 1), 1);
    auto* frame = static_cast<Vorlan_2D_Frame*>(world.root->Child_At(0));
    // The smallest pixel of this slice is 6, but the range is widened to take in 0.
    EXPECT_EQ(frame->GLI_Min, 0.0f);
    EXPECT_EQ(frame->GLI_Max, 11.0f);
    // The scan sets only the grey range; with no window in the record the display range stays 0 to
    // 0.
    EXPECT_EQ(frame->Disp_Min, 0.0f);
    EXPECT_EQ(frame->Disp_Max, 0.0f);
  }
  {
    One_Frame f(Make_Record(2, 2, 1, 1, 130));
    EXPECT_EQ(f.frame->GLI_Min, 0.0f);
    EXPECT_EQ(f.frame->GLI_Max, 256.0f);
  }
}

TEST(Frame2D, NamesFollowTheRecord) {
  {
    One_Frame f(Make_Record(2, 2));
    EXPECT_STREQ(f.frame->Name_Get(), "scan");
    EXPECT_STREQ(f.frame->Title_Get(), "Frame");
    EXPECT_STREQ(f.frame->Icon_Name(), "icon page.tga");
  }
  {
    Kest_Image* r = Make_Record(2, 2);
    r->g1.image_num = 7;
    r->image_type = 0x2 | 0x1;
    One_Frame f(r);
    EXPECT_STREQ(f.frame->Name_Get(), "scan z=7");
    EXPECT_EQ(f.frame->Num_Z, 7);
    EXPECT_STREQ(f.frame->Icon_Name(), "icon axial.tga");
  }
  {
    // Every part at once, in this order: slice of a multi-slice record,
    // image number, temporal position.
    Model_World world;
    Kest_Image* r = Make_Record(2, 2, 3, 2);
    r->g1.image_num = 9;
    r->g1.temporal_pos = 2;
    Vorlan_2D_File* file = world.Open("/data/cine.dcm", Make_List({r}));
    world.root = new Vorlan_2D_Root();
    ASSERT_EQ(Class_Frame_Insert(world.root, file, 0, 0, 4), 1);
    // The number 4 is the slice index counted from 0, while z and t come from image_num and
    // temporal_pos. The frame's own depth and time positions are both 1 here (4 % 3 and 4 / 3) and
    // do not appear in the name.
    EXPECT_STREQ(world.root->Child_At(0)->Name_Get(), "cine #4 z=9 t=2");
  }
}

TEST(Frame2D, DepthOffsetAndPointFormsAgree) {
  Model_World world;
  Kest_Image* r = Make_Record(4, 4, 3, 2);
  Vorlan_2D_File* file = world.Open("/data/vol.dcm", Make_List({r}));
  world.root = new Vorlan_2D_Root();
  ASSERT_EQ(Class_Frame_Insert(world.root, file, 0, 0, 4), 1);  // z 1, t 1
  auto* frame = static_cast<Vorlan_2D_Frame*>(world.root->Child_At(0));
  // The third argument is an offset from the frame's own depth, so 0 means the frame's plane and
  // agrees with the point form, which gives no depth.
  const Point_4D a = frame->Frm_2_Org(1.0f, 2.0f, 0.0f, float(frame->Pos_T));
  const Point_4D b = frame->Frm_2_Org(Point_2D(SPACE_FRAME, 1.0f, 2.0f));
  EXPECT_EQ(a, b);
  const Point_4D deeper = frame->Frm_2_Org(1.0f, 2.0f, 1.0f, float(frame->Pos_T));
  EXPECT_NEAR(deeper.z - a.z, 1.0f, 1e-5f);
  // The way back gives the absolute slice position, 1 here, and not the offset 0 that went in.
  EXPECT_EQ(frame->Org_2_Frm(a).z, float(frame->Pos_Z));
}

TEST(Frame2D, ObliqueAndCurvedFramesRoundTrip) {
  {
    Kest_Image* r = Make_Record(8, 8);
    Matrix_4x4& m = r->g1.matrix;
    m.init();
    ASSERT_EQ(m.rot_z(0.3, 2), 1);
    ASSERT_EQ(m.rot_x(0.2, 2), 1);
    ASSERT_EQ(m.translate(10.0, -4.0, 2.5, 2), 1);
    // The inverse has to be renewed whenever the matrix changes, since the way back to frame
    // coordinates depends on it.
    r->g1.matrix_inv = !m;
    // The two direction vectors are copied from the first two matrix rows so that the record
    // agrees with itself after the rotation.
    r->g1.orient_h = Vector_4(float(m[0][0]), float(m[0][1]), float(m[0][2]), 0.0f);
    r->g1.orient_v = Vector_4(float(m[1][0]), float(m[1][1]), float(m[1][2]), 0.0f);
    One_Frame f(r);
    const Point_4D p(SPACE_FRAME, 3.25f, 6.5f, 0.0f, 0.0f);
    const Point_4D back = f.frame->Org_2_Frm(f.frame->Frm_2_Org(p));
    // This record has a single slice at position 0, so the absolute depth that comes back can be
    // compared with the offset 0 that went in.
    EXPECT_NEAR(back.x, p.x, 1e-4f);
    EXPECT_NEAR(back.y, p.y, 1e-4f);
    EXPECT_NEAR(back.z, p.z, 1e-4f);
    EXPECT_EQ(f.frame->Metrics_Check(&p), 1);
  }
  {
    Kest_Image* r = Make_Record(16, 16);
    // Packs 4, 5, 4 and 0 into four-bit fields from the lowest up, which makes 0x454.
    r->g1.flip = 0x4 | (5 << 4) | (4 << 8) | (0 << 12);
    r->g1.origin_v = 30.0f;
    Matrix_4x4& m = r->g1.matrix;
    m.init();
    m[0][0] = 2.0;
    m[3][0] = 40.0;
    m[1][1] = 0.5;
    r->g1.matrix_inv = !m;
    // The sizes repeat the matrix scales, 2.0 across and 0.5 down.
    r->g1.dim = Vector_4(2.0f, 0.5f, 1.0f, 1.0f);
    One_Frame f(r);
    EXPECT_EQ(f.frame->Aspect, 1.0f);
    EXPECT_EQ(r->g1.flip & GEOMETRY_REVERSED, 0) << "the check passed, no mark";
    const Point_4D p(SPACE_FRAME, 11.0f, 3.0f, 0.0f, 0.0f);
    const Point_4D back = f.frame->Org_2_Frm(f.frame->Frm_2_Org(p));
    EXPECT_NEAR(back.x, p.x, 1e-3f);
    EXPECT_NEAR(back.y, p.y, 1e-3f);
  }
}

TEST(Frame2D, FailedReturnConversionMarksTheRecord) {
  Kest_Image* r = Make_Record(8, 8);
  r->g1.flip = 0x4 | (5 << 4) | (4 << 8);
  r->g1.matrix_inv[0][0] = 3.0;  // not the inverse: the return trip misses
  // Building the frame runs the round trip check, and the outcome is written into the record,
  // where the test reads it.
  One_Frame f(r);
  EXPECT_NE(r->g1.flip & GEOMETRY_REVERSED, 0);
}

TEST(Frame2D, WindowPlaneRoundTripForAnyZoom) {
  One_Frame f(Make_Record(10, 10));
  Vorlan_Window window;
  window.Class_A_Set(WINDOW_MODE_ALL);
  // The window's second class value picks the first index of Zoom and its mode the second, so the
  // loop below must write Zoom[3][WINDOW_MODE_ALL] for this window to use it.
  window.Class_B_Set(3);
  f.frame->Inside_Set(&window, 20, 30, 120, 130);
  for (float zoom : {1.0f, 2.5f, -1.5f}) {
    for (float aspect : {1.0f, 0.5f}) {
      f.frame->Zoom[3][WINDOW_MODE_ALL] = zoom;
      f.frame->Aspect = aspect;
      const Point_2D p(SPACE_FRAME, 3.0f, 7.0f);
      const Point_2D plane = f.frame->Frm_2_Inf(&window, p);
      EXPECT_EQ(plane.tag, SPACE_PLANE);
      // The left edge of the inside area, 20, is the offset: zoom 2.5 puts x 3 at 27.5 and zoom
      // -1.5 puts it at 15.5. The aspect does not enter into x.
      EXPECT_FLOAT_EQ(plane.x, zoom * 3.0f + 20.0f);
      const Point_2D back = f.frame->Inf_2_Frm(&window, plane);
      EXPECT_EQ(back.tag, SPACE_FRAME);
      EXPECT_NEAR(back.x, 3.0f, 1e-4f);
      EXPECT_NEAR(back.y, 7.0f, 1e-4f);
      const Region_2D r = f.frame->Frm_2_Inf(&window, Region_2D(SPACE_FRAME, 1.0f, 2.0f, 4.0f, 5.0f));
      // A negative zoom mirrors the region, so larger frame values land at smaller plane values;
      // the conversion has to swap the ends to keep the minimum at or below the maximum.
      EXPECT_LE(r.x_min, r.x_max);
      EXPECT_LE(r.y_min, r.y_max);
    }
  }
}

TEST(Frame2D, PositionAlongTheNormal) {
  Kest_Image* r = Make_Record(2, 2);
  r->g1.normal = Vector_4(0.0f, -2.0f, 0.5f, 0.0f);
  One_Frame f(r);
  const Point_4D p(SPACE_PATIENT, 1.0f, 4.0f, 8.0f, 0.0f);
  // The plain dot product is -2 * 4 + 0.5 * 8 = -4, and dividing it by the normal's length gives
  // about -1.94. The expected value is neither, so it must not be read as a true distance along
  // the normal.
  EXPECT_EQ(f.frame->Get_Pos_D(&p), -2.0f);
  // Changed after the frame was built and still seen by it: the normal is read from the record at
  // each call. A zero normal gives 0.
  r->g1.normal = Vector_4(0.0f, 0.0f, 0.0f, 0.0f);
  EXPECT_EQ(f.frame->Get_Pos_D(&p), 0.0f);
}

TEST(Frame2D, CloseFramesCompareByImageTimeThenTime) {
  Model_World world;
  Kest_Image* a = Make_Record(2, 2);
  Kest_Image* b = Make_Record(2, 2);
  b->g1.matrix[3][2] = 0.005;  // 0.005 deeper: too close to tell
  b->g1.matrix_inv[3][2] = -0.005;
  ASSERT_EQ(Make_Kest_Time(&a->g1.image_time, 10, 0, 0), 1);
  ASSERT_EQ(Make_Kest_Time(&b->g1.image_time, 9, 0, 0), 1);
  Vorlan_2D_File* file = world.Open("/data/pair.dcm", Make_List({a, b}));
  world.root = new Vorlan_2D_Root();
  ASSERT_EQ(Class_Frame_Insert(world.root, file, 0, 0, 0), 1);
  ASSERT_EQ(Class_Frame_Insert(world.root, file, 0, 1, 0), 1);
  // No sort has run, so the children are still in the order of insertion.
  auto* fa = static_cast<Vorlan_2D_Frame*>(world.root->Child_At(0));
  auto* fb = static_cast<Vorlan_2D_Frame*>(world.root->Child_At(1));
  // By depth alone a would come first; its later image time, 10 against 9 o'clock, puts it after
  // b.
  EXPECT_EQ(fa->Compare(fb), 1);
  EXPECT_EQ(fb->Compare(fa), -1);
}

}  // namespace

namespace {

// Frames added one at a time, each add followed by a sort, end in the order
// the exchange sort gives the same adds: frames well apart are placed by
// the binary search, frames too close to tell apart (ordered by image
// time) and frames at one place go through the exchange sort.
TEST(Frame2D, SortAfterEachAddKeepsTheExchangeSortOrder) {
  struct Slice {
    float depth;
    int hour;
  };
  // The third series has depths from 2.995 to 3.015 in steps of 0.005 whose hours fall from 6 to
  // 2, so depth and image time ask for opposite orders. The fourth has frames at one depth, two of
  // them with the same hour as well.
  const std::vector<std::vector<Slice>> series = {
      {{5, 1}, {1, 1}, {3, 1}, {7, 1}, {-2, 1}, {6, 1}, {0.5f, 1}, {4, 1}},
      {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {0, 1}},
      {{3, 5}, {3.005f, 4}, {1, 1}, {3.01f, 3}, {2.995f, 6}, {3, 5}, {8, 2}, {3.015f, 2}, {-1, 1}},
      {{2, 1}, {2, 1}, {1, 1}, {2, 2}, {0, 3}},
  };
  for (std::size_t s = 0; s < series.size(); ++s) {
    Model_World world;
    std::vector<Kest_Image*> records;
    for (const Slice& c : series[s]) {
      Kest_Image* r = Make_Record(2, 2);
      r->g1.matrix[3][2] = c.depth;
      // A pure shift is undone by its negative, which keeps the inverse true to the matrix.
      r->g1.matrix_inv[3][2] = -c.depth;
      ASSERT_EQ(Make_Kest_Time(&r->g1.image_time, c.hour, 0, 0), 1);
      records.push_back(r);
    }
    // One entry more than there are records, zeroed by calloc, so the list ends in a null pointer.
    auto** list = static_cast<Kest_Image**>(std::calloc(records.size() + 1, sizeof(Kest_Image*)));
    std::copy(records.begin(), records.end(), list);
    Vorlan_2D_File* file = world.Open("/data/series.dcm", list);
    world.root = new Vorlan_2D_Root();
    std::vector<Vorlan_2D*> expected;
    for (std::size_t i = 0; i < records.size(); ++i) {
      ASSERT_EQ(Class_Frame_Insert(world.root, file, 0, static_cast<int>(i), 0), 1);
      // Insertion appends behind the i frames already sorted, so the new frame is at place i. It
      // has to be fetched before the sort below moves it.
      expected.push_back(world.root->Child_At(static_cast<int>(i)));
      // The expected list keeps its order from the previous add, so both sorts start from the same
      // sequence. That matters for close frames, where the starting order can affect the result.
      Tree_Exchange_Sort(expected.data(), static_cast<int>(expected.size()));
      ASSERT_EQ(world.root->Sort(0), 1);
      // Frames are compared by address, so two with equal depth and time are still told apart.
      for (std::size_t k = 0; k < expected.size(); ++k)
        EXPECT_EQ(world.root->Child_At(static_cast<int>(k)), expected[k]) << "series " << s << " after add " << i << " place " << k;
    }
  }
}

TEST(Frame2D, GpuFrameTakesItsSizesFromTheOrientation) {
  Model_World world;
  Vorlan_2D_File* file = world.Open("/data/vol.dcm", Make_List({Make_Record(6, 5, 4, 1)}));
  world.root = new Vorlan_2D_Root();
  const struct {
    std::uint8_t orientation;
    std::uint16_t x, y;
  } cases[] = {{0, 6, 5}, {1, 6, 4}, {2, 4, 5}};
  for (const auto& c : cases) {
    Vorlan_2D_Frame frame(world.root, file, c.orientation, 2, 6, 5, 4);
    // The record is 6 wide, 5 high and 4 deep: orientation 1 shows width by depth, 6 by 4, and
    // orientation 2 depth by height, 4 by 5.
    EXPECT_EQ(frame.Res_X, c.x) << int(c.orientation);
    EXPECT_EQ(frame.Res_Y, c.y) << int(c.orientation);
    EXPECT_EQ(frame.Cuda_Frame, 1);
    EXPECT_EQ(frame.Cuda_Orient, c.orientation);
    EXPECT_EQ(frame.Pos_Z, 2);
    EXPECT_STREQ(frame.Title_Get(), "Frame CUDA");
    // The limit is the last column, 6 - 1 = 5, even for orientation 2, where the frame is only 4
    // wide.
    EXPECT_EQ(frame.Region_Redraw.x_max, 5.0f);  // the record's width, whatever the orientation
  }
}

}  // namespace
