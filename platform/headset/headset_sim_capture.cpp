// Captures of submitted frames: the committed texture read back whole (one
// read is cheaper than two on Mesa), each eye's viewport copied out with
// its pose, and a PNG file of the whole texture every Nth frame.
#include <GL/glew.h>

#include <cstdio>
#include <cstring>

#include "platform/canvas/canvas_png.h"
#include "platform/headset/headset_sim_internal.h"

namespace headset::sim {

void Capture_Frame(World& w, const Texture_Chain& chain, unsigned texture, const Eye_Layer& layer, long long frame,
                   double display_time) {
  const bool file = !w.capture_folder.empty() && frame % w.capture_every == 0;
  if (!w.capture_on && !file) return;
  const int width = chain.Width(), height = chain.Height();
  const std::size_t row = static_cast<std::size_t>(width) * 4;
  w.readback.resize(row * static_cast<std::size_t>(height));
  {
    Gl_State_Keep keep;
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_SKIP_ROWS, 0);
    glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, w.readback.data());
  }
  if (w.capture_on) {
    Headset_Sim_Capture_Frame c;
    c.frame = frame;
    c.display_time = display_time;
    for (int e = 0; e < 2; ++e) {
      const Headset_Rect& v = layer.viewport[e];
      c.render_pose[e] = layer.render_pose[e];
      c.viewport[e] = v;
      const std::size_t eye_row = static_cast<std::size_t>(v.w) * 4;
      c.eye[e].resize(eye_row * static_cast<std::size_t>(v.h));
      for (int y = 0; y < v.h; ++y)
        std::memcpy(c.eye[e].data() + eye_row * static_cast<std::size_t>(y),
                    w.readback.data() + row * static_cast<std::size_t>(v.y + y) + static_cast<std::size_t>(v.x) * 4,
                    eye_row);
    }
    w.captured.push_back(std::move(c));
    while (static_cast<int>(w.captured.size()) > w.capture_keep) w.captured.pop_front();
  }
  if (file) {
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (std::size_t i = 0; i < pixels.size(); ++i) {
      const std::uint8_t* p = w.readback.data() + i * 4;
      pixels[i] = (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
    }
    char name[64];
    std::snprintf(name, sizeof name, "frame_%06lld.png", frame);
    std::string path = w.capture_folder;
    if (!path.empty() && path.back() != '/') path += '/';
    path += name;
    if (!Canvas_Write_Png_Pixels(pixels.data(), pixels.size(), width, height, path.c_str())) {
      // A by-hand run's files: said once on the console, then no more tried.
      std::fprintf(stderr, "simulated headset: cannot write %s; no more capture files are written\n", path.c_str());
      w.capture_folder.clear();
    }
  }
}

}  // namespace headset::sim
