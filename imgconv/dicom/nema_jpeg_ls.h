// JPEG-LS frames, decoded behind the platform decoder of the JPEG family
// (JPG_Decode_GDI), which hands them over when the stream is JPEG-LS.
#pragma once

#include <cstdint>

#include "imgconv/core/kest_image.h"

// [any thread] Whether the stream's frame header, before any scan, is a
// JPEG-LS one (SOF55).
bool Jpeg_LS_Stream(const uint8_t* data, uint32_t size);

// [any thread] One frame of the record's size and samples per pixel: grey
// at the record's sample width (16-bit samples in host order), colour (three
// components of up to 8 bits) as R, G, B bytes with the photometric made
// "RGB" and the planar configuration 0. A new buffer (Pixel_Free) and its
// size in *bytes, or NULL after a warning.
uint8_t* Jpeg_LS_Decode(Kest_Image* image, const uint8_t* data, uint32_t size, uint32_t* bytes);
