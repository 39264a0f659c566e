// The iterator walk over the 3D tree (iterators.h: slots, classes, filters).
#pragma once

#include <cstdint>

#include "core/model/iterators.h"

class Vorlan_3D;

// [slot's thread] The next 3D object of the class, in pre-order, from the
// slot's start object or, without one, from the 3D store's root; the children of
// a match are not searched. NULL at the end.
Vorlan_3D* Iterator_Class_3D(std::uint16_t slot, std::uint32_t class_id, const Vorlan_Window* window,
                             std::uint8_t filter);
