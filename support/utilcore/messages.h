// Messages: the one sink every library and plug-in reports through.
//
// `Error_Fct` formats the text (always bounded) and hands it, with its owner
// window and level, to the sink in `User_Error_Fct`; the host installs its own
// sink, tests install a capturing one. Without a sink the plain copy goes to
// standard error with the level's prefix.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/os/os_handle.h"

// Message levels.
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

// Longest formatted message, terminator included; longer texts are cut.
constexpr std::size_t Error_Text_Max = 4096;

using Error_Sink = int (*)(Win_Handle owner, int level, const char* text);

// [any thread] The sink; NULL restores the built-in one.
extern Error_Sink User_Error_Fct;

// [any thread] Formats and reports. Answers the sink's result (1 for Yes of a
// query, 0 for No), or 0 when the level was filtered out.
int Error_Fct(Win_Handle owner, int level, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// Trace level: positive writes console and trace file, negative the file only.
extern int8_t Flag_Trace;
// Audit mode: 0 off, 1 with time stamps, 2 bare.
extern uint8_t Flag_Audit;
// Level given to object dumps (Stool) so they can be routed like traces.
extern int Flag_Stool;
