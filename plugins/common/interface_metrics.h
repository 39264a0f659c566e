// The interface metrics ($INTERFACE_*: sizes, font names and weights) as a
// panel reads them when it lays itself out. Metrics are registered read-only
// by the interface module and read with force; a metric nobody registered
// gives the caller's fallback.
#pragma once

#include <string>

#include "widgets/tools.h"

namespace interface_metrics {

// The metrics panels are laid out with. One nobody registered reads as the
// widget kit's own size, so a panel never lays out with 0 by accident.
struct Metrics {
  int title_sml = 18;
  int title_big = 22;
  int button_sml = BUT_DIM;
  int button_big = BUT_DIM;
  int val_sml = VAL_SMALL;
  int val_mid = VAL_DIM;
  int list_sml = BUT_DIM;
  int list_big = 2 * BUT_DIM;
  int num_big = NUM_DIM;
  int space = SPACE;
  int border = BORDER;
  std::string title_font = "Arial";
  std::string title_weight = "bold";
  int title_scale = 14;
  std::string tool_font = "Arial";
  std::string tool_weight = "bold";
  int tool_scale = 11;
};

// [gui thread] The metrics as registered now.
Metrics Read();

// [gui thread] An integer metric kept between 0 and 4,096 (a script may
// have stored anything); `fallback` when unregistered or not an integer.
int Size(const char* name, int fallback);

// [gui thread] A text metric into *out; *out is left as it is when the
// metric is unregistered, not a text, or empty.
void Text(const char* name, std::string* out);

}  // namespace interface_metrics
