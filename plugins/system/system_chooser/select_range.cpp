/*
 * Folds the frames' grey and display limits into one running span, whose limits start inverted
 * with low above high, and takes the range to show from it once count is above zero.
 */
#include "plugins/system/system_chooser/select_range.h"

#include <algorithm>

namespace select_range {

void Grey_Span::Add(float grey_min, float grey_max, float display_min, float display_max) {
  low = std::min(low, grey_min);
  high = std::max(high, grey_max);
  display_low = std::min(display_low, display_min);
  display_high = std::max(display_high, display_max);
  ++count;
}

Grey_Range Range_Of(const Grey_Span& span) {
  Grey_Range range;
  if (span.count == 0) return range;
  if (span.high - span.low < 255.0f) {
    if (span.low >= 0.0f && span.high <= 255.0f) {
      range.min = 0.0f;
      range.max = 255.0f;
    } else {
      // A span of -100 to 100 is 200 wide, so half is 100 and the range becomes -200 to 200.
      const float half = (span.high - span.low) * 0.5f;
      range.min = span.low - half;
      range.max = span.high + half;
    }
    return range;
  }
  range.min = span.low;
  range.max = span.high;
  if (span.display_high > span.display_low) {
    range.scheme = true;
    range.black = span.display_low;
    range.white = span.display_high;
  }
  return range;
}

}  // namespace select_range
