// The version entry of vorlan_toolbox.
#pragma once

// [any thread] With NULL, the banner "vorlan_toolbox.dll 6.0 (rev-3d)" (a
// static buffer, not freed); with a text, the same banner when the text is
// exactly "6.0", else NULL.
extern "C" const char* Get_Version_Vorlan_Tools(const char* wanted);
