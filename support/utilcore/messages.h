// Messages: the one sink every library and plug-in reports through.
//
// `Error_Fct` formats the text (always bounded) and hands it, with its owner
// window and level, to the sink in `User_Error_Fct`; the host installs its own
// sink, tests install a capturing one. Without a sink (the built-in one) the
// plain copy goes to standard error behind the level's prefix, and a query is
// answered 0 (No): there is nobody to ask.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/os/os_handle.h"

// Message levels. Values outside these are handed to the sink unchanged; the
// host's sink ignores the ones it does not know.
enum : int {
  Level_Error = 1,    // message box
  Level_Warning = 2,  // text window
  Level_Query = 3,    // Yes/No box; Error_Fct returns 1 for Yes
  Level_Report = 4,
  Level_Audit = 5,    // audit file only
  Level_Thread = 6,   // from worker threads, through the ring T_Buf
  Level_Errlog = 7,   // error log file
  Level_Over = 8,     // overwrite the last text line
  Level_Trace = 11,   // 11 to 19, indented by level
  Level_Trace_1 = 12,  // one step deeper than Level_Trace
  Level_Trace_2 = 13,
  Level_Trace_3 = 14,
  Level_Trace_4 = 15,
  Level_Trace_5 = 16,
  Level_Trace_6 = 17,
  Level_Trace_7 = 18,
  Level_Trace_8 = 19,
  Level_Trace_Max = 19,
};

// Styling bytes rendered by the text window and dropped by plain copies.
enum : unsigned char {
  Style_Blue = 0x01,
  Style_Black = 0x02,
  Style_White = 0x03,
  Style_Red = 0x04,
  Style_Yellow = 0x05,
  Style_Green = 0x06,
  Style_Normal = 0xF0,
  Style_Bold = 0xF1,
  Style_Oblique = 0xF2,
};

// The same bytes as string pieces, so a styled text is one literal the
// compiler checks as a format: STYLE_BOLD STYLE_BLUE "%s" STYLE_BLACK.
#define STYLE_BLUE "\x01"
#define STYLE_BLACK "\x02"
#define STYLE_WHITE "\x03"
#define STYLE_RED "\x04"
#define STYLE_YELLOW "\x05"
#define STYLE_GREEN "\x06"
#define STYLE_NORMAL "\xF0"
#define STYLE_BOLD "\xF1"
#define STYLE_OBLIQUE "\xF2"
// The labels that open a warning or an error line in the text window.
#define STYLE_WARNING STYLE_BOLD STYLE_YELLOW "WARNING:" STYLE_BLACK
#define STYLE_ERROR STYLE_BOLD STYLE_RED "ERROR:" STYLE_BLACK
static_assert(STYLE_BLUE[0] == char(Style_Blue) && STYLE_BLACK[0] == char(Style_Black) &&
              STYLE_WHITE[0] == char(Style_White) && STYLE_RED[0] == char(Style_Red) &&
              STYLE_YELLOW[0] == char(Style_Yellow) && STYLE_GREEN[0] == char(Style_Green) &&
              STYLE_NORMAL[0] == char(Style_Normal) && STYLE_BOLD[0] == char(Style_Bold) &&
              STYLE_OBLIQUE[0] == char(Style_Oblique));

// Longest formatted message, terminator included; longer texts are cut.
constexpr std::size_t Error_Text_Max = 4096;

using Error_Sink = int (*)(Win_Handle owner, int level, const char* text);

// The main window, the usual owner of messages (defined with the program's
// identity, identity.h).
extern Win_Handle hwnd;

// [any thread] The sink; NULL restores the built-in one.
extern Error_Sink User_Error_Fct;

// [any thread] Formats and reports. Answers the sink's result (1 for Yes of a
// query, 0 for No), or 0 when the level was filtered out.
//
// Filtered here, before the sink, so that nobody pays for formatting a line
// nobody will write:
//  - TRACE (11 to 19) while Flag_Trace is 0 (the sink writes every trace line
//    it receives while the trace level is not 0);
//  - AUDIT (5) while Flag_Audit is 0 and Flag_Trace is not above 0: the audit
//    file is off and the console copy is only written while tracing;
//  - every level but the query while Error_Fct_Disable is not 0.
// Everything else reaches the sink. A NULL format reports nothing.
int Error_Fct(Win_Handle owner, int level, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// [any thread] The text the built-in sink (no host sink installed) writes:
// the plain copy behind the level's console prefix, indented by 4 blanks per
// trace level above 11, and a line feed. Answers `out`; `size` bounds it.
char* Error_Console_Line(char* out, std::size_t size, int level, const char* text);

// Trace level: positive writes console and trace file, negative the file only.
extern int8_t Flag_Trace;
// Audit mode: 0 off, 1 with time stamps, 2 bare.
extern uint8_t Flag_Audit;
// Level given to object dumps (Stool) so they can be routed like traces.
extern int Flag_Stool;
// While not 0, Error_Fct drops every message except queries (a query still
// needs its answer). Set around walks that probe many files.
extern uint8_t Error_Fct_Disable;
