// The volume mode's camera: numbered pictures of the measuring table taken
// off-screen on a headless window and read back with the codecs' own
// libraries, the numbering that never writes over what stands in the
// folder, failures reported, and the voxel size put back after a shot.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/gl/gl_context.h"
#include "tests/plugins/vr_volume/volume_camera_fixture.h"
#include "tests/testkit/capture_sink.h"
#include "vr/modes/volume/volume_camera.h"
#include "vr/modes/volume/volume_measure.h"
#include "vr/modes/volume/volume_state.h"

namespace {

using volume_camera_test::Camera_Test;
using volume_camera_test::Picture;

// Rings of the wire edit sphere: green well above red and blue (the table
// behind them is brown, the room black).
bool Camera_Is_Ring(std::uint32_t c) {
  const int r = int(c >> 16), g = int((c >> 8) & 0xFF), b = int(c & 0xFF);
  return g > r + 12 && g > b + 12;
}

struct Camera_Extent {
  int x0 = 1 << 30, x1 = -1, y0 = 1 << 30, y1 = -1;
};
Camera_Extent Camera_Ring_Extent(const Picture& pic) {
  Camera_Extent e;
  for (int y = 0; y < pic.height; ++y)
    for (int x = 0; x < pic.width; ++x)
      if (Camera_Is_Ring(pic.At(x, y))) {
        e.x0 = std::min(e.x0, x);
        e.x1 = std::max(e.x1, x);
        e.y0 = std::min(e.y0, y);
        e.y1 = std::max(e.y1, y);
      }
  return e;
}

class Volume_Camera : public Camera_Test {
 protected:
  void SetUp() override {
    Camera_Test::SetUp();
    // Looking down on the wire edit sphere from 0.3 above it: the table top
    // behind it, the room beyond the table's long sides.
    volume_vr::Set.camera_flags = volume_vr::Camera_On | volume_vr::Camera_Tools;
    Hand_Above(volume_measure::Sphere_Centre(), 0.3f);
  }
};

TEST_F(Volume_Camera, ASnapshotWritesTheFirstNumberAtTheSnapshotSize) {
  ASSERT_EQ(volume_camera::VR_Camera_Snapshot(&window_), 1);
  EXPECT_EQ(volume_vr::F.white_frames, 2) << "the headset flashes white";
  const Picture pic = volume_camera_test::Read_Jpeg(dir_ + "VR_Camera_000.jpg");
  ASSERT_EQ(pic.width, 1536);
  ASSERT_EQ(pic.height, 1024);
  EXPECT_EQ(pic.channels, 3);
  std::filesystem::create_directories(VORLAN_VR_VOLUME_ARTEFACTS);
  std::filesystem::copy_file(dir_ + "VR_Camera_000.jpg", VORLAN_VR_VOLUME_ARTEFACTS "camera_snapshot.jpg",
                             std::filesystem::copy_options::overwrite_existing);
  // The middle is the table top inside the smallest ring: brown, red above
  // green above blue; the far left edge is the room beyond the table.
  const std::uint32_t middle = pic.At(768, 512);
  const int r = int(middle >> 16), g = int((middle >> 8) & 0xFF), b = int(middle & 0xFF);
  EXPECT_GT(r, g) << std::hex << middle;
  EXPECT_GT(g, b) << std::hex << middle;
  EXPECT_GT(r, 20) << std::hex << middle;
  EXPECT_LT(pic.At(3, 512), 0x101010u) << "beyond the table";
  // The next shot takes the next number.
  ASSERT_EQ(volume_camera::VR_Camera_Snapshot(&window_), 1);
  EXPECT_TRUE(std::filesystem::exists(dir_ + "VR_Camera_001.jpg"));
}

TEST_F(Volume_Camera, EverySizeKeepsItsCirclesRound) {
  // PNG keeps the ring's pixels exact.
  volume_vr::Set.camera_format = 2;
  for (const volume_camera::Size_Row& size : volume_camera::Sizes) {
    if (size.width > 1536) continue;  // the two large ones differ only in pixels
    SCOPED_TRACE(size.label);
    volume_vr::Set.camera_width = size.width;
    volume_vr::Set.camera_height = size.height;
    ASSERT_EQ(volume_camera::VR_Camera_Snapshot(&window_), 1);
  }
  for (int n = 0; n < 2; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "VR_Camera_%03d.png", n);
    const Picture pic = volume_camera_test::Read_Png(dir_ + name);
    ASSERT_GT(pic.width, 0) << name;
    EXPECT_EQ(pic.width, volume_camera::Sizes[n].width);
    const Camera_Extent e = Camera_Ring_Extent(pic);
    ASSERT_GT(e.x1, e.x0) << "the rings are in the picture";
    const double across = e.x1 - e.x0 + 1, down = e.y1 - e.y0 + 1;
    EXPECT_NEAR(across / down, 1.0, 0.03) << name << ": " << across << " x " << down;
  }
}

