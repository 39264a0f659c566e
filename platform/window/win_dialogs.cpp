// Message boxes and file dialogs: queued answers first, else the backend.
#include "platform/window/win_dialogs.h"
#include "platform/window/win_internal.h"
#include "platform/window/win_messages.h"
#include "platform/window/win_window.h"

namespace {

void Record(const char* caption, const std::string& text, unsigned flags, int answer) {
  Win_Global& g = Win_G();
  std::lock_guard<std::mutex> lock(g.dialog_m);
  g.history.push_back(Win_Dialog_Record{caption != nullptr ? caption : "", text, flags, answer});
}

// Disables the owner's top-level window while a dialog runs, as modal
// dialogs do, and gives it back afterwards.
class Owner_Block {
 public:
  explicit Owner_Block(Os_Window* owner) {
    if (owner != nullptr && Win_Live(owner)) {
      top_ = Win_Top_Of(owner);
      was_disabled_ = Win_Enable_Window(top_, 0) != 0;
    }
  }
  ~Owner_Block() {
    if (top_ != nullptr && !was_disabled_) (void)Win_Enable_Window(top_, 1);
  }
  Owner_Block(const Owner_Block&) = delete;
  Owner_Block& operator=(const Owner_Block&) = delete;

 private:
  Os_Window* top_ = nullptr;
  bool was_disabled_ = false;
};

}  // namespace

int Win_Message_Box(Win_Handle owner, const char* text, const char* caption, unsigned flags) {
  Win_Global& g = Win_G();
  if (!Win_Is_Gui_Thread()) return IDCANCEL;
  std::string body = text != nullptr ? text : "";
  {
    std::unique_lock<std::mutex> lock(g.dialog_m);
    if (!g.box_answers.empty()) {
      int answer = g.box_answers.front();
      g.box_answers.pop_front();
      lock.unlock();
      Record(caption, body, flags, answer);
      return answer;
    }
  }
  int answer;
  {
    Owner_Block block(owner);
    answer = g.backend->Message_Box(owner, body.c_str(), caption != nullptr ? caption : "", flags);
  }
  Record(caption, body, flags, answer);
  return answer;
}

Win_File_Answer Win_File_Dialog(Win_Handle owner, const Win_File_Request& request) {
  Win_Global& g = Win_G();
  Win_File_Answer answer;
  if (!Win_Is_Gui_Thread()) return answer;
  {
    std::unique_lock<std::mutex> lock(g.dialog_m);
    if (!g.file_answers.empty()) {
      answer = g.file_answers.front();
      g.file_answers.pop_front();
      lock.unlock();
      if (request.kind != Win_File_Dialog_Kind::Open || !request.multi_select) {
        if (answer.paths.size() > 1) answer.paths.resize(1);
      }
      if (answer.paths.empty()) answer.chosen = false;
      Record("file dialog", request.title, static_cast<unsigned>(request.kind), answer.chosen ? 1 : 0);
      return answer;
    }
  }
  {
    Owner_Block block(owner);
    answer = g.backend->File_Dialog(owner, request);
  }
  Record("file dialog", request.title, static_cast<unsigned>(request.kind), answer.chosen ? 1 : 0);
  return answer;
}

void Win_Dialog_Queue_Box_Answer(int answer) {
  Win_Global& g = Win_G();
  std::lock_guard<std::mutex> lock(g.dialog_m);
  g.box_answers.push_back(answer);
}

void Win_Dialog_Queue_File_Answer(const Win_File_Answer& answer) {
  Win_Global& g = Win_G();
  std::lock_guard<std::mutex> lock(g.dialog_m);
  g.file_answers.push_back(answer);
}

void Win_Dialog_Clear_Answers() {
  Win_Global& g = Win_G();
  std::lock_guard<std::mutex> lock(g.dialog_m);
  g.box_answers.clear();
  g.file_answers.clear();
}

std::vector<Win_Dialog_Record> Win_Dialog_History() {
  Win_Global& g = Win_G();
  std::lock_guard<std::mutex> lock(g.dialog_m);
  return g.history;
}
