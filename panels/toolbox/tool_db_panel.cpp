// The panel's widgets: layout in the owner's area, drawing, scroll bars
// fitted to the content, wheel and leave.
#include <algorithm>

#include "panels/toolbox/db_graph.h"
#include "panels/toolbox/db_tree_view.h"
#include "panels/toolbox/tool_db_list.h"
#include "panels/toolbox/toolbox_texts.h"
#include "support/utilcore/messages.h"

namespace {

constexpr std::uint32_t Style_Frame = Tools_Disabled | Tools_Flat;  // 0x42
constexpr std::uint32_t Style_Label = Tools_Text_Left | Tools_Text_VCenter;
// Fit adds these bits to a bar's normal style when there is nothing to scroll, and Active looks
// for the Tools_Disabled bit among them. Dropping that bit would make an idle bar count as live.
constexpr std::uint32_t Style_Idle = Tools_No_Frame | Tools_Disabled | Tools_Outline;  // 0x23
constexpr std::uint32_t Style_Bar_H = Valuators_Capture;
constexpr std::uint32_t Style_Bar_V = Valuators_Capture | Valuators_Descending | Tools_Vertical;
constexpr int Label_Warning_W = 80;

// Positions and sizes narrow to short, and a negative size becomes 0. A panel 20 wide with S = 6
// and V = 16 gives a list width of 20 - 18 - 16 = -14, which is stored as 0.
void Place(Tools& w, int x, int y, int width, int height) {
  w.X = short(x);
  w.Y = short(y);
  w.W = short(std::max(width, 0));
  w.H = short(std::max(height, 0));
}

// The area's border, colour and font.
void Dress(Tools& w, const Boxs& area) {
  w.Border = area.Border;
  w.Color = area.Color;
  w.Font_Name = area.Font_Name;
  w.Font_Weight = area.Font_Weight;
  w.Font_Size = area.Font_Size;
}

bool Active(const Sliders& bar) { return (bar.Flags & Tools_Disabled) == 0; }

// A bar over `content` units of which `shown` are visible: made active with
// its range when the content does not fit, idle at 0 when it does. True
// when the bar changed.
bool Fit(Sliders& bar, std::uint32_t active_style, int shown, int content, int* position) {
  if (shown < content) {
    const float range = float(content - shown);
    const bool vertical = (active_style & Tools_Vertical) != 0;
    const float top = vertical ? bar.Range_Start : bar.Range_End;
    if (Active(bar) && top == range) return false;
    bar.Flags = active_style;
    // The vertical bar runs reversed, so that 0 is the top of the content.
    bar.Range_Start = vertical ? range : 0.0f;
    bar.Range_End = vertical ? 0.0f : range;
    bar.Value = float(std::clamp(*position, 0, content - shown));
    bar.Larg_Adjust(float(shown), float(content));
    bar.Init(nullptr);
    *position = int(bar.Value);
    return true;
  }
  if (!Active(bar)) return false;
  bar.Flags = active_style | Style_Idle;
  bar.Value = 0.0f;
  bar.Init(nullptr);
  *position = 0;
  return true;
}

}  // namespace

