// Background bitmaps of the widget base: the shaded inside of a frame and
// the icon picture laid over a background.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/utilcore/images.h"
#include "support/utilcore/memory_error.h"
#include "widgets/tools.h"
#include "widgets/tools_internal.h"

namespace {

using tools_internal::Clamp_Channel;

// Builds widget-sized pixel buffers, one 32-bit word a pixel with blue in the low byte, then
// green, red and alpha. Inside_3D makes a shaded background; Icon reads a picture, prepares a
// shaded or plain background, shrinks the picture if needed and blends it in. Both take W and H as
// at least 1 and get the buffer from calloc. No pointer to it is kept here, so the receiver has to
// release it with free, and must expect null on failure.
std::uint32_t Pixel(unsigned r, unsigned g, unsigned b, unsigned a) { return b | (g << 8) | (r << 16) | (a << 24); }

// The picture as it will be laid down: size and 1 or 4 bytes a pixel.
struct Picture {
  int width = 0;
  int height = 0;
  int bpp = 0;
  std::vector<std::uint8_t> bytes;
};

// Shrinks a picture larger than w x h by averaging 16 samples a pixel.
Picture Scale_To_Fit(const IGB_data& image, int w, int h) {
  Picture out;
  out.bpp = image.bytes_per_pixel;
  const int iw = image.width;
  const int ih = image.height;
  if (iw <= w && ih <= h) {
    out.width = iw;
    out.height = ih;
    out.bytes.assign(image.pixels, image.pixels + static_cast<std::size_t>(iw) * ih * out.bpp);
    return out;
  }
  const float kx = static_cast<float>(iw) / static_cast<float>(w);
  const float ky = static_cast<float>(ih) / static_cast<float>(h);
  // The larger ratio serves both directions, which keeps the proportions: 300 x 100 into 100 x 50
  // gives ratios 3 and 2, so k is 3 and the result 100 x 33. A very thin picture can end with a
  // side of 0 and no bytes.
  const float k = kx > ky ? kx : ky;
  out.width = static_cast<int>(static_cast<float>(iw) / k);
  out.height = static_cast<int>(static_cast<float>(ih) / k);
  out.bytes.assign(static_cast<std::size_t>(out.width) * out.height * out.bpp, 0);
  for (int r = 0; r < out.height; ++r) {
    for (int q = 0; q < out.width; ++q) {
      for (int ch = 0; ch < out.bpp; ++ch) {
        unsigned sum = 0;
        for (int a = 0; a < 4; ++a) {
          // The sample rows lie a quarter of k apart: with k = 3 and r = 2 they are 6, 6, 7 and 8.
          const int row = static_cast<int>(k * 0.25f * static_cast<float>(a) + static_cast<float>(r) * k);
          if (row < 0 || row >= ih) continue;
          for (int b = 0; b < 4; ++b) {
            const int col = static_cast<int>(k * 0.25f * static_cast<float>(b) + static_cast<float>(q) * k);
            if (col < 0 || col >= iw) continue;
            sum += image.pixels[(static_cast<std::size_t>(row) * iw + col) * out.bpp + ch];
          }
        }
        out.bytes[(static_cast<std::size_t>(r) * out.width + q) * out.bpp + ch] = static_cast<std::uint8_t>(sum >> 4);
      }
    }
  }
  return out;
}

}  // namespace

std::uint32_t* Tools::Inside_3D(const Colors& c) {
  const int w = W < 1 ? 1 : W;
  const int h = H < 1 ? 1 : H;
  const int b = Border_Width();
  // The zeros matter: the border is not written below and stays 0.
  auto* bits = static_cast<std::uint32_t*>(std::calloc(static_cast<std::size_t>(w) * h, sizeof(std::uint32_t)));
  if (bits == nullptr) {
    MEMORY_ERROR_CALLOC("local_data", w, h);
    return nullptr;
  }
  const int inner_w = w - 2 * b;
  const int inner_h = h - 2 * b;
  // A border that leaves no inside is not a failure; the all-zero buffer is returned.
  if (inner_w <= 0 || inner_h <= 0) return bits;
  const float ex = 100.0f / static_cast<float>(inner_w);
  const float ey = 100.0f / static_cast<float>(inner_h);
  const int r0 = static_cast<int>(Clamp_Channel(c.R));
  const int g0 = static_cast<int>(Clamp_Channel(c.G));
  const int b0 = static_cast<int>(Clamp_Channel(c.B));
  const unsigned a0 = Clamp_Channel(c.A);
  for (int i = 0; i < inner_h; ++i) {
    for (int j = 0; j < inner_w; ++j) {
      // The offset grows along the diagonal from -100 to just under 100. In a 50 x 50 inside it is
      // -100 at the first pixel, 0 at (25, 25) and 96 at the last, so a channel of 200 becomes
      // 100, 200 and 255 after clamping.
      const int o = static_cast<int>((static_cast<float>(j) * ex - 50.0f) + (static_cast<float>(i) * ey - 50.0f));
      bits[static_cast<std::size_t>(b + i) * w + (b + j)] =
          Pixel(Clamp_Channel(r0 + o), Clamp_Channel(g0 + o), Clamp_Channel(b0 + o), a0);
    }
  }
  return bits;
}

