// What every tool plug-in does the same way: the panel's open/shown/inside
// state and the entry points that only flip it, the title box over the whole
// panel laid out with the interface metrics, widget placement in the tool
// font, the argument-count check of its command word and its module
// variables bound by name.
//
// Everything here runs on the GUI thread (the host calls tools from its
// window procedures, update pass and draw passes), except the script helpers,
// which also run on the autosave thread through Script_Save.
#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <string>

#include "core/model/module_variables.h"
#include "platform/os/os_handle.h"
#include "plugin_api/plugin_contract.h"
#include "plugins/common/interface_metrics.h"
#include "support/utilcore/memory_error.h"
#include "widgets/boxes.h"
#include "widgets/buttons.h"
#include "widgets/color_edit.h"
#include "widgets/hue_edit.h"
#include "widgets/tools.h"

namespace tool_frame {

// The 3D tools' title colours: the box colour and the second value of the pair.
inline constexpr std::uint32_t Colour_3D = 0x780078;
inline constexpr int Colour_3D_Shade = 170;
// The 2D tools' title colours.
inline constexpr std::uint32_t Colour_2D = 0xAA00AA;
inline constexpr int Colour_2D_Shade = 120;

using interface_metrics::Metrics;

// Per-tool panel state (one instance per tool; module-level).
struct Panel {
  int open = 0;               // Ctrl_Open .. Ctrl_Close; Ctrl_Query answers it
  std::uint8_t shown = 0;     // Ctrl_Show .. Ctrl_Hide
  std::uint8_t inside = 0;    // pointer over the panel (Ctrl_Motion .. Ctrl_Leave)
  std::uint8_t changed = 0;   // a press changed something; the release redraws
  Win_Handle window = nullptr;
  int width = 0;
  int height = 0;
  Metrics metrics;            // owns the font names the widgets point at
  Boxs title;                 // the frame and caption over the whole panel

  // [gui thread] Ctrl_Show: shown, the window enabled, shown and raised.
  void Show();
  // [gui thread] Ctrl_Hide: not shown and the window disabled (it stays mapped).
  void Hide();
  // [gui thread] True while Ctrl_Draw and Ctrl_Leave may act.
  bool Visible() const { return open != 0 && shown != 0 && window != nullptr; }
  // [gui thread] Keeps window and size (when `window` is not NULL), reads the
  // metrics again and rebuilds the title box with `caption` in the colour
  // pair (the 3D tools' unless told).
  void Title(Win_Handle window, int width, int height, const char* caption, std::uint32_t colour = Colour_3D,
             int shade = Colour_3D_Shade);
  // [gui thread] Reads the metrics again for a layout in the stored window:
  // the title box keeps its place and only points at the new font names.
  void Metrics_Again();
  // [gui thread] Ctrl_Resize's first half: the title box rebuilt in the
  // given window (Title), or, without one, the metrics read again for the
  // stored window (Metrics_Again). True when there is a window to lay the
  // widgets out in.
  bool Resize_Title(Win_Handle window, int width, int height, const char* caption, std::uint32_t colour,
                    int shade);
};

// [gui thread] The panel's widgets, made on the first call (Ctrl_Create)
// and kept after; false, reported, when there is no memory for them.
template <class Widgets>
bool Widgets_Made(std::unique_ptr<Widgets>& widgets) {
  if (widgets == nullptr) widgets.reset(new (std::nothrow) Widgets);
  if (widgets != nullptr) return true;
  Error_Memory(Memory_Call::New, __LINE__, __FILE__, nullptr, 0, 0);
  return false;
}

// [gui thread] The widget event of a Ctrl_Motion: a drag while a button is
// down, else a plain move (hover).
int Motion_Event(int flags);

// The inner row of a panel: inset by `$INTERFACE_SPACE_DIM` from both sides
// of the title box, where every row of widgets is placed.
struct Row {
  int x = 0;
  int w = 0;
};
Row Inner_Row(const Panel& p);
// Part i of `parts` side by side in `row`, one pixel apart; the last part
// takes what the rounding leaves.
Row Row_Part(const Row& row, int parts, int i);
// [gui thread] A push button with a state light, placed in the panel in the
// tool font, bound to the panel's window.
void Light_Button(Panel& p, Buttons& b, const Row& row, int y, int height, const char* caption);
// [gui thread] An on/off row of `height`: the switch (a light button three
// heights wide) at the row's start and the colour editor beside it, a space
// apart, over the rest of the row, in the tool font less one with its
// caption, style bits and colour, bound to the panel's window.
void Switch_Row(Panel& p, Buttons& on, Hue_Edit& colour, const Row& row, int y, int height, const char* on_caption,
                const char* colour_caption, std::uint32_t colour_flags, std::uint32_t colour_value);

// [gui thread] A colour editor over `row` from `y` up, three small valuators
// high with its frame (3 · `$INTERFACE_VAL_DIM_SML` + 2 · border + 8), in
// the tool font less one and the title's colour, with the style `flags`,
// bound to the panel's window. Answers its height.
int Colour_Editor(Panel& p, Color_Edit& editor, const Row& row, int y, std::uint32_t flags);

// [gui thread] The pointer over the widget's rectangle in the panel; asked
// of the rectangle, not of the widget, so that a disabled widget still has
// its help.
bool Under_Pointer(const Panel& p, const Tools& w);

// The overlay tools' panel: four light buttons in one row over the title
// box's bottom, button i lit while bit i of a word is set.
struct Bit_Buttons {
  static constexpr int Count = 4;
  Buttons button[Count];

