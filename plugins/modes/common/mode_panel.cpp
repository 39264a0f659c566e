#include "plugins/modes/common/mode_panel.h"

namespace mode_frame {

void Title(tool_frame::Panel& p, Win_Handle window, int width, int height, const char* caption, std::uint32_t colour) {
  // The mode colours carry no shade of their own.
  p.Title(window, width, height, caption, colour, 0);
}

void Valuator(tool_frame::Panel& p, Valuators& v, const Row& row, int y, int height, const char* caption,
              float start, float end, float step, const char* format, std::uint32_t flags) {
  tool_frame::Place(v, row.x, y, row.w, height);
  tool_frame::Tool_Font(v, p.metrics, 1);
  (void)v.Set_Name("%s", caption);
  v.Range_Start = start;
  v.Range_End = end;
  v.Step = step;
  v.Flags = flags;
  v.Format = format;
  v.Number_W = static_cast<short>(format != nullptr ? p.metrics.num_big : 0);
  v.Init(p.window);
}

void Number_Selector(tool_frame::Panel& p, Selects& s, const Row& row, int y, int height, const char* caption,
                     int first, int last) {
  tool_frame::Place(s, row.x, y, row.w, height);
  tool_frame::Tool_Font(s, p.metrics, 1);
  (void)s.Set_Name("%s", caption);
  if (s.Count != last - first + 1) {
    if (s.Grow(last - first + 1) == 0) return;
    for (int i = 0; i <= last - first; ++i) (void)s.Item[i]->Set_Name("%d", first + i);
  }
  s.Init(p.window);
}

void Selector_Enable(tool_frame::Panel& p, Selects& s, bool on) {
  if (on)
    s.Flags &= ~std::uint32_t(Tools_Disabled);
  else
    s.Flags |= Tools_Disabled;
  if (!p.Visible()) return;
  if (on)
    s.Draw();
  else
    s.Clear(p.title.Color);
}

bool Selector_Live(Selects& s) {
  return (s.Flags & Tools_Disabled) == 0 && s.Select(Mouse_Hit_Test) != 0;
}

int Selector_Step(Selects& s, int step) {
  int next = s.Current + step;
  if (next < 0) next = 0;
  if (next >= s.Count) next = 0;
  s.Current = static_cast<short>(next);
  s.Adjust();
  return next;
}

}  // namespace mode_frame
