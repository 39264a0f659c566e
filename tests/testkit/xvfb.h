// An Xvfb server of the test's own, on a display number it picks itself;
// DISPLAY names it while it runs and is restored afterwards.
#pragma once

#include <sys/types.h>

#include <string>

namespace testkit {

class Xvfb_Server {
 public:
  explicit Xvfb_Server(const char* screen = "640x480x24");
  ~Xvfb_Server();
  Xvfb_Server(const Xvfb_Server&) = delete;
  Xvfb_Server& operator=(const Xvfb_Server&) = delete;

  // ":N", or "" when Xvfb is missing or did not start (why() says which).
  const std::string& display() const { return display_; }
  const std::string& why() const { return why_; }

  // Ends the server at once (SIGKILL), as a crash or a lost connection ends
  // it for its clients, and reaps it; DISPLAY keeps naming the dead display.
  void Kill();

 private:
  pid_t pid_ = -1;
  std::string display_;
  std::string why_;
  bool had_display_ = false;
  std::string old_display_;
};

}  // namespace testkit
