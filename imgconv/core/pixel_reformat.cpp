// Pixel reformat: frame gaps, packed widths, byte order and colour layout.
#include "imgconv/core/pixel_reformat.h"

#include <cstdlib>
#include <cstring>

#include "support/dicomlib/element.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/pixel_memory.h"

namespace {

constexpr char Source_Name[] = "conv_image_reformat";

// True means the product fitted; on overflow the caller must not use the output.
bool Mul(uint64_t a, uint64_t b, uint64_t* out) { return !__builtin_mul_overflow(a, b, out); }

uint64_t Voxels(const Kest_Image* r) {
  uint64_t n = 0;
  if (!Mul(static_cast<uint64_t>(r->res_x) * r->res_y, static_cast<uint64_t>(r->res_z) * r->res_t,
           &n))
    return 0;
  return n;
}

// Two samples count as one here; separate colour handling starts at three.
int Samples(const Kest_Image* r) { return r->g2.pix_samples > 2 ? r->g2.pix_samples : 1; }

// Reports the failure and releases the buffer the caller was working on, so that a caller can
// return the result directly without leaking it.
void* Fail_Memory(int line, const char* var, uint64_t size, void* buffer) {
  Error_Memory(Memory_Call::Malloc, line, Source_Name, var, static_cast<long long>(size), 1);
  Pixel_Free(buffer);
  return nullptr;
}

int Hi(uint8_t b) { return b >> 4; }
int Lo(uint8_t b) { return b & 0x0F; }

// Each layout arranges the six half-bytes of three bytes into two values differently. For the
// bytes 0x12 0x34 0x56, layout 0 gives 0x321 and 0x654, layout 1 gives 0x412 and 0x563, layout 2
// gives 0x123 and 0x456, and layout 3 gives 0x214 and 0x365.
void Decode_12(int layout, uint8_t b0, uint8_t b1, uint8_t b2, int* first, int* second) {
  switch (layout) {
    case 0:  // A
      *first = Hi(b1) * 256 + Lo(b0) * 16 + Hi(b0);
      *second = Lo(b2) * 256 + Hi(b2) * 16 + Lo(b1);
      break;
    case 1:  // B: the DICOM packing
      *first = Lo(b1) * 256 + b0;
      *second = b2 * 16 + Hi(b1);
      break;
    case 2:  // C
      *first = b0 * 16 + Hi(b1);
      *second = Lo(b1) * 256 + b2;
      break;
    default:  // D
      *first = Lo(b0) * 256 + Hi(b0) * 16 + Lo(b1);
      *second = Hi(b1) * 256 + Lo(b2) * 16 + Hi(b2);
      break;
  }
}

// The 12-bit layout whose neighbouring values differ least over 30 sample groups.
int Choose_Layout_12(const uint8_t* in, uint64_t packed) {
  uint64_t score[4] = {0, 0, 0, 0};
  // Rounded down to a multiple of three so that every sample starts at a group boundary. With
  // fewer than 90 bytes the step is 0 and the first group is sampled repeatedly.
  const uint64_t step = ((packed / 30) / 3) * 3;
  for (int g = 0; g < 30; ++g) {
    const uint64_t at = static_cast<uint64_t>(g) * step;
    if (at + 3 > packed) break;
    for (int l = 0; l < 4; ++l) {
      int a, b;
      Decode_12(l, in[at], in[at + 1], in[at + 2], &a, &b);
      // In real images the two values of a group are usually close, and a wrong layout moves low
      // bits into high places and widens the gap.
      score[l] += static_cast<uint64_t>(a > b ? a - b : b - a);
    }
  }
  // The comparison is strict, so a tie has no winner and the choice falls to layout 3.
  auto below_others = [&](int l) {
    for (int o = 0; o < 4; ++o)
      if (o != l && !(score[l] < score[o])) return false;
    return true;
  };
  for (int l = 0; l < 3; ++l)
    if (below_others(l)) return l;
  return 3;
}

// Unpacks `frames` frames of `per_frame` packed values each; every frame
// starts on a whole byte.
void* Unpack(Message_Owner window, Kest_Image* r, uint8_t* in, uint64_t frames, uint64_t per_frame,
             uint64_t* size, Kest_Bit_Order order) {
  // Takes ownership of the input, which is released on every path, and returns a new buffer with
  // one value per byte, or per 16-bit word for 12-bit data. The record's pix_store changes only on
  // success.
  const int width = r->g2.pix_store;
  if (width != 1 && width != 2 && width != 4 && width != 12) {
    Error_Fct(window, Flag_Error_Error,
              "    " STYLE_ERROR " unsupported \"pixel store\" value (=" STYLE_BLUE "%d" STYLE_BLACK ") !", width);
    if (r->name != nullptr && r->name[0] != '\0')
      Error_Fct(window, Flag_Error_Error, "\t\tfile: " STYLE_BLUE "%s", r->name);
    Pixel_Free(in);
    return nullptr;
  }
  const int new_width = width == 12 ? 16 : 8;
  // Rounded up to whole bytes: three 12-bit values take 36 bits and thus 5 bytes.
  const uint64_t frame_packed = (per_frame * width + 7) / 8;
  const uint64_t packed = frame_packed * frames;
  const uint64_t count = per_frame * frames;
  const uint64_t out_size = count * (new_width / 8);
  Error_Fct(window, Level_Trace_2, "--> unpacking pixels");
  Error_Fct(window, Level_Trace_2, "--> %llu bytes at %d bits to %llu bytes at %d bits",
            static_cast<unsigned long long>(packed), width,
            static_cast<unsigned long long>(out_size), new_width);
  auto* out = static_cast<uint8_t*>(std::malloc(out_size ? out_size : 1));
  if (out == nullptr) return Fail_Memory(__LINE__, "buf3", out_size, in);
  const int layout = width == 12 ? Choose_Layout_12(in, packed) : 0;
  const bool is_signed = r->g2.pix_signed != 0;
  for (uint64_t f = 0; f < frames; ++f) {
    const uint8_t* src = in + f * frame_packed;
    const uint64_t base = f * per_frame;
    if (width == 12) {
      for (uint64_t v = 0; v < per_frame; v += 2) {
        const uint64_t at = (v / 2) * 3;
        const uint8_t b0 = src[at];
        // A frame with an odd number of values may end inside a group; the absent bytes read as 0
        // instead of being taken from the next frame.
        const uint8_t b1 = at + 1 < frame_packed ? src[at + 1] : 0;
        const uint8_t b2 = at + 2 < frame_packed ? src[at + 2] : 0;
        int pair[2];
        Decode_12(layout, b0, b1, b2, &pair[0], &pair[1]);
        // The second value of the last group is dropped when the frame has an odd count.
        for (uint64_t k = 0; k < 2 && v + k < per_frame; ++k) {
          auto w = static_cast<uint16_t>(pair[k]);
          // Bit 11 is the sign of a 12-bit value, so 0x800 becomes 0xF800, which is -2048 as a
          // 16-bit word.
          if (is_signed && (w & 0x800)) w |= 0xF000;
          std::memcpy(out + 2 * (base + v + k), &w, 2);
        }
      }
    } else {
      const int per_byte = 8 / width;
      const int mask = (1 << width) - 1;
      for (uint64_t v = 0; v < per_frame; ++v) {
        const uint8_t b = src[v / per_byte];
        const int slot = static_cast<int>(v % per_byte);
        // For 2-bit values the byte 0x1B gives 0, 1, 2, 3 when the highest bits come first and 3,
        // 2, 1, 0 when the lowest do.
        const int shift = order == Kest_Bit_Order::Lsb_First ? width * slot : 8 - width * (slot + 1);
        out[base + v] = static_cast<uint8_t>((b >> shift) & mask);
      }
    }
  }
  Pixel_Free(in);
  // Later steps derive the element size from this field, so it must describe the unpacked data.
  r->g2.pix_store = static_cast<uint16_t>(new_width);
  *size = out_size;
  return out;
}

}  // namespace

