// User points: creation defaults, capture and delete radii in 2D and 3D,
// slices and frames, and the frame a 3D point lies on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "../model/frame_cache_fixture.h"
#include "core/geometry/database_3d.h"
#include "core/geometry/geom_3d.h"
#include "core/geometry/user_point.h"
#include "mesh_fixture.h"

namespace {

// Stands in for the program's global point list and mouse. The functions under test find them by
// variable name, and the members are registered by address, so a test can set a member directly
// and see what the call made of it.
class Points : public ::testing::Test {
 protected:
  Points() : scene(400, 400, 3) {
    scene.world.vars.Add("$POINT_PT", &point_pt);
    scene.world.vars.Add("$POINT_NB", &point_nb);
    scene.world.vars.Add("$POINT_CUR", &point_cur);
    scene.world.vars.Add("$MOUSE_FRM", &mouse_frm);
    scene.world.vars.Add("$MOUSE_WND", &mouse_wnd);
    scene.world.vars.Add("$DB_3D_ROOT_PT", &root_3d);
    scene.world.windows[0] = &window;
    scene.world.window_nb = 1;
    scene.world.window_cur = &window;
    // A 200 by 200 image showing 200 units makes pixels and scene units the same size, so the
    // radii in the tests can be read in either.
    window.Image_W = 200;
    window.Image_H = 200;
    window.View_Extent = 200.0f;  // one scene unit a pixel
    window.Model_View.init();
    window.Projection.init();
  }
  ~Points() override {
    // The list holds pointers to points: each point is deleted first, then the array itself goes
    // back through free.
    for (std::uint32_t i = 0; i < point_nb; ++i) delete point_pt[i];
    std::free(point_pt);
    point_pt = nullptr;
    point_nb = 0;
    delete root_3d;
    root_3d = nullptr;
  }

  // A point of kind 1 on frame `f` (or none) at patient (x, y) of that slice.
  void Add(Vorlan_2D_Frame* f, float x, float y, float size = 10.0f) {
    // The running number of the point is the count before it is added. An ASSERT here leaves just
    // this helper, not the test that calls it.
    ASSERT_EQ(Fct_Point_2D_Create(1, f, int(point_nb), Point_2D(SPACE_FRAME, x, y), size, nullptr, 0xFF), 1);
  }
  void Mouse(float x, float y) { mouse_frm.Set(SPACE_FRAME, x, y); }

  coretest::Frame_World scene;
  Vorlan_Window window;
  Vorlan_Point** point_pt = nullptr;
  std::uint32_t point_nb = 0;
  Vorlan_Point* point_cur = nullptr;
  Point_2D mouse_frm{SPACE_FRAME};
  Point_2D mouse_wnd{SPACE_WINDOW};
  // A reference into the model's store, so assigning it in a test also changes what the code under
  // test sees.
  Vorlan_3D*& root_3d = Model_3D_Store().root;  // the 3D database's root is the model's
};

TEST_F(Points, CreationDefaults) {
  Vorlan_2D_Frame* f = scene.frames[1];
  // Size 0, no name and colour 0 ask for the defaults: size 10, a name made from the number 7, and
  // a random colour.
  ASSERT_EQ(Fct_Point_2D_Create(3, f, 7, Point_2D(SPACE_FRAME, 10.0f, 20.0f), 0.0f, nullptr, 0), 1);
  ASSERT_EQ(point_nb, 1u);
  Vorlan_Point* p = point_pt[0];
  EXPECT_EQ(point_cur, p);
  EXPECT_STREQ(p->Name_Get(), "Point_7");
  EXPECT_FLOAT_EQ(p->Size_Get(), 10.0f);
  EXPECT_EQ(p->Class_A_Get(), 3);
  EXPECT_EQ(p->Frame, f);
  EXPECT_EQ(p->Owner, f->Parent_Get_Pt());
  // The third frame coordinate is the slice position of the frame, not a pixel value.
  EXPECT_FLOAT_EQ(p->Frame_Position.z, float(f->Pos_Z));
  // A random hue of lightness 0.5 and full saturation: one channel full,
  // one empty.
  const std::uint32_t c = p->Color_Get();
  const int ch[3] = {int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)};
  // The limits leave one step for rounding the channels to whole bytes.
  EXPECT_GE(*std::max_element(ch, ch + 3), 254);
  EXPECT_LE(*std::min_element(ch, ch + 3), 1);

