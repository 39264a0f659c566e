/*
 * Shows a table of labels as a scrollable grid of coloured buttons and lets the user pick or
 * rename one. The base class does layout, scrolling, hit tests and editing; the two derived panels
 * supply the model variables, the colours and the order of their updates. Resize must come first,
 * since it sets the metrics, the window and the number of buttons laid out, which the other
 * methods loop over. An update changes button fields while gathering redraw marks, and Apply_Marks
 * then paints once for all of them. A rename writes straight into the model's label table and
 * broadcasts the change.
 */
#include "panels/toolbox/tool_tag.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/model/broadcast.h"
#include "core/model/change_words.h"
#include "core/model/model_variables.h"
#include "panels/toolbox/toolbox_texts.h"
#include "plugin_api/names/system_label_names.h"
#include "plugin_api/names/system_pin_names.h"
#include "plugin_api/names/unregistered_names.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"

namespace {

constexpr std::uint32_t Style_Frame = Tools_Disabled | Tools_Flat;  // 0x42
// A button counts as hidden only with all three bits set. The 0x3 put on a button under the editor
// covers just two of them, so that alone does not make it hidden.
constexpr std::uint32_t Style_Hidden = Tools_No_Frame | Tools_Disabled | Tools_Outline;  // 0x23
constexpr std::uint32_t Style_Light = Buttons_State_Light;  // 0x100000
constexpr std::uint32_t Style_Button = Tools_No_Black_Outline;  // 0x400000
constexpr std::uint32_t Editor_Idle = Texts_Single_Line | 0x3;
constexpr std::uint32_t Editor_Active = Texts_Single_Line;
constexpr std::uint32_t Bar_Active = 0x8000004;
// Includes the 0x2 of Tools_Disabled, which the drawing and event code tests to skip the bar;
// Bar_Active lacks it.
constexpr std::uint32_t Bar_Idle = 0x7;
constexpr int Name_Max = 39;
constexpr int Key_Escape = 27;

// For variables that hold a pointer to an array: null both when the variable is missing and when
// its array is. Scalar below is for variables that hold the value itself.
template <class T>
T* Table(const char* name) {
  auto* const* table = static_cast<T* const*>(Model_Variable_Address(name, true));
  return table != nullptr ? *table : nullptr;
}
const std::uint16_t* Scalar(const char* name) {
  return static_cast<const std::uint16_t*>(Model_Variable_Address(name, true));
}

// The lowest byte is the first component: 0x00FF8040 gives 64, 128, 255.
Colors From_Word(std::uint32_t rgb) { return Colors(int(rgb & 0xFF), int((rgb >> 8) & 0xFF), int((rgb >> 16) & 0xFF)); }

bool Hidden(const Buttons& b) { return (b.Flags & Style_Hidden) == Style_Hidden; }

// Hides or shows a button; the marks a change needs.
int Show(Buttons& b, bool shown) {
  if (shown == !Hidden(b)) return 0;
  if (shown) {
    b.Flags &= ~Style_Hidden;
    return GRID_MARK_DRAW;
  }
  b.Flags |= Style_Hidden;
  return GRID_MARK_DRAW | GRID_MARK_CLEAR;
}

// Returns a mark only on a real change, so an update that repeats the same states repaints
// nothing.
int Light(Buttons& b, bool on) {
  const short v = on ? 1 : 0;
  if (b.Light == v) return 0;
  b.Light = v;
  return GRID_MARK_STATE;
}

}  // namespace

// ---- The grid ---------------------------------------------------------------

Label_Grid::Label_Grid(int capacity, std::int16_t option_word)
    : options(option_word), buttons(new Buttons[std::size_t(capacity)]), capacity_(capacity) {}

// The bound keeps each loop inside the button array, whatever the model's count says; a missing
// variable gives an empty grid.
int Label_Grid::Count_Now() const {
  const std::uint16_t* nb = Count_Variable();
  return nb != nullptr ? std::min<int>(*nb, capacity_) : 0;
}

char** Label_Grid::Labels() const { return Table<char*>(Label_Variable()); }

// Tests the button's top edge against the band from Lay_Grid, with one pixel of tolerance at
// either end. With the list at 100, 90 high and rows of 30, the band is 99 to 161: a row at 160
// shows, one at 190 does not.
bool Label_Grid::Visible(int i) const {
  return i >= 0 && i < laid_ && buttons[i].Y >= band_low && buttons[i].Y <= band_high;
}

