// DICOM RLE Lossless (PS3.5 Annex G): a 64-byte header per frame with the
// segment count and up to 15 segment offsets, then one PackBits segment per
// byte of a pixel, most significant byte first. Samples wider than a byte
// are put in host order here, so that the record always holds host-order
// values whatever their kind (palette indices included).
#include <cstdlib>
#include <cstring>

#include "imgconv/dicom/codec_messages.h"
#include "imgconv/dicom/codecs.h"
#include "support/dicomlib/element.h"
#include "support/utilcore/fields.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/pixel_memory.h"

namespace {

constexpr char Source_Name[] = "NEMA_Compression_RLE";
constexpr char Msg_No_Start[] = "Unable to locate start of file! in NEMA_Decompress_RLE()";
constexpr char Msg_Past_End[] = "Attempting to read past end of buffer! (%d bytes) in NEMA_Decompress_RLE()";
constexpr int RLE_Start = 64;  // first segment offset: right after the header

// Index of the first 32-bit little-endian value 64 among `count` values from
// byte `from`; -1 when absent, -2 when the buffer ends first.
long Find_64(const uint8_t* b, uint32_t size, uint64_t from, int count) {
  for (int k = 0; k < count; ++k) {
    const uint64_t at = from + 4u * static_cast<uint64_t>(k);
    if (at + 4 > size) return -2;
    if (Get_UInt(0, b + at) == RLE_Start) return static_cast<long>(at);
  }
  return -1;
}

// Bytes [from, n) of a segment laid out every `step` bytes set to 0.
void Clear_Segment(uint8_t* out, uint32_t from, uint32_t n, uint32_t step) {
  for (uint32_t o = from; o < n; ++o) out[static_cast<std::size_t>(o) * step] = 0;
}

// PackBits into `out` (n bytes every `step` bytes; those the input does not
// reach are set to 0); answers the bytes read from `in`. `*overrun` is set
// when a run goes on past the n bytes.
uint32_t Pack_Bits(const uint8_t* in, uint32_t avail, uint8_t* out, uint32_t n, uint32_t step, bool* short_input,
                   bool* overrun) {
  uint32_t i = 0, o = 0;
  while (o < n) {
    if (i >= avail) {
      *short_input = true;
      break;
    }
    const int c = static_cast<int8_t>(in[i++]);
    if (c >= 0) {
      uint32_t k = static_cast<uint32_t>(c) + 1;
      if (k > avail - i) {
        k = avail - i;
        *short_input = true;
      }
      if (k > n - o) *overrun = true;
      for (uint32_t j = 0; j < k && o < n; ++j) out[static_cast<std::size_t>(o++) * step] = in[i + j];
      i += k;
    } else if (c != -128) {
      if (i >= avail) {
        *short_input = true;
        break;
      }
      const uint8_t v = in[i++];
      const uint32_t k = static_cast<uint32_t>(1 - c);
      if (k > n - o) *overrun = true;
      for (uint32_t j = 0; j < k && o < n; ++j) out[static_cast<std::size_t>(o++) * step] = v;
    }
  }
  Clear_Segment(out, o, n, step);
  return i;
}

}  // namespace

