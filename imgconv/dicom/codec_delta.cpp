// Byte-oriented difference codes of three vendors: ISAC (format 26), SIENET
// (formats 45 and 46) and Philips PMSCT (format 73, grey "PMSCT_RLE1" and
// colour "PMSCT_RGB1").
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "imgconv/core/pixel_reformat.h"
#include "imgconv/dicom/codec_messages.h"
#include "imgconv/dicom/codec_source.h"
#include "imgconv/dicom/codecs.h"
#include "support/dicomlib/element.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"

namespace {

constexpr char Isac_Source[] = "NEMA_Compression_ISAC";
constexpr char Sienet_Source[] = "NEMA_Compression_SIENET";
constexpr char Pmsct_Source[] = "NEMA_Compression_PMSCT_RLE1";

// Expects no bits set above the given width. For 7 bits, 0x7F becomes (127 ^ 64) - 64 = -1 and
// 0x3F stays 63.
inline int32_t Sign_Extend(int32_t v, int bits) {
  const int32_t m = 1 << (bits - 1);
  return (v ^ m) - m;
}

// Bytes [offset, offset + want) of the pixel file, or of the record's stream
// (want 0: to the end). false after a message.
bool Read_Pixel_Bytes(Message_Owner window, const Kest_Image* image, const char* who, uint64_t offset, uint64_t want,
                      std::vector<uint8_t>* out) {
  // For a stream record, input points at the bytes themselves; for a file record the same field
  // serves below as the path when file_data is not set.
  if (image->source == Image_Source_Stream) {
    if (image->input == nullptr || offset > image->file_size) {
      Error_Fct(window, Level_Warning, STYLE_ERROR " while seeking pos %ld", static_cast<long>(offset));
      return false;
    }
    const uint64_t rest = image->file_size - offset;
    const uint64_t n = (want == 0 || want > rest) ? rest : want;
    out->assign(image->input + offset, image->input + offset + n);
    // A short source is not a failure: the caller gets the bytes there are, with a warning, and
    // the decoders cope with early ends.
    if (want != 0 && n < want)
      Error_Fct(window, Level_Warning, "End of File while reading: (%d /vs/ %d) (%s)", static_cast<int>(n),
                static_cast<int>(want), "from stream");
    return true;
  }
  const char* path = image->file_data ? image->file_data : image->input;
  std::FILE* f = path ? std::fopen(path, "rb") : nullptr;
  if (f == nullptr) {
    // errno is saved first because the message calls may change it.
    const int err = errno;
    Error_Fct(window, Level_Trace, "file:%s line:%d", who, __LINE__);
    Error_Fct(window, Level_Warning, STYLE_ERROR " Unable to open file");
    Error_Fct(window, Level_Warning, "%s", std::strerror(err));
    Error_Fct(window, Level_Warning, "file: (%s)", path ? path : "(null)");
    return false;
  }
  bool ok = std::fseek(f, 0, SEEK_END) == 0;
  const long size = ok ? std::ftell(f) : -1;
  // The order matters: the size is checked before it is compared and before the second seek. An
  // offset equal to the size is accepted and yields no bytes.
  if (size < 0 || offset > static_cast<uint64_t>(size) || std::fseek(f, static_cast<long>(offset), SEEK_SET) != 0) {
    Error_Fct(window, Level_Trace, "file:%s line:%d", who, __LINE__);
    Error_Fct(window, Level_Warning, STYLE_ERROR " while seeking pos %ld", static_cast<long>(offset));
    Error_Fct(window, Level_Warning, "file: (%s)", path);
    std::fclose(f);
    return false;
  }
  const uint64_t rest = static_cast<uint64_t>(size) - offset;
  const uint64_t n = (want == 0 || want > rest) ? rest : want;
  out->resize(n);
  const std::size_t got = n ? std::fread(out->data(), 1, n, f) : 0;
  std::fclose(f);
  // n was already limited to the file's size, so a shorter read means a read error and not the end
  // of the file.
  if (got != n) {
    Error_Fct(window, Level_Warning, "Error reading file %s", path);
    return false;
  }
  if (want != 0 && n < want)
    Error_Fct(window, Level_Warning, "End of File while reading: (%d /vs/ %d) (%s)", static_cast<int>(n),
              static_cast<int>(want), path);
  return true;
}

}  // namespace

