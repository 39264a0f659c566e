/*
 * Points the global hook User_Error_Fct at a recorder and puts the previous hook back on
 * destruction. The hook is a plain function pointer, so Sink finds its object through current. A
 * mutex guards the messages and the query answer, so threads may report while the test reads.
 */
#include "tests/testkit/capture_sink.h"

#include <atomic>

namespace testkit {

namespace {
std::atomic<Capture_Sink*> current{nullptr};
}

Capture_Sink::Capture_Sink(int query_answer) : previous_(User_Error_Fct), query_answer_(query_answer) {
  // Set before the hook, so the first message already finds its object.
  current = this;
  User_Error_Fct = &Capture_Sink::Sink;
}

Capture_Sink::~Capture_Sink() {
  User_Error_Fct = previous_;
  current = nullptr;
}

int Capture_Sink::Sink(Win_Handle, int level, const char* text) {
  Capture_Sink* self = current.load();
  if (self == nullptr) return 0;
  std::lock_guard<std::mutex> lock(self->mutex_);
  self->messages_.push_back({level, text ? text : ""});
  return level == Level_Query ? self->query_answer_ : 1;
}

std::vector<Message> Capture_Sink::messages() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return messages_;
}

void Capture_Sink::answer(int query_answer) {
  std::lock_guard<std::mutex> lock(mutex_);
  query_answer_ = query_answer;
}

bool Capture_Sink::contains(int level, const std::string& fragment) const {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const Message& m : messages_)
    if (m.level == level && m.text.find(fragment) != std::string::npos) return true;
  return false;
}

void Capture_Sink::clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  messages_.clear();
}

}  // namespace testkit