namespace {

uint32_t Decode_Frame(Message_Owner window, int mode, uint8_t* out, const uint8_t* frame, int columns, int rows,
                      int depth, int per_sample, uint32_t available) {
  if (available < 64) {
    codec::Error("Attempting to read past end of buffer!  in NEMA_Decompress_RLE_2()");
    return 0;
  }
  const int nb = Get_Int(mode & 1, frame);
  if (nb != depth || nb < 1 || nb > 15) {
    codec::Error("number of segment (%d) != image depth (%d) in NEMA_Decompress_RLE_2()", nb, depth);
    return 0;
  }
  Error_Fct(window, Level_Trace_4, "--> nb_segment = %d", nb);
  const uint32_t pixels = static_cast<uint32_t>(columns) * static_cast<uint32_t>(rows);
  // Segment s is byte s of the pixel, most significant byte of each sample
  // first; it lands at the sample's host-order position.
  if (per_sample < 1 || depth % per_sample != 0) per_sample = 1;
  uint32_t consumed = 64;
  for (int s = 0; s < nb; ++s) {
    const uint32_t offset = Get_UInt(mode & 1, frame + 4 + 4 * s);
    const int sample = s / per_sample, byte = s % per_sample;
    uint8_t* dst = out + sample * per_sample + (per_sample - 1 - byte);
    if (offset < 64 || offset >= available) {
      codec::Error("Attempting to read past end of buffer!  in NEMA_Decompress_RLE_2()");
      Clear_Segment(dst, 0, pixels, static_cast<uint32_t>(depth));
      continue;
    }
    // A segment ends where the next one starts (the last at the frame's
    // end): a damaged run must not decode the next segment's bytes.
    uint32_t end = available;
    if (s + 1 < nb) {
      const uint32_t next = Get_UInt(mode & 1, frame + 8 + 4 * s);
      if (next > offset && next < end) end = next;
    }
    bool short_input = false, overrun = false;
    consumed += Pack_Bits(frame + offset, end - offset, dst, pixels, static_cast<uint32_t>(depth), &short_input,
                          &overrun);
    if (short_input) codec::Error("Attempting to read past end of buffer!  in NEMA_Decompress_RLE_2()");
    // A run past the segment's bytes is damage, not padding: the bytes it
    // would have written are not known, so the frame is not either.
    if (overrun)
      codec::Error("RLE segment %d decodes past its %u bytes in NEMA_Decompress_RLE_2()", s,
                   static_cast<unsigned>(pixels));
  }
  return consumed;
}

}  // namespace

uint32_t NEMA_Decompress_RLE_2(Message_Owner window, int mode, uint8_t* out, const uint8_t* frame, int columns,
                               int rows, int depth, uint32_t available) {
  // Without the sample count: colour pixels have three samples, others one.
  const int per_sample = depth % 3 == 0 ? depth / 3 : depth;
  return Decode_Frame(window, mode, out, frame, columns, rows, depth, per_sample, available);
}

