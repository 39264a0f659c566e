// The pages that name a file or a folder: a framed box with an input line
// and a folder button (and, for the start-up script, an on/off switch in
// front). The shell is the one of every page (config_page.h); what the
// buttons and a typed line do, and what applying and saving write, each
// page gives in its Behaviour.
#pragma once

#include <cstdint>
#include <cstdio>

#include "plugins/config/common/config_page.h"
#include "widgets/boxes.h"
#include "widgets/buttons.h"
#include "widgets/texts.h"

namespace config_path {

// Room of the path, terminator included; longer paths are refused.
inline constexpr int Path_Room = 2048;

struct Page;

struct Behaviour {
  void (*read)(Page& page);                     // Ctrl_Open
  void (*toggle)(Page& page);                   // a press on the switch
  void (*pick)(Page& page);                     // a press on the folder button
  void (*line)(Page& page, const char* line);   // a line typed into the input line
  void (*apply)(Page& page);                    // Script_Save(NULL)
  void (*save)(Page& page, FILE* file);         // Script_Save(file)
};

struct Page {
  config_page::Shell shell;
  const char* caption;
  bool has_switch;
  Behaviour behaviour;

  char path[Path_Room] = {};
  Boxs frame{};
  Buttons on_off{};
  Texts input{};
  Buttons folder{};

  // The switch's state (pages without a switch are always on).
  bool On() const { return !has_switch || on_off.Value != 0; }
  // Turns the switch: its name, and the input line and the folder button
  // taking input or not.
  void Switch(bool on);
  // Replaces the path; false (path unchanged, reported) when it does not fit.
  bool Set_Path(const char* text);
  // Puts the path into the input line (opens it for typing) while on.
  void Show_Path();
  // Repaints the widgets after a change outside a paint.
  void Repaint();
};

int Register(Page& p, int* colour);
int Resize(Page& p, Win_Handle window, int width, int height);
int Draw(Page& p);
int Leave(Page& p);
int Click(Page& p, Win_Handle window, int flags, int x, int y);
int Key(Page& p, Win_Handle window, int key, int x, int y);
int Motion(Page& p, Win_Handle window, int flags, int x, int y);
int Scroll(Page& p, Win_Handle window, int clicks, int x, int y);

// [gui thread] A modal message with the single choice "OK" (the progress
// strip red while it is up).
void Tell(const char* title, const char* caption, const char* text);
// [gui thread] A modal question; the index of the pressed choice, -1 when
// it was closed.
int Ask(const char* title, const char* caption, const char* text, const char* const* choices);

}  // namespace config_path

// The entry points of a path page whose record is `page`.
#define CONFIG_PATH_ENTRIES(page) CONFIG_PAGE_ENTRIES(page, config_path)
