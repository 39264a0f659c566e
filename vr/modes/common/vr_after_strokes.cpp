/*
 * Keeps actions in one first-in, first-out queue and runs them from the front while the strokes
 * are settled, testing again before each; asking for an action tries the queue at once.
 */
#include "vr/modes/common/vr_after_strokes.h"

#include <deque>
#include <utility>

#include "vr/modes/common/vr_page_worker.h"
#include "vr/modes/common/vr_stroke_queue.h"

namespace vr_scene {

namespace {

std::deque<std::function<void()>>& Kept() {
  static std::deque<std::function<void()>> kept;
  return kept;
}

}  // namespace

bool Strokes_Settled() { return Stroke_Marks().Settled() && !VR_Page_Workers_Busy(); }

void After_Strokes(std::function<void()> action) {
  Kept().push_back(std::move(action));
  (void)After_Strokes_Run();
}

int After_Strokes_Run() {
  auto& kept = Kept();
  int ran = 0;
  // An action may start a page's step, which the next one then waits for.
  while (!kept.empty() && Strokes_Settled()) {
    // Taken out of the queue before it runs, so an action may itself add or clear actions.
    std::function<void()> action = std::move(kept.front());
    kept.pop_front();
    if (action) action();
    ++ran;
  }
  return ran;
}

void After_Strokes_Clear() { Kept().clear(); }

int After_Strokes_Waiting() { return int(Kept().size()); }

}  // namespace vr_scene
