// Reads a JPEG picture back for the by-hand tests: its size and its pixels
// as RGB bytes, top row first. Only standard types here: the by-hand tests
// include this after Xlib.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace jpeg_probe {

struct Picture {
  int width = 0, height = 0, components = 0;
  std::vector<std::uint8_t> rgb;  // width * height * 3
};

// False with the decoder's reason in *why for a file that is not a whole
// baseline or progressive JPEG picture.
bool Read(const std::string& path, Picture* out, std::string* why);

}  // namespace jpeg_probe
