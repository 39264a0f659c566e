// The headset room (vr_common) on a headless window of its own: the room's
// geometry, the room drawn through the eye camera as the frame draws it,
// the instruction panels composed once per change of the bindings' mark,
// missing and mismatched pictures, the labels and leaders written on the
// pictures, and the two busy signs with their moving bars.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/canvas/canvas_font.h"
#include "platform/canvas/canvas_png.h"
#include "platform/canvas/canvas_text.h"
#include "platform/headset/headset.h"
#include "support/utilcore/images.h"
#include "tests/core/opengl/ogl_fixture.h"
#include "tests/plugins/vr_sculpt/vr_world.h"
#include "tests/testkit/temp_dir.h"
#include "vr/modes/common/vr_busy_panels.h"
#include "vr/modes/common/vr_draw.h"
#include "vr/modes/common/vr_keys.h"
#include "vr/modes/common/vr_room.h"
#include "widgets/tools.h"

namespace {

constexpr int Room_W = 256, Room_H = 256;
// The pictures the tests write: one flat colour each (R, G, B).
constexpr std::uint8_t Room_Pic[3] = {40, 160, 60};
constexpr std::uint32_t Room_Pic_Pixel = 0x28A03C;
constexpr std::uint32_t Room_Grid_Light = 0x808080, Room_Light_Plane = 0xE6E6E6;

// Grey pixels darker than the walls: the grid lines (mipmapped, so between
// the band's 48 and the walls' 128).
int Room_Grid_Lines(const std::vector<std::uint32_t>& px) {
  int n = 0;
  for (std::uint32_t p : px) {
    const std::uint32_t r = p >> 16 & 0xFF, g = p >> 8 & 0xFF, b = p & 0xFF;
    n += r == g && g == b && r >= 40 && r < 110;
  }
  return n;
}

// A w × h picture of one colour as the icon folder holds it (TGA, 32 bits).
void Room_Write_Picture(const std::filesystem::path& file, int w, int h) {
  std::vector<std::uint8_t> px(std::size_t(w) * h * 4);
  for (std::size_t i = 0; i < px.size(); i += 4) {
    px[i] = Room_Pic[2];
    px[i + 1] = Room_Pic[1];
    px[i + 2] = Room_Pic[0];
    px[i + 3] = 255;
  }
  IGB_data image;
  image.width = w;
  image.height = h;
  image.bytes_per_pixel = 4;
  image.pixels = px.data();
  ASSERT_NE(TGA_Write_Image(file.c_str(), &image, 1), 0);
}

class Vr_Room : public ::testing::Test {
 protected:
  void SetUp() override {
    ogltest::Fresh_Gl_Run();
    vars_.Register(fake_);
    fake_.Add("$VR_HANDEDNESS", &handedness_);
    fake_.Add("$VR_EDIT", &edit_);
    fake_.Add("$VR_HAND_LEFT", &left_pt_);
    fake_.Add("$VR_HAND_RIGHT", &right_pt_);
    folder_ = icons_.dir();
    vars_.icon_path = folder_.data();
    vr_room::Room_Reset();
    handle_ = ogltest::Current_Window(layer_, Room_W, Room_H);
    ASSERT_NE(handle_, nullptr);
    Flag_Trace = 19;
  }
  void TearDown() override {
    if (handle_ != nullptr) (void)OpenGL_Context_Off(handle_, 1);
    Flag_Trace = 0;
  }
  void Pictures(int lw = 1024, int lh = 512, int rw = 1024, int rh = 512) {
    Room_Write_Picture(icons_.path() / vr_room::Picture_Left, lw, lh);
    Room_Write_Picture(icons_.path() / vr_room::Picture_Right, rw, rh);
  }
  // The eye's state as the frame sets it: back faces culled with clockwise
  // fronts, the camera of an eye at `pos` turned by the quaternion `q`.
  void Eye(const float q[4], const float pos[3]) {
    glViewport(0, 0, Room_W, Room_H);
    glClearColor(0, 0, 0, 0);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);
    const Headset_Fov fov{1.0f, 1.0f, 1.0f, 1.0f};
    const Headset_Pose pose{{q[0], q[1], q[2], q[3]}, {pos[0], pos[1], pos[2]}};
    float m[16];
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMultMatrixf(Vr_Camera_Matrix(fov, pose, 1.0f).to_float(m));
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
  }
  std::vector<std::uint32_t> Frame_Pixels() { return ogltest::Pixels(Room_W, Room_H); }
  void Keep(const char* name) {
    const std::string dir = std::string(VORLAN_TEST_ARTEFACTS) + "vr_sculpt/";
    std::filesystem::create_directories(dir);
    // The eye camera renders the picture's top row first, which is the
    // first row glReadPixels gives.
    const std::vector<std::uint32_t> px = Frame_Pixels();
    (void)Canvas_Write_Png_Pixels(px.data(), px.size(), Room_W, Room_H, (dir + name).c_str());
  }
  int Said_Count(const std::string& fragment) const {
    int n = 0;
    for (const testkit::Message& m : sink_.messages()) n += m.text.find(fragment) != std::string::npos;
    return n;
  }

