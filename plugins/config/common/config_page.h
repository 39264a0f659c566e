// What every page of the configuration window does the same way: its names,
// its open, shown and hover state, the tab colour and the metrics handed in
// by Ctrl_Register, the background box over the page window, the level-14
// traces of its entry points, and reading and writing the variables of the
// modules that own its setting.
//
// A page owns no variable and no command word; the configuration window
// (panels/settings) drives it on the GUI thread. Script_Save with a null
// file applies the pending choice, with a file writes the line that
// restores it.
#pragma once

#include <cstdint>
#include <cstdio>

#include "platform/os/os_handle.h"
#include "widgets/boxes.h"

namespace config_page {

inline constexpr char Version[] = "1.0 Rev-3d  (Jan 24 2018)";

// Sizes of a page; the large set when $INTERFACE_SIZE is 3.
struct Metrics {
  int text = 14;       // list captions; other widgets use text - 2
  int option_w = 150;  // a selector's option field, a framed check list
  int caption = 22;    // caption band of a framed path box
  int gap = 6;
  int row = 26;        // one row of widgets
  int frame = 1;       // border width of every widget but the background
};
Metrics Metrics_For(int interface_size);

// [gui thread] $INTERFACE_SIZE, 0 when nobody registered it.
int Interface_Size();

// The names a page answers with.
struct Identity {
  const char* name;   // Register
  const char* trace;  // prefix of the trace lines
  const char* sort;   // Sort
  const char* help;   // help topic
};

struct Shell {
  Identity id;
  std::uint32_t open = 0;  // owner id of the current window while open
  std::uint8_t shown = 0;
  std::uint8_t hover = 0;
  std::uint32_t colour = 0;  // tab colour, 0x00BBGGRR
  Metrics m;
  Boxs background;

  explicit Shell(const Identity& identity) : id(identity) {}

  // Ctrl_Register: keeps the colour (when given) and sets the metrics.
  void Register(const int* tab_colour);
  // Ctrl_Create, and Ctrl_Resize with a window: the background box over
  // the whole page window.
  void Background(Win_Handle window, int width, int height);
  // Ctrl_Create: traced, the background box made. 1.
  int Create(Win_Handle window, int width, int height);
  // Ctrl_Resize's first half: traced, the background box made again when
  // a window is given.
  void Resized(Win_Handle window, int width, int height);
  // Ctrl_Close: traced, closed. 1.
  int Close();
  // The trace of Ctrl_Key ("key") or Ctrl_Motion ("up_down").
  void Trace_Input(const char* what, int value, int x, int y) const;
  // Ctrl_Open: the owner id of $WINDOW_CUR's mode, or 1 without a window.
  void Open();
  int Show();
  int Hide();
  bool Visible() const { return open != 0 && shown != 0; }
  Win_Handle Window() const { return background.Window; }
  // The tab colour on a widget.
  void Paint(Tools& w) const;
  // A widget's font: "Arial" "bold" at `size`.
  void Font(Tools& w, int size) const;
  // The trace of an entry point at level 14 when Flag_Trace is above 3:
  // the prefix, ": " and the formatted text.
  void Trace(const char* format, ...) const __attribute__((format(printf, 2, 3)));
  // Ctrl_Help: the page's help topic.
  int Help(int key, int x, int y) const;
  // Before a widget's Select: the cursor at page point (x, y), y up.
  void Cursor(Win_Handle window, int x, int y) const;
};

// Module variables, reached through the core's registry. Reading takes a
// read-only variable too; writing refuses it (the core warns) and stores
// with the variable's own width, then calls its change callback. False
// when the variable is unknown, refused, or of a type with no number.
bool Read_Number(const char* name, double* value);
bool Read_Int(const char* name, std::int64_t* value);
bool Write_Number(const char* name, double value);
// A string variable: *value gets its text ("" for an empty one).
bool Read_Text(const char* name, const char** value);
// Stores a copy of `text` (NULL for an empty text), freeing the old one.
bool Write_Text(const char* name, const char* text);

}  // namespace config_page

