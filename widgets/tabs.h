// Tabs: a strip of overlapping trapezoid tabs (TabItems) above a page frame.
// The current tab is drawn in front of the others and opens into the page.
// The caller's pattern: Grow (n, 0); each tab's Name (and Color); Current,
// Page_H; Init; Draw; Page (0); the page's contents. On a press, when Select
// reports a hit: Current := Read, Adjust, Page (0), the page again.
//
// A Current outside 0 .. Count-1 marks no tab current: every tab is drawn
// in its normal look and the page takes the strip's colour.
#pragma once

#include <cstdint>

#include "widgets/boxes.h"
#include "widgets/buttons.h"
#include "widgets/tools.h"

// A tab: the record of a button with its own trapezoid drawing.
class TabItems : public Tools {
 public:
  short Value = 0;        // 1 for the current tab
  short Hover = 0;        // 0 nothing painted, 1 hover painted, 2 normal painted
  short Slant = 0;        // horizontal inset of the top corners
  std::uint8_t Sides = 0;  // 0x01 right slanted edge in full (else its upper half); 0x10 the left one
  std::uint32_t* Graph_Off = nullptr;        // caller bitmaps in use (views)
  std::uint32_t* Graph_On = nullptr;
  std::uint32_t* Graph_Off_Hover = nullptr;
  std::uint32_t* Graph_On_Hover = nullptr;
  std::uint32_t* Own_Off = nullptr;          // never made by a tab; freed when set
  std::uint32_t* Own_On = nullptr;
  std::uint32_t* Own_Off_Hover = nullptr;
  std::uint32_t* Own_On_Hover = nullptr;
  short Value_Drawn = 0;  // Value at the last Draw or Adjust

  TabItems() = default;
  // [owner's thread] Frees the four own bitmaps, then the Tools part.
  ~TabItems();
  TabItems(const TabItems&) = delete;
  TabItems& operator=(const TabItems&) = delete;

  // [gui thread] Region, hit rectangle, font, caller bitmaps; sets the flat
  // bit (NULL keeps Window). Paints nothing.
  void Init(Win_Handle window);
  // [gui thread] Frame, caption and inside.
  void Draw();
  // [gui thread] Repaints after Value changed.
  void Adjust();
  // [gui thread] Hover painting; 1 when the cursor is on the tab. The event
  // word is not read.
  int Select(int event);
  // [gui thread] Repaints the normal look.
  void Deselect();
  // [gui thread] Value.
  int Read();

  // [gui thread] The tab-shaped frame, outline and inside.
  void Cadre(std::uint32_t flags, short v, short b, short x0, short x1, short y0, short y1);
  void Cadre_Outline(short x0, short x1, short y0, short y1);
  void Fill_Select(short hover, const std::uint32_t* bitmap, std::uint32_t flags, short inset, short x0, short x1,
                   short y0, short y1);

 private:
  void Caption(short y);
  void Paint_Look(int hover);
};

class Tabs : public Tools {
 public:
  short Current = 0;          // current tab
  short Aux = 0;              // carried for the caller
  short Page_H = 0;           // page height for Page (0)
  TabItems** Item = nullptr;  // NULL-terminated; array and tabs owned
  short Current_Drawn = 0;    // Current at the last paint
  short Count = 0;            // tabs
  short Tab_X = 0;            // x of the first tab
  short Tab_W = 0;            // width of every tab (the last also takes the remainder)
  short Slant = 0;            // the tabs' Slant
  Boxs Box;                   // prepared by Init; not painted

  Tabs() = default;
  // [owner's thread] Deletes the tabs and the array.
  ~Tabs();
  Tabs(const Tabs&) = delete;
  Tabs& operator=(const Tabs&) = delete;

  // [gui thread] Makes Item hold exactly n tabs with Flags tab_flags and
  // recounts Count. 1, or 0 after a memory failure (the strip is then empty).
  int Grow(int n, int tab_flags);
  // [gui thread] Lays out and initialises the tabs. Paints nothing.
  void Init(Win_Handle window);
  // [gui thread] Draws all tabs, the current one last.
  void Draw();
  // [gui thread] Redraws the tabs after Current changed.
  void Adjust();
  // [gui thread] Draws the page frame below the strip, h high (0: Page_H).
  void Page(int h);
  // [gui thread] Hover painting; 1 when a tab is under the cursor.
  int Select(int event);
  // [gui thread] Repaints every tab in its normal look.
  void Deselect();
  // [gui thread] Index of the tab under the cursor, or -1.
  int Read();

  // [gui thread] 1 when Current names a tab.
  int Current_Valid() const { return Current >= 0 && Current < Count && Item != nullptr ? 1 : 0; }

 private:
  void Update();
};
