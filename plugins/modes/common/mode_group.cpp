/*
 * Reads a group's slope and intercept from its first child, keeping the defaults of Units for
 * whatever is absent or unusable.
 */
#include "plugins/modes/common/mode_group.h"

#include <cmath>

#include "core/model/class_ids.h"
#include "core/model/frame_2d.h"
#include "imgconv/core/kest_image.h"

namespace mode_group {

Units Units_Of(Vorlan_2D* group) {
  Units u;
  if (group == nullptr || group->Child_Get_Nb() <= 0) return u;
  Vorlan_2D* first = group->Child_Get_Pt(0);
  if (first == nullptr) return u;
  u.present = true;
  // A first child of another class still counts as present, with slope 1 and intercept 0.
  if (first->Class_A_Get() != CLASS_2D_FRAME) return u;
  if (const Kest_Image* r = static_cast<Vorlan_2D_Frame*>(first)->Image) {
    if (std::isfinite(r->g2.rescale_slope) && r->g2.rescale_slope != 0.0f) u.slope = r->g2.rescale_slope;
    if (std::isfinite(r->g2.rescale_intercept)) u.intercept = r->g2.rescale_intercept;
  }
  return u;
}

}  // namespace mode_group
