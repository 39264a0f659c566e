// The decoder's entry: message functions, the frame loop over scans and the
// assembly of the component planes into one pixel buffer.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "imgconv/dicom/jpeg_decoder.h"
#include "imgconv/dicom/jpeg_state.h"

namespace {

// Per thread: the DICOM reader installs its functions before each decode,
// and thumbnails decode on several threads at once.
// Not a cache: installed anew before each decode.
thread_local Jpeg_Message_Fct Error_Slot = nullptr;
thread_local Jpeg_Message_Fct Warning_Slot = nullptr;
thread_local Jpeg_Message_Fct Trace_Slot = nullptr;

// The message functions take a va_list, which a caller with plain arguments cannot build in place;
// this wrapper does. The attribute has the compiler check the arguments against the format.
void Send(Jpeg_Message_Fct fct, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Send(Jpeg_Message_Fct fct, const char* format, ...) {
  if (fct == nullptr) return;
  va_list args;
  va_start(args, format);
  fct(format, args);
  va_end(args);
}

}  // namespace

void Jpeg_Set_Error_Callback(Jpeg_Message_Fct fct) { Error_Slot = fct; }
void Jpeg_Set_Warning_Callback(Jpeg_Message_Fct fct) { Warning_Slot = fct; }
void Jpeg_Set_Trace_Callback(Jpeg_Message_Fct fct) { Trace_Slot = fct; }

namespace jpeg {

// The error value is set before the slot is tested, so a decode fails the same way when messages
// are silenced. The function installed is called twice: first with the place, then with the text.
void Error(State& s, int value, const char* where, const char* format, ...) {
  s.error = value;
  if (Error_Slot == nullptr) return;
  Send(Error_Slot, "in %s()", where);
  va_list args;
  va_start(args, format);
  Error_Slot(format, args);
  va_end(args);
}

// Takes no State, so a warning cannot change the outcome of a decode.
void Warning(const char* where, const char* format, ...) {
  if (Warning_Slot == nullptr) return;
  Send(Warning_Slot, "in %s()", where);
  va_list args;
  va_start(args, format);
  Warning_Slot(format, args);
  va_end(args);
}

// A message passes when its level is at most the decode's trace level; level 0 messages therefore
// pass at trace level 0 too.
void Trace(const State& s, int level, const char* format, ...) {
  if (Trace_Slot == nullptr || s.trace < level) return;
  va_list args;
  va_start(args, format);
  Trace_Slot(format, args);
  va_end(args);
}

namespace {

uint8_t Clamp_Byte(float v) {
  const int i = static_cast<int>(v);  // truncation toward zero
  return static_cast<uint8_t>(i < 0 ? 0 : i > 255 ? 255 : i);
}

// The sample of component c for output pixel (row j, column k): nearest
// sample by the scale width / (component width + 0.5).
uint16_t Scaled(const State& s, const Component& c, int j, int k) {
  // The added 0.5 keeps a full-size component on its own column: at width 512, k = 511 gives about
  // 511.5, cut to 511. With a component 128 wide, the same k gives about 128.2, which is why x and
  // y are limited below.
  const float sx = static_cast<float>(s.width) / (static_cast<float>(c.width) + 0.5f);
  const float sy = static_cast<float>(s.height) / (static_cast<float>(c.height) + 0.5f);
  int x = static_cast<int>(static_cast<float>(k) / sx);
  int y = static_cast<int>(static_cast<float>(j) / sy);
  if (x >= c.width) x = c.width - 1;
  if (y >= c.height) y = c.height - 1;
  // Plane rows are padded to whole blocks, so the stride is blocks_w * 8 and not the component's
  // width.
  return c.plane[std::size_t(y) * c.blocks_w * 8 + x];
}

// One output sample, most significant byte first.
void Put_Sample(uint8_t* p, uint16_t v, int bytes) {
  if (bytes == 2) {
    p[0] = static_cast<uint8_t>(v >> 8);
    p[1] = static_cast<uint8_t>(v);
  } else {
    p[0] = static_cast<uint8_t>(v);
  }
}

// The component count and frame type choose the layout. The buffer comes from calloc and passes to
// the caller; a failed allocation answers NULL without a message, which is left to
// Jpeg_Decode_Memory.
uint8_t* Assemble(jpeg::State& s, int* components, int bytes) {
  const std::size_t pixels = std::size_t(s.width) * s.height;
  if (s.nf <= 2) {
    *components = 1;
    auto* out = static_cast<uint8_t*>(std::calloc(pixels, bytes));
    if (out == nullptr) return nullptr;
    // With two components only the first is put out, as a single grey channel.
    const Component& c = s.comp[0];
    for (int y = 0; y < s.height; ++y)
      for (int x = 0; x < s.width; ++x) {
        Put_Sample(out + (std::size_t(y) * s.width + x) * bytes, c.plane[std::size_t(y) * c.blocks_w * 8 + x],
                   bytes);
      }
    return out;
  }
  if (s.type == 3) {
    // Lossless colour is kept as coded: no colour-space conversion.
    *components = s.nf;
    auto* out = static_cast<uint8_t*>(std::calloc(pixels * s.nf, bytes));
    if (out == nullptr) return nullptr;
    for (int j = 0; j < s.height; ++j)
      for (int k = 0; k < s.width; ++k)
        for (int i = 0; i < s.nf; ++i) {
          Put_Sample(out + ((std::size_t(j) * s.width + k) * s.nf + i) * bytes, Scaled(s, s.comp[i], j, k), bytes);
        }
    return out;
  }
  // The conversion below centres chroma on 128 and clamps to 255, so it fits 8-bit samples only.
  if (bytes != 1) {
    jpeg::Error(s, Err_Input, "Jpeg_Decode_Memory", "%d components of %d bits cannot be assembled.", s.nf,
                s.precision);
    return nullptr;
  }
  *components = s.nf;
  auto* out = static_cast<uint8_t*>(std::calloc(pixels, s.nf));
  if (out == nullptr) return nullptr;
  for (int j = 0; j < s.height; ++j)
    for (int k = 0; k < s.width; ++k) {
      uint8_t* p = out + (std::size_t(j) * s.width + k) * s.nf;
      // Four components are copied as decoded, without colour conversion.
      if (s.nf == 4) {
        for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(Scaled(s, s.comp[i], j, k));
        continue;
      }
      // Example: Y = 100, Cb = 128, Cr = 228 give cb = 0 and cr = 100, so R = 240.2, G = 28.6 and
      // B = 100, stored as 240, 28 and 100.
      const float y = Scaled(s, s.comp[0], j, k);
      const float cb = static_cast<float>(Scaled(s, s.comp[1], j, k)) - 128.0f;
      const float cr = static_cast<float>(Scaled(s, s.comp[2], j, k)) - 128.0f;
      p[0] = Clamp_Byte(y + 1.402f * cr);
      p[1] = Clamp_Byte(y - 0.34414f * cb - 0.71414f * cr);
      p[2] = Clamp_Byte(y + 1.772f * cb);
    }
  return out;
}

}  // namespace
}  // namespace jpeg

uint8_t* Jpeg_Decode_Memory(const uint8_t* data, int length, int* width, int* height, int* components,
                            int* bytes, char trace_level) {
  // Also stops a negative length, which the cast to size_t below would turn into a huge size.
  if (data == nullptr || length < 2) {
    if (Error_Slot) Send(Error_Slot, "No initial marker found!");
    return nullptr;
  }
  std::unique_ptr<jpeg::State> s(new (std::nothrow) jpeg::State);
  if (s == nullptr) {
    if (Error_Slot) Send(Error_Slot, "Cannot allocate memory for Image structure.");
    return nullptr;
  }
  s->data = data;
  s->length = static_cast<std::size_t>(length);
  s->trace = trace_level;
  // Must come before the first marker is read, so that a DQT segment for slot 0 or 1 replaces the
  // default table.
  jpeg::Init_Tables(*s);
  // Read_Markers would skip stray bytes up to the next 0xFF; this test refuses such data at the
  // start of the stream.
  if (data[0] != 0xFF) {
    jpeg::Error(*s, jpeg::Err_No_Marker, "JpegDecodeFrame", "No initial marker found!");
    return nullptr;
  }
  int scans = 0;
  for (;;) {
    // 1 means a scan header has been read and its data comes next, 0 the end of the image or of
    // the data, -1 a failure already reported.
    const int r = jpeg::Read_Markers(*s);
    if (r < 0) return nullptr;
    if (r == 0) break;
    jpeg::Decode_Scan(*s);
    ++scans;
    // Tested before the general error check: a stream cut short keeps the samples decoded so far,
    // while other errors drop the image.
    if (s->error == jpeg::Err_Premature_End) break;
    if (s->error) return nullptr;
  }
  if (s->error && s->error != jpeg::Err_Premature_End) return nullptr;
  // A frame header alone is not enough: without a scan the planes would hold nothing but their
  // initial zeros.
  if (!s->frame || scans == 0) {
    jpeg::Error(*s, jpeg::Err_No_Marker, "JpegDecodeFrame", "No trailing marker found!");
    return nullptr;
  }
  const int word = s->precision > 8 ? 2 : 1;
  int comps = 1;
  uint8_t* out = jpeg::Assemble(*s, &comps, word);
  if (out == nullptr) {
    // Assemble has already reported a depth it cannot handle and set s->error, so this message is
    // for a failed allocation.
    if (!s->error) jpeg::Error(*s, jpeg::Err_Memory, "Jpeg_Decode_Memory", "Cannot allocate buffer memory.");
    return nullptr;
  }
  // Written only on success, so a failed decode leaves the caller's variables as they were; each
  // pointer may be NULL.
  if (width) *width = s->width;
  if (height) *height = s->height;
  if (components) *components = comps;
  if (bytes) *bytes = word;
  return out;
}