// Bytes the raw data must hold, with each frame rounded up to whole bytes and preceded by its gap.
// Nine 1-bit voxels take 2 bytes; with a gap of 8 and 4 frames the total is 40. A result of 0
// covers an empty image, a negative offset and an overflow alike.
uint64_t Kest_Image_Raw_Size(const Kest_Image* r) {
  if (r == nullptr || r->ima_offset < 0) return 0;
  uint64_t frame_bits = 0, frame = 0, total = 0;
  const uint64_t plane = static_cast<uint64_t>(r->res_x) * r->res_y;
  if (!Mul(plane, static_cast<uint64_t>(Samples(r)) * r->g2.pix_store, &frame_bits)) return 0;
  frame = (frame_bits + 7) / 8;
  const uint64_t frames = static_cast<uint64_t>(r->res_z) * r->res_t;
  if (!Mul(frame + static_cast<uint64_t>(r->ima_offset), frames, &total)) return 0;
  return total;
}

// The computed layout size is passed on as the buffer's size, so the buffer must really hold that
// many bytes.
void* Kest_Image_Image_Reformat(Message_Owner window, Kest_Image* record, void* buffer) {
  return Kest_Image_Image_Reformat_Sized(window, record, buffer, Kest_Image_Raw_Size(record));
}

// Consumes the buffer: the result is either the same pointer or a replacement, and after a null
// result the buffer is already gone. Callers must go on with the returned pointer. The steps run
// in a fixed order, since gaps have to go before frames can be unpacked, and values must be whole
// bytes before they can be swapped.
void* Kest_Image_Image_Reformat_Sized(Message_Owner window, Kest_Image* r, void* buffer,
                                      uint64_t size, Kest_Bit_Order order) {
  Error_Fct(window, Level_Trace_2, "in Image_Read_Process()");
  if (r == nullptr || buffer == nullptr) {
    Pixel_Free(buffer);
    return nullptr;
  }
  // Floating kinds keep their stored byte order (the pixel access decodes
  // them by pix_swap); only their frame gaps go, or every voxel after the
  // first gap would be taken from the wrong bytes.
  const bool floating = (r->g2.pix_type & 0x10) != 0;
  if (floating && r->ima_offset == 0) return buffer;
  const uint64_t need = Kest_Image_Raw_Size(r);
  // Everything below indexes the buffer by the record's dimensions, so the length is checked once
  // here; a need of 0 also rules out a division by zero frames.
  if (need == 0 || size < need) {
    Error_Fct(window, Flag_Error_Error,
              "    " STYLE_ERROR " Pixel buffer too short for its layout (%llu /vs/ %llu)",
              static_cast<unsigned long long>(size), static_cast<unsigned long long>(need));
    Pixel_Free(buffer);
    return nullptr;
  }
  const uint64_t n = Voxels(r);
  const uint64_t S = static_cast<uint64_t>(Samples(r));
  // Taken before unpacking, so it describes the stored width: 12-bit data gives 1 here and 2 in
  // B_new.
  const int B = r->g2.pix_store / 8;
  auto* buf = static_cast<uint8_t*>(buffer);

  // 1. Frame gaps: drop the bytes that precede every frame.
  if (r->ima_offset != 0) {
    const uint64_t frames = static_cast<uint64_t>(r->res_z) * r->res_t;
    const uint64_t gap = static_cast<uint64_t>(r->ima_offset);
    // The size of one frame without its gap, recovered from the total.
    const uint64_t F = need / frames - gap;
    const uint64_t kept = F * frames;
    auto* out = static_cast<uint8_t*>(std::malloc(kept != 0 ? kept : 1));
    if (out == nullptr) return Fail_Memory(__LINE__, "buf3", F * frames, buf);
    // With 4-byte frames and gaps of 2, the frames are taken from offsets 2, 8 and 14 and packed
    // together.
    for (uint64_t k = 0; k < frames; ++k) std::memcpy(out + k * F, buf + gap + k * (F + gap), F);
    Pixel_Free(buf);
    buf = out;
    // The size follows the buffer, because the swap step compares against it.
    size = F * frames;
  }
  if (floating) return buf;

  // 2. Packed widths to whole bytes.
  if (r->g2.pix_store % 8 != 0) {
    const uint64_t frames = static_cast<uint64_t>(r->res_z) * r->res_t;
    // Unpack releases the old buffer itself, so on failure there is nothing left to free here.
    buf = static_cast<uint8_t*>(Unpack(window, r, buf, frames, n / frames * S, &size, order));
    if (buf == nullptr) return nullptr;
  }
  const int B_new = r->g2.pix_store / 8;

  // 3. Nothing else to do for plain grey pixels in native order.
  if (r->g2.pix_swap == 0 && r->g2.pix_samples <= 2) return buf;

  // 4. Byte order of grey pixels.
  if (r->g2.pix_samples <= 2) {
    // Unpacked 12-bit words enter through B equal to 1 and are swapped as 16-bit words. Plain
    // bytes take the same path and are exchanged in pairs.
    if (B == 1 || B == 2 || (B == 0 && B_new == 2)) {
      Error_Fct(window, Level_Trace_2, "--> Swapping %llu image bytes",
                static_cast<unsigned long long>(n * S * (B ? B : 1)));
      const uint64_t bytes = n * S * B_new;
      if (bytes <= size) {
        // In place: a second buffer of the volume's size would cost its
        // allocation and first touch for nothing.
        for (uint64_t i = 0; i + 1 < bytes; i += 2) {
          uint16_t w;
          // Copying through a local word avoids assumptions about the buffer's alignment and type.
          std::memcpy(&w, buf + i, 2);
          w = __builtin_bswap16(w);
          std::memcpy(buf + i, &w, 2);
        }
        return buf;
      }
      auto* out = static_cast<uint8_t*>(std::malloc(bytes ? bytes : 1));
      if (out == nullptr) return Fail_Memory(__LINE__, "ret", bytes, buf);
      uint64_t i = 0;
      for (; i + 1 < bytes; i += 2) {
        out[i] = buf[i + 1];
        out[i + 1] = buf[i];
      }
      if (i < bytes) out[i] = buf[i];
      Pixel_Free(buf);
      return out;
    }
    if (B == 4) {
      Error_Fct(window, Level_Trace_2, "--> Inversing words for %llu image bytes",
                static_cast<unsigned long long>(n * S * 4));
      const uint64_t bytes = n * 4;
      if (bytes <= size) {
        for (uint64_t i = 0; i + 3 < bytes; i += 4) {
          uint32_t w;
          std::memcpy(&w, buf + i, 4);
          w = __builtin_bswap32(w);
          std::memcpy(buf + i, &w, 4);
        }
        return buf;
      }
      auto* out = static_cast<uint8_t*>(std::malloc(bytes ? bytes : 1));
      if (out == nullptr) return Fail_Memory(__LINE__, "ret", bytes, buf);
      for (uint64_t i = 0; i < bytes; i += 4) {
        out[i] = buf[i + 3];
        out[i + 1] = buf[i + 2];
        out[i + 2] = buf[i + 1];
        out[i + 3] = buf[i];
      }
      Pixel_Free(buf);
      return out;
    }
    // Other widths keep their stored byte order.
    return buf;
  }

  // 5. Colour.
  const uint64_t e = static_cast<uint64_t>(B_new ? B_new : 1);
  // Turns separate planes into interleaved samples. Each plane spans all voxels of the volume: R0
  // R1 G0 G1 B0 B1 becomes R0 G0 B0 R1 G1 B1.
  if (r->g2.pix_config != 0) {
    Error_Fct(window, Level_Trace_2, "--> merging pixel planes");
    const uint64_t bytes = n * S * e;
    auto* out = static_cast<uint8_t*>(std::malloc(bytes ? bytes : 1));
    if (out == nullptr) return Fail_Memory(__LINE__, "ret", bytes, buf);
    for (uint64_t p = 0; p < S; ++p)
      for (uint64_t i = 0; i < n; ++i) std::memcpy(out + (i * S + p) * e, buf + (p * n + i) * e, e);
    Pixel_Free(buf);
    buf = out;
    // The record now describes interleaved data, so the planes are not merged a second time.
    r->g2.pix_config = 0;
  }
  // Exchanges samples a and b of voxel i. The temporary holds 16 bytes, hence the limit on e in
  // the conditions below.
  auto exchange = [&](uint64_t i, uint64_t a, uint64_t b) {
    uint8_t tmp[16];
    uint8_t* pa = buf + (i * S + a) * e;
    uint8_t* pb = buf + (i * S + b) * e;
    std::memcpy(tmp, pa, e);
    std::memcpy(pa, pb, e);
    std::memcpy(pb, tmp, e);
  };
  if (e <= 16 && S == 3 && (r->g2.pix_swap & 1)) {
    Error_Fct(window, Level_Trace_2, "--> RGB re-ordering");
    for (uint64_t i = 0; i < n; ++i) exchange(i, 0, 2);
  }
  if (e <= 16 && S == 4 && (r->g2.pix_swap & 1)) {
    Error_Fct(window, Level_Trace_2, "--> RGBA re-ordering");
    for (uint64_t i = 0; i < n; ++i) {
      // A value of 1 reverses all four samples, A B G R to R G B A; 3 exchanges the first and
      // third, B G R A to R G B A, and leaves alpha in place.
      if (r->g2.pix_swap == 1) {
        exchange(i, 0, 3);
        exchange(i, 1, 2);
      } else if (r->g2.pix_swap == 3) {
        exchange(i, 0, 2);
      }
    }
  }
  if (S == 4 && e == 1) {
    // Writers that leave alpha at 0 mean an opaque image.
    bool all_zero = true;
    // The scan stops at the first non-zero alpha; a single such voxel means the channel is in use
    // and all of it is kept.
    for (uint64_t i = 0; i < n && all_zero; ++i) all_zero = buf[4 * i + 3] == 0;
    if (all_zero)
      for (uint64_t i = 0; i < n; ++i) buf[4 * i + 3] = 255;
  }
  return buf;
}
