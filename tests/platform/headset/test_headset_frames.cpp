// The simulated headset driven in the VR modes' order of calls: what the
// eyes draw is what the headset gets, frame after frame and session after
// session.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "tests/platform/headset/sim_fixture.h"
#include "tests/testkit/temp_dir.h"

namespace {

using headset_test::Draw_Top_Band;
using headset_test::Mode_Driver;

// Drives whole frames through the fixture's driver and compares what the simulator captured with
// what the eyes drew. Draw_Bands paints a band of its own colour and height for each eye and
// Rows_Of measures it in the capture, so swapped eyes, flipped rows or colour outside the band
// show up. States, capture and environment are set before Open, and captures are read after the
// frames. The other tests follow the chain's textures from commit to commit, open a second session
// after the first, and read the capture files from disk.
constexpr int Eye0_Band = 4, Eye1_Band = 6;

// Eye 0 a red band over its top rows, eye 1 a green one.
void Draw_Bands(const Mode_Driver::Eye_Draw& d) {
  if (d.eye == 0)
    Draw_Top_Band(d.viewport.h, Eye0_Band, 1, 0, 0);
  else
    Draw_Top_Band(d.viewport.h, Eye1_Band, 0, 1, 0);
}

// Rows of an eye's capture, top first, that are wholly `rgb` (0xRRGGBB);
// the rest must be wholly black.
int Rows_Of(const std::vector<std::uint8_t>& eye, const Headset_Rect& v, std::uint32_t rgb) {
  int rows = 0;
  for (int y = 0; y < v.h; ++y) {
    int hit = 0, black = 0;
    for (int x = 0; x < v.w; ++x) {
      // Four bytes a pixel and v.w pixels a row with no padding; the fourth byte is not compared.
      const std::uint8_t* p = eye.data() + (static_cast<std::size_t>(y) * v.w + x) * 4;
      const std::uint32_t c = (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
      hit += c == rgb;
      black += c == 0;
    }
    // rows == y holds as long as each row above was in the band, so a coloured row after a black
    // one falls to the else and gives -1. With a band of 4 in 30 rows, rows 0 to 3 raise the count
    // to 4, rows 4 to 29 must be black, and the result is 4.
    if (hit == v.w && rows == y) ++rows;
    else if (black != v.w) return -1;  // a mixed row, or colour below the band
  }
  return rows;
}

Headset_Sim_State Head_At(float x, float turn) {
  Headset_Sim_State s;
  s.head.position = {x, 1.5f, 0.25f};
  s.head.orientation = {0.0f, std::sin(turn / 2), 0.0f, std::cos(turn / 2)};
  return s;
}

class HeadsetFrames : public headset_test::Sim_Test {};

TEST_F(HeadsetFrames, ModesOrderGivesEveryFrameWithEachEyesPictureTopRowFirst) {
  constexpr int N = 5;
  Headset_Sim_Capture(true);
  // Each frame gets its own pose, so a pose shown one frame early or late would not match below.
  for (int f = 0; f < N; ++f) Headset_Sim_Schedule(f, Head_At(0.01f * f, 0.1f * f));
  ASSERT_NO_FATAL_FAILURE(Open());
  const Headset_Sim_Config config = Headset_Sim_Configuration();
  EXPECT_STREQ(driver_.desc.manufacturer, config.manufacturer.c_str());
  EXPECT_STREQ(driver_.desc.product_name, config.product_name.c_str());
  EXPECT_EQ(driver_.desc.resolution.w, config.resolution.w);
  EXPECT_FLOAT_EQ(driver_.offsets[0].x, config.eye_offset[0].x);
  EXPECT_FLOAT_EQ(driver_.offsets[1].x, config.eye_offset[1].x);
  // w0 + w1 by the larger height.
  EXPECT_EQ(driver_.buffer_w, 40 + 36);
  EXPECT_EQ(driver_.buffer_h, 34);
  EXPECT_EQ(driver_.controller_note, "");

  for (int f = 0; f < N; ++f) {
    ASSERT_EQ(driver_.Frame(Draw_Bands), 1) << driver_.failed_in << ": " << driver_.error.text;
    EXPECT_EQ(driver_.session_status, 0x7);
    // A frame is shown at the end of its period: at 90 frames a second, frame 0 at 1/90 s and
    // frame 4 at 5/90 s.
    EXPECT_DOUBLE_EQ(driver_.display_time, (f + 1) / config.display_rate);
  }
  EXPECT_EQ(driver_.length, config.chain_length);

  const std::vector<Headset_Sim_Capture_Frame> frames = Headset_Sim_Captured();
  ASSERT_EQ(frames.size(), static_cast<std::size_t>(N));
  for (int f = 0; f < N; ++f) {
    const Headset_Sim_Capture_Frame& c = frames[static_cast<std::size_t>(f)];
    SCOPED_TRACE("frame " + std::to_string(f));
    EXPECT_EQ(c.frame, f);
    EXPECT_DOUBLE_EQ(c.display_time, (f + 1) / config.display_rate);
    EXPECT_EQ(c.viewport[0].x, 0);
    // Half of the 76 wide buffer, not eye 0's recommended 40: the two eyes share the width
    // equally.
    EXPECT_EQ(c.viewport[1].x, 38);
    EXPECT_EQ(Rows_Of(c.eye[0], c.viewport[0], 0xFF0000u), Eye0_Band);
    EXPECT_EQ(Rows_Of(c.eye[1], c.viewport[1], 0x00FF00u), Eye1_Band);
    // The poses shown are the eye poses of this frame's head.
    Headset_Pose eyes[2];
    // Computed again from the scheduled head, independently of the poses that the driver
    // submitted.
    ovr_CalcEyePoses(Head_At(0.01f * f, 0.1f * f).head, driver_.offsets, eyes);
    for (int e = 0; e < 2; ++e) {
      EXPECT_FLOAT_EQ(c.render_pose[e].position.x, eyes[e].position.x);
      EXPECT_FLOAT_EQ(c.render_pose[e].position.z, eyes[e].position.z);
      EXPECT_FLOAT_EQ(c.render_pose[e].orientation.y, eyes[e].orientation.y);
    }
  }
  EXPECT_EQ(Headset_Sim_Contexts_Seen(), 1);
  EXPECT_EQ(Headset_Sim_Frames(), N);
}

TEST_F(HeadsetFrames, TheCurrentTextureGoesRoundTheChainAtEachCommit) {
  ASSERT_NO_FATAL_FAILURE(Open());
  std::vector<unsigned> drawn;
  for (int f = 0; f < 4; ++f)
    ASSERT_EQ(driver_.Frame([&](const Mode_Driver::Eye_Draw& d) {
      // Both eyes draw into one texture, so noting it at eye 0 gives one name a frame.
      if (d.eye != 0) return;
      GLint name = 0;
      // Asks OpenGL which texture is bound for drawing, so the check does not rest on the driver's
      // own record.
      glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                            GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &name);
      drawn.push_back(static_cast<unsigned>(name));
    }), 1) << driver_.failed_in;
  ASSERT_EQ(drawn.size(), 4u);
  for (int f = 0; f < 4; ++f)
    EXPECT_EQ(drawn[static_cast<std::size_t>(f)], driver_.textures[static_cast<std::size_t>(f % driver_.length)]);
  int index = -1;
  ASSERT_EQ(ovr_GetTextureSwapChainCurrentIndex(driver_.session, driver_.chain, &index), HEADSET_SUCCESS);
  // Four commits have moved the index on four times, round the chain: with a length of 3 it would
  // stand at 1.
  EXPECT_EQ(index, 4 % driver_.length);
  // The names must differ, or the order check above would also pass with one texture used
  // throughout.
  for (std::size_t i = 0; i < driver_.textures.size(); ++i)
    for (std::size_t j = i + 1; j < driver_.textures.size(); ++j) EXPECT_NE(driver_.textures[i], driver_.textures[j]);
}

TEST_F(HeadsetFrames, ClosingAndOpeningAgainStartsAFreshSessionAndChain) {
  // Set once for both rounds: capture and captured frames outlive a session, so the two rounds add
  // up to 6 frames.
  Headset_Sim_Capture(true);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE("session " + std::to_string(round));
    ASSERT_NO_FATAL_FAILURE(Open());
    EXPECT_EQ(Headset_Sim_Session_Open(), 1);
    for (int f = 0; f < 3; ++f) ASSERT_EQ(driver_.Frame(Draw_Bands), 1) << driver_.failed_in;
    // 3 in the second round as well, since the count starts again with the session.
    EXPECT_EQ(Headset_Sim_Frames(), 3);
    driver_.Close();
    EXPECT_EQ(Headset_Sim_Session_Open(), 0);
    // Nothing is left: the runtime's clock reads 0 once it is shut down.
    EXPECT_EQ(ovr_GetTimeInSeconds(), 0.0);
  }
  const auto frames = Headset_Sim_Captured();
  ASSERT_EQ(frames.size(), 6u);
  EXPECT_EQ(frames[3].frame, 0);  // the second session counts from 0 again
  EXPECT_EQ(Rows_Of(frames[5].eye[0], frames[5].viewport[0], 0xFF0000u), Eye0_Band);
}

