// The surface drawer on an off-screen context: code colours read back from
// the pixels, where the surface is placed, when buffers are refreshed and
// grown, the hue entries, the masks, and the view centring.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "support/utilcore/colour.h"
#include "tests/gpu/dispatch/draw_world.h"
#include "tests/testkit/capture_sink.h"

namespace {

using drawtest::As_Pixel;
using drawtest::Near;

class Surface_Draw : public drawtest::Draw_World {
 protected:
  // Four unit cubes at work x 0, 2, 4, 6 with the codes given, drawn
  // eight pixels a voxel from (2, 16): cube j covers pixels
  // [8 (2j + 0.5) + 2, 8 (2j + 1.5) + 2) across and [20, 28) up.
  void Four_Cubes(const std::vector<std::uint8_t>& cube_codes) {
    std::vector<float> nodes;
    std::vector<std::uint32_t> polys;
    std::vector<std::uint8_t> codes;
    for (int j = 0; j < 4; ++j) {
      drawtest::Add_Cube(nodes, polys, float(2 * j), 0.0f, 0.0f);
      codes.insert(codes.end(), 12, cube_codes[j]);
    }
    Surface(nodes, polys, codes);
    w.wrk_org[0] = 2.0f, w.wrk_org[1] = 16.0f, w.wrk_org[2] = 0.0f;
    for (float& v : w.wrk_inc) v = 8.0f;
  }
  static std::uint32_t Cube_Pixel(int j) { return gltest::Pixel(16 * j + 10, 24); }
  int Draw_Geom() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    return Class_Geom_Draw_Cuda(&geom, 0, &window, 0, 0);
  }
};

TEST_F(Surface_Draw, CubesShowTheColoursOfTheirCodes) {
  std::uint32_t table[128] = {};
  Cuda_Geom_Hue_Fill(select, table);
  const std::uint32_t object = 0x30A060, hue_10 = As_Pixel(table[10]);
  const struct {
    const char* why;
    std::uint32_t flag;
    std::uint32_t expect[4];  // pixels of the cubes coded 0, 3, 200, 10
  } cases[] = {
      {"plain: every state code takes the object's colour", 0,
       {As_Pixel(object), As_Pixel(object), As_Pixel(preview), hue_10}},
      {"state colours on: code 3 is the projection colour", CUDA_FLAG_STATE_COLORS,
       {As_Pixel(object), As_Pixel(state_colour[2]), As_Pixel(preview), hue_10}},
      {"selection colour on: codes from 128 take it", CUDA_FLAG_SELECT_COLOR,
       {As_Pixel(object), As_Pixel(object), As_Pixel(select), hue_10}},
  };
  Four_Cubes({0, 3, 200, 10});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    w.flag = c.flag | CUDA_FLAG_VBO_COLOR | (c.flag == 0 ? 0x700u : 0u);
    EXPECT_EQ(Draw_Geom(), 1);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_EQ(w.flag & 0x2700, 0u) << "the draw took the refresh bits";
    for (int j = 0; j < 4; ++j)
      EXPECT_TRUE(Near(Cube_Pixel(j), c.expect[j]))
          << "cube " << j << ": " << std::hex << Cube_Pixel(j) << " expected " << c.expect[j];
    Save_Screen(std::string("cubes_") + std::to_string(&c - cases));
    // After a draw: front faces clockwise, no lighting, no depth test.
    GLint front = 0;
    glGetIntegerv(GL_FRONT_FACE, &front);
    EXPECT_EQ(front, GL_CW);
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
  }
}

// Nodes are voxel indices whose corner lies at index × inc + org: the drawn
// cube starts half a voxel in, where the mesh export puts it too.
TEST_F(Surface_Draw, SurfaceIsPlacedHalfAVoxelIn) {
  Four_Cubes({0, 0, 0, 0});
  ASSERT_EQ(Draw_Geom(), 1);
  const std::uint32_t drawn = As_Pixel(0x30A060);
  for (int x : {6, 13, 22, 29}) EXPECT_TRUE(Near(gltest::Pixel(x, 24), drawn)) << "x " << x;
  for (int y : {20, 27}) EXPECT_TRUE(Near(gltest::Pixel(10, y), drawn)) << "y " << y;
  for (int x : {3, 5, 14, 21}) EXPECT_EQ(gltest::Pixel(x, 24), kBackground) << "x " << x;
  for (int y : {17, 19, 28}) EXPECT_EQ(gltest::Pixel(10, y), kBackground) << "y " << y;
}

