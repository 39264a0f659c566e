/*
 * Turns the selected files, one image or a script's text into plain values a window can show: a
 * place in the file list, an array of pixels, styled text pieces, counts or a caption. No state is
 * kept between calls, so each result follows from the arguments and the records they point to. A
 * frame number is first mapped to a file and header, and a frame within one image is then scaled
 * and coloured. The script functions share one test for printable bytes, and neither splitting nor
 * counting treats a carriage return as bad.
 */
#include "panels/browser/browse_view.h"

#include <algorithm>
#include <cstdio>

#include "imgconv/core/pixel_access.h"
#include "panels/browser/browse_info.h"
#include "panels/browser/browse_texts.h"

namespace {
constexpr uint32_t Grey = 0xAAAAAA;
uint32_t Pack(int r, int g, int b) { return uint32_t(b) | uint32_t(g) << 8 | uint32_t(r) << 16; }
}  // namespace

// Null entries add no frames, and Browse_Frame_Find passes over them in the same way.
int Browse_Frames_Total(const std::vector<Browse_File*>& files) {
  int total = 0;
  for (const Browse_File* f : files)
    if (f != nullptr) total += Browse_File_Frames(*f);
  return total;
}

// Walks the headers in list order, taking each one's frames off k until the rest fits. With
// headers of 3 and 5 frames, k = 4 becomes 1 and lands on frame 1 of the second header.
Browse_Frame_Place Browse_Frame_Find(const std::vector<Browse_File*>& files, int k) {
  if (k < 0) return {};
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (files[i] == nullptr) continue;
    const std::vector<Browse_Header>& headers = files[i]->headers;
    for (std::size_t h = 0; h < headers.size(); ++h) {
      const int n = Browse_Header_Frames(headers[h]);
      if (k < n) return {static_cast<int>(i), static_cast<int>(h), k};
      k -= n;
    }
  }
  return {};
}

void Browse_Frame_Render(const Kest_Image* image, int frame, int width, int height,
                         const Browse_Label_Colours& colours, std::vector<uint32_t>* pixels) {
  width = std::max(width, 1);
  height = std::max(height, 1);
  pixels->assign(std::size_t(width) * height, Grey);
  if (image == nullptr || image->data == nullptr || image->res_x == 0 || image->res_y == 0 || width <= 4 ||
      height <= 4)
    return;
  const int slices = std::max<int>(image->res_z, 1);
  // Frames run through the slices first, then through time: with 3 slices, frame 7 is slice 1 at
  // time 2.
  const int z = frame % slices, t = frame / slices;
  // Image pixels per window pixel; the larger ratio wins so both sides fit. A 512 × 256 image in a
  // 260 × 260 area gives 2 and 1, so e is 2.
  const double e = std::max(double(image->res_x) / (width - 4), double(image->res_y) / (height - 4));
  const bool colour = image->g2.pix_samples >= 2;
  const int lo = image->g2.pix_min, hi = image->g2.pix_max;
  // A flat image has no span, and 255 stands in to avoid dividing by zero.
  const double range = hi != lo ? double(hi) - lo : 255.0;
  for (int r = 0; 2 + r < height; ++r) {
    const int y = static_cast<int>(r * e);
    if (y >= image->res_y) break;
    uint32_t* row = pixels->data() + std::size_t(2 + r) * width;
    for (int c = 0; 2 + c < width; ++c) {
      const int x = static_cast<int>(c * e);
      if (x >= image->res_x) break;
      const int32_t v = Kest_Image_Pixel_Get_Int(nullptr, image, int16_t(x), int16_t(y), int16_t(z), int16_t(t));
      if (colour) {
        const uint32_t u = static_cast<uint32_t>(v);
        // Swaps the lowest and third bytes, since the output keeps blue lowest.
        row[2 + c] = (u & 0xFF00FF00u) | (u & 0xFF) << 16 | (u >> 16 & 0xFF);
        continue;
      }
      const int g = static_cast<int>(std::clamp((double(v) - lo) * 255.0 / range, 0.0, 255.0));
      const uint8_t tag = Kest_Image_Pixel_Get_Tag(nullptr, image, int16_t(x), int16_t(y), int16_t(z), int16_t(t));
      if (tag == 0) {
        row[2 + c] = Pack(g, g, g);
      } else {
        const auto& k = colours[tag];
        row[2 + c] = Pack(k[0] * g / 256, k[1] * g / 256, k[2] * g / 256);
      }
    }
  }
}

bool Browse_Script_Printable(unsigned char c) { return (c >= 0x20 && c < 0x7F) || c == '\t' || c == '\n'; }

std::vector<Browse_Script_Piece> Browse_Script_Pieces(std::string_view line) {
  std::string text;
  for (const char ch : line) {
    if (ch == '\r' || ch == '\n') continue;
    if (ch == '\t') {
      // Text of length 3 gets 5 spaces, and length 8 gets 8.
      text.append(8 - text.size() % 8, ' ');
      continue;
    }
    text.push_back(ch);
  }
  const std::size_t semicolon = std::min(text.find(';'), text.size());
  // The search starts before the semicolon, so colons in a comment are ignored. The zero case
  // keeps the subtraction from wrapping round.
  const std::size_t colon = text.rfind(':', semicolon == 0 ? 0 : semicolon - 1);
  const std::size_t arguments = colon == std::string::npos || colon >= semicolon ? 0 : colon + 1;

  std::vector<Browse_Script_Piece> pieces;
  auto add = [&](Browse_Script_Style style, std::size_t from, std::size_t to) {
    std::size_t start = from;
    // Runs one step past the last byte so that the final run is flushed too.
    for (std::size_t i = from; i <= to; ++i) {
      const bool bad = i < to && !Browse_Script_Printable(static_cast<unsigned char>(text[i]));
      if (i < to && !bad) continue;
      if (i > start) pieces.push_back({style, text.substr(start, i - start)});
      if (bad) pieces.push_back({Browse_Script_Style::Bad, "*"});
      start = i + 1;
    }
  };
  add(Browse_Script_Style::Command, 0, arguments);
  add(Browse_Script_Style::Argument, arguments, semicolon);
  add(Browse_Script_Style::Comment, semicolon, text.size());
  return pieces;
}

Browse_Script_Count Browse_Script_Counts(const char* data, std::size_t size) {
  Browse_Script_Count n;
  for (std::size_t i = 0; i < size; ++i) {
    const auto c = static_cast<unsigned char>(data[i]);
    if (c == '\n') ++n.lines;
    if (c != '\r' && !Browse_Script_Printable(c)) ++n.bad;
  }
  return n;
}

std::string Browse_Menu_Caption(int count, uint32_t flags) {
  const bool script = (flags & BROWSE_SCRIPT) != 0, dicom = (flags & BROWSE_DICOM) != 0;
  if (count <= 0) return BROWSE_MENU_NONE;
  if (count == 1) return script ? BROWSE_MENU_ONE_SCRIPT : dicom ? BROWSE_MENU_ONE_DICOM : BROWSE_MENU_ONE_IMAGE;
  char text[64];
  std::snprintf(text, sizeof text, script ? BROWSE_MENU_SCRIPTS : dicom ? BROWSE_MENU_DICOMS : BROWSE_MENU_IMAGES,
                count);
  return text;
}
