// The measuring tools' logic: names and versions, values and their texts,
// dragging handles with the controller, the frames rebuilt after a drag
// (also from coincident and collinear points), and hit tests. The tools
// render their value texts as they are made, so a headless context is
// current; nothing here looks at pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "tests/vr/measure/measure_fixture.h"
#include "vr/lib/measure/vr_measure_format.h"
#include "vr/lib/measure/vr_measures.h"

namespace {

using measuretest::Drag_Handle;
using measuretest::Finite;
using measuretest::In_Room;
using measuretest::Measure_Test;
using measuretest::Millimetre_Scene;
using measuretest::Moved;

class MeasureTools : public Measure_Test {};

TEST(MeasureNames, LettersWithoutWrapping) {
  const struct {
    std::uint32_t n;
    const char* name;
  } cases[] = {{0, "0"}, {1, "A"}, {2, "B"}, {26, "Z"}, {27, "AA"}, {52, "AZ"}, {53, "BA"}, {702, "ZZ"}, {703, "AAA"},
               {UINT32_MAX, "MWLQKWU"}};
  for (const auto& c : cases) {
    char name[16];
    Vr_Measure_Name_Of(c.n, name);
    EXPECT_STREQ(name, c.name) << c.n;
  }
}

// The counters live as long as the library and only grow, so this checks
// how names follow each other rather than which come first.
TEST_F(MeasureTools, EachClassCountsItsOwnInstances) {
  const Win_Handle w = panel.window();
  auto next = [](const VR_Measures& t) {
    std::uint32_t n = 0;
    for (const char* c = t.Name_Get(); *c != '\0' && *c != '0'; ++c) n = n * 26 + static_cast<std::uint32_t>(*c - 'A' + 1);
    char name[16];
    Vr_Measure_Name_Of(n + 1, name);
    return std::string(name);
  };
  VR_Distances d1(w, Matrix_4x4());
  VR_Rulers r1(w, Matrix_4x4());
  VR_Distances d2(w, Matrix_4x4());
  VR_Calipers c1(w, Matrix_4x4());
  VR_Distances d3(w, Matrix_4x4());
  VR_Protractors p1(w, Matrix_4x4());
  VR_Rulers r2(w, Matrix_4x4());
  VR_Calipers c2(w, Matrix_4x4());
  VR_Protractors p2(w, Matrix_4x4());
  EXPECT_EQ(d2.Name_Get(), next(d1));
  EXPECT_EQ(d3.Name_Get(), next(d2));
  EXPECT_EQ(r2.Name_Get(), next(r1)) << "distances in between do not count for rulers";
  EXPECT_EQ(c2.Name_Get(), next(c1));
  EXPECT_EQ(p2.Name_Get(), next(p1));
  // The caliper and the ruler start their scale at the counter's new value;
  // the distance leaves it 0, the protractor sets 1.
  EXPECT_EQ(c2.Scale, c1.Scale + 1.0f);
  EXPECT_EQ(r2.Scale, r1.Scale + 1.0f);
  EXPECT_EQ(d1.Scale, 0.0f);
  EXPECT_EQ(p1.Scale, 1.0f);
  EXPECT_STREQ(d1.Title_Get(), "Distance");
  EXPECT_STREQ(r1.Title_Get(), "Ruler");
  EXPECT_STREQ(c1.Title_Get(), "Caliper");
  EXPECT_STREQ(p1.Title_Get(), "Protractors");
}

TEST(MeasureVersion, AcceptsNullAndExactlyOneZero) {
  const char* banner = Get_Version_VR_Measures(nullptr);
  ASSERT_NE(banner, nullptr);
  EXPECT_STREQ(banner, "vrmeasure.dll 1.0 (rev-a)");
  EXPECT_STREQ(Get_Version_VR_Measures("1.0"), "vrmeasure.dll 1.0 (rev-a)");
  for (const char* wrong : {"1.1", "1.0 ", "1.01", "1", ""}) EXPECT_EQ(Get_Version_VR_Measures(wrong), nullptr) << wrong;
}

TEST_F(MeasureTools, DistanceReadsOffThenItsLength) {
  VR_Distances d(panel.window(), Moved(0, 1, -0.5f));
  // "Off" was rendered into the value texture.
  EXPECT_GT(d.Text_Width, 0);
  EXPECT_GT(d.Text_Texture, 0u);
  Matrix_4x4 scene = Millimetre_Scene();
  d.Value_Set(&scene);
  EXPECT_NEAR(d.Scale, 1000.0f, 1e-2f);
  EXPECT_STREQ(d.Value_Get(), "240.0");
}

TEST(MeasureFormat, LengthsKeepTheirWidth) {
  const struct {
    float value;
    const char* text;
  } cases[] = {{0.0f, "0.00"}, {99.99f, "99.99"}, {100.0f, "100.0"}, {999.9f, "999.9"}, {1000.0f, "1000"},
               {123456.0f, "123456"}};
  for (const auto& c : cases) {
    char text[64];
    Vr_Measure_Format_Length(c.value, text, sizeof text);
    EXPECT_STREQ(text, c.text);
  }
}

TEST_F(MeasureTools, DistanceEndsFollowTheController) {
  VR_Distances d(panel.window(), Moved(0, 1, -0.5f));
  const Vector_4 fixed = In_Room(d, d.Points[0]);
  const Vector_4 target(0.1f, 1.2f, -0.4f);
  EXPECT_EQ(Drag_Handle(d, 1, target), 0);
  // Both ends where they belong in the room, on the new frame's x axis.
  EXPECT_LT(In_Room(d, d.Points[0]).dist(fixed), 1e-5f);
  EXPECT_LT(In_Room(d, d.Points[1]).dist(target), 1e-5f);
  EXPECT_NEAR(d.Points[0].x, -d.Points[1].x, 1e-6f);
  EXPECT_EQ(d.Points[0].y, 0.0f);
  // Dragging an end past the other turns the frame; the indices stay.
  const Vector_4 past(fixed.x - 0.2f, fixed.y, fixed.z);
  (void)Drag_Handle(d, 1, past);
  EXPECT_LT(In_Room(d, d.Points[1]).dist(past), 1e-5f);
  EXPECT_LT(d.Points[0].x, d.Points[1].x);
}

TEST_F(MeasureTools, CoincidentOrOppositeEndsKeepAFiniteFrame) {
  VR_Distances d(panel.window(), Matrix_4x4());
  const Matrix_4x4 before = d.Placement;
  (void)Drag_Handle(d, 1, In_Room(d, d.Points[0]));
  EXPECT_TRUE(Finite(d.Placement));
  EXPECT_EQ(d.Placement, before) << "no direction between the ends: the frame stays";
  VR_Rulers r(panel.window(), Matrix_4x4());
  // The second end exactly along -x of the room from the first.
  const Vector_4 a = In_Room(r, r.Points[0]);
  (void)Drag_Handle(r, 1, Vector_4(a.x - 0.3f, a.y, a.z));
  EXPECT_TRUE(Finite(r.Placement));
  EXPECT_LT(In_Room(r, r.Points[1]).dist(Vector_4(a.x - 0.3f, a.y, a.z)), 1e-5f);
  EXPECT_LT(In_Room(r, r.Points[0]).dist(a), 1e-5f);
}

TEST_F(MeasureTools, CaliperJawPushesTheOther) {
  VR_Calipers c(panel.window(), Matrix_4x4());
  const Vector_4 jaw0 = In_Room(c, c.Points[0]);
  (void)Drag_Handle(c, 1, Vector_4(jaw0.x - 0.05f, jaw0.y, jaw0.z));
  EXPECT_EQ(c.Points[0].x, c.Points[1].x);
  EXPECT_FLOAT_EQ(c.Points[2].x, c.Points[0].x);
  EXPECT_FLOAT_EQ(c.Knob.x, c.Points[2].x + 0.026f);
  Matrix_4x4 scene = Millimetre_Scene();
  c.Value_Set(&scene);
  EXPECT_STREQ(c.Value_Get(), "0.00");
}

TEST_F(MeasureTools, CaliperTurnsAboutTheFixedJaw) {
  VR_Calipers c(panel.window(), Matrix_4x4());
  const Vector_4 fixed = In_Room(c, c.Points[0]);
  const Vector_4 moved = In_Room(c, c.Points[1]);
  // Jaw 1 pulled 50 mm away from the viewer, out of the beam's plane.
  (void)Drag_Handle(c, 1, Vector_4(moved.x, moved.y, moved.z - 0.05f));
  EXPECT_LT(In_Room(c, c.Points[0]).dist(fixed), 1e-5f);
  EXPECT_EQ(c.Points[1].z, 0.0f);
  EXPECT_LT(In_Room(c, c.Points[1]).z, -0.03f);
  EXPECT_FLOAT_EQ(c.Knob.x, c.Points[2].x + 0.026f);
}

TEST_F(MeasureTools, CaliperGrabHandleMovesTheWholeTool) {
  VR_Calipers c(panel.window(), Matrix_4x4());
  EXPECT_EQ(Drag_Handle(c, 2, Vector_4(0.3f, 0.2f, 0.1f)), 1);
  EXPECT_LT(In_Room(c, c.Points[2]).dist(Vector_4(0.3f, 0.2f, 0.1f)), 1e-5f);
}

TEST_F(MeasureTools, CarriedToolsHangBeforeTheController) {
  const struct {
    std::unique_ptr<VR_Measures> tool;
    float dy;
  } cases[] = {{std::make_unique<VR_Distances>(panel.window(), Matrix_4x4()), 0.0f},
               {std::make_unique<VR_Calipers>(panel.window(), Matrix_4x4()), 0.0f},
               {std::make_unique<VR_Protractors>(panel.window(), Matrix_4x4()), 0.012f},
               {std::make_unique<VR_Rulers>(panel.window(), Matrix_4x4()), 0.039f}};
  Matrix_4x4 pose = Moved(1, 2, 3);
  for (const auto& c : cases) {
    EXPECT_EQ(c.tool->Action(&pose, Vector_4(), Vector_4(), 0, 0, 0), 0);
    const Vector_4 origin = Vector_4(0, 0, 0).transform(c.tool->Placement);
    EXPECT_LT(origin.dist(Vector_4(1, 2 + c.dy, 2.7f)), 1e-6f) << c.tool->Title_Get();
  }
}

TEST_F(MeasureTools, PickedToolOffItsHandlesIgnoresTheController) {
  VR_Rulers r(panel.window(), Moved(0, 1, 0));
  r.Flags = VR_MEASURE_PICKED;
  r.Selected = Vr_Measure_Nothing;
  const Matrix_4x4 placement = r.Placement, grab = r.Grab_Placement;
  Matrix_4x4 pose = Moved(5, 5, 5);
  r.Scene_Follow = Moved(1, 0, 0);
  EXPECT_EQ(r.Action(&pose, Vector_4(), Vector_4(), 1, 0, 0), 0);
  EXPECT_EQ(r.Placement, placement);
  EXPECT_EQ(r.Grab_Placement, grab) << "the press takes the scene's move only for a selected handle";
}

TEST_F(MeasureTools, ProtractorOpensAtTwentyEightAndClosesToZero) {
  VR_Protractors p(panel.window(), Moved(0, 1, -0.5f));
  Matrix_4x4 scene = Millimetre_Scene();
  p.Value_Set(&scene);
  EXPECT_STREQ(p.Value_Get(), "28");
  // Laid out in the frame: first arm on x, its middle at the origin, the
  // vertex at +x, the second arm above.
  EXPECT_NEAR(p.Points[0].x, -p.Points[1].x, 1e-6f);
  EXPECT_NEAR(p.Points[0].y, 0.0f, 1e-6f);
  EXPECT_GT(p.Points[2].y, 0.0f);
  // The second arm's end dragged onto the first arm.
  const Vector_4 vertex = In_Room(p, p.Points[1]), end0 = In_Room(p, p.Points[0]);
  (void)Drag_Handle(p, 2, vertex + (end0 - vertex) * 0.8f);
  EXPECT_TRUE(Finite(p.Placement)) << "collinear points give no plane";
  p.Value_Set(&scene);
  EXPECT_STREQ(p.Value_Get(), "0");
}

TEST_F(MeasureTools, ProtractorStaysWithinHalfATurn) {
  VR_Protractors p(panel.window(), Matrix_4x4());
  Matrix_4x4 scene;
  const Vector_4 e0 = In_Room(p, p.Points[0]), e2 = In_Room(p, p.Points[2]);
  // The vertex walks across the line through the two ends.
  for (float y = -0.2f; y <= 0.2f; y += 0.05f) {
    const Vector_4 target(0.1f, (e0.y + e2.y) / 2 + y, 0.0f);
    (void)Drag_Handle(p, 1, target);
    p.Value_Set(&scene);
    EXPECT_GE(p.Value, 0.0f);
    EXPECT_LE(p.Value, 180.0f);
    EXPECT_GE(p.Points[2].y, 0.0f) << "the second arm stays on +y";
    EXPECT_LT(In_Room(p, p.Points[0]).dist(e0), 1e-4f);
    EXPECT_LT(In_Room(p, p.Points[2]).dist(e2), 1e-4f);
    EXPECT_TRUE(Finite(p.Placement));
  }
  // All three on one point: the frame stays.
  (void)Drag_Handle(p, 1, In_Room(p, p.Points[0]));
  (void)Drag_Handle(p, 2, In_Room(p, p.Points[0]));
  EXPECT_TRUE(Finite(p.Placement));
  p.Value_Set(&scene);
  EXPECT_GE(p.Value, 0.0f);
  EXPECT_LE(p.Value, 180.0f);
}

TEST_F(MeasureTools, RulerHasNoValueAndKeepsItsHandleInTheMiddle) {
  VR_Rulers r(panel.window(), Moved(0, 1, -0.5f));
  Matrix_4x4 scene = Millimetre_Scene();
  r.Value_Set(&scene);
  EXPECT_STREQ(r.Value_Get(), "No Value");
  EXPECT_EQ(r.Text_Texture, 0u) << "the ruler renders no value text";
  EXPECT_NEAR(r.Scale, 1000.0f, 1e-2f);
  const Vector_4 a = In_Room(r, r.Points[0]);
  (void)Drag_Handle(r, 1, Vector_4(a.x + 0.5f, a.y, a.z));
  EXPECT_NEAR(r.Points[1].x - r.Points[0].x, 0.5f, 1e-5f);
  EXPECT_EQ(r.Points[2], Vector_4(0, -0.039f, 0, 0));
  const Vector_4 handle = In_Room(r, r.Points[2]);
  EXPECT_NEAR(handle.x, a.x + 0.25f, 1e-5f);
  EXPECT_NEAR(handle.y, a.y - 0.039f, 1e-5f);
}

// A ray straight down -z onto a point of the tool's frame.
float Tools_Ray_At(VR_Measures& t, float x, float y) {
  const Vector_4 p = Vector_4(x, y, 0).transform(t.Placement);
  return t.Hit(Vector_4(p.x, p.y, p.z + 1.0f), Vector_4(p.x, p.y, p.z - 1.0f));
}

TEST_F(MeasureTools, HitsFindHandlesAndTheKnob) {
  VR_Calipers c(panel.window(), Moved(0, 1, 0));
  VR_Distances d(panel.window(), Moved(0, 1, 0));
  VR_Rulers r(panel.window(), Moved(0, 1, 0));
  VR_Protractors p(panel.window(), Moved(0, 1, 0));
  const struct {
    VR_Measures* tool;
    float x, y;
    int selected;  // -1 for a miss
  } cases[] = {
      {&c, c.Points[0].x - 0.005f, c.Points[0].y, 0}, {&c, c.Points[1].x + 0.005f, c.Points[1].y, 1},
      {&c, c.Points[2].x, c.Points[2].y, 2},          {&c, c.Knob.x, c.Knob.y, 255},
      {&d, d.Points[0].x + 0.01f, 0, 0},              {&d, d.Points[1].x - 0.01f, 0, 1},
      {&d, d.Knob.x, d.Knob.y, 255},                  {&d, 0.05f, 0.05f, -1},
      {&r, r.Points[0].x, r.Points[0].y - 0.01f, 0},  {&r, r.Points[2].x - 0.015f, r.Points[2].y, 2},
      {&p, p.Points[0].x, p.Points[0].y - 0.01f, 0},  {&p, p.Points[1].x + 0.01f, p.Points[1].y, 1},
      {&p, p.Points[3].x, p.Points[3].y, 3},          {&p, p.Knob.x, p.Knob.y, 255},
  };
  for (const auto& h : cases) {
    const float t = Tools_Ray_At(*h.tool, h.x, h.y);
    if (h.selected < 0) {
      EXPECT_EQ(t, Vr_Measure_Miss) << h.tool->Title_Get();
      EXPECT_EQ(h.tool->Selected, Vr_Measure_Nothing);
    } else {
      EXPECT_GT(t, 0.49f) << h.tool->Title_Get() << " handle " << h.selected;
      EXPECT_LT(t, 0.51f) << h.tool->Title_Get() << " handle " << h.selected;
      EXPECT_EQ(h.tool->Selected, h.selected) << h.tool->Title_Get() << " at " << h.x << ", " << h.y;
    }
  }
  // Class-list items are hit on their bodies too, away from any handle.
  const float h0 = p.Points[1].x - p.Points[0].x;
  const struct {
    VR_Measures* tool;
    float x, y;
  } bodies[] = {{&d, -0.05f, 0.0f}, {&c, 0.045f, 0.0f}, {&r, -0.06f, -0.02f}, {&p, p.Points[1].x - h0 / 4, -0.02f}};
  for (const auto& b : bodies) {
    b.tool->Flags = 0;
    EXPECT_EQ(Tools_Ray_At(*b.tool, b.x, b.y), Vr_Measure_Miss) << b.tool->Title_Get() << " placed";
    b.tool->Flags = VR_MEASURE_CLASS;
    const float t = Tools_Ray_At(*b.tool, b.x, b.y);
    EXPECT_GT(t, 0.49f) << b.tool->Title_Get() << " in the class list";
    EXPECT_LT(t, 0.51f) << b.tool->Title_Get() << " in the class list";
  }
}

TEST_F(MeasureTools, PlacedToolsFollowTheSceneUntilEdited) {
  VR_Distances placed(panel.window(), Moved(0, 1, 0));
  VR_Distances listed(panel.window(), Moved(0, 1, 0));
  listed.Flags = VR_MEASURE_CLASS;
  Matrix_4x4 scene = Millimetre_Scene();
  placed.Value_Set(&scene);
  listed.Value_Set(&scene);
  // The scene moves 0.1 m along x of the room before the next frame.
  Matrix_4x4 moved = scene * Moved(0.1f, 0, 0);
  EXPECT_EQ(placed.Draw(&moved, 0xC08040), 1);
  EXPECT_EQ(listed.Draw(&moved, 0xC08040), 1);
  const Vector_4 knob = placed.Knob.transform(placed.Placement);
  auto ray = [&](VR_Measures& t, float dx) {
    return t.Hit(Vector_4(knob.x + dx, knob.y, knob.z + 1), Vector_4(knob.x + dx, knob.y, knob.z - 1));
  };
  EXPECT_LT(ray(placed, 0.1f), 1.0f);
  EXPECT_EQ(placed.Selected, Vr_Measure_On_Knob);
  EXPECT_EQ(ray(placed, 0.0f), Vr_Measure_Miss);
  // The class-list item stays where the menu put it.
  EXPECT_LT(ray(listed, 0.0f), 1.0f);
  EXPECT_EQ(listed.Selected, Vr_Measure_On_Knob);
  // A value given with the moved scene takes the move in: the length stays.
  placed.Value_Set(&moved);
  EXPECT_STREQ(placed.Value_Get(), "240.0");
}

}  // namespace