// Takes rows, not labels. A border of 2, buttons of 20 and 3 rows give 4 + 66 + 5 = 75.
int Label_Grid::Height(std::uint16_t rows, int border, int button_small) const {
  return 2 * border + (button_small + border) * int(rows) + 5;
}

// The label is passed as an argument and not as the format, so a percent sign in it is printed as
// it is. A null entry falls back to the number, like a missing table.
void Label_Grid::Name_Of(int i, Buttons& b) const {
  char** labels = Labels();
  if (labels != nullptr && labels[i] != nullptr) {
    (void)b.Set_Name("%.*s", Name_Max, labels[i]);
  } else {
    (void)b.Set_Name("%d", i);
  }
}

int Label_Grid::Resize(const Boxs& area, const Grid_Metrics& m) {
  m_ = m;
  area_flags_ = area.Flags;
  frame.Flags = Style_Frame;
  frame.X = area.X;
  frame.Y = area.Y;
  frame.W = area.W;
  frame.H = area.H;
  frame.Border = area.Border;
  frame.Color = area.Color;
  frame.Window = area.Window;
  for (Tools* t : {static_cast<Tools*>(&scroll), static_cast<Tools*>(&list), static_cast<Tools*>(&editor)}) {
    t->Color = area.Color;
    t->Window = area.Window;
  }
  editor.Font_Name = area.Font_Name;
  editor.Font_Weight = area.Font_Weight;
  editor.Font_Size = area.Font_Size;
  // -1 lies outside the bar's range, so Lay_Grid replaces it with the range's end, where the last
  // row, the one with label 0, is in view.
  scroll.Value = -1.0f;  // a new layout starts at the top
  laid_ = Count_Now();
  for (int i = 0; i < laid_; ++i) {
    Buttons& b = buttons[i];
    b.Font_Name = area.Font_Name;
    b.Font_Weight = area.Font_Weight;
    b.Font_Size = area.Font_Size;
    b.Border = area.Border;
    // Starts each button visible and unlit; hiding is left to a later Update.
    b.Flags = (area.Flags & Style_Light) != 0 ? (Style_Button | Style_Light) : Style_Button;
    b.Light = 0;
    Name_Of(i, b);
    Dress(i, b, area.Flags);
  }
  Lay_Grid();
  editor.X = 0;
  editor.Y = 0;
  editor.H = short(m.border + m.button_small);
  editor.Flags = Editor_Idle;
  editor.Border = 1;
  if (frame.Window != nullptr) {
    frame.Init(nullptr);
    editor.Init(nullptr);
  }
  edited = -1;
  return 1;
}

void Label_Grid::Lay_Grid() {
  const int a = frame.Border_Width();
  const int r = m_.border + m_.button_small;
  const int n = Count_Now();
  laid_ = n;
  // Rounds up to whole rows: 10 labels need (10 + 3) / 4 = 3 rows.
  const int grid = r * ((n + 3) / 4);
  const int hs = frame.H - 2 * a - 4;
  scroll.X = short(frame.X + a + 2);
  scroll.Y = short(frame.Y + a + 2);
  scroll.W = short(m_.cursor);
  scroll.H = short(std::max(hs, 0));
  scroll.Border = 1;
  const bool active = frame.H - 2 * SPACE < grid;
  if (active) {
    // The furthest the grid can shift: with 300 of rows in a height of 200 it is 100, which puts
    // the last row's lower edge at the bottom of the list.
    const float top = float(grid - hs);
    scroll.Flags = Bar_Active;
    scroll.Range_Start = 0.0f;
    scroll.Range_End = top;
    // A value that no longer fits, for instance after the count fell, moves to the end of the
    // range; otherwise the user's position is kept.
    scroll.Value = scroll.Value < 0.0f || scroll.Value > top ? top : scroll.Value;
    scroll.Step = float(r);
    scroll.Larg_Adjust(float(hs), float(grid));
  } else {
    scroll.Flags = Bar_Idle;
    scroll.Range_Start = 0.0f;
    scroll.Range_End = 1.0f;
    scroll.Value = 0.0f;
  }
  // The list gives up width on the left only when the bar is in use.
  const int shift = active ? m_.cursor + m_.space : 0;
  list.Flags = (area_flags_ & Style_Light) | Style_Frame;
  list.X = short(frame.X + a + 2 + shift);
  list.Y = scroll.Y;
  list.H = scroll.H;
  list.W = short(std::max(frame.W - 2 * a - 4 - shift, 0));
  band_low = list.Y - 1;
  band_high = list.Y + list.H - r + 1;
  const int column = list.W / 4;
  editor.W = short(column);
  for (int i = n - 1; i >= 0; --i) {
    Buttons& b = buttons[i];
    Colors c;
    if (Colour_Of(i, &c)) b.Color = c;
    // Columns follow the index, but rows are filled from the highest label down. With 10 labels,
    // labels 9, 8, 7 and 6 form the first row in columns 1, 0, 3 and 2, and label 0 lands in the
    // third row, column 0. A change of count can therefore move buttons that already existed.
    b.X = short(list.X + column * (i % 4));
    b.Y = short(list.Y + r * ((n - 1 - i) / 4) - int(scroll.Value));
    b.W = short(column);
    b.H = short(r);
    if (frame.Window != nullptr) b.Init(frame.Window);
  }
  if (frame.Window != nullptr) {
    scroll.Init(nullptr);
    list.Init(nullptr);
  }
}