  coretest::Fake_Variables fake_;
  ogltest::Variables vars_;
  ogltest::Layer layer_{"headless"};
  testkit::Capture_Sink sink_;
  testkit::Temp_Dir icons_;
  std::string folder_;
  Win_Handle handle_ = nullptr;
  std::uint8_t handedness_ = 0, edit_ = 0x01;
  std::uint8_t left_[8] = {}, right_[8] = {};
  std::uint8_t* left_pt_ = left_;
  std::uint8_t* right_pt_ = right_;
};

// Looking at the left wall (a quarter turn about y) from the middle of the
// room at eye height, and up at the ceiling (a quarter turn about x) from
// under the openings at x 2 to 3.
const float Room_Half = std::sqrt(0.5f);
const float Room_To_Left[4] = {0.0f, Room_Half, 0.0f, Room_Half};
const float Room_To_Ceiling[4] = {Room_Half, 0.0f, 0.0f, Room_Half};
const float Room_Centre[3] = {0.0f, 0.6f, 2.0f};
const float Room_Under_Openings[3] = {2.5f, 0.6f, 0.0f};

TEST_F(Vr_Room, GeometryLeavesFourOpeningsAndFramesThem) {
  const vr_room::Geometry& g = vr_room::Room_Geometry();
  // Ceiling area: every triangle at y = 3, summed, is the ceiling less the
  // four 1 × 2 openings.
  double ceiling = 0;
  for (int t = 0; t < vr_room::Room_Vertices; t += 3) {
    const std::int16_t* a = g.room[t];
    const std::int16_t* b = g.room[t + 1];
    const std::int16_t* c = g.room[t + 2];
    if (a[1] != 3 || b[1] != 3 || c[1] != 3) continue;
    ceiling += std::fabs(double(b[0] - a[0]) * (c[2] - a[2]) - double(c[0] - a[0]) * (b[2] - a[2])) / 2.0;
  }
  EXPECT_DOUBLE_EQ(ceiling, 100.0 - 4 * 2.0);
  // Every fixture vertex is a corner of an opening, y 0 or 1.
  for (int i = 0; i < vr_room::Fixture_Vertices; ++i) {
    const std::int16_t* v = g.fixtures[i];
    EXPECT_TRUE(v[0] == -3 || v[0] == -2 || v[0] == 2 || v[0] == 3) << i;
    EXPECT_TRUE(v[1] == 0 || v[1] == 1) << i;
    EXPECT_TRUE(v[2] == -3 || v[2] == -1 || v[2] == 1 || v[2] == 3) << i;
  }
  // Grid: light inside a repeat, a dark band four texels wide on two edges.
  const std::vector<std::uint8_t> grid = vr_room::Grid_Texels();
  const auto texel = [&](int i, int j) { return grid[(std::size_t(i) * vr_room::Grid_Side + j) * 4]; };
  EXPECT_EQ(texel(4, 4), 128);
  EXPECT_EQ(texel(3, 200), 48);
  EXPECT_EQ(texel(200, 3), 48);
  EXPECT_EQ(texel(255, 255), 128);
}

