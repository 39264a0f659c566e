// The second stage of change broadcasting for the data model: what
// Fct_Update_B and Fct_Redraw_B do to the windows and the 2D tree, and the
// window walk of Fct_Update / Fct_Redraw. Installed into broadcast.h's hook.
//
// Update: a mask meeting ROUTE_UPDATE_WINDOW is ORed whole into the window's
// Update_A and Update_B; a mask meeting ROUTE_UPDATE_OBJECT reaches the
// objects' Update_A / Update_B words (with UPDATE_DATA_TAG also the Flag bits
// 0x260000) and every frame's update region. Redraw: ROUTE_REDRAW_WINDOW into
// the window's Redraw word, ROUTE_REDRAW_OBJECT into the objects' Redraw
// words and the frames' redraw regions.
//
// An object argument of Fct_Update / Fct_Redraw that is not a code must be
// a Vorlan_2D pointer (or one of a class derived from it) converted to
// void*, never the address of its Vorlan base record.
#pragma once

#include "core/model/geometry_types.h"

class Vorlan_2D;

// How a frame grows its dirty regions (NULL region: the whole frame). The
// frame's code installs them; while they are empty only the words change.
struct Model_Frame_Regions {
  void (*update_set)(Vorlan_2D* frame, Region_2D* region) = nullptr;
  void (*redraw_set)(Vorlan_2D* frame, Region_2D* region) = nullptr;
};

// [gui thread, start-up] Installs the frame region functions (copied).
void Model_Frame_Regions_Set(const Model_Frame_Regions& regions);

// [gui thread, start-up] Installs the model's second stage with
// Broadcast_Stage_Set; the host calls it after Access_Create and
// Iterator_Create.
void Model_Stage_Install();