// Decodes a stream in which the first byte of each code selects its form, with v as the running
// value. The bytes 80 64 01 C3 give 100, then 101, then three more copies of 101. Decoding stops
// at count samples or at a code cut off by the end of the data. Samples not reached keep what the
// caller put in out.
uint32_t ISAC_Decode(const uint8_t* data, std::size_t size, uint32_t count, int columns, int16_t* out) {
  uint32_t n = 0;
  std::size_t i = 0;
  int32_t v = 0;
  auto put = [&](uint32_t k) {
    // The pattern 0x8000 is written as 0x7FFF, but v itself keeps it, so following differences
    // still start from the undoctored value.
    const int16_t p = static_cast<uint16_t>(v) == 0x8000 ? 0x7FFF : static_cast<int16_t>(v);
    for (uint32_t j = 0; j < k && n < count; ++j) out[n++] = p;
  };
  while (n < count) {
    if (i >= size) break;
    const uint8_t b = data[i];
    if (b <= 0x7F) {
      // A difference of -64 to 63. The cast wraps the sum to 16 bits, which keeps v in range over
      // any number of steps.
      v = static_cast<int16_t>(v + Sign_Extend(b & 0x7F, 7));
      ++i;
      put(1);
    } else if (b <= 0xBF) {
      if (i + 1 >= size) break;
      // A signed 14-bit value that replaces v instead of adding to it.
      v = Sign_Extend(((b & 0x3F) << 8) | data[i + 1], 14);
      i += 2;
      put(1);
    } else if (b <= 0xDF) {
      ++i;
      // Repeats the last value 0 to 31 times; v is unchanged.
      put(b - 0xC0u);
    } else if (b <= 0xEF) {
      if (i + 1 >= size) break;
      // The long repeat, with a 12-bit count of up to 4095.
      put(static_cast<uint32_t>(((b & 0x0F) << 8) | data[i + 1]));
      i += 2;
    } else if (b == 0xF0) {
      if (i + 2 >= size) break;
      // A full 16-bit value, high byte first.
      v = static_cast<int16_t>((data[i + 1] << 8) | data[i + 2]);
      i += 3;
      put(1);
    } else {
      if (i + 1 >= size) break;
      // Sets v without writing a sample; a following repeat or difference makes it visible. FF FE
      // C2 sets -2 and then writes it twice.
      v = Sign_Extend(((b & 0x0F) << 8) | data[i + 1], 12);
      i += 2;
    }
  }
  if (n < count) {
    // Turns the sample index into a position: 1000 samples at 256 columns is x 232, y 3. A column
    // count of 0 would divide by zero, hence the 1.
    const int c = columns > 0 ? columns : 1;
    Error_Fct(hwnd, Flag_Error_Error,
              "    " STYLE_WARNING " Reach end of data while uncompressing ISAC (x:%d, y:%d)",
              static_cast<int>(n % static_cast<uint32_t>(c)), static_cast<int>(n / static_cast<uint32_t>(c)));
  }
  return n;
}

// A byte with high nibble B starts a 12-bit absolute value; any other byte is a signed difference.
// B1 2C FE gives 300 and then 298. Differences from -80 to -65 share that nibble, so such a byte
// is read as the start of an absolute value.
uint32_t SIENET_Decode(const uint8_t* data, std::size_t size, uint32_t count, int16_t* out) {
  uint32_t n = 0;
  std::size_t i = 0;
  int32_t v = 0;
  while (n < count && i < size) {
    const uint8_t b = data[i];
    if ((b & 0xF0) == 0xB0) {
      if (i + 1 >= size) break;
      v = ((b & 0x0F) << 8) | data[i + 1];
      i += 2;
    } else {
      v = static_cast<int16_t>(v + static_cast<int8_t>(b));
      ++i;
    }
    out[n++] = static_cast<int16_t>(v);
  }
  return n;
}

