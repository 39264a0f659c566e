// What the mode's own files share beyond volume_state.h: the headset
// session, the frame's counters, the mode's change handler and the panel's
// refreshes, and the frame-time regulation and view test the frame runs.
//
// Threads: the GUI thread.
#pragma once

#include <cstdint>

#include "core/model/change_words.h"
#include "support/utilcore/matrix4x4.h"
#include "support/utilcore/vector4.h"
#include "vr/modes/common/vr_session.h"

class Vorlan_Window;

namespace volume_vr {

extern vr_session::Session Headset;
// The session's texts, depth buffer (24 bits) and `$CUDA_FLAG` bits.
extern const vr_session::Texts Session_Texts;

// Bits the mode sends to its own Ctrl_Update, beside Own_Bit.
inline constexpr std::uint64_t Own_Config = 0x08, Own_Preview = 0x10, Own_Cuda_Flag = 0x40, Own_Redraw = 0x80;
inline constexpr std::uint64_t Own_Bit = UPDATE_MODULE_OWN.bits;

// The frame's state between frames.
struct Frame_Counters {
  std::uint32_t frames = 0;         // calls of Draw
  float smoothed = 0.0f;            // the smoothed GPU time, seconds
  Vector_4 view{0, 0, 0, 0};        // the last viewing direction (volume coordinates)
};
extern Frame_Counters Counters;

// [gui thread] The mode's change handler.
int Ctrl_Update(std::uint64_t bits);
// [gui thread] One headset frame (Draw's work).
int Frame(std::uint64_t bits, Vorlan_Window* window);
// [gui thread, context current unless `gl` is false] Releases the frame's
// GL objects (hands, brush, frame buffer) and the swap chain.
void Frame_Release(bool gl);
// [gui thread, the session's context current] Drops what the session's
// first frame laid out: the menu's pages, the option and undo boards (their
// widgets, text pictures and GL names). The mode's close calls it, so the
// plug-in leaves nothing behind when unloaded; the next session lays them
// out again.
void Panels_Release();

// [gui thread] One step of the frame-time regulation with the latest GPU
// time (seconds); true when a rejection value changed. A time of 0 (not
// known) or above one second (a timer's meaningless first answer) is no
// sample.
bool Regulate(double gpu_seconds);

// [gui thread] The viewing direction from the model-view `m` (a rigid
// placement) and the eyes' mid-point `head` (room); stores it and asks for
// a new back-face pass when it turned by more than about 10 degrees. True
// when it asked.
bool View_Test(const Matrix_4x4& m, const Vector_4& head);

// [gui thread] The panel's refreshes (Ctrl_Update).
void Panel_Select();
void Panel_Preview();
void Panel_Config();
void Panel_Config_Close();
bool Panel_Config_Exists();

}  // namespace volume_vr
