// Installs a message sink that records every message for the test to check,
// and answers queries with a preset answer. Restores the previous sink.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "support/utilcore/messages.h"

namespace testkit {

struct Message {
  int level;
  std::string text;
};

class Capture_Sink {
 public:
  explicit Capture_Sink(int query_answer = 0);
  ~Capture_Sink();
  Capture_Sink(const Capture_Sink&) = delete;
  Capture_Sink& operator=(const Capture_Sink&) = delete;

  std::vector<Message> messages() const;
  // True when some message of `level` contains `fragment`.
  bool contains(int level, const std::string& fragment) const;
  void clear();
  // The answer to the queries from now on (1 Yes, 0 No).
  void answer(int query_answer);

 private:
  static int Sink(Win_Handle owner, int level, const char* text);
  Error_Sink previous_;
  int query_answer_;
  mutable std::mutex mutex_;
  std::vector<Message> messages_;
};

}  // namespace testkit
