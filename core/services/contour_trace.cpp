/*
 * Turns a grid of labels, read through a callback, into contour points and closed loops for each
 * label. Marching squares marks nodes and emits directed segments between them; on coarse grids
 * the nodes are then moved towards the real edge. Opposite segments cancel, the rest are linked at
 * their start nodes, and the points are numbered in node order. With CONTOUR_EXACT the links are
 * followed into loops of point indices. The stages share the node and segment arrays and depend on
 * this order.
 */
#include "core/services/contour_trace.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <unordered_map>

namespace {

// A label of 0 means the node carries no point. `x` and `y` can be moved by Refine, `point` is the
// index in the label's own point list, and `taken` marks the links a walk has used.
struct Node {
  std::uint8_t label = 0;
  std::int32_t x = 0, y = 0;
  std::uint32_t point = 0;
  std::uint32_t links[2] = {0, 0};  // 1-based segment numbers, 0 none
  std::uint8_t taken[2] = {0, 0};
};

// `from` and `to` are node indices, not coordinates, so moving a node moves the segments that meet
// there. A byte is enough for the label, as label_nb is at most 256.
struct Segment {
  std::uint8_t label;  // 0 once removed or consumed
  std::size_t from, to;
};

// The walked grid: node columns from x0 in steps of sx, rows likewise.
struct Grid {
  int x0, y0, sx, sy;
  std::size_t columns, rows;
  // The position must lie on the grid. With x0 = y0 = -2, steps of 2 and 5 columns, (2, 0) gives 2
  // + 5 * 1 = 7.
  std::size_t Index(int x, int y) const {
    return std::size_t((x - x0) / sx) + columns * std::size_t((y - y0) / sy);
  }
};

// Cells whose lower corner runs from `start` in steps of `step` while below `limit`.
std::size_t Cell_Count(int start, int step, int limit) {
  if (limit <= start) return 0;
  // Rounds up: start 0, step 3, limit 7 gives 9 / 3 = 3 cells, at 0, 3 and 6.
  return std::size_t((long long)(limit - start + step - 1) / step);
}

// Segment and start corner of each inside mask (-1: none).
struct Case {
  int from, to, start;
};
// Corners are 0 lower left, 1 lower right, 2 upper left, 3 upper right, and bit j of the index
// stands for corner j. Mask 7 leaves out the upper right and gives the diagonal from corner 2 to
// corner 1. Single corners and the diagonal pairs 6 and 9 mark a point without a segment.
constexpr Case Cases[16] = {
    {-1, -1, -1}, {-1, -1, 0}, {-1, -1, 1}, {0, 1, 0}, {-1, -1, 2}, {2, 0, 2}, {-1, -1, 1}, {2, 1, 2},
    {-1, -1, 3},  {-1, -1, 0}, {1, 3, 1},   {0, 3, 0}, {3, 2, 3},   {3, 0, 3}, {1, 2, 1},   {-1, -1, -1},
};

int Sign(int v) { return (v > 0) - (v < 0); }

// Walks a node towards the boundary of its label (coarse grids only).
void Refine(Node& n, const Contour_Input& in) {
  const int c = n.label;
  const int sx = in.step_x, sy = in.step_y;
  // Neighbours of a node at the edge lie outside the image, so the callback must answer for such
  // positions too.
  auto is_c = [&](int x, int y) { return in.label(in.context, x, y) == c; };
  // Bits for the neighbours one step away that share the label: 1 for +y, 2 for -x, 4 for +x, 8
  // for -y.
  int mask = 0;
  if (is_c(n.x, n.y + sy)) mask |= 1;
  if (is_c(n.x - sx, n.y)) mask |= 2;
  if (is_c(n.x + sx, n.y)) mask |= 4;
  if (is_c(n.x, n.y - sy)) mask |= 8;
  // One short of the next node, which is known to be different: a step of 4 moves at most 3.
  const int bx = sx - 1, by = sy - 1;
  int dx = 0, dy = 0;
  // Moves away from the neighbours that share the label: with only +y inside, towards -y. The
  // masks 0, 6, 9 and 15 show no clear side, and the node stays.
  switch (mask) {
    case 1: case 7: dy = -by; break;
    case 2: case 11: dx = bx; break;
    case 3: dx = bx; dy = -by; break;
    case 4: case 13: dx = -bx; break;
    case 5: dx = -bx; dy = -by; break;
    case 8: case 14: dy = by; break;
    case 10: dx = bx; dy = by; break;
    case 12: dx = -bx; dy = by; break;
    default: return;
  }
  const int tx = n.x + dx, ty = n.y + dy;
  const int steps = std::max(std::abs(dx), std::abs(dy));
  int x = n.x, y = n.y;
  // Tries the diagonal, then x alone, then y alone, and enters only positions of the label. A
  // blocked point waits where it is until the steps run out, so it may end short of the target.
  for (int s = 0; s < steps; ++s) {
    if (x == tx && y == ty) break;
    const int mx = x + Sign(tx - x), my = y + Sign(ty - y);
    if (is_c(mx, my)) {
      x = mx;
      y = my;
    } else if (mx != x && is_c(mx, y)) {
      x = mx;
    } else if (my != y && is_c(x, my)) {
      y = my;
    }
  }
  n.x = x;
  n.y = y;
}

}  // namespace

