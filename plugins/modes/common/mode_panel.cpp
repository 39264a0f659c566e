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

}  // namespace mode_frame
