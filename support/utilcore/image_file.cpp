/*
 * Gives the picture readers their common steps: Load brings a whole file into memory, the reader
 * parses it there, and Allocate then makes the pixel buffer for the size found. Failures are
 * reported here with the reader's name, so a caller only has to return. The buffer comes from
 * malloc and belongs to the record until IGB_Free releases it.
 */
#include "support/utilcore/image_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "support/utilcore/error_text.h"
#include "support/utilcore/identity.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/utilcore_texts.h"

namespace image_file {

namespace {

// Larger than the biggest accepted picture with room for headers and maps.
constexpr long long Max_File_Bytes =
    static_cast<long long>(Image_Max_Pixels) * 4 * 2 + (1 << 20);

struct File_Closer {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

void Bad_File(const char* who, const char* path, const char* what) {
  Error_Fct(hwnd, Level_Warning, STYLE_ERROR " %s: %s (" STYLE_BLUE "%s" STYLE_BLACK ")", who, what,
            path ? path : "");
}

bool Load(const char* path, const char* who, std::vector<uint8_t>* bytes) {
  if (path == nullptr || path[0] == '\0') {
    Bad_File(who, "", "no file name");
    return false;
  }
  std::unique_ptr<std::FILE, File_Closer> f(std::fopen(path, "rb"));
  if (!f) {
    // Taken at once, before another library call can change errno.
    int e = errno;
    Error_Fct(hwnd, Level_Warning, utilcore_texts::Unable_To_Open, who, path, Error_Perror(e));
    return false;
  }
  if (std::fseek(f.get(), 0, SEEK_END) != 0) {
    Bad_File(who, path, "cannot find the file size");
    return false;
  }
  long size = std::ftell(f.get());
  if (size < 0 || std::fseek(f.get(), 0, SEEK_SET) != 0) {
    Bad_File(who, path, "cannot find the file size");
    return false;
  }
  // Refused before the buffer is sized, so an oversized file costs no memory.
  if (size > Max_File_Bytes) {
    Bad_File(who, path, "file too large for a picture");
    return false;
  }
  try {
    // The vector throws when memory runs out; the exception is turned into a report and a false
    // answer here.
    bytes->assign(static_cast<std::size_t>(size), 0);
  } catch (...) {
    MEMORY_ERROR_MALLOC("bytes", size, 1);
    return false;
  }
  // An empty file loads successfully as an empty vector, and it is left to the reader to refuse
  // it. A file that shrinks after its size was taken shows up as a short read.
  std::size_t got = size > 0 ? std::fread(bytes->data(), 1, bytes->size(), f.get()) : 0;
  if (got != bytes->size()) {
    int e = errno;
    Error_Fct(hwnd, Level_Warning, utilcore_texts::Reading_File, who, path, Error_Perror(e));
    return false;
  }
  return true;
}

bool Allocate(IGB_data* image, long long width, long long height, int bytes_per_pixel,
              const char* who, const char* path) {
  if (width <= 0 || height <= 0) {
    Bad_File(who, path, "empty picture (width or height 0)");
    return false;
  }
  // Each side is tested alone before the product is formed: with both at most 2^26 the product
  // stays within 2^52, while unchecked sides could overflow.
  if (width > static_cast<long long>(Image_Max_Pixels) ||
      height > static_cast<long long>(Image_Max_Pixels) ||
      width * height > static_cast<long long>(Image_Max_Pixels)) {
    char what[96];
    std::snprintf(what, sizeof what, "picture of %lldx%lld pixels is too large", width, height);
    Bad_File(who, path, what);
    return false;
  }
  std::size_t n = static_cast<std::size_t>(width * height) * static_cast<std::size_t>(bytes_per_pixel);
  auto* p = static_cast<uint8_t*>(std::malloc(n));
  if (p == nullptr) {
    MEMORY_ERROR_MALLOC("image->pixels", width * height, bytes_per_pixel);
    return false;
  }
  // The record is filled only after the allocation succeeded, so a failure leaves it as the caller
  // passed it. The pixels are uninitialised, and the caller must write all of them.
  image->width = static_cast<int>(width);
  image->height = static_cast<int>(height);
  image->bytes_per_pixel = bytes_per_pixel;
  image->pixels = p;
  return true;
}

}  // namespace image_file

// Emptying the record afterwards makes a second call harmless, as free accepts the null pointer
// left behind.
void IGB_Free(IGB_data* image) {
  if (image == nullptr) return;
  std::free(image->pixels);
  *image = IGB_data{};
}
