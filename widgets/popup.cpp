// Pop-up entry points: the copy of the caller's texts, the turn-taking of
// threads, and the hand-over to the GUI thread.
#include "widgets/popup.h"

#include <condition_variable>
#include <mutex>

#include "platform/window/win_messages.h"
#include "platform/window/win_platform.h"
#include "platform/window/win_queue.h"
#include "support/utilcore/messages.h"
#include "widgets/popup_internal.h"

namespace {

// Who may show the next pop-up. The GUI thread never blocks here: it shows
// its pop-up at once unless a worker has already been given the turn, and
// then it keeps taking messages (which is where the worker's pop-up is
// shown) until the turn is over. Workers wait for each other and for the
// pop-ups of the GUI thread.
struct Gate {
  std::mutex m;
  std::condition_variable free;
  int shown = 0;             // pop-ups on screen
  bool worker_turn = false;  // a worker's pop-up is asked or on screen
};

Gate& The_Gate() {
  static Gate gate;
  return gate;
}

int Show_On_Gui(popup_internal::Dialog& d, int width, int height) {
  Gate& g = The_Gate();
  {
    std::unique_lock<std::mutex> lock(g.m);
    ++g.shown;
  }
  const int result = popup_internal::Run(d, width, height);
  {
    std::unique_lock<std::mutex> lock(g.m);
    --g.shown;
  }
  g.free.notify_all();
  return result;
}

int From_Gui(popup_internal::Dialog& d, int width, int height) {
  Gate& g = The_Gate();
  auto must_wait = [&g] {
    std::unique_lock<std::mutex> lock(g.m);
    // A worker's pop-up already on screen means this call comes from a
    // handler inside its modal loop: waiting would never end, so it opens on top.
    return g.worker_turn && g.shown == 0;
  };
  if (must_wait() && !Win_Modal_Loop([&] { return !must_wait(); })) return -1;
  return Show_On_Gui(d, width, height);
}

int From_Worker(popup_internal::Dialog& d, int width, int height) {
  Gate& g = The_Gate();
  {
    std::unique_lock<std::mutex> lock(g.m);
    g.free.wait(lock, [&g] { return !g.worker_turn && g.shown == 0; });
    g.worker_turn = true;
  }
  int result = -1;
  if (!Win_Call_On_Gui([&] { result = Show_On_Gui(d, width, height); })) result = -1;
  {
    std::unique_lock<std::mutex> lock(g.m);
    g.worker_turn = false;
  }
  g.free.notify_all();
  // A GUI thread waiting for the turn to end wakes on a message; a full
  // queue only delays it until the next one.
  (void)Win_Post_Message(nullptr, WM_NULL, 0, 0);
  return result;
}

}  // namespace

int PopUp_Querry(const char* title, const char* caption, const char* text, const char* const* choices, short width,
                 short height) {
  static const char* const Default_Choices[] = {"No", "Yes", nullptr};
  if (choices == nullptr) choices = Default_Choices;
  popup_internal::Dialog d;
  // The window title holds 50 characters.
  d.title = std::string(title != nullptr ? title : "").substr(0, 50);
  d.caption = caption != nullptr ? caption : "";
  d.text = text != nullptr ? text : "";
  int count = 0;
  while (choices[count] != nullptr) ++count;
  for (int i = 0; i < count && i < PopUp_Choices_Max; ++i) d.choices.emplace_back(choices[i]);
  if (count > PopUp_Choices_Max) {
    Error_Fct(hwnd, Level_Warning, "PopUp_Querry: %d choices asked, only the first %d are shown", count,
              PopUp_Choices_Max);
  }
  d.kind_color = popup_internal::Kind_Color(title);
  // Nobody could answer (the display is gone, or the program was told to
  // end): nothing waits for a person, the pop-up is as if closed.
  if (Win_Backend_Name()[0] == '\0' || Win_Nobody_Answers()) return -1;
  if (Win_Is_Gui_Thread()) return From_Gui(d, width, height);
  return From_Worker(d, width, height);
}

int PopUp_Message(const char* title, const char* caption, const char* text, short width, short height) {
  static const char* const Ok[] = {"OK", nullptr};
  return PopUp_Querry(title, caption, text, Ok, width, height);
}

Win_Handle PopUp_Window() { return popup_internal::Shown_Window(); }
