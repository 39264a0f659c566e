// The library's version handshake and banner.
#pragma once

inline constexpr char Gpu_Access_Version[] = "21.7";

// [any thread] With NULL: traces the banner (library, version, and the
// device it runs on) at level 11 and answers it (a library buffer that
// the next call rewrites). Otherwise answers the version text when
// `version` is exactly "21.7", NULL for anything else.
const char* Get_Version_Gpu_Access(const char* version);
