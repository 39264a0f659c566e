/*
 * Sets up, draws and passes pointer events to the widgets of a mode's Shared_Rows, which the
 * caller owns. Layout_Bottom places the two buttons and the preview but not the hand row, which is
 * left to a Radio_Row call; both belong before Draw. Motion, Scroll and Leave then follow the
 * pointer, and the first two send a changed hue to Preview_Row::Colour_Set.
 */
#include "vr/modes/common/vr_panel_rows.h"

#include <cstdint>

namespace vr_panel {

int Layout_Bottom(tool_frame::Panel& p, Shared_Rows& w, const char* recenter, const char* config) {
  const tool_frame::Metrics& m = p.metrics;
  const tool_frame::Row row = tool_frame::Inner_Row(p);
  const int s = m.space, b = m.button_sml, v = m.val_mid;
  const int half = (row.w - s) / 2;
  tool_frame::Light_Button(p, w.recenter, tool_frame::Row{row.x, half}, p.title.Y + s, b, recenter);
  // "Re-center" acts at once: it is never shown lit.
  w.recenter.Flags &= ~Buttons_State_Light;
  w.recenter.Init(p.window);
  tool_frame::Light_Button(p, w.config, tool_frame::Row{row.x + half + s, half}, p.title.Y + s, b, config);
  w.preview.Layout(p, row, p.title.Y + 2 * s + b, v);
  // Stacked from the title's edge: space, buttons, space, preview. With s = 4, b = 20 and v = 24
  // the buttons start at 4, the preview at 28, and the answer is 52.
  return 2 * s + b + v;
}

void Radio_Row(tool_frame::Panel& p, Labels& label, Buttons* buttons, int n, const char* title,
               const char* const* names, int selected, const tool_frame::Row& row, int y) {
  const tool_frame::Metrics& m = p.metrics;
  const int b = m.button_sml;
  const int label_w = (p.title.W - 2 * m.space) / 3;
  tool_frame::Place(label, row.x, y, label_w, b);
  tool_frame::Tool_Font(label, m);
  (void)label.Set_Name("%s", title);
  label.Flags = 0x2100;
  label.Init(p.window);
  // The buttons share two thirds of the width less SPACE and the n - 1 gaps of 2; the division
  // rounds down, so a few pixels may stay empty at the right. n must be at least 1.
  const int w = (2 * label_w - SPACE - 2 * (n - 1)) / n;
  for (int i = 0; i < n; ++i) {
    tool_frame::Place(buttons[i], row.x + label_w + SPACE + i * (w + 2), y, w, b);
    tool_frame::Tool_Font(buttons[i], m);
    (void)buttons[i].Set_Name("%s", names[i]);
    buttons[i].Value = short(i == selected ? 1 : 0);
    buttons[i].Init(p.window);
  }
}

// A `which` outside 0 to n - 1 puts all the buttons out.
void Select_One(Buttons* buttons, int n, int which) {
  for (int i = 0; i < n; ++i) {
    buttons[i].Value = short(i == which ? 1 : 0);
    buttons[i].Adjust();
  }
}

void Draw(tool_frame::Panel& p, Shared_Rows& w) {
  p.title.Draw();
  w.recenter.Draw();
  w.config.Draw();
  w.hand_label.Draw();
  for (Buttons& b : w.hand) b.Draw();
  w.preview.Draw(p);
}

int Motion(Shared_Rows& w, int flags) {
  const int event = tool_frame::Motion_Event(flags);
  for (Buttons& b : w.hand) (void)b.Select(event);
  (void)w.preview.toggle.Select(event);
  // A drag (a button held) over the hue sets the colour as it goes.
  if (w.preview.hue.Select(event) != 0 && (flags & 0x70) != 0) {
    mode_frame::Preview_Row::Colour_Set(std::uint32_t(w.preview.hue.Read()));
    w.preview.hue.Adjust();
  }
  (void)w.recenter.Select(event);
  (void)w.config.Select(event);
  return event;
}

bool Scroll(Shared_Rows& w, int clicks) {
  // A 0 means the pointer is not over the hue: the colour stays and the caller may use the wheel
  // elsewhere.
  if (w.preview.hue.Select(Mouse_Hit_Test) == 0) return false;
  mode_frame::Preview_Row::Colour_Set(std::uint32_t(w.preview.hue.Scroll(-clicks)));
  return true;
}

void Leave(Shared_Rows& w) {
  for (Buttons& b : w.hand) b.Deselect();
  w.preview.toggle.Deselect();
  w.preview.hue.Deselect();
  w.recenter.Deselect();
  w.config.Deselect();
}

}  // namespace vr_panel
