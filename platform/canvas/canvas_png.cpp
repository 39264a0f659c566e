// PNG files with libpng: 8-bit RGB, written beside the final name and
// renamed into place.
#include "platform/canvas/canvas_png.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "platform/canvas/canvas_bracket.h"
#include "platform/canvas/canvas_internal.h"

using namespace canvas_detail;

namespace {

// Encodes pixel words as RGB rows through libpng into a temporary file that takes the final name
// only after everything has succeeded. The canvas entry point copies pixels and size under the
// drawing lock, then hands the copy to the pixel-array entry point, which checks, opens, writes,
// closes and renames. A libpng error records its message here and jumps back into Write_Rows,
// because libpng does not allow an error handler to return.
void On_Png_Error(png_structp png, png_const_charp message) {
  Set_Error("PNG writer: %.200s", message != nullptr ? message : "failure");
  std::longjmp(png_jmpbuf(png), 1);
}

void On_Png_Warning(png_structp, png_const_charp) {}

// Writes the rows to an open file. Everything that lives across the
// setjmp is made before it, so a libpng error unwinds nothing of ours.
int Write_Rows(std::FILE* file, const std::uint32_t* pixels, int width, int height,
               std::vector<png_byte>& row) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, On_Png_Error,
                                            On_Png_Warning);
  if (png == nullptr) {
    Set_Error("PNG writer could not start");
    return 0;
  }
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    Set_Error("PNG writer could not start");
    return 0;
  }
  // Errors from the calls below land here a second time with a nonzero value. Both pointers were
  // set before this point and not changed since, so they still hold good values for the cleanup.
  if (setjmp(png_jmpbuf(png)) != 0) {
    png_destroy_write_struct(&png, &info);
    return 0;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    const std::uint32_t* src = pixels + static_cast<std::size_t>(y) * width;
    for (int x = 0; x < width; ++x) {
      // Each cast keeps the low 8 bits: 0x00123456 gives the bytes 0x12, 0x34, 0x56.
      row[3 * x] = static_cast<png_byte>(src[x] >> 16);
      row[3 * x + 1] = static_cast<png_byte>(src[x] >> 8);
      row[3 * x + 2] = static_cast<png_byte>(src[x]);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return 1;
}

}  // namespace

int Canvas_Write_Png_Pixels(const std::uint32_t* pixels, std::size_t count, int width, int height,
                            const char* path) {
  if (pixels == nullptr || path == nullptr || path[0] == '\0') {
    Set_Error("PNG writer: no pixels or no path");
    return 0;
  }
  // Check_Size lets a side of 0 pass, so empty pictures are refused separately, and first.
  if (width <= 0 || height <= 0 || !Check_Size(width, height) ||
      count < static_cast<std::size_t>(width) * height) {
    Set_Error("PNG writer: %dx%d pixels refused (%zu given)", width, height, count);
    return 0;
  }
  std::vector<png_byte> row(static_cast<std::size_t>(width) * 3);
  // The temporary name lies in the target's directory, which keeps the rename within one file
  // system.
  const std::string temp = std::string(path) + ".part";
  std::FILE* file = std::fopen(temp.c_str(), "wb");
  if (file == nullptr) {
    Set_Error("PNG writer: cannot create %.200s: %s", temp.c_str(), std::strerror(errno));
    return 0;
  }
  int ok = Write_Rows(file, pixels, width, height, row);
  // Closing flushes buffered bytes, so a full disk may show up only now. The file is closed even
  // after a failed write, but then the earlier error text is kept.
  if (std::fclose(file) != 0 && ok) {
    Set_Error("PNG writer: cannot finish %.200s: %s", temp.c_str(), std::strerror(errno));
    ok = 0;
  }
  if (ok && std::rename(temp.c_str(), path) != 0) {
    Set_Error("PNG writer: cannot rename to %.200s: %s", path, std::strerror(errno));
    ok = 0;
  }
  if (!ok) std::remove(temp.c_str());
  return ok;
}

int Canvas_Write_Png(const Canvas* canvas, const char* path) {
  if (canvas == nullptr) {
    Set_Error("PNG writer: no canvas");
    return 0;
  }
  std::vector<std::uint32_t> copy;
  int width = 0, height = 0;
  // The guard ends with the try block, so encoding and disk access run on the copy without holding
  // up drawing.
  try {
    Os_Critical_Guard guard(Canvas_Critical());
    copy = canvas->pixels;
    width = canvas->width;
    height = canvas->height;
  } catch (const std::bad_alloc&) {
    Set_Error("PNG writer: memory error copying the canvas");
    return 0;
  }
  return Canvas_Write_Png_Pixels(copy.data(), copy.size(), width, height, path);
}