// Two layers are undone at once: next() expands the runs, and the loop below turns the resulting
// bytes into samples.
uint32_t PMSCT_Grey_Decode(const uint8_t* data, std::size_t size, uint32_t count, uint16_t* out) {
  // Runs first: A5 n v is n + 1 copies of v. Expanded lazily, so a run can
  // never make the stream larger than the image needs.
  uint32_t n = 0;
  std::size_t i = 0;
  uint16_t v = 0;
  int pending = 0;        // copies of `repeat` still to deliver
  uint8_t repeat = 0;
  auto next = [&](uint8_t* b) -> bool {
    if (pending > 0) {
      --pending;
      *b = repeat;
      return true;
    }
    while (i < size) {
      // A5 02 07 delivers 07 three times, one now and two through pending. The repeated byte is
      // not examined again, so A5 00 A5 is how a plain A5 gets through.
      if (data[i] == 0xA5) {
        if (i + 2 >= size) {
          // A run cut off by the end of the data closes the stream, so later calls fail as well.
          i = size;
          return false;
        }
        repeat = data[i + 2];
        pending = data[i + 1];  // n more after this one
        i += 3;
        *b = repeat;
        return true;
      }
      *b = data[i++];
      return true;
    }
    return false;
  };
  uint8_t b;
  while (n < count && next(&b)) {
    if (b == 0x5A) {
      uint8_t lo, hi;
      // The two bytes come through next(), so they may be part of a run. 5A 10 27 sets 0x2710 =
      // 10000, low byte first.
      if (!next(&lo) || !next(&hi)) break;
      v = static_cast<uint16_t>((hi << 8) | lo);
    } else {
      v = static_cast<uint16_t>(v + static_cast<int8_t>(b));
    }
    out[n++] = v;
  }
  return n;
}

// Starts in grey mode and switches between grey and colour as the stream says. In grey one byte
// makes a whole pixel, in colour one channel. The result is always three bytes per pixel, and the
// answer counts bytes, not pixels.
uint32_t PMSCT_Colour_Decode(const uint8_t* data, std::size_t size, uint32_t count, uint8_t* out, bool ycc) {
  const std::size_t total = static_cast<std::size_t>(count) * 3;
  std::size_t o = 0, i = 0;
  bool colour = false;
  int g = 0, c[3] = {0, 0, 0};
  auto clamp = [](int x) { return static_cast<uint8_t>(x < 0 ? 0 : x > 255 ? 255 : x); };
  auto pixel = [&](int a, int b, int d) {
    if (o + 3 > total) {
      o = total;
      return;
    }
    out[o++] = clamp(a);
    out[o++] = clamp(b);
    out[o++] = clamp(d);
  };
  while (o < total && i < size) {
    const uint8_t x = data[i++];
    // Control codes count only where a pixel begins; in the middle of a colour pixel the same byte
    // values are ordinary differences.
    const bool boundary = o % 3 == 0;
    if (x == 0x81 && boundary) {
      colour = !colour;
      // An 82 directly behind the switch is skipped before the new mode's first pixel, which is
      // stored in full: three bytes for colour, one for grey.
      if (i < size && data[i] == 0x82) ++i;
      if (colour) {
        if (i + 3 > size) break;
        c[0] = data[i];
        c[1] = data[i + 1];
        c[2] = data[i + 2];
        i += 3;
        pixel(c[0], c[1], c[2]);
      } else {
        if (i >= size) break;
        g = data[i++];
        c[0] = c[1] = c[2] = g;
        pixel(g, g, g);
      }
      continue;
    }
    if (x == 0x83 && boundary) {
      if (i >= size) break;
      const int run = data[i++];
      // Repeats the last complete pixel. Grey pixels are copied into c as well, so the run works
      // the same in both modes.
      for (int k = 0; k < run && o < total; ++k) pixel(c[0], c[1], c[2]);
      continue;
    }
    int d = x;
    // Here 82 protects a difference that would look like a control code: 82 83 adds 0x83. Before
    // any other byte, 82 is itself the difference.
    if (x == 0x82 && boundary && i < size && data[i] >= 0x81 && data[i] <= 0x83) d = data[i++];
    if (!colour) {
      // Sums wrap at 256, so 250 + 10 gives 4.
      g = (g + d) & 0xFF;
      c[0] = c[1] = c[2] = g;
      pixel(g, g, g);
    } else {
      // The output position selects the channel, and each channel builds on its own value in the
      // previous pixel.
      const int ch = static_cast<int>(o % 3);
      c[ch] = (c[ch] + d) & 0xFF;
      out[o++] = clamp(c[ch]);
    }
  }
  if (ycc) {
    // Converts in place, so all three inputs are read before the first is overwritten; an
    // incomplete last pixel is left out. The values 100, 128, 228 become 240, 28, 100.
    for (std::size_t p = 0; p + 2 < o; p += 3) {
      const double y = out[p], cb = out[p + 1] - 128.0, cr = out[p + 2] - 128.0;
      const int r = static_cast<int>(y + 1.402 * cr);
      const int gg = static_cast<int>(y - 0.34414 * cb - 0.71414 * cr);
      const int b = static_cast<int>(y + 1.772 * cb);
      out[p] = clamp(r);
      out[p + 1] = clamp(gg);
      out[p + 2] = clamp(b);
    }
  }
  return static_cast<uint32_t>(o);
}

