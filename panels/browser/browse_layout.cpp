/*
 * Splits a window into panes so that L + M + R + 17 equals W and T + B + N + 9 equals H. Make
 * comes first, since the other methods start from the stored sizes. Each change then derives the
 * remaining size from the rest to keep both sums.
 */
#include "panels/browser/browse_layout.h"

#include <algorithm>

namespace {
// Clamped into [lo, hi]; lo wins when a tiny window leaves no room.
int Clamp(int v, int lo, int hi) { return std::max(lo, std::min(v, hi)); }
}  // namespace

Browse_Layout Browse_Layout::Make(int width, int height, bool script, int menu) {
  Browse_Layout l;
  l.script = script;
  l.N = menu;
  l.W = width;
  l.H = height;
  const int q = width / 4;
  l.L = q - 2;
  l.M = script ? 0 : q;
  l.B = q;
  l.R = width - l.M - l.L - 17;
  l.T = height - q - menu - 9;
  return l;
}

void Browse_Layout::Resize(int width, int height) {
  if (width != W && W > 0) {
    const double f = double(width) / W;
    L = Clamp(static_cast<int>(L * f), 40, width - 80);
    M = script ? 0 : Clamp(static_cast<int>(M * f), 80, width - 40);
    R = width - M - L - 17;
  }
  if (height != H && H > 0) {
    B = Clamp(static_cast<int>(B * (double(height) / H)), 40, height - 48);
    T = height - B - N - 9;
  }
  W = width;
  H = height;
}

void Browse_Layout::Drag_Horizontal(int y) {
  const int p = y - 5 <= N + 40 ? N + 40 : std::min(y - 5, H - 48);
  B = p - N;
  T = H - B - N - 9;
}

void Browse_Layout::Drag_Left(int x) {
  L = x <= 44 ? 40 : std::min(x - 4, W - 88);
  if (script) {
    R = W - L - 17;
    return;
  }
  // M takes up the change while R stays, until M would fall below 40. With W 800, R 385 and x 400,
  // L is 396, M 2 becomes 40 and R 347.
  M = W - R - L - 17;
  if (W - R - L - 57 < 0) {
    M = 40;
    R = W - L - 57;
  }
}

void Browse_Layout::Drag_Bottom(int x) {
  const int q = x - 4 <= L + 40 ? L + 40 : std::min(x - 4, W - 40);
  M = q - L - 8;
  R = W - q - 9;
}