// Uses the count from the last layout and not the model's current one, so the rows still match the
// bar's range. The formula has to stay the same as in Lay_Grid, whose list and bar share one Y.
void Label_Grid::Replace() {
  const int r = m_.border + m_.button_small;
  for (int i = 0; i < laid_; ++i) {
    buttons[i].Y = short(r * ((laid_ - 1 - i) / 4) - int(scroll.Value) + scroll.Y);
    if (frame.Window != nullptr) buttons[i].Init(nullptr);
  }
  Draw();
}

void Label_Grid::Draw() {
  if (frame.Window == nullptr) return;
  frame.Draw();
  if ((scroll.Flags & Tools_Disabled) == 0) scroll.Draw();
  for (int i = 0; i < laid_; ++i)
    if (Visible(i)) buttons[i].Draw();
  // Drawn last because it lies over a button.
  if (edited >= 0) editor.Draw();
}

// Drops the typed text and gives the button its normal style back. Callers that go on to Replace
// pass false, since that redraws the grid anyway.
void Label_Grid::Cancel_Edit(bool redraw) {
  if (edited < 0) return;
  if (editor.Window != nullptr) editor.Input(Key_Escape);
  editor.Flags = Editor_Idle;
  Buttons& b = buttons[edited];
  b.Flags &= ~std::uint32_t(0x3);
  edited = -1;
  if (redraw && b.Window != nullptr) b.Draw();
}

int Label_Grid::Click(int event) {
  if (event == 0) return -1;
  if (frame.Window == nullptr) return -1;
  if (event == (Mouse_Press | Mouse_Right)) {
    // Starts at 1, so label 0 cannot be renamed. An edit already open is cancelled only once
    // another button is hit.
    for (int j = 1; j < laid_; ++j) {
      if (!Visible(j) || buttons[j].Select(Mouse_Hit_Test) == 0) continue;
      Cancel_Edit(true);
      Buttons& b = buttons[j];
      editor.X = b.X;
      editor.Y = b.Y;
      editor.Flags = Editor_Active;
      editor.Init(nullptr);
      char** labels = Labels();
      (void)editor.Read("%s", labels != nullptr && labels[j] != nullptr ? labels[j] : "");
      editor.Draw();
      edited = j;
      b.Flags |= 0x3;
      return -1;
    }
    return -1;
  }
  Cancel_Edit(true);
  // The bar is asked first; the buttons get the click only when the bar is idle or not hit.
  if ((scroll.Flags & Tools_Disabled) != 0 || scroll.Select(event) == 0) {
    for (int j = 0; j < laid_; ++j) {
      if (!Visible(j) || Hidden(buttons[j]) || buttons[j].Select(Mouse_Hit_Test) == 0) continue;
      // The cast loses nothing: the larger panel has 256 buttons, so j is at most 255.
      current = std::uint8_t(j);
      return j;
    }
    return -1;
  }
  scroll.Value = scroll.Read();
  Replace();
  return -1;
}

