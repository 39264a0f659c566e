// System information and the environment.
//
// Texts are returned by value and owned by the caller. The executable's path
// is in os_places.h with the other places.
#pragma once

#include <cstddef>
#include <string>

// [any thread] The computer's host name; "" when it cannot be read.
std::string Os_Host_Name();

// [any thread] The login name of the effective user (from the user database,
// else $USER); "" when neither knows it.
std::string Os_User_Name();

// [any thread] Number of processors available to the program; at least 1.
int Os_Processor_Count();

// [any thread] The operating system's description: system name, release,
// version and machine, separated by spaces; "" when it cannot be read.
std::string Os_Version_Text();

// [any thread] The value of environment variable `name`; "" when it is unset
// or `name` is NULL.
std::string Os_Env_Get(const char* name);

// [any thread] Sets environment variable `name` to `value`, or removes it
// when `value` is NULL. 0 when `name` is NULL, empty or holds '=', or the
// system refuses; 1 otherwise. Reads and writes through these two functions
// are serialised; code that calls getenv directly is not covered.
int Os_Env_Set(const char* name, const char* value);

// [any thread] The system's text for error number `code` (an errno value).
std::string Os_Error_Text(int code);

// [any thread] The 2 MiB blocks the system has free now (/proc/buddyinfo:
// free blocks by order, order 9 being 2 MiB with 4 KiB pages); -1 when it
// cannot say.
long Os_Free_Huge_Pages();

// [any thread] Whether the system gives 2 MiB pages only to memory that asks
// for them (transparent huge pages set to "madvise").
bool Os_Huge_Pages_On_Request();

// [any thread] Whether memory of `bytes` should ask for 2 MiB pages: only
// when they are given on request and twice as many are free. Asked for with
// too few free, the pages wait for the system to compact its memory on first
// touch, which costs more than the small pages save.
bool Os_Huge_Pages_Worth_Asking(std::size_t bytes);