// Y grows upwards, so the layout is stacked from the button row, through the horizontal bar, to
// the list above it. Both modes' widgets are placed in the same bottom row, and Draw decides which
// set appears.
int Tool_DB_List::Resize(const Boxs& area, int space, int val, int button) {
  const int x = area.X, y = area.Y, w = area.W, h = area.H;
  const int b = area.Border_Width();
  const int S = space, V = val, B = button;
  const Win_Handle window = area.Window;

  box_frame.Flags = Style_Frame;
  Place(box_frame, x, y, w, h);
  Dress(box_frame, area);

  // For w = 200 and S = 6, a is (200 - 12 - 2) / 2 = 93. The second button then starts at x + 101
  // and ends at x + 194, one S short of the right edge.
  const int a = (w - 2 * S - 2) / 2;
  for (Buttons* button_pt : {&button_all, &button_none}) {
    button_pt->Flags = 0;
    Dress(*button_pt, area);
    button_pt->Color = Colors(200, 200, 200, 0);
  }
  Place(button_all, x + S, y + S, a, B);
  (void)button_all.Set_Name("%s", TOOLBOX_TEXT_SELECT_ALL);
  Place(button_none, x + S + a + 2, y + S, a, B);
  (void)button_none.Set_Name("%s", TOOLBOX_TEXT_SELECT_NONE);

  label_warning.Flags = Style_Label;
  Place(label_warning, x + S, y + S, Label_Warning_W, B);
  Dress(label_warning, area);
  // Colour and font size must be set after Dress, which copies the area's own values over them.
  label_warning.Set_Color(255, 255, 0);
  label_warning.Font_Size = short(area.Font_Size + 1);
  (void)label_warning.Set_Name("%s", TOOLBOX_TEXT_WARNING);
  label_message.Flags = Style_Label;
  Place(label_message, x + S + Label_Warning_W, y + S, 2 * a - Label_Warning_W, B);
  Dress(label_message, area);
  label_message.Set_Color(0, 1, 0);  // black: the kit turns a pure black label white

  // Three spaces and the vertical bar come off the width: 200 wide with S = 6 and V = 12 leaves
  // 170. The list ends at x + 176 and the bar starts at x + 182.
  const int list_w = w - 3 * S - V;
  Place(slider_h, x + S, y + 2 * S + B, list_w, V);
  Place(box_list, x + S, y + 3 * S + B + V, list_w, h - 3 * S - b - B - V - 1);
  Place(slider_v, x + w - S - V, y + 3 * S + B + V, V, h - 4 * S - b - B - V - 1);
  box_list.Flags = 0;
  box_list.Color = area.Color;
  box_list.Border = area.Border;
  for (Sliders* bar : {&slider_h, &slider_v}) {
    bar->Border = area.Border;
    bar->Color = area.Color;
  }
  // Both bars start active with provisional ranges. The Fit calls in Draw_View later set them to
  // the real overflow of the content, or make them idle.
  slider_h.Flags = Style_Bar_H;
  slider_h.Range_Start = 0.0f;
  slider_h.Range_End = 300.0f;
  slider_h.Step = 20.0f;
  slider_v.Flags = Style_Bar_V;
  slider_v.Range_Start = 100.0f;
  slider_v.Range_End = 0.0f;
  // Scroll multiplies wheel steps by Step, so one step moves the tree by one row.
  slider_v.Step = float(DB_ROW_HEIGHT);

  const int list_top = box_list.Y + box_list.H;
  const int list_right = box_list.X + box_list.W;
  for (Boxs* edge : {&box_top, &box_bottom, &box_left, &box_right}) edge->Flags = Style_Frame;
  // The zones overlap the list on purpose of reach: this one starts 10 units below the list's
  // upper edge, and box_left is 20 wide although the list starts at x + S. box_bottom covers
  // everything under the list, including the buttons.
  Place(box_top, x, list_top - 10, w, y + h - (list_top - 10));
  Place(box_bottom, x, y, w, box_list.Y - y);
  Place(box_left, x, y, 20, h);
  Place(box_right, list_right, y, x + w - list_right, h);

  List_Area_Set(box_list.X, box_list.Y, box_list.W, box_list.H, S);
  // Without a window only the geometry is stored. Drawing and input methods that test Laid_Out do
  // nothing until box_list has been bound to one.
  if (window == nullptr) return 1;
  for (Boxs* box : {&box_frame, &box_list, &box_top, &box_bottom, &box_left, &box_right}) box->Init(window);
  button_all.Init(window);
  button_none.Init(window);
  label_warning.Init(window);
  label_message.Init(window);
  slider_h.Init(window);
  slider_v.Init(window);
  Positions_From_Bars();
  return 1;
}

// An idle bar counts as position 0 whatever its Value holds.
void Tool_DB_List::Positions_From_Bars() {
  view.pos_h = Active(slider_h) ? int(slider_h.Value) : 0;
  view.pos_v = Active(slider_v) ? int(slider_v.Value) : 0;
}