uint8_t* NEMA_Decompress_RLE(Message_Owner window, Kest_Image* image, uint8_t* buffer,
                             uint32_t size,
                             const Codec_Frames* frames) {
  Error_Fct(window, Level_Trace_3, "in NEMA_Decompress_RLE(size=%d)", static_cast<int>(size));
  if (image == nullptr || buffer == nullptr) {
    std::free(buffer);
    return nullptr;
  }
  // The segments give each sample most significant byte first and the
  // frames land in host order below; the transfer syntax and the pixel
  // representation the header read took stand as they are, so the flags the
  // header set are kept and no value range reopens them.
  const int bits = image->g2.pix_store;
  const int samples = image->g2.pix_samples ? image->g2.pix_samples : 1;
  Error_Fct(window, Level_Trace_3, "-->plane=%d,store=%d", samples, bits / 8);
  if (bits < 8 || bits % 8 != 0) {
    // Sub-byte pixels have no RLE segment layout of their own.
    codec::Error("RLE pixel data of %d bits allocated is not supported", bits);
    std::free(buffer);
    return nullptr;
  }
  const int depth = bits / 8 * samples;
  const uint64_t nb_frame = static_cast<uint64_t>(image->res_t ? image->res_t : 1) * (image->res_z ? image->res_z : 1);
  const uint64_t frame_size = static_cast<uint64_t>(depth) * image->res_x * image->res_y;
  Error_Fct(window, Level_Trace_2, "NEMA_Decompress_RLE: nb_frame = %d", static_cast<int>(nb_frame));
  // A run doubles at most 128 bytes from 2: anything larger is not this data.
  if (depth > 15 || frame_size == 0 || frame_size * nb_frame > static_cast<uint64_t>(size) * 64 + 64 * nb_frame) {
    codec::Error("RLE decompression failed! ");
    std::free(buffer);
    return nullptr;
  }
  // Not zeroed here: a decoded frame has every byte written, and frames
  // the data does not reach are zeroed when the decoding stops.
  auto* out = static_cast<uint8_t*>(Pixel_Alloc(frame_size * nb_frame));
  if (out == nullptr) {
    Error_Memory(Memory_Call::Calloc, __LINE__, Source_Name, "ima_out", static_cast<long long>(frame_size),
                 static_cast<long long>(nb_frame));
    std::free(buffer);
    return nullptr;
  }
  const int mode = image->NEMA_transfert & 1;
  long h0 = -1;        // first header
  uint64_t table_offset = 0;
  uint64_t next_walk = 0;  // walking: where the next frame's search starts
  long first64 = -1;
  bool have_table = frames != nullptr && frames->count > 0 && frames->offset && frames->size;
  if (!have_table) {
    first64 = Find_64(buffer, size, 0, static_cast<int>(nb_frame) + 10);
    if (first64 == -2) {
      codec::Error(Msg_Past_End, static_cast<int>(size));
      std::free(buffer);
      std::memset(out, 0, frame_size * nb_frame);
      return out;
    }
    if (first64 < 4) {
      codec::Error(Msg_No_Start);
      std::free(buffer);
      Pixel_Free(out);
      return nullptr;
    }
    h0 = first64 - 4;
  }
  uint64_t i = 0;
  for (; i < nb_frame; ++i) {
    uint64_t start = 0, avail = 0;
    if (have_table) {
      if (i >= static_cast<uint64_t>(frames->count)) break;
      const int64_t o = frames->offset[i], n = frames->size[i];
      if (o < 0 || n <= 0 || static_cast<uint64_t>(o) >= size) {
        codec::Error(Msg_Past_End, static_cast<int>(size));
        break;
      }
      start = static_cast<uint64_t>(o);
      avail = static_cast<uint64_t>(n) < size - start ? static_cast<uint64_t>(n) : size - start;
      Error_Fct(window, Level_Trace_2, "NEMA_Decompress_RLE: image offset -> start[%d] = %d", static_cast<int>(i),
                static_cast<int>(start));
    } else {
      // Values before the first header are the basic offset table.
      if (4 * i + 4 <= static_cast<uint64_t>(h0))
        table_offset = Get_UInt(0, buffer + 4 * i);
      if (i == 0) {
        start = static_cast<uint64_t>(h0);
      } else if (table_offset != 0) {
        int64_t guess = static_cast<int64_t>(h0) + static_cast<int64_t>(table_offset) - 8 * static_cast<int64_t>(i);
        if (guess < 0) guess = 0;
        guess &= ~int64_t{1};
        const long at = Find_64(buffer, size, static_cast<uint64_t>(guess), 10);
        if (at < 4) {
          codec::Error(at == -2 ? Msg_Past_End : Msg_No_Start, static_cast<int>(size));
          std::free(buffer);
          Pixel_Free(out);
          return nullptr;
        }
        start = static_cast<uint64_t>(at - 4);
      } else {
        const long at = Find_64(buffer, size, next_walk + 4, 10);
        if (at < 4) {
          codec::Error(Msg_Past_End, static_cast<int>(size));
          break;
        }
        start = static_cast<uint64_t>(at - 4);
      }
      avail = size - start;
    }
    Error_Fct(window, Level_Trace_2, "NEMA_Decompress_RLE: start=%d, size=%d", static_cast<int>(start), static_cast<int>(avail));
    const uint32_t used = Decode_Frame(window, mode, out + i * frame_size, buffer + start, image->res_x,
                                       image->res_y, depth, bits / 8, static_cast<uint32_t>(avail));
    if (used == 0) {
      codec::Error("RLE decompression failed! ");
      std::free(buffer);
      Pixel_Free(out);
      return nullptr;
    }
    next_walk = start + ((static_cast<uint64_t>(used) + 1) & ~uint64_t{1});
  }
  std::free(buffer);
  std::memset(out + i * frame_size, 0, (nb_frame - i) * frame_size);
  return out;
}
