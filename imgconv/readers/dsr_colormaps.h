// The colour maps of DSR ultrasound clips. The file names its map by a
// one-byte code (byte 0 of the record's colour-map bytes); the colours
// themselves are built in here.
//
// A map is 256 words indexed by the 8-bit value of the plane it renders.
// Word = 0xCCBBGGRR: byte 0 red, 1 green, 2 blue, 3 control. In the system
// map the control byte is an opacity (0xFF, 0 for the two background
// entries); in a colour map it is the tissue threshold: the colour shows only
// where the grey value of the same pixel is below it.
//
// Maps are values: each call of DSR_Colormap_Build returns its own, so two
// reads never overwrite each other's map.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/os/os_handle.h"

using DSR_Map = std::array<uint32_t, 256>;

[[nodiscard]] constexpr uint32_t DSR_Word(uint8_t r, uint8_t g, uint8_t b, uint8_t control) {
  return static_cast<uint32_t>(r) | static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(b) << 16 |
         static_cast<uint32_t>(control) << 24;
}
[[nodiscard]] constexpr uint8_t DSR_Red(uint32_t w) { return static_cast<uint8_t>(w); }
[[nodiscard]] constexpr uint8_t DSR_Green(uint32_t w) { return static_cast<uint8_t>(w >> 8); }
[[nodiscard]] constexpr uint8_t DSR_Blue(uint32_t w) { return static_cast<uint8_t>(w >> 16); }
[[nodiscard]] constexpr uint8_t DSR_Control(uint32_t w) { return static_cast<uint8_t>(w >> 24); }

// [any thread] The system map (grey plane and the system overlay colours).
// Built on the first call; entries 254 and 255 take the library's background
// colour (Background_R, _G, _B) as it is then, and keep it for the life of
// the process. The reference stays valid for the life of the process.
[[nodiscard]] const DSR_Map& DSR_Colormap_Init();

// [any thread] The colour map of a map code; byte 3 of each word is the
// tissue threshold. A code without its own table warns on `window` and gives
// the fallback table.
[[nodiscard]] DSR_Map DSR_Colormap_Build(Message_Owner window, uint8_t code);

// [any thread] The name the header listing gives a map code: "Color Flow A"
// to "Z", their inverted forms, the named codes, else "Invalid".
[[nodiscard]] std::string DSR_Colormap_Name(int code);
