// The apply step of the modes that run one pipeline stage over the whole
// GPU label volume (optimize, hole filling): the stage's marks cleared
// when the stage is switched off, the dispatch, and one undo command for
// both.
#pragma once

#include <cstdint>

#include "core/model/change_words.h"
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

// [gui thread] The update words of new data these modes listen to (the 2D
// tree or its selection changed).
inline constexpr Update_Word Stage_New_Data_Listens = UPDATE_TREE | UPDATE_SELECTION;
// [gui thread] New data in `word` while such a mode is open: the mode keeps
// the GPU volume as it is, unless a rebuild of the tree took the frames the
// volume was made of (Cuda_Host_Owner_Lost: "read: offset" on one of its
// slices, its files closed). Then it does what every other mode does on new
// data: the group the windows show is read anew (Fct_Cuda_Group and
// DISPATCH_NEW_DATA), or the device would keep a volume nobody saves,
// shows or brushes. 1 when it dispatched.
int Stage_New_Data(std::uint64_t word);

}  // namespace mode_frame
