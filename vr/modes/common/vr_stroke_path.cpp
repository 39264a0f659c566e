#include "vr/modes/common/vr_stroke_path.h"

#include <algorithm>
#include <cmath>

#include "core/model/window_record.h"
#include "vr/modes/common/vr_worker_steps.h"

namespace vr_scene {

namespace {

// Marks a pass takes at most, so that the worker sees a stop or hands its
// changed box over between them while the frames go on queueing.
constexpr int Batch = 64;

Brush_Kind Kind_Of(std::uint8_t kind) { return kind == 2 ? Brush_Kind::Restore : Brush_Kind::Paint; }

}  // namespace

bool Stroke_Path::Run(Stroke_Queue& marks, const Window_Record* view, Stroke_Steps& steps) {
  marks.Peek(&front_, Batch);
  int done = 0;
  for (const Stroke_Mark& m : front_) {
    if (!Mark(m, view, steps)) break;
    ++done;
    front_started_ = false;
    front_done_ = 0;
  }
  marks.Pop(done);
  return done == int(front_.size());
}

bool Stroke_Path::Mark(const Stroke_Mark& m, const Window_Record* view, Stroke_Steps& steps) {
  using What = Stroke_Mark::What;
  if (m.what == What::Gap) {
    has_last_ = false;
    return true;
  }
  if (m.what == What::End) {
    steps.End();
    open_ = false;
    has_last_ = false;
    return true;
  }
  if (m.what == What::Start && !front_started_) {
    steps.Start(m.brush);
    open_ = true;
    mode_ = m.brush.Mode();
    has_last_ = false;
    front_started_ = true;
  } else if (open_ && m.brush.Mode() != mode_) {
    // The mode switched during the stroke: its part so far is one record,
    // the rest another.
    steps.End();
    steps.Start(m.brush);
    mode_ = m.brush.Mode();
  }
  if (view == nullptr) return true;
  const Matrix_4x4 to = Brush_In_Volume(m.pose.tool, m.pose.grab, m.pose.place, *view);
  const double* from = has_last_ ? last_ : nullptr;
  const int n = Brushes(from, to);
  for (int i = front_done_ + 1; i <= n; ++i) {
    if (!steps.Brush(Brush(from, to, i, n), Kind_Of(m.kind), m.brush)) return false;
    front_done_ = i;
  }
  for (int k = 0; k < 3; ++k) last_[k] = to[3][k];
  has_last_ = true;
  return true;
}

int Stroke_Path::Brushes(const double* from, const Matrix_4x4& to) {
  if (from == nullptr) return 1;
  const double radius = std::hypot(to[0][0], to[0][1], to[0][2]);
  const double d = std::hypot(to[3][0] - from[0], to[3][1] - from[1], to[3][2] - from[2]);
  // A length that is no number gives `to` alone.
  if (!(radius > 0.0) || !(d > 0.5 * radius)) return 1;
  return int(std::min<double>(Max_Brushes, std::ceil(d / (0.5 * radius))));
}

Matrix_4x4 Stroke_Path::Brush(const double* from, const Matrix_4x4& to, int i, int n) {
  Matrix_4x4 m = to;
  if (from == nullptr || n <= 1 || i >= n) return m;
  const double t = double(i) / double(n);
  for (int k = 0; k < 3; ++k) m[3][k] = from[k] + t * (to[3][k] - from[k]);
  return m;
}

}  // namespace vr_scene
