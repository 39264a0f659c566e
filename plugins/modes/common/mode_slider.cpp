/*
 * Runs the panel, the lock and the script line of a mode with a single valuator, while the meaning
 * of the value stays with the mode, reached through callbacks. Panel events and script lines meet
 * in `locked`: Key and Parse change it and then call `show_lock`, through which the mode gets the
 * valuator redrawn. Key steps and script changes are held back here while locked, but Click and
 * Motion call `read` regardless, so that callback has to test the lock itself. Layout runs title
 * box first, then valuator, whose place depends on the title's width and metrics.
 */
#include "plugins/modes/common/mode_slider.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "core/model/broadcast.h"
#include "core/model/module_variables.h"
#include "core/services/help_pages.h"
#include "core/services/script_checks.h"
#include "plugin_api/names/system_ui_names.h"
#include "plugins/common/interface_metrics.h"
#include "plugins/common/module_words.h"
#include "plugins/common/panel_keys.h"
#include "plugins/modes/common/mode_frame.h"
#include "support/utilcore/messages.h"

namespace mode_slider {

namespace {

// `word` must be lower case. The second letter is read only after the first matched, so an empty
// string is never read past its end.
bool Two(const char* value, const char* word) {
  return value != nullptr && std::tolower(static_cast<unsigned char>(value[0])) == word[0] && value[0] != '\0' &&
         std::tolower(static_cast<unsigned char>(value[1])) == word[1];
}

}  // namespace

Sub Which(const char* arg) {
  if (module_words::Sub_Is(arg, "lock", 3)) return Sub::Lock;
  if (module_words::Sub_Is(arg, "value", 3)) return Sub::Value;
  if (module_words::Sub_Is(arg, "inc", 3)) return Sub::Inc;
  if (module_words::Sub_Is(arg, "dec", 3)) return Sub::Dec;
  return Sub::None;
}

std::uint8_t Lock_After(const char* value, std::uint8_t locked) {
  if (Two(value, "lo")) return 1;
  if (Two(value, "to")) return locked != 0 ? 0 : 1;
  return 0;
}

int Lock_Key() {
  char** name =
      static_cast<char**>(Fct_Variable_Get(var_names::INTERFACE_SCROLL_LOCK_KEY, nullptr, nullptr, nullptr, 1));
  if (name == nullptr || *name == nullptr || (*name)[0] == '\0') return 0;
  char copy[64];
  std::snprintf(copy, sizeof copy, "%s", *name);
  return Fct_Key_From_Name(copy);
}

int Slider_Panel::Height() {
  const tool_frame::Metrics m = interface_metrics::Read();
  return m.space + m.title_big + m.val_mid + 3;
}

void Slider_Panel::Place_Slider() {
  const tool_frame::Metrics& m = P.metrics;
  tool_frame::Place(val, m.space + 1, m.space + 1, P.title.W - 2 * m.space, m.val_mid);
  tool_frame::Tool_Font(val, m);
  val.Set_Color(Title_Colour);
  (void)val.Set_Name("%s", texts_.slider);
  // A width the mode has already set survives a new layout; only 0 takes the default.
  val.Number_W = static_cast<short>(val.Number_W != 0 ? val.Number_W : m.num_big);
  Show_Lock();
  if (P.window != nullptr) val.Init(P.window);
}

void Slider_Panel::Create(Win_Handle window, int width, int height) {
  P.Title(window, width, height, texts_.title, Title_Colour, 0);
  Place_Slider();
}

// A null window skips the title box's layout and only renews the metrics, which must happen before
// Place_Slider reads them.
void Slider_Panel::Resize(Win_Handle window, int width, int height) {
  if (window != nullptr)
    P.Title(window, width, height, texts_.title, Title_Colour, 0);
  else
    P.Metrics_Again();
  Place_Slider();
}

void Slider_Panel::Show_Lock() {
  // Keeps just the lock bit of the old flags, so any other state bit is dropped here.
  val.Flags = (val.Flags & Valuators_Locked) | Style_Bits;
  val.Lock(locked != 0 ? 1 : 0);
}

void Slider_Panel::Refresh() {
  if (P.window == nullptr) return;
  val.Init(P.window);
  if (P.Visible()) val.Draw();
}

int Slider_Panel::Click(int flags, void (*read)()) {
  if (flags == 0 || P.window == nullptr || val.Select(flags) == 0) return 0;
  read();
  return 1;
}

int Slider_Panel::Motion(int flags, void (*read)()) {
  P.inside = 1;
  if (P.window == nullptr) return 0;
  const int event = tool_frame::Motion_Event(flags);
  // Select sees every motion event, but only a drag that hits the valuator changes the value.
  if (val.Select(event) != 0 && event == Mouse_Drag) read();
  return 1;
}

int Slider_Panel::Key(int key, void (*step)(int), void (*show_lock)()) {
  if (!Over_Slider()) return 0;
  // Lock_Key answers 0 when no key is set, so a key code of 0 must not count as a match.
  if (key != 0 && key == Lock_Key()) {
    locked = locked != 0 ? 0 : 1;
    show_lock();
    return 1;
  }
  const int n = panel_keys::Step(key);
  if (n == 0) return 0;
  // A step key is used up even while locked.
  if (locked == 0) step(n);
  return 1;
}

int Slider_Panel::Help_Page() {
  (void)Fct_Help(texts_.help_topic, Over_Slider() ? texts_.help_anchor : nullptr);
  return 1;
}

void Slider_Panel::Leave() {
  if (open_state == 0 || !P.Visible() || P.inside == 0) return;
  P.inside = 0;
  val.Deselect();
}

void Slider_Panel::Close() {
  open_state = 0;
  P.open = 0;
  mode_frame::Display_Changed();
}

void Slider_Panel::Draw() {
  if (!P.Visible()) return;
  P.title.Draw();
  val.Draw();
}

Slider_Panel::Line Slider_Panel::Parse(int nb_arg, char** args, void (*show_lock)()) {
  Line line;
  if (module_words::Is_Help(nb_arg, args)) {
    module_words::Help(texts_.help, 5);
    return line;
  }
  line.sub = Which(args[0]);
  if (line.sub == Sub::None) return line;
  // help[1] .. help[4] are the usage lines of lock, value, inc and dec.
  if (!tool_frame::Count_Is(texts_.help[static_cast<int>(line.sub)], nb_arg, 2)) return line;
  line.result = 1;
  // Handled before the lock test, or a script could never unlock the slider.
  if (line.sub == Sub::Lock) {
    locked = Lock_After(args[1], locked);
    show_lock();
    return line;
  }
  if (locked != 0) {
    Error_Fct(hwnd, Level_Warning, "%s", texts_.locked_warning);
    return line;
  }
  line.x = std::strtof(args[1], nullptr);
  line.done = false;
  return line;
}

int Slider_Panel::Save(std::FILE* file, bool changed, float value) const {
  if (file == nullptr) return changed || locked != 0 ? 1 : -1;
  // The value goes before the lock: read back the other way round, Parse would refuse the value.
  if (changed) std::fprintf(file, texts_.save_value, double(value));
  if (locked != 0) std::fprintf(file, "%s\n%s\n%s\n\n", texts_.save_lock[0], texts_.save_lock[1], texts_.save_lock[2]);
  return 1;
}

}  // namespace mode_slider
