// The clickable headset widgets: buttons (a key standing out of a bevel
// ring that sinks when pressed, optionally with a check light), tab items
// (trapezoid tabs) and tab strips (a row of tab items reporting the one
// under the ray).
//
// Widgets never change their value on a click: Select reports the hit and
// colours the hover; the page stores Value (a button's 1 or 0, a strip's
// Read) and calls Adjust or Draw, which rebuild what changed.
//
// [drawing thread] for every method; see vr_tools.h.
#pragma once

#include <cstdint>

#include "vr/lib/widgets/vr_tools.h"

class VR_Buttons : public VR_Tools {
 public:
  std::int16_t Value = 0;                // 1 pressed, 0 up; set by the caller
  std::int16_t Light = 0;                // the check light is on
  std::int16_t* Light_Quad = nullptr;    // 12 values, with TOOL_LIGHT only (C allocator)
  std::uint32_t Buffer_Light = 0;
  std::int16_t Hover = 0;
  std::int16_t Shown_Value = 0;          // the Value the body was last built for

  VR_Buttons() = default;
  ~VR_Buttons();
  VR_Buttons(const VR_Buttons&) = default;
  VR_Buttons& operator=(const VR_Buttons&) = default;

  // Builds the body for Value, the light and the name (left margin
  // Bevel + 4, 7·Bevel + 4 with a light, on the key's top).
  void Init(Win_Handle window);
  // Rebuilds first when Value changed; the body, the name (white 2 up when
  // pressed, black 1 up when up) and the light with its outline.
  void Draw();
  // The hit test; a change of hover colours the key (walls and top when up,
  // the top alone when pressed) unless TOOL_FLAT. Answers Hover.
  int Select(int event, float u, float v);
  void Deselect();
  // Value.
  int Read();
  // Rewrites the body, the name's and the light's height for a new Value.
  void Adjust();
};

class VR_TabItems : public VR_Tools {
 public:
  std::int16_t Value = 0;        // 1 for the selected tab
  std::int16_t Hover = 0;
  std::int16_t Shown_Value = 0;  // Value at the last Init

  // Builds the 5 quads and the name (left margin 4, at z 0).
  void Init(Win_Handle window);
  // The tab and its name, white when selected, black otherwise.
  void Draw();
  // The hit test over X..X+W (the slopes lie outside); a change of hover
  // colours the front quad unless TOOL_FLAT. 0 with TOOL_INERT.
  int Select(int event, float u, float v);
  void Deselect();
  // -1 when empty or TOOL_INERT, else Value.
  int Read();
  // Colours the front after Hover.
  void Adjust();
};

class VR_Tabs : public VR_Tools {
 public:
  std::int16_t Value = 0;             // index of the selected tab
  std::int16_t Count = 0;             // items, counted by Init
  VR_TabItems** Items = nullptr;      // ended by NULL; made and deleted by Grow
  std::int16_t Shown_Value = 0;       // the index the items were last flagged for

  VR_Tabs() = default;
  // Deletes the items Grow made, then the base.
  ~VR_Tabs();
  VR_Tabs(const VR_Tabs&) = default;
  VR_Tabs& operator=(const VR_Tabs&) = default;

  // [no GL for new items] Sets the number of items: extra items are
  // destroyed, new ones made zeroed with `style`, the array ends with NULL;
  // the same count changes nothing. 1; 0 for a negative count or a memory
  // failure (reported; the strip then has no items and nothing leaks).
  // The caller names each item with Set_Name.
  int Grow(int count, int style);
  // Lays the items out side by side (neighbouring bases overlap by H / 4)
  // and builds them with the strip's style bits, bevel, fonts and colour.
  void Init(Win_Handle window);
  // Flags the selected item and draws it, then the others stepped back.
  void Draw();
  // After a change of Value: flags and draws as Draw does.
  void Adjust();
  // Inside the strip: every item's Select; 1 when one is under the point.
  // Outside: every item deselected, 0.
  int Select(int event, float u, float v);
  void Deselect();
  // The highest index whose item is hovered, or -1.
  int Read();

 private:
  int Entries() const;
  void Flag_Items();
  void Draw_Items();
};
