// Median cut (Heckbert's colour quantisation): the picture's colours, five
// bits a channel, sit in one box; the box holding the most pixels is cut
// across its longest side where half of its pixels lie on each side, until
// there are 256 boxes or none can be cut. Each box's colour is the mean of
// the pixels in it.
#include <algorithm>
#include <cstring>
#include <vector>

#include "plugins/tools/tool_gpu_volume/export/picture_export.h"

namespace picture_export {

namespace {

constexpr int Side = 32;  // five bits a channel
constexpr int Bins = Side * Side * Side;

int Bin(int r, int g, int b) { return (r * Side + g) * Side + b; }

struct Box {
  int lo[3], hi[3];  // inclusive, in bins
  std::uint64_t pixels = 0;
};

struct Histogram {
  std::vector<std::uint32_t> count = std::vector<std::uint32_t>(Bins, 0);
  std::vector<std::uint64_t> sum = std::vector<std::uint64_t>(std::size_t(Bins) * 3, 0);

  std::uint32_t At(const int c[3]) const { return count[std::size_t(Bin(c[0], c[1], c[2]))]; }

  // Shrinks the box to its occupied bins and counts its pixels.
  void Fit(Box& box) const {
    int lo[3] = {Side, Side, Side}, hi[3] = {-1, -1, -1};
    box.pixels = 0;
    int c[3];
    for (c[0] = box.lo[0]; c[0] <= box.hi[0]; ++c[0])
      for (c[1] = box.lo[1]; c[1] <= box.hi[1]; ++c[1])
        for (c[2] = box.lo[2]; c[2] <= box.hi[2]; ++c[2]) {
          const std::uint32_t n = At(c);
          if (n == 0) continue;
          box.pixels += n;
          for (int k = 0; k < 3; ++k) lo[k] = std::min(lo[k], c[k]), hi[k] = std::max(hi[k], c[k]);
        }
    if (box.pixels == 0) return;
    std::memcpy(box.lo, lo, sizeof lo);
    std::memcpy(box.hi, hi, sizeof hi);
  }

  // The pixels of the box in slice `at` across `axis`.
  std::uint64_t Slice(const Box& box, int axis, int at) const {
    std::uint64_t n = 0;
    int lo[3], hi[3];
    std::memcpy(lo, box.lo, sizeof lo);
    std::memcpy(hi, box.hi, sizeof hi);
    lo[axis] = hi[axis] = at;
    int c[3];
    for (c[0] = lo[0]; c[0] <= hi[0]; ++c[0])
      for (c[1] = lo[1]; c[1] <= hi[1]; ++c[1])
        for (c[2] = lo[2]; c[2] <= hi[2]; ++c[2]) n += At(c);
    return n;
  }
};

int Longest(const Box& b) {
  int axis = 0;
  for (int k = 1; k < 3; ++k)
    if (b.hi[k] - b.lo[k] > b.hi[axis] - b.lo[axis]) axis = k;
  return axis;
}

}  // namespace

void Median_Cut(const std::uint32_t* pixels, std::size_t n, Palette* palette, std::uint8_t* indexes) {
  Histogram h;
  std::vector<int> bin_of(n);
  for (std::size_t i = 0; i < n; ++i) {
    const int r = int((pixels[i] >> 16) & 0xFF), g = int((pixels[i] >> 8) & 0xFF), b = int(pixels[i] & 0xFF);
    const int bin = Bin(r >> 3, g >> 3, b >> 3);
    bin_of[i] = bin;
    ++h.count[std::size_t(bin)];
    h.sum[std::size_t(bin) * 3] += std::uint64_t(r);
    h.sum[std::size_t(bin) * 3 + 1] += std::uint64_t(g);
    h.sum[std::size_t(bin) * 3 + 2] += std::uint64_t(b);
  }
  std::vector<Box> boxes(1);
  boxes[0] = Box{{0, 0, 0}, {Side - 1, Side - 1, Side - 1}, 0};
  h.Fit(boxes[0]);
  if (boxes[0].pixels == 0) boxes.clear();
  while (boxes.size() < 256) {
    int pick = -1;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
      const Box& b = boxes[i];
      const bool cuttable = b.hi[0] > b.lo[0] || b.hi[1] > b.lo[1] || b.hi[2] > b.lo[2];
      if (cuttable && (pick < 0 || b.pixels > boxes[std::size_t(pick)].pixels)) pick = int(i);
    }
    if (pick < 0) break;
    Box low = boxes[std::size_t(pick)];
    const int axis = Longest(low);
    // The last slice that keeps the low part at no more than half, but at
    // least one slice on each side.
    std::uint64_t seen = 0;
    int cut = low.lo[axis];
    for (int at = low.lo[axis]; at < low.hi[axis]; ++at) {
      seen += h.Slice(low, axis, at);
      cut = at;
      if (2 * seen >= low.pixels) break;
    }
    Box high = low;
    low.hi[axis] = cut;
    high.lo[axis] = cut + 1;
    h.Fit(low);
    h.Fit(high);
    boxes[std::size_t(pick)] = low;
    boxes.push_back(high);
  }
  std::vector<std::uint8_t> index_of(Bins, 0);
  palette->count = int(boxes.size());
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    const Box& b = boxes[i];
    std::uint64_t s[3] = {0, 0, 0};
    int c[3];
    for (c[0] = b.lo[0]; c[0] <= b.hi[0]; ++c[0])
      for (c[1] = b.lo[1]; c[1] <= b.hi[1]; ++c[1])
        for (c[2] = b.lo[2]; c[2] <= b.hi[2]; ++c[2]) {
          const std::size_t bin = std::size_t(Bin(c[0], c[1], c[2]));
          if (h.count[bin] == 0) continue;
          index_of[bin] = std::uint8_t(i);
          for (int k = 0; k < 3; ++k) s[k] += h.sum[bin * 3 + std::size_t(k)];
        }
    for (int k = 0; k < 3; ++k) palette->rgb[i][k] = std::uint8_t(b.pixels != 0 ? s[k] / b.pixels : 0);
  }
  for (std::size_t i = 0; i < n; ++i) indexes[i] = index_of[std::size_t(bin_of[i])];
}

}  // namespace picture_export
