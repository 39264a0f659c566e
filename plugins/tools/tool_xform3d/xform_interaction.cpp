// Mouse and touch interaction in 3D windows: a press starts a gesture of the
// kind its buttons and the interaction style give ($TRANSFO_FEEDBACK), a
// drag turns, shifts or zooms the window's view transform, a release ends
// it. The gestures themselves are plugins/common/view_gesture's; a window
// of no size declines the event.
#include <cmath>
#include <cstdint>

#include "core/model/pen_touch.h"
#include "platform/os/os_export.h"
#include "plugin_api/plugin_contract.h"
#include "plugins/tools/tool_xform3d/xform_state.h"
#include "plugins/tools/tool_xform3d/xform_texts.h"
#include "support/utilcore/messages.h"

namespace {

using namespace xform;
using view_gesture::Point;

// The gesture in progress and the last touch centre.
view_gesture::Drag G;
Point touch;

view_gesture::Feedback Feedback_Vars() { return {Feedback(), Position(), Sphere(), Radius()}; }

}  // namespace

// [gui thread] Press and release in an image window; always 0 so that the
// event goes on to the next handlers.
VORLAN_PLUGIN_ENTRY int Ima_Click(Win_Handle window, Vorlan_Window* w, int flags, int x, int y) {
  if (Flag_Trace > 5)
    Error_Fct(hwnd, Level_Trace_3, xform_texts::Trace_Click, unsigned(reinterpret_cast<std::uintptr_t>(window)),
              unsigned(reinterpret_cast<std::uintptr_t>(w)), unsigned(flags), x, y);
  if (!Is_3D(w)) return 0;
  const std::uint16_t style = Interface();
  if (style == Style_Off || style > Style_Patient) {
    // A gesture begun before the style was switched off still ends at the
    // release, so its glyph does not stay on screen.
    if (flags == 0 && Feedback() != Kind_None) {
      Feedback() = Kind_None;
      Redraw_3D(w);
    }
    return 0;
  }
  if (flags == 0) {
    Feedback() = Kind_None;
  } else {
    Point p;
    if (!view_gesture::Normalise(*w, float(x), float(y), &p)) return 0;
    G.Press(*w, style, flags & 0xF0, p, Feedback_Vars());
  }
  Redraw_3D(w);
  return 0;
}

// [gui thread] A drag in an image window; always 0.
VORLAN_PLUGIN_ENTRY int Ima_Motion(Win_Handle, Vorlan_Window* w, int flags, int x, int y) {
  if (!Is_3D(w) || flags == 0) return 0;
  Point p;
  if (!view_gesture::Normalise(*w, float(x), float(y), &p)) return 0;
  if (!G.Move(Interface(), p, w->View_Extent, w->View_Rotation, Feedback_Vars())) return 0;
  View_Changed(w);
  return 0;
}

// [gui thread] A touch pinch: a pan by the move of the touch centre, then a
// zoom by the pinch's scale factor.
VORLAN_PLUGIN_ENTRY int Ima_Gesture(Win_Handle, Vorlan_Window* w, int, void* gesture) {
  if (w == nullptr || Window_Is_Code(w) || gesture == nullptr) return 0;
  const auto* g = static_cast<const Touch_Gesture*>(gesture);
  Point p;
  // A record that could not come from two fingers (no finite centre, a scale
  // that would flatten or mirror the view) is declined.
  if (!(g->scale > 0.0f) || !std::isfinite(g->scale) || !std::isfinite(g->centre_x) || !std::isfinite(g->centre_y) ||
      !view_gesture::Normalise(*w, g->centre_x, g->centre_y, &p))
    return 0;
  Feedback() = Kind_Pan;
  const Point d{p.u - touch.u, p.v - touch.v};
  touch = p;
  const float s = w->View_Extent;
  (void)w->View_Rotation.translate(s * d.u * 0.5f, s * d.v * 0.5f, 0.0, COMBINE_POST);
  (void)w->View_Rotation.scale(g->scale, g->scale, g->scale, COMBINE_POST);
  View_Changed(w);
  return 1;
}
