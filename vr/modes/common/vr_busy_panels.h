// The two signs that tell the user in the headset that the GPU volume is
// busy: "Loading" while the load stage reads a volume, "Processing" while a
// whole-volume filter or threshold runs. Each is a yellow board with its
// word and a moving bar, shown twice on the back wall (x 2.5 to 4.5 and
// -4.5 to -2.5, z = -4.99). The frame loop decides from `$CUDA_FLAG` whether
// a sign shows; the signs are not ray targets.
//
// Threads: the drawing thread, with the mode's GL context current.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/os/os_handle.h"
#include "support/utilcore/matrix4x4.h"
#include "vr/lib/widgets/vr_boxes.h"

class VR_Busy_Panel {
 public:
  // Panel units: the board 500 × 250, the word 460 × 100 at (20, 130), the
  // bar 460 × 50 at (20, 20); the second sign 1750 units to the left.
  static constexpr int Board_W = 500, Board_H = 250, Second_Shift = -1750;

  explicit VR_Busy_Panel(const char* word) : word_(word) {}
  ~VR_Busy_Panel();
  VR_Busy_Panel(const VR_Busy_Panel&) = delete;
  VR_Busy_Panel& operator=(const VR_Busy_Panel&) = delete;

  // [drawing thread] The placement and the three widgets (fonts through
  // `window`). Again in a new GL context, the widgets are made anew. 1.
  int Layout(Win_Handle window);
  // [drawing thread] Both copies of the sign; each draw moves the bar on.
  // Nothing before Layout. 1.
  int Draw();

  // What was laid out (tests).
  const Matrix_4x4& Placement() const { return placement_; }
  const VR_Progress* Bar() const { return widgets_ ? &widgets_->bar : nullptr; }
  const VR_Labels* Word() const { return widgets_ ? &widgets_->word : nullptr; }
  bool Laid_Out() const { return laid_out_ != 0; }

 private:
  struct Widgets {
    VR_Frames frame;
    VR_Labels word;
    VR_Progress bar;
  };
  // Widgets whose GL names belong to a context that is gone: forgotten, not
  // deleted, before they are freed.
  static void Forget_Gl(Widgets& w);

  const char* word_;
  Matrix_4x4 placement_;
  std::unique_ptr<Widgets> widgets_;
  std::uint64_t context_key_ = 0;
  std::uint8_t laid_out_ = 0;
};

// [any thread] The mode's two signs ("Loading", "Processing").
VR_Busy_Panel& VR_Loading_Panel();
VR_Busy_Panel& VR_Processing_Panel();
