// PNG files of canvases: written pixels read back unchanged with libpng.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/canvas/canvas.h"
#include "platform/canvas/canvas_bracket.h"
#include "platform/canvas/canvas_draw.h"
#include "platform/canvas/canvas_png.h"
#include "tests/testkit/temp_dir.h"

namespace {

// Writes canvases to PNG files in a temporary folder and checks the results on disk. The round
// trip decodes the file with libpng itself, through Read_Png, and compares it with the words
// Canvas_Read_Pixels returns. The other test makes writes fail and checks what they leave behind.
struct Png_Canvas_Deleter {
  void operator()(Canvas* c) const { (void)Canvas_Destroy(c); }
};
using Png_Canvas_Ptr = std::unique_ptr<Canvas, Png_Canvas_Deleter>;

// Reads an 8-bit RGB PNG into 0x00RRGGBB words; empty on any failure.
std::vector<std::uint32_t> Read_Png(const std::string& path, int* w, int* h) {
  png_image image{};
  // libpng requires a zeroed image with its version set before the first call.
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
  // Must be set before PNG_IMAGE_SIZE, which depends on it: 23 × 17 pixels at 3 bytes each need
  // 1173.
  image.format = PNG_FORMAT_RGB;
  std::vector<png_byte> bytes(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr)) return {};
  *w = static_cast<int>(image.width);
  *h = static_cast<int>(image.height);
  std::vector<std::uint32_t> out;
  // Bytes 11, 15, 1 become 0x000B0F01.
  for (std::size_t i = 0; i + 2 < bytes.size(); i += 3)
    out.push_back(std::uint32_t{bytes[i]} << 16 | std::uint32_t{bytes[i + 1]} << 8 | bytes[i + 2]);
  return out;
}

TEST(CanvasPng, RoundTripKeepsEveryPixel) {
  testkit::Temp_Dir dir;
  Png_Canvas_Ptr c(Canvas_Create(23, 17));
  {
    Canvas_Bracket b(c.get());
    ASSERT_TRUE(b.ok());
    // Red reaches 242 and green 240, so neither wraps and no two pixels share a colour; a swapped
    // or shifted row would show.
    for (int y = 0; y < 17; ++y)
      for (int x = 0; x < 23; ++x)
        ASSERT_EQ(Canvas_Pixel(c.get(), x, y, {Canvas_Rgb(x * 11, y * 15, (x * y) & 0xFF)}), 1);
  }
  const std::string path = dir.dir() + "shot.png";
  ASSERT_EQ(Canvas_Write_Png(c.get(), path.c_str()), 1);
  int w = 0, h = 0;
  const auto read = Read_Png(path, &w, &h);
  // After a failed read w is still 0, so the test stops here.
  ASSERT_EQ(w, 23);
  ASSERT_EQ(h, 17);
  std::vector<std::uint32_t> expect(23 * 17);
  ASSERT_EQ(Canvas_Read_Pixels(c.get(), expect.data(), expect.size()), 1);
  // Both lists start with the top row, so no flip is needed.
  EXPECT_EQ(read, expect);
  EXPECT_FALSE(std::filesystem::exists(path + ".part"));
}

TEST(CanvasPng, FailuresLeaveNoFileAndKeepAnOlderOne) {
  testkit::Temp_Dir dir;
  const std::string old = dir.write("old.png", "older content");
  Png_Canvas_Ptr empty(Canvas_Create(0, 0));
  // A canvas without pixels cannot be written, and the file already under that name must survive
  // the attempt.
  EXPECT_EQ(Canvas_Write_Png(empty.get(), old.c_str()), 0);
  std::ifstream in(old);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "older content");

  Png_Canvas_Ptr c(Canvas_Create(4, 4));
  const std::string missing = dir.dir() + "no/such/folder/x.png";
  EXPECT_EQ(Canvas_Write_Png(c.get(), missing.c_str()), 0);
  EXPECT_EQ(Canvas_Write_Png(c.get(), nullptr), 0);
  EXPECT_EQ(Canvas_Write_Png(nullptr, old.c_str()), 0);
  const std::uint32_t px[3] = {};
  // Three pixels are given where 2 × 2 needs four.
  EXPECT_EQ(Canvas_Write_Png_Pixels(px, 3, 2, 2, (dir.dir() + "short.png").c_str()), 0);
  EXPECT_FALSE(std::filesystem::exists(dir.dir() + "short.png"));
}

}  // namespace
