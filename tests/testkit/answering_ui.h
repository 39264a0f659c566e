// A model interface for tests: answers the questions from a queue (a
// question with the queue empty counts as closed, -1) and keeps every
// question asked. Install it with Model_Ui_Install.
#pragma once

#include <atomic>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "core/model/model_ui.h"

namespace testkit {

class Answering_Ui : public Model_Ui {
 public:
  struct Question {
    std::string title, caption, text;
    std::vector<std::string> choices;
    // "caption / first choice": enough to tell the questions apart.
    std::string Brief() const { return caption + " / " + (choices.empty() ? std::string() : choices[0]); }
  };

  int Ask(const char* title, const char* caption, const char* text, const char* const* choices) override {
    std::lock_guard<std::mutex> lock(mutex_);
    Question q{title != nullptr ? title : "", caption != nullptr ? caption : "", text != nullptr ? text : "", {}};
    for (const char* const* c = choices; c != nullptr && *c != nullptr; ++c) q.choices.emplace_back(*c);
    asked.push_back(q);
    if (answers.empty()) return -1;
    const int a = answers.front();
    answers.pop_front();
    return a;
  }
  int Ask_Undo_Overflow() override { return 0; }
  void Progress_Start(int) override {}
  void Progress_Inc(int) override {}
  void Progress_Stop() override {}
  bool Progress_Aborted(void*) override { return false; }
  void Progress_End(void*) override {}
  void Wait_Begin() override { ++waits; }
  void Wait_End() override { --waits; }

  std::deque<int> answers;
  std::vector<Question> asked;
  std::atomic<int> waits{0};

 private:
  std::mutex mutex_;
};

}  // namespace testkit
