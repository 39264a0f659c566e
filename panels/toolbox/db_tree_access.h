// What the panels need of the three object trees, in one shape: the node
// type of a database, its update bit and the redraw of its windows.
#pragma once

#include "core/geometry/tree_3d.h"
#include "core/model/broadcast.h"
#include "core/model/change_words.h"
#include "core/model/tree_1d.h"
#include "core/model/tree_2d.h"

template <int Base>
struct DB_Tree;

template <>
struct DB_Tree<1> {
  using Node = Vorlan_1D;
  static constexpr Update_Word which = UPDATE_1D;
  static constexpr Redraw_Word redraw = REDRAW_2D_PHASES;
  static constexpr std::uint16_t data_class = CLASS_1D_DATA;
};
template <>
struct DB_Tree<2> {
  using Node = Vorlan_2D;
  static constexpr Update_Word which = UPDATE_2D;
  static constexpr Redraw_Word redraw = REDRAW_2D_PHASES;
  static constexpr std::uint16_t data_class = CLASS_2D_FRAME;
};
template <>
struct DB_Tree<3> {
  using Node = Vorlan_3D;
  static constexpr Update_Word which = UPDATE_3D;
  static constexpr Redraw_Word redraw = REDRAW_3D_WINDOWS;
  static constexpr std::uint16_t data_class = CLASS_3D_GEOM;
};

// Calls f.template operator()<Base>() for base 1, 2 or 3; `fallback` else.
template <class F, class R>
R DB_Tree_Dispatch(int base, F&& f, R fallback) {
  switch (base) {
    case 1: return f.template operator()<1>();
    case 2: return f.template operator()<2>();
    case 3: return f.template operator()<3>();
    default: return fallback;
  }
}
