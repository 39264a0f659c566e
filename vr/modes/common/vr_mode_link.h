// What the pages shared by both headset modes (the VR and Light pages and
// the desktop configuration window) ask of the mode that carries them: its
// headset session, its request word with the pipeline stages waiting for the
// refresh worker, and its change handler. Each mode installs its own once
// (Init); the pages call through these and never name a mode.
//
// Threads: installed on the GUI thread before any page runs; the calls run
// where the pages run (the frame loop's thread, the dialog's thread).
#pragma once

#include <cstdint>

struct Headset_Session;

namespace vr_link {

struct Mode {
  // The open headset session, NULL while none.
  Headset_Session* (*session)() = nullptr;
  // ORs `stages` into the stages waiting for the refresh worker, then
  // `request` into the request word (VR_Pending_Dispatch, VR_Request_Flags).
  void (*request)(std::uint32_t request, std::uint32_t stages) = nullptr;
  // The mode's Ctrl_Update.
  int (*ctrl_update)(std::uint64_t word) = nullptr;
};

// The request word's refresh bit (stages are waiting) and the pages' word
// for the mode's change handler: repaint the desktop configuration window
// and light its button.
inline constexpr std::uint32_t Request_Refresh = 0x100;
inline constexpr std::uint32_t Request_Light = 0x800;
inline constexpr std::uint64_t Config_Changed = 0x2000000000000008ull;

// [gui thread] The mode's links (a later call replaces them).
void Install(const Mode& mode);

// [any thread] Through the installed links. Before Install: no session, and
// the request and change words go nowhere (the mode is not running).
Headset_Session* Session();
void Request(std::uint32_t request, std::uint32_t stages = 0);
void Changed();

}  // namespace vr_link
