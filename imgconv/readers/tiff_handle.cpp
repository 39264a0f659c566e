// libtiff over a Byte_Source, its message routing, and the sample kinds.
#include "imgconv/readers/tiff_handle.h"

#include <tiffio.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>

#include "imgconv/readers/tiff_private_read.h"
#include "imgconv/readers/tiff_texts.h"
#include "support/dicomlib/element.h"
#include "support/utilcore/messages.h"

namespace {

// libtiff's largest single allocation for one handle: a damaged directory
// must not make it ask for more.
constexpr tmsize_t Max_Single_Allocation = 256 * 1024 * 1024;

// Formatting uses up `args`, so a caller that needs the text twice must keep the returned string
// and not format again.
std::string Message_Text(const char* format, va_list args) {
  char text[511];
  std::vsnprintf(text, sizeof text, format, args);
  return std::string(text) + ".";
}

void Warn(Message_Owner window, const char* format, va_list args) {
  Error_Fct(window, Flag_Error_Warning, "    " STYLE_WARNING " %s", Message_Text(format, args).c_str());
}

// The text is formatted once, because the argument list cannot be walked a second time, and is
// then written at the error level and again for the audit.
void Fail(Message_Owner window, const char* format, va_list args) {
  const std::string text = Message_Text(format, args);
  Error_Fct(window, Flag_Error_Error, "    " STYLE_ERROR " %s", text.c_str());
  Error_Fct(window, Level_Audit, "ERROR: %s", text.c_str());
}

// `user` is the Tiff_Storage given when the handle was opened. The window is looked up at each
// message, so changing `window` in the storage redirects later messages. Returning 1 tells libtiff
// that the message is handled; with 0 it would go on to the process-wide handler and be written
// twice.
int Handle_Warning(TIFF*, void* user, const char*, const char* format, va_list args) {
  Warn(static_cast<Tiff_Storage*>(user)->window, format, args);
  return 1;
}

int Handle_Error(TIFF*, void* user, const char*, const char* format, va_list args) {
  Fail(static_cast<Tiff_Storage*>(user)->window, format, args);
  return 1;
}

Tiff_Storage* Of(thandle_t h) { return static_cast<Tiff_Storage*>(h); }

// The position moves by the bytes really delivered, not by the bytes asked for: a request for 100
// that gets 40 advances it by 40 and returns 40, which libtiff sees as a short read.
tmsize_t Read_Proc(thandle_t h, void* out, tmsize_t n) {
  Tiff_Storage* s = Of(h);
  if (n <= 0) return 0;
  int error = 0;
  const std::size_t got = s->bytes->Read_Some(s->position, out, static_cast<std::size_t>(n), &error);
  s->position += got;
  return static_cast<tmsize_t>(got);
}

// Handles are opened for reading only, so a write is answered with failure.
tmsize_t Write_Proc(thandle_t, void*, tmsize_t) { return -1; }

// Offsets are unsigned, and any `whence` other than SEEK_CUR and SEEK_END counts from 0.
toff_t Seek_Proc(thandle_t h, toff_t offset, int whence) {
  Tiff_Storage* s = Of(h);
  uint64_t base = 0;
  if (whence == SEEK_CUR) base = s->position;
  else if (whence == SEEK_END) base = s->bytes->size();
  // Refuses a sum that would wrap round: from position 100, an offset of UINT64_MAX - 50 exceeds
  // UINT64_MAX - 100 and fails, with the position left as it was. A target past the end of the
  // data is accepted here.
  if (offset > UINT64_MAX - base) return static_cast<toff_t>(-1);
  s->position = base + offset;
  return s->position;
}

// The byte source belongs to Tiff_Storage and goes with it, so libtiff has nothing to close.
int Close_Proc(thandle_t) { return 0; }

toff_t Size_Proc(thandle_t h) { return Of(h)->bytes->size(); }

// A source that has its bytes in memory lends them to libtiff without a copy. Returning 0 makes
// libtiff use Read_Proc and Seek_Proc instead. The const_cast only satisfies the callback's
// signature; the handle is read-only.
int Map_Proc(thandle_t h, void** base, toff_t* size) {
  const Byte_Source& b = *Of(h)->bytes;
  if (b.bytes() == nullptr) return 0;
  *base = const_cast<uint8_t*>(b.bytes());
  *size = b.size();
  return 1;
}

// The mapped memory was only lent by the byte source, so it must not be released here.
void Unmap_Proc(thandle_t, void*, toff_t) {}

// Threads opening their first files together wait here until the handlers and private tags are in
// place, so no handle is opened with half of the setup.
void Install_Handlers() {
  static std::once_flag once;
  std::call_once(once, [] {
    TIFFSetWarningHandler(&TIFF_Warning_Handler);
    TIFFSetErrorHandler(&TIFF_Error_Handler);
    Tiff_Private_Tags_Register();
  });
}

}  // namespace

// Without a handle there is no storage to name a window, so these messages go to an empty owner.
void TIFF_Warning_Handler(const char*, const char* format, va_list args) { Warn(Message_Owner{}, format, args); }

void TIFF_Error_Handler(const char*, const char* format, va_list args) { Fail(Message_Owner{}, format, args); }