// The first drawing also measures the content, which is what the bars are fitted to. If either bar
// changes, the content is drawn a second time at the corrected positions.
void Tool_DB_List::Draw_View() {
  if (!Laid_Out()) return;
  DB_Content content;
  const int drawn = Graph() ? DB_Graph_Draw(box_list, view, Database(), list_nb, list_pt, &content)
                            : DB_Tree_Draw(box_list, view, list_nb, list_pt, &content);
  if (drawn == 0) return;
  const bool moved_v = Fit(slider_v, Style_Bar_V, box_list.H, content.height, &view.pos_v);
  // Both Fit calls need their own statement. Joined by || the second would be skipped whenever the
  // first bar changed.
  const bool moved_h = Fit(slider_h, Style_Bar_H, box_list.W, content.width, &view.pos_h);
  if (moved_v) slider_v.Draw();
  if (moved_h) slider_h.Draw();
  if (moved_v || moved_h) {
    // The positions went back into range: draw the content where it now is.
    if (Graph()) {
      (void)DB_Graph_Draw(box_list, view, Database(), list_nb, list_pt, &content);
    } else {
      (void)DB_Tree_Draw(box_list, view, list_nb, list_pt, &content);
    }
  }
  // The redraw wiped the rubber band from the screen. Were it still remembered, the next XOR erase
  // would paint it instead of removing it.
  Drag_Forget_Band();
}

void Tool_DB_List::Draw() {
  Error_Fct(nullptr, Level_Trace_4, "%s", TOOLBOX_TRACE_DRAW);
  if (!Laid_Out()) return;
  box_frame.Draw();
  if (Graph()) {
    Draw_View();
    label_warning.Draw();
    (void)label_message.Set_Name("%s", Graph_Message_Next());
    label_message.Draw();
  } else {
    button_all.Draw();
    button_none.Draw();
    Draw_View();
  }
  // Draw_View draws a bar only when its fit changed, so both are drawn here to cover the unchanged
  // case.
  slider_v.Draw();
  slider_h.Draw();
}

int Tool_DB_List::Scroll(int steps, int x, int y) {
  if (!Laid_Out()) return 0;
  Sliders* bar = nullptr;
  // The horizontal bar lies inside box_frame, so it has to be tested first. Anywhere else in the
  // panel the wheel goes to the vertical bar. An idle bar still answers 1.
  if (slider_h.In_Rect(x, y) != 0) {
    bar = &slider_h;
  } else if (box_frame.In_Rect(x, y) != 0) {
    bar = &slider_v;
  }
  if (bar == nullptr) return 0;
  if (Active(*bar)) {
    // Away from the user is towards the start of the content.
    bar->Value -= float(steps) * bar->Step;
    bar->Clamp();
    bar->Adjust();
    Positions_From_Bars();
    Draw_View();
  }
  return 1;
}

void Tool_DB_List::Leave() {
  if (!Laid_Out()) return;
  // A point outside the list box: the hovered element turns normal.
  if (Graph()) (void)DB_Graph_Motion(box_list, view, Database(), list_nb, list_pt, 0, view.x - 1, view.y - 1);
  button_all.Deselect();
  button_none.Deselect();
  slider_v.Deselect();
  slider_h.Deselect();
}

// The vertical bar is asked first, and the horizontal one is not asked once it has taken the
// event. The view positions must be refreshed before Draw_View, which draws from them and not from
// the bars.
int Tool_DB_List::Bar_Click(int flags) {
  for (Sliders* bar : {&slider_v, &slider_h}) {
    if (bar->Select(flags) == 0) continue;
    bar->Value = bar->Read();
    bar->Adjust();
    Positions_From_Bars();
    Draw_View();
    return 1;
  }
  return 0;
}

int Tool_DB_List::Button_Click(int flags) {
  if ((flags & DB_MOUSE_PRESS) == 0) return 0;
  Buttons* pressed = button_all.Select(flags) != 0 ? &button_all : button_none.Select(flags) != 0 ? &button_none : nullptr;
  if (pressed == nullptr) return 0;
  // The button is shown pressed while the selection changes and released before the list is
  // redrawn.
  pressed->Value = 1;
  pressed->Adjust();
  if (pressed == &button_all) {
    Select_All();
  } else {
    Select_None();
  }
  pressed->Value = 0;
  pressed->Adjust();
  Draw_View();
  return 1;
}