TEST_F(Surface_Draw, RefreshBitsStayUntilADrawCanTakeThem) {
  Four_Cubes({0, 0, 0, 0});
  // Class B 0 is hidden: nothing is drawn and every bit stays.
  geom.Class_B_Set(0);
  w.flag |= 0x2000;
  EXPECT_EQ(Draw_Geom(), 1);
  EXPECT_EQ(w.flag & 0x2700, 0x2700u);
  EXPECT_EQ(Cube_Pixel(0), kBackground);
  geom.Class_B_Set(2);

  // While a stage rewrites the lists, nothing is refreshed.
  w.flag |= CUDA_FLAG_LISTS_BUSY;
  EXPECT_EQ(Draw_Geom(), 1);
  EXPECT_EQ(w.flag & 0x2700, 0x2700u);
  EXPECT_EQ(Cube_Pixel(0), kBackground);
  w.flag &= ~CUDA_FLAG_LISTS_BUSY;
  EXPECT_EQ(Draw_Geom(), 1);
  EXPECT_EQ(w.flag & 0x2700, 0u);
  EXPECT_NE(Cube_Pixel(0), kBackground);

  // Busy again with new lists pending: the last buffers are drawn.
  w.flag |= CUDA_FLAG_LISTS_BUSY | 0x700;
  poly_nb = 0;
  EXPECT_EQ(Draw_Geom(), 1);
  EXPECT_NE(Cube_Pixel(0), kBackground);
  w.flag &= ~CUDA_FLAG_LISTS_BUSY;

  // A refresh with the main surface hidden takes the bits and keeps it
  // hidden until the next refresh, even once shown again.
  poly_nb = 48;
  display = 0;
  EXPECT_EQ(Draw_Geom(), 1);
  EXPECT_EQ(w.flag & 0x700, 0u);
  display = 0x100;
  EXPECT_EQ(Draw_Geom(), 1);
  EXPECT_EQ(Cube_Pixel(0), kBackground);
  w.flag |= CUDA_FLAG_VBO_VERTEX;
  EXPECT_EQ(Draw_Geom(), 1);
  EXPECT_NE(Cube_Pixel(0), kBackground) << "a new count rewrites all three buffers";
}

// Contexts share no buffers: a second one makes and fills its own, and the
// bits one context took still reach the other.
TEST_F(Surface_Draw, EveryContextRefreshesItsOwnBuffers) {
  Four_Cubes({0, 3, 0, 0});
  ASSERT_EQ(Draw_Geom(), 1);
  const std::uint32_t first = Cube_Pixel(1);
  Gl_Context* other = Gl_Context_Create(gltest::Off_Screen(W, H), number_);
  ASSERT_NE(other, nullptr);
  ASSERT_EQ(Gl_Context_Make_Current(other), 1);
  Scene_Projection();
  w.flag |= CUDA_FLAG_STATE_COLORS | CUDA_FLAG_VBO_COLOR;
  ASSERT_EQ(Draw_Geom(), 1);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  EXPECT_TRUE(Near(Cube_Pixel(1), As_Pixel(state_colour[2])));
  ASSERT_EQ(Gl_Context_Make_Current(ctx_), 1);
  Scene_Projection();
  ASSERT_EQ(Draw_Geom(), 1);
  EXPECT_TRUE(Near(Cube_Pixel(1), As_Pixel(state_colour[2]))) << "was " << std::hex << first;
  EXPECT_EQ(Gl_Context_Destroy(other), 1);
  ASSERT_EQ(Gl_Context_Make_Current(ctx_), 1);
}

