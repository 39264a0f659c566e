// The program's identity and places, set by the host at start-up and read by
// every library. Folder texts end with '/'.
//
// Fixed-size texts are arrays that the host fills through the setters (cut to
// fit, always terminated). The two folders that may be absent, Inst_Path and
// Application_Path, are pointers to storage owned here: NULL when not set,
// replaced by their setters, released by Util_Lib_Cleanup. Callers never free
// or write through them.
//
// Threads: the host writes these once at start-up, on the GUI thread, before
// any worker starts; afterwards every thread only reads them. Changing
// Kest_Scratch_Dir later (a configuration line) is done on the GUI thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/os/os_handle.h"

// Size of every path buffer of the library (terminator included).
constexpr std::size_t Util_Path_Max = 1024;

// The main window, owner of messages where no window is passed.
extern Win_Handle hwnd;

extern char Prog_Name[256];     // base name of the executable
extern char Prog_ID[64];        // identity text of the build
extern char Prog_Date[64];      // release date text
extern char Prog_Version[128];  // version text as shown in titles
// The program's instance: the host's own handle for its process, NULL until set.
extern void* Kest_Instance;

// Installation folder; NULL when not set.
extern char* Inst_Path;
// The user's folder (configuration, rules, tables); NULL when not set.
extern char* Application_Path;
// Scratch folder for temporary files, log files and the autosave script;
// empty when not set.
extern char Kest_Scratch_Dir[Util_Path_Max];
// Log files (a path, or a name placed in the scratch folder); empty when off.
extern char Kest_Trace_File[Util_Path_Max];
extern char Kest_Log_File[Util_Path_Max];
extern char Kest_Audit_File[Util_Path_Max];
// Size limit of a log file in bytes; 0 means no limit.
extern int64_t Kest_File_Size;

// [gui thread] Copy `text` (NULL as empty) into the array, cut to fit. 1 when
// it fitted whole, 0 when it was cut.
int Prog_Name_Set(const char* text);
int Prog_ID_Set(const char* text);
int Prog_Date_Set(const char* text);
int Prog_Version_Set(const char* text);
int Kest_Scratch_Dir_Set(const char* text);
int Kest_Trace_File_Set(const char* text);
int Kest_Log_File_Set(const char* text);
int Kest_Audit_File_Set(const char* text);

// [gui thread] Replace the folder with an owned copy of `text` (NULL clears
// it). 1 on success; 0, with the folder unchanged, when `text` is longer than
// Util_Path_Max - 1 or the copy could not be made (memory error reported).
// After a success, pointers read earlier are invalid.
int Inst_Path_Set(const char* text);
int Application_Path_Set(const char* text);
