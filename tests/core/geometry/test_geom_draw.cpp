// The default drawing of a geometry, read back from a headless context:
// lines unless selected in the window, filled when selected, nothing in mode 0.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include "../opengl/ogl_fixture.h"
#include "core/geometry/geom_3d.h"
#include "core/model/critical_region.h"
#include "core/view/vorlan_window.h"
#include "mesh_fixture.h"

namespace {

using ogltest::Pixel;

// Draws one two-triangle square into the headless context and reads the pixels back. The mesh is
// given in window pixels, so expected positions can be read straight from its corners.
class Geom_Draw : public ogltest::Pass_Test {
 protected:
  void SetUp() override {
    Access_Create();
    Pass_Test::SetUp();
    // A red square from (10, 10) to (40, 40) in window pixels, unlit.
    geomtest::Tri lower{{10, 10, 0}, {40, 10, 0}, {40, 40, 0}};
    geomtest::Tri upper{{10, 10, 0}, {40, 40, 0}, {10, 40, 0}};
    world_ = new geomtest::Geom_World(geomtest::Make_Mesh({lower, upper}));
    // Without lighting the filled pixels have exactly the colour set below, so they can be
    // compared for equality.
    world_->geometry->Mesh->flags &= ~MOVIE_FLAG_LIGHTING;
    world_->geometry->Color_Set(std::uint8_t(255), std::uint8_t(0), std::uint8_t(0));
    window_record_.Class_B_Set(0);
  }
  void TearDown() override {
    // Tear down in the reverse order of the set-up: the geometry goes while the context still
    // exists.
    delete world_;
    Pass_Test::TearDown();
    Access_Cleanup();
  }
  int Draw() { return Class_Geom_Draw_Geom(world_->geometry, 0, &window_record_, 0, 0); }

  geomtest::Geom_World* world_ = nullptr;
  Vorlan_Window window_record_;
};

TEST_F(Geom_Draw, LinesUnlessSelectedFilledWhenSelected) {
  Vorlan_3D_Geom* g = world_->geometry;
  ASSERT_EQ(Draw(), 1);
  // (30, 20) lies inside the lower triangle, away from its edges and from the diagonal.
  EXPECT_EQ(Pixel(30, 20), 0x000000u) << "not selected: outlines only";
  const int outline = ogltest::Count(ogltest::Pixels(W, H), 0xFF0000u);
  EXPECT_GT(outline, 60);
  EXPECT_LT(outline, 300);
  g->Flag_Set_On(FLAG_MODE_SELF, &window_record_, FLAG_SELECTED);
  ASSERT_EQ(Draw(), 1);
  EXPECT_EQ(Pixel(30, 20), 0xFF0000u);
  // The full square has 30 * 30 = 900 pixels; the margin allows for how its border is rasterized.
  EXPECT_GE(ogltest::Count(ogltest::Pixels(W, H), 0xFF0000u), 850);
  EXPECT_EQ(Pixel(50, 25), 0x000000u);
}

TEST_F(Geom_Draw, ModeZeroDrawsNothingAndNoMeshAnswersZero) {
  Vorlan_3D_Geom* g = world_->geometry;
  g->Flag_Set_On(FLAG_MODE_SELF, &window_record_, FLAG_SELECTED);
  g->Class_B_Set(0);
  // Drawing nothing in mode 0 still counts as success, unlike a geometry without a mesh, which
  // answers 0.
  EXPECT_EQ(Draw(), 1);
  EXPECT_EQ(Pixel(25, 25), 0x000000u);
  // The model matrix places the mesh.
  g->Class_B_Set(2);
  // Shifted by 15 the square covers x from 25 to 55, so x = 50 is now red and x = 15 is empty.
  ASSERT_EQ(g->Model_Matrix.translate(15.0, 0.0, 0.0, 2), 1);
  ASSERT_EQ(Draw(), 1);
  EXPECT_EQ(Pixel(50, 25), 0xFF0000u);
  EXPECT_EQ(Pixel(15, 25), 0x000000u);
  Vorlan_3D_File gpu("Module Cuda\\volume", 1, nullptr);
  Vorlan_3D_Geom surface(nullptr, &gpu, 0);
  EXPECT_EQ(Class_Geom_Draw_Geom(&surface, 0, &window_record_, 0, 0), 0);
}

}  // namespace
