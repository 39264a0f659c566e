// The file browser: its exported entry points, the main window and the
// library state that the window's kind sets up (sort tables, records and
// trees, the scan and icon threads).
//
// One browser window at a time. Everything here runs on the user-interface
// thread unless marked otherwise. The browser's only output to the program
// is one read line per selected file, handed to the line callback.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "panels/browser/browse_records.h"
#include "panels/browser/browse_work_file.h"
#include "panels/browser/browse_work_icon.h"
#include "panels/browser/browse_work_test.h"
#include "platform/window/win_types.h"

// A printf-style function that runs one script line (Script_Read_Line).
using Browse_Line_Fct = int (*)(const char* format, ...);

// [gui thread] Registers the class "BROWSER MAIN". 1.
extern "C" int Browser_Create();
// [gui thread] Closes an open browser and forgets the class's brush. 1.
extern "C" int Browser_Exit();
// [gui thread] Opens the browser of `kind` (0 DICOM, 1 medical images, 2
// scripts), or raises the one that is open. 1; 0 for an unknown kind.
extern "C" int Browser_Open(int kind);
// [any thread] With NULL the banner "file_browser.dll 6.0 (rev-3d)"; with a
// text the same banner when the text is exactly "6.0", else NULL.
extern "C" const char* Get_Version_Vorlan_Browser(const char* wanted);

// The library state of the open browser.
struct Browse_Library {
  uint32_t flags = 0;
  std::string default_folder;
  Browse_Line_Fct line = nullptr;
  Browse_Tables tables;
  Browse_Store store;
  std::unique_ptr<Browse_Icons> icons;      // kinds 0 and 1
  std::unique_ptr<Browse_Scanner> scanner;  // made by Browse_Lib_Init
  Win_Handle main = nullptr;                // the main window, messages of the scan go there
  // Texts for the list window's message area, queued by any thread; the
  // main window takes one at each WM_BROWSE_MESSAGE.
  std::mutex messages_mutex;
  std::deque<std::string> messages;
};

// [gui thread] The state of the open browser; NULL while none is set up.
[[nodiscard]] Browse_Library* Browse_Lib();

// [gui thread] Sets the library up for `flags`: the icon thread (kinds 0
// and 1), sort table 0 "By File", and for the image kinds the settings
// files "Browser_ini.scp" of the installation folder and "Browser.scp" of
// the user folder. 1 on success; 0 when the settings are invalid (the state
// stays set up, for Browse_Lib_Free). `main` receives the scan's messages.
int Browse_Lib_Init(uint32_t flags, const char* folder, Browse_Line_Fct line, Win_Handle main);
// [gui thread] Tears the state down: the scan is stopped and joined, the
// icon thread stopped and joined, then the trees and records, the tables.
void Browse_Lib_Free();
// [gui thread] Browse_File_Read of the open browser: 1 when a scan started.
int Browse_File_Read(const char* folder);

// [any thread] The read line for `file`: "Read: image \"<folder><name>\""
// or "Read: script ...", the name quoted for the script language. False for
// a name a script line cannot carry (a double quote or control character).
[[nodiscard]] bool Browse_Read_Line(const Browse_File& file, bool script, std::string* line);

// [gui thread] The browser's main window, NULL when closed.
[[nodiscard]] Win_Handle Browser_Window();

// Messages the scan thread posts to the main window.
inline constexpr unsigned WM_BROWSE_SCAN_DONE = 0x0400 + 40;  // wparam: number of files
inline constexpr unsigned WM_BROWSE_MESSAGE = 0x0400 + 41;    // a text for the list window is waiting
inline constexpr unsigned WM_BROWSE_THUMBNAIL = 0x0400 + 42;  // a thumbnail was made
inline constexpr unsigned WM_BROWSE_CHILD_GONE = 0x0400 + 43; // a child window was destroyed
inline constexpr unsigned WM_BROWSE_DEFERRED = 0x0400 + 44;   // to a child: show what it put off
