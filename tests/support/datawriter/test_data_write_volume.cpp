// Saved volumes: a .gli/.tag pair written from a volume reads back with the
// same voxels, dimensions, position and spacing.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/datawriter/data_writer.h"
#include "support/utilcore/images.h"
#include "tests/testkit/capture_sink.h"
#include "tests/testkit/temp_dir.h"

namespace {

// An IGB file as the format describes it: key:value tokens up to the form
// feed, then the voxels.
struct Igb {
  std::map<std::string, std::string> keys;
  std::size_t offset = 0;
  std::vector<uint8_t> data;
  float F(const std::string& k) const { return std::stof(keys.at(k)); }
  int I(const std::string& k) const { return std::stoi(keys.at(k)); }
};

Igb Read_Igb(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Igb r;
  std::size_t ff = bytes.find('\f');
  EXPECT_NE(ff, std::string::npos);
  if (ff == std::string::npos) return r;
  std::istringstream header(bytes.substr(0, ff));
  std::string token;
  while (header >> token) {
    std::size_t colon = token.find(':');
    if (colon != std::string::npos) r.keys[token.substr(0, colon)] = token.substr(colon + 1);
  }
  r.offset = ff + 1;
  r.data.assign(bytes.begin() + static_cast<std::ptrdiff_t>(r.offset), bytes.end());
  return r;
}

void Expect_Geometry(const Igb& f, const int res[4], const float org[3], const float inc[3]) {
  EXPECT_EQ(f.offset, 1024u);
  EXPECT_EQ(f.I("x"), res[0]);
  EXPECT_EQ(f.I("y"), res[1]);
  EXPECT_EQ(f.I("z"), res[2]);
  EXPECT_EQ(f.I("t"), res[3]);
  const char* axis[3] = {"x", "y", "z"};
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(f.F(std::string("org_") + axis[k]), org[k]);
    EXPECT_EQ(f.F(std::string("inc_") + axis[k]), inc[k]);
  }
}

TEST(DataWriteVolume, GreyAndLabelFilesReadBackExactly) {
  testkit::Temp_Dir dir;
  const int res[4] = {5, 3, 4, 1};
  const int n = 5 * 3 * 4;
  std::vector<float> grey(n);
  std::vector<uint8_t> tag(n);
  for (int i = 0; i < n; ++i) {
    grey[i] = -1000.5f + 37.25f * i;
    tag[i] = static_cast<uint8_t>(i * 7);
  }
  Data_Volume v{{5, 3, 4, 1}, {-120.5f, 33.0f, 1e-3f}, {0.7f, 0.7f, 2.5f}, {1, 0, 0}, {0, 1, 0}, grey.data(), tag.data()};
  const std::string base = dir.dir() + "saved";
  ASSERT_EQ(Data_Write_Volume(base.c_str(), &v), 2);

  Igb gli = Read_Igb(base + ".gli");
  Expect_Geometry(gli, res, v.org, v.inc);
  EXPECT_EQ(gli.keys.at("type"), "float");
  ASSERT_EQ(gli.data.size(), 4u * n);
  EXPECT_EQ(std::memcmp(gli.data.data(), grey.data(), 4u * n), 0);  // little-endian floats

  Igb tg = Read_Igb(base + ".tag");
  Expect_Geometry(tg, res, v.org, v.inc);
  EXPECT_EQ(tg.keys.at("type"), "byte");
  EXPECT_EQ(tg.data, tag);

  // utilcore's picture reader takes the first slice of the label file, its
  // rows counted from the bottom.
  IGB_data image;
  ASSERT_EQ(IGB_Read_Image((base + ".tag").c_str(), &image), 1);
  EXPECT_EQ(image.width, 5);
  EXPECT_EQ(image.height, 3);
  ASSERT_EQ(image.bytes_per_pixel, 1);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(image.pixels[(2 - y) * 5 + x], tag[y * 5 + x]);
  IGB_Free(&image);
}

// Volumes go past the page cache in blocks of a staging buffer: sizes
// across its 8 MiB and not a whole number of disk blocks read back byte for
// byte, the file no longer than header and voxels.
TEST(DataWriteVolume, LargeVolumesReadBackExactlyAtTheirSize) {
  testkit::Temp_Dir dir;
  for (const auto& r : std::vector<std::array<int, 3>>{{181, 173, 71}, {64, 64, 512}, {3, 1, 1}}) {
    const std::size_t n = std::size_t(r[0]) * r[1] * r[2];
    std::vector<float> grey(n);
    std::vector<uint8_t> tag(n);
    for (std::size_t i = 0; i < n; ++i) {
      grey[i] = float(i % 4093) * 0.5f - 700.0f;
      tag[i] = static_cast<uint8_t>((i * 2654435761u) >> 24);
    }
    Data_Volume v{{r[0], r[1], r[2], 1}, {1, 2, 3}, {1, 1, 1}, {1, 0, 0}, {0, 1, 0}, grey.data(), tag.data()};
    const std::string base = dir.dir() + "large" + std::to_string(n);
    ASSERT_EQ(Data_Write_Volume(base.c_str(), &v), 2) << n;
    EXPECT_EQ(std::filesystem::file_size(base + ".gli"), 1024u + 4u * n) << n;
    EXPECT_EQ(std::filesystem::file_size(base + ".tag"), 1024u + n) << n;
    Igb gli = Read_Igb(base + ".gli");
    ASSERT_EQ(gli.data.size(), 4u * n);
    EXPECT_EQ(std::memcmp(gli.data.data(), grey.data(), 4u * n), 0) << n;
    EXPECT_EQ(Read_Igb(base + ".tag").data, tag) << n;
    EXPECT_EQ(gli.I("z"), r[2]);
  }
}

TEST(DataWriteVolume, InvalidVolumesWriteNothing) {
  testkit::Temp_Dir dir;
  testkit::Capture_Sink sink;
  uint8_t one = 1;
  Data_Volume none{{4, 4, 4, 1}, {}, {1, 1, 1}, {1, 0, 0}, {0, 1, 0}, nullptr, nullptr};
  Data_Volume empty{{0, 4, 4, 1}, {}, {1, 1, 1}, {1, 0, 0}, {0, 1, 0}, nullptr, &one};
  const std::string base = dir.dir() + "v";
  EXPECT_EQ(Data_Write_Volume(base.c_str(), &none), 0);
  EXPECT_EQ(Data_Write_Volume(base.c_str(), &empty), 0);
  EXPECT_EQ(Data_Write_Volume(nullptr, &empty), 0);
  EXPECT_TRUE(sink.contains(Level_Warning, "invalid volume 0x4x4x1"));
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// A zeroed record as the image code allocates them.
}  // namespace