Tiff_Storage* Tiff_Storage_Open(Message_Owner window, std::shared_ptr<Byte_Source> bytes) {
  Install_Handlers();
  auto* s = new (std::nothrow) Tiff_Storage;
  if (s == nullptr) return nullptr;
  // The source and window must be set before libtiff opens the handle: it reads the header, and
  // may report errors, through `s` during that call.
  s->bytes = std::move(bytes);
  s->window = window;
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  if (options == nullptr) {
    delete s;
    return nullptr;
  }
  TIFFOpenOptionsSetMaxSingleMemAlloc(options, Max_Single_Allocation);
  TIFFOpenOptionsSetErrorHandlerExtR(options, &Handle_Error, s);
  TIFFOpenOptionsSetWarningHandlerExtR(options, &Handle_Warning, s);
  // A DSR or DEFF clip keeps its frames' strips in its private records:
  // libtiff must leave its own strips as stored ("c": no chopping).
  uint32_t private_at = 0;
  const int private_index = Tiff_Private_Directory(window, *s->bytes, &private_at);
  s->handle = TIFFClientOpenExt(s->bytes->name(), private_index >= 0 ? "rc" : "r", s, &Read_Proc, &Write_Proc,
                                &Seek_Proc, &Close_Proc, &Size_Proc, &Map_Proc, &Unmap_Proc, options);
  // libtiff has copied the options into the handle by now, so they are freed whether or not the
  // open succeeded.
  TIFFOpenOptionsFree(options);
  if (s->handle == nullptr) {
    delete s;
    return nullptr;
  }
  if (private_index < 0) return s;
  // A clip whose private tags are in a later directory is read as that
  // directory, so that the records and the directory describe one clip.
  if (private_index > 0 && TIFFSetDirectory(s->handle, static_cast<tdir_t>(private_index)) != 1) {
    // The handle is open by now, so a plain delete of the storage would leak it.
    Tiff_Storage_Close(s);
    return nullptr;
  }
  Tiff_Private_Read(s, private_at);
  return s;
}

void Tiff_Storage_Close(Tiff_Storage* s) {
  if (s == nullptr) return;
  // TIFFClose comes before the delete because it can still call back with `s` as its user data.
  if (s->handle != nullptr) TIFFClose(s->handle);
  delete s;
}

// Works down a chain of cases where the first match decides. `decode` starts as None, so an early
// return that has not set it means the pixels cannot be read; the stored sample count and depth
// are filled in even then.
Tiff_Pixels Tiff_Pixel_Kind(TIFF* t) {
  Tiff_Pixels k;
  uint16_t samples = 1, bits = 1, format = SAMPLEFORMAT_UINT, planar = PLANARCONFIG_CONTIG;
  uint16_t photometric = PHOTOMETRIC_MINISBLACK;
  TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLEFORMAT, &format);
  TIFFGetFieldDefaulted(t, TIFFTAG_PLANARCONFIG, &planar);
  // Asked without libtiff's defaults because absence matters: a file without this tag is taken as
  // grey with black as its minimum.
  const bool has_photometric = TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &photometric) == 1;
  uint16_t extra = 0;
  uint16_t* extra_kinds = nullptr;
  TIFFGetFieldDefaulted(t, TIFFTAG_EXTRASAMPLES, &extra, &extra_kinds);
  k.samples_in = samples;
  k.bits_in = bits;
  // With a single sample the two planar layouts are the same, so the flag needs at least two.
  k.planes_apart = planar == PLANARCONFIG_SEPARATE && samples > 1;
  const bool grey = !has_photometric || photometric == PHOTOMETRIC_MINISBLACK ||
                    photometric == PHOTOMETRIC_MINISWHITE;
  const bool whole_bytes = bits == 8 || bits == 16 || bits == 32;
  if (grey && photometric == PHOTOMETRIC_MINISWHITE) k.photometric = "MONOCHROME1";
  if (grey && samples == 1 && whole_bytes && format != SAMPLEFORMAT_VOID &&
      format != SAMPLEFORMAT_COMPLEXINT && format != SAMPLEFORMAT_COMPLEXIEEEFP) {
    // Of the floating grey samples only 32-bit ones are read; a 16-bit float ends here as None.
    if (format == SAMPLEFORMAT_IEEEFP && bits != 32) return k;
    k.decode = Tiff_Decode::Direct;
    k.samples = 1;
    k.bits = bits;
    k.sign = format == SAMPLEFORMAT_INT;
    k.float_type = format == SAMPLEFORMAT_IEEEFP ? 1 : 0;
    return k;
  }
  if (grey && samples == 2) {
    // Grey and its alpha: red, green and blue equal to the grey, and the
    // alpha, each sample as stored. A second sample of any other kind has
    // nowhere to go, and libtiff premultiplies grey kept apart from its
    // alpha: neither is read, and the pixel read says so.
    const bool alpha = extra == 1 && extra_kinds != nullptr &&
                       (extra_kinds[0] == EXTRASAMPLE_ASSOCALPHA || extra_kinds[0] == EXTRASAMPLE_UNASSALPHA);
    if (!alpha || bits != 8 || format != SAMPLEFORMAT_UINT || k.planes_apart) return k;
    k.decode = Tiff_Decode::Rgba;
    k.samples = 4;
    k.bits = 8;
    k.photometric = "ARGB";
    char why[1024];
    // libtiff has the last word on whether its raster can convert this directory; the reason it
    // gives is not passed on.
    if (!TIFFRGBAImageOK(t, why)) k.decode = Tiff_Decode::None;
    return k;
  }
  // Grey of 1 to 7 bits is widened by the raster: a 4-bit sample comes out as one 8-bit sample.
  if (grey && samples == 1 && bits < 8) {
    k.decode = Tiff_Decode::Rgba;
    k.samples = 1;
    k.bits = 8;
    return k;
  }
  if (has_photometric && photometric == PHOTOMETRIC_RGB && samples == 4 && bits == 8 && extra == 1 &&
      extra_kinds != nullptr && extra_kinds[0] == EXTRASAMPLE_UNASSALPHA) {
    // The RGBA raster would premultiply the colours by the alpha.
    k.decode = Tiff_Decode::Direct;
    k.samples = 4;
    k.bits = 8;
    k.photometric = "ARGB";
    return k;
  }
  // Grey that reaches this point matched no case above, for example 12-bit samples or three grey
  // samples, and stays None. So does colour deeper than 16 bits.
  if (grey || bits > 16) return k;
  // Signed or floating colour has no colour model here.
  if (format != SAMPLEFORMAT_UINT && format != SAMPLEFORMAT_VOID) return k;
  if (has_photometric && photometric == PHOTOMETRIC_RGB && bits == 16 &&
      (samples == 3 || (samples == 4 && extra == 1))) {
    // 16-bit colour as stored: the RGBA raster would keep its high byte only.
    k.decode = Tiff_Decode::Direct;
    k.samples = samples;
    k.bits = 16;
    k.photometric = samples == 4 ? "ARGB" : "RGB";
    return k;
  }
  // Colour models that need libtiff's conversion, to 8 bits a sample.
  k.decode = Tiff_Decode::Rgba;
  k.bits = 8;
  k.photometric = "RGB";
  // Four samples alone do not mean alpha: CMYK has four too and becomes three. Only RGB with one
  // extra sample keeps a fourth.
  k.samples = has_photometric && photometric == PHOTOMETRIC_RGB && samples == 4 && extra == 1 ? 4 : 3;
  if (k.samples == 4) k.photometric = "ARGB";
  char why[1024];
  if (!TIFFRGBAImageOK(t, why)) k.decode = Tiff_Decode::None;
  return k;
}