// The entry points every page answers alike, for the page record `page`
// (anything with a `shell`).
#define CONFIG_PAGE_SHELL_ENTRIES(page)                                                                          \
  VORLAN_PLUGIN_ENTRY const char* Register(int) { return (page).shell.id.name; }                                 \
  VORLAN_PLUGIN_ENTRY const char* Version() { return config_page::Version; }                                     \
  VORLAN_PLUGIN_ENTRY const char* Sort() { return (page).shell.id.sort; }                                        \
  VORLAN_PLUGIN_ENTRY int Ctrl_Query() {                                                                         \
    (page).shell.Trace("Ctrl_Query()");                                                                          \
    return int((page).shell.open);                                                                               \
  }                                                                                                              \
  VORLAN_PLUGIN_ENTRY int Ctrl_Show() { return (page).shell.Show(); }                                            \
  VORLAN_PLUGIN_ENTRY int Ctrl_Hide() { return (page).shell.Hide(); }                                            \
  VORLAN_PLUGIN_ENTRY int Ctrl_Help(Win_Handle, int key, int x, int y) { return (page).shell.Help(key, x, y); }

// Every entry point of a page whose record `page` has a `shell` and a
// `behaviour` (read, apply, save) and whose body, the namespace `body`,
// gives Register, Resize, Draw, Leave, Click, Key, Motion and Scroll.
#define CONFIG_PAGE_ENTRIES(page, body)                                                                          \
  CONFIG_PAGE_SHELL_ENTRIES(page)                                                                                \
  VORLAN_PLUGIN_ENTRY int Ctrl_Register(int* colour) { return body::Register(page, colour); }                    \
  VORLAN_PLUGIN_ENTRY int Ctrl_Create(Win_Handle w, int width, int height) {                                      \
    return (page).shell.Create(w, width, height);                                                                \
  }                                                                                                              \
  VORLAN_PLUGIN_ENTRY int Ctrl_Resize(Win_Handle w, int width, int height) {                                      \
    return body::Resize(page, w, width, height);                                                                 \
  }                                                                                                              \
  VORLAN_PLUGIN_ENTRY int Ctrl_Open(int) {                                                                       \
    (page).shell.Open();                                                                                         \
    if ((page).behaviour.read != nullptr) (page).behaviour.read(page);                                           \
    return 1;                                                                                                    \
  }                                                                                                              \
  VORLAN_PLUGIN_ENTRY int Ctrl_Close() { return (page).shell.Close(); }                                          \
  VORLAN_PLUGIN_ENTRY int Ctrl_Draw(Win_Handle) { return body::Draw(page); }                                     \
  VORLAN_PLUGIN_ENTRY int Ctrl_Leave() { return body::Leave(page); }                                             \
  VORLAN_PLUGIN_ENTRY int Ctrl_Click(Win_Handle w, int flags, int x, int y) { return body::Click(page, w, flags, x, y); } \
  VORLAN_PLUGIN_ENTRY int Ctrl_Key(Win_Handle w, int key, int x, int y) { return body::Key(page, w, key, x, y); } \
  VORLAN_PLUGIN_ENTRY int Ctrl_Motion(Win_Handle w, int flags, int x, int y) {                                    \
    return body::Motion(page, w, flags, x, y);                                                                   \
  }                                                                                                              \
  VORLAN_PLUGIN_ENTRY int Ctrl_Scroll(Win_Handle w, int clicks, int x, int y) {                                   \
    return body::Scroll(page, w, clicks, x, y);                                                                  \
  }                                                                                                              \
  VORLAN_PLUGIN_ENTRY int Script_Save(FILE* file) {                                                              \
    if (file == nullptr && (page).behaviour.apply != nullptr) (page).behaviour.apply(page);                      \
    if (file != nullptr && (page).behaviour.save != nullptr) (page).behaviour.save(page, file);                  \
    return 1;                                                                                                    \
  }