int ISAC_Read_Image(Message_Owner window, Kest_Image* image) {
  Error_Fct(window, Level_Trace_2, "in ISAC_Read_Image()");
  if (image == nullptr) return 0;
  image->flags |= Image_Flag_Order_Trusted;
  std::vector<uint8_t> bytes;
  // Offset 0 and length 0 take the whole source, so decoding starts at its first byte.
  if (!Read_Pixel_Bytes(window, image, Isac_Source, 0, 0, &bytes)) return 0;
  const uint32_t count = static_cast<uint32_t>(image->res_x) * image->res_y;
  const int sample = image->g2.pix_store >= 8 ? image->g2.pix_store / 8 : 2;
  // The decoder writes 16-bit samples, so at least 2 bytes each are reserved: 12 stored bits would
  // give only 1. Asking for one element when count is 0 keeps NULL a sure sign of failure.
  auto* pixels = static_cast<int16_t*>(std::calloc(count ? count : 1, static_cast<std::size_t>(sample < 2 ? 2 : sample)));
  if (pixels == nullptr) {
    Error_Memory(Memory_Call::Calloc, __LINE__, Isac_Source, "ima->data", count, sample);
    return 0;
  }
  const uint32_t n = ISAC_Decode(bytes.data(), bytes.size(), count, image->res_x, pixels);
  codec::Set_Pixels(image, pixels);
  // Answers the number of samples, so a short decode still counts as success and an empty one as
  // 0.
  return static_cast<int>(n);
}

int SIENET_Read_Image(Message_Owner window, Kest_Image* image) {
  Error_Fct(window, Flag_Error_Report, "in SIENET_Read_Image()");
  if (image == nullptr) return 0;
  const uint32_t count = static_cast<uint32_t>(image->res_x) * image->res_y;
  const int sample = image->g2.pix_store >= 8 ? image->g2.pix_store / 8 : 2;
  Error_Fct(window, Level_Trace_1, "--> reading frame[%d] %dx%d x %d bytes at offset %08X from %s", 1, image->res_x,
            image->res_y, sample, image->pixel_offset, image->file_data ? image->file_data : "(null)");
  std::vector<uint8_t> bytes;
  // Reading starts one byte behind the pixel offset. The length asked for is the size of the
  // unpacked image, 524288 bytes for 512 x 512 at 2 bytes.
  if (!Read_Pixel_Bytes(window, image, Sienet_Source, static_cast<uint64_t>(image->pixel_offset) + 1,
                        static_cast<uint64_t>(count) * static_cast<uint64_t>(sample), &bytes))
    return 0;
  // Zeroed because the decoder's count is ignored; samples missing from a short stream stay 0.
  auto* pixels = static_cast<int16_t*>(std::calloc(count ? count : 1, sizeof(int16_t)));
  if (pixels == nullptr) {
    Error_Memory(Memory_Call::Malloc, __LINE__, Sienet_Source, "data", count, 2);
    return 0;
  }
  (void)SIENET_Decode(bytes.data(), bytes.size(), count, pixels);
  // The values are 16-bit host-order samples now, whatever the file's layout.
  image->g2.pix_store = 16;
  // Both layout fields are set before the reformat call, which receives the image and must find
  // the samples described as they now are.
  image->g2.pix_swap = 0;
  // From here on the answered pointer is the one to use; it, not pixels, becomes the image data.
  void* kept = Kest_Image_Image_Reformat_Sized(window, image, pixels, static_cast<uint64_t>(count) * 2);
  if (kept == nullptr) return 0;
  codec::Set_Pixels(image, kept);
  return 1;
}

