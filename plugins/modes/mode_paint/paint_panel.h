// The sculpt mode's panel: four brush-mode buttons with state lights, the
// "Brush Size" and "Brush Pressure" valuators, and the preview row (an
// ON/OFF toggle and the hue editor of the preview colour). The panel only
// shows and changes the GPU module's brush settings; they outlast it.
// [gui thread]
#pragma once

#include <cstdint>

#include "core/model/change_words.h"
#include "plugins/tools/common/tool_frame.h"

namespace paint {

// The bit the mode's own Ctrl_Update calls carry; the low bits choose what
// the panel refreshes: 0x80 pressure, 0x40 size, 0x20 mode lights, 0x10
// preview row.
inline constexpr std::uint64_t Own = UPDATE_MODULE_OWN.bits;
inline constexpr std::uint64_t Own_Pressure = 0x80;
inline constexpr std::uint64_t Own_Size = 0x40;
inline constexpr std::uint64_t Own_Modes = 0x20;
inline constexpr std::uint64_t Own_Preview = 0x10;

// The panel state (open, shown, hover, title box).
extern tool_frame::Panel P;

// paint_module.cpp: the mode's private update function.
int Ctrl_Update(std::uint64_t word);

// The own bits of Ctrl_Update: the widgets take the settings (the valuators
// clamp them and the clamped values are written back; the size also goes
// to the brush module's current size), painted when the panel shows.
void Panel_Refresh(std::uint64_t word);

// The radius moved by `clicks`, clamped to 1 .. 50; the brush module's
// current size follows, so the host's 2D cursor shows the brush.
void Radius_Add(float clicks);

// Exit: the widgets go while the widget kit is still loaded.
void Panel_Free();

}  // namespace paint
