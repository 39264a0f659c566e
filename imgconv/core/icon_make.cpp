// Thumbnail generation.
#include "imgconv/core/icon_make.h"

#include <cstdint>
#include <cstdlib>

#include "imgconv/core/pixel_access.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"

namespace {

void Put(uint8_t* p, uint8_t b, uint8_t g, uint8_t r, uint8_t a) {
  p[0] = b;
  p[1] = g;
  p[2] = r;
  p[3] = a;
}

// Widening to 64 bits keeps the difference from overflowing. The negated test sends not-a-number
// to 0 along with the negatives, so the final cast only sees values it can hold. With min -100 and
// scale 0.5, v = 100 gives grey 100.
uint8_t Grey_Of(int32_t v, int32_t min, float scale) {
  const float g = static_cast<float>(static_cast<int64_t>(v) - min) * scale;
  if (!(g > 0.0f)) return 0;
  if (g >= 255.0f) return 255;
  return static_cast<uint8_t>(g);
}

}  // namespace

int Kest_Image_Icon_Generate(Message_Owner window, Kest_Image* r) {
  Error_Fct(window, Level_Trace_1, "in Kest_Image_Icon_Generate()");
  if (r == nullptr) return 0;
  // An icon already present is kept as it is, even if the pixels or their range have changed
  // since.
  if (r->icon != nullptr) return 1;
  const int side = Kest_Icon_Side;
  const uint64_t frames = static_cast<uint64_t>(r->res_z) * r->res_t;
  const uint64_t pixels = frames * side * side;
  // With no frames 4 bytes are still requested, because malloc(0) may answer NULL, which would be
  // taken for a failure.
  r->icon = static_cast<uint32_t*>(std::malloc(pixels ? pixels * 4 : 4));
  if (r->icon == nullptr) {
    Error_Memory(Memory_Call::Malloc, __LINE__, "conv_icon_read", "ima->icon",
                 static_cast<long long>(pixels), 4);
    return 0;
  }
  const int X = r->res_x, Y = r->res_y;
  // Dividing by 59 and starting 3 steps early leaves a margin: for X = 590 the step is 10, column
  // 3 samples x = 0, column 61 samples 580 and column 62 is already outside.
  float step_x = static_cast<float>(X) / 59.0f;
  float step_y = static_cast<float>(Y) / 59.0f;
  float start_x = -3.0f * step_x;
  float start_y = -3.0f * step_y;
  // The longer side sets both steps, which keeps the proportions, and the shorter one is centred:
  // 590 × 290 gives start_y = -180, so rows 18 to 46 hold the image.
  if (Y < X) {
    step_y = step_x;
    start_y = start_x - static_cast<float>((X - Y) / 2);
  } else if (Y > X) {
    step_x = step_y;
    start_x = start_y - static_cast<float>((Y - X) / 2);
  }
  const int32_t range = r->g2.pix_max - r->g2.pix_min;
  // A flat image has no range to spread over the grey levels: all of it is black.
  const float scale = range != 0 ? 255.0f / static_cast<float>(range) : 0.0f;
  const uint8_t type = r->g2.pix_type;
  auto* out = reinterpret_cast<uint8_t*>(r->icon);
  for (int t = 0; t < r->res_t; ++t)
    for (int z = 0; z < r->res_z; ++z) {
      float py = start_y;
      for (int row = 0; row < side; ++row, py += step_y) {
        float px = start_x;
        // The output pointer advances in the loop header, so the continue statements below still
        // move on one pixel.
        for (int col = 0; col < side; ++col, px += step_x, out += 4) {
          const auto x = static_cast<int16_t>(static_cast<int>(px));
          const auto y = static_cast<int16_t>(static_cast<int>(py));
          const int32_t v = Kest_Image_Pixel_Get_Int(window, r, x, y, static_cast<int16_t>(z),
                                                     static_cast<int16_t>(t));
          // This test precedes any decoding by type, so the fill value wins for colour pixels too.
          if (v == r->g2.pix_fill) {
            Put(out, 0x96, 0x96, 0xAA, 0);
            continue;
          }
          const auto u = static_cast<uint32_t>(v);
          uint8_t g = 0;
          if (type & 0x80) {
            Put(out, static_cast<uint8_t>(u >> 16), static_cast<uint8_t>(u >> 8),
                static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 24));
            continue;
          }
          // Neither type uses the measured range; for type 3, -128 becomes 0 and 127 becomes 255.
          if (type == 2 || type == 178)
            g = static_cast<uint8_t>(u);
          else if (type == 3)
            g = static_cast<uint8_t>(u + 128);
          else
            g = Grey_Of(v, r->g2.pix_min, scale);  // 4, 5, 8, 9, 180 and the floating kinds
          Put(out, g, g, g, 255);
        }
      }
    }
  return 1;
}
