/*
 * Turns histogram counts and grey values into pixel heights and bin indices for drawing. The
 * functions keep no state, and results stay inside the plot or the bin range even for empty
 * histograms or out-of-range input.
 */
#include "panels/toolbox/histo_paint.h"

#include <algorithm>
#include <cmath>

namespace {

int Clamp_Bin(const Histogram_Head& h, double bin) {
  // Written as a negated test so that NaN also lands in bin 0. The upper clamp is done in double,
  // before the cast, because a huge value would overflow int.
  if (!(bin > 0.0)) return 0;
  return int(std::min(bin, double(h.bin_nb - 1)));
}

}  // namespace

const std::uint32_t* Histo_Shown_Array(const Histogram_Head& h, int component) {
  const std::uint32_t* chosen = nullptr;
  switch (component) {
    case 0: chosen = h.maximum; break;
    case 1: chosen = h.red; break;
    case 2: chosen = h.green; break;
    case 3: chosen = h.blue; break;
    default: break;
  }
  return chosen != nullptr ? chosen : h.main;
}

int Histo_Bar_Height(int height, std::uint32_t max, double s, std::uint32_t count) {
  const double top = double(max) * s;
  if (!(top > 0.0) || height <= 0) return 0;
  // With height 100, max 200 and s 0.5 the top is 100: a count of 50 gives 50 pixels, 150 is cut
  // to 100.
  const double bar = double(height) / top * double(count);
  return bar >= double(height) ? height : int(bar);
}

int Histo_Band_Bins(const Histogram_Head& h, float start, float end, int* first, int* last) {
  if (h.bin_nb == 0 || !(h.bin_width > 0.0f) || first == nullptr || last == nullptr) return 0;
  const int n = h.bin_nb;
  *first = std::clamp(int((float(int(start)) - h.start) / h.bin_width), 0, n - 1);
  *last = std::clamp(int((float(int(end)) - h.start) / h.bin_width), 0, n - 1);
  return 1;
}

int Histo_Grey_Bin(const Histogram_Head& h, double value) {
  if (h.bin_nb == 0 || !(h.bin_width > 0.0f)) return 0;
  return Clamp_Bin(h, std::trunc((value - h.start) / h.bin_width));
}
