// The four measuring tools drawn at their default poses on Mesa, the scene
// at its real size, with the protractor's arc pictures written by the test
// into an icon folder of its own. The picture is kept as
// test-artefacts/vr/vr_measures.png; the checks look at the knobs, the
// value display's text and the arc's pictures being found or reported.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "support/utilcore/images.h"
#include "tests/core/model/fake_variables.h"
#include "tests/vr/measure/measure_fixture.h"
#include "vr/lib/measure/vr_measure_text.h"
#include "vr/lib/measure/vr_measures.h"

namespace {

constexpr std::uint32_t Render_Body = 0xC08040;  // 0x00BBGGRR

int Render_Channel(std::uint32_t rgb, int shift) { return static_cast<int>((rgb >> shift) & 0xFF); }

// Pixels of the rectangle (panel pixels, y up) that are nearly black.
int Render_Dark(int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const std::uint32_t p = vrtest::Gl_Panel::Pixel(x, y);
      n += Render_Channel(p, 16) < 0x40 && Render_Channel(p, 8) < 0x40 && Render_Channel(p, 0) < 0x40;
    }
  return n;
}

// Pixels of the rectangle that differ from the background grey.
int Render_Drawn(int x0, int y0, int x1, int y1, std::uint32_t background) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) n += vrtest::Gl_Panel::Pixel(x, y) != background;
  return n;
}

bool Render_Is_Knob(std::uint32_t p) {
  return Render_Channel(p, 16) > 150 && Render_Channel(p, 8) < 60 && Render_Channel(p, 0) < 60;
}

class MeasureRender : public measuretest::Measure_Test {
 protected:
  void SetUp() override {
    measuretest::Measure_Test::SetUp();
    icons = std::filesystem::temp_directory_path() / ("vr_measure_icons_" + std::to_string(::getpid()));
    std::filesystem::create_directories(icons);
    folder = icons.string() + "/";
    icon_path = folder.data();
    vars.Add("$DEFAULT_ICON_PATH", &icon_path);
  }
  void TearDown() override { std::filesystem::remove_all(icons); }

  // The first `count` quarter pictures: a white band fading out towards
  // its ends.
  void Write_Arcs(int count = 4) const {
    std::vector<std::uint8_t> pixels(64 * 16 * 4);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 64; ++x) {
        std::uint8_t* p = &pixels[(y * 64 + x) * 4];
        p[0] = p[1] = p[2] = 255;
        p[3] = static_cast<std::uint8_t>(x * 4);
      }
    IGB_data image;
    image.width = 64;
    image.height = 16;
    image.bytes_per_pixel = 4;
    image.pixels = pixels.data();
    for (int i = 1; i <= count; ++i)
      ASSERT_TRUE(TGA_Write_Image((icons / ("measure angle " + std::to_string(i) + ".tga")).c_str(), &image, 1));
  }

  // A metre of the room is 1,000 pixels.
  void Draw_Tools(std::vector<VR_Measures*> tools) {
    panel.Clear(0.3f);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glScalef(1000, 1000, 1000);
    Matrix_4x4 scene = measuretest::Millimetre_Scene();
    for (VR_Measures* t : tools) EXPECT_EQ(t->Draw(&scene, Render_Body), 1) << t->Title_Get();
    glLoadIdentity();
  }

  coretest::Fake_Variables vars;
  std::filesystem::path icons;
  std::string folder;
  char* icon_path = nullptr;
};

TEST_F(MeasureRender, FourToolsAtTheirDefaultPoses) {
  Write_Arcs();
  const Win_Handle w = panel.window();
  VR_Distances distance(w, measuretest::Moved(0.2f, 0.55f, 0));
  VR_Rulers ruler(w, measuretest::Moved(0.62f, 0.58f, 0));
  VR_Calipers caliper(w, measuretest::Moved(0.2f, 0.2f, 0));
  VR_Protractors protractor(w, measuretest::Moved(0.62f, 0.2f, 0));
  Matrix_4x4 scene = measuretest::Millimetre_Scene();
  for (VR_Measures* t : std::vector<VR_Measures*>{&distance, &ruler, &caliper, &protractor}) t->Value_Set(&scene);
  sink.clear();
  Draw_Tools({&distance, &ruler, &caliper, &protractor});
  const std::filesystem::path dir = std::filesystem::path(VORLAN_TEST_ARTEFACTS) / "vr";
  std::filesystem::create_directories(dir);
  EXPECT_TRUE(panel.Save_Png((dir / "vr_measures.png").string()));

  // Each tool's delete knob, red, where its Draw put it.
  for (const VR_Measures* t : std::vector<const VR_Measures*>{&distance, &ruler, &caliper, &protractor}) {
    const Vector_4 knob = measuretest::In_Room(*t, t->Knob);
    const int px = static_cast<int>(knob.x * 1000 + 0.5f), py = static_cast<int>(knob.y * 1000 + 0.5f);
    EXPECT_TRUE(Render_Is_Knob(vrtest::Gl_Panel::Pixel(px, py))) << t->Title_Get() << " knob at " << px << ", " << py;
  }
  const std::uint32_t background = vrtest::Gl_Panel::Pixel(5, 5);
  // Every tool drew a body of some size in its quarter.
  EXPECT_GT(Render_Drawn(60, 500, 360, 620, background), 1500) << "distance";
  EXPECT_GT(Render_Drawn(480, 520, 780, 600, background), 5000) << "ruler";
  EXPECT_GT(Render_Drawn(80, 170, 380, 280, background), 5000) << "caliper";
  EXPECT_GT(Render_Drawn(480, 150, 780, 330, background), 5000) << "protractor";
  // The value "240.0" in the distance's display window (30 x 12 mm around
  // x = +3 mm), and the ruler's numbers along its scale.
  EXPECT_GT(Render_Dark(188, 544, 218, 556), 10);
  EXPECT_GT(Render_Dark(490, 555, 750, 580), 50);
  EXPECT_FALSE(sink.contains(4, "failed in Measure_Gizmo_Angles"));
  EXPECT_FALSE(sink.contains(2, "Unable to open"));
}

