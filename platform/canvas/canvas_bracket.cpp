// The drawing bracket and its lock.
#include "platform/canvas/canvas_bracket.h"

#include "platform/canvas/canvas_internal.h"

using namespace canvas_detail;

namespace {
// The canvas of this thread's open bracket. Only the lock's holder can have
// one, so a per-thread slot needs no lock of its own.
// Not a cache: set and reset by the bracket.
thread_local Canvas* current = nullptr;
}  // namespace

Os_Critical_Section& Canvas_Critical() {
  // Never destroyed: threads may still draw while static objects go away.
  static auto* critical = new Os_Critical_Section;
  return *critical;
}

int Canvas_Draw_Begin(Canvas* canvas) {
  if (canvas == nullptr) {
    Set_Error("drawing bracket asked for without a canvas");
    return 0;
  }
  if (current != nullptr) {
    Set_Error("drawing bracket already open on this thread");
    return 0;
  }
  Canvas_Critical().Enter();
  current = canvas;
  Clip_Whole(*canvas);
  return 1;
}

int Canvas_Draw_End() {
  if (current == nullptr) {
    Set_Error("no drawing bracket open on this thread");
    return 0;
  }
  Clip_Whole(*current);
  ++current->brackets;
  current = nullptr;
  Canvas_Critical().Leave();
  return 1;
}

Canvas* Canvas_Current() { return current; }

std::uint64_t Canvas_Brackets_Closed(const Canvas* canvas) {
  if (canvas == nullptr) return 0;
  Os_Critical_Guard guard(Canvas_Critical());
  return canvas->brackets;
}

namespace canvas_detail {

int Check_Drawing(const Canvas* canvas) {
  if (canvas == nullptr) {
    Set_Error("drawing without a canvas");
    return 0;
  }
  if (current != canvas) {
    Set_Error("drawing outside a drawing bracket on this canvas");
    return 0;
  }
  return 1;
}

}  // namespace canvas_detail
