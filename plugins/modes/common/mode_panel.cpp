#include "plugins/modes/common/mode_panel.h"

#include "platform/window/win_surface.h"

namespace mode_frame {

void Title(tool_frame::Panel& p, Win_Handle window, int width, int height, const char* caption, std::uint32_t colour) {
  // The mode colours carry no shade of their own.
  p.Title(window, width, height, caption, colour, 0);
}

Row Inner_Row(const tool_frame::Panel& p) {
  Row r;
  r.x = p.title.X + p.metrics.space;
  r.w = p.title.W - 2 * p.metrics.space;
  return r;
}

Row Row_Part(const Row& row, int parts, int i) {
  if (parts < 1) parts = 1;
  const int part = (row.w - (parts - 1)) / parts;
  Row r;
  r.x = row.x + i * (part + 1);
  r.w = i == parts - 1 ? row.w - i * (part + 1) : part;
  return r;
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

void Light_Button(tool_frame::Panel& p, Buttons& b, const Row& row, int y, int height, const char* caption) {
  tool_frame::Place(b, row.x, y, row.w, height);
  tool_frame::Tool_Font(b, p.metrics);
  (void)b.Set_Name("%s", caption);
  b.Flags |= Buttons_State_Light;
  b.Init(p.window);
}

void Show_Drawn(const tool_frame::Panel& p) {
  if (p.Visible()) (void)Win_Flush_Surface(p.window);
}

}  // namespace mode_frame
