// The configuration window's model: the "Config" plug-ins grouped into tabs
// by their sort keys, the sizes that follow from the interface size, and
// the two things the window asks of the pages: apply their settings, and
// write their script lines into the user configuration script.
//
// Threads: the GUI thread (the pages' entry points are called on it).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/os/os_handle.h"

struct Module_Functions;

// Sort keys "100 ..." to "999 ..." give tabs 0 to 8; the tables hold 10.
inline constexpr int CONFIG_TABS_MAX = 10;
inline constexpr int CONFIG_TAB_NAME_MAX = 79;
// A page asking for this height or more fills the rest of its tab.
inline constexpr int CONFIG_FILL_HEIGHT = 10000;

struct Config_Page {
  int module = 0;  // index in the "Config" category
  Module_Functions* functions = nullptr;
  Win_Handle window = nullptr;
};

struct Config_Tab {
  std::string name;  // at most CONFIG_TAB_NAME_MAX bytes
  std::vector<Config_Page> pages;
  Win_Handle window = nullptr;
};

// Sizes of the window: button font F (tab captions F − 2), tab strip T,
// spacing D, button height H, page width.
struct Config_Metrics {
  int font, strip, space, button, page_w;
};
// Doubled when `interface_size` is 3 (the large interface).
Config_Metrics Config_Metrics_For(int interface_size);

// The colour of tab t (0x00BBGGRR), six colours repeating.
std::uint32_t Config_Tab_Colour(int tab);

// Groups the pages: every module of `modules` (nb of them, load order) that
// has Sort and Ctrl_Register goes to the tab its key's first three digits
// name (100-199 the first), pages of a tab ordered by their keys; a tab's
// name is the key from its fifth character on, of the first page in load
// order. A key that does not begin with a number from 100 to 999 is
// refused with a warning naming the module. The tabs in order; tabs no page
// names are kept, empty, so that a tab keeps its place.
std::vector<Config_Tab> Config_Group(Module_Functions** modules, int nb);

// The height of the tab's pages stacked with D between them, plus 1 (pages
// filling their tab are not counted), and the largest over the tabs.
int Config_Tab_Height(const Config_Tab& tab, int space);
int Config_Page_Area(const std::vector<Config_Tab>& tabs, int space);

// Every page of every tab applies its settings (Script_Save with NULL), tabs
// and pages in order.
void Config_Apply(const std::vector<Config_Tab>& tabs);

// Writes the user configuration script at `path`: the header, then per tab
// its block and its pages' script lines. Written aside and renamed when
// complete; the old file stays when anything fails. 1 when written; 0 after
// the failure messages (the path and the system's text).
int Config_Save(const char* path, const std::vector<Config_Tab>& tabs);

// The path the host reads the user configuration script from: the user
// folder, the program's configuration script name and ".scp". Empty while
// there is no user folder.
std::string Config_Script_Path();
