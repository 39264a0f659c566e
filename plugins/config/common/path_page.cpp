/*
 * Lays out and runs a page made of an input line, a folder button and, on some pages, a switch in
 * front of them. Resize places the widgets, and Click, Key and Motion pass the mouse and keys to
 * them, calling the page's Behaviour for a toggle, a folder press or a typed line. Page::path
 * holds the text, Set_Path replaces it and Show_Path copies it into the input line. The switch's
 * value decides through On whether the line and the button take input.
 */
#include "plugins/config/common/path_page.h"

#include <cstring>

#include "core/model/model_ui.h"
#include "core/services/progress_strip.h"
#include "plugin_api/names/system_load_names.h"
#include "plugins/config/common/config_texts.h"
#include "support/utilcore/messages.h"

namespace config_path {

namespace {

constexpr std::uint32_t Frame_Style = Tools_Disabled;
constexpr std::uint32_t Off_Style = Tools_No_Frame | Tools_Disabled | Tools_Outline;  // inert
constexpr char Folder_Icon[] = "but_folder.tga";
const char* const Ok[] = {"OK", nullptr};

// Register returns this height and Lay_Out gives it to the frame, so both must go on using the
// same sum.
int Height(const Page& p) { return p.shell.m.caption + p.shell.m.gap + p.shell.m.row; }

// The folder button's two pictures from the icon folder, made again at
// every layout: the tab colour, and (38, 100, 100) for the hover look.
void Folder_Pictures(Page& p) {
  Buttons& b = p.folder;
  // Each layout comes here with the last one's pictures still set, so they are released before new
  // ones are made.
  b.Graph_Normal = static_cast<std::uint32_t*>(b.Free(b.Graph_Normal));
  b.Graph_Select = static_cast<std::uint32_t*>(b.Free(b.Graph_Select));
  const char* folder = nullptr;
  if (!config_page::Read_Text(var_names::DEFAULT_ICON_PATH, &folder) || folder[0] == '\0') return;
  b.Graph_Normal = b.Icon(folder, Folder_Icon, Colors(static_cast<unsigned int>(p.shell.colour)), 0);
  b.Graph_Select = b.Icon(folder, Folder_Icon, Colors(38, 100, 100), 0);
}

void Lay_Out(Page& p) {
  const config_page::Metrics& m = p.shell.m;
  const Win_Handle w = p.shell.Window();
  Boxs& f = p.frame;
  f.Flags = Frame_Style;
  f.Name = p.caption;
  f.X = p.shell.background.X;
  f.Y = p.shell.background.Y;
  f.W = p.shell.background.W;
  f.H = short(Height(p));
  f.Border = short(m.frame);
  p.shell.Font(f, m.text);
  p.shell.Paint(f);
  f.Init(w);

  int input_x = f.X + m.gap;
  // Two rows for the button and three gaps. With W = 400, row = 20 and gap = 5 the line is 345
  // wide, running from 5 to 350, and the button starts at 355.
  int input_w = f.W - (2 * m.row + 3 * m.gap);
  int input_font = m.text;
  if (p.has_switch) {
    Buttons& s = p.on_off;
    s.Flags = Buttons_State_Light;
    s.Name = p.On() ? "ON" : "OFF";
    s.X = short(f.X + m.gap);
    s.Y = short(f.Y + m.gap);
    s.W = short(3 * m.row);
    s.H = short(m.row);
    s.Border = short(m.frame);
    p.shell.Font(s, m.text);
    p.shell.Paint(s);
    s.Init(w);
    input_x = s.X + s.W + m.gap;
    // The switch takes three rows and one gap more. With the same numbers the line starts at 70
    // and is 280 wide, so it still ends at 350.
    input_w = f.W - (5 * m.row + 4 * m.gap);
    input_font = 14;
  }
  Texts& t = p.input;
  t.Flags = p.On() ? Texts_Single_Line : Off_Style;
  t.X = short(input_x);
  t.Y = short(f.Y + m.gap);
  t.W = short(input_w);
  t.H = short(m.row);
  t.Border = short(m.frame);
  p.shell.Font(t, input_font);
  p.shell.Paint(t);
  t.Init(w);

  Buttons& b = p.folder;
  b.Flags = p.On() ? 0 : Off_Style;
  b.X = short(f.X + f.W - 2 * m.row - m.gap);
  b.Y = short(f.Y + m.gap);
  b.W = short(2 * m.row);
  b.H = short(m.row);
  b.Border = short(m.frame);
  p.shell.Font(b, m.text - 2);
  p.shell.Paint(b);
  // Has to come before the name is set, which depends on whether a picture was made.
  Folder_Pictures(p);
  // Without the icon the button still says what it is for.
  b.Name = b.Graph_Normal == nullptr ? "..." : nullptr;
  b.Init(w);
}

void Press_Folder(Page& p) {
  // The button's value is 1 for exactly as long as pick runs.
  p.folder.Value = 1;
  p.folder.Adjust();
  if (p.behaviour.pick != nullptr) p.behaviour.pick(p);
  p.folder.Value = 0;
  p.folder.Adjust();
  (void)p.folder.Select(Mouse_Hit_Test);
}

}  // namespace

// Sets state only and draws nothing; the caller repaints, as Click does after a toggle.
void Page::Switch(bool on) {
  if (!has_switch) return;
  on_off.Value = on ? 1 : 0;
  on_off.Name = on ? "ON" : "OFF";
  input.Flags = on ? Texts_Single_Line : Off_Style;
  folder.Flags = on ? 0 : Off_Style;
}

bool Page::Set_Path(const char* text) {
  const std::size_t n = text != nullptr ? std::strlen(text) : 0;
  // The room includes the terminator: 2047 characters fit, 2048 are refused, and the message names
  // 2047 as the limit.
  if (n >= sizeof path) {
    Error_Fct(hwnd, Level_Warning, config_texts::Path_Too_Long, int(sizeof path - 1));
    return false;
  }
  // n + 1 takes the terminator along; a null text is stored as an empty path. The text must not
  // lie inside path itself, since memcpy allows no overlap.
  std::memcpy(path, text != nullptr ? text : "", n + 1);
  return true;
}

void Page::Show_Path() {
  if (On() && input.Window != nullptr) (void)input.Read("%s", path);
}

// Leaves out the frame, which Draw and Click paint first because it lies under these widgets.
void Page::Repaint() {
  if (!shell.Visible()) return;
  if (has_switch) on_off.Draw();
  input.Draw();
  folder.Draw();
}

int Register(Page& p, int* colour) {
  p.shell.Register(colour);
  return Height(p);
}

int Resize(Page& p, Win_Handle window, int width, int height) {
  p.shell.Resized(window, width, height);
  Lay_Out(p);
  if (p.shell.shown != 0) p.Show_Path();
  return 1;
}

int Draw(Page& p) {
  p.shell.Trace("Ctrl_Draw()");
  if (!p.shell.Visible()) return 1;
  p.frame.Draw();
  p.Repaint();
  p.Show_Path();
  return 1;
}

int Leave(Page& p) {
  // Motion sets hover, so the widgets are deselected once per visit of the pointer and not on
  // every call.
  if (!p.shell.Visible() || p.shell.hover == 0) return 1;
  p.shell.hover = 0;
  if (p.has_switch) p.on_off.Deselect();
  p.input.Deselect();
  p.folder.Deselect();
  return 1;
}

int Click(Page& p, Win_Handle window, int flags, int x, int y) {
  p.shell.Trace("Ctrl_Click()");
  if (flags == 0) return 1;
  p.shell.Cursor(window, x, y);
  const bool press = (flags & Mouse_Press) != 0;
  // A release on the switch fails the press test and goes on to the button and the input line, so
  // these see it too.
  if (p.has_switch && p.on_off.Select(flags) != 0 && press) {
    // Click does not turn the switch itself; the page's toggle does, by calling Switch if it
    // agrees.
    if (p.behaviour.toggle != nullptr) p.behaviour.toggle(p);
    if (p.shell.Visible()) p.frame.Draw();
    p.Repaint();
    p.Show_Path();
  } else if (p.folder.Select(flags) != 0 && press) {
    Press_Folder(p);
  } else if (p.input.Select(flags, 0, 0) != 0) {
    p.Show_Path();
  }
  return 1;
}

int Key(Page& p, Win_Handle window, int key, int x, int y) {
  p.shell.Trace_Input("key", key, x, y);
  p.shell.Cursor(window, x, y);
  // Keys count only while the page is on and the pointer is over the input line, hence the Cursor
  // call before. 0 tells that the key was not used.
  if (!p.On() || p.input.Select(Mouse_Drag, 0, 0) == 0) return 0;
  p.input.Input(key);
  const char* line = p.input.Update();
  if (line == nullptr) return 0;
  char typed[Texts_Input_Chars + 1];
  // The callback gets a copy, so it can refill the input line without changing the text it is
  // reading.
  std::snprintf(typed, sizeof typed, "%s", line);
  if (p.behaviour.line != nullptr) p.behaviour.line(p, typed);
  return 1;
}

int Motion(Page& p, Win_Handle window, int flags, int x, int y) {
  p.shell.Trace_Input("up_down", flags, x, y);
  p.shell.hover = 1;
  p.shell.Cursor(window, x, y);
  if (p.has_switch) (void)p.on_off.Select(flags);
  (void)p.input.Select(flags, 0, 0);
  (void)p.folder.Select(flags);
  return 1;
}

int Scroll(Page& p, Win_Handle, int clicks, int, int) {
  p.shell.Trace("Ctrl_Scroll(val=%d)", clicks);
  return 0;
}

void Tell(const char* title, const char* caption, const char* text) { (void)Ask(title, caption, text, Ok); }

int Ask(const char* title, const char* caption, const char* text, const char* const* choices) {
  Fct_Progress_Clear(3);
  const int answer = Model_Ask(title, caption, text, choices);
  // Must follow the answer and precede the return, or the strip would stay in its question state.
  Fct_Progress_Clear(1);
  return answer;
}

}  // namespace config_path
