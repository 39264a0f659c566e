// The controller ray against the placed measuring tools: every frame the
// pointer asks each placed tool for its nearest hit. A batch of 1,024 rays
// (from a controller in front of the tools towards points up to 10 mm from
// their handles and knobs; about a quarter of them hit their tool) goes through the `Hit` of a
// distance, a ruler, a caliper and a protractor. The peer runs the same
// tests on the same tools and rays written plainly: the ray taken into the
// tool's frame the same way, then every triangle of every arrow head by the
// Moller-Trumbore test (no bounding-box rejection), the grab handle's two
// spheres and box and the knob's sphere, keeping the nearest. Both give one
// nearest parameter per tool and ray; a counter reports the rays on which
// they disagree about hit or miss.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "tests/vr/vr_gl_panel.h"
#include "vr/lib/measure/vr_measure_shapes.h"
#include "vr/lib/measure/vr_measures.h"

namespace {

constexpr int Rays = 1024;

struct Scene {
  vrtest::Gl_Panel panel{64, 64};  // the tools render their value texts as they are made
  std::vector<std::unique_ptr<VR_Measures>> tools;
  std::vector<Vector_4> starts, fars;

  Scene() {
    if (!panel.ok()) return;
    auto at = [](float x, float y) {
      Matrix_4x4 m;
      (void)m.translate(x, y, 0.0, COMBINE_REPLACE);
      return m;
    };
    tools.emplace_back(new VR_Distances(panel.window(), at(-0.3f, 0.1f)));
    tools.emplace_back(new VR_Rulers(panel.window(), at(0.3f, 0.1f)));
    tools.emplace_back(new VR_Calipers(panel.window(), at(-0.3f, -0.2f)));
    tools.emplace_back(new VR_Protractors(panel.window(), at(0.3f, -0.2f)));
    std::mt19937 random(12345);
    std::uniform_real_distribution<float> jitter(-0.01f, 0.01f);
    std::uniform_int_distribution<int> handle(0, 3);
    const Vector_4 controller(0.0f, 0.0f, 0.6f);
    for (int i = 0; i < Rays; ++i) {
      // Near a handle or the knob of one of the tools.
      const VR_Measures& t = *tools[i % 4];
      const int h = handle(random);
      const Vector_4 near = (h == 3 ? t.Knob : t.Points[h]).transform(t.Placement);
      const Vector_4 target(near.x + jitter(random), near.y + jitter(random), near.z);
      starts.push_back(controller);
      fars.push_back(controller + (target - controller) * 2.0f);
    }
  }
};

Scene& The_Scene() {
  static Scene scene;
  return scene;
}

// Moller-Trumbore, any sign of t, as the library's triangle test counts
// hits behind the start too.
float Plain_Triangle(const Vector_4& a, const Vector_4& b, const Vector_4& c, const Vector_4& o, const Vector_4& d) {
  const Vector_4 e1 = b - a, e2 = c - a;
  const Vector_4 p = d ^ e2;
  const float det = e1 * p;
  if (std::fabs(det) < 1e-12f) return Vr_Measure_Miss;
  const float inv = 1.0f / det;
  const Vector_4 s = o - a;
  const float u = (s * p) * inv;
  if (u < 0.0f || u > 1.0f) return Vr_Measure_Miss;
  const Vector_4 q = s ^ e1;
  const float v = (d * q) * inv;
  if (v < 0.0f || u + v > 1.0f) return Vr_Measure_Miss;
  return (e2 * q) * inv;
}

float Plain_Prism(const Vector_4* const* p, const Vector_4& o, const Vector_4& d) {
  static constexpr int tris[8][3] = {{0, 2, 1}, {3, 4, 5}, {0, 1, 4}, {4, 3, 0}, {1, 2, 5}, {5, 4, 1}, {0, 3, 5}, {5, 2, 0}};
  float best = Vr_Measure_Miss;
  for (const auto& t : tris) best = std::min(best, Plain_Triangle(*p[t[0]], *p[t[1]], *p[t[2]], o, d));
  return best;
}

float Plain_Sphere(const Vector_4& c, float r, const Vector_4& o, const Vector_4& d) {
  const Vector_4 w = o - c;
  const float a = d * d, b = 2.0f * (w * d), k = w * w - r * r;
  const float disc = b * b - 4.0f * a * k;
  if (disc < 0.0f || a <= 0.0f) return Vr_Measure_Miss;
  const float t1 = (-b - std::sqrt(disc)) / (2.0f * a), t2 = (-b + std::sqrt(disc)) / (2.0f * a);
  return t1 > 0.0f ? t1 : t2 > 0.0f ? t2 : Vr_Measure_Miss;
}

float Plain_Box(const float* box, const Vector_4& o, const Vector_4& d) {
  float tn = -Vr_Measure_Miss, tf = Vr_Measure_Miss;
  const float oa[3] = {o.x, o.y, o.z}, da[3] = {d.x, d.y, d.z};
  for (int a = 0; a < 3; ++a) {
    const float lo = std::min(box[2 * a], box[2 * a + 1]), hi = std::max(box[2 * a], box[2 * a + 1]);
    if (da[a] == 0.0f) {
      if (oa[a] < lo || oa[a] > hi) return Vr_Measure_Miss;
      continue;
    }
    float t0 = (lo - oa[a]) / da[a], t1 = (hi - oa[a]) / da[a];
    if (t0 > t1) std::swap(t0, t1);
    tn = std::max(tn, t0);
    tf = std::min(tf, t1);
  }
  return tf > tn && tf > 0.0f ? tn : Vr_Measure_Miss;
}

float Plain_Grab(const Vector_4& c, const Vector_4& o, const Vector_4& d) {
  const float r = Vr_Measure_Grab_Radius, h = Vr_Measure_Grab_Length / 2;
  const float box[6] = {c.x - h, c.x + h, c.y - r, c.y + r, c.z - r, c.z + r};
  return std::min({Plain_Sphere(Vector_4(c.x - h, c.y, c.z), r, o, d), Plain_Sphere(Vector_4(c.x + h, c.y, c.z), r, o, d),
                   Plain_Box(box, o, d)});
}

// The peer's hit of one placed tool (index 0 distance, 1 ruler, 2 caliper,
// 3 protractor), reading the tool's public fields.
float Plain_Hit(int kind, VR_Measures& t, const Vector_4& start, const Vector_4& far) {
  Matrix_4x4 to_tool;
  if (!(t.Placement * t.Scene_Follow).inverse(to_tool)) return Vr_Measure_Miss;
  const Vector_4 o = start.transform(to_tool), d = far.transform(to_tool) - o;
  float best = Vr_Measure_Miss;
  if (kind < 3) {
    Vector_4* arrows = kind == 0   ? static_cast<VR_Distances&>(t).Arrow_Vertices
                       : kind == 1 ? static_cast<VR_Rulers&>(t).Arrow_Vertices
                                   : static_cast<VR_Calipers&>(t).Arrow_Vertices;
    for (int k = 0; k < 2; ++k) {
      const Vector_4* corners[6];
      for (int i = 0; i < 6; ++i) corners[i] = &arrows[k + 2 * i];
      best = std::min(best, Plain_Prism(corners, o, d));
    }
    if (kind > 0) best = std::min(best, Plain_Grab(t.Points[2], o, d));
  } else {
    auto& p = static_cast<VR_Protractors&>(t);
    const float turns[3] = {0.0f, p.Value / 2, p.Value};
    for (int k = 0; k < 3; ++k) {
      const float a = turns[k] * 0.017453292f, c = std::cos(a), s = std::sin(a);
      const Vector_4 w = o - p.Points[k];
      const Vector_4 ro(w.x * c - w.y * s, w.x * s + w.y * c, w.z), rd(d.x * c - d.y * s, d.x * s + d.y * c, d.z);
      const Vector_4* corners[6];
      for (int i = 0; i < 6; ++i) corners[i] = &p.Arrow_Vertices[k + 3 * i];
      best = std::min(best, Plain_Prism(corners, ro, rd));
    }
    best = std::min(best, Plain_Grab(p.Points[3], o, d));
  }
  return std::min(best, Plain_Sphere(t.Knob, Vr_Measure_Knob_Radius, o, d));
}

void BM_Measure_Hit(benchmark::State& state) {
  Scene& s = The_Scene();
  if (!s.panel.ok()) {
    state.SkipWithError("no headless GL context");
    return;
  }
  float sink = 0.0f;
  for (auto _ : state) {
    for (int i = 0; i < Rays; ++i)
      for (auto& t : s.tools) sink += std::min(t->Hit(s.starts[i], s.fars[i]), 1e3f);
    benchmark::DoNotOptimize(sink);
  }
  state.SetItemsProcessed(state.iterations() * Rays * 4);
}
BENCHMARK(BM_Measure_Hit)->Unit(benchmark::kMicrosecond);

void BM_Measure_Hit_Plain(benchmark::State& state) {
  Scene& s = The_Scene();
  if (!s.panel.ok()) {
    state.SkipWithError("no headless GL context");
    return;
  }
  float sink = 0.0f;
  for (auto _ : state) {
    for (int i = 0; i < Rays; ++i)
      for (int k = 0; k < 4; ++k) sink += std::min(Plain_Hit(k, *s.tools[k], s.starts[i], s.fars[i]), 1e3f);
    benchmark::DoNotOptimize(sink);
  }
  state.SetItemsProcessed(state.iterations() * Rays * 4);
  // Where the two answer differently about hit or miss (the edges of the
  // shapes differ by the library's 1e-5 widening), and how many rays hit.
  int disagree = 0, hits = 0;
  for (int i = 0; i < Rays; ++i)
    for (int k = 0; k < 4; ++k) {
      const bool ours = s.tools[k]->Hit(s.starts[i], s.fars[i]) < Vr_Measure_Miss;
      const bool plain = Plain_Hit(k, *s.tools[k], s.starts[i], s.fars[i]) < Vr_Measure_Miss;
      disagree += ours != plain;
      hits += ours;
    }
  state.counters["disagree"] = disagree;
  state.counters["hits"] = hits;
}
BENCHMARK(BM_Measure_Hit_Plain)->Unit(benchmark::kMicrosecond);

}  // namespace
