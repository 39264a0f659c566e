// Inside the codecs: the styled warning, error and report lines shared by
// every decoder (labels in bold yellow or red, reports behind three tabs),
// at the DICOM library's levels.
#pragma once

namespace codec {

// [any thread] "    WARNING: text" at Flag_Error_Warning.
void Warning(const char* format, ...) __attribute__((format(printf, 1, 2)));
// [any thread] "    ERROR: text" at Flag_Error_Error.
void Error(const char* format, ...) __attribute__((format(printf, 1, 2)));
// [any thread] A report line at Flag_Error_Report.
void Report(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace codec
