// The apply step of the modes that run one pipeline stage over the whole
// GPU label volume (optimize, hole filling): the stage's marks cleared
// when the stage is switched off, the dispatch, and one undo command for
// both.
#pragma once

#include <cstdint>

namespace mode_frame {

// [gui thread] With undo on (`$UNDO_NB` not 0) a snapshot of the label
// volume starts first, so the marks `reset` (when not NULL) clears are in
// the same undo command as what the dispatch of `code` changes; the command
// is saved as kind 3 with `undo_format` given the payload's size. With undo
// off the volume changes and the ring does not. 1 when a command was saved.
int Apply_Labels(int (*reset)(), std::uint32_t code, const char* undo_format);

}  // namespace mode_frame