TEST_F(Volume_Camera, PngAndTiffPicturesHaveNoAlpha) {
  volume_vr::Set.camera_format = 2;
  ASSERT_EQ(volume_camera::VR_Camera_Snapshot(&window_), 1);
  const Picture png = volume_camera_test::Read_Png(dir_ + "VR_Camera_000.png");
  EXPECT_EQ(png.channels, 3);
  EXPECT_LT(png.At(3, 512), 0x101010u) << "the room is black, not see-through";
  volume_vr::Set.camera_format = 1;
  ASSERT_EQ(volume_camera::VR_Camera_Snapshot(&window_), 1);
  EXPECT_EQ(volume_camera_test::Tiff_Samples(dir_ + "VR_Camera_000.tif"), 3);
}

TEST_F(Volume_Camera, WithEveryNumberTakenNothingIsWrittenAndThreeWarningsSayWhy) {
  for (int n = 0; n < volume_camera::Slots; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "VR_Camera_%03d.jpg", n);
    std::ofstream(dir_ + name) << "x";
  }
  testkit::Capture_Sink sink;
  EXPECT_EQ(volume_camera::VR_Camera_Snapshot(&window_), 0);
  EXPECT_EQ(Files(), volume_camera::Slots);
  EXPECT_TRUE(sink.contains(2, " no more free slots !"));
  EXPECT_TRUE(sink.contains(2, "\t please delete all unwanted"));
  EXPECT_TRUE(sink.contains(2, "images in the directory " STYLE_BLUE + dir_));
  std::ifstream first(dir_ + "VR_Camera_000.jpg");
  std::string text;
  first >> text;
  EXPECT_EQ(text, "x") << "untouched";
}

TEST_F(Volume_Camera, ANameThatCannotBeReadIsNotWrittenOver) {
  // A link to nowhere cannot be opened for reading, even by root.
  const std::string taken = dir_ + "VR_Camera_000.jpg";
  ASSERT_EQ(::symlink((dir_ + "gone/elsewhere.jpg").c_str(), taken.c_str()), 0);
  ASSERT_EQ(volume_camera::VR_Camera_Snapshot(&window_), 1);
  EXPECT_TRUE(std::filesystem::is_symlink(taken)) << "the link stays as it was";
  EXPECT_TRUE(std::filesystem::exists(dir_ + "VR_Camera_001.jpg"));
}

TEST_F(Volume_Camera, AFailedWriteIsReported) {
  // A folder under a plain file: nobody, not even root, writes there.
  std::ofstream(dir_ + "plain") << "x";
  ASSERT_TRUE(volume_camera::Folder_Set((dir_ + "plain/pictures").c_str()));
  testkit::Capture_Sink sink;
  EXPECT_EQ(volume_camera::VR_Camera_Snapshot(&window_), 0);
  EXPECT_TRUE(sink.contains(2, "was not saved")) << "the writer's reason is passed on";
  EXPECT_TRUE(sink.contains(2, dir_ + "plain/pictures/VR_Camera_000.jpg"));
}

TEST_F(Volume_Camera, APathTooLongIsRefusedNotCut) {
  const std::string before = volume_vr::Set.camera_dir;
  EXPECT_FALSE(volume_camera::Folder_Set(std::string(volume_vr::Camera_Dir_Size, 'd').c_str()));
  EXPECT_EQ(volume_vr::Set.camera_dir, before) << "the folder is kept";
  std::string path, why;
  EXPECT_FALSE(volume_camera::File_Name(std::string(5000, 'd') + "/", "VR_Camera", 0, ".jpg", &path, &why));
  EXPECT_FALSE(why.empty());
  EXPECT_FALSE(volume_camera::File_Name("/tmp/", std::string(250, 'n'), 0, ".jpg", &path, &why))
      << "a file name longer than a folder entry can be";
  EXPECT_EQ(volume_camera::Free_Slot("/tmp/", std::string(250, 'n'), ".jpg", &path), -2);
  ASSERT_TRUE(volume_camera::File_Name("/tmp/", "VR_Camera", 7, ".jpg", &path, &why));
  EXPECT_EQ(path, "/tmp/VR_Camera_007.jpg");
}

