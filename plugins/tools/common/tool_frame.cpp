#include "plugins/tools/common/tool_frame.h"

#include "core/services/script_checks.h"
#include "platform/window/win_messages.h"
#include "platform/window/win_window.h"
#include "support/utilcore/messages.h"

namespace tool_frame {

namespace {

long long Integer(const char* name, long long fallback) {
  int count = 0;
  Var_Type type = 0;
  void* v = Fct_Variable_Get(name, &count, &type, nullptr, 1);
  if (v == nullptr || (type & (Var_String | Var_Float | Var_Double | Var_Pointer | Var_Array)) != 0) return fallback;
  const bool is_unsigned = (type & Var_Unsigned) != 0;
  if (type & Var_Char) return is_unsigned ? *static_cast<std::uint8_t*>(v) : *static_cast<std::int8_t*>(v);
  if (type & Var_Short) return is_unsigned ? *static_cast<std::uint16_t*>(v) : *static_cast<std::int16_t*>(v);
  if (type & Var_Long) return *static_cast<std::int64_t*>(v);
  return is_unsigned ? *static_cast<std::uint32_t*>(v) : *static_cast<std::int32_t*>(v);
}

// Sizes are kept between 0 and 4,096 whatever a script stored.
int Size(const char* name, int fallback) {
  const long long v = Integer(name, fallback);
  return v < 0 ? 0 : (v > 4096 ? 4096 : int(v));
}

void Text(const char* name, std::string* out) {
  Var_Type type = 0;
  auto** v = static_cast<char**>(Fct_Variable_Get(name, nullptr, &type, nullptr, 1));
  if (v != nullptr && (type & Var_String) != 0 && *v != nullptr && (*v)[0] != '\0') *out = *v;
}

void Wrong_Count(const char* usage) {
  Error_Fct(hwnd, Level_Warning, STYLE_WARNING " line not run (wrong number of arguments): " STYLE_BLUE "%s",
            usage != nullptr ? usage : "");
}

}  // namespace

Metrics Read_Metrics() {
  Metrics m;
  m.title_big = Size("$INTERFACE_TITLE_DIM_BIG", m.title_big);
  m.button_sml = Size("$INTERFACE_BUTTON_DIM_SML", m.button_sml);
  m.val_mid = Size("$INTERFACE_VAL_DIM_MID", m.val_mid);
  m.list_sml = Size("$INTERFACE_LIST_DIM_SML", m.list_sml);
  m.num_big = Size("$INTERFACE_NUM_BIG", m.num_big);
  m.space = Size("$INTERFACE_SPACE_DIM", m.space);
  m.border = Size("$INTERFACE_BORDER_DIM", m.border);
  m.title_scale = Size("$INTERFACE_TITLE_FONT_SCALE", m.title_scale);
  m.tool_scale = Size("$INTERFACE_TOOL_FONT_SCALE", m.tool_scale);
  Text("$INTERFACE_TITLE_FONT_NAME", &m.title_font);
  Text("$INTERFACE_TITLE_FONT_WEIGHT", &m.title_weight);
  Text("$INTERFACE_TOOL_FONT_NAME", &m.tool_font);
  Text("$INTERFACE_TOOL_FONT_WEIGHT", &m.tool_weight);
  return m;
}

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

void Panel::Title(Win_Handle w, int new_width, int new_height, const char* caption) {
  if (w != nullptr) {
    window = w;
    width = new_width;
    height = new_height;
  }
  metrics = Read_Metrics();
  Place(title, 1, 1, width - 2, height - 2);
  (void)title.Set_Name("%s", caption);
  title.Font_Name = metrics.title_font.c_str();
  title.Font_Weight = metrics.title_weight.c_str();
  title.Font_Size = static_cast<short>(metrics.title_scale);
  title.Border = static_cast<short>(metrics.border);
  title.Set_Color(Colour_3D);
  title.Color.A = Colour_3D_Shade;
  if (window != nullptr) title.Init(window);
}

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
