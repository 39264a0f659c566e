// A small lossless JPEG encoder (ITU-T T.81 process 14) for test fixtures:
// predictors 1-7, point transform, restart intervals, one to four
// interleaved components at full size, one Huffman table built from the
// image's own difference statistics. Tests only.
#pragma once

#include <algorithm>
#include <cstdint>
#include <queue>
#include <vector>

namespace testkit {

struct Ljpeg_Params {
  int precision = 16;
  int predictor = 1;
  int point_transform = 0;
  int restart = 0;        // MCUs per interval, 0 for none
  int components = 1;
  bool pvrg_cat16 = false;  // write 16 extra bits after category 16, as one faulty encoder does
};

namespace ljpeg_detail {

class Bit_Out {
 public:
  explicit Bit_Out(std::vector<uint8_t>& out) : out_(out) {}
  void Put(uint32_t value, int n) {
    for (int i = n - 1; i >= 0; --i) {
      acc_ = static_cast<uint8_t>((acc_ << 1) | ((value >> i) & 1));
      if (++count_ == 8) Emit();
    }
  }
  void Flush() {
    while (count_ != 0) Put(1, 1);
  }

 private:
  void Emit() {
    out_.push_back(acc_);
    if (acc_ == 0xFF) out_.push_back(0x00);
    acc_ = 0;
    count_ = 0;
  }
  std::vector<uint8_t>& out_;
  uint8_t acc_ = 0;
  int count_ = 0;
};

inline int Category(int32_t d) {
  uint32_t a = static_cast<uint32_t>(d < 0 ? -d : d);
  int c = 0;
  while (a) {
    ++c;
    a >>= 1;
  }
  return c;
}

// Code lengths for 17 categories from their counts (Huffman, with one
// reserved symbol so that no code is all ones); flat 5-bit codes when a
// length would pass 16.
inline std::vector<int> Code_Lengths(const std::vector<uint64_t>& freq) {
  const int n = static_cast<int>(freq.size());
  std::vector<int> len(n + 1, 0);
  struct Node {
    uint64_t f;
    int id;
  };
  auto cmp = [](const Node& a, const Node& b) { return a.f > b.f; };
  std::priority_queue<Node, std::vector<Node>, decltype(cmp)> q(cmp);
  std::vector<int> parent(2 * (n + 1), -1);
  int next = n + 1;
  for (int i = 0; i < n; ++i)
    if (freq[i]) q.push({freq[i], i});
  q.push({0, n});  // reserved
  if (q.size() == 1) q.push({0, n});
  while (q.size() > 1) {
    Node a = q.top();
    q.pop();
    Node b = q.top();
    q.pop();
    parent[a.id] = next;
    parent[b.id] = next;
    q.push({a.f + b.f, next++});
  }
  bool too_long = false;
  for (int i = 0; i <= n; ++i) {
    if (parent[i] < 0) continue;
    int d = 0;
    for (int p = i; parent[p] >= 0; p = parent[p]) ++d;
    len[i] = d;
    if (d > 16) too_long = true;
  }
  len.resize(n);
  if (too_long)
    for (int i = 0; i < n; ++i) len[i] = 5;
  return len;
}

}  // namespace ljpeg_detail

// `samples`: width × height × components values, components interleaved.
inline std::vector<uint8_t> Ljpeg_Encode(const std::vector<uint16_t>& samples, int width, int height,
                                         const Ljpeg_Params& p) {
  using namespace ljpeg_detail;
  const int nc = p.components;
  const uint32_t mask = (1u << p.precision) - 1;
  // Differences first (they give the table), in coding order.
  std::vector<int32_t> diffs;
  diffs.reserve(samples.size());
  std::vector<int> restart_before;  // index in diffs where an interval starts
  const int mcus = width * height;
  auto at = [&](int x, int y, int k) -> int32_t {
    return static_cast<int32_t>((samples[(static_cast<std::size_t>(y) * width + x) * nc + k] & mask) >>
                                p.point_transform);
  };
  // The first sample of the scan and of each restart interval is predicted
  // by 2^(P-Pt-1), the rest of its line from the left (an interval may
  // start inside a line), the first sample of every later line from above.
  int interval_row0 = 0, interval_m0 = 0;
  for (int m = 0; m < mcus; ++m) {
    const int x = m % width, y = m / width;
    if (p.restart && m % p.restart == 0) {
      restart_before.push_back(static_cast<int>(diffs.size()));
      interval_row0 = y;
      interval_m0 = m;
    }
    for (int k = 0; k < nc; ++k) {
      int32_t px;
      const bool top = (y == interval_row0);
      if (m == interval_m0) {
        px = 1 << (p.precision - p.point_transform - 1);
      } else if (top) {
        px = at(x - 1, y, k);
      } else if (x == 0) {
        px = at(x, y - 1, k);
      } else {
        const int32_t ra = at(x - 1, y, k), rb = at(x, y - 1, k), rc = at(x - 1, y - 1, k);
        switch (p.predictor) {
          case 1: px = ra; break;
          case 2: px = rb; break;
          case 3: px = rc; break;
          case 4: px = ra + rb - rc; break;
          case 5: px = ra + ((rb - rc) >> 1); break;
          case 6: px = rb + ((ra - rc) >> 1); break;
          default: px = (ra + rb) >> 1; break;
        }
      }
      int32_t d = (at(x, y, k) - px) & 0xFFFF;
      if (d >= 0x8000 && d != 0x8000) d -= 0x10000;
      diffs.push_back(d);
    }
  }
  std::vector<uint64_t> freq(17, 0);
  for (int32_t d : diffs) freq[d == 0x8000 ? 16 : Category(d)]++;
  const std::vector<int> len = Code_Lengths(freq);
  // Canonical codes (T.81 C.2): by length, then by category.
  std::vector<int> order;
  for (int s = 0; s < 17; ++s)
    if (len[s]) order.push_back(s);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return len[a] < len[b]; });
  std::vector<uint32_t> code(17, 0);
  uint8_t bits[17] = {};
  {
    uint32_t c = 0;
    int l = order.empty() ? 0 : len[order[0]];
    for (int s : order) {
      while (l < len[s]) {
        c <<= 1;
        ++l;
      }
      code[s] = c++;
      bits[len[s]]++;
    }
  }
  std::vector<uint8_t> out = {0xFF, 0xD8};
  auto u16 = [&](int v) {
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
  };
  // SOF3
  out.push_back(0xFF);
  out.push_back(0xC3);
  u16(8 + 3 * nc);
  out.push_back(static_cast<uint8_t>(p.precision));
  u16(height);
  u16(width);
  out.push_back(static_cast<uint8_t>(nc));
  for (int k = 0; k < nc; ++k) {
    out.push_back(static_cast<uint8_t>(k + 1));
    out.push_back(0x11);
    out.push_back(0);
  }
  // DHT
  out.push_back(0xFF);
  out.push_back(0xC4);
  u16(2 + 17 + static_cast<int>(order.size()));
  out.push_back(0x00);
  for (int l = 1; l <= 16; ++l) out.push_back(bits[l]);
  for (int s : order) out.push_back(static_cast<uint8_t>(s));
  if (p.restart) {
    out.push_back(0xFF);
    out.push_back(0xDD);
    u16(4);
    u16(p.restart);
  }
  // SOS
  out.push_back(0xFF);
  out.push_back(0xDA);
  u16(6 + 2 * nc);
  out.push_back(static_cast<uint8_t>(nc));
  for (int k = 0; k < nc; ++k) {
    out.push_back(static_cast<uint8_t>(k + 1));
    out.push_back(0x00);
  }
  out.push_back(static_cast<uint8_t>(p.predictor));
  out.push_back(0);
  out.push_back(static_cast<uint8_t>(p.point_transform));
  {
    Bit_Out w(out);
    std::size_t next_restart = 1;
    int rst = 0;
    for (std::size_t i = 0; i < diffs.size(); ++i) {
      if (next_restart < restart_before.size() && static_cast<int>(i) == restart_before[next_restart]) {
        w.Flush();
        out.push_back(0xFF);
        out.push_back(static_cast<uint8_t>(0xD0 + (rst++ & 7)));
        ++next_restart;
      }
      const int32_t d = diffs[i];
      const int cat = d == 0x8000 ? 16 : Category(d);
      w.Put(code[cat], len[cat]);
      if (cat == 16) {
        if (p.pvrg_cat16) w.Put(0x8000, 16);
        continue;
      }
      if (cat) w.Put(static_cast<uint32_t>(d >= 0 ? d : d + (1 << cat) - 1), cat);
    }
    w.Flush();
  }
  out.push_back(0xFF);
  out.push_back(0xD9);
  return out;
}

// `stream` with the second half of the coded data of restart interval `k`
// (k >= 1: the data between RST k-1 and RST k) removed, so that the
// interval runs into its closing marker early. Empty when there is no such
// interval.
inline std::vector<uint8_t> Ljpeg_Cut_Interval(std::vector<uint8_t> stream, int k) {
  std::vector<std::size_t> rst;
  for (std::size_t i = 0; i + 1 < stream.size(); ++i)
    if (stream[i] == 0xFF && stream[i + 1] >= 0xD0 && stream[i + 1] <= 0xD7) rst.push_back(i);
  if (k < 1 || static_cast<std::size_t>(k) >= rst.size()) return {};
  const std::size_t from = rst[k - 1] + 2, to = rst[k];
  std::size_t cut = from + (to - from) / 2;
  if (cut > from && stream[cut - 1] == 0xFF) --cut;  // not between a stuffed 0xFF and its 0x00
  stream.erase(stream.begin() + static_cast<std::ptrdiff_t>(cut), stream.begin() + static_cast<std::ptrdiff_t>(to));
  return stream;
}

}  // namespace testkit