TEST_F(MeasureRender, MissingArcPictureIsReportedOnce) {
  VR_Protractors protractor(panel.window(), measuretest::Moved(0.42f, 0.3f, 0));
  Matrix_4x4 scene = measuretest::Millimetre_Scene();
  protractor.Value_Set(&scene);
  Draw_Tools({&protractor});
  EXPECT_TRUE(sink.contains(2, folder + "measure angle 1.tga"));
  EXPECT_TRUE(sink.contains(4, "failed in Measure_Gizmo_Angles(0)"));
  sink.clear();
  // The picture is not read again: the empty texture stands in silently.
  Draw_Tools({&protractor});
  EXPECT_FALSE(sink.contains(4, "failed in Measure_Gizmo_Angles"));
  EXPECT_FALSE(sink.contains(2, "Unable to open"));
}

TEST_F(MeasureRender, ArcPiecesFollowTheAngle) {
  Write_Arcs(1);
  VR_Protractors p(panel.window(), measuretest::Moved(0.42f, 0.3f, 0));
  Matrix_4x4 scene = measuretest::Millimetre_Scene();
  // Up to 90 degrees the arc is one piece: the first picture only.
  p.Value_Set(&scene);
  Draw_Tools({&p});
  EXPECT_FALSE(sink.contains(4, "failed in Measure_Gizmo_Angles"));
  // Opened to 120 degrees it needs the second picture too.
  const Vector_4 vertex = p.Points[1];
  (void)measuretest::Drag_Handle(p, 2, measuretest::In_Room(p, vertex + Vector_4(0.1f, 0.1732f, 0)));
  p.Value_Set(&scene);
  EXPECT_NEAR(p.Value, 120.0f, 0.1f);
  sink.clear();
  Draw_Tools({&p});
  EXPECT_TRUE(sink.contains(2, folder + "measure angle 2.tga"));
  EXPECT_TRUE(sink.contains(4, "failed in Measure_Gizmo_Angles(1)"));
  EXPECT_FALSE(sink.contains(2, "measure angle 3.tga"));
  // With a first arm shorter than about 50 mm there is no arc at all.
  VR_Protractors short_arms(panel.window(), measuretest::Moved(0.42f, 0.3f, 0));
  const Vector_4 near_vertex = short_arms.Points[1] - Vector_4(0.04f, 0, 0);
  (void)measuretest::Drag_Handle(short_arms, 0, measuretest::In_Room(short_arms, near_vertex));
  short_arms.Value_Set(&scene);
  std::filesystem::remove_all(icons);
  sink.clear();
  Draw_Tools({&short_arms});
  EXPECT_FALSE(sink.contains(2, "Unable to open"));
}

TEST_F(MeasureRender, WireFrameAndHighlightDrawAndRestoreFill) {
  VR_Calipers caliper(panel.window(), measuretest::Moved(0.42f, 0.3f, 0));
  caliper.Flags = VR_MEASURE_WIRE | VR_MEASURE_HOVER;
  Draw_Tools({&caliper});
  GLint modes[2] = {};
  glGetIntegerv(GL_POLYGON_MODE, modes);
  EXPECT_EQ(modes[0], GL_FILL);
  EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST), GL_FALSE);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(MeasureRender, GraduationPastItsNumbersAndLongLabels) {
  VR_Rulers r(panel.window(), Matrix_4x4());
  const std::string long_name(600, 'W');
  ASSERT_EQ(r.Name_Set("%s", long_name.c_str()), 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glScalef(100, 100, 100);
  // The finest row over a 5 m box: the capped ticks need every one of the
  // 50 number textures and no more.
  const float box[6] = {0.0f, 5.0f, 0.0f, 0.03f, -0.002f, 0.002f};
  EXPECT_EQ(VR_Measure_Graduation(&r, box, 0.5f), 1);
  for (int k = 0; k < Vr_Measure_Ticks; ++k) EXPECT_NE(r.Tick_Texture[k], 0u) << k;
  EXPECT_EQ(VR_Measure_Label(&r, box), 1);
  EXPECT_EQ(r.Label_Tex_Width, 256u) << "a label wider than the largest texture is cut";
  EXPECT_LE(r.Label_U, 1.0f);
  // The scale moved to another row of the table: the numbers are written
  // again, into the same textures.
  const std::uint32_t first = r.Tick_Texture[1];
  EXPECT_EQ(VR_Measure_Graduation(&r, box, 1000.0f), 1);
  EXPECT_EQ(r.Tick_Texture[1], first);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  glLoadIdentity();
}

}  // namespace