// The photometric names are compared by content, since equal string literals need not share an
// address.
bool operator==(const Tiff_Pixels& a, const Tiff_Pixels& b) {
  return a.decode == b.decode && a.samples_in == b.samples_in && a.bits_in == b.bits_in &&
         a.planes_apart == b.planes_apart && a.samples == b.samples && a.bits == b.bits && a.sign == b.sign &&
         a.float_type == b.float_type && std::strcmp(a.photometric, b.photometric) == 0;
}

// Starts at the handle's current directory, not at directory 0, and looks only at those after it.
// `pages` is rebuilt on each call and holds at least the starting page.
int Tiff_Equal_Pages(Message_Owner window, Tiff_Storage* s, bool warn) {
  TIFF* t = s->handle;
  s->pages.clear();
  const tdir_t first = TIFFCurrentDirectory(t);
  s->pages.push_back(first);
  const tdir_t count = TIFFNumberOfDirectories(t);
  if (count <= 1) return 1;
  uint32_t width = 0, length = 0;
  TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(t, TIFFTAG_IMAGELENGTH, &length);
  // Taken by value before the handle moves; its text points at a string literal, so it outlives
  // the directory change.
  const Tiff_Pixels kind = Tiff_Pixel_Kind(t);
  for (tdir_t d = first + 1; d < count; ++d) {
    char why[160];
    uint32_t w = 0, h = 0;
    if (TIFFSetDirectory(t, d) != 1) {
      std::snprintf(why, sizeof why, "its directory cannot be read");
    } else if (TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w) != 1 || TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h) != 1 ||
               w != width || h != length) {
      std::snprintf(why, sizeof why, "%u x %u pixels where the first page has %u x %u", w, h, width, length);
    } else if (!(Tiff_Pixel_Kind(t) == kind)) {
      std::snprintf(why, sizeof why, "samples unlike the first page's");
    } else if (s->pages.size() == 65535) {
      std::snprintf(why, sizeof why, "more than 65535 pages");
    } else {
      s->pages.push_back(d);
      continue;
    }
    // `d` counts from 0 and the message from 1, so directory 2 is named as page 3.
    if (warn)
      Error_Fct(window, Flag_Error_Warning, tiff_text::Page_Left_Out, static_cast<int>(d + 1),
                static_cast<int>(count), why);
  }
  // The loop has left the handle on the last directory it tried, while callers expect the first
  // page's tags.
  if (TIFFSetDirectory(t, first) != 1) return 0;
  return static_cast<int>(s->pages.size());
}
