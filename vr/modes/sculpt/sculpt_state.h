// The headset sculpting mode's state across its files: the open state, the
// headset session with its eye buffers and frame buffer, the request word
// and workers, and the frame group the session started on.
//
// Threads: the GUI thread owns everything here but the request word, which
// the workers share (mode_frame::Workers, one atomic word).
#pragma once

#include <cstdint>

#include "core/model/change_words.h"
#include "platform/headset/headset.h"
#include "plugins/modes/common/mode_frame.h"
#include "support/utilcore/matrix4x4.h"
#include "vr/modes/common/vr_frame_clock.h"
#include "vr/modes/common/vr_request.h"
#include "vr/modes/common/vr_session.h"

class Vorlan_Window;
class Vorlan_2D;

namespace sculpt {

using vr_session::Buffers_Build;
using vr_session::Buffers_Checked;
using vr_session::Buffers_Panels;

// The shared session, and what this mode's frame keeps beside it.
struct Session : vr_session::Session {
  Matrix_4x4 volume_matrix, scene_matrix;
  Vorlan_Window* window = nullptr;  // the window Draw was last given
  vr_frame_clock::Frame_Times times;  // the last frame's, kept across sessions
};

extern Session S;
extern std::uint32_t Open_State;
// Stage bits waiting for the refresh worker (VR_Pending_Dispatch).
extern std::uint32_t Pending_Dispatch;
extern Vorlan_2D* Saved_Group;
// The request word (VR_Request_Flags) and the two workers.
mode_frame::Workers& Request();

// Bits of the request word the frame raises (the workers' own word; every
// bit is named in vr_request.h).
inline constexpr std::uint32_t Request_Preview = vr_request::Preview;
inline constexpr std::uint32_t Request_Refresh = vr_request::Refresh;  // with Pending_Dispatch

// Bits the mode sends to its own Ctrl_Update.
inline constexpr Update_Word Own = UPDATE_MODULE_OWN;
inline constexpr std::uint64_t Own_Preview = 0x10, Own_Show = 0x20, Own_Config = 0x8, Own_Redraw = 0x80;

// Pages of the in-headset menu in this build (the menu word's page count).
#ifdef VORLAN_VR_SCULPT_NO_FILL
inline constexpr std::uint16_t Menu_Pages = 8;
#else
inline constexpr std::uint16_t Menu_Pages = 9;
#endif

// [gui thread] Opens the headset session (runtime, session, descriptions,
// buffer sizes, controllers); 1, or 0 after the reports with nothing left
// open but the runtime.
int Session_Start();
// [gui thread] Ends the session and the runtime; nothing when none.
void Session_End();
// [gui thread] One headset frame (Draw's work).
int Frame(std::uint64_t bits, Vorlan_Window* window);
// [gui thread, the window's context current, or `gl` false when it could not
// be made current] Releases the frame's GL objects and the swap chain.
void Draw_Cleanup(bool gl);

// [gui thread] The panel's handedness buttons, preview row and configuration
// button (Ctrl_Update's panel refreshes).
void Panel_Handedness();
void Panel_Preview();
void Panel_Config();
bool Panel_Config_Exists();
void Panel_Config_Close();
// [gui thread] The session ended: the panel is no longer drawn.
void Panel_Closed();

// [gui thread] The mode's change handler (Ctrl_Update).
int Ctrl_Update(std::uint64_t bits);

}  // namespace sculpt
