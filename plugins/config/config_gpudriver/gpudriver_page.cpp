// "Config Drivers": the pixel formats the OpenGL layer offers for the main
// window, the usable ones listed with their bits, and a tick on the one the
// program is to use from its next start ("OpenGL: context N" in the user
// configuration script, which the OpenGL module reads at start).
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/model/module_variables.h"
#include "platform/os/os_export.h"
#include "plugin_api/names/system_gl_names.h"
#include "plugins/config/common/config_page.h"
#include "plugins/config/common/driver_list.h"
#include "widgets/boxes.h"
#include "widgets/check_lists.h"
#include "widgets/sliders.h"
#include "widgets/texts.h"

namespace {

constexpr int Columns = 7;
// Pixel widths, in the order of Headings and of the cells List::Cells returns; a change of column
// has to be made in all three.
constexpr int Widths[Columns] = {45, 115, 55, 55, 55, 55, 60};
constexpr int Column_Gap = 10;
constexpr int Row_H = 20;
constexpr int Report_H = 100;
const char* const Headings[Columns] = {"ID", "R G B A (total)", "Double", "Depth", "Stencil", "Stereo", "Overlay"};
const char* const Tick[] = {" ", ""};
const Colors Heading_Colour(255, 255, 0);
const Colors Cell_Colour(1, 1, 1);

// The cells are given pointers to the characters in texts, so both live in one row. The rows are
// held by pointer, so they stay in place when the vector grows.
struct Row {
  int number = 0;
  CheckLists box;
  Labels cells[Columns];
  std::string texts[Columns];
};

// The state shared by all entry points. The offsets are in pixels: v_offset is zero or more and
// moves the rows up, h_offset is zero or less and moves the columns left.
struct Drivers {
  config_page::Shell shell{{"Config Drivers", "Config Drivers", "401 Drivers", "config_gpudriver"}};
  config_driver::List list;
  Boxs frame;
  Texts report;
  Sliders vertical, horizontal;
  Labels headings[Columns + 2];
  std::vector<std::unique_ptr<Row>> rows;
  int v_offset = 0, h_offset = 0;
  bool redraw_only = false;
};

Drivers& D() {
  static Drivers d;
  return d;
}

// Left edge of column j, counted from the frame's left edge. Column 2 lies at CURSEUR + 50 + (45 +
// 10) + (115 + 10), which is CURSEUR + 230.
int Column_X(int j) {
  int x = CURSEUR + 50;
  for (int k = 0; k < j; ++k) x += Widths[k] + Column_Gap;
  return x;
}

// One column past the last gives the full width, CURSEUR + 560; the loop then reads up to the last
// width and no further.
int Content_W() { return Column_X(Columns); }

// y grows upwards on this page: frame.Y is the lower edge and this is the upper one.
int Frame_Top() { return D().frame.Y + D().frame.H; }

void Label(Labels& l, const char* text, std::uint32_t flags, const Colors& colour) {
  l.Name = text;
  l.Flags = flags;
  l.Color = colour;
  D().shell.Font(l, D().shell.m.text - 2);
}

// Needs an enumerated list, and runs once after it succeeds. It makes the rows first and fills
// their texts afterwards, then ticks the selected number; if no row has that number, none is
// ticked.
void Build_Rows() {
  Drivers& d = D();
  for (int j = 0; j < Columns; ++j) Label(d.headings[j], Headings[j], j < 2 ? std::uint32_t(Tools_Text_Left) : 0u, Heading_Colour);
  Label(d.headings[Columns], "Color Bits", Tools_Text_Left, Heading_Colour);
  Label(d.headings[Columns + 1], "Buffers", Tools_Text_Left, Heading_Colour);
  d.rows.clear();
  for (int number : d.list.Rows()) {
    auto row = std::make_unique<Row>();
    row->number = number;
    row->box.List = Tick;
    d.rows.push_back(std::move(row));
  }
  // Filled from the highest format down, as the driver is asked.
  for (auto it = d.rows.rbegin(); it != d.rows.rend(); ++it) {
    Row& r = **it;
    const Gl_Format_Info* f = d.list.Find(r.number);
    if (f == nullptr) continue;
    const std::vector<std::string> cells = d.list.Cells(*f);
    for (int j = 0; j < Columns; ++j) {
      r.texts[j] = cells[std::size_t(j)];
      // The text must be stored in the row before this call, because the label takes its
      // characters from there.
      Label(r.cells[j], r.texts[j].c_str(), j < 2 ? std::uint32_t(Tools_Text_Left) : 0u, Cell_Colour);
    }
  }
  for (auto& r : d.rows) r->box.Value = r->number == d.list.selected ? 1 : 0;
}

void Slider(Sliders& s, int shown, int content, std::uint32_t inert, std::uint32_t active) {
  s.Step = Row_H;
  s.Value = 0;
  s.Range_Start = 0;
  // Content that fits needs no scrolling, so the slider gets its inert flags and a nominal range.
  if (content <= shown) {
    s.Flags = inert;
    s.Range_End = 100;
  } else {
    s.Flags = active;
    // The range is what does not fit, plus two pixels: 200 shown of 500 gives 302.
    s.Range_End = float(content - shown + 2);
    s.Larg_Adjust(float(shown), float(content));
  }
}

void Lay_Out() {
  Drivers& d = D();
  const config_page::Metrics& m = d.shell.m;
  const Win_Handle w = d.shell.Window();
  const Boxs& bg = d.shell.background;
  d.frame.Flags = 0x42;
  d.frame.Name = "Available Graphic Context:";
  d.frame.X = bg.X;
  d.frame.Y = bg.Y;
  d.frame.W = bg.W;
  // Leaves room for the report above. With a background 500 high and a gap of 5 the frame gets
  // 395, the report starts at 400 and ends level with the background at 500.
  d.frame.H = short(bg.H - m.gap - Report_H);
  d.frame.Border = short(m.frame);
  d.shell.Font(d.frame, m.text);
  d.shell.Paint(d.frame);
  d.frame.Init(w);

  d.report.X = bg.X;
  d.report.Y = short(Frame_Top() + m.gap);
  d.report.W = bg.W;
  d.report.H = Report_H;
  d.report.Border = short(m.frame);
  d.shell.Font(d.report, m.text - 2);
  d.report.Init(w);

  Sliders& v = d.vertical;
  v.X = short(d.frame.X + m.gap);
  v.Y = short(d.frame.Y + CURSEUR + m.gap + 1);
  v.W = CURSEUR;
  v.H = short(d.frame.H - CURSEUR - m.gap - 60);
  // Three rows make 60 pixels; without rows the minimum of 10 keeps the content height above zero.
  const int content_h = std::max(int(d.rows.size()) * Row_H, 10);
  Slider(v, v.H, content_h, 0x4000027, 0x4000004);
  d.shell.Paint(v);
  v.Init(w);

  Sliders& h = d.horizontal;
  h.X = short(d.frame.X + CURSEUR + 50 - 10);
  h.Y = short(d.frame.Y + m.gap);
  h.W = short(d.frame.W + 10 - (CURSEUR + 50) - m.gap);
  h.H = CURSEUR;
  Slider(h, h.W, Content_W(), 0x23, 0);
  d.shell.Paint(h);
  h.Init(w);

  // Slider has just put both sliders back to 0, so the offsets must follow or the list would not
  // match them.
  d.v_offset = d.h_offset = 0;
}

// A label inside the band between the vertical slider and the frame's edge.
void Draw_Label(Labels& l, int x, int y, int w) {
  const Drivers& d = D();
  l.X = short(x);
  l.Y = short(y);
  l.W = short(w);
  l.H = 18;
  // A label that would cross either limit is left out whole, not clipped, so a column disappears
  // at once while scrolling sideways.
  if (x <= d.frame.X + CURSEUR + 2 * SPACE + 24 || x + w >= d.frame.X + d.frame.W) return;
  l.Init(d.shell.Window());
  l.Draw();
}

// The upper limit is the place of row 0 in an unscrolled list, and the lower one keeps rows clear
// of the horizontal slider.
bool Row_Shown(int line) { return line <= Frame_Top() - 76 && line >= D().frame.Y + SPACE + CURSEUR + 2; }

void Paint() {
  Drivers& d = D();
  d.shell.background.Clear();
  // Scrolling does not change the report, so its text is written again only on a full paint; it is
  // drawn either way.
  if (!d.redraw_only) {
    d.report.Cleanup();
    for (const std::string& line : d.list.Report()) d.report.Write("%s\n", line.c_str());
  }
  d.report.Draw();
  d.redraw_only = false;
  d.frame.Draw();
  d.vertical.Draw();
  d.horizontal.Draw();
  const int x0 = d.frame.X + d.h_offset;
  const int heading_y = Frame_Top() - 55;
  for (int j = 0; j < Columns; ++j) Draw_Label(d.headings[j], x0 + Column_X(j), heading_y, Widths[j]);
  Draw_Label(d.headings[Columns], x0 + CURSEUR + 100, heading_y + 18, 100);
  Draw_Label(d.headings[Columns + 1], x0 + CURSEUR + 300, heading_y + 18, 100);
  for (std::size_t m = 0; m < d.rows.size(); ++m) {
    Row& r = *d.rows[m];
    // Rows go downwards from the top, 20 pixels each. With v_offset at 40, row 2 takes the place
    // of row 0, and rows 0 and 1 lie above the limit and are hidden.
    const int line = d.v_offset + Frame_Top() - 76 - Row_H * int(m);
    r.box.X = short(d.frame.X + CURSEUR + SPACE);
    r.box.W = short(d.frame.W - 2 * SPACE);
    r.box.Y = short(line + 4);
    r.box.H = Row_H;
    d.shell.Paint(r.box);
    d.shell.Font(r.box, d.shell.m.text - 2);
    if (!Row_Shown(line)) {
      // Click and Motion skip disabled boxes, so a row scrolled out of view cannot be hit at its
      // old place.
      r.box.Flags = Tools_Disabled;
      continue;
    }
    r.box.Flags = Tools_Transparent;
    // The box has moved with the offset, so it is set up again at every paint.
    r.box.Init(d.shell.Window());
    r.box.Draw();
    for (int j = 0; j < Columns; ++j) Draw_Label(r.cells[j], x0 + Column_X(j), line, Widths[j]);
  }
}

void Repaint() {
  Drivers& d = D();
  // Set before Paint, which reads the flag and clears it for the next full paint.
  d.redraw_only = true;
  if (d.shell.Visible()) Paint();
}

// A press or a drag on a slider moves the list; true when one was hit.
bool Slide(int flags) {
  Drivers& d = D();
  // The vertical slider is asked first, and the horizontal one only when the first was not hit, so
  // one event moves one slider.
  if (d.vertical.Select(flags) != 0) {
    d.vertical.Value = d.vertical.Read();
    d.v_offset = int(d.vertical.Value);
  } else if (d.horizontal.Select(flags) != 0) {
    d.horizontal.Value = d.horizontal.Read();
    // Negative, because moving the slider to the right shifts the columns to the left.
    d.h_offset = -int(d.horizontal.Value);
  } else {
    return false;
  }
  Repaint();
  return true;
}

}  // namespace

