// PNG through libpng's classic reading interface, from memory. libpng
// reports errors by longjmp back into Png_Header or Png_Pixels; those frames
// therefore hold no object with a destructor.
#include <png.h>

#include <bit>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "platform/imaging/picture_decoders.h"

namespace {

// Deflate expands a byte at most about 1032 times, and a 1-bit picture holds
// eight pixels a byte.
constexpr uint64_t Pixels_Per_Byte = 1032 * 8;

struct Png_Input {
  const uint8_t* bytes;
  std::size_t size;
  std::size_t pos;
  char message[160];
};

void On_Read(png_structp png, png_bytep out, png_size_t n) {
  auto* in = static_cast<Png_Input*>(png_get_io_ptr(png));
  if (n > in->size - in->pos) png_error(png, "the file ends inside the picture");
  std::memcpy(out, in->bytes + in->pos, n);
  in->pos += n;
}

void On_Error(png_structp png, png_const_charp text) {
  auto* in = static_cast<Png_Input*>(png_get_error_ptr(png));
  std::snprintf(in->message, sizeof in->message, "%s", text);
  png_longjmp(png, 1);
}

// Warnings (a damaged ancillary chunk, say) do not stop the picture.
void On_Warning(png_structp, png_const_charp) {}

enum class Step { Done, Refused, Failed };

// The header: the size, and the transforms to red, green, blue, alpha bytes.
Step Png_Header(png_structp png, png_infop info, const Png_Input* in, Picture* out) {
  if (setjmp(png_jmpbuf(png))) return Step::Failed;
  png_read_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  if (!Picture_Pixels_Allowed(width, height, in->size, Pixels_Per_Byte)) return Step::Refused;
  out->width = width;
  out->height = height;
  const int colour = png_get_color_type(png, info);
  out->bits = png_get_bit_depth(png, info);
  // 16-bit grey keeps its samples: scaled to bytes it would lose the low
  // byte of every value.
  out->wide_grey = out->bits == 16 && colour == PNG_COLOR_TYPE_GRAY && !png_get_valid(png, info, PNG_INFO_tRNS);
  if (out->wide_grey) {
    if constexpr (std::endian::native == std::endian::little) png_set_swap(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != static_cast<std::size_t>(width) * 2)
      png_error(png, "unexpected row layout of 16-bit grey");
    return Step::Done;
  }
  png_set_expand(png);
  if (png_get_bit_depth(png, info) == 16) png_set_scale_16(png);
  if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != static_cast<std::size_t>(width) * 4)
    png_error(png, "unexpected row layout after the colour transforms");
  return Step::Done;
}

// The rows into the picture's buffer, every pass of an interlaced file.
Step Png_Pixels(png_structp png, png_infop info, Picture* out) {
  if (setjmp(png_jmpbuf(png))) return Step::Failed;
  const int passes = png_get_interlace_type(png, info) == PNG_INTERLACE_ADAM7 ? 7 : 1;
  const std::size_t stride = static_cast<std::size_t>(out->width) * (out->wide_grey ? 2 : 4);
  png_bytep rows = out->wide_grey ? reinterpret_cast<png_bytep>(out->grey_16.data()) : out->rgba.data();
  for (int pass = 0; pass < passes; ++pass)
    for (png_uint_32 y = 0; y < out->height; ++y) png_read_row(png, rows + y * stride, nullptr);
  return Step::Done;
}

}  // namespace

bool Picture_Png(const uint8_t* bytes, std::size_t size, bool pixels, Picture* out, std::string* why) {
  Png_Input in{bytes, size, 0, {}};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &in, &On_Error, &On_Warning);
  if (png == nullptr) {
    *why = "out of memory";
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    *why = "out of memory";
    return false;
  }
  png_set_read_fn(png, &in, &On_Read);
  png_set_user_limits(png, 65535, 65535);
  Step step = Png_Header(png, info, &in, out);
  if (step == Step::Done && pixels) {
    if (Picture_Allocate(out, out->width, out->height, why)) {
      step = Png_Pixels(png, info, out);
    } else {
      png_destroy_read_struct(&png, &info, nullptr);
      return false;
    }
  }
  png_destroy_read_struct(&png, &info, nullptr);
  if (step == Step::Refused) *why = "picture size refused";
  if (step == Step::Failed) *why = in.message;
  return step == Step::Done;
}
