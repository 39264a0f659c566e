// The shared pieces of the database view (see view_common.h).
#include "core/view/view_common.h"

#include <GL/glew.h>

#include <algorithm>

#include "core/model/broadcast.h"
#include "core/model/frame_2d.h"
#include "core/model/model_variables.h"
#include "core/model/shared_word.h"
#include "core/view/view_texts.h"
#include "platform/window/win_platform.h"
#include "platform/window/win_queue.h"
#include "plugin_api/names/system_gl_names.h"
#include "plugin_api/names/system_palette_names.h"
#include "plugin_api/names/system_planar_names.h"
#include "plugin_api/names/system_pointer_names.h"
#include "plugin_api/names/system_viewport_names.h"
#include "support/utilcore/error_text.h"
#include "support/utilcore/messages.h"
#include "widgets/input_state.h"

namespace view {
namespace {

// Handles bound to variables by name. As() gives null while a variable is not registered, so the
// accessors below test it before reading through it.
Model_Variable root_var(var_names::DB_2D_ROOT_PT);
Model_Variable frame_cur_var(var_names::FRAME_CUR);
Model_Variable frame_ovr_var(var_names::FRAME_OVR);
Model_Variable mouse_inf_var(var_names::MOUSE_INF);
Model_Variable mouse_frm_var(var_names::MOUSE_FRM);
Model_Variable mouse_wnd_var(var_names::MOUSE_WND);
Model_Variable window_cur_var(var_names::WINDOW_CUR);
Model_Variable opengl_state_var(var_names::OPENGL_STATE);
Model_Variable color_scheme_var(var_names::COLOR_SCHEME);

}  // namespace

Vorlan_2D* Root() {
  auto** root = root_var.As<Vorlan_2D*>();
  // Two cases end in null: the variable is not registered, or it holds no root.
  return root != nullptr ? *root : nullptr;
}

Vorlan_2D** Frame_Cur() {
  // The variable holds a pointer to the mouse module's array of ten entries.
  Vorlan_2D*** held = frame_cur_var.As<Vorlan_2D**>();
  return held != nullptr ? *held : nullptr;
}

Vorlan_2D* Frame_Cur_Get(const Vorlan_Window* window) {
  Vorlan_2D** cur = Frame_Cur();
  // The test covers the array only; the entry itself may be null, so callers must check the
  // result.
  return cur != nullptr ? cur[Window_Slot(window)] : nullptr;
}

// These five hand out the storage itself, not a copy: Resize_One writes the frame and the mouse
// position through them. Callers must test for null first.
Vorlan_2D** Frame_Over() { return frame_ovr_var.As<Vorlan_2D*>(); }
Point_2D* Mouse_Inf() { return mouse_inf_var.As<Point_2D>(); }
Point_2D* Mouse_Frm() { return mouse_frm_var.As<Point_2D>(); }
Point_2D* Mouse_Wnd() { return mouse_wnd_var.As<Point_2D>(); }
Vorlan_Window** Window_Cur() { return window_cur_var.As<Vorlan_Window*>(); }

std::uint32_t OpenGL_State() {
  const auto* state = opengl_state_var.As<std::uint32_t>();
  return state != nullptr ? *state : 0;
}

std::uint8_t Color_Scheme() {
  const auto* scheme = color_scheme_var.As<std::uint8_t>();
  return scheme != nullptr ? *scheme : 3;
}

Vorlan_2D_Frame* As_Frame(Vorlan_2D* node) {
  if (node == nullptr || node->Class_A_Get() != CLASS_2D_FRAME) return nullptr;
  // The class number alone does not prove the C++ type; the cast gives null if the object is not
  // really a frame.
  return dynamic_cast<Vorlan_2D_Frame*>(node);
}

bool Is_Frame(const Vorlan_2D* node) { return node != nullptr && node->Class_A_Get() == CLASS_2D_FRAME; }

std::uint64_t Flags(Vorlan_2D* node, const Vorlan_Window* window) {
  return Shared_Load(&node->Words(WORD_FLAG)[Window_Slot(window)]);
}

std::uint64_t Expand_State(Vorlan_2D* node, const Vorlan_Window* window) {
  return Flags(node, window) & FLAG_EXPAND_MASK;
}

// Both the mask and the new state are cut to the expansion bits, so a stray bit in `state` cannot
// reach other flags: word 0xA3 with state 4 becomes 0xA4.
void Expand_Set(Vorlan_2D* node, const Vorlan_Window* window, std::uint64_t state) {
  (void)Shared_Change_Bits(&node->Words(WORD_FLAG)[Window_Slot(window)], FLAG_EXPAND_MASK, state & FLAG_EXPAND_MASK);
}

bool Has_Flag(Vorlan_2D* node, const Vorlan_Window* window, std::uint64_t bit) {
  // With several bits in `bit`, one that is set is enough.
  return (Flags(node, window) & bit) != 0;
}

std::uint16_t Mode(const Vorlan_Window* window) {
  // Tested before Class_A_Get, because a code travels in the pointer's place and has no object
  // behind it.
  if (window == nullptr || Window_Is_Code(window)) return 0;
  return window->Class_A_Get();
}

int Index(const Vorlan_Window* window) { return Window_Slot(window); }

void Update(Update_Word mask, Vorlan_Window* window) { Fct_Update(mask, window, nullptr, nullptr); }
void Redraw(Redraw_Word mask, Vorlan_Window* window) { Fct_Redraw(mask, window, nullptr, nullptr); }

void Gl_Errors(const char* unit, int line, const char* step) {
  // A bounded drain: without a context glGetError may keep answering.
  for (int i = 0; i < 16; ++i) {
    // Each call reports and clears one recorded error, hence the loop until GL_NO_ERROR.
    const GLenum code = glGetError();
    if (code == GL_NO_ERROR) return;
    // Only the messages depend on the trace level. The errors are drained regardless, or they
    // would be blamed on a later step.
    if (Flag_Trace >= 1) {
      Error_Fct(hwnd, Level_Trace, view_texts::File_Line, unit, line);
      Error_Fct(hwnd, Level_Trace, view_texts::OpenGL_Error_In, int(code), step);
      Error_Fct(hwnd, Level_Trace, "%s", Error_OpenGL(code));
    }
  }
}

void On_Gui(const std::function<void()>& work) {
  const char* backend = Win_Backend_Name();
  // A missing or empty backend name means no window layer is open, so there is no other thread to
  // hand the work to.
  if (backend == nullptr || backend[0] == '\0' || Win_Is_Gui_Thread() != 0) {
    work();
    return;
  }
  // On 0 the work has been dropped. The caller gets no answer back, so the warning is the only
  // sign of it.
  if (Win_Call_On_Gui(work) == 0) {
    Error_Fct(hwnd, Level_Warning, view_texts::Window_Change_Dropped_The_Window_Layer);
  }
}

// `node` is followed and must not be null; `anchor` serves only for the lookup among the parent's
// children.
void Select_Siblings(Vorlan_2D* anchor, Vorlan_2D* node, Vorlan_Window* window, std::uint8_t mode) {
  Vorlan_2D* parent = node->Parent_Get_Pt();
  if (parent == nullptr) return;
  const int from = parent->Child_Get_Id(anchor), to = parent->Child_Get_Id(node);
  // A negative index marks a node that is not a child of this parent.
  if (from < 0 || to < 0) return;
  // Both ends are included: anchor 5 and node 2 select children 2 to 5.
  for (int i = std::min(from, to); i <= std::max(from, to); ++i) {
    parent->Child_At(i)->Flag_Set_On(mode, window, FLAG_SELECTED);
    Fct_Update(UPDATE_SELECTION_2D, window, nullptr, nullptr);
    Fct_Redraw(REDRAW_2D_FRAMES, window, nullptr, nullptr);
  }
}

bool Key_Down(int code) { return getkey(code) != 0; }

}  // namespace view