  Vorlan_Point q;
  q.Color_Set(std::uint8_t(1), std::uint8_t(2), std::uint8_t(3));
  // Red is the lowest byte and blue the third, so 1, 2, 3 reads 0x030201.
  EXPECT_EQ(q.Color_Get(), 0x030201u);
  q.Color_Set(std::uint32_t(0xFF000000u));
  // A colour given as one number is kept whole, its top byte included.
  EXPECT_EQ(q.Color_Get(), 0xFF000000u);
}

TEST_F(Points, CaptureNearestAndRadius2D) {
  Vorlan_2D_Frame* f = scene.frames[0];
  struct Case {
    float first, second;  // x distances from the mouse of two points
    float size;
    int captured;  // index + 1, 0 none
    const char* why;
  };
  // The capture radius follows the point's size but is at least 8: at size 10 a point 9 units away
  // is caught, at size 6 it is not.
  const Case cases[] = {
      {7.0f, 5.0f, 10.0f, 2, "the nearer of two"},
      {5.0f, 5.0f, 10.0f, 1, "a tie goes to the earlier"},
      {9.0f, 50.0f, 10.0f, 1, "9 units within size 10"},
      {9.0f, 50.0f, 6.0f, 0, "size 6: radius 8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Add(f, 100.0f + c.first, 100.0f, c.size);
    // The second point is offset along y while the first is offset along x, so equal distances
    // make a real tie between two places.
    Add(f, 100.0f, 100.0f + c.second, c.size);
    Mouse(100.0f, 100.0f);
    EXPECT_EQ(Fct_Point_2D_Capture(1, &window, f), c.captured);
    // A capture that finds nothing also clears the current point.
    EXPECT_EQ(point_cur, c.captured != 0 ? point_pt[c.captured - 1] : nullptr);
    EXPECT_EQ(Fct_Point_2D_Capture(2, &window, f), 0) << "another kind sees none";
    while (point_nb > 0) {
      // Moves the mouse exactly onto the first point, so that this one is deleted. The ASSERT ends
      // the loop should a deletion fail.
      Mouse(point_pt[0]->Position.x, point_pt[0]->Position.y);
      ASSERT_EQ(Fct_Point_2D_Delete(1, &window, f), 1);
    }
    EXPECT_EQ(point_pt, nullptr);  // the last deletion frees the array
  }
}

TEST_F(Points, SlicesFramesAndGroups2D) {
  Vorlan_2D_Frame* f0 = scene.frames[0];
  Vorlan_2D_Frame* f1 = scene.frames[1];
  Add(f1, 100.0f, 100.0f);
  Mouse(100.0f, 100.0f);
  // One full slice away: neither captured nor deleted.
  EXPECT_EQ(Fct_Point_2D_Capture(1, &window, f0), 0);
  EXPECT_EQ(Fct_Point_2D_Delete(1, &window, f0), 0);
  EXPECT_EQ(point_nb, 1u);
  // Same place, another frame of the group: the frame test refuses it.
  f0->Inc.z = 10.0f;
  EXPECT_EQ(Fct_Point_2D_Capture(1, &window, f0), 0);
  EXPECT_EQ(Fct_Point_2D_Capture(1, &window, f1), 1);
  // A point without frame and owner is captured from any frame (its patient
  // position stays at the origin).
  Add(nullptr, 0.0f, 0.0f);
  Mouse(0.0f, 0.0f);
  // The point on f1 is still refused, so the answer is the second entry, counted from 1.
  EXPECT_EQ(Fct_Point_2D_Capture(1, &window, f0), 2);
}

TEST_F(Points, DeleteRadius2D) {
  Vorlan_2D_Frame* f = scene.frames[0];
  Add(f, 199.0f, 100.0f);
  Add(f, 100.0f, 200.0f);
  Mouse(100.0f, 100.0f);
  // Adding the second point made that one current, so the first is set by hand to see that
  // deleting the current point clears the pointer.
  point_cur = point_pt[0];
  EXPECT_EQ(Fct_Point_2D_Delete(1, &window, f), 1);  // 99 away
  EXPECT_EQ(point_cur, nullptr);
  EXPECT_EQ(point_nb, 1u);
  // The limit itself is excluded: 99 is deleted, exactly 100 is not.
  EXPECT_EQ(Fct_Point_2D_Delete(1, &window, f), 0);  // 100 away stays
  EXPECT_EQ(point_nb, 1u);
}

TEST_F(Points, DragMovesTheCurrentPoint2D) {
  Vorlan_2D_Frame* f = scene.frames[2];
  // Dragging needs a current point, and there is none yet.
  EXPECT_EQ(Fct_Point_2D_Drag(0, &window, f), 0);
  // Creating a point makes it the current one, so the drag below has something to move.
  Add(f, 10.0f, 10.0f);
  Mouse(30.0f, 40.0f);
  EXPECT_EQ(Fct_Point_2D_Drag(0, &window, f), 1);
  EXPECT_FLOAT_EQ(point_cur->Frame_Position.x, 30.0f);
  // The drag has to keep both positions in step: the one on the frame and the one in patient
  // space.
  EXPECT_FLOAT_EQ(point_cur->Position.y, f->Frm_2_Org(Point_2D(SPACE_FRAME, 30.0f, 40.0f)).y);
}

TEST_F(Points, FrameDistanceAndTheFrameOfA3DPoint) {
  Vorlan_2D_Frame* f1 = scene.frames[1];
  Vorlan_Point p;
  struct Case {
    float z;
    float distance;
  };
  // The depth of this slice, taken from the frame itself, so the cases are offsets from it.
  const float base = f1->Frm_2_Org(Point_2D(SPACE_FRAME, 5.0f, 5.0f)).z;
  // Within reach the answer is the distance from the slice, 0.6; at 1.2 the point no longer
  // belongs to it and the answer is POINT_FAR.
  const Case cases[] = {{base, 0.0f}, {base + 0.6f, 0.6f}, {base + 1.2f, POINT_FAR}};
  for (const Case& c : cases) {
    p.Position.Set(SPACE_PATIENT, 5.0f, 5.0f, c.z);
    EXPECT_NEAR(p.Frame_Distance(f1), c.distance, 1e-5f);
  }
  // In the right depth but left of the image, so the frame does not contain it.
  p.Position.Set(SPACE_PATIENT, -5.0f, 5.0f, base);
  EXPECT_EQ(p.Frame_Distance(f1), POINT_FAR);

  // Created in 3D: the frame is found in the whole 2D tree; outside every
  // frame there is none and the frame position stays zero.
  ASSERT_EQ(Fct_Point_3D_Create(1, nullptr, 1, Point_3D(SPACE_PATIENT, 20.0f, 30.0f, base), 0.0f, "in", 0), 1);
  EXPECT_EQ(point_pt[0]->Frame, f1);
  EXPECT_FLOAT_EQ(point_pt[0]->Frame_Position.x, f1->Org_2_Frm(Point_3D(SPACE_PATIENT, 20.0f, 30.0f, base)).x);
  // z = 50 is far from the three slices; the point is made nevertheless, just without a frame.
  ASSERT_EQ(Fct_Point_3D_Create(1, nullptr, 2, Point_3D(SPACE_PATIENT, 20.0f, 30.0f, 50.0f), 0.0f, "out", 0), 1);
  EXPECT_EQ(point_pt[1]->Frame, nullptr);
  EXPECT_FLOAT_EQ(point_pt[1]->Frame_Position.x, 0.0f);
  EXPECT_STREQ(point_pt[1]->Name_Get(), "out");
}

TEST_F(Points, CaptureAndDeleteAlongTheMouseRay3D) {
  // Identity view: the ray under the centre pixel is the z axis.
  mouse_wnd.Set(SPACE_WINDOW, 100.0f, 100.0f);
  struct Case {
    float off_axis;
    float size;
    int captured;
    const char* why;
  };
  // The first case tells a distance from its square: 4 is within 10, while 16 would not be.
  const Case cases[] = {
      {4.0f, 10.0f, 1, "4 units from the ray within 10 pixels of one unit (a distance, not its square)"},
      {9.0f, 6.0f, 0, "radius at least 8, and 9 is beyond it"},
      {7.5f, 6.0f, 1, "radius 8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    ASSERT_EQ(Fct_Point_3D_Create(1, nullptr, 1, Point_3D(SPACE_PATIENT, c.off_axis, 0.0f, 90.0f), c.size, "p", 1),
              1);
    EXPECT_EQ(Fct_Point_3D_Capture(1, &window), c.captured);
    EXPECT_EQ(point_cur, c.captured != 0 ? point_pt[0] : nullptr);
    // Deletes the point even where the capture missed it, since the delete radius is much larger.
    EXPECT_EQ(Fct_Point_3D_Delete(1, &window), 1);
    EXPECT_EQ(point_nb, 0u);
  }
  // The delete radius is 100 (squared distance below 10000).
  ASSERT_EQ(Fct_Point_3D_Create(1, nullptr, 1, Point_3D(SPACE_PATIENT, 100.0f, 0.0f, 0.0f), 0.0f, "far", 1), 1);
  ASSERT_EQ(Fct_Point_3D_Create(1, nullptr, 2, Point_3D(SPACE_PATIENT, 0.0f, 99.0f, 0.0f), 0.0f, "near", 1), 1);
  // 99 * 99 = 9801 is below the limit and 100 * 100 = 10000 is not, so "near" goes and "far"
  // stays.
  EXPECT_EQ(Fct_Point_3D_Delete(1, &window), 1);
  ASSERT_EQ(point_nb, 1u);
  EXPECT_STREQ(point_pt[0]->Name_Get(), "far");
  EXPECT_EQ(Fct_Point_3D_Delete(1, &window), 0);
}

TEST_F(Points, InsertAndDragOnTheSurfaceUnderTheMouse) {
  root_3d = new Vorlan_3D_Root();
  auto** meshes = static_cast<void**>(std::calloc(1, sizeof(void*)));
  // A small plate across the view axis at z = 0.25. With identity matrices the image spans -1 to
  // 1, so a plate half a unit to either side covers its middle.
  meshes[0] = geomtest::Make_Mesh({{{-0.5f, -0.5f, 0.25f}, {0.5f, -0.5f, 0.25f}, {0, 0.5f, 0.25f}}});
  // The file lives on the stack of this test, so the tree that refers to it must be deleted before
  // the test ends; the fixture's destructor would come too late.
  Vorlan_3D_File file("/data/plate.stl", 1, meshes);
  ASSERT_EQ(Class_3D_Geom_Insert(root_3d, &file, 0, 0), 1);
  Vorlan_3D* g = root_3d->Child_Get_Pt(0);
  g->Flag_Set_On(FLAG_MODE_SELF, &window, FLAG_SELECTED);
  // 10 pixels right of the centre, out of 100 to the edge, gives x = 0.1.
  mouse_wnd.Set(SPACE_WINDOW, 110.0f, 100.0f);  // scene x = 0.1
  ASSERT_EQ(Fct_Point_3D_Insert(4, &window, 9, nullptr), 1);
  ASSERT_EQ(point_nb, 1u);
  EXPECT_NEAR(point_pt[0]->Position.x, 0.1f, 1e-5f);
  EXPECT_NEAR(point_pt[0]->Position.z, 0.25f, 1e-5f);
  EXPECT_STREQ(point_pt[0]->Name_Get(), "Point_9");
  mouse_wnd.Set(SPACE_WINDOW, 90.0f, 100.0f);
  EXPECT_EQ(Fct_Point_3D_Drag(0, &window), 1);
  EXPECT_NEAR(point_pt[0]->Position.x, -0.1f, 1e-5f);
  // Off the surface: nothing is made or moved.
  mouse_wnd.Set(SPACE_WINDOW, 199.0f, 199.0f);
  EXPECT_EQ(Fct_Point_3D_Insert(4, &window, 10, nullptr), 0);
  EXPECT_EQ(Fct_Point_3D_Drag(0, &window), 0);
  EXPECT_EQ(point_nb, 1u);
  delete root_3d;
  root_3d = nullptr;
}

// The last frame redraw asked for, caught at the second stage.
struct Redraw_Catch {
  // Static, because the broadcast stage holds a plain function pointer with no object to write to.
  static inline std::uint64_t mask = 0;
  static inline Region_2D box;
  static void Redraw(std::uint64_t m, void*, void*, Region_2D* r) {
    mask = m;
    // A redraw without a region leaves the box of the one before in place, so the box is
    // meaningful only after a call that had a region.
    if (r != nullptr) box = *r;
  }
};

TEST_F(Points, EraseCoversTheMarkAndItsLabel) {
  Broadcast_Stage stage;
  stage.redraw_b = &Redraw_Catch::Redraw;
  Broadcast_Stage_Set(stage);
  Vorlan_2D_Frame* f = scene.frames[0];
  std::uint8_t label = 0;
  scene.world.vars.Add("$POINT_LABEL", &label);
  Vorlan_Point p;
  p.Name_Set("Point_3");
  p.Size_Set(10.0f);
  // The point gets a patient position and the box is checked in frame coordinates, so the erase
  // has to convert it back.
  p.Position = Point_3D(f->Frm_2_Org(Point_2D(SPACE_FRAME, 50.0f, 60.0f)));
  struct Case {
    float zoom;
    std::uint8_t label;
    float half, right;
  };
  // Half the box is the size divided by the zoom: 10 / 2 = 5. At zoom 20 that would be 0.5, and
  // the expected value is 1. A label moves only the right edge, to 50.
  const Case cases[] = {{2.0f, 0, 5.0f, 5.0f}, {20.0f, 0, 1.0f, 1.0f}, {2.0f, 1, 5.0f, 50.0f}};
  for (const Case& c : cases) {
    f->Zoom[0][window.Class_A_Get()] = c.zoom;
    label = c.label;
    // Cleared in each round, so the mask of the previous case cannot pass for a new call.
    Redraw_Catch::mask = 0;
    p.Erase(&window, f);
    EXPECT_EQ(Redraw_Catch::mask, 0x400u);
    EXPECT_FLOAT_EQ(Redraw_Catch::box.x_min, 50.0f - c.half);
    EXPECT_FLOAT_EQ(Redraw_Catch::box.y_max, 60.0f + c.half);
    EXPECT_FLOAT_EQ(Redraw_Catch::box.x_max, 50.0f + c.right);
  }
  p.Erase(&window, nullptr);
  // Without a frame there is no box to compute, and a much wider redraw is asked for instead.
  EXPECT_EQ(Redraw_Catch::mask, 0xffffe00u);
  // The stage is shared by the whole program, so the empty one is put back before the next test.
  Broadcast_Stage_Set(Broadcast_Stage());
}

TEST_F(Points, MissingListVariablesChangeNothing) {
  // Takes the counter away but leaves the list pointer registered: creating must then fail before
  // it allocates, and capturing must find nothing.
  scene.world.vars.Remove("$POINT_NB");
  EXPECT_EQ(Fct_Point_2D_Create(1, nullptr, 1, Point_2D(SPACE_FRAME, 1.0f, 1.0f), 0.0f, nullptr, 0), 0);
  EXPECT_EQ(Fct_Point_3D_Capture(1, &window), 0);
  EXPECT_EQ(point_pt, nullptr);
}

}  // namespace
