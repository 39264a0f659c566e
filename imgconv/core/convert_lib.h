// The conversion library as a whole: its version entry point, the release of
// texts it hands out, and its cleanup at shutdown.
#pragma once

// [any thread] With NULL: the banner "imgconv.dll 21.7 (rev-b)". With a text:
// the banner when the text is exactly "21.7", else NULL. The answer is a
// constant text of the library; never freed.
[[nodiscard]] const char* Get_Version_Convert(const char* version);

// [any thread] Releases a text the library handed out and sets *text to NULL.
// A NULL pointer or a NULL text is ignored.
void Convert_Lib_Free(char** text);

// [gui thread, once at shutdown, no read running] Releases dicomlib's
// dictionary and module tables; no header read may follow.
void Convert_Lib_Cleanup();
