// Vorlan_Window: one image window, the model's record of it (its mode, its
// pending words, the size of its image area, the camera of its 3D view: see
// core/model/window_record.h) with the widgets around it, which the model
// never sees: the frame box, the two scroll bars whose values give the scroll
// of the plane, and the image box.
//
// The window module creates the windows, keeps them in $WINDOW_PT and owns
// them; everybody else receives pointers.
//
// Threads: the widgets are touched on the GUI thread only.
#pragma once

#include "core/model/window_record.h"
#include "widgets/boxes.h"
#include "widgets/valuators.h"

class Vorlan_Window final : public Window_Record {
 public:
  Boxs Frame_Box;       // frame around the whole window
  Valuators Scroll_H;   // Value: horizontal scroll of the plane
  Valuators Scroll_V;   // Value: vertical scroll of the plane
  Boxs Image_Box;       // the image area inside the frame

  // [gui thread] Mode 2 (WINDOW_MODE_ONE), index 0, magic 0xACBC, module
  // 0x8FFFF, words 0, view rotation a half turn about x.
  Vorlan_Window();
  // [gui thread] Checks pointer and magic, then releases the widgets.
  ~Vorlan_Window() override;
  // The widgets own bitmaps and fonts: a copy would release them twice.
  Vorlan_Window(const Vorlan_Window&) = delete;
  Vorlan_Window& operator=(const Vorlan_Window&) = delete;

 private:
  // Scroll values count in whole plane pixels, cut toward zero.
  int Scroll_X() const override { return int(Scroll_H.Value); }
  int Scroll_Y() const override { return int(Scroll_V.Value); }
};
