// Captures the JPEG decoder's error and warning messages on the calling
// thread while an object lives, for the decoder tests.
#pragma once

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "imgconv/dicom/jpeg_decoder.h"

namespace testkit {

class Jpeg_Messages {
 public:
  Jpeg_Messages() {
    Current() = &lines_;
    Jpeg_Set_Error_Callback(Record);
    Jpeg_Set_Warning_Callback(Record);
    Jpeg_Set_Trace_Callback(nullptr);
  }
  ~Jpeg_Messages() { Current() = nullptr; }
  Jpeg_Messages(const Jpeg_Messages&) = delete;
  Jpeg_Messages& operator=(const Jpeg_Messages&) = delete;
  const std::vector<std::string>& lines() const { return lines_; }

 private:
  static std::vector<std::string>*& Current() {
    // Per thread, not a cache: the capture open on this thread.
    thread_local std::vector<std::string>* current = nullptr;
    return current;
  }
  static void Record(const char* format, va_list args) {
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    if (Current() != nullptr) Current()->push_back(text);
  }
  std::vector<std::string> lines_;
};

// Whether one of `lines` contains `fragment`.
inline bool Said(const std::vector<std::string>& lines, const std::string& fragment) {
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& m) { return m.find(fragment) != std::string::npos; });
}

}  // namespace testkit
