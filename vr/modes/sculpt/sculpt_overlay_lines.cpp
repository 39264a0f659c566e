// The overlays' lines as numbers. The volume box leaves out what the
// region's box covers, so a region on the volume's boundary shows green
// there, not blue under green; each stretch of a volume edge is drawn by
// exactly one face.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "vr/modes/sculpt/sculpt_overlay.h"

namespace sculpt_overlay {

namespace {

// A face of the volume box: the axis it is normal to and its side.
struct Clip_Face {
  int axis;
  bool high;
};

// A volume edge owned by a face: the axis it runs along and its other face.
struct Clip_Edge {
  int along;
  Clip_Face other;
};

// Which edges each face draws in pieces when both of its faces are reached
// (faces x = 0, y = 0, x = R.x, y = R.y; the faces z own none).
struct Clip_Owner {
  Clip_Face face;
  std::vector<Clip_Edge> edges;
};
const Clip_Owner Clip_Owners[4] = {
    {{0, false}, {{1, {2, false}}, {1, {2, true}}, {2, {1, false}}, {2, {1, true}}}},
    {{1, false}, {{0, {2, false}}, {0, {2, true}}, {2, {0, true}}}},
    {{0, true}, {{1, {2, false}}, {1, {2, true}}, {2, {1, true}}}},
    {{1, true}, {{0, {2, false}}, {0, {2, true}}}},
};

const Clip_Face Clip_Face_Order[6] = {{0, false}, {1, false}, {2, false}, {0, true}, {1, true}, {2, true}};

Overlay_Point Clip_At(const float v[3]) { return {v[0], v[1], v[2]}; }

}  // namespace

std::vector<Line_Set> VR_Clip_Line_Sets(const std::uint16_t res[3], const std::uint16_t first[3],
                                        const std::uint16_t last[3], std::uint32_t volume_colour,
                                        std::uint32_t region_colour) {
  float r[3], a[3], b[3];
  bool reached[3][2];
  for (int i = 0; i < 3; ++i) {
    r[i] = float(res[i]);
    a[i] = float(first[i]);
    b[i] = float(int(last[i]) + 1);
    reached[i][0] = first[i] == 0;
    reached[i][1] = int(last[i]) + 1 >= int(res[i]);
  }
  const auto side = [&r](const Clip_Face& f) { return f.high ? r[f.axis] : 0.0f; };
  const auto is_reached = [&reached](const Clip_Face& f) { return reached[f.axis][f.high ? 1 : 0]; };
  std::vector<Line_Set> sets;
  for (const Clip_Face& face : Clip_Face_Order) {
    if (!is_reached(face)) {
      const int u = face.axis == 0 ? 1 : 0, w = face.axis == 2 ? 1 : 2;
      Line_Set loop{Line_Kind::Loop, volume_colour, {}};
      const float corners[4][2] = {{0, 0}, {r[u], 0}, {r[u], r[w]}, {0, r[w]}};
      for (const auto& c : corners) {
        float v[3];
        v[face.axis] = side(face);
        v[u] = c[0];
        v[w] = c[1];
        loop.points.push_back(Clip_At(v));
      }
      sets.push_back(std::move(loop));
      continue;
    }
    const Clip_Owner* owner = nullptr;
    for (const Clip_Owner& o : Clip_Owners)
      if (o.face.axis == face.axis && o.face.high == face.high) owner = &o;
    if (owner == nullptr) continue;  // a reached face z = 0 or z = R.z
    Line_Set pieces{Line_Kind::Pairs, volume_colour, {}};
    for (const Clip_Edge& edge : owner->edges) {
      if (!is_reached(edge.other)) continue;  // the other face's loop has it
      float v[3];
      v[face.axis] = side(face);
      v[edge.other.axis] = side(edge.other);
      const int e = edge.along;
      const auto piece = [&](float from, float to) {
        v[e] = from;
        pieces.points.push_back(Clip_At(v));
        v[e] = to;
        pieces.points.push_back(Clip_At(v));
      };
      if (a[e] > 0.0f) piece(0.0f, a[e]);
      if (b[e] < r[e]) piece(b[e], r[e]);
    }
    if (!pieces.points.empty()) sets.push_back(std::move(pieces));
  }
  for (float z : {a[2], b[2]})
    sets.push_back({Line_Kind::Loop, region_colour, {{a[0], a[1], z}, {b[0], a[1], z}, {b[0], b[1], z}, {a[0], b[1], z}}});
  Line_Set along_z{Line_Kind::Pairs, region_colour, {}};
  for (const auto& c : {std::pair{a[0], a[1]}, std::pair{b[0], a[1]}, std::pair{b[0], b[1]}, std::pair{a[0], b[1]}}) {
    along_z.points.push_back({c.first, c.second, a[2]});
    along_z.points.push_back({c.first, c.second, b[2]});
  }
  sets.push_back(std::move(along_z));
  return sets;
}

namespace {

// 0, s, 2s, … and the end itself (the last step shortened).
std::vector<float> Outline_Stops(int length) {
  const int step = std::max(1, length / 14);
  std::vector<float> stops;
  for (int v = 0; v < length; v += step) stops.push_back(float(v));
  stops.push_back(float(length));
  return stops;
}

}  // namespace

std::vector<Line_Set> VR_Outside_Line_Sets(const Outline_Slices& slices, std::uint32_t colour) {
  std::vector<Line_Set> sets;
  const int n = slices.count;
  if (n <= 0 || !slices.size || !slices.place) return sets;
  const auto size = [&slices](int i) {
    int w = 0, h = 0;
    slices.size(i, &w, &h);
    return std::pair{std::max(0, w), std::max(0, h)};
  };
  const int ends[2] = {0, n - 1};
  const float offsets[2] = {-0.5f, 0.5f};
  // Edges along x (y = 0, then y = h), then along y (x = 0, then x = w).
  for (int along = 0; along < 2; ++along)
    for (int end = 0; end < 2; ++end) {
      const int slice = ends[end];
      const auto [w, h] = size(slice);
      for (int far = 0; far < 2; ++far) {
        Line_Set strip{Line_Kind::Strip, colour, {}};
        const float fixed = float(far == 0 ? 0 : (along == 0 ? h : w));
        for (float v : Outline_Stops(along == 0 ? w : h))
          strip.points.push_back(along == 0 ? slices.place(slice, v, fixed, offsets[end])
                                            : slices.place(slice, fixed, v, offsets[end]));
        sets.push_back(std::move(strip));
      }
    }
  const int step = std::max(1, n / 14);
  const int corners[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  for (const auto& c : corners) {
    const auto corner = [&](int slice, float offset) {
      const auto [w, h] = size(slice);
      return slices.place(slice, float(c[0] * w), float(c[1] * h), offset);
    };
    Line_Set strip{Line_Kind::Strip, colour, {}};
    strip.points.push_back(corner(0, -0.5f));
    for (int i = 0; i < n - 1; i += step) strip.points.push_back(corner(i, 0.0f));
    strip.points.push_back(corner(n - 1, 0.0f));
    strip.points.push_back(corner(n - 1, 0.5f));
    sets.push_back(std::move(strip));
  }
  return sets;
}

}  // namespace sculpt_overlay
