// The open libtiff handle that the TIFF formats keep in g2.storage from the
// header read to the release of the record, and what the header and pixel
// readers agree on about the samples it holds.
//
// libtiff reads the record's bytes through our own bounded callbacks over
// the same Byte_Source the header read opened: a file through its
// descriptor, a stream from the caller's memory. No temporary copy of a
// stream is written, so no patient data is left on disk.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <memory>
#include <vector>

#include "imgconv/core/kest_image.h"
#include "imgconv/readers/tiff_private.h"
#include "platform/os/os_handle.h"
#include "support/utilcore/byte_source.h"

struct tiff;

// g2.storage of the formats read through libtiff.
struct Tiff_Storage {
  tiff* handle = nullptr;
  std::shared_ptr<Byte_Source> bytes;
  uint64_t position = 0;     // libtiff's read position in `bytes`
  Message_Owner window{};    // where libtiff's messages go, the caller of the current read
  // The private records of DSR and DEFF clips (tiff_private.h); NULL when
  // the file has none. Released with the handle.
  std::unique_ptr<DSR_Record> dsr;
  std::unique_ptr<DEFF_Record> deff;
  // The directories read as the record's frames, in order (Tiff_Equal_Pages);
  // empty: the current directory alone.
  std::vector<uint32_t> pages;
};

// [any thread] Opens libtiff on `bytes`, its messages going to `window`.
// NULL when libtiff refuses the data (its own error written).
[[nodiscard]] Tiff_Storage* Tiff_Storage_Open(Message_Owner window, std::shared_ptr<Byte_Source> bytes);
// Closes the handle and releases the record; NULL is accepted.
void Tiff_Storage_Close(Tiff_Storage* storage);

// libtiff's process-wide warning and error handlers (installed once, before
// the first TIFF is opened): the message, cut at 510 characters, with a
// final "." added, at Flag_Error_Warning, or at Flag_Error_Error and in the
// audit file. Handles opened here have the same routing per handle, to the
// window of their read.
void TIFF_Warning_Handler(const char* module, const char* format, va_list args);
void TIFF_Error_Handler(const char* module, const char* format, va_list args);

// How the pixels of the current directory are decoded. Plain grey samples,
// two-sample grey, 16-bit RGB and colour with unassociated alpha are read
// from their strips or tiles as stored, so no value is lost; only the kinds
// that need a colour model (palette, YCbCr, CIE Lab, CMYK, bilevel and grey
// below 8 bits, 8-bit RGB) go through libtiff's RGBA raster, which gives 8
// bits a sample.
enum class Tiff_Decode : uint8_t { Direct, Rgba, None };

struct Tiff_Pixels {
  Tiff_Decode decode = Tiff_Decode::None;
  // As stored.
  int samples_in = 1;
  int bits_in = 8;
  bool planes_apart = false;  // PlanarConfiguration 2
  // As the record holds them after the read.
  int samples = 1;
  int bits = 8;
  bool sign = false;
  uint8_t float_type = 0;     // 1: IEEE floats
  const char* photometric = "MONOCHROME2";
  // Bytes of one pixel after the read.
  [[nodiscard]] int Pixel_Bytes() const { return samples * bits / 8; }
};

// [any thread] The decoding of the handle's current directory.
[[nodiscard]] Tiff_Pixels Tiff_Pixel_Kind(tiff* handle);
[[nodiscard]] bool operator==(const Tiff_Pixels& a, const Tiff_Pixels& b);

// [any thread] The pages of a plain TIFF read as the frames of its record:
// every directory of the first one's size and samples, in file order, into
// storage.pages; each other page is left out with a warning naming it
// (when `warn`: a handle opened again for a copy of the record says nothing
// new). The handle is left at the first page. The page count (at most
// 65535), 0 when the handle cannot go back to the first page.
int Tiff_Equal_Pages(Message_Owner window, Tiff_Storage* storage, bool warn = true);
