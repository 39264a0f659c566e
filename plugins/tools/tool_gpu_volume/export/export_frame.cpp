/*
 * Works out the centred rectangle an export covers in a preview and paints its one-pixel outline.
 */
#include "plugins/tools/tool_gpu_volume/export/export_frame.h"

#include <cstddef>

namespace picture_export {

Frame Export_Frame(int a, int b, int width, int height) {
  Frame f{4, b - 4, 4, a - 4};
  if (height < width && width > 0) {
    // A 400 x 300 preview and an 800 x 600 export give m = 400 * 100 / 800 = 50, so the rows run
    // from 54 to 246.
    const int m = a * ((width - height) >> 1) / width;
    f.top = 4 + m;
    f.bottom = b - 4 - m;
  }
  if (width < height && height > 0) {
    const int m = b * ((height - width) >> 1) / height;
    f.left = 4 + m;
    f.right = a - 4 - m;
  }
  return f;
}

void Draw_Frame(std::uint32_t* pixels, int a, int b, const Frame& f) {
  if (pixels == nullptr) return;
  auto put = [&](int x, int y) {
    // Drops points outside the preview, since a very small one gives negative or crossed edges.
    if (x >= 0 && x < a && y >= 0 && y < b) pixels[std::size_t(y) * std::size_t(a) + std::size_t(x)] = 0x00FFFFFFu;
  };
  for (int x = f.left; x <= f.right; ++x) {
    put(x, f.top);
    put(x, f.bottom);
  }
  for (int y = f.top; y <= f.bottom; ++y) {
    put(f.left, y);
    put(f.right, y);
  }
}

}  // namespace picture_export
