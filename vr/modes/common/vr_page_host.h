// What a menu page shared by the headset modes reaches of the mode that
// shows it: the mode's request word (the workers' word, VR_Request_Flags)
// and the mode's own change handler. Each mode installs itself at Init and
// takes itself out at Exit; a page called with no mode installed changes
// only the variables.
//
// Threads: installed on the GUI thread before the first frame; the pages
// call it on the thread that renders the headset frames.
#pragma once

#include <cstdint>

#include "plugins/modes/common/mode_frame.h"

namespace vr_page_host {

// Request-word bits the shared pages raise.
inline constexpr std::uint32_t Request_Light = 0x800;  // the lighting changed: draw again

// The mode's own Ctrl_Update word that repaints its desktop configuration
// dialog (the module's own-request bit with its 0x8).
inline constexpr std::uint64_t Update_Config = 0x2000000000000008ull;

struct Host {
  mode_frame::Workers* request = nullptr;
  int (*ctrl_update)(std::uint64_t bits) = nullptr;
};

// [gui thread] The mode that shows the pages from now on; a Host{} takes it out.
void Install(const Host& host);

// [drawing thread] ORs bits into the mode's request word; nothing without a mode.
void Request_Set(std::uint32_t bits);
// [drawing thread] The mode's Ctrl_Update with `bits`; nothing without a mode.
void Update(std::uint64_t bits);

}  // namespace vr_page_host
