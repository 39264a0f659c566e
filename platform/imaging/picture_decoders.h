// The per-format decoders behind picture.h. Each answers the size alone
// when `pixels` is false, else the whole picture; false with the reason.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/imaging/picture.h"

bool Picture_Png(const uint8_t* bytes, std::size_t size, bool pixels, Picture* out, std::string* why);
bool Picture_Gif(const uint8_t* bytes, std::size_t size, bool pixels, Picture* out, std::string* why);
bool Picture_Bmp(const uint8_t* bytes, std::size_t size, bool pixels, Picture* out, std::string* why);
bool Picture_Tiff(const uint8_t* bytes, std::size_t size, bool pixels, Picture* out, std::string* why);

// Sizes the picture's colour buffer after Picture_Pixels_Allowed said yes;
// false with "out of memory" in *why when it cannot be had.
bool Picture_Allocate(Picture* out, uint32_t width, uint32_t height, std::string* why);
