#include "host/startup/read_preview.h"

#include "core/model/broadcast.h"
#include "core/model/change_words.h"
#include "core/model/critical_region.h"

namespace {

// The bits the windows' own layout and refresh answer; the modules that
// listen to the data bits (the pipeline's loader among them) wait.
constexpr std::uint64_t View_Bits = UPDATE_LAYOUT | UPDATE_REFRESH | UPDATE_CONTENT;

// The word with what the holds keep for it.
std::uint64_t Asked(const std::uint64_t* word, std::uint64_t held) {
  if (word == nullptr) return held;
  Access_Guard lock("Read_Preview_Draw");
  return lock ? *word | held : held;
}

}  // namespace

bool Read_Preview_Due(int done, std::int64_t now_ms, std::int64_t* last_ms) {
  if (done != 1 && (done < 1 || now_ms - *last_ms < Read_Preview_Period_Ms)) return false;
  *last_ms = now_ms;
  return true;
}

bool Read_Preview_Draw(const std::uint64_t* flag_update, const std::uint64_t* flag_redraw,
                       const Host_Draw_Hooks& draw, const Host_Update_Hooks& update) {
  const Broadcast_State held = Broadcast_State_Get();
  const std::uint64_t word = Asked(flag_update, held.update_pending);
  if ((word & UPDATE_FRAMES) != 0 && update.db2d_update != nullptr) {
    update.db2d_update(word & UPDATE_FRAMES, 0);
    update.db2d_update(word & UPDATE_FRAMES, 1);
  }
  // Pass A of the view bits alone, with nothing cleared: the pass after the
  // run lays the windows out again on the same words.
  if ((word & View_Bits) != 0) Main_Update_A(word & View_Bits, Host_Update_Hooks{});
  const std::uint64_t redraw = Asked(flag_redraw, held.redraw_pending) & REDRAW_2D_HALF;
  if (redraw == 0 || draw.draw_2d == nullptr) return false;
  (void)draw.draw_2d(redraw);
  return true;
}
