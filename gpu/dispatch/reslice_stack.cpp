// The frames' places along the reslice's slice axis, and the table the
// kernels read them from.
#include "gpu/dispatch/reslice_stack.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "core/model/frame_2d.h"

namespace {

// Within this share of a slice step a frame lies where the matrix puts it:
// far below what a float position of the slices can tell apart from it,
// and far below anything a sample could show.
constexpr double kSame = 1e-3;

double Slice_Index(const Matrix_4x4& m, const Point_4D& p) {
  return double(p.x) * m[0][2] + double(p.y) * m[1][2] + double(p.z) * m[2][2] + m[3][2];
}

}  // namespace

bool Reslice_Stack_Make(const std::vector<Stack_Frame>& frames, Reslice_Stack* out) {
  const std::size_t n = frames.size();
  out->places.clear();
  out->order.resize(n);
  std::iota(out->order.begin(), out->order.end(), 0u);
  out->read = std::uint32_t(n);
  if (n == 0) return false;
  for (const Stack_Frame& f : frames)
    if (!std::isfinite(f.place)) return false;
  std::vector<std::uint32_t> by_place(n);
  std::iota(by_place.begin(), by_place.end(), 0u);
  std::stable_sort(by_place.begin(), by_place.end(),
                   [&](std::uint32_t a, std::uint32_t b) { return frames[a].place < frames[b].place; });
  // One frame a place: the first loaded of each run of frames that share
  // it. The others (later time points, echoes, a file given again) would
  // each take a layer of their own and push the slices above them up.
  std::vector<std::uint32_t> read, left;
  for (std::size_t i = 0; i < n;) {
    std::size_t end = i + 1;
    while (end < n && frames[by_place[end]].place - frames[by_place[i]].place <= kSame) ++end;
    const auto run = by_place.begin() + std::ptrdiff_t(i);
    const std::uint32_t first = *std::min_element(run, run + std::ptrdiff_t(end - i));
    read.push_back(first);
    for (std::size_t k = i; k < end; ++k)
      if (by_place[k] != first) left.push_back(by_place[k]);
    i = end;
  }
  std::sort(left.begin(), left.end());
  bool even = true;
  for (std::size_t i = 0; i < read.size(); ++i)
    even = even && read[i] == i && std::fabs(frames[i].place - double(i)) <= kSame;
  // A slab that no thickness measures (or none at all) is one step.
  const auto slab = [&](std::uint32_t k) {
    const double t = frames[k].thickness;
    return std::isfinite(t) && t > kSame ? t : 1.0;
  };
  const double low = slab(read.front()), high = slab(read.back());
  even = even && std::fabs(low - 1.0) <= kSame && std::fabs(high - 1.0) <= kSame;
  out->read = std::uint32_t(read.size());
  // Even: the frames read are the first ones loaded, and stay where they are.
  if (even) return false;
  const std::size_t m = read.size();
  out->order = std::move(read);
  out->order.insert(out->order.end(), left.begin(), left.end());
  out->places.resize(m + 2);
  for (std::size_t i = 0; i < m; ++i) out->places[i + 1] = float(frames[out->order[i]].place);
  out->places[0] = float(frames[out->order.front()].place - low);
  out->places[m + 1] = float(frames[out->order[m - 1]].place + high);
  return true;
}

std::vector<Stack_Frame> Reslice_Stack_Measure(const std::vector<Vorlan_2D_Frame*>& frames,
                                               const Matrix_4x4& to_index) {
  std::vector<Stack_Frame> out(frames.size());
  for (std::size_t k = 0; k < frames.size(); ++k) {
    Vorlan_2D_Frame* f = frames[k];
    const double below = Slice_Index(to_index, f->Frm_2_Org(0.5f, 0.5f, -0.5f, 0.0f));
    const double above = Slice_Index(to_index, f->Frm_2_Org(0.5f, 0.5f, 0.5f, 0.0f));
    out[k].place = Slice_Index(to_index, f->Frm_2_Org(0.5f, 0.5f, 0.0f, 0.0f));
    out[k].thickness = std::fabs(above - below);
  }
  return out;
}

std::vector<std::pair<int, int>> Reslice_Stack_Moves(const std::vector<std::uint32_t>& order) {
  std::vector<std::pair<int, int>> moves;
  std::vector<bool> done(order.size(), false);
  for (std::size_t start = 0; start < order.size(); ++start) {
    if (done[start] || order[start] == start) continue;
    // start's slice to the scratch, then along the cycle, the scratch last.
    moves.emplace_back(-1, int(start));
    std::size_t at = start;
    for (;;) {
      done[at] = true;
      const std::size_t from = order[at];
      if (from >= order.size() || (done[from] && from != start)) return {};  // no permutation
      if (from == start) {
        moves.emplace_back(int(at), -1);
        break;
      }
      moves.emplace_back(int(at), int(from));
      at = from;
    }
  }
  return moves;
}
