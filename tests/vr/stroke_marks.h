// The stroke marks the controller handler queues, made by hand for the edit
// workers' tests that raise a stroke's request bits themselves: the marks
// go where the brush is drawn now (vr_scene's Tool_Matrix, Grab_Matrix and
// Place_Matrix) with the brush's settings as they are now, as the handler
// queues the brush of its frame.
#pragma once

#include <cstdint>

#include "vr/modes/common/vr_request.h"
#include "vr/modes/common/vr_scene.h"
#include "vr/modes/common/vr_stroke_queue.h"

namespace vrstroke {

// Queues what the handler queues with `bits`: for Stroke_Start the start
// at the brush as drawn, for a step (Paint or Restore) without it a place
// there, for Stroke_End the end; with Restore the marks restore.
inline void Queue_Marks(std::uint32_t bits) {
  vr_scene::Stroke_Mark m;
  m.kind = (bits & vr_request::Restore) != 0 ? 2 : 1;
  {
    mode_frame::Region::Hold hold(vr_scene::Vr_Region(), "test");
    m.pose.tool = vr_scene::Tool_Matrix;
    m.pose.grab = vr_scene::Grab_Matrix;
    m.pose.place = vr_scene::Place_Matrix;
  }
  m.brush = cuda_vars::Edit_Brush_Now();
  using What = vr_scene::Stroke_Mark::What;
  if ((bits & vr_request::Stroke_Start) != 0) {
    m.what = What::Start;
    (void)vr_scene::Stroke_Marks().Push(m);
  } else if ((bits & vr_request::Stroke_Steps) != 0) {
    m.what = What::Place;
    (void)vr_scene::Stroke_Marks().Push(m);
  }
  if ((bits & vr_request::Stroke_End) != 0) {
    m.what = What::End;
    (void)vr_scene::Stroke_Marks().Push(m);
  }
}

}  // namespace vrstroke
