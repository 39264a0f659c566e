// JPEG-family pixel data (baseline, extended and lossless JPEG, JPEG-LS,
// JPEG 2000): each frame goes to the decoder its compression code names,
// with the program's own JPEG decoder as the fallback.
#pragma once

#include <cstdint>

#include "imgconv/dicom/codecs.h"

// [any thread] One compressed frame (codes 2-19 and 24-27 in the low 7 bits
// of g2.compression) decoded into `dest`, which holds one frame: bits
// allocated / 8 × rows × columns × samples bytes; 16-bit samples land in
// host order. Answers 1, or 0 after a message (nothing is reported as
// decoded when it was not). May set g2.pix_photometric to "RGB" (colour
// frames) and g2.pix_config to 0.
int NEMA_Decompress_JPEG_Frame(Message_Owner window, Kest_Image* image, const uint8_t* frame, uint32_t size,
                           int frame_index, uint8_t* dest, uint32_t dest_size);

// [any thread] The same frame in the decoder's own buffer (at least
// `frame_bytes` long; the caller releases it with Pixel_Free), for a caller
// whose image is that one frame: no second buffer and no copy. NULL after a
// message.
uint8_t* NEMA_Decompress_JPEG_Frame_Owned(Message_Owner window, Kest_Image* image, const uint8_t* frame,
                                          uint32_t size, int frame_index, uint32_t frame_bytes);

// [any thread] The gathered fragments of JPEG-family pixel data (a basic
// offset table then the frames without their item headers, or a bare
// stream). Takes the buffer (freed on every path); `frames` may be NULL.
// Answers frame count × frame size bytes (Pixel_Free), or NULL after a
// message.
uint8_t* NEMA_Decompress_JPG(Message_Owner window, Kest_Image* image, uint8_t* buffer,
                             uint32_t size,
                             const Codec_Frames* frames = nullptr);

// True when a frame of `samples` samples (width x height x components) can
// come from `coded` bytes, before a decoder allocates and fills it: a DCT
// block of 64 samples costs at least a few bits, so no stream describes
// more than 4,096 samples a byte; 16 Mi samples are never refused.
[[nodiscard]] inline bool JPEG_Frame_Weighed(uint64_t samples, uint64_t coded) {
  constexpr uint64_t Floor = uint64_t{1} << 24, Ratio = 4096;
  return samples <= Floor || samples / Ratio <= coded;
}

// [any thread] The decoders behind them; each answers a new buffer of one
// decoded frame, released with Pixel_Free (pixel memory or the C
// allocator), or NULL. `bytes` gets its size.
uint8_t* JPG_Decode_GDI(Message_Owner window, Kest_Image* image, const uint8_t* data, uint32_t size,
                        uint32_t* bytes);
uint8_t* JPG_Decode_JasPer(Message_Owner window, Kest_Image* image, const uint8_t* data,
                           uint32_t size,
                           uint32_t* bytes);
uint8_t* JPG_Decode_Codec(Message_Owner window, Kest_Image* image, const uint8_t* data,
                          uint32_t size,
                          uint32_t* bytes);
uint8_t* JPG_Decode_Lossless(Message_Owner window, Kest_Image* image, const uint8_t* data, uint32_t size,
                             uint32_t* bytes);