  // [gui thread] Lays the row out in the panel with the captions.
  void Layout(Panel& p, const char* const (&captions)[Count]);
  // [gui thread] Lights the buttons from `bits`, shown when visible.
  void Lights(const Panel& p, std::uint32_t bits);
  void Draw();
  // [gui thread] The buttons a press hits, one bit each; every hit button
  // is shown pressed while `flip` runs with its bit, then released.
  template <class Flip>
  void Press(int flags, Flip flip) {
    for (int i = 0; i < Count; ++i) {
      if (button[i].Select(flags) == 0) continue;
      button[i].Value = 1;
      button[i].Adjust();
      flip(1u << i);
      button[i].Value = 0;
      button[i].Adjust();
    }
  }
  // [gui thread] Hover looks for a motion event.
  void Motion(int event);
  void Deselect();
  // [gui thread] The anchor of the button under the pointer, or NULL.
  const char* Anchor(const char* const (&anchors)[Count]);
};

// The two looks of a button that shows a picture file of `$DEFAULT_ICON_PATH`
// (the layout and background tools' pictures): the icon in the light pair
// (0xAA00AA, 170) while released and the dark pair (0x640066, 100) while
// pressed. The bitmaps are owned here; the button only points at them.
struct Icon_Looks {
  std::uint32_t* off = nullptr;
  std::uint32_t* on = nullptr;
  Icon_Looks() = default;
  Icon_Looks(const Icon_Looks&) = delete;
  Icon_Looks& operator=(const Icon_Looks&) = delete;
  ~Icon_Looks() { Free(); }
  // [gui thread] Reads `file` from `folder` (NULL: "") in both looks and
  // gives them to the button (a missing file leaves the button plain).
  void Load(Buttons& b, const char* folder, const char* file);
  void Free();
};

// [gui thread] Places a widget (y up, sizes below 0 read as 0).
void Place(Tools& w, int x, int y, int width, int height);
// [gui thread] The widget's font from the tool font of the metrics, its
// scale less `less` (value widgets take the scale less 1).
void Tool_Font(Tools& w, const Metrics& m, int less = 0);

// [gui thread] Shows what the widgets drew outside a paint and outside the
// panel's own input (a command or a variable changed a value): the window's
// pixels reach the screen only when a paint ends or the surface is flushed.
// Nothing while the panel is not visible.
void Show_Drawn(const Panel& p);

// [gui thread] The pixels of a box that shows a picture of the panel's own
// (a test picture, a colour strip): one W x H array of the kit's bitmap
// pixels, zeroed, that is both the box's normal and its hover bitmap. The
// widget owns it and frees it once; calling again after a new size makes
// it again and frees the old one. Fill it, then Init and Draw the box.
// NULL after a memory failure (reported by the kit).
std::uint32_t* Picture_Pixels(Boxs& box);

// [script thread] The argument-count check of a command word. A wrong count
// is reported by the core's check and then flagged once more as a warning
// naming the word, because the line still counts as handled (scripts written
// for this system rely on that) and would otherwise fail silently.
bool Count_Is(const char* usage, int nb_arg, int expected);
bool Count_In(const char* usage, int nb_arg, int min, int max);

// A module variable reached through the host's registry (Fct_Variable_Get),
// looked up when first needed and again while it is still missing, so the
// storage is the same that other modules and scripts see.
template <class T>
class Bound {
 public:
  explicit constexpr Bound(const char* name) : name_(name) {}
  // [gui thread] The storage, or NULL while nobody registered the name.
  T* Get() {
    if (address_ == nullptr) address_ = static_cast<T*>(Fct_Variable_Get(name_, nullptr, nullptr, &callback_, 1));
    return address_;
  }
  // [gui thread] The change callback the owner gave, or NULL.
  Var_Callback Callback() {
    (void)Get();
    return callback_;
  }
  // [gui thread] Forgets the address (the owner may have been unloaded).
  void Forget() {
    address_ = nullptr;
    callback_ = nullptr;
  }

