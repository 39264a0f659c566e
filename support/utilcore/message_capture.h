// Messages kept back on a worker thread and told later on the GUI thread.
//
// A file decoded ahead of the line that reads it must speak when that line
// runs, in the order it would have spoken on its own: while a Message_Capture
// lives on a thread, every message Error_Fct lets through there (filtered as
// usual on that thread) is appended to the capture instead of reaching the
// sink, and `Replay` later hands them to the sink in the same order on the
// thread that owns the user's attention.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/os/os_handle.h"

class Message_Capture {
 public:
  struct Message {
    Win_Handle owner;
    int level;
    std::string text;
  };

  // [worker] Captures this thread's messages until destroyed; captures nest
  // (the innermost one takes them). Construct and destroy on one thread.
  Message_Capture();
  ~Message_Capture();
  Message_Capture(const Message_Capture&) = delete;
  Message_Capture& operator=(const Message_Capture&) = delete;

  // Whether a question was asked: it was answered No (0) here, so the work
  // that asked must be done again where the user can answer.
  [[nodiscard]] bool Asked() const { return asked_; }
  [[nodiscard]] const std::vector<Message>& Messages() const { return messages_; }
  // Takes the messages out (the capture keeps capturing).
  [[nodiscard]] std::vector<Message> Take() { return std::move(messages_); }

  // [any thread] Hands `messages` to the sink in order, as Error_Fct would
  // have after its filter; errors count on the calling thread.
  static void Replay(const std::vector<Message>& messages);

  // [any thread] The innermost capture open on this thread, or NULL.
  static Message_Capture* Here();

  // Called by Error_Fct for a message that passed its filter. Answers the
  // sink's stand-in result: 0.
  int Keep(Win_Handle owner, int level, const char* text);

 private:
  Message_Capture* outer_;
  bool asked_ = false;
  std::vector<Message> messages_;
};
