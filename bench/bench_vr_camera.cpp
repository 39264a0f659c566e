// The volume mode's camera snapshot on Mesa's llvmpipe at its four sizes:
// the whole shot (off-screen render of the measuring table, read-back, JPEG
// at quality 90 through the picture writer, written aside and renamed), and
// its three steps apart. The peer of the write is the same pixels handed
// straight to libjpeg at the same quality into the final name, so the
// difference is what the writer's word conversion, its temporary file and
// the rename cost.
#include <benchmark/benchmark.h>

#include <GL/glew.h>
#include <stdlib.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

#include "core/view/vorlan_window.h"
#include "tests/core/model/fake_variables.h"
#include "tests/vr/vr_gl_panel.h"
#include "vr/modes/common/vr_scene.h"
#include "vr/modes/volume/volume_camera.h"
#include "vr/modes/volume/volume_measure.h"
#include "vr/modes/volume/volume_state.h"
#include "vr/modes/volume/volume_steps.h"

// The camera calls the other steps of the mode only through the step table;
// here the mode has none besides the camera's own (an empty table).
namespace volume_steps {
const Table& Steps() {
  static const Table empty;
  return empty;
}
}  // namespace volume_steps

namespace {

struct Camera_World {
  vrtest::Gl_Panel panel{64, 64};
  coretest::Fake_Variables vars;
  std::uint8_t voxel_size = 4, zero = 0, edit = 1;
  std::uint32_t cuda_flag = 0;
  Vorlan_Window window;
  std::string dir;

  Camera_World() {
    vars.Add("$VOXEL_SIZE", &voxel_size);
    vars.Add("$VOXEL_CLIP_FLAG", &zero);
    vars.Add("$CUDA_FLAG", &cuda_flag);
    vars.Add("$VR_HANDEDNESS", &zero);
    vars.Add("$VR_EDIT", &edit);
    vars.Add("$VR_BACKFACE", &zero);
    char pattern[] = "/tmp/vorlan_bench_camera_XXXXXX";
    if (::mkdtemp(pattern) != nullptr) dir = std::string(pattern) + "/";
    if (!panel.ok()) return;
    window.Draw_Handle = panel.window();
    volume_vr::Set.camera_flags = volume_vr::Camera_On | volume_vr::Camera_Tools;
    (void)volume_camera::Folder_Set(dir.c_str());
    volume_measure::Scene_Clock([] { return 0.0; });
    (void)volume_measure::Measure_Palette_Build(panel.window());
    // The hand 0.3 above the edit sphere, looking down on the table.
    const Vector_4 c = volume_measure::Sphere_Centre();
    (void)vr_scene::Hand_Matrix_Right.rot_x(-M_PI / 2.0, COMBINE_REPLACE);
    (void)vr_scene::Hand_Matrix_Right.translate(c.x, c.y + 0.3, c.z, COMBINE_POST);
  }
  ~Camera_World() {
    volume_measure::Measure_Free();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  void Size(int k) {
    volume_vr::Set.camera_width = volume_camera::Sizes[k].width;
    volume_vr::Set.camera_height = volume_camera::Sizes[k].height;
  }
  void Clear() {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec)) std::filesystem::remove(e.path(), ec);
  }
};

Camera_World& World() {
  static Camera_World world;
  return world;
}

