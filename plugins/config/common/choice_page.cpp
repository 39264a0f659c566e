/*
 * Carries out the entry points of a page that shows one setting, with one body branching on the
 * page's layout. Register sets the metrics that every size here derives from, Resize then places
 * the widgets over the shell's background box, and Draw paints them while the page is open and
 * shown. Click stores what a widget reads as the pending choice. The read functions fill that
 * choice from the owner's variable, and the apply functions write it back and broadcast the
 * update.
 */
#include "plugins/config/common/choice_page.h"

#include <cstdlib>
#include <cstring>

#include "core/model/broadcast.h"

namespace config_choice {

namespace {

constexpr std::uint32_t Selector_Style = 0x2100;      // caption at the left, centred
constexpr std::uint32_t Frame_Style = 0x2102;         // caption at the left, never a hit
constexpr std::uint32_t Framed_List_Style = 0x40000040;  // one of, flat
constexpr std::uint32_t List_One_Style = 0x40000000;

// A null table counts as empty, and the first null or "" entry ends the count, so {"None", "4",
// ""} gives 2.
int Count(const char* const* options) {
  int n = 0;
  while (options != nullptr && options[n] != nullptr && options[n][0] != '\0') ++n;
  return n;
}

// With the normal metrics (gap 6, row 26) a selector page is 32 high, two selectors 70 and a
// framed list 38. The text size is 14 or 28, so text / 14 is the scale, 1 or 2, applied to
// list_height.
int Height(const Page& p) {
  const config_page::Metrics& m = p.shell.m;
  switch (p.layout) {
    case Layout::Selector: return m.gap + m.row;
    case Layout::Two_Selectors: return 2 * m.row + 3 * m.gap;
    case Layout::Framed: return 2 * m.gap + m.row;
    case Layout::List_Many:
    case Layout::List_One: return p.list_height * (m.text / 14);
  }
  return 0;
}

// Runs again at each resize. Position, fonts and colours are set afresh, but Current is left
// alone, so the pending choice survives.
void Lay_Selector(Page& p, int which, int y, const char* caption, const char* const* options) {
  const config_page::Metrics& m = p.shell.m;
  Selects& s = p.selector[which];
  s.Flags = Selector_Style;
  s.Name = caption;
  s.X = p.shell.background.X;
  s.Y = short(y);
  s.W = p.shell.background.W;
  s.H = short(m.gap + m.row);
  s.Value_W = short(m.option_w);
  s.Arrow_Size = short(m.row - m.gap - 2);
  s.Border = short(m.frame);
  p.shell.Font(s, m.text - 2);
  p.shell.Paint(s);
  // The items are made only while there are none; later layouts reuse them with their names.
  if (s.Item == nullptr) {
    const int n = Count(options);
    if (s.Grow(n) != 0)
      for (int i = 0; i < n; ++i) (void)s.Item[i]->Set_Name("%s", options[i]);
  }
  // Done on each layout, not just at creation, so that existing items follow a changed colour or
  // text size. The item array ends with a null pointer.
  for (int i = 0; s.Item != nullptr && s.Item[i] != nullptr; ++i) {
    p.shell.Paint(*s.Item[i]);
    p.shell.Font(*s.Item[i], m.text - 2);
  }
  s.Init(p.shell.Window());
}

// The framed layout places the frame first, because the list's position is taken from it. The
// frame carries the caption there and the list has none; the other layouts give the caption to the
// list.
void Lay_List(Page& p) {
  const config_page::Metrics& m = p.shell.m;
  CheckLists& l = p.list;
  l.List = p.options;
  if (p.layout == Layout::Framed) {
    Boxs& f = p.frame;
    f.Flags = Frame_Style;
    f.Name = p.caption;
    f.X = p.shell.background.X;
    f.Y = p.shell.background.Y;
    f.W = p.shell.background.W;
    f.H = short(2 * m.gap + m.row);
    f.Border = short(m.frame);
    p.shell.Font(f, p.frame_caption_large ? m.text : m.text - 2);
    p.shell.Paint(f);
    f.Init(p.shell.Window());
    l.Flags = Framed_List_Style;
    l.Name = nullptr;
    // Right-aligned inside the frame: a frame at 0 with width 399 puts the list at 399 - 6 - 150 =
    // 243.
    l.X = short(f.X + f.W - m.gap - m.option_w);
    l.Y = short(f.Y + m.gap);
    l.W = short(m.option_w);
    l.H = short(m.row);
    p.shell.Font(l, m.text - 2);
  } else {
    l.Flags = p.layout == Layout::List_One ? List_One_Style : 0;
    l.Name = p.caption;
    l.X = p.shell.background.X;
    l.Y = p.shell.background.Y;
    l.W = p.shell.background.W;
    l.H = short(Height(p));
    p.shell.Font(l, m.text);
  }
  l.Border = short(m.frame);
  p.shell.Paint(l);
  l.Init(p.shell.Window());
}

void Lay_Out(Page& p) {
  switch (p.layout) {
    case Layout::Selector:
      Lay_Selector(p, 0, p.shell.background.Y, p.caption, p.options);
      break;
    case Layout::Two_Selectors:
      Lay_Selector(p, 0, p.shell.background.Y, p.caption, p.options);
      // The top selector starts at 2 * 6 + 26 = 38 in the normal size. The bottom one ends at 32,
      // so a gap of 6 separates them, and 38 + 32 gives the 70 of Height.
      Lay_Selector(p, 1, p.shell.background.Y + 2 * p.shell.m.gap + p.shell.m.row, p.caption_top, p.options_top);
      break;
    default:
      Lay_List(p);
      break;
  }
}

// Gives 0 for the list layouts, so the callers' selector loops do nothing there.
int Selector_Count(const Page& p) {
  if (p.layout == Layout::Selector) return 1;
  return p.layout == Layout::Two_Selectors ? 2 : 0;
}

}  // namespace

// The index is not checked here; callers compare it with Option_Count first. For a list layout
// `which` has no effect.
void Page::Set_Choice(int index, int which) {
  if (Has_Selector())
    selector[which].Current = short(index);
  else
    list.Value = std::uint64_t(index);
}

const char* Page::Option(int index, int which) const {
  const char* const* table = which == 0 ? options : options_top;
  return index >= 0 && index < Count(table) ? table[index] : "";
}

int Page::Option_Count(int which) const { return Count(which == 0 ? options : options_top); }

// The shell must register first: Height reads the metrics that this call sets.
int Register(Page& p, int* colour) {
  p.shell.Register(colour);
  return Height(p);
}

// The background box is remade before the layout, which takes its position, width and window from
// it.
int Resize(Page& p, Win_Handle window, int width, int height) {
  p.shell.Resized(window, width, height);
  Lay_Out(p);
  return 1;
}

int Draw(Page& p) {
  p.shell.Trace("Ctrl_Draw()");
  if (!p.shell.Visible()) return 1;
  switch (p.layout) {
    case Layout::Selector:
      p.selector[0].Draw();
      break;
    case Layout::Two_Selectors:
      // The selectors cover 64 of the page's 70 pixels in height, so the strip between them needs
      // its own clearing.
      p.shell.background.Clear();
      p.selector[0].Draw();
      p.selector[1].Draw();
      break;
    case Layout::Framed:
      p.frame.Draw();
      p.list.Draw();
      break;
    default:
      p.list.Draw();
      break;
  }
  return 1;
}

// The hover flag, set by Motion, lets the deselecting run once per visit; further calls return
// early.
int Leave(Page& p) {
  if (!p.shell.Visible() || p.shell.hover == 0) return 1;
  p.shell.hover = 0;
  for (int i = 0; i < Selector_Count(p); ++i) p.selector[i].Deselect();
  if (!p.Has_Selector()) p.list.Deselect();
  return 1;
}

int Click(Page& p, Win_Handle window, int flags, int x, int y) {
  p.shell.Trace("Ctrl_Click()");
  if (flags == 0) return 1;
  // The cursor has to be placed before Select, which tests the widgets against it.
  p.shell.Cursor(window, x, y);
  for (int i = 0; i < Selector_Count(p); ++i) {
    Selects& s = p.selector[i];
    if (s.Select(flags) == 0) continue;
    const int r = s.Read();
    // A negative result means no option was read, and the pending choice stays as it was.
    if (r >= 0) {
      s.Current = short(r);
      s.Adjust();
    }
  }
  // A check list takes presses only: a release over the row would undo it.
  if (!p.Has_Selector() && p.list.Select(flags) != 0 && (flags & Mouse_Press) != 0) {
    const std::int64_t r = p.list.Read();
    if (r >= 0) {
      p.list.Value = std::uint64_t(r);
      p.list.Adjust();
    }
  }
  return 1;
}

int Key(Page& p, Win_Handle, int key, int x, int y) {
  p.shell.Trace_Input("key", key, x, y);
  return 0;
}

// Select is called for its effect on the widgets alone; its result is dropped and the pending
// choice is not set here.
int Motion(Page& p, Win_Handle window, int flags, int x, int y) {
  p.shell.Trace_Input("up_down", flags, x, y);
  p.shell.hover = 1;
  p.shell.Cursor(window, x, y);
  for (int i = 0; i < Selector_Count(p); ++i) (void)p.selector[i].Select(flags);
  if (!p.Has_Selector()) (void)p.list.Select(flags);
  return 1;
}

int Scroll(Page& p, Win_Handle window, int clicks, int x, int y) {
  p.shell.Trace("Ctrl_Scroll(val=%d)", clicks);
  p.shell.Cursor(window, x, y);
  // Scrolls just the selector that the hit test finds under the cursor. List layouts have no
  // selector and ignore the wheel.
  for (int i = 0; i < Selector_Count(p); ++i)
    if (p.selector[i].Select(Mouse_Hit_Test) != 0) (void)p.selector[i].Scroll(clicks);
  return 0;
}

// strtod stops at the first character that is not part of a number, so "16 x" gives 16. Text
// without a leading number gives 0, as does an index out of range.
double Option_Number(const Page& p, int index) {
  const char* text = p.Option(index);
  return std::strcmp(text, "None") == 0 ? 0.0 : std::strtod(text, nullptr);
}

// With the options "None", "4", "8", "16" a value of 5 gives index 2. The table must ascend for
// this to be the nearest option above.
int First_At_Least(const Page& p, double value) {
  for (int i = 0; i < p.Option_Count(); ++i)
    if (Option_Number(p, i) >= value) return i;
  return -1;
}

bool Owner(const char* variable, std::int64_t* value) { return config_page::Read_Int(variable, value); }

// A value of 0x0103 gives index 3. An index beyond the table leaves the pending choice unchanged,
// as does an unreadable variable.
void Read_Low_Byte(Page& p, const char* variable) {
  std::int64_t v = 0;
  if (!Owner(variable, &v)) return;
  const int index = int(v & 0xFF);
  if (index < p.Option_Count()) p.Set_Choice(index);
}

void Read_Index(Page& p, const char* variable) {
  std::int64_t v = 0;
  if (Owner(variable, &v) && v >= 0 && v < p.Option_Count()) p.Set_Choice(int(v));
}

// The cast before the mask turns a negative number into its bit pattern: -1 becomes 0xFFFFFFFF.
void Read_Bits(Page& p, const char* variable) {
  std::int64_t v = 0;
  if (Owner(variable, &v)) p.Set_List_Value(std::uint64_t(v) & 0xFFFFFFFFu);
}

void Broadcast(std::uint64_t update) {
  if (update != 0) (void)Fct_Update(Update_Word(update), nullptr, nullptr, nullptr);
}

namespace {

// The variable is written before the broadcast, so that whoever answers the update finds the new
// value.
void Apply_Choice(Page& p) {
  (void)config_page::Write_Number(p.variable, p.Choice());
  Broadcast(p.update);
}

// A double holds each 32-bit number exactly, so no bit is lost on the way through Write_Number.
void Apply_Bits(Page& p) {
  (void)config_page::Write_Number(p.variable, double(p.List_Value() & 0xFFFFFFFFu));
  Broadcast(p.update);
}

}  // namespace

// Page records hold a Behaviour by value. constinit has these filled before any dynamic
// initialisation, so a record built at start-up copies complete function pointers. The page's
// `line` is the printf format and must match the argument: %s for the text behaviours, an int
// conversion for the index, an unsigned one for the bits.
constinit const Behaviour Low_Byte_Text = {[](Page& p) { Read_Low_Byte(p, p.variable); }, Apply_Choice,
                                 [](Page& p, FILE* f) { std::fprintf(f, p.line, p.Option(p.Choice())); }};
constinit const Behaviour Low_Byte_Index = {[](Page& p) { Read_Low_Byte(p, p.variable); }, Apply_Choice,
                                  [](Page& p, FILE* f) { std::fprintf(f, p.line, p.Choice()); }};
constinit const Behaviour Index_Text = {[](Page& p) { Read_Index(p, p.variable); }, Apply_Choice,
                              [](Page& p, FILE* f) { std::fprintf(f, p.line, p.Option(p.Choice())); }};
constinit const Behaviour Bits = {[](Page& p) { Read_Bits(p, p.variable); }, Apply_Bits,
                        [](Page& p, FILE* f) { std::fprintf(f, p.line, unsigned(p.List_Value() & 0xFFFFFFFFu)); }};

}  // namespace config_choice
