// GL_TIME_ELAPSED over a ring of three queries, read without waiting.
#include <GL/glew.h>

#include "platform/headset/headset_kit.h"

namespace headset {

// Moves each query from running to pending to collected: Restart begins one, Stop ends it, and
// Collect, called by Restart, reads finished ones oldest first. Start must come first; without
// timer query support the timer stays idle.
void Gpu_Timer::Start() {
  supported_ = Gl_Entry_Points() && (GLEW_VERSION_3_3 || GLEW_ARB_timer_query);
  if (!supported_) return;
  glGenQueries(Slots, queries_);
  Restart();
}

void Gpu_Timer::Stop() {
  if (!supported_ || running_ < 0) return;
  glEndQuery(GL_TIME_ELAPSED);
  pending_[running_] = true;
  running_ = -1;
}

void Gpu_Timer::Restart() {
  if (!supported_) return;
  Collect();
  if (running_ >= 0 || pending_[next_]) return;  // all slots wait for answers: this frame goes unmeasured
  glBeginQuery(GL_TIME_ELAPSED, queries_[next_]);
  running_ = next_;
  next_ = (next_ + 1) % Slots;
}

void Gpu_Timer::Collect() {
  while (pending_[oldest_]) {
    GLint available = 0;
    glGetQueryObjectiv(queries_[oldest_], GL_QUERY_RESULT_AVAILABLE, &available);
    // Reading an unfinished result would block, so this slot is left for the next Restart.
    if (!available) return;
    GLuint64 ns = 0;
    glGetQueryObjectui64v(queries_[oldest_], GL_QUERY_RESULT, &ns);
    pending_[oldest_] = false;
    oldest_ = (oldest_ + 1) % Slots;
    const double seconds = static_cast<double>(ns) * 1e-9;
    // 5000000 ns gives 0.005; the first answer in a context gives 0 whatever its value.
    latest_ = (!answered_ || seconds > 1.0) ? 0.0 : seconds;
    answered_ = true;
  }
}

void Gpu_Timer::Release() {
  if (!supported_) return;
  if (running_ >= 0) glEndQuery(GL_TIME_ELAPSED);
  glDeleteQueries(Slots, queries_);
  *this = Gpu_Timer{};
}

}  // namespace headset