TEST_F(Vr_Room, RoomFrameRenders) {
  Pictures();
  Eye(Room_To_Left, Room_Centre);
  ASSERT_EQ(VR_Draw_Box(handle_), 1);
  Keep("vr_room_left_wall.png");
  std::vector<std::uint32_t> px = Frame_Pixels();
  EXPECT_GT(ogltest::Count(px, Room_Pic_Pixel), Room_W * Room_H / 20) << "the left panel's picture";
  EXPECT_GT(ogltest::Count(px, Room_Grid_Light), Room_W * Room_H / 10) << "the walls and floor";
  EXPECT_GT(Room_Grid_Lines(px), Room_W / 4) << "the grid lines";
  EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST), GL_FALSE);

  Eye(Room_To_Ceiling, Room_Under_Openings);
  ASSERT_EQ(VR_Draw_Box(handle_), 1);
  Keep("vr_room_ceiling.png");
  px = Frame_Pixels();
  EXPECT_GT(ogltest::Count(px, Room_Light_Plane), 0) << "the light plane through the openings";
  EXPECT_GT(ogltest::Count(px, 0), 0) << "the fixtures around them";
  EXPECT_FALSE(sink_.contains(Level_Trace, "OpenGL Error"));
  EXPECT_EQ(vr_room::Room_State().compositions, 1u);
}

// The Keys page marks a binding change with 0x10: the panels are composed
// again once and the mark is consumed; so is a change of handedness.
TEST_F(Vr_Room, BindingMarkRebuildsThePanelsOnce) {
  Pictures();
  Eye(Room_To_Left, Room_Centre);
  const struct {
    std::uint8_t edit, handedness;
    unsigned compositions;
    std::uint8_t edit_after;
  } steps[] = {
      {0x01, 0, 1, 0x01}, {0x01, 0, 1, 0x01}, {0x11, 0, 2, 0x01}, {0x01, 0, 2, 0x01}, {0x01, 1, 3, 0x01},
      {0x02, 1, 4, 0x02},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(::testing::Message() << "edit " << int(s.edit) << " handedness " << int(s.handedness));
    edit_ = s.edit;
    handedness_ = s.handedness;
    ASSERT_EQ(VR_Draw_Box(handle_), 1);
    EXPECT_EQ(vr_room::Room_State().compositions, s.compositions);
    EXPECT_EQ(edit_, s.edit_after);
  }
}

TEST_F(Vr_Room, MissingPicturesReportedOnceAndTheRoomStillDraws) {
  Eye(Room_To_Left, Room_Centre);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(VR_Draw_Box(handle_), 1);
  EXPECT_EQ(Said_Count("Unable to find texture file!"), 2) << "once per file";
  EXPECT_EQ(Said_Count("Unable to open"), 0) << "the picture reader is not asked at each frame";
  EXPECT_TRUE(sink_.contains(Level_Warning, vr_room::Picture_Left));
  EXPECT_TRUE(sink_.contains(Level_Warning, vr_room::Picture_Right));
  const std::vector<std::uint32_t> px = Frame_Pixels();
  EXPECT_EQ(ogltest::Count(px, Room_Pic_Pixel), 0);
  EXPECT_GT(ogltest::Count(px, Room_Grid_Light), Room_W * Room_H / 4) << "walls, and the panels as plain boards";
  EXPECT_GT(Room_Grid_Lines(px), Room_W / 4);
  EXPECT_EQ(vr_room::Room_State().inst_texture, 0u);
  // Tried again at each call: the pictures, once there, are used.
  Pictures();
  ASSERT_EQ(VR_Draw_Box(handle_), 1);
  EXPECT_EQ(vr_room::Room_State().compositions, 1u);
  EXPECT_EQ(Said_Count("Unable to find texture file!"), 2);
}

