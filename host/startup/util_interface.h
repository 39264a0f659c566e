// What the host hands the utility library and reads back from it: the
// program's identity, the trace banners, and the hooks utilcore and the GPU
// layer call into the program through.
#pragma once

// The program's identity and the texts built from it.
inline constexpr char Host_Prog_ID[] = "vorlan 60 003 04 01";
inline constexpr char Host_Prog_Date[] = "24/01/2018";
inline constexpr char Host_Version[] = "6.0";
inline constexpr char Host_Revision[] = "3d";
inline constexpr char Host_Build_Date[] = "Jan 24 2018";
// The versions start-up asks each library for.
inline constexpr char Host_Library_Version[] = "21.7";
inline constexpr char Host_Core_Version[] = "6.03d";

// [gui thread] Sets Prog_Name (base name of `exe_path`, or of the running
// executable when NULL or empty), Kest_Trace_File (Prog_Name + "_trace.dat"),
// Prog_ID, Prog_Date, Prog_Version ("6.0 Rev-3d (64 bits)") and
// Kest_Instance. Answers 1.
int Main_Set_Identity(const char* exe_path);

// [any thread] The line of 69 '=' signs, traced at level 11.
void Main_Rule_Line();
// [any thread] A banner: the '=' line, `title`, the '=' line (level 11).
void Main_Banner(const char* title);

// [any thread] Traces the banners of utilcore, widgetkit, dicomlib and
// imgconv (their version entry points called with NULL), and of the core
// when `with_core` is set.
void Main_Trace_Library_Banners(bool with_core);

// [gui thread] Points utilcore's progress hooks at the core's progress strip,
// the GPU layer's fatal message at the widget kit's pop-up, its wait of a
// second failing thread and its last step at the host's (fatal_hooks.h),
// and its question whether anybody can answer at the window layer's.
void Main_Util_Hooks_Install();
