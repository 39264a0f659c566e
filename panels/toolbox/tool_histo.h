// The histogram panel: the grey-level histogram of the selected frames of
// the current window in a black plot, the bins of chosen TAG bands filled
// in their colours, a vertical logarithmic scale valuator that lowers the
// top of the plot, a cursor line at the grey level under the mouse and a
// "Blow" button that opens the enlarged histogram window (histo_blow.h).
// It also writes the histogram as a text table and fits Gaussian peaks to
// it.
//
// The merging, table, fit and pixel maths are the plain functions of
// histo_table.h, histo_peak.h and histo_paint.h; this class reads the model
// and draws. Like the other small panels it takes the interface metrics
// from its owner (Resize) and reads the module variables it shows through
// the core's variable lookup.
//
// Threads: the owner's window thread. Not copyable: a panel owns its
// histogram, its fit and its widgets, and the enlarged window points at it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "panels/toolbox/histo_peak.h"
#include "panels/toolbox/histo_table.h"
#include "widgets/boxes.h"
#include "widgets/buttons.h"
#include "widgets/valuators.h"

inline constexpr int HISTO_BANDS_MAX = 32;

// The interface metrics the owner read; the enlarged window is laid out
// with the same.
struct Histo_Metrics {
  int cursor = 16;      // $INTERFACE_CURSOR_DIM: the valuator's and button's width
  int space = 6;        // $INTERFACE_SPACE_DIM
  int button_big = 25;  // $INTERFACE_BUTTON_DIM_BIG
  int border = 3;       // $INTERFACE_BORDER_DIM
  std::string title_font = "Arial", title_weight = "bold";
  int title_scale = 14;
  std::string tool_font = "Arial", tool_weight = "bold";
  int tool_scale = 11;
};

class Tool_Histo {
 public:
  Tool_Histo();
  // Closes the enlarged window when it is open (whichever panel it shows).
  ~Tool_Histo();
  Tool_Histo(const Tool_Histo&) = delete;
  Tool_Histo& operator=(const Tool_Histo&) = delete;

  // [gui thread] Lays the frame, the valuator and "Blow" out in the area,
  // with the owner's metrics (kept for the enlarged window). 1.
  int Resize(const Boxs& area, const Histo_Metrics& m);
  // The panel takes whatever height it is given.
  int Height(std::uint16_t h) const { return h; }
  // [gui thread] "Blow" shows whether the enlarged window is open; frame,
  // button and valuator, then the plot.
  void Draw();
  // [gui thread] "Blow" opens (or raises) the enlarged window; the
  // valuator takes its value. 1 when used; 0 for the event 0 or nothing hit.
  int Click(int event);
  // [gui thread] Hover on "Blow"; a drag of the valuator repaints the plot.
  int Motion(int event);
  // [gui thread] The wheel moves the valuator and repaints. 1.
  int Scroll(int steps);
  int Keyboard(int) { return 0; }
  void Leave();
  // [gui thread] Recomputes, repaints and moves the cursor line on the
  // update bits that concern them, telling the enlarged window. 1.
  int Update(std::uint64_t bits);

  // [gui thread] The TAG bands: n triples (int TAG, double lowest grey
  // value, double highest). 0 and nothing changed for n > 32; else 1. No
  // repaint.
  int Set(std::uint16_t n, ...);
  // [gui thread] The table file of the histogram and its fitted peaks at
  // `path`, written aside and renamed. 0 without a current window or a
  // histogram (warned), or when the file cannot be written.
  int Write(const char* path);
  // [gui thread] Fits Gaussian peaks to the shown array. 0 (warned) before
  // any histogram has been computed; else 1.
  int Fit();

  // [gui thread] Merges the histograms of the selected frames of the
  // current window. 0 without a current window (nothing changes) or when no
  // selected frame has one (the histogram emptied).
  int Compute();
  // [gui thread] The plot: black, the TAG bands, the outline. 0 without a
  // histogram.
  int Paint();
  // [gui thread] Moves the XOR cursor line to the bin of the value under
  // the mouse. 1 when a frame is under the mouse.
  int Cursor();
  // [gui thread] The bin of the value under the mouse ($FRAME_OVR at
  // $MOUSE_FRM) into *bin: 2. 1 when the value there is missing, 0 without
  // a histogram or a frame under the mouse (*bin untouched).
  int Mouse_Bin(int* bin) const;

  // The merged histogram, NULL before the first computation or while no
  // frame gave one.
  const Histogram_Head* Histogram() const;
  // The bins of the array the component shows.
  const std::uint32_t* Shown() const;
  const Histo_Metrics& Metrics() const { return metrics_; }

  Boxs frame;
  Buttons blow;
  Valuators scale;
  char x_title[80] = {};
  char y_title[80] = {};
  char x_unit[80] = {};
  char y_unit[80] = {};
  std::unique_ptr<Histo_Merged> histogram;
  int cursor_x = -1;  // -1: no cursor line on screen
  std::uint8_t component = 0;
  std::uint16_t band_nb = 0;
  std::uint16_t band_tag[HISTO_BANDS_MAX] = {};
  float band_start[HISTO_BANDS_MAX] = {};
  float band_end[HISTO_BANDS_MAX] = {};
  Histo_Fit fit;

 private:
  Histo_Metrics metrics_;
};

// [any thread] The 8-bit colour (0x00BBGGRR) of TAG t from the label
// colour tables ($TAG_RED, $TAG_GRN, $TAG_BLU hold 16-bit values whose high
// byte is the colour); white when a table is missing or t is past $TAG_MAX.
std::uint32_t Histo_Tag_Colour(int t);

// [bracket's thread] Fills x0 <= x < x1, y0 < y <= y1 with the 2x2 stipple
// of `colour` on the diagonal over what is there (the caller fills black
// first).
void Histo_Stipple(int x0, int y0, int x1, int y1, std::uint32_t colour);

// [bracket's thread] The cursor line: white, two pixels wide, XOR, from
// (x, y0) to (x, y1); drawing it twice takes it away.
void Histo_Xor_Line(int x, int y0, int y1);