int Label_Grid::Motion(int event) {
  if (frame.Window == nullptr) return 0;
  for (int i = 0; i < laid_; ++i)
    if (Visible(i) && !Hidden(buttons[i])) (void)buttons[i].Select(event & Mouse_Event_Mask);
  if (edited >= 0) (void)editor.Select(event & Mouse_Event_Mask, 0, 0);
  // Plain moves are kept from the bar; other events may drag it, and then the open edit is dropped
  // because its button is about to move.
  if ((scroll.Flags & Tools_Disabled) == 0 && (event & Mouse_Event_Mask) != Mouse_Move && scroll.Select(event) != 0) {
    scroll.Value = scroll.Read();
    Cancel_Edit(false);
    Replace();
    return 1;
  }
  return 0;
}

int Label_Grid::Scroll(int steps) {
  Cancel_Edit(false);
  if ((scroll.Flags & Tools_Disabled) == 0) (void)scroll.Scroll(-steps);
  Replace();
  return 1;
}

int Label_Grid::Keyboard(int key) {
  char** labels = Labels();
  // The label table is looked up again for each key, so an edit cannot write into a table that has
  // gone.
  if (labels == nullptr || edited < 0 || editor.Flags != Editor_Active) return 0;
  if (key == Key_Escape) {
    Cancel_Edit(true);
    return 1;
  }
  editor.Input(key);
  const char* text = editor.Update();
  // No text yet means the entry goes on; the key still counts as used.
  if (text == nullptr) return 1;
  editor.Flags = Editor_Idle;
  const int j = edited;
  edited = -1;
  Buttons& b = buttons[j];
  // An empty entry keeps the old label but still ends the edit and sends the broadcast.
  if (text[0] != '\0') {
    // The copy is made before the old text is freed, so when memory runs out the table keeps a
    // valid label.
    char* copy = strdup(text);
    if (copy == nullptr) {
      Error_Fct(nullptr, Level_Warning, "line %-4d of %s \nmemory error in strdup (var=%s)", __LINE__, Copy_Source(),
                Copy_Variable());
      b.Flags &= ~std::uint32_t(0x3);
      return 0;
    }
    std::free(labels[j]);  // the tables' texts live on the one heap all modules share
    labels[j] = copy;
    (void)b.Set_Name("%.*s", Name_Max, copy);
  }
  b.Flags &= ~std::uint32_t(0x3);
  if (b.Window != nullptr) {
    b.Init(nullptr);
    b.Draw();
  }
  (void)Fct_Update(UPDATE_TAG_NAMES, Broadcast_Target::All(), Broadcast_Target::All(), nullptr);
  return 1;
}

void Label_Grid::Leave() {
  Cancel_Edit(true);
  if (frame.Window == nullptr) return;
  for (int i = 0; i < laid_; ++i)
    if (Visible(i)) buttons[i].Deselect();
  if ((scroll.Flags & Tools_Disabled) == 0) scroll.Deselect();
}

// Marks the one button whose index equals the variable. A value beyond the grid leaves no button
// marked, but `current` still takes it.
bool Label_Grid::Follow_Current(const char* variable, int* marks) {
  const std::uint16_t* cur = Scalar(variable);
  if (cur == nullptr) return false;
  for (int i = 0; i < laid_; ++i) {
    const short v = i == *cur ? 1 : 0;
    if (buttons[i].Value != v) *marks |= GRID_MARK_STATE;
    buttons[i].Value = v;
  }
  current = *cur;
  return true;
}

bool Label_Grid::Follow_Names(int* marks) {
  if (Labels() == nullptr) return false;
  for (int i = 0; i < laid_; ++i) {
    // A copy is needed because Name_Of sets the button's name anew, and the comparison below must
    // see the old text.
    const std::string before = buttons[i].Name != nullptr ? buttons[i].Name : "";
    Name_Of(i, buttons[i]);
    if (before != (buttons[i].Name != nullptr ? buttons[i].Name : "")) *marks |= GRID_MARK_DRAW;
  }
  return true;
}

bool Label_Grid::Follow_Colours(int* marks) {
  Colors c;
  // Label 0 serves as a probe for the colour tables; if they are missing, no button is touched.
  if (!Colour_Of(0, &c)) return false;
  for (int i = 0; i < laid_; ++i) {
    if (Colour_Of(i, &c) && c.get() != buttons[i].Color.get()) {
      buttons[i].Color = c;
      *marks |= GRID_MARK_DRAW | GRID_MARK_BIND;
    }
  }
  return true;
}

