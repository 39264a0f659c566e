// What the one-slider modes (threshold, filter) share: a panel of a title
// box and one valuator, a lock that freezes the valuator and the value
// commands, the panel's step keys and wheel, the "lock" / "value" / "inc" /
// "dec" sub-commands and the lock's block of the state script.
#pragma once

#include <cstdint>
#include <cstdio>

#include "platform/os/os_export.h"
#include "plugins/tools/common/tool_frame.h"
#include "widgets/valuators.h"

namespace mode_slider {

// The green of the geometry modes' title boxes.
inline constexpr std::uint32_t Title_Colour = Tools_Rgb(120, 170, 120);
// The valuator's own style: a press keeps reporting hits until the release.
inline constexpr std::uint32_t Style_Bits = 0x8000000;

// The sub-commands, matched on their first three letters without regard to
// case; None for any other word.
enum class Sub { None, Lock, Value, Inc, Dec };
Sub Which(const char* arg);

// [any thread] The lock after a "lock" line's value: "lo" locks, "to"
// toggles, "of", "un" and anything else unlock (two letters, case ignored).
std::uint8_t Lock_After(const char* value, std::uint8_t locked);

// [gui thread] The code of the key named by `$INTERFACE_SCROLL_LOCK_KEY`;
// 0 when unset.
int Lock_Key();

// The texts of one slider mode.
struct Texts {
  const char* title;           // the title box's caption
  const char* slider;          // the valuator's name
  const char* locked_warning;  // said while locked instead of a change
  const char* const* help;     // heading, lock, value, inc, dec
  const char* save_value;        // the value's block, a format of one %f
  const char* const* save_lock;  // the lock block: two comments and the line
  const char* help_topic;
  const char* help_anchor;       // over the valuator
};

// One slider mode's panel and lock.
class Slider_Panel {
 public:
  explicit Slider_Panel(const Texts& texts) : texts_(texts) {}

  tool_frame::Panel P;
  Valuators val;
  std::uint8_t locked = 0;
  std::uint32_t open_state = 0;  // what Ctrl_Query answers

  // Panel height: space + big title + middle valuator + 3.
  static int Height();
  // [gui thread] Ctrl_Create / Ctrl_Resize: the title box, and the valuator
  // at (space + 1, space + 1), as wide as the title box less two spaces.
  void Create(Win_Handle window, int width, int height);
  void Resize(Win_Handle window, int width, int height);
  // [gui thread] The valuator shows the lock; its style bits reset.
  void Show_Lock();
  // [gui thread] Sets the valuator up again (after a range or value
  // change) and redraws it when the panel is shown.
  void Refresh();
  // [gui thread] Title and valuator, only when open and shown.
  void Draw();
  bool Over_Slider() { return P.window != nullptr && val.Select(Mouse_Hit_Test) != 0; }

  // [gui thread] The panel entry points both modes answer alike. `read`
  // takes the valuator's reading after a press or drag on it, `step` a
  // panel key's step; `show_lock` shows a lock toggled by the scroll-lock
  // key. Ctrl_Close shows the labels without the mode again.
  int Click(int flags, void (*read)());
  int Motion(int flags, void (*read)());
  int Key(int key, void (*step)(int), void (*show_lock)());
  int Help_Page();
  void Leave();
  void Close();

  // A script line after the checks every slider mode makes: help, the
  // sub-command, its one argument (a wrong count is flagged and leaves the
  // line to the next module, as scripts expect), the lock (changed, then
  // shown by `show_lock`). When `done`, `result` is the line's answer;
  // otherwise `sub` is Value, Inc or Dec with `x` its number.
  struct Line {
    bool done = true;
    int result = 0;
    Sub sub = Sub::None;
    float x = 0.0f;
  };
  // [script thread]
  Line Parse(int nb_arg, char** args, void (*show_lock)());
  // [script thread] Script_Save: the value's block when `changed`, the
  // lock's when locked; -1 to NULL when neither would be written.
  int Save(std::FILE* file, bool changed, float value) const;

 private:
  void Place_Slider();
  const Texts& texts_;
};

}  // namespace mode_slider

// The entry points of a slider mode that only pass to its Slider_Panel.
#define VORLAN_SLIDER_MODE_ENTRIES(panel, read, step, show_lock)                                     \
  VORLAN_PLUGIN_ENTRY int Ctrl_Register(int* kind) {                                                  \
    if (kind != nullptr) *kind = 256;                                                                 \
    return mode_slider::Slider_Panel::Height();                                                       \
  }                                                                                                   \
  VORLAN_PLUGIN_ENTRY int Ctrl_Draw(Win_Handle) {                                                     \
    if ((panel).open_state != 0) (panel).Draw();                                                      \
    return 1;                                                                                         \
  }                                                                                                   \
  VORLAN_PLUGIN_ENTRY int Ctrl_Click(Win_Handle, int flags, int, int) { return (panel).Click(flags, read); } \
  VORLAN_PLUGIN_ENTRY int Ctrl_Motion(Win_Handle, int flags, int, int) { return (panel).Motion(flags, read); } \
  VORLAN_PLUGIN_ENTRY int Ctrl_Key(Win_Handle, int key, int, int) { return (panel).Key(key, step, show_lock); } \
  VORLAN_PLUGIN_ENTRY int Ctrl_Help(Win_Handle, int, int, int) { return (panel).Help_Page(); }      \
  VORLAN_PLUGIN_ENTRY int Ctrl_Leave() {                                                              \
    (panel).Leave();                                                                                  \
    return 1;                                                                                         \
  }                                                                                                   \
  VORLAN_PLUGIN_ENTRY int Ctrl_Close() {                                                              \
    (panel).Close();                                                                                  \
    return 1;                                                                                         \
  }                                                                                                   \
  VORLAN_PLUGIN_ENTRY int Ctrl_Query() { return int((panel).open_state); }                            \
  VORLAN_PLUGIN_ENTRY int Ctrl_Show() {                                                               \
    (panel).P.Show();                                                                                 \
    return 1;                                                                                         \
  }                                                                                                   \
  VORLAN_PLUGIN_ENTRY int Ctrl_Hide() {                                                               \
    (panel).P.Hide();                                                                                 \
    return 1;                                                                                         \
  }