// The texture holds two pictures of the left one's size: a right picture
// larger or smaller is refused (a larger one was appended past the buffer),
// reported once.
TEST_F(Vr_Room, RightPictureOfAnotherSizeIsRefused) {
  const struct {
    int rw, rh;
  } sizes[] = {{64, 64}, {128, 32}, {32, 32}, {64, 16}};
  for (const auto& s : sizes) {
    SCOPED_TRACE(::testing::Message() << s.rw << "x" << s.rh);
    Pictures(64, 32, s.rw, s.rh);
    Vr_Picture out;
    out.w = 5;
    EXPECT_FALSE(VR_Inst_Read(vr_room::Picture_Left, vr_room::Picture_Right, &out));
    EXPECT_TRUE(out.rgba.empty());
    EXPECT_EQ(out.w, 0);
  }
  EXPECT_EQ(Said_Count("Texture file of the wrong size!"), 1);
  EXPECT_TRUE(sink_.contains(Level_Warning, "(64x64 /vs/ 64x32)")) << "the first one, with both sizes";
  // The same size reads both, the right one below.
  Pictures(64, 32, 64, 32);
  Vr_Picture out;
  ASSERT_TRUE(VR_Inst_Read(vr_room::Picture_Left, vr_room::Picture_Right, &out));
  EXPECT_EQ(out.w, 64);
  EXPECT_EQ(out.h, 64);
  ASSERT_EQ(out.rgba.size(), 64u * 64u * 4u);
  // Red repeated as alpha.
  EXPECT_EQ(out.rgba[4 * 64 * 40 + 0], Room_Pic[0]);
  EXPECT_EQ(out.rgba[4 * 64 * 40 + 2], Room_Pic[2]);
  EXPECT_EQ(out.rgba[4 * 64 * 40 + 3], Room_Pic[0]);
}

// The names of the bound actions in black, their leaders in blue
// (0, 0, 255), nothing for an unbound control or an action past the table.
TEST_F(Vr_Room, LabelsAndLeadersOnThePictures) {
  Pictures();
  left_[0] = 1;     // Paint, right-aligned at (250, 150), leader to (509, 189)
  left_[1] = 0;     // nothing at (250, 250)
  left_[2] = 200;   // no such action: nothing at (250, 50)
  right_[6] = 17;   // Grab, right-aligned at (250, 260 + H), leader to (378, 285 + H)
  Vr_Picture pic;
  ASSERT_TRUE(VR_Inst_Texture(handle_, &pic));
  ASSERT_EQ(pic.w, 1024);
  ASSERT_EQ(pic.h, 1024);
  const auto rgba = [&](int x, int y) {
    const std::size_t i = (std::size_t(y) * pic.w + x) * 4;
    return std::uint32_t(pic.rgba[i]) | std::uint32_t(pic.rgba[i + 1]) << 8 | std::uint32_t(pic.rgba[i + 2]) << 16 |
           std::uint32_t(pic.rgba[i + 3]) << 24;
  };
  const std::uint32_t plain = Room_Pic[0] | Room_Pic[1] << 8 | Room_Pic[2] << 16 | std::uint32_t(Room_Pic[0]) << 24;
  const std::uint32_t blue = 0x00FF0000, black = 0;
  const auto count = [&](int x0, int y0, int x1, int y1, std::uint32_t c) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += rgba(x, y) == c;
    return n;
  };
  // The leaders: from (260, 172) to (509, 189), and from (260, 282 + 512)
  // to (378, 285 + 512); their middles are blue.
  const auto blue_near = [&](int x, int y) { return count(x, y - 1, x + 1, y + 2, blue) > 0; };
  EXPECT_TRUE(blue_near(384, 180));
  EXPECT_TRUE(blue_near(319, 795));
  // The names: ink left of x = 250 on their rows, none right of it.
  EXPECT_GT(count(150, 150, 250, 200, black), 50);
  EXPECT_EQ(count(250, 150, 255, 170, black), 0);
  EXPECT_GT(count(150, 260 + 512, 250, 310 + 512, black), 50);
  // Unbound and unknown controls: their places untouched.
  EXPECT_EQ(count(100, 250, 600, 300, plain), 500 * 50);
  EXPECT_EQ(count(100, 50, 600, 100, plain), 500 * 50);
  // The rest of the pictures as read.
  EXPECT_EQ(rgba(900, 20), plain);
  EXPECT_EQ(rgba(900, 1000), plain);
}

