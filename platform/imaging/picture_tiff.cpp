// TIFF through libtiff's RGBA reading, from memory. The handle gets its own
// message handlers, so libtiff's complaints become the answer's reason and
// never reach the process-wide handlers the TIFF readers install.
#include <tiffio.h>

#include <algorithm>
#include <bit>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/imaging/picture_decoders.h"

namespace {

// Deflate expands a byte at most about 1032 times, eight 1-bit pixels a byte.
constexpr uint64_t Pixels_Per_Byte = 1032 * 8;
// No single block libtiff allocates for one picture goes past this.
constexpr tmsize_t Largest_Block = tmsize_t{1} << 28;

struct Tiff_Memory {
  const uint8_t* bytes;
  uint64_t size;
  uint64_t pos;
  char message[200];
};

tmsize_t On_Read(thandle_t h, void* out, tmsize_t n) {
  auto* m = static_cast<Tiff_Memory*>(h);
  if (n <= 0 || m->pos >= m->size) return 0;
  const uint64_t k = std::min<uint64_t>(static_cast<uint64_t>(n), m->size - m->pos);
  std::memcpy(out, m->bytes + m->pos, k);
  m->pos += k;
  return static_cast<tmsize_t>(k);
}

tmsize_t On_Write(thandle_t, void*, tmsize_t) { return -1; }

toff_t On_Seek(thandle_t h, toff_t offset, int whence) {
  auto* m = static_cast<Tiff_Memory*>(h);
  uint64_t base = 0;
  if (whence == SEEK_CUR) base = m->pos;
  if (whence == SEEK_END) base = m->size;
  const uint64_t target = base + offset;
  if (target < base) return static_cast<toff_t>(-1);
  m->pos = target;
  return target;
}

int On_Close(thandle_t) { return 0; }
toff_t On_Size(thandle_t h) { return static_cast<Tiff_Memory*>(h)->size; }

int On_Map(thandle_t h, void** base, toff_t* size) {
  auto* m = static_cast<Tiff_Memory*>(h);
  *base = const_cast<uint8_t*>(m->bytes);
  *size = m->size;
  return 1;
}
void On_Unmap(thandle_t, void*, toff_t) {}

// The first error is the one worth telling; warnings are dropped.
int On_Error(TIFF*, void* user, const char*, const char* format, va_list args) {
  auto* m = static_cast<Tiff_Memory*>(user);
  if (m->message[0] == '\0') std::vsnprintf(m->message, sizeof m->message, format, args);
  return 1;
}
int On_Warning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct Tiff_Handle {
  TIFF* tif = nullptr;
  ~Tiff_Handle() {
    if (tif != nullptr) TIFFClose(tif);
  }
};

std::string Reason(const Tiff_Memory& m, const char* otherwise) {
  return m.message[0] != '\0' ? std::string(m.message) : std::string(otherwise);
}

}  // namespace

bool Picture_Tiff(const uint8_t* bytes, std::size_t size, bool pixels, Picture* out, std::string* why) {
  Tiff_Memory m{bytes, size, 0, {}};
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  if (options == nullptr) {
    *why = "out of memory";
    return false;
  }
  TIFFOpenOptionsSetErrorHandlerExtR(options, &On_Error, &m);
  TIFFOpenOptionsSetWarningHandlerExtR(options, &On_Warning, &m);
  TIFFOpenOptionsSetMaxSingleMemAlloc(options, Largest_Block);
  Tiff_Handle handle;
  handle.tif = TIFFClientOpenExt("picture", "r", &m, &On_Read, &On_Write, &On_Seek, &On_Close, &On_Size, &On_Map,
                                 &On_Unmap, options);
  TIFFOpenOptionsFree(options);
  if (handle.tif == nullptr) {
    *why = Reason(m, "damaged TIFF header");
    return false;
  }
  uint32_t width = 0, height = 0;
  if (TIFFGetField(handle.tif, TIFFTAG_IMAGEWIDTH, &width) != 1 ||
      TIFFGetField(handle.tif, TIFFTAG_IMAGELENGTH, &height) != 1 ||
      !Picture_Pixels_Allowed(width, height, size, Pixels_Per_Byte)) {
    *why = "picture size refused";
    return false;
  }
  // The RGBA reading keeps 8 bits a sample: the caller says so when the file
  // held more.
  uint16_t bits = 1;
  TIFFGetFieldDefaulted(handle.tif, TIFFTAG_BITSPERSAMPLE, &bits);
  out->bits = bits;
  if (!pixels) {
    out->width = width;
    out->height = height;
    return true;
  }
  char refusal[1024] = {};
  if (TIFFRGBAImageOK(handle.tif, refusal) != 1) {
    *why = refusal[0] != '\0' ? refusal : "TIFF kind not decodable to colour";
    return false;
  }
  if (!Picture_Allocate(out, width, height, why)) return false;
  // libtiff packs each pixel as A, B, G, R from the high byte down: in the
  // memory of a little-endian machine that is R, G, B, A already.
  auto* raster = reinterpret_cast<uint32_t*>(out->rgba.data());
  if (TIFFReadRGBAImageOriented(handle.tif, width, height, raster, ORIENTATION_TOPLEFT, 0) != 1) {
    *why = Reason(m, "damaged TIFF pixels");
    return false;
  }
  if constexpr (std::endian::native == std::endian::big) {
    for (std::size_t i = 0; i < static_cast<std::size_t>(width) * height; ++i) {
      const uint32_t v = raster[i];
      uint8_t* p = out->rgba.data() + 4 * i;
      p[0] = static_cast<uint8_t>(TIFFGetR(v));
      p[1] = static_cast<uint8_t>(TIFFGetG(v));
      p[2] = static_cast<uint8_t>(TIFFGetB(v));
      p[3] = static_cast<uint8_t>(TIFFGetA(v));
    }
  }
  return true;
}