// The marks hold for the grid as a whole: one changed button repaints all the visible ones.
void Label_Grid::Apply_Marks(int marks) {
  if (marks == 0 || frame.Window == nullptr) return;
  if ((marks & GRID_MARK_BAR) != 0 && (scroll.Flags & Tools_Disabled) == 0) scroll.Draw();
  for (int i = 0; i < laid_; ++i) {
    if (!Visible(i)) continue;
    Buttons& b = buttons[i];
    if ((marks & GRID_MARK_BIND) != 0) b.Init(nullptr);
    // A hidden button is not drawn below, so its old picture has to be filled with the list's
    // colour here.
    if ((marks & GRID_MARK_CLEAR) != 0 && Hidden(b)) {
      Z_Bracket bracket(b.Window);
      if (bracket.ok()) (void)Z_Fill_Color(b.X, b.Y, b.X + b.W, b.Y + b.H, list.Color.get());
    }
    if ((marks & GRID_MARK_DRAW) != 0 && !Hidden(b)) b.Draw();
    // With a state change alone the lighter Adjust is enough; when a draw is due, Draw shows the
    // state as well.
    if (marks == GRID_MARK_STATE && !Hidden(b)) b.Adjust();
  }
}

// ---- TAG --------------------------------------------------------------------

Tool_Tag::Tool_Tag(std::uint16_t option_word) : Label_Grid(TAG_BUTTONS, std::int16_t(option_word)) {}

const std::uint16_t* Tool_Tag::Count_Variable() const { return Scalar(var_names::TAG_NB); }
const char* Tool_Tag::Label_Variable() const { return var_names::TAG_LABEL; }
const char* Tool_Tag::Copy_Source() const { return "tool_tag"; }
const char* Tool_Tag::Copy_Variable() const { return "(*TAG_Label_Pt)[Tag_Label_Cur]"; }

// Label 0 has a fixed grey. The others use the high byte of 16-bit components, so 0xFF00 becomes
// 255. All three tables must exist.
bool Tool_Tag::Colour_Of(int i, Colors* colour) const {
  const std::uint16_t *red = Table<std::uint16_t>(var_names::TAG_RED), *grn = Table<std::uint16_t>(var_names::TAG_GRN),
                      *blu = Table<std::uint16_t>(var_names::TAG_BLU);
  if (red == nullptr || grn == nullptr || blu == nullptr) return false;
  *colour = i == 0 ? Colors(170, 170, 170) : Colors(red[i] >> 8, grn[i] >> 8, blu[i] >> 8);
  return true;
}

// Nothing to add at layout: lights and hiding come from the model in Update, so after Resize the
// buttons stay visible and unlit until an update with those bits.
void Tool_Tag::Dress(int, Buttons&, std::uint32_t) {}

