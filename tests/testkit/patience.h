// How many times its stated limit a test's wait for another process may take.
// Under ThreadSanitizer the program a test drives runs several times slower
// (and so does the test); a wait ends as soon as what it waits for holds, so
// only a wait that fails takes the longer limit.
#pragma once

namespace testkit {

constexpr double Patience() {
#if defined(__SANITIZE_THREAD__)
  return 5.0;
#else
  return 1.0;
#endif
}

}  // namespace testkit
