// The camera's and the measuring table's tests: a headless window with its
// GL context current, the variables the two read, a folder of the test's
// own for the pictures, and pictures read back with the codecs' libraries.
#pragma once

#include <gtest/gtest.h>

#include <GL/glew.h>
#include <jpeglib.h>
#include <png.h>
#include <stdlib.h>
#include <tiffio.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/opengl/ogl_context.h"
#include "core/view/vorlan_window.h"
#include "tests/core/opengl/ogl_fixture.h"
#include "vr/modes/common/vr_scene.h"
#include "vr/modes/volume/volume_camera.h"
#include "vr/modes/volume/volume_measure.h"
#include "vr/modes/volume/volume_state.h"

namespace volume_camera_test {

// A picture read back: its size, its channels and RGB bytes, top row first.
struct Picture {
  int width = 0, height = 0, channels = 0;
  std::vector<std::uint8_t> rgb;
  // Packs one pixel as 0xRRGGBB. In a picture 4 wide, pixel (1, 2) starts at byte 3 * (2 * 4 + 1)
  // = 27. Nothing checks the range, so x and y must lie inside the picture.
  std::uint32_t At(int x, int y) const {
    const std::uint8_t* p = &rgb[3 * (std::size_t(y) * width + x)];
    return (std::uint32_t(p[0]) << 16) | (std::uint32_t(p[1]) << 8) | p[2];
  }
};

// A file that cannot be opened gives a Picture with width 0 and no bytes.
inline Picture Read_Jpeg(const std::string& path) {
  Picture pic;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return pic;
  jpeg_decompress_struct info;
  jpeg_error_mgr err;
  info.err = jpeg_std_error(&err);
  jpeg_create_decompress(&info);
  jpeg_stdio_src(&info, f);
  (void)jpeg_read_header(&info, TRUE);
  // Must come after the header is read, which sets the default, and before decompression starts. A
  // grey file is then widened to three bytes a pixel, as At expects, while channels still gives
  // the file's own count.
  info.out_color_space = JCS_RGB;
  (void)jpeg_start_decompress(&info);
  pic.width = int(info.output_width);
  pic.height = int(info.output_height);
  pic.channels = info.num_components;
  pic.rgb.resize(std::size_t(pic.width) * pic.height * 3);
  while (info.output_scanline < info.output_height) {
    // The library advances output_scanline as it delivers rows, so the target is worked out anew
    // on each pass.
    JSAMPROW row = &pic.rgb[std::size_t(info.output_scanline) * pic.width * 3];
    (void)jpeg_read_scanlines(&info, &row, 1);
  }
  (void)jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  std::fclose(f);
  return pic;
}

// channels: 4 when the file holds an alpha channel.
inline Picture Read_Png(const std::string& path) {
  Picture pic;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return pic;
  // Taken before the next line overwrites format with the layout wanted for the output.
  pic.channels = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0 ? 4 : 3;
  image.format = PNG_FORMAT_RGB;
  pic.width = int(image.width);
  pic.height = int(image.height);
  // The size follows from the format set above: 64 by 64 in RGB needs 12288 bytes. The bytes start
  // at zero, and with no background given libpng blends transparent pixels onto them, hence onto
  // black.
  pic.rgb.resize(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, pic.rgb.data(), 0, nullptr) == 0) pic.width = 0;
  return pic;
}

// Gives 0 for a file that does not open.
inline int Tiff_Samples(const std::string& path) {
  TIFF* t = TIFFOpen(path.c_str(), "r");
  if (t == nullptr) return 0;
  std::uint16_t samples = 0;
  (void)TIFFGetField(t, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFClose(t);
  return samples;
}

// Fixture that registers its own members as the program's variables and gives each test a fresh
// picture folder. A test places the hand first, then derives the ray from it.
class Camera_Test : public ::testing::Test {
 protected:
  void SetUp() override {
    ogltest::Fresh_Gl_Run();
    gl_.Register(fake_);
    fake_.Add("$VOXEL_SIZE", &voxel_size_);
    // zero_ also backs $VR_BACKFACE and $VR_BOX, so changing it in a test changes all three.
    fake_.Add("$VOXEL_CLIP_FLAG", &zero_);
    fake_.Add("$CUDA_FLAG", &cuda_flag_);
    fake_.Add("$VR_HANDEDNESS", &handedness_);
    fake_.Add("$VR_EDIT", &edit_);
    fake_.Add("$VR_BACKFACE", &zero_);
    fake_.Add("$VR_BOX", &zero_);
    handle_ = ogltest::Current_Window(layer_, 64, 64);
    ASSERT_NE(handle_, nullptr);
    window_.Draw_Handle = handle_;
    // mkdtemp writes the final name over the X's, so this has to be a writable array.
    char pattern[] = "/tmp/vorlan_camera_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = std::string(pattern) + "/";
    // These globals outlive a test; without the reset, settings would leak into the next one.
    volume_vr::Set = volume_vr::Settings{};
    volume_vr::F = volume_vr::Frame_State{};
    ASSERT_TRUE(volume_camera::Folder_Set(dir_.c_str()));
    volume_measure::Scene_Clock([] { return 0.0; });
    vr_scene::Hand_Matrix_Left.init();
    vr_scene::Hand_Matrix_Right.init();
    vr_scene::Hand_Shown[0] = vr_scene::Hand_Shown[1] = true;  // both controllers tracked
  }
  // GoogleTest calls this even when an ASSERT in SetUp failed, so the window may still be null and
  // the folder name empty. The camera and table are released while the context is still on.
  void TearDown() override {
    volume_camera::Put_Down();
    volume_measure::Measure_Free();
    volume_measure::Scene_Clock(nullptr);
    if (handle_ != nullptr) (void)OpenGL_Context_Off(handle_, 1);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  // The dominant hand `height` above `point`, looking straight down.
  static void Hand_Above(const Vector_4& point, float height) {
    // The turn replaces the old pose and takes the hand's forward axis, -Z, to -Y; the move then
    // follows in world axes.
    Matrix_4x4& hand = vr_scene::Hand_Matrix_Right;
    (void)hand.rot_x(-M_PI / 2.0, COMBINE_REPLACE);
    (void)hand.translate(point.x, point.y + height, point.z, COMBINE_POST);
  }
  // The frame's ray from the dominant hand (0.035 to 6 ahead).
  static void Ray_From_Hand() {
    const Matrix_4x4& h = vr_scene::Hand_Matrix_Right;
    // With the hand 1 above the origin and looking down, the ray runs from y = 0.965 to y = -5.
    volume_vr::F.ray_origin = Vector_4(0.0f, 0.0f, -0.035f, 1.0f) * h;
    volume_vr::F.ray_end = Vector_4(0.0f, 0.0f, -6.0f, 1.0f) * h;
  }
  // The files in the picture folder.
  int Files() const {
    int n = 0;
    // exists() follows links, so a dangling link is counted through is_symlink() instead.
    for (const auto& e : std::filesystem::directory_iterator(dir_)) n += e.is_symlink() || e.exists() ? 1 : 0;
    return n;
  }

  coretest::Fake_Variables fake_;
  ogltest::Variables gl_;
  ogltest::Layer layer_{"headless"};
  Win_Handle handle_ = nullptr;
  Vorlan_Window window_;
  std::string dir_;
  std::uint8_t voxel_size_ = 4, zero_ = 0, handedness_ = 0, edit_ = 1;
  std::uint32_t cuda_flag_ = 0;
};

}  // namespace volume_camera_test