int Tool_Tag::Update(std::uint64_t bits) {
  const int n = laid_;
  int marks = 0;
  if ((bits & UPDATE_TAG_ENABLE.bits) != 0) {
    const std::uint8_t* enable = Table<std::uint8_t>(var_names::TAG_ENABLE);
    // Marks gathered so far are applied before leaving, or buttons already changed would keep
    // their old picture.
    if (enable == nullptr) return Apply_Marks(marks), 1;
    for (int i = 0; i < n; ++i) {
      if ((options & TAG_LIGHT_ENABLE) != 0) marks |= Light(buttons[i], enable[i] != 0);
      if ((options & TAG_HIDE_DISABLED) != 0) marks |= Show(buttons[i], enable[i] != 0);
    }
  }
  // Runs after the enable step, so if options for both are set and both bits arrive, the selection
  // decides the light.
  if ((bits & UPDATE_TAG_SELECT.bits) != 0) {
    const std::uint8_t* select = Table<std::uint8_t>(var_names::TAG_SELECT);
    if (select == nullptr) return Apply_Marks(marks), 1;
    for (int i = 0; i < n; ++i) {
      if ((options & TAG_LIGHT_SELECT) != 0) marks |= Light(buttons[i], select[i] != 0);
      if ((options & TAG_HIDE_UNSELECTED) != 0) marks |= Show(buttons[i], select[i] != 0);
    }
  }
  if ((bits & UPDATE_TAG_LOCK.bits) != 0) {
    // No module registers the locks: missing means nothing is locked.
    const std::uint8_t* lock = Table<std::uint8_t>(var_names::TAG_LOCK);
    for (int i = 0; i < n; ++i) {
      const bool locked = lock != nullptr && lock[i] != 0;
      if ((options & TAG_LIGHT_LOCK) != 0) marks |= Light(buttons[i], locked);
      // This step only hides, and comes after the selection, so a label both selected and locked
      // ends up hidden.
      if ((options & TAG_HIDE_UNSELECTED) != 0 && locked) marks |= Show(buttons[i], false);
    }
  }
  if ((bits & UPDATE_TAG_CUR.bits) != 0 && !Follow_Current(var_names::TAG_CUR, &marks)) return Apply_Marks(marks), 1;
  if ((bits & UPDATE_TAG_NAMES.bits) != 0 && !Follow_Names(&marks)) return Apply_Marks(marks), 1;
  if ((bits & UPDATE_TAG_COLOURS.bits) != 0) {
    if (!Follow_Colours(&marks)) return Apply_Marks(marks), 1;
    // The count may have changed with the colours: the grid again.
    const int before = laid_;
    Lay_Grid();
    // Buttons beyond the old count were not prepared by Resize. If the count goes from 10 to 12,
    // buttons 10 and 11 get their style and name here; Lay_Grid has already given them place and
    // colour.
    for (int i = before; i < laid_; ++i) {
      buttons[i].Flags = (area_flags_ & Style_Light) != 0 ? (Style_Button | Style_Light) : Style_Button;
      Name_Of(i, buttons[i]);
    }
    marks |= GRID_MARK_BAR;
  }
  Apply_Marks(marks);
  return 1;
}

// ---- Markers ----------------------------------------------------------------

Tool_Marker::Tool_Marker() : Label_Grid(MARKER_BUTTONS, 0) {}

const std::uint16_t* Tool_Marker::Count_Variable() const { return Scalar(var_names::MARKER_NB); }
const char* Tool_Marker::Label_Variable() const { return var_names::MARKER_LABEL; }
const char* Tool_Marker::Copy_Source() const { return "tool_marker"; }
const char* Tool_Marker::Copy_Variable() const { return "(*Marker_Label_Pt)[ID_Label_Cur]"; }

bool Tool_Marker::Colour_Of(int i, Colors* colour) const {
  const std::uint32_t* packed = Table<std::uint32_t>(var_names::MARKER_COLOR);
  if (packed == nullptr) return false;
  *colour = From_Word(packed[i]);
  return true;
}

// Sets the light and the current mark at layout, so the grid is right before the first Update. The
// light is used only if the owner's area asks for it.
void Tool_Marker::Dress(int i, Buttons& b, std::uint32_t area_flags) {
  const std::uint8_t* enable = Table<std::uint8_t>(var_names::MARKER_ENABLE);
  if ((area_flags & Style_Light) != 0) b.Light = enable != nullptr && enable[i] != 0 ? 1 : 0;
  const std::uint16_t* cur = Scalar(var_names::MARKER_CUR);
  b.Value = cur != nullptr && *cur == i ? 1 : 0;
}

int Tool_Marker::Update(std::uint64_t bits) {
  const int n = laid_;
  int marks = 0;
  if ((bits & UPDATE_TAG_CUR.bits) != 0 && !Follow_Current(var_names::MARKER_CUR, &marks)) return Apply_Marks(marks), 1;
  if ((bits & UPDATE_TAG_NAMES.bits) != 0 && !Follow_Names(&marks)) return Apply_Marks(marks), 1;
  if ((bits & UPDATE_TAG_ENABLE.bits) != 0) {
    const std::uint8_t* enable = Table<std::uint8_t>(var_names::MARKER_ENABLE);
    if (enable == nullptr) return Apply_Marks(marks), 1;
    for (int i = 0; i < n; ++i) {
      // A changed light asks for a full draw here, where the TAG panel asks only for a state
      // change.
      if (buttons[i].Light != enable[i]) marks |= GRID_MARK_DRAW;
      buttons[i].Light = enable[i];
    }
  }
  // Only the colours are followed: the marker count is read by Resize, so a new count takes effect
  // at the next layout.
  if ((bits & UPDATE_TAG_COLOURS.bits) != 0) {
    if (!Follow_Colours(&marks)) return Apply_Marks(marks), 1;
  }
  Apply_Marks(marks);
  return 1;
}