CONFIG_PAGE_SHELL_ENTRIES(D())

VORLAN_PLUGIN_ENTRY int Ctrl_Register(int* colour) {
  D().shell.Register(colour);
  return 10000;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Create(Win_Handle window, int width, int height) {
  return D().shell.Create(window, width, height);
}

VORLAN_PLUGIN_ENTRY int Ctrl_Resize(Win_Handle window, int width, int height) {
  Drivers& d = D();
  d.shell.Resized(window, width, height);
  // A failed enumeration leaves the formats empty, so the next resize tries again; after a success
  // the list is kept.
  if (!d.list.Enumerated()) {
    d.report.Cleanup();
    d.report.Write("\xF1\t\t\t\t Scanning for valid drivers...\n\n\n");
    if (d.list.Enumerate(config_driver::Main_Window_Source())) Build_Rows();
  }
  // Comes after the rows are built, because the vertical slider's range depends on their number.
  Lay_Out();
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Open(int) {
  Drivers& d = D();
  d.shell.Open();
  std::int64_t context = 0;
  // 0 or an unreadable variable leaves the present tick. If there are no rows yet, the number
  // waits in selected until Build_Rows ticks it.
  if (config_page::Read_Int(var_names::OPENGL_CONTEXT, &context) && context != 0) {
    d.list.selected = int(context);
    for (auto& r : d.rows) r->box.Value = r->number == d.list.selected ? 1 : 0;
  }
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Close() { return D().shell.Close(); }

VORLAN_PLUGIN_ENTRY int Ctrl_Draw(Win_Handle) {
  D().shell.Trace("Ctrl_Draw()");
  if (D().shell.Visible()) Paint();
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Leave() {
  D().shell.hover = 0;
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Click(Win_Handle window, int flags, int x, int y) {
  Drivers& d = D();
  d.shell.Trace("Ctrl_Click()");
  if (flags == 0) return 1;
  d.shell.Cursor(window, x, y);
  // The sliders come before the rows, so a press that hits one never changes the tick.
  if (Slide(flags)) return 1;
  for (auto& r : d.rows) {
    if ((r->box.Flags & Tools_Disabled) != 0 || r->box.Window == nullptr || r->box.Select(flags) == 0) continue;
    // A release has reached the box through Select above, but only a press chooses a format.
    if ((flags & Mouse_Press) == 0) continue;
    d.list.selected = r->number;
    for (auto& other : d.rows) {
      // One format is ticked at a time, so every other row is cleared. Hidden rows get their value
      // too but are not adjusted; they show it when scrolled into view.
      other->box.Value = other->number == r->number ? 1 : 0;
      if (other->box.Window != nullptr && (other->box.Flags & Tools_Disabled) == 0) other->box.Adjust();
    }
    break;
  }
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Key(Win_Handle, int key, int x, int y) {
  D().shell.Trace_Input("key", key, x, y);
  return 0;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Motion(Win_Handle window, int flags, int x, int y) {
  Drivers& d = D();
  d.shell.Trace_Input("up_down", flags, x, y);
  d.shell.hover = 1;
  d.shell.Cursor(window, x, y);
  // A drag that moves a slider ends here, so the rows it passes over do not react.
  if ((flags & Mouse_Drag) != 0 && Slide(flags)) return 1;
  for (auto& r : d.rows)
    if (r->box.Window != nullptr && (r->box.Flags & Tools_Disabled) == 0) (void)r->box.Select(flags);
  return 1;
}

VORLAN_PLUGIN_ENTRY int Ctrl_Scroll(Win_Handle window, int clicks, int x, int y) {
  Drivers& d = D();
  d.shell.Trace("Ctrl_Scroll(val=%d)", clicks);
  d.shell.Cursor(window, x, y);
  // The wheel turns the horizontal slider only with the pointer on it; anywhere else it scrolls
  // the rows.
  if (d.horizontal.Window != nullptr && d.horizontal.Select(Mouse_Hit_Test) != 0) {
    d.h_offset = -int(d.horizontal.Scroll(clicks));
  } else if (d.vertical.Window != nullptr) {
    d.v_offset = int(d.vertical.Scroll(clicks));
  }
  Repaint();
  return 0;
}

VORLAN_PLUGIN_ENTRY int Script_Save(FILE* file) {
  const config_driver::List& list = D().list;
  // With a file the choice is written to it; without one this is "Apply", which only warns.
  if (file != nullptr) {
    list.Save(file);
    return 1;
  }
  std::int64_t context = 0;
  (void)config_page::Read_Int(var_names::OPENGL_CONTEXT, &context);
  list.Apply(int(context));
  return 1;
}
