#include "plugins/tools/common/tool_frame.h"

#include "core/services/script_checks.h"
#include "platform/window/win_messages.h"
#include "platform/window/win_window.h"
#include "plugins/common/interface_metrics.h"
#include "support/utilcore/messages.h"

namespace tool_frame {

namespace {

void Wrong_Count(const char* usage) {
  Error_Fct(hwnd, Level_Warning, STYLE_WARNING " line not run (wrong number of arguments): " STYLE_BLUE "%s",
            usage != nullptr ? usage : "");
}

}  // namespace

void Panel::Show() {
  shown = 1;
  if (window == nullptr) return;
  (void)Win_Enable_Window(window, 1);
  (void)Win_Show_Window(window, SW_SHOW);
  (void)Win_Raise_Window(window);
}

void Panel::Hide() {
  shown = 0;
  if (window != nullptr) (void)Win_Enable_Window(window, 0);
}

void Panel::Title(Win_Handle w, int new_width, int new_height, const char* caption, std::uint32_t colour, int shade) {
  if (w != nullptr) {
    window = w;
    width = new_width;
    height = new_height;
  }
  Metrics_Again();
  Place(title, 1, 1, width - 2, height - 2);
  (void)title.Set_Name("%s", caption);
  title.Font_Size = static_cast<short>(metrics.title_scale);
  title.Border = static_cast<short>(metrics.border);
  title.Set_Color(colour);
  title.Color.A = static_cast<std::uint8_t>(shade);
  if (window != nullptr) title.Init(window);
}

void Panel::Metrics_Again() {
  metrics = interface_metrics::Read();
  title.Font_Name = metrics.title_font.c_str();
  title.Font_Weight = metrics.title_weight.c_str();
}

int Motion_Event(int flags) { return (flags & Mouse_Flag_Moving) != 0 ? Mouse_Drag : Mouse_Move; }

void Place(Tools& w, int x, int y, int width, int height) {
  w.X = static_cast<short>(x);
  w.Y = static_cast<short>(y);
  w.W = static_cast<short>(width > 0 ? width : 0);
  w.H = static_cast<short>(height > 0 ? height : 0);
}

void Tool_Font(Tools& w, const Metrics& m, int less) {
  w.Font_Name = m.tool_font.c_str();
  w.Font_Weight = m.tool_weight.c_str();
  w.Font_Size = static_cast<short>(m.tool_scale - less);
}

bool Count_Is(const char* usage, int nb_arg, int expected) {
  if (Script_Arg_Check(usage, nb_arg, expected)) return true;
  Wrong_Count(usage);
  return false;
}

bool Count_In(const char* usage, int nb_arg, int min, int max) {
  if (Script_Arg_Check_Range(usage, nb_arg, min, max)) return true;
  Wrong_Count(usage);
  return false;
}

}  // namespace tool_frame
