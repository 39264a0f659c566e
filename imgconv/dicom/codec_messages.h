// Inside the codecs: the styled warning, error and report lines shared by
// every decoder (labels in bold yellow or red, reports behind three tabs),
// at the DICOM library's levels.
#pragma once

#include <cstdint>

namespace codec {

// [any thread] "    WARNING: text" at Flag_Error_Warning.
void Warning(const char* format, ...) __attribute__((format(printf, 1, 2)));
// [any thread] "    ERROR: text" at Flag_Error_Error.
void Error(const char* format, ...) __attribute__((format(printf, 1, 2)));
// [any thread] A report line at Flag_Error_Report.
void Report(const char* format, ...) __attribute__((format(printf, 1, 2)));

// [any thread] Warnings and errors said through this module on the calling
// thread so far: a step compares it before and after a decoder to know
// whether the decoder found anything wrong with its input.
uint32_t Complaints();

}  // namespace codec
