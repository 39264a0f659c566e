// The propagation panel: in a box titled "Propagate", the selector
// " Frame: " with the numbers of the frames sharing the parent of the
// current window's current frame, and "Down" and "Up". "Up" and "Down" show
// the next or previous frame in the current window and then call the action
// the owner set, with the frame left and the frame reached, so that the
// action propagates from one frame to the next.
//
// Threads: the owner's window thread; the action runs there, with
// $INTERFACE_LOCK_FOCUS set and the wait cursor shown. Not copyable: the
// selector owns its options.
#pragma once

#include <cstdint>

#include "widgets/boxes.h"
#include "widgets/buttons.h"
#include "widgets/selects.h"

class Vorlan_2D;

using Propagate_Action = int (*)(Vorlan_2D* from, Vorlan_2D* to);

// What the owner read of the interface metrics for the layout.
struct Propagate_Metrics {
  int space;       // $INTERFACE_SPACE_DIM
  int list_small;  // $INTERFACE_LIST_DIM_SML
  int arrow;       // $INTERFACE_LIST_DIM_ARROW
};

class Tool_Propagate {
 public:
  Tool_Propagate() = default;
  ~Tool_Propagate() = default;
  Tool_Propagate(const Tool_Propagate&) = delete;
  Tool_Propagate& operator=(const Tool_Propagate&) = delete;

  // Stores the action (NULL: none). 1.
  int Set(Propagate_Action fn);
  // Layout in the owner's area. 1.
  int Resize(const Boxs& area, const Propagate_Metrics& m);
  // The height an owner reserves: small title, space and small list.
  int Height(int title_small, int space, int list_small) const;
  void Draw();
  // 0 for the event 0. A choice on the selector shows that frame (no action
  // runs); "Up" and "Down" propagate. 1 when one of them took the event.
  int Click(int event);
  int Motion(int event);
  // Only over the selector: scrolls by −steps and shows that frame. 1.
  int Scroll(int steps);
  // Page Up/Down, Home, End, arrows, Insert, Delete over the selector: the
  // window shows the frame of its value. 1 when used.
  int Keyboard(int key);
  void Leave();
  // One frame up (+1) or down (−1) and the action from the frame left to
  // the one reached: the action's result; 0 at either end, without a
  // window or a parent, or without an action (warned).
  int Propagate(int direction);
  // Bit 21, bit 60, or 0x400 with 0x2: the list follows the current
  // window's current frame. 1.
  int Update(std::uint64_t bits);

  Boxs frame;
  Selects selector;
  Buttons up, down;
  std::int32_t count = 0;
  Vorlan_2D* current = nullptr;
  Vorlan_2D* parent = nullptr;
  Propagate_Action action = nullptr;

 private:
  // "Up" shown below the last frame, "Down" above the first (with two
  // frames or more); a widget whose style changes is cleared when hidden
  // and drawn.
  void Buttons_Follow();
  // The window shows the parent's child at the selector's value.
  void Show_Value();
};
