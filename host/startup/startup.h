// The program's start: command line, the fixed start-up sequence, the main
// loop and shutdown. main() only calls Main_Run, so tests run the same
// sequence on the headless window layer.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "platform/window/win_types.h"

// Exit codes of the program.
inline constexpr int Exit_Ok = 0;
inline constexpr int Exit_Fatal = 1;  // a start-up step the program cannot do without
inline constexpr int Exit_Display_Lost = 2;  // the display went away during the run
inline constexpr int Exit_Usage = 2;  // a bad command line

struct Startup_Options {
  int trace = 0;       // -t level
  int x = 0, y = 0;    // -x pos dim, -y pos dim
  int width = 1150, height = 800;
  bool x_given = false, y_given = false;
  bool version = false;          // -v
  std::string crash_name;        // -p name; empty: Prog_Name + "_crash.scp"
  std::vector<std::string> files;  // tokens that are not options (kept, not used)
};

// [any thread] Parses argv[1..]. Exit_Ok when the options are usable;
// Exit_Usage after printing the reason to `err` and the usage to `out`.
int Main_Parse_Command_Line(int argc, const char* const* argv, Startup_Options* options, std::FILE* out,
                            std::FILE* err);

// [any thread] The usage text, for the program named `name`.
void Main_Print_Usage(std::FILE* out, const char* name);

// [any thread] The configuration script's name for the program named `name`:
// "PomuVorlan_ini" when the name begins with "Pomu", else "vorlan_ini". The
// configuration window writes the user copy under the same name, so what
// "Apply & Save" writes is what the next start reads.
const char* Main_Config_Script_Name(const char* name);

// What start-up calls of other parts of the program; each may be NULL and
// its step is then skipped (traced).
struct Host_Startup_Hooks {
  void (*text_window_layout)(int width, int height) = nullptr;  // step 18
  int (*create_windows)() = nullptr;    // step 25: general windows and step C; 0 is fatal
  int (*gl_check)() = nullptr;          // step 31: pixel format, context, GLEW; 0 is fatal
  void (*layout_all)() = nullptr;       // step 36
};
// [gui thread] The start-up table of the running Host_Runtime (empty
// without one).
const Host_Startup_Hooks& Main_Startup_Hooks();

struct Host_Hooks;

// [gui thread] The main window's procedure.
Win_Result WndProc_Main(Win_Handle window, unsigned message, Win_WParam wparam, Win_LParam lparam);

// [the thread that becomes the GUI thread] The whole program: start-up, main
// loop, shutdown. Opens the window layer unless it is open already (tests
// open it headless first; it is then left open). Answers the exit code.
// `hooks` are the caller's choices for the run's Host_Runtime (a test's, an
// embedding program's); the slots it leaves empty get the host's own parts.
int Main_Run(int argc, const char* const* argv);
int Main_Run(int argc, const char* const* argv, const Host_Hooks& hooks);

// [gui thread] Puts the host's parts together: fills the empty slots of the
// start-up, update, shutdown, script and text hook tables of `hooks` (the
// runtime's) with the general windows', the menus' and the text window's
// own functions, and gives the menus and the text window the focus changes
// and the Ctrl+digit keys the trace level. A slot set before stays; the
// runtime's Install_Host_Parts calls it before anything else of the windows.
void Main_Host_Hooks_Install(Host_Hooks& hooks);
