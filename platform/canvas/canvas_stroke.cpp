// Line rasterising: the classic midpoint steps, computed per step so that
// only the part of a line that can reach the canvas is walked.
#include "platform/canvas/canvas_stroke.h"

#include <algorithm>
#include <cstdlib>

namespace canvas_detail {

namespace {
constexpr int Max_Pen_Width = 255;

}  // namespace

int Check_Pen(const Canvas_Pen& pen) {
  if (pen.width < 0 || pen.width > Max_Pen_Width) {
    Set_Error("pen width %d out of range (0 to %d)", pen.width, Max_Pen_Width);
    return 0;
  }
  return 1;
}

Stroke::Stroke(Canvas& canvas, const Canvas_Pen& pen)
    : c_(canvas),
      pixel_(To_Pixel(pen.color)),
      mix_(pen.mix),
      width_(std::max(1, pen.width)),
      lead_((std::max(1, pen.width) - 1) / 2) {}

void Stroke::Add(long long x, long long y) {
  const long long x0 = std::max<long long>(x - lead_, c_.clip_x0);
  const long long x1 = std::min<long long>(x - lead_ + width_, c_.clip_x1);
  const long long y0 = std::max<long long>(y - lead_, c_.clip_y0);
  const long long y1 = std::min<long long>(y - lead_ + width_, c_.clip_y1);
  for (long long py = y0; py < y1; ++py) {
    for (long long px = x0; px < x1; ++px) {
      if (mix_ == Canvas_Mix::Xor) {
        pending_.push_back(static_cast<std::uint64_t>(py) << 32 | static_cast<std::uint32_t>(px));
      } else {
        Put(c_, static_cast<int>(px), static_cast<int>(py), pixel_, mix_);
      }
    }
  }
}

void Stroke::Add_Line(long long x0, long long y0, long long x1, long long y1) {
  const long long dx = x1 - x0, dy = y1 - y0;
  const bool x_major = std::llabs(dx) >= std::llabs(dy);
  const long long n = x_major ? std::llabs(dx) : std::llabs(dy);  // steps; end excluded
  if (n == 0) return;
  const long long a0 = x_major ? x0 : y0, b0 = x_major ? y0 : x0;
  const long long sa = (x_major ? dx : dy) > 0 ? 1 : -1;
  const long long db = x_major ? dy : dx;
  const long long sb = db >= 0 ? 1 : -1, adb = std::llabs(db);
  // Only steps whose major coordinate lies within the clip (widened by the
  // pen) can paint anything.
  const long long lo = (x_major ? c_.clip_x0 : c_.clip_y0) - width_;
  const long long hi = (x_major ? c_.clip_x1 : c_.clip_y1) + width_;
  long long first, last;  // step range, inclusive
  if (sa > 0) {
    first = std::max(0LL, lo - a0);
    last = std::min(n - 1, hi - a0);
  } else {
    first = std::max(0LL, a0 - hi);
    last = std::min(n - 1, a0 - lo);
  }
  for (long long i = first; i <= last; ++i) {
    // Minor offset: i·|db|/n rounded half up, in 128 bits (coordinates span
    // up to 2^33).
    const __int128 num = static_cast<__int128>(2 * i) * adb + n;
    const long long off = static_cast<long long>(num / (2 * static_cast<__int128>(n)));
    const long long a = a0 + i * sa, b = b0 + off * sb;
    if (x_major) {
      Add(a, b);
    } else {
      Add(b, a);
    }
  }
}

void Stroke::Finish() {
  if (pending_.empty()) return;
  std::sort(pending_.begin(), pending_.end());
  pending_.erase(std::unique(pending_.begin(), pending_.end()), pending_.end());
  for (const std::uint64_t p : pending_) {
    Put(c_, static_cast<int>(p & 0xFFFFFFFFu), static_cast<int>(p >> 32), pixel_, mix_);
  }
  pending_.clear();
}

}  // namespace canvas_detail