TEST_F(Volume_Camera, TheVoxelSizeIsPutBackAndTheListsRebuiltOnlyWhenItWasChanged) {
  voxel_size_ = 0;
  cuda_flag_ = 0;
  ASSERT_EQ(volume_camera::VR_Camera_Snapshot(&window_), 1);
  EXPECT_EQ(cuda_flag_, 0u) << "cube faces already: nothing to rebuild";
  voxel_size_ = 4;
  ASSERT_EQ(volume_camera::VR_Camera_Snapshot(&window_), 1);
  EXPECT_EQ(voxel_size_, 4);
  EXPECT_EQ(cuda_flag_, 0x700u);
}

TEST_F(Volume_Camera, ThePreviewRendersWhileHeldAndGoesWhenPutDown) {
  EXPECT_EQ(volume_camera::Preview_Frame(&window_), 0) << "not held";
  volume_camera::Take();
  ASSERT_EQ(volume_camera::Preview_Frame(&window_), 1);
  EXPECT_NE(volume_camera::Preview_Texture(), 0u);
  volume_camera::Put_Down();
  EXPECT_EQ(volume_camera::Preview_Texture(), 0u);
}

// The camera switched off while another window's context is current (as
// the desktop tab switches it off): the preview goes from the context it
// was made in, that window's texture of the same name stays, and its
// context is current again afterwards.
TEST_F(Volume_Camera, ThePreviewGoesFromItsOwnContextWhicheverIsCurrent) {
  volume_camera::Take();
  ASSERT_EQ(volume_camera::Preview_Frame(&window_), 1);
  const GLuint preview = volume_camera::Preview_Texture();
  ASSERT_NE(preview, 0u);
  (void)OpenGL_Context_Off(handle_, 1);
  const Win_Handle other = layer_.Window(32, 32);
  ASSERT_NE(other, nullptr);
  ASSERT_EQ(OpenGL_Context_On(other, 1), 1);
  Gl_Context* other_context = Gl_Context_Current();
  std::vector<GLuint> names;
  for (GLuint name = 0; name < preview && names.size() < 4096;) {
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    names.push_back(name);
  }
  glBindTexture(GL_TEXTURE_2D, 0);
  ASSERT_EQ(names.back(), preview) << "the other window has a texture of the preview's name";
  volume_camera::Put_Down();
  EXPECT_EQ(Gl_Context_Current(), other_context) << "the caller's context is current again";
  EXPECT_EQ(glIsTexture(preview), GL_TRUE) << "the other window's texture stays";
  glDeleteTextures(GLsizei(names.size()), names.data());
  (void)OpenGL_Context_Off(other, 1);
  ASSERT_EQ(OpenGL_Context_On(handle_, 1), 1);
  EXPECT_EQ(glIsTexture(preview), GL_FALSE) << "the preview went from its own context";
}

TEST_F(Volume_Camera, StatusNamesAndZoomBounds) {
  EXPECT_STREQ(volume_camera::Status_Name(GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT),
               "GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT");
  EXPECT_STREQ(volume_camera::Status_Name(0x1234), "code unknown");
  volume_vr::Set.camera_fov = 11.0f;
  volume_camera::VR_Camera_Zoom(0.4f);
  EXPECT_FLOAT_EQ(volume_vr::Set.camera_fov, 11.0f) << "a small push does nothing";
  for (int i = 0; i < 10; ++i) volume_camera::VR_Camera_Zoom(1.0f);
  EXPECT_FLOAT_EQ(volume_vr::Set.camera_fov, 10.0f);
  volume_vr::Set.camera_fov = 119.9f;
  volume_camera::VR_Camera_Zoom(-1.0f);
  EXPECT_FLOAT_EQ(volume_vr::Set.camera_fov, 120.0f);
}

}  // namespace
