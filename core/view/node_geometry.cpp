/*
 * Takes the node's rectangle in the window to anchor its hit boxes.
 */
#include "core/view/node_geometry.h"

#include "core/model/tree_2d.h"

Node_Row::Node_Row(const Vorlan_2D* node, const Vorlan_Window* window) {
  const Region_2D r = node->Inside_Get(window);
  x0 = int(r.x_min);
  y0 = int(r.y_min);
}
