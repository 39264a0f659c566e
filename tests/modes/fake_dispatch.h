// The pipeline entry of the mode engine tests: records each code the
// refresh worker dispatches, from the worker's thread.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "core/model/pipeline_words.h"

namespace modetest {

inline std::mutex& Codes_Mutex() {
  static std::mutex m;
  return m;
}
inline std::vector<std::uint32_t>& Codes_Store() {
  static std::vector<std::uint32_t> codes;
  return codes;
}
inline int Fake_Dispatch(Dispatch_Word code) {
  std::lock_guard<std::mutex> lock(Codes_Mutex());
  Codes_Store().push_back(code);
  return 1;
}
inline void Codes_Clear() {
  std::lock_guard<std::mutex> lock(Codes_Mutex());
  Codes_Store().clear();
}
// The codes so far, copied under the lock.
inline std::vector<std::uint32_t> Codes() {
  std::lock_guard<std::mutex> lock(Codes_Mutex());
  return Codes_Store();
}

}  // namespace modetest