TEST_F(Surface_Draw, VertexBufferGrowsByWholeStepsAndSaysSo) {
  EXPECT_EQ(Draw_Capacity(1, 3, 64), 32768u);
  EXPECT_EQ(Draw_Capacity(10880, 3, 64), 32768u);
  EXPECT_EQ(Draw_Capacity(10881, 3, 64), 65536u);
  EXPECT_EQ(Draw_Capacity(100000, 3, 64), 327680u);
  EXPECT_EQ(Draw_Capacity(100000, 1, 0), 131072u);

  std::vector<float> nodes;
  std::vector<std::uint32_t> polys;
  drawtest::Add_Cube(nodes, polys, 0, 0, 0);
  w.wrk_org[0] = 2.0f, w.wrk_org[1] = 16.0f;
  for (float& v : w.wrk_inc) v = 8.0f;
  testkit::Capture_Sink sink;
  Flag_Trace = 2;
  Surface(nodes, std::vector<std::uint32_t>(polys.begin(), polys.begin() + 3), {0});
  ASSERT_EQ(Draw_Geom(), 1);
  // 100,000 triangles over the cube's nodes.
  std::vector<std::uint32_t> many;
  std::vector<std::uint8_t> codes(100000, 0);
  for (int t = 0; t < 100000; ++t) many.insert(many.end(), polys.begin() + 3 * (t % 12), polys.begin() + 3 * (t % 12) + 3);
  Surface(nodes, many, codes);
  ASSERT_EQ(Draw_Geom(), 1);
  w.flag |= 0x700;
  ASSERT_EQ(Draw_Geom(), 1);
  Flag_Trace = 0;
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  int growths = 0;
  for (const auto& m : sink.messages())
    if (m.text.find("Cuda_Geom_Create_Vertex(from:") == 0) {
      ++growths;
      EXPECT_TRUE(m.text == "Cuda_Geom_Create_Vertex(from:0 to 32768)" ||
                  m.text == "Cuda_Geom_Create_Vertex(from:32768 to 327680)")
          << m.text;
    }
  EXPECT_EQ(growths, 2) << "once made, once grown";
  EXPECT_TRUE(sink.contains(11, "Cuda_Geom_Create_Vertex(from:32768 to 327680)"));
  // At trace level 2 each refresh is timed under its name.
  int timed = 0;
  for (const auto& m : sink.messages())
    if (m.level == 12 && m.text.rfind("Cuda_Geom_Create_", 0) == 0 && m.text.find(" ms") != std::string::npos) ++timed;
  EXPECT_EQ(timed, 9) << "three refreshes of three buffers";
  EXPECT_NE(Cube_Pixel(0), kBackground);
}

// Hue entries: the cyclic order of the seventeen hues, skipping those whose
// summed byte distance to the selection colour is 100 or less.
TEST_F(Surface_Draw, HueEntriesKeepAwayFromTheSelectionColour) {
  std::vector<std::uint32_t> hues;
  for (int k = 1; k <= 17; ++k) {
    float r = 0, g = 0, b = 0;
    HLS_to_RGB(float((30 * k) % 255) / 255.0f, 0.5f, 1.0f, &r, &g, &b);
    hues.push_back(std::uint32_t(int(r * 255.0f)) << 16 | std::uint32_t(int(g * 255.0f)) << 8 |
                   std::uint32_t(int(b * 255.0f)));
  }
  EXPECT_EQ(std::set<std::uint32_t>(hues.begin(), hues.end()).size(), 17u);
  for (std::uint32_t sel : {0xFF0000u, 0x0000FFu, 0x00FF00u, 0x808080u, 0x00FFFFu}) {
    SCOPED_TRACE(testing::Message() << "selection " << std::hex << sel);
    auto distance = [&](std::uint32_t word) {
      return std::abs(int(sel >> 16 & 0xFF) - int(word >> 16 & 0xFF)) +
             std::abs(int(sel >> 8 & 0xFF) - int(word >> 8 & 0xFF)) + std::abs(int(sel & 0xFF) - int(word & 0xFF));
    };
    std::vector<std::uint32_t> allowed;
    for (std::uint32_t h : hues)
      if (distance(h) > 100) allowed.push_back(h);
    ASSERT_FALSE(allowed.empty());
    std::uint32_t table[128] = {};
    Cuda_Geom_Hue_Fill(sel, table);
    for (int i = 10; i < 128; ++i) {
      EXPECT_GT(distance(table[i]), 100) << "entry " << i;
      EXPECT_EQ(table[i], allowed[(i - 10) % allowed.size()]) << "entry " << i;
    }
  }
  // Changing the selection colour changes the entries at the next colour
  // refresh.
  Four_Cubes({10, 11, 12, 13});
  ASSERT_EQ(Draw_Geom(), 1);
  const std::uint32_t before = Cube_Pixel(0);
  std::uint32_t table[128] = {};
  Cuda_Geom_Hue_Fill(select, table);
  EXPECT_TRUE(Near(before, As_Pixel(table[10])));
  select = table[10];  // distance 0 from that hue: it is skipped now
  Cuda_Geom_Hue_Fill(select, table);
  w.flag |= CUDA_FLAG_VBO_COLOR;
  ASSERT_EQ(Draw_Geom(), 1);
  EXPECT_TRUE(Near(Cube_Pixel(0), As_Pixel(table[10])));
  EXPECT_FALSE(Near(Cube_Pixel(0), before));
}

