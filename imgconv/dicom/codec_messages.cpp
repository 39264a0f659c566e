/*
 * Formats the codecs' printf-style messages and passes each to Error_Fct as one styled line, at
 * the level of its kind. Warnings and errors also raise a per-thread count, which callers read
 * before and after a step; reports leave it alone.
 */
#include "imgconv/dicom/codec_messages.h"

#include <cstdarg>
#include <cstdio>

#include "support/dicomlib/element.h"
#include "support/utilcore/messages.h"

namespace codec {

namespace {

thread_local uint32_t Said_Wrong = 0;

void Send(int level, const char* prefix, const char* format, va_list args) {
  // Longer text is cut to 1023 characters and still ends in a zero.
  char text[1024];
  std::vsnprintf(text, sizeof text, format, args);
  Error_Fct(hwnd, level, "%s%s", prefix, text);
}

}  // namespace

void Warning(const char* format, ...) {
  ++Said_Wrong;
  va_list args;
  va_start(args, format);
  Send(Flag_Error_Warning, "    " STYLE_WARNING " ", format, args);
  va_end(args);
}

void Error(const char* format, ...) {
  ++Said_Wrong;
  va_list args;
  va_start(args, format);
  Send(Flag_Error_Error, "    " STYLE_ERROR " ", format, args);
  va_end(args);
}

uint32_t Complaints() { return Said_Wrong; }

void Report(const char* format, ...) {
  va_list args;
  va_start(args, format);
  Send(Flag_Error_Report, STYLE_BOLD STYLE_BLACK "\t\t\t", format, args);
  va_end(args);
}

}  // namespace codec
