/*
 * Builds complete picture files in memory from plain descriptions. For PNG and GIF the library
 * encodes and hands its output to an append callback, which adds it to the string being returned;
 * a library error ends the process, so callers get no error value. BMP has no library here, and
 * its header fields are laid down one after another.
 */
#include "tests/testkit/picture_writer.h"

#include <gif_lib.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>

#include "tests/testkit/byte_writer.h"

namespace testkit {

namespace {

void Png_Append(png_structp png, png_bytep data, png_size_t n) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), n);
}
void Png_Flush(png_structp) {}
// The pictures are the tests' own: a libpng error is a mistake of the test.
[[noreturn]] void Png_Fail(png_structp, png_const_charp text) {
  std::fprintf(stderr, "test PNG writer: %s\n", text);
  std::abort();
}

int Gif_Append(GifFileType* gif, const GifByteType* data, int n) {
  static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(data), static_cast<std::size_t>(n));
  return n;
}
[[noreturn]] void Gif_Fail(int error) {
  std::fprintf(stderr, "test GIF writer: %s\n", GifErrorString(error));
  std::abort();
}

}  // namespace

std::string Png_Bytes(const Png_Picture& p) {
  std::string out;
  // Png_Fail does not return, so libpng's usual setjmp is not needed.
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, &Png_Fail, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(png, &out, &Png_Append, &Png_Flush);
  png_set_IHDR(png, info, p.width, p.height, p.depth, p.colour,
               p.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  std::vector<png_color> colours;
  for (std::size_t i = 0; i + 2 < p.palette.size(); i += 3)
    colours.push_back({p.palette[i], p.palette[i + 1], p.palette[i + 2]});
  if (!colours.empty()) png_set_PLTE(png, info, colours.data(), static_cast<int>(colours.size()));
  if (!p.trns.empty())
    png_set_tRNS(png, info, p.trns.data(), static_cast<int>(p.trns.size()), nullptr);
  png_text text{};
  std::string key = "Comment";
  std::string value = p.comment;
  if (!value.empty()) {
    text.compression = PNG_TEXT_COMPRESSION_NONE;
    text.key = key.data();
    text.text = value.data();
    png_set_text(png, info, &text, 1);
  }
  png_write_info(png, info);
  // The row length follows from the data: 32 bytes for 8 rows give 4 bytes a row, so rows must
  // hold exactly height equal rows.
  const std::size_t stride = p.rows.size() / p.height;
  std::vector<png_bytep> rows;
  for (uint32_t y = 0; y < p.height; ++y)
    rows.push_back(const_cast<png_bytep>(p.rows.data()) + y * stride);
  png_write_image(png, rows.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

std::string Gif_Bytes(const Gif_Picture& g) {
  std::string out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, &Gif_Append, &error);
  if (gif == nullptr) Gif_Fail(error);
  // The version stands in the file's first bytes, so it is set before the screen descriptor is
  // written; the comment and transparency extensions belong to GIF89a.
  EGifSetGifVersion(gif, true);
  std::vector<GifColorType> colours;
  for (std::size_t i = 0; i + 2 < g.palette.size(); i += 3)
    colours.push_back({g.palette[i], g.palette[i + 1], g.palette[i + 2]});
  // giflib answers null for a number of colours that is not a power of two.
  ColorMapObject* map = GifMakeMapObject(static_cast<int>(colours.size()), colours.data());
  if (map == nullptr || EGifPutScreenDesc(gif, g.screen_width, g.screen_height, 8, 0, map) != GIF_OK)
    Gif_Fail(gif->Error);
  // The screen descriptor has made its own copy of the map by now.
  GifFreeMapObject(map);
  if (!g.comment.empty() && EGifPutComment(gif, g.comment.c_str()) != GIF_OK) Gif_Fail(gif->Error);
  if (g.transparent >= 0) {
    // The 1 turns transparency on, the zeros are the delay, and the last byte is the index. The
    // block applies to the image that follows, so it goes before the image descriptor.
    const GifByteType control[4] = {1, 0, 0, static_cast<GifByteType>(g.transparent)};
    if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control) != GIF_OK) Gif_Fail(gif->Error);
  }
  if (EGifPutImageDesc(gif, g.left, g.top, g.width, g.height, g.interlaced, nullptr) != GIF_OK)
    Gif_Fail(gif->Error);
  std::vector<int> order;
  if (g.interlaced) {
    // giflib writes lines in the order they come, unlike png_write_image, which makes the
    // interlace passes itself. Ten rows go out as 0 8, 4, 2 6, 1 3 5 7 9.
    const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
      for (int y = start[pass]; y < g.height; y += step[pass]) order.push_back(y);
  } else {
    for (int y = 0; y < g.height; ++y) order.push_back(y);
  }
  for (const int y : order) {
    auto* line = const_cast<GifPixelType*>(g.indices.data()) + static_cast<std::size_t>(y) * g.width;
    if (EGifPutLine(gif, line, g.width) != GIF_OK) Gif_Fail(gif->Error);
  }
  if (EGifCloseFile(gif, &error) != GIF_OK) Gif_Fail(error);
  return out;
}

std::string Bmp_Bytes(const Bmp_Picture& b) {
  const uint32_t info = b.masks.empty() ? 40 : 108;
  // The pixels start after both headers and the colour table: at 54 for a picture without palette
  // or masks, at 1078 with 256 palette entries.
  const uint32_t offset = 14 + info + static_cast<uint32_t>(b.palette.size());
  Byte_Writer w;
  w.text("BM").u32(offset + static_cast<uint32_t>(b.pixels.size())).u32(0).u32(offset);
  w.u32(info).i32(b.width).i32(b.height).u16(1).u16(b.bits).u32(b.coding).u32(0).i32(2835).i32(2835);
  w.u32(static_cast<uint32_t>(b.palette.size() / 4)).u32(0);
  for (const uint32_t m : b.masks) w.u32(m);
  // The fields so far end at 54, or at 70 with four masks, while the colour table has to start at
  // 122 when masks are given.
  w.at(14 + info);
  w.raw(b.palette.data(), b.palette.size()).raw(b.pixels.data(), b.pixels.size());
  return w.str();
}

}  // namespace testkit
