// The apply step of the modes that run one pipeline stage over the whole
// GPU label volume (optimize, hole filling): the stage's marks cleared
// when the stage is switched off, the dispatch, and one undo command for
// both.
#pragma once

#include <cstdint>

#include "core/model/pipeline_words.h"

#include "plugins/tools/common/tool_frame.h"

namespace mode_frame {

// [gui thread] With undo on (`$UNDO_NB` not 0) a snapshot of the label
// volume starts first, so the marks `reset` (when not NULL) clears are in
// the same undo command as what the dispatch of `code` changes; the command
// is saved as kind 3 with `undo_format` given the payload's size. With undo
// off the volume changes and the ring does not. 1 when a command was saved.
int Apply_Labels(int (*reset)(), Dispatch_Word code, const char* undo_format);

// [gui thread] Ctrl_Leave, Ctrl_Open and Ctrl_Close of these modes, 1 each.
// Leaving a shown panel the pointer was inside runs `deselect` (the
// widgets are built when `ready`) and puts the panel on screen. Opening
// takes the window style's open state and runs `update` with `bits`;
// closing clears it. Both tell the display of the change.
int Stage_Leave(tool_frame::Panel& p, bool ready, void (*deselect)());
int Stage_Open(std::uint32_t* open_state, tool_frame::Panel& p, int (*update)(std::uint64_t), std::uint64_t bits);
int Stage_Close(std::uint32_t* open_state, tool_frame::Panel& p);

}  // namespace mode_frame