 private:
  const char* name_;
  T* address_ = nullptr;
  Var_Callback callback_ = nullptr;
};

// [gui thread] The two lines of a bit word of four named overlay items:
// "<field> HEX" sets the whole word, "<name> on|off|toggle" one item's bit.
// The word is written through its owner's storage (`own` while nobody has
// registered it) and the owner's change callback runs. 1 when handled (a
// wrong argument count is handled and flagged), -1 for a word that is no
// hexadecimal bit field, 0 when the line is none of these.
int Bit_Word_Line(int nb_arg, char** args, const char* field, const char* field_usage,
                  const char* const (&names)[4], const char* name_usage, Bound<std::uint32_t>& var,
                  std::uint32_t& own);

}  // namespace tool_frame

// Close, Query, Show and Hide of a panel whose only job there is its own
// state; a tool whose Close or Show must do more writes those entries itself.
#define VORLAN_TOOL_PANEL_STATE_ENTRIES(panel)             \
  VORLAN_PLUGIN_ENTRY int Ctrl_Close() {                 \
    (panel).open = 0;                                    \
    return 1;                                            \
  }                                                      \
  VORLAN_PLUGIN_ENTRY int Ctrl_Query() { return (panel).open; } \
  VORLAN_PLUGIN_ENTRY int Ctrl_Show() {                  \
    (panel).Show();                                      \
    return 1;                                            \
  }                                                      \
  VORLAN_PLUGIN_ENTRY int Ctrl_Hide() {                  \
    (panel).Hide();                                      \
    return 1;                                            \
  }

// Draw, Motion, Leave and Help of a panel that is a title over one row of
// bit buttons (the 2D and 3D overlay tools): the row is drawn, hovered and
// let go alike, and help names the button under the pointer.
#define VORLAN_BIT_BUTTONS_PANEL_ENTRIES(panel, row, help_topic, anchors)                             \
  VORLAN_PLUGIN_ENTRY int Ctrl_Draw(Win_Handle) {                                                     \
    if (!(panel).Visible()) return 1;                                                                 \
    (panel).title.Draw();                                                                             \
    (row).Draw();                                                                                     \
    return 1;                                                                                         \
  }                                                                                                   \
  VORLAN_PLUGIN_ENTRY int Ctrl_Motion(Win_Handle, int flags, int, int) {                              \
    (panel).inside = 1;                                                                               \
    if ((panel).window == nullptr) return 1;                                                          \
    (row).Motion(tool_frame::Motion_Event(flags));                                                    \
    return 1;                                                                                         \
  }                                                                                                   \
  VORLAN_PLUGIN_ENTRY int Ctrl_Leave() {                                                              \
    if (!(panel).Visible() || (panel).inside == 0) return 1;                                          \
    (panel).inside = 0;                                                                               \
    (row).Deselect();                                                                                 \
    return 1;                                                                                         \
  }                                                                                                   \
  VORLAN_PLUGIN_ENTRY int Ctrl_Help(Win_Handle, int, int, int) {                                      \
    (void)Fct_Help((help_topic), (panel).window != nullptr ? (row).Anchor(anchors) : nullptr);        \
    return 1;                                                                                         \
  }