// The signs: each draw shows both copies and moves the bar on twice; the
// placement puts the board 2 × 1 units on the back wall.
TEST_F(Vr_Room, BusySignsDrawTheirBars) {
  VR_Busy_Panel& loading = VR_Loading_Panel();
  VR_Busy_Panel& processing = VR_Processing_Panel();
  ASSERT_EQ(loading.Layout(handle_), 1);
  ASSERT_EQ(processing.Layout(handle_), 1);
  ASSERT_NE(loading.Word(), nullptr);
  EXPECT_STREQ(loading.Word()->Name, "Loading");
  EXPECT_STREQ(processing.Word()->Name, "Processing");
  const Matrix_4x4& m = loading.Placement();
  const double corner[3] = {500, 250, 0};
  double room[3];
  for (int j = 0; j < 3; ++j) room[j] = corner[0] * m[0][j] + corner[1] * m[1][j] + corner[2] * m[2][j] + m[3][j];
  EXPECT_NEAR(room[0], 4.5, 1e-6);
  EXPECT_NEAR(room[1], 1.0, 1e-6);
  EXPECT_NEAR(room[2], -4.99, 1e-6);

  // Facing the back wall (the camera's default) from the room's middle.
  const float ahead[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  const float middle[3] = {0.0f, 0.5f, 0.0f};
  Eye(ahead, middle);
  glDisable(GL_CULL_FACE);
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  ASSERT_EQ(loading.Bar()->Phase, 0);
  ASSERT_EQ(loading.Draw(), 1);
  ASSERT_EQ(loading.Draw(), 1);
  EXPECT_EQ(loading.Bar()->Phase, 4);
  EXPECT_EQ(processing.Bar()->Phase, 0) << "a sign not drawn keeps its bar";
  Keep("vr_room_loading.png");
  // Both copies: something drawn left and right of the middle.
  const std::vector<std::uint32_t> px = Frame_Pixels();
  int left = 0, right = 0;
  for (int y = 0; y < Room_H; ++y)
    for (int x = 0; x < Room_W; ++x) {
      if (px[std::size_t(y) * Room_W + x] == 0) continue;
      (x < Room_W / 2 ? left : right) += 1;
    }
  EXPECT_GT(left, 50);
  EXPECT_GT(right, 50);
  glDisable(GL_LIGHTING);
  EXPECT_FALSE(sink_.contains(Level_Trace, "OpenGL Error"));
}

}  // namespace

namespace {

// The pictures the build draws into bin/Icons/, composed with the default
// bindings of a right-handed user: kept as a picture to look at.
TEST_F(Vr_Room, ShippedPicturesCompose) {
  std::string shipped = std::string(VORLAN_PLUGIN_BIN) + "Icons/";
  vars_.icon_path = shipped.data();
  std::uint8_t dominant[8], second[8];
  vr_keys::Defaults(0, dominant, second);
  vr_keys::Derive(0, 2, dominant, second, right_, left_);
  Vr_Picture pic;
  ASSERT_TRUE(VR_Inst_Texture(handle_, &pic));
  EXPECT_EQ(pic.w, 1024);
  EXPECT_EQ(pic.h, 1024);
  std::vector<std::uint32_t> words(std::size_t(pic.w) * pic.h);
  for (std::size_t i = 0; i < words.size(); ++i)
    words[i] = std::uint32_t(pic.rgba[4 * i]) << 16 | std::uint32_t(pic.rgba[4 * i + 1]) << 8 | pic.rgba[4 * i + 2];
  const std::string dir = std::string(VORLAN_TEST_ARTEFACTS) + "vr_sculpt/";
  std::filesystem::create_directories(dir);
  EXPECT_EQ(Canvas_Write_Png_Pixels(words.data(), words.size(), pic.w, pic.h, (dir + "vr_room_panels.png").c_str()), 1);
  int blue = 0;
  for (std::uint32_t w : words) blue += w == 0x0000FF;
  EXPECT_GT(blue, 1000) << "the leaders";

  // Both panels as the user sees them, the left wall then the right one.
  const float q_left[4] = {0.0f, Room_Half, 0.0f, Room_Half};
  const float q_right[4] = {0.0f, -Room_Half, 0.0f, Room_Half};
  const float at[3] = {0.0f, 0.5f, 2.0f};
  Eye(q_left, at);
  ASSERT_EQ(VR_Draw_Box(handle_), 1);
  Keep("vr_room_panel_left.png");
  Eye(q_right, at);
  ASSERT_EQ(VR_Draw_Box(handle_), 1);
  Keep("vr_room_panel_right.png");
}

}  // namespace

