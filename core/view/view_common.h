// What the database view, the window changes, the frames' view code and the
// cine loops share: the module variables they read, the tests of a node's
// state in a window, the GL error trace and the GUI-thread hand-over.
#pragma once

#include <cstdint>
#include <functional>

#include "core/model/change_words.h"
#include "core/model/flag_words.h"
#include "core/model/geometry_types.h"
#include "core/view/vorlan_window.h"
#include "core/model/tree_2d.h"

class Vorlan_2D_Frame;

namespace view {

// [any thread] $DB_2D_ROOT_PT's root, NULL when there is none.
Vorlan_2D* Root();
// [any thread] The ten entries of $FRAME_CUR, NULL when not registered.
Vorlan_2D** Frame_Cur();
// [any thread] The window's entry of $FRAME_CUR, NULL when none.
Vorlan_2D* Frame_Cur_Get(const Vorlan_Window* window);
// Storage of $FRAME_OVR, $MOUSE_INF, $MOUSE_FRM, $MOUSE_WND, $WINDOW_CUR;
// NULL when not registered.
Vorlan_2D** Frame_Over();
Point_2D* Mouse_Inf();
Point_2D* Mouse_Frm();
Point_2D* Mouse_Wnd();
Vorlan_Window** Window_Cur();
// $OPENGL_STATE (0 when not registered) and $COLOR_SCHEME (3 likewise).
std::uint32_t OpenGL_State();
std::uint8_t Color_Scheme();

// The frame behind a node of class 0x2FFF, NULL for anything else.
Vorlan_2D_Frame* As_Frame(Vorlan_2D* node);
bool Is_Frame(const Vorlan_2D* node);

// The node's own Flag word in the window. The words are read and changed
// here as single atomic accesses: a mode's worker (the load module's volume
// build among them) sets bits of the same words while the GUI thread draws.
std::uint64_t Flags(Vorlan_2D* node, const Vorlan_Window* window);
// The node's expansion state in the window (its Flag word & 15).
std::uint64_t Expand_State(Vorlan_2D* node, const Vorlan_Window* window);
// Replaces the expansion state.
void Expand_Set(Vorlan_2D* node, const Vorlan_Window* window, std::uint64_t state);
// One bit of the node's own Flag word in the window.
bool Has_Flag(Vorlan_2D* node, const Vorlan_Window* window, std::uint64_t bit);
// The window's display mode (Class_A), 0 for NULL or a code.
std::uint16_t Mode(const Vorlan_Window* window);
// The window's index for the traces.
int Index(const Vorlan_Window* window);

// Broadcast helpers: window W (NULL every window), object none (the whole
// tree), no region.
void Update(Update_Word mask, Vorlan_Window* window);
void Redraw(Redraw_Word mask, Vorlan_Window* window);

// [gui thread] Drains pending OpenGL errors as three level-11 trace lines:
// "file:%s line:%d", "OpenGL Error %d in %s", then the code's text.
void Gl_Errors(const char* unit, int line, const char* step);

// [any thread] Runs `work` on the GUI thread: at once there or when the
// window layer is not open, otherwise carried over and waited for.
void On_Gui(const std::function<void()>& work);

// [gui thread] Shift selection among siblings: every child of `node`'s
// parent from `anchor` to `node` (either order) gets FLAG_SELECTED with
// `mode`, each followed by update 0x102 and redraw 0xFFFFE00 for the window.
// Nothing when the anchor is not one of those siblings.
void Select_Siblings(Vorlan_2D* anchor, Vorlan_2D* node, Vorlan_Window* window, std::uint8_t mode);

// The modifier keys as of the message being handled (Shift 16, Ctrl 17).
bool Key_Down(int code);

}  // namespace view
