// Pictures of the volume rendering tool written as files: TIFF (libtiff),
// PNG (libpng), JPEG (libjpeg) and GIF (giflib, its 256 colours chosen by
// median cut over the picture). The file is written beside its final name
// and renamed into place, so a failure never leaves half a picture under
// the name the user chose.
#pragma once

#include <cstdint>
#include <string>

namespace picture_export {

// The save dialog's filter index (1 to 4), in the order of its list.
enum class Format { Tiff = 1, Png = 2, Jpeg = 3, Gif = 4 };

struct Format_Entry {
  Format format;
  const char* name;       // the filter's name
  const char* pattern;    // the filter's pattern
  const char* extension;  // added to a name chosen without one
};
inline constexpr Format_Entry Formats[] = {
    {Format::Tiff, "TIFF", "*.tif", ".tif"},
    {Format::Png, "PNG", "*.png", ".png"},
    {Format::Jpeg, "JPEG", "*.jpg", ".jpg"},
    {Format::Gif, "GIF", "*.gif", ".gif"},
};
// The entry of a filter index; the TIFF one for an index out of the list.
const Format_Entry& Entry(int filter_index);

// [any thread] Writes `pixels` (width × height words, blue in the low byte,
// first row at the top) to `path` in `format`; `quality` (1-100) is used by
// JPEG. False with the reason in `error` when nothing was written.
bool Save(const std::string& path, Format format, const std::uint32_t* pixels, int width, int height, int quality,
          std::string* error);

// The median-cut palette of a picture: at most 256 colours (red, green,
// blue) and each pixel's index into them.
struct Palette {
  int count = 0;
  std::uint8_t rgb[256][3] = {};
};
void Median_Cut(const std::uint32_t* pixels, std::size_t n, Palette* palette, std::uint8_t* indexes);

}  // namespace picture_export