namespace {

// Through the mode's own frame: the room in both eyes while `$VR_BOX` is
// on, and a sign on the back wall while its bit of `$CUDA_FLAG` is set.
class Vr_Room_Frame : public vrtest::Vr_World {
 protected:
  void SetUp() override {
    Vr_World::SetUp();
    Start_Vr();
  }
  // Pixels of eye e of the last captured frame that `match` takes.
  template <typename Match>
  int Room_Eye_Count(int e, Match match) {
    const std::vector<Headset_Sim_Capture_Frame> frames = Headset_Sim_Captured();
    if (frames.empty()) return -1;
    const std::vector<std::uint8_t>& px = frames.back().eye[e];
    int n = 0;
    for (std::size_t i = 0; i + 3 < px.size(); i += 4) n += match(px[i], px[i + 1], px[i + 2]);
    return n;
  }
};

TEST_F(Vr_Room_Frame, RoomAndSignsInTheHeadset) {
  std::string shipped = std::string(VORLAN_PLUGIN_BIN) + "Icons/";
  char** icon_path = Var<char*>("$DEFAULT_ICON_PATH");
  ASSERT_NE(icon_path, nullptr);
  char* saved = *icon_path;
  *icon_path = shipped.data();
  *Var<std::uint8_t>("$VR_MIRROR") = 0;
  Headset_Sim_Capture(true, 2);
  ASSERT_EQ(vr_->Ctrl_Open(0), 1);
  const auto grey = [](std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return r == g && g == b && r > 60 && r < 140;
  };
  // The boards' yellow (lit or not) and the bars' stripes.
  const auto yellow = [](std::uint8_t r, std::uint8_t g, std::uint8_t b) { return r > 120 && g > 120 && b < r / 2; };
  const struct {
    std::uint8_t box;
    std::uint32_t busy;
    bool room, sign;
  } steps[] = {{1, 0, true, false}, {0, 0, false, false}, {1, 0x40000, true, true}, {1, 0x80000, true, true}};
  const std::uint32_t base = Cuda_Flag();
  for (const auto& s : steps) {
    SCOPED_TRACE(::testing::Message() << "box " << int(s.box) << " flag " << std::hex << s.busy);
    *Var<std::uint8_t>("$VR_BOX") = s.box;
    Store<std::uint32_t>("$CUDA_FLAG", base | s.busy);
    ASSERT_EQ(Frame(), 1);
    for (int e = 0; e < 2; ++e) {
      EXPECT_EQ(Room_Eye_Count(e, grey) > 1000, s.room) << "eye " << e;
      EXPECT_EQ(Room_Eye_Count(e, yellow) > 100, s.sign) << "eye " << e;
    }
  }
  Store<std::uint32_t>("$CUDA_FLAG", base | 0x40000);
  const std::string frames = std::string(VORLAN_TEST_ARTEFACTS) + "vr_sculpt/room_frame/";
  std::filesystem::create_directories(frames);
  Headset_Sim_Capture_Files(frames, 1);
  ASSERT_EQ(Frame(), 1);
  Headset_Sim_Capture_Files("", 1);
  Store<std::uint32_t>("$CUDA_FLAG", base);
  ASSERT_EQ(vr_->Ctrl_Close(), 1);
  *icon_path = saved;
  EXPECT_FALSE(Said(Level_Warning, "Unable to find texture file!"));
}

}  // namespace
