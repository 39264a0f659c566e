// The headset's clip and outline overlays as numbers: which stretches of
// the GPU volume's edges stay blue around the region of interest, the
// region's green box, and the group outline through the slices.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "vr/modes/sculpt/sculpt_overlay.h"

namespace {

using sculpt_overlay::Line_Kind;
using sculpt_overlay::Line_Set;
using sculpt_overlay::Overlay_Point;

constexpr std::uint32_t Overlay_Blue = 0xFF0000, Overlay_Green = 0x00FF00;

// A unit step of a line: its lower corner and the axis it runs along.
using Overlay_Step = std::array<int, 4>;

// Every segment of the sets of `colour`, cut into unit steps, counted.
std::map<Overlay_Step, int> Overlay_Steps(const std::vector<Line_Set>& sets, std::uint32_t colour) {
  std::map<Overlay_Step, int> steps;
  const auto add = [&steps](const Overlay_Point& a, const Overlay_Point& b) {
    const int p[3] = {int(a.x), int(a.y), int(a.z)}, q[3] = {int(b.x), int(b.y), int(b.z)};
    int axis = -1;
    for (int i = 0; i < 3; ++i)
      if (p[i] != q[i]) {
        ASSERT_EQ(axis, -1) << "a segment along one axis only";
        axis = i;
      }
    ASSERT_NE(axis, -1) << "an empty segment";
    const int lo = std::min(p[axis], q[axis]), hi = std::max(p[axis], q[axis]);
    for (int v = lo; v < hi; ++v) {
      Overlay_Step s{p[0], p[1], p[2], axis};
      s[std::size_t(axis)] = v;
      ++steps[s];
    }
  };
  for (const Line_Set& set : sets) {
    if (set.colour != colour) continue;
    const std::size_t n = set.points.size();
    if (set.kind == Line_Kind::Pairs) {
      EXPECT_EQ(n % 2, 0u);
      for (std::size_t i = 0; i + 1 < n; i += 2) add(set.points[i], set.points[i + 1]);
    } else {
      for (std::size_t i = 0; i + 1 < n; ++i) add(set.points[i], set.points[i + 1]);
      if (set.kind == Line_Kind::Loop && n > 2) add(set.points[n - 1], set.points[0]);
    }
  }
  return steps;
}

// The unit steps of the twelve edges of the box [lo, hi].
std::set<Overlay_Step> Overlay_Box_Edges(const int lo[3], const int hi[3]) {
  std::set<Overlay_Step> edges;
  for (int axis = 0; axis < 3; ++axis) {
    const int u = axis == 0 ? 1 : 0, w = axis == 2 ? 1 : 2;
    for (int cu : {lo[u], hi[u]})
      for (int cw : {lo[w], hi[w]})
        for (int v = lo[axis]; v < hi[axis]; ++v) {
          Overlay_Step s{};
          s[std::size_t(axis)] = v;
          s[std::size_t(u)] = cu;
          s[std::size_t(w)] = cw;
          s[3] = axis;
          edges.insert(s);
        }
  }
  return edges;
}

std::vector<Line_Set> Overlay_Clip(const std::uint16_t res[3], const std::uint16_t first[3], const std::uint16_t last[3]) {
  return sculpt_overlay::VR_Clip_Line_Sets(res, first, last, Overlay_Blue, Overlay_Green);
}

int Overlay_Count(const std::vector<Line_Set>& sets, std::uint32_t colour, Line_Kind kind) {
  int n = 0;
  for (const Line_Set& s : sets) n += s.colour == colour && s.kind == kind;
  return n;
}

// Whatever the region, a stretch of a volume edge is blue exactly where no
// edge of the region's box lies on it, and the green lines are the
// region's twelve edges.
TEST(Vr_Overlay_Clip, BlueWhereNoRegionEdgeLies) {
  const std::uint16_t res[3] = {4, 3, 5};
  const int zero[3] = {0, 0, 0}, top[3] = {res[0], res[1], res[2]};
  const std::set<Overlay_Step> volume = Overlay_Box_Edges(zero, top);
  int regions = 0;
  std::uint16_t m[3], M[3];
  for (m[0] = 0; m[0] < res[0]; ++m[0])
    for (M[0] = m[0]; M[0] < res[0]; ++M[0])
      for (m[1] = 0; m[1] < res[1]; ++m[1])
        for (M[1] = m[1]; M[1] < res[1]; ++M[1])
          for (m[2] = 0; m[2] < res[2]; ++m[2])
            for (M[2] = m[2]; M[2] < res[2]; ++M[2]) {
              ++regions;
              const int lo[3] = {m[0], m[1], m[2]}, hi[3] = {M[0] + 1, M[1] + 1, M[2] + 1};
              const std::set<Overlay_Step> region = Overlay_Box_Edges(lo, hi);
              const std::vector<Line_Set> sets = Overlay_Clip(res, m, M);
              const std::map<Overlay_Step, int> blue = Overlay_Steps(sets, Overlay_Blue);
              for (const auto& [step, count] : blue) ASSERT_TRUE(volume.count(step)) << "blue off the volume's edges";
              for (const Overlay_Step& step : volume)
                ASSERT_EQ(blue.count(step) != 0, region.count(step) == 0)
                    << "region " << m[0] << ',' << m[1] << ',' << m[2] << " - " << M[0] << ',' << M[1] << ',' << M[2]
                    << " step " << step[0] << ',' << step[1] << ',' << step[2] << " along " << step[3];
              // A stretch left out by a reached face is drawn in pieces once.
              for (const Line_Set& s : sets) {
                if (s.colour != Overlay_Blue || s.kind != Line_Kind::Pairs) continue;
                for (const auto& [step, count] : Overlay_Steps({s}, Overlay_Blue)) ASSERT_EQ(blue.at(step), 1);
              }
              std::set<Overlay_Step> green;
              for (const auto& [step, count] : Overlay_Steps(sets, Overlay_Green)) {
                ASSERT_EQ(count, 1);
                green.insert(step);
              }
              ASSERT_EQ(green, region);
            }
  EXPECT_EQ(regions, 10 * 6 * 15);
}

TEST(Vr_Overlay_Clip, TheThreeRegionCases) {
  const std::uint16_t res[3] = {6, 5, 4};
  const int zero[3] = {0, 0, 0}, top[3] = {6, 5, 4};
  const std::set<Overlay_Step> volume = Overlay_Box_Edges(zero, top);
  {
    SCOPED_TRACE("the whole volume: no blue line, the green box on the volume's boundary");
    const std::uint16_t m[3] = {0, 0, 0}, M[3] = {5, 4, 3};
    const std::vector<Line_Set> sets = Overlay_Clip(res, m, M);
    EXPECT_TRUE(Overlay_Steps(sets, Overlay_Blue).empty());
    ASSERT_EQ(sets.size(), 3u);
    EXPECT_EQ(Overlay_Count(sets, Overlay_Green, Line_Kind::Loop), 2);
    EXPECT_EQ(Overlay_Count(sets, Overlay_Green, Line_Kind::Pairs), 1);
    const std::vector<Overlay_Point> bottom = {{0, 0, 0}, {6, 0, 0}, {6, 5, 0}, {0, 5, 0}};
    EXPECT_EQ(sets[0].points, bottom);
    const std::vector<Overlay_Point> up = {{0, 0, 0}, {0, 0, 4}, {6, 0, 0}, {6, 0, 4},
                                           {6, 5, 0}, {6, 5, 4}, {0, 5, 0}, {0, 5, 4}};
    EXPECT_EQ(sets[2].points, up);
  }
  {
    SCOPED_TRACE("a region reaching only the face x = 0: all twelve edges fully blue");
    const std::uint16_t m[3] = {0, 1, 1}, M[3] = {2, 3, 2};
    const std::vector<Line_Set> sets = Overlay_Clip(res, m, M);
    EXPECT_EQ(Overlay_Count(sets, Overlay_Blue, Line_Kind::Loop), 5);
    EXPECT_EQ(Overlay_Count(sets, Overlay_Blue, Line_Kind::Pairs), 0);
    const std::map<Overlay_Step, int> blue = Overlay_Steps(sets, Overlay_Blue);
    for (const Overlay_Step& step : volume) EXPECT_GE(blue.count(step), 1u);
    // The face x = 0 draws nothing: its loop would be the first set.
    EXPECT_NE(sets[0].points[0].x + sets[0].points[1].x + sets[0].points[2].x, 0.0f);
  }
  {
    SCOPED_TRACE("a region strictly inside: six full loops, each edge twice");
    const std::uint16_t m[3] = {1, 1, 1}, M[3] = {4, 3, 2};
    const std::vector<Line_Set> sets = Overlay_Clip(res, m, M);
    EXPECT_EQ(Overlay_Count(sets, Overlay_Blue, Line_Kind::Loop), 6);
    EXPECT_EQ(Overlay_Count(sets, Overlay_Blue, Line_Kind::Pairs), 0);
    const std::map<Overlay_Step, int> blue = Overlay_Steps(sets, Overlay_Blue);
    ASSERT_EQ(blue.size(), volume.size());
    for (const auto& [step, count] : blue) EXPECT_EQ(count, 2);
    const std::vector<Overlay_Point> x0 = {{0, 0, 0}, {0, 5, 0}, {0, 5, 4}, {0, 0, 4}};
    EXPECT_EQ(sets[0].points, x0);
  }
}

// A stack along z: pixel (x, y) of slice i at offset o lies at
// (x, y, 2i + 2o) (slices two units apart); every slice is `size` but the
// last, which is `last`.
sculpt_overlay::Outline_Slices Overlay_Stack(int count, std::array<int, 2> size, std::array<int, 2> last) {
  sculpt_overlay::Outline_Slices s;
  s.count = count;
  s.size = [count, size, last](int i, int* w, int* h) {
    const std::array<int, 2>& wh = i == count - 1 ? last : size;
    *w = wh[0];
    *h = wh[1];
  };
  s.place = [](int i, float x, float y, float o) { return Overlay_Point{x, y, 2.0f * float(i) + 2.0f * o}; };
  return s;
}

TEST(Vr_Overlay_Outline, OneSliceIsABoxOneSliceDeep) {
  const std::vector<Line_Set> sets = sculpt_overlay::VR_Outside_Line_Sets(Overlay_Stack(1, {28, 14}, {28, 14}), 0x0000FF);
  ASSERT_EQ(sets.size(), 12u);
  for (const Line_Set& s : sets) {
    EXPECT_EQ(s.kind, Line_Kind::Strip);
    EXPECT_EQ(s.colour, 0x0000FFu);
  }
  // Rectangles: the slice half a slice before (z -1) and after (z +1); along
  // x in steps of 2 (15 points), along y in steps of 1 (15 points).
  const float depth[8] = {-1, -1, 1, 1, -1, -1, 1, 1};
  for (int r = 0; r < 8; ++r) {
    SCOPED_TRACE(r);
    const std::vector<Overlay_Point>& p = sets[std::size_t(r)].points;
    ASSERT_EQ(p.size(), 15u);
    for (const Overlay_Point& q : p) EXPECT_EQ(q.z, depth[r]);
    const bool along_x = r < 4;
    const float fixed = (r % 2 == 0) ? 0.0f : (along_x ? 14.0f : 28.0f);
    EXPECT_EQ(along_x ? p.front().y : p.front().x, fixed);
    EXPECT_EQ(along_x ? p.back().x : p.back().y, along_x ? 28.0f : 14.0f);
    EXPECT_EQ(along_x ? p[1].x : p[1].y, along_x ? 2.0f : 1.0f);
  }
  // Long edges through the four corners, from half a slice before to half
  // a slice after the one slice.
  const float corners[4][2] = {{0, 0}, {28, 0}, {0, 14}, {28, 14}};
  for (int c = 0; c < 4; ++c) {
    const std::vector<Overlay_Point> want = {{corners[c][0], corners[c][1], -1},
                                             {corners[c][0], corners[c][1], 0},
                                             {corners[c][0], corners[c][1], 1}};
    EXPECT_EQ(sets[std::size_t(8 + c)].points, want) << c;
  }
}

TEST(Vr_Overlay_Outline, StepsEndExactlyOnTheLastPointAndSlice) {
  // 30 slices (every second one on the long edges, and the last), the first
  // 29 × 5 pixels (steps of 2, the last shortened; steps of 1), the last
  // slice 10 × 40 (steps of 1 and 2), which its own rectangle and corners use.
  const std::vector<Line_Set> sets =
      sculpt_overlay::VR_Outside_Line_Sets(Overlay_Stack(30, {29, 5}, {10, 40}), 0x0000FF);
  ASSERT_EQ(sets.size(), 12u);
  const std::vector<Overlay_Point>& first_x = sets[0].points;
  ASSERT_EQ(first_x.size(), 16u);
  EXPECT_EQ(first_x[14].x, 28.0f);
  EXPECT_EQ(first_x[15].x, 29.0f);
  EXPECT_EQ(sets[2].points.size(), 11u) << "the last slice's own width";
  EXPECT_EQ(sets[2].points.back().z, 59.0f);
  EXPECT_EQ(sets[4].points.size(), 6u);
  EXPECT_EQ(sets[7].points.size(), 21u);
  EXPECT_EQ(sets[7].points.front().x, 10.0f);
  // The corner (w, h): slice 0 half a slice before, slices 0, 2, … 28 and 29,
  // then slice 29 half a slice after; the last two at the last slice's size.
  const std::vector<Overlay_Point>& edge = sets[11].points;
  ASSERT_EQ(edge.size(), 18u);
  EXPECT_EQ(edge.front(), (Overlay_Point{29, 5, -1}));
  EXPECT_EQ(edge[2], (Overlay_Point{29, 5, 4}));
  EXPECT_EQ(edge[15], (Overlay_Point{29, 5, 56}));
  EXPECT_EQ(edge[16], (Overlay_Point{10, 40, 58}));
  EXPECT_EQ(edge[17], (Overlay_Point{10, 40, 59}));
  // No slices: no outline.
  EXPECT_TRUE(sculpt_overlay::VR_Outside_Line_Sets(Overlay_Stack(0, {1, 1}, {1, 1}), 0x0000FF).empty());
}

}  // namespace