std::uint32_t* Tools::Icon(const char* folder, const char* file, const Colors& c, std::uint32_t flags) {
  if (file == nullptr) return nullptr;
  const std::string path = std::string(folder != nullptr ? folder : "") + file;
  IGB_data image;
  const bool tga = path.find(".tga") != std::string::npos;
  const int read = tga ? TGA_Read_Image(path.c_str(), &image) : IGB_Read_Image(path.c_str(), &image);
  if (!read) return nullptr;
  if (image.pixels == nullptr || image.width <= 0 || image.height <= 0 ||
      (image.bytes_per_pixel != 1 && image.bytes_per_pixel != 4)) {
    IGB_Free(&image);
    return nullptr;
  }
  const int w = W < 1 ? 1 : W;
  const int h = H < 1 ? 1 : H;
  const int b = Border_Width();
  std::uint32_t* bits = nullptr;
  if ((Flags & Tools_Flat) != 0) {
    bits = static_cast<std::uint32_t*>(std::calloc(static_cast<std::size_t>(w) * h, sizeof(std::uint32_t)));
    if (bits == nullptr) {
      MEMORY_ERROR_CALLOC("local_data", w, h);
      IGB_Free(&image);
      return nullptr;
    }
    const std::uint32_t plain = c.get_invert();
    for (int r = b; r < h - b; ++r) {
      for (int q = b; q < w - b; ++q) bits[static_cast<std::size_t>(r) * w + q] = plain;
    }
  } else {
    bits = Inside_3D(c);
    if (bits == nullptr) {
      IGB_Free(&image);
      return nullptr;
    }
  }
  // The scaled picture holds its own bytes, so the image can be freed before blending.
  const Picture pic = Scale_To_Fit(image, w, h);
  IGB_Free(&image);

  int col0 = (w - pic.width) / 2;
  // Keeps two pixels free at the far edge: a 30 wide picture in 100 starts at 68, centred at 35.
  // Without room for that gap it starts at 0.
  if ((flags & Tools_Icon_Right) != 0) col0 = w - pic.width - 2 < 0 ? 0 : w - pic.width - 2;
  int row0 = (h - pic.height) / 2;
  if ((flags & Tools_Icon_Bottom) != 0) row0 = h - pic.height - 2 < 0 ? 0 : h - pic.height - 2;

  // In a one-byte picture the first pixel names the see-through value if it is 250 or more;
  // otherwise 0 is see-through. The empty test covers a picture scaled down to nothing.
  const unsigned key = (pic.bpp == 1 && !pic.bytes.empty() && pic.bytes[0] >= 250) ? pic.bytes[0] : 0;
  for (int r = 0; r < pic.height; ++r) {
    const int y = row0 + r;
    if (y < 0 || y >= h) continue;
    for (int q = 0; q < pic.width; ++q) {
      const int x = col0 + q;
      if (x < 0 || x >= w) continue;
      std::uint32_t& dst = bits[static_cast<std::size_t>(y) * w + x];
      const std::uint8_t* src = &pic.bytes[(static_cast<std::size_t>(r) * pic.width + q) * pic.bpp];
      if (pic.bpp == 1) {
        if (src[0] == key) continue;
        dst = Pixel(src[0], src[0], src[0], 0);
        continue;
      }
      const unsigned alpha = src[3];
      if (alpha == 0) continue;
      // Opaque pixels are copied, because the shift below divides by 256 and would turn 255 into
      // 254.
      if (alpha == 255) {
        dst = Pixel(src[2], src[1], src[0], 255);
        continue;
      }
      const unsigned bg_b = dst & 0xFFu;
      const unsigned bg_g = (dst >> 8) & 0xFFu;
      const unsigned bg_r = (dst >> 16) & 0xFFu;
      // With alpha 128, a channel of 200 over 100 gives (25600 + 12700) >> 8 = 149.
      dst = Pixel((src[2] * alpha + bg_r * (255 - alpha)) >> 8, (src[1] * alpha + bg_g * (255 - alpha)) >> 8,
                  (src[0] * alpha + bg_b * (255 - alpha)) >> 8, 255);
    }
  }
  return bits;
}