// Masks: wire frames in their colours (mask 0 yellow), without culling,
// half a voxel in like the main surface.
TEST_F(Surface_Draw, MasksAreWireFramesInTheirColours) {
  std::vector<float> nodes;
  std::vector<std::uint32_t> polys;
  drawtest::Add_Cube(nodes, polys, 0, 0, 0);
  mask_poly_nb[0] = 12, mask_node_nb[0] = 8;
  mask_poly_ind[0] = Device(polys);
  mask_node_pos[0] = Device(nodes);
  for (float& v : w.wrk_inc) v = 16.0f;
  w.wrk_org[0] = 8.0f, w.wrk_org[1] = 8.0f;
  display = 0x01;
  w.flag |= CUDA_FLAG_VBO_MASK;
  ASSERT_EQ(Draw_Geom(), 1);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  EXPECT_EQ(w.flag & CUDA_FLAG_VBO_MASK, 0u);
  // The square runs from 16 to 32 on both axes: its outline and the
  // diagonals of the near and far faces are drawn, the rest of it shows the
  // background.
  int yellow = 0, outside = 0;
  const std::vector<std::uint32_t> px = gltest::Pixels(W, H);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const std::uint32_t p = px[std::size_t(y) * W + x];
      if (p == kBackground) continue;
      const bool in_square = x >= 14 && x <= 33 && y >= 14 && y <= 33;
      if (in_square && ((p >> 16) & 0xFF) > 0xC0 && ((p >> 8) & 0xFF) > 0xC0 && (p & 0xFF) < 0x40) ++yellow;
      if (!in_square) ++outside;
    }
  Save_Screen("mask_0");
  EXPECT_GE(yellow, 10);
  EXPECT_EQ(outside, 0);
  EXPECT_EQ(gltest::Pixel(20, 24), kBackground);
  GLint mode[2] = {};
  glGetIntegerv(GL_POLYGON_MODE, mode);
  EXPECT_EQ(mode[0], GL_FILL);
}

TEST_F(Surface_Draw, CentringFramesTheCarVolume) {
  w.car_res[0] = 100, w.car_res[1] = 50, w.car_res[2] = 20;
  // Car origin (1, 2, 3), increments (0.5, 0.5, 2).
  Dispatch_Word word = CUDA_UPDATE_CENTER;
  ASSERT_NE(Cuda_Stage_Get(Cuda_Stage::Center).main, nullptr);
  (void)Cuda_Stage_Get(Cuda_Stage::Center).main(&word);
  EXPECT_EQ(window.View_Centre.tag, SPACE_PATIENT);
  EXPECT_FLOAT_EQ(window.View_Centre.x, 26.0f);
  EXPECT_FLOAT_EQ(window.View_Centre.y, 14.5f);
  EXPECT_FLOAT_EQ(window.View_Centre.z, 23.0f);
  EXPECT_FLOAT_EQ(window.View_Extent, std::sqrt(50.0f * 50.0f + 25.0f * 25.0f + 40.0f * 40.0f));
  Vorlan_Window other;
  Cuda_Geom_Center(&other);
  EXPECT_FLOAT_EQ(other.View_Centre.x, 26.0f);
}

}  // namespace
