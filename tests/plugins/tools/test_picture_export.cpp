// The volume rendering tool's picture files: an 800 × 600 picture written
// as TIFF, PNG, JPEG and GIF and read back by Debian's Python imaging
// library (/usr/bin/python3 with python3-pil), which checks the format, the
// size and the colours; the GIF's median-cut palette; and failures reported
// with nothing left under the name.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "plugins/tools/tool_gpu_volume/export/export_frame.h"
#include "plugins/tools/tool_gpu_volume/export/picture_export.h"
#include "tests/testkit/temp_dir.h"

namespace {

using picture_export::Format;

constexpr int W = 800, H = 600;

// A picture with colour everywhere: red along x, green along y, blue in
// four bands; blue in the low byte.
std::vector<std::uint32_t> Picture() {
  std::vector<std::uint32_t> p(std::size_t(W) * H);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      p[std::size_t(y) * W + x] = std::uint32_t(x * 255 / (W - 1)) << 16 | std::uint32_t(y * 255 / (H - 1)) << 8 |
                                  std::uint32_t(64 * (x / 200));
  return p;
}

bool Python_Imaging() {
  return std::system("/usr/bin/python3 -c 'import PIL' >/dev/null 2>&1") == 0;
}

// What the imaging library reads: "FORMAT W H MODE" and the red, green and
// blue of the probed points, one line each.
std::string Read_Back(const std::string& path) {
  const std::string script =
      "import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1])\nim.load()\n"
      "print(im.format, im.size[0], im.size[1], im.mode)\nrgb = im.convert('RGB')\n"
      "for x, y in ((100, 100), (300, 450), (500, 300), (700, 500)): print(*rgb.getpixel((x, y)))\n";
  const std::string command = "/usr/bin/python3 -c \"" + script + "\" '" + path + "' 2>&1";
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
    (void)pclose(pipe);
  }
  return out;
}

TEST(Picture_Export, FourFormatsReadBackAt800x600) {
  if (!Python_Imaging()) GTEST_SKIP() << "python3-pil is not installed (scripts/install-deps)";
  testkit::Temp_Dir dir;
  const auto picture = Picture();
  struct Case {
    Format format;
    const char* file;
    const char* head;
    int tolerance;  // per channel: exact for lossless, the JPEG's loss, the palette's
  } cases[] = {
      {Format::Tiff, "a.tif", "TIFF 800 600 RGB", 0},
      {Format::Png, "a.png", "PNG 800 600 RGB", 0},
      {Format::Jpeg, "a.jpg", "JPEG 800 600 RGB", 12},
      {Format::Gif, "a.gif", "GIF 800 600 P", 20},
  };
  // Inside the blue bands, away from their sharp edges (which JPEG blurs).
  const int probes[4][2] = {{100, 100}, {300, 450}, {500, 300}, {700, 500}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = (dir.path() / c.file).string();
    std::string error;
    ASSERT_TRUE(picture_export::Save(path, c.format, picture.data(), W, H, 80, &error)) << error;
    EXPECT_FALSE(std::filesystem::exists(path + ".part"));
    std::istringstream in(Read_Back(path));
    std::string head;
    std::getline(in, head);
    EXPECT_EQ(head, c.head);
    for (const auto& p : probes) {
      int r = -1, g = -1, b = -1;
      in >> r >> g >> b;
      const std::uint32_t want = picture[std::size_t(p[1]) * W + p[0]];
      EXPECT_NEAR(r, int((want >> 16) & 0xFF), c.tolerance) << p[0] << "," << p[1];
      EXPECT_NEAR(g, int((want >> 8) & 0xFF), c.tolerance) << p[0] << "," << p[1];
      EXPECT_NEAR(b, int(want & 0xFF), c.tolerance) << p[0] << "," << p[1];
    }
  }
}

TEST(Picture_Export, MedianCutKeepsFewColoursExactAndCutsManyTo256) {
  // Three colours in unequal amounts: three boxes, each its own colour.
  std::vector<std::uint32_t> few(100, 0x102030u);
  for (int i = 0; i < 30; ++i) few[std::size_t(i)] = 0xF00000u;
  few[99] = 0x0000F8u;
  picture_export::Palette palette;
  std::vector<std::uint8_t> index(few.size());
  picture_export::Median_Cut(few.data(), few.size(), &palette, index.data());
  ASSERT_EQ(palette.count, 3);
  for (std::size_t i = 0; i < few.size(); ++i) {
    const auto& c = palette.rgb[index[i]];
    EXPECT_EQ(std::uint32_t(c[0]) << 16 | std::uint32_t(c[1]) << 8 | c[2], few[i]) << i;
  }
  const auto many = Picture();
  index.resize(many.size());
  picture_export::Median_Cut(many.data(), many.size(), &palette, index.data());
  EXPECT_EQ(palette.count, 256);
}

TEST(Picture_Export, FailuresAreReportedAndLeaveNoFile) {
  testkit::Temp_Dir dir;
  const auto picture = Picture();
  const std::string missing = (dir.path() / "no_such_folder" / "a.png").string();
  for (Format f : {Format::Tiff, Format::Png, Format::Jpeg, Format::Gif}) {
    std::string error;
    EXPECT_FALSE(picture_export::Save(missing, f, picture.data(), W, H, 80, &error));
    EXPECT_FALSE(error.empty());
  }
  std::string error;
  const std::string path = (dir.path() / "empty.png").string();
  EXPECT_FALSE(picture_export::Save(path, Format::Png, nullptr, W, H, 80, &error));
  EXPECT_FALSE(picture_export::Save(path, Format::Png, picture.data(), 0, H, 80, &error));
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_STREQ(picture_export::Entry(4).extension, ".gif");
  EXPECT_STREQ(picture_export::Entry(9).name, "TIFF");
}

// The preview's frame of the export size in a 200 × 200 preview: a wide
// size cuts rows, a tall one columns.
TEST(Picture_Export, ExportFrameInThePreview) {
  struct Case {
    int w, h, top, bottom, left, right;
  } cases[] = {
      {800, 600, 29, 171, 4, 196},
      {600, 800, 4, 196, 29, 171},
      {1500, 1200, 4 + 200 * 150 / 1500, 196 - 200 * 150 / 1500, 4, 196},
  };
  for (const Case& c : cases) {
    const picture_export::Frame f = picture_export::Export_Frame(200, 200, c.w, c.h);
    EXPECT_EQ(f.top, c.top) << c.w;
    EXPECT_EQ(f.bottom, c.bottom) << c.w;
    EXPECT_EQ(f.left, c.left) << c.w;
    EXPECT_EQ(f.right, c.right) << c.w;
  }
  std::vector<std::uint32_t> p(200 * 200, 0);
  picture_export::Draw_Frame(p.data(), 200, 200, picture_export::Export_Frame(200, 200, 800, 600));
  EXPECT_EQ(p[29 * 200 + 100], 0xFFFFFFu);
  EXPECT_EQ(p[171 * 200 + 4], 0xFFFFFFu);
  EXPECT_EQ(p[100 * 200 + 196], 0xFFFFFFu);
  EXPECT_EQ(p[28 * 200 + 100], 0u);
  EXPECT_EQ(p[100 * 200 + 100], 0u);
}

}  // namespace