TEST_F(HeadsetFrames, CaptureFilesEveryNthFrameFromTheEnvironmentAndScript) {
  testkit::Temp_Dir dir;
  const std::string script = dir.write("idle.txt", "capture every 2\nframe 0\nhead 0 1.6 0 0 0 0 1\n");
  // Both variables are set before Open, so that the session starts with them. SetUp unsets them
  // again for the next test.
  setenv("VORLAN_HEADSET_SCRIPT", script.c_str(), 1);
  const std::filesystem::path out = dir.path() / "shots";
  std::filesystem::create_directories(out);
  setenv("VORLAN_HEADSET_CAPTURE", out.c_str(), 1);
  ASSERT_NO_FATAL_FAILURE(Open());
  for (int f = 0; f < 5; ++f) ASSERT_EQ(driver_.Frame(Draw_Bands), 1) << driver_.failed_in;
  for (int f = 0; f < 5; ++f) {
    char name[32];
    std::snprintf(name, sizeof name, "frame_%06d.png", f);
    // Counting from frame 0, every 2 writes frames 0, 2 and 4 and leaves out 1 and 3.
    EXPECT_EQ(std::filesystem::exists(out / name), f % 2 == 0) << name;
  }
  // A PNG of the whole texture: both eyes side by side.
  std::ifstream png(out / "frame_000000.png", std::ios::binary);
  // Enough of a PNG to reach its size: width at bytes 16 to 19 and height at 20 to 23, highest
  // byte first.
  unsigned char head[24] = {};
  png.read(reinterpret_cast<char*>(head), sizeof head);
  ASSERT_EQ(png.gcount(), 24);
  EXPECT_EQ(head[1], 'P');
  const unsigned w = (unsigned{head[16]} << 24) | (unsigned{head[17]} << 16) | (unsigned{head[18]} << 8) | head[19];
  const unsigned h = (unsigned{head[20]} << 24) | (unsigned{head[21]} << 16) | (unsigned{head[22]} << 8) | head[23];
  EXPECT_EQ(w, 76u);
  EXPECT_EQ(h, 34u);
  // The script's head height reached the tracking, so its pose lines were applied as well as its
  // capture line.
  EXPECT_FLOAT_EQ(driver_.tracking.head.position.y, 1.6f);
}

}  // namespace
