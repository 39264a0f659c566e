// The TAG and marker panels: the labels (or the user markers) as a grid of
// buttons four to a row, each in its colour with its label text, scrolled
// by a vertical bar when the rows do not fit. A click reports the label; a
// right-button press opens an editor over a label's button (never label 0's)
// in which the user types a new text for the label table.
//
// Tool_Tag follows $TAG_NB with status lights or hiding chosen by its option
// word; Tool_Marker is the same grid over the $MARKER_ variables. Both lay
// out at most their own buttons whatever the count variable says. A missing
// $TAG_LOCK (no module registers it) reads as "nothing locked".
//
// Threads: the owner's window thread. Not copyable: a panel owns its buttons.
#pragma once

#include <cstdint>
#include <memory>

#include "widgets/boxes.h"
#include "widgets/buttons.h"
#include "widgets/sliders.h"
#include "widgets/texts.h"

// Option bits of Tool_Tag.
inline constexpr std::uint16_t TAG_LIGHT_SELECT = 0x1;
inline constexpr std::uint16_t TAG_LIGHT_LOCK = 0x10;
inline constexpr std::uint16_t TAG_HIDE_UNSELECTED = 0x20;
inline constexpr std::uint16_t TAG_LIGHT_ENABLE = 0x100;
inline constexpr std::uint16_t TAG_HIDE_DISABLED = 0x200;

// Redraw marks an update gathers.
inline constexpr int GRID_MARK_STATE = 0x1;
inline constexpr int GRID_MARK_DRAW = 0x2;
inline constexpr int GRID_MARK_CLEAR = 0x4;
inline constexpr int GRID_MARK_BIND = 0x8;
inline constexpr int GRID_MARK_BAR = 0x10;

// The interface metrics the owner read.
struct Grid_Metrics {
  int space;         // $INTERFACE_SPACE_DIM
  int cursor;        // $INTERFACE_CURSOR_DIM
  int border;        // $INTERFACE_BORDER_DIM
  int button_small;  // $INTERFACE_BUTTON_DIM_SML
};

class Label_Grid {
 public:
  virtual ~Label_Grid() = default;
  Label_Grid(const Label_Grid&) = delete;
  Label_Grid& operator=(const Label_Grid&) = delete;

  int Read() const { return int(current); }
  // Lays out the frame, the bar, the list area and the first `count`
  // buttons (bounded by the panel's own) in the owner's area. 1.
  int Resize(const Boxs& area, const Grid_Metrics& m);
  int Height(std::uint16_t rows, int border, int button_small) const;
  void Draw();
  // −1 for the event 0, a right-button press (which may open the editor) or
  // nothing hit; else the label clicked, which becomes current.
  int Click(int event);
  int Motion(int event);
  int Scroll(int steps);
  // Keys of the label editor: 1 while used, 0 when it is idle or there is
  // no label table.
  int Keyboard(int key);
  void Leave();
  virtual int Update(std::uint64_t bits) = 0;

  std::int16_t options = 0;
  std::uint32_t current = 0;
  Boxs frame;
  Boxs list;
  std::unique_ptr<Buttons[]> buttons;
  Sliders scroll;
  Texts editor;
  std::int32_t edited = -1;
  std::int32_t band_low = 0, band_high = 0;

  // The labels laid out, and how many buttons the panel owns.
  int Laid_Out() const { return laid_; }
  int Capacity() const { return capacity_; }
  // True when button i lies in the visible band.
  bool Visible(int i) const;

 protected:
  Label_Grid(int capacity, std::int16_t option_word);
  // The count variable ($TAG_NB or $MARKER_NB), NULL when missing.
  virtual const std::uint16_t* Count_Variable() const = 0;
  // The label table ($TAG_LABEL or $MARKER_LABEL), NULL when missing.
  char** Labels() const;
  virtual const char* Label_Variable() const = 0;
  // Colour of label i; false to leave the button's colour as it is.
  virtual bool Colour_Of(int i, Colors* colour) const = 0;
  // What a layout gives each button beyond place and text.
  virtual void Dress(int i, Buttons& b, std::uint32_t area_flags) = 0;
  // Where a failed label copy is reported from, and the table's name.
  virtual const char* Copy_Source() const = 0;
  virtual const char* Copy_Variable() const = 0;

  // Places the bar, the list area and the buttons for the frame's height and
  // the count now; the bar's value kept when it still fits.
  void Lay_Grid();
  // The buttons' y after the bar moved.
  void Replace();
  void Cancel_Edit(bool redraw);
  // The name of label i: its text cut to 39 characters, or its number.
  void Name_Of(int i, Buttons& b) const;
  // The steps both panels' updates share, each adding its marks: the
  // current label from `variable`, the names, the colours. False when the
  // variable is missing (the update ends there).
  bool Follow_Current(const char* variable, int* marks);
  bool Follow_Names(int* marks);
  bool Follow_Colours(int* marks);
  // Applies the marks to the visible buttons.
  void Apply_Marks(int marks);
  int Count_Now() const;

  Grid_Metrics m_{};
  int laid_ = 0;
  std::uint32_t area_flags_ = 0;

 private:
  int capacity_;
};

class Tool_Tag : public Label_Grid {
 public:
  explicit Tool_Tag(std::uint16_t option_word = TAG_HIDE_UNSELECTED);
  // Bits 45 ($TAG_ENABLE), 46 ($TAG_SELECT), 44 ($TAG_LOCK), 22 ($TAG_CUR),
  // 47 ($TAG_LABEL), 38 (colours, and the grid laid out again), in this
  // order; a missing variable ends the update (not $TAG_LOCK). 1.
  int Update(std::uint64_t bits) override;

 protected:
  const std::uint16_t* Count_Variable() const override;
  const char* Label_Variable() const override;
  bool Colour_Of(int i, Colors* colour) const override;
  void Dress(int i, Buttons& b, std::uint32_t area_flags) override;
  const char* Copy_Source() const override;
  const char* Copy_Variable() const override;
};

class Tool_Marker : public Label_Grid {
 public:
  Tool_Marker();
  // Bits 22 ($MARKER_CUR), 47 ($MARKER_LABEL), 45 ($MARKER_ENABLE), 38
  // ($MARKER_COLOR), in this order; a missing variable ends the update. 1.
  int Update(std::uint64_t bits) override;

 protected:
  const std::uint16_t* Count_Variable() const override;
  const char* Label_Variable() const override;
  bool Colour_Of(int i, Colors* colour) const override;
  void Dress(int i, Buttons& b, std::uint32_t area_flags) override;
  const char* Copy_Source() const override;
  const char* Copy_Variable() const override;
};

inline constexpr int TAG_BUTTONS = 256;
inline constexpr int MARKER_BUTTONS = 64;
