// The GPU volume's edge layers, headless, through the program's own layers
// (the read road, the GPU pipeline on the CPU device, the threshold mode
// and the write module): real series read from Debian's sample data, made
// the GPU volume, thresholded and saved; the saved grey levels and labels
// are read back and held against the series' own values. A series of one
// slice is that slice in every layer; the layers of a series resampled
// along its slices follow the linear blend of the two slices around them,
// and the first and last layers, beyond the outermost slices' centres,
// are those slices; a series of cubic voxels is copied as it is, and the
// same series with a first gap of its own is blended around each slice's
// own place (not every slice a layer low with an empty top). Series with
// more than one image at a place (a file given twice, two echoes, two time
// points, with and without a first gap of their own) are the volume of the
// first image at each place, and the log says how many were left out. The
// labels mark no voxel outside, and the threshold takes the voxels the grey
// levels put at or above it (in a one-slice series as many a layer as the
// slice holds).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/plugins/end_to_end/segment_road.h"
#include "tests/testkit/source_path.h"
#include "tests/testkit/temp_dir.h"

namespace {

using segment_road::Road;

std::string Reslice_Edges_Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One series the script wrote.
struct Edge_Series {
  std::string name;
  int size[3] = {};
  double spacing[3] = {};
  long long at_or_above = 0;  // the series' values at or above `level`
  int level = 0;
  double first = 0.0;  // slice 0 moved along z, mm
  int files = 0, left = 0;  // the series' files, those left out of the volume
  // The slices the volume is made of: x fastest, rows from the top, slices
  // from the lowest.
  std::vector<std::int16_t> values;
  std::int16_t At(int x, int y, int s) const {
    return values[(std::size_t(s) * size[1] + std::size_t(y)) * size[0] + std::size_t(x)];
  }
  // Slice s's centre along z, mm.
  double Place(int s) const { return s * spacing[2] + (s == 0 ? first : 0.0); }
};

// The series of reslice_edges.py, written into `folder`; empty (and
// `*absent`) when pydicom, nibabel or a sample is missing.
std::vector<Edge_Series> Write_Edge_Series(const std::string& folder, bool* absent) {
  const std::string command = "/usr/bin/python3 '" + testkit::Source_Sibling(__FILE__, "reslice_edges.py") + "' '" +
                              folder + "' 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  std::vector<Edge_Series> out;
  if (pipe == nullptr) return out;
  char text[1024];
  while (std::fgets(text, sizeof text, pipe) != nullptr) {
    std::istringstream in(text);
    Edge_Series s;
    in >> s.name >> s.size[0] >> s.size[1] >> s.size[2] >> s.spacing[0] >> s.spacing[1] >> s.spacing[2] >>
        s.at_or_above >> s.level >> s.first >> s.files >> s.left;
    const std::string want = Reslice_Edges_Bytes(folder + s.name + "/" + s.name + ".want");
    s.values.resize(want.size() / 2);
    std::memcpy(s.values.data(), want.data(), s.values.size() * 2);
    out.push_back(std::move(s));
  }
  *absent = pclose(pipe) != 0;
  return out;
}

class Reslice_Edges : public ::testing::Test {
 protected:
  void SetUp() override {
    bool absent = false;
    series_ = Write_Edge_Series(dir_.dir(), &absent);
    if (absent) GTEST_SKIP() << "pydicom, nibabel or their sample files are not installed";
    ASSERT_EQ(series_.size(), 8u);
  }
  testkit::Temp_Dir dir_;
  std::vector<Edge_Series> series_;
};

// What the GPU volume of one series holds, from its saved set.
struct Saved_Volume {
  std::array<int, 3> res{};
  std::vector<float> grey;
  std::vector<std::uint8_t> labels;
  std::vector<std::string> said;  // what the program reported while it was open
};

// Opens `s` as the GPU volume, thresholds it at its level and saves it.
void Open_Threshold_Save(const std::string& dir, const Edge_Series& s, Saved_Volume* out) {
  const std::string folder = dir + s.name;
  Road road(VORLAN_PLUGIN_BIN, dir + s.name + "_run/");
  std::string why;
  if (!road.Install(&why)) GTEST_SKIP() << why;
  ASSERT_EQ(road.Start(), 1) << segment_road::Log_Tail();
  const std::size_t from = segment_road::Said_Count();
  ASSERT_TRUE(road.Open(folder, &why)) << why << "\n" << segment_road::Log_Tail();
  out->said = segment_road::Said_Since(from, Level_Report);
  ASSERT_EQ(road.Threshold(s.level), 1);
  ASSERT_EQ(road.Save(), 1) << segment_road::Log_Tail();
  Saved_Set_Names names;
  ASSERT_TRUE(road.Names(&names));
  out->res = road.Car_Res();
  road.Stop();
  const std::size_t n = std::size_t(out->res[0]) * out->res[1] * out->res[2];
  ASSERT_GT(n, 0u);
  const std::string gli = Reslice_Edges_Bytes(names.gli), tag = Reslice_Edges_Bytes(names.tag);
  ASSERT_GT(gli.size(), n * 4) << names.gli;
  ASSERT_GT(tag.size(), n) << names.tag;
  out->grey.resize(n);
  std::memcpy(out->grey.data(), gli.data() + gli.size() - n * 4, n * 4);
  out->labels.assign(tag.end() - std::ptrdiff_t(n), tag.end());
}

// The series' value at column x, row y and place z along the slices (mm),
// blended linearly between the slices whose centres lie around z; past the
// first or the last slice's centre, that slice's value. The slices' places
// rise with their number.
double Along_Slices(const Edge_Series& s, int x, int y, double z) {
  const int last = s.size[2] - 1;
  if (z <= s.Place(0) || last == 0) return s.At(x, y, 0);
  if (z >= s.Place(last)) return s.At(x, y, last);
  int k = 0;
  while (s.Place(k + 1) <= z) ++k;
  const double w = (z - s.Place(k)) / (s.Place(k + 1) - s.Place(k));
  return (1.0 - w) * s.At(x, y, k) + w * s.At(x, y, k + 1);
}

// The series' value at voxel (x, y) of a layer at place z, as the volume
// samples it: a thousandth of a pixel and of a slice step along the
// series' axes from the voxel's centre (so that a centre on a pixel's edge
// falls on one side), blending in that much of the next pixel, row and
// slice, the last ones blending with themselves. `spread` gets the largest
// difference between the values blended.
double Sampled(const Edge_Series& s, int x, int y, double z, double* spread) {
  const int x1 = std::min(x + 1, s.size[0] - 1), y1 = std::min(y + 1, s.size[1] - 1);
  z += 1e-3 * s.spacing[2];
  const double a = Along_Slices(s, x, y, z), b = Along_Slices(s, x1, y, z);
  const double c = Along_Slices(s, x, y1, z), d = Along_Slices(s, x1, y1, z);
  *spread = std::max({a, b, c, d}) - std::min({a, b, c, d});
  const double low = a + (b - a) * 1e-3, high = c + (d - c) * 1e-3;
  return low + (high - low) * 1e-3;
}

TEST_F(Reslice_Edges, EdgeLayersHoldTheOutermostSlicesAndTheLabelsFollow) {
  ASSERT_NE(DICOM_Module_Setup(nullptr, DICOMLIB_TABLES_BUILD_DIR), nullptr);
  for (const Edge_Series& s : series_) {
    SCOPED_TRACE(s.name);
    Saved_Volume v;
    ASSERT_NO_FATAL_FAILURE(Open_Threshold_Save(dir_.dir(), s, &v));
    if (IsSkipped()) return;
    // The pixels are as wide as the voxels: the rows and columns are the
    // series' own; the slices' slab is cut into cubes.
    ASSERT_EQ(v.res[0], s.size[0]);
    ASSERT_EQ(v.res[1], s.size[1]);
    const double inc = s.spacing[0], dz = s.spacing[2];
    const bool cubic = std::fabs(dz - inc) < 0.01 && s.first == 0.0;
    // From half a slice below the first slice's centre to half a slice
    // above the last one's.
    const double bottom = s.Place(0) - dz / 2;
    const double top = s.Place(s.size[2] - 1) + dz / 2;
    ASSERT_EQ(v.res[2], int(std::ceil((top - bottom) / inc - 1e-3)));
    const std::size_t plane = std::size_t(v.res[0]) * v.res[1];
    long long wrong = 0, outside = 0, mislabelled = 0;
    double worst = 0.0;
    std::vector<long long> labelled(v.res[2], 0);
    for (int z = 0; z < v.res[2]; ++z) {
      // The layer's centre along the slices.
      const double at = bottom + (z + 0.5) * inc;
      for (int y = 0; y < v.res[1]; ++y)
        for (int x = 0; x < v.res[0]; ++x) {
          const std::size_t i = z * plane + std::size_t(y) * v.res[0] + x;
          const float grey = v.grey[i];
          double spread = 0.0;
          const double want = cubic ? double(s.At(x, y, z)) : Sampled(s, x, y, at, &spread);
          // Float sums of patient positions place a sample within a few
          // millionths of a pixel; a copy is exact.
          const double slack = cubic ? 0.0 : 1e-4 * (spread + std::fabs(want)) + 1e-3;
          const double miss = std::max(0.0, std::fabs(grey - want) - slack);
          worst = std::max(worst, miss);
          if (miss > 0.0 && ++wrong <= 3)
            ADD_FAILURE() << "voxel (" << x << ", " << y << ", " << z << "): " << grey << " for " << want;
          const std::uint8_t tag = v.labels[i];
          outside += (tag & CUDA_TAG_OUTSIDE) != 0;
          mislabelled += ((tag & CUDA_TAG_THRESHOLD) != 0) != (grey >= float(s.level));
          labelled[z] += (tag & CUDA_TAG_THRESHOLD) != 0;
        }
    }
    EXPECT_EQ(wrong, 0) << "worst difference " << worst;
    // The frames left out are said, once; a series of one image a place
    // says nothing of the kind.
    const std::string left = std::to_string(s.left) + " of the " + std::to_string(s.files) +
                             " frames share a place with a frame before them";
    const auto says = [&](const std::string& text) { return text.find("frames share a place") != std::string::npos; };
    EXPECT_EQ(std::count_if(v.said.begin(), v.said.end(), says), s.left != 0 ? 1 : 0);
    if (s.left != 0) {
      EXPECT_TRUE(std::any_of(v.said.begin(), v.said.end(),
                              [&](const std::string& text) { return text.find(left) != std::string::npos; }))
          << left;
    }
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(mislabelled, 0);
    if (s.size[2] == 1) {
      // Every layer is the slice: as many voxels at or above 400 HU as the
      // slice has pixels there.
      for (int z = 0; z < v.res[2]; ++z) EXPECT_EQ(labelled[z], s.at_or_above) << "layer " << z;
    }
    if (cubic) {
      long long all = 0;
      for (long long n : labelled) all += n;
      EXPECT_EQ(all, s.at_or_above);
    }
  }
}

}  // namespace