// An off-screen target of the snapshot size, as the shot makes it.
struct Camera_Target {
  GLuint frame = 0, colour = 0, depth = 0;
  Camera_Target(int w, int h) {
    glGenFramebuffers(1, &frame);
    glBindFramebuffer(GL_FRAMEBUFFER, frame);
    glGenRenderbuffers(1, &colour);
    glBindRenderbuffer(GL_RENDERBUFFER, colour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
    glGenRenderbuffers(1, &depth);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
  }
  ~Camera_Target() {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteRenderbuffers(1, &colour);
    glDeleteRenderbuffers(1, &depth);
    glDeleteFramebuffers(1, &frame);
  }
};

// One picture of the camera's view into the bound frame buffer.
void Camera_Render(Camera_World& world) {
  volume_vr::Set.camera_flags |= volume_camera::Camera_Rendering;
  (void)volume_camera::VR_Camera_Acquire(&world.window, 1);
}

// The world at the argument's picture size, labelled with it; NULL (the
// benchmark skipped) without a GL context.
Camera_World* Camera_Ready(benchmark::State& state) {
  Camera_World& world = World();
  if (!world.panel.ok()) {
    state.SkipWithError("no GL context");
    return nullptr;
  }
  world.Size(int(state.range(0)));
  state.SetLabel(volume_camera::Sizes[state.range(0)].label);
  return &world;
}

std::vector<std::uint8_t> Camera_Render_Once(int w, int h) {
  Camera_World& world = World();
  const Camera_Target target(w, h);
  Camera_Render(world);
  std::vector<std::uint8_t> rgba(std::size_t(w) * h * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  return rgba;
}

void BM_Camera_Snapshot(benchmark::State& state) {
  Camera_World* ready = Camera_Ready(state);
  if (ready == nullptr) return;
  Camera_World& world = *ready;
  for (auto _ : state) {
    if (volume_camera::VR_Camera_Snapshot(&world.window) != 1) state.SkipWithError("not written");
    state.PauseTiming();
    world.Clear();
    state.ResumeTiming();
  }
}

void BM_Camera_Render(benchmark::State& state) {
  Camera_World* ready = Camera_Ready(state);
  if (ready == nullptr) return;
  Camera_World& world = *ready;
  const Camera_Target target(volume_vr::Set.camera_width, volume_vr::Set.camera_height);
  for (auto _ : state) {
    Camera_Render(world);
    glFinish();
  }
}

// The render into a target made for it, as every shot does: the frame
// buffer's storage is new, so its pages are touched for the first time.
void BM_Camera_Render_Fresh_Target(benchmark::State& state) {
  Camera_World* ready = Camera_Ready(state);
  if (ready == nullptr) return;
  Camera_World& world = *ready;
  for (auto _ : state) {
    const Camera_Target target(volume_vr::Set.camera_width, volume_vr::Set.camera_height);
    Camera_Render(world);
    glFinish();
  }
}

void BM_Camera_Read_Back(benchmark::State& state) {
  Camera_World* ready = Camera_Ready(state);
  if (ready == nullptr) return;
  Camera_World& world = *ready;
  const int w = volume_vr::Set.camera_width, h = volume_vr::Set.camera_height;
  const Camera_Target target(w, h);
  Camera_Render(world);
  glFinish();
  std::vector<std::uint8_t> rgba(std::size_t(w) * h * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  for (auto _ : state) {
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    benchmark::DoNotOptimize(rgba.data());
  }
}

void BM_Camera_Write_Jpeg(benchmark::State& state) {
  Camera_World* ready = Camera_Ready(state);
  if (ready == nullptr) return;
  Camera_World& world = *ready;
  const int w = volume_vr::Set.camera_width, h = volume_vr::Set.camera_height;
  const std::vector<std::uint8_t> rgba = Camera_Render_Once(w, h);
  const std::string path = world.dir + "writer.jpg";
  std::vector<std::uint8_t> pixels(rgba.size());
  for (auto _ : state) {
    // The writer takes the pixels over; each round starts from a fresh copy
    // in the same buffer, as a shot hands over its read-back.
    state.PauseTiming();
    pixels = rgba;
    state.ResumeTiming();
    std::string why;
    if (!volume_camera::VR_Camera_Save(pixels.data(), w, h, path, 0, volume_camera::Jpeg_Quality, &why))
      state.SkipWithError(why.c_str());
  }
}

// The peer: the RGBA rows handed to libjpeg one by one as RGB, quality 90,
// straight into the final name.
void BM_Camera_Write_Jpeg_Plain(benchmark::State& state) {
  Camera_World* ready = Camera_Ready(state);
  if (ready == nullptr) return;
  Camera_World& world = *ready;
  const int w = volume_vr::Set.camera_width, h = volume_vr::Set.camera_height;
  const std::vector<std::uint8_t> rgba = Camera_Render_Once(w, h);
  const std::string path = world.dir + "plain.jpg";
  std::vector<std::uint8_t> row(std::size_t(w) * 3);
  for (auto _ : state) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
      state.SkipWithError("cannot open");
      break;
    }
    jpeg_compress_struct info;
    jpeg_error_mgr err;
    info.err = jpeg_std_error(&err);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, f);
    info.image_width = JDIMENSION(w);
    info.image_height = JDIMENSION(h);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, volume_camera::Jpeg_Quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
      const std::uint8_t* in = &rgba[std::size_t(info.next_scanline) * w * 4];
      for (int x = 0; x < w; ++x)
        for (int c = 0; c < 3; ++c) row[3 * x + c] = in[4 * x + c];
      JSAMPROW p = row.data();
      (void)jpeg_write_scanlines(&info, &p, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::fclose(f);
  }
}

}  // namespace

BENCHMARK(BM_Camera_Snapshot)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Camera_Render)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Camera_Render_Fresh_Target)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Camera_Read_Back)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Camera_Write_Jpeg)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Camera_Write_Jpeg_Plain)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();