// Bad_Input leaves `out` as it was; the other failures can leave it partly filled, so its content
// counts only with Done.
Contour_Status Contour_Trace(const Contour_Input& in, std::vector<Contour_Label>& out) {
  if (in.label == nullptr || in.width <= 0 || in.height <= 0 || in.step_x < 1 || in.step_y < 1 || in.label_nb < 0 ||
      in.label_nb > 256)
    return Contour_Status::Bad_Input;
  out.clear();
  try {
    out.resize(std::size_t(in.label_nb));
  } catch (const std::bad_alloc&) {
    return Contour_Status::No_Memory;
  }
  const int sx = in.step_x, sy = in.step_y;
  const bool border = (in.flags & CONTOUR_BORDER) != 0;
  // With a border the walk starts one step outside, so regions touching the edge close. Width 4
  // and step 1 give five cells from -1 to 3 with it, and three from 0 to 2 without.
  const int x0 = border ? -sx : 0, y0 = border ? -sy : 0;
  const int x_limit = border ? in.width : in.width - sx;
  const int y_limit = border ? in.height : in.height - sy;
  const std::size_t cells_x = Cell_Count(x0, sx, x_limit), cells_y = Cell_Count(y0, sy, y_limit);
  const Grid grid{x0, y0, sx, sy, cells_x + 1, cells_y + 1};

  std::vector<Node> nodes;
  std::vector<Segment> segments;
  try {
    // Written as a division so that the product cannot overflow before it is compared.
    if (grid.columns > (std::size_t(1) << 40) / grid.rows) return Contour_Status::No_Memory;
    nodes.resize(grid.columns * grid.rows);
  } catch (const std::bad_alloc&) {
    return Contour_Status::No_Memory;
  }

  // Marching squares: segments join inside corners with the outside on
  // their left (x right, y up), so a region's segments all turn one way.
  try {
    for (std::size_t cy = 0; cy < cells_y; ++cy) {
      const int y = y0 + int(cy) * sy;
      for (std::size_t cx = 0; cx < cells_x; ++cx) {
        const int x = x0 + int(cx) * sx;
        const int cxs[4] = {x, x + sx, x, x + sx};
        const int cys[4] = {y, y, y + sy, y + sy};
        int labels[4];
        for (int i = 0; i < 4; ++i) labels[i] = in.label(in.context, cxs[i], cys[i]);
        for (int i = 0; i < 4; ++i) {
          const int a = labels[i];
          // Label 0 and negative values get no contour of their own, nor do labels from label_nb
          // up.
          if (a <= 0 || a >= in.label_nb) continue;
          bool seen = false;
          for (int k = 0; k < i; ++k)
            if (labels[k] == a) seen = true;
          if (seen) continue;
          int mask = 0;
          // Without a mode flag each non-negative corner counts as inside. For a = 2 and corners
          // 2, 2, 1, 3, CONTOUR_EXACT gives mask 3, CONTOUR_LESS 7 and CONTOUR_GREATER 11.
          for (int j = 0; j < 4; ++j) {
            const int e = labels[j];
            bool inside = j == i;
            if (!inside && e >= 0) {
              inside = true;
              if ((in.flags & CONTOUR_EXACT) != 0 && e != a) inside = false;
              if ((in.flags & CONTOUR_LESS) != 0 && e > a) inside = false;
              if ((in.flags & CONTOUR_GREATER) != 0 && e < a) inside = false;
            }
            if (inside) mask |= 1 << j;
          }
          const Case& k = Cases[mask];
          if (k.start < 0) continue;
          if (k.from >= 0)
            segments.push_back(Segment{std::uint8_t(a), grid.Index(cxs[k.from], cys[k.from]),
                                       grid.Index(cxs[k.to], cys[k.to])});
          // Several cells can write the same node. With CONTOUR_EXACT the start corner carries
          // `a`, so they agree; in the other modes a later cell may replace the label.
          Node& n = nodes[grid.Index(cxs[k.start], cys[k.start])];
          n.label = std::uint8_t(a);
          n.x = cxs[k.start];
          n.y = cys[k.start];
        }
      }
    }
  } catch (const std::bad_alloc&) {
    return Contour_Status::No_Memory;
  }

  // Has to come before the points are copied out. With steps of 1 there is nothing between the
  // nodes to move over.
  if (sx > 1 || sy > 1)
    for (Node& n : nodes)
      if (n.label != 0) Refine(n, in);

  // Linking, then opposite pairs cancel (one-pixel-wide parts).
  std::unordered_multimap<std::uint64_t, std::size_t> by_ends;
  auto key = [](std::size_t a, std::size_t b) { return (std::uint64_t(a) << 32) ^ std::uint64_t(b); };
  for (std::size_t s = 0; s < segments.size(); ++s) by_ends.emplace(key(segments[s].from, segments[s].to), s);
  for (std::size_t s = 0; s < segments.size(); ++s) {
    if (segments[s].label == 0) continue;
    auto range = by_ends.equal_range(key(segments[s].to, segments[s].from));
    for (auto it = range.first; it != range.second; ++it) {
      Segment& o = segments[it->second];
      // The ends are compared again because two pairs of large node numbers could share a key; the
      // label test skips partners already cancelled, so segments go in pairs.
      if (o.label != 0 && o.from == segments[s].to && o.to == segments[s].from) {
        o.label = 0;
        segments[s].label = 0;
        break;
      }
    }
  }
  // Each node links the (remaining) segments that start at it.
  for (std::size_t s = 0; s < segments.size(); ++s) {
    if (segments[s].label == 0) continue;
    Node& n = nodes[segments[s].from];
    if (n.links[0] == 0)
      n.links[0] = std::uint32_t(s + 1);
    else
      n.links[1] = std::uint32_t(s + 1);
  }

  // Points of the labels being rebuilt, in node order.
  auto rebuilding = [&](int label) {
    return label > 0 && label < in.label_nb && (in.rebuild == nullptr || in.rebuild[label] != 0);
  };
  for (int label = 1; label < in.label_nb; ++label) out[std::size_t(label)].rebuilt = rebuilding(label);
  try {
    for (Node& n : nodes) {
      if (n.label == 0 || !rebuilding(n.label)) continue;
      auto& points = out[n.label].points;
      // The loops below store this index, so numbering has to be finished before they are built.
      n.point = std::uint32_t(points.size());
      points.push_back(Contour_Point{float(n.x), float(n.y)});
    }
  } catch (const std::bad_alloc&) {
    return Contour_Status::No_Memory;
  }

  // The other modes deliver points only.
  if ((in.flags & CONTOUR_EXACT) == 0) return Contour_Status::Done;

  // Loops: from the first segment left, follow the links until the walk
  // returns to its start.
  std::vector<std::uint8_t> consumed(segments.size(), 0);
  for (std::size_t start = 0; start < segments.size(); ++start) {
    if (segments[start].label == 0 || consumed[start] != 0) continue;
    std::vector<std::size_t> walk{start};
    consumed[start] = 1;
    std::size_t current = start;
    for (;;) {
      // Goes on from the end node by the first link not yet used. A node where two loops touch has
      // two links, one for each pass.
      Node& n = nodes[segments[current].to];
      int pick = -1;
      for (int l = 0; l < 2 && pick < 0; ++l)
        if (n.links[l] != 0 && n.taken[l] == 0 && consumed[n.links[l] - 1] == 0) pick = l;
      if (pick < 0) {
        bool closes = false;
        for (int l = 0; l < 2; ++l)
          if (n.links[l] == start + 1) closes = true;
        // Running out of links is right only at the node where the first segment begins; anywhere
        // else the contour is open.
        if (!closes) return Contour_Status::Open_Loop;
        break;
      }
      n.taken[pick] = 1;
      current = n.links[pick] - 1;
      consumed[current] = 1;
      walk.push_back(current);
    }
    nodes[segments[start].from].taken[nodes[segments[start].from].links[0] == start + 1 ? 0 : 1] = 1;
    const int label = segments[start].label;
    // Loops of labels not being rebuilt are still walked, which uses up their segments and finds
    // open ones, but their nodes got no point index to store.
    if (!rebuilding(label)) continue;
    std::vector<std::uint32_t> loop;
    loop.reserve(walk.size());
    loop.push_back(nodes[segments[start].from].point);
    // The last segment ends at the starting point, which is already in the loop, so four segments
    // give four points.
    for (std::size_t i = 0; i + 1 < walk.size(); ++i) loop.push_back(nodes[segments[walk[i]].to].point);
    out[std::size_t(label)].loops.push_back(std::move(loop));
  }
  return Contour_Status::Done;
}