int PMSCT_RLE1_Read_Image(Message_Owner window, Kest_Image* image) {
  Error_Fct(window, Level_Trace_2, "in PMSCT_RLE1_Read_Image()");
  if (image == nullptr) return 0;
  Error_Fct(window, Level_Trace_2, "--> ima->NEMA_transfert = %s %s", codec::Vr_Text(image->NEMA_transfert),
            codec::Endian_Text(image->NEMA_transfert));
  codec::Element_Source src;
  if (!src.Open(window, image, Pmsct_Source)) return 0;
  std::vector<uint8_t> bytes;
  int kind = 0;  // 1 grey, 2 colour
  // Walks the elements of the group and gathers data and kind, in whichever order they come. The
  // end of the input, another group or an unlisted element ends the walk without failing, and what
  // was gathered is still decoded.
  for (;;) {
    uint16_t g = 0, e = 0;
    int32_t len = 0;
    if (!src.Next(&g, &e, &len)) break;
    if (g != 0x07A1) {
      Error_Fct(window, Level_Trace, "file:%s, line:%d", Pmsct_Source, __LINE__);
      Error_Fct(window, Level_Trace, "Expecting group 0x%04x got 0x%04x", 0x07A1, g);
      break;
    }
    if (e == 0x0000) {
      Error_Fct(window, Level_Trace, STYLE_BOLD STYLE_BLACK "---- ---- Group %04x: ---- ----" STYLE_NORMAL STYLE_BLUE, g);
      if (!src.Skip(len)) return 0;
    } else if (e == 0x0010 || e == 0x1010) {
      if (!src.Skip(len)) return 0;
    } else if (e == 0x100A) {
      Error_Fct(window, Level_Trace, "07A1,100A -> %d bytes", len);
      // Appends, so data spread over several such elements is joined before decoding.
      if (!src.Append(len, &bytes)) return 0;
    } else if (e == 0x1011) {
      char text[64] = "";
      if (!src.Read_Text(len, text, sizeof text)) return 0;
      std::size_t n = std::strlen(text);
      while (n > 0 && text[n - 1] == ' ') --n;  // DICOM pads texts to an even length
      // Nine characters are enough, since the two names already differ at the eighth.
      if (n > 9) n = 9;
      if (std::strncmp(text, "PMSCT_RGB1", n) == 0)
        kind = 2;
      if (std::strncmp(text, "PMSCT_RLE1", n) == 0)
        kind = 1;
    } else {
      break;
    }
  }
  Error_Fct(window, Level_Trace, "07A1,100A -> read %d bytes", static_cast<int>(bytes.size()));
  // Without a recognised kind there is no way to choose a decoder, so the data is dropped.
  if (kind == 0) return 0;
  const uint32_t count = static_cast<uint32_t>(image->res_x) * image->res_y;
  if (kind == 1) {
    auto* pixels = static_cast<uint16_t*>(std::calloc(count ? count : 1, sizeof(uint16_t)));
    if (pixels == nullptr) {
      Error_Memory(Memory_Call::Malloc, __LINE__, Pmsct_Source, "data_out", count, 2);
      return 0;
    }
    // Data of exactly two bytes per pixel is taken as already unpacked and copied as it stands.
    if (bytes.size() == static_cast<std::size_t>(count) * 2) {
      std::memcpy(pixels, bytes.data(), bytes.size());
    } else {
      (void)PMSCT_Grey_Decode(bytes.data(), bytes.size(), count, pixels);
    }
    codec::Set_Pixels(image, pixels);
    return 1;
  }
  // Zeroed, so pixels beyond the end of a short stream stay 0. The colour conversion in the
  // decoder is asked for only when pix_config is 0.
  auto* rgb = static_cast<uint8_t*>(std::calloc(static_cast<std::size_t>(count) * 3 + 1000, 1));
  if (rgb == nullptr) {
    Error_Memory(Memory_Call::Malloc, __LINE__, Pmsct_Source, "new_stream", count, 3);
    return 0;
  }
  (void)PMSCT_Colour_Decode(bytes.data(), bytes.size(), count, rgb, image->g2.pix_config == 0);
  codec::Set_Pixels(image, rgb);
  return 1;
}
