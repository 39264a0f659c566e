// The database view's drawing phases, viewport, current path, layout and
// visibility (see database_view.h). Input routing is in database_input.cpp.
#include "core/view/database_view.h"

#include <GL/glew.h>

#include <algorithm>

#include "core/model/broadcast.h"
#include "core/model/frame_2d.h"
#include "core/opengl/ogl_context.h"
#include "core/view/object_callbacks.h"
#include "core/view/view_common.h"
#include "core/view/view_texts.h"
#include "support/utilcore/messages.h"

namespace {

using namespace view;

// Draws the 2D tree into one image window in separate phases and keeps the per-window state they
// read: current frame, layout and visibility flags. The 2D phases recurse over the children chosen
// by Walk_Shown, while in WINDOW_MODE_ONE background, OpenGL and stencil drawing go straight to
// the current frame. A 0 from a child stops the walk and travels up to the caller; a locked node
// ends only its own branch, with 1. Database_2D_Viewport gives the projection, and the scissor box
// that keeps a background clear inside its frame.
constexpr char kUnit[] = "database_draw";

// Calls `phase` on the children the node's expansion state shows: all in
// state 1, the current one in states 2 and 4, none otherwise. A child's 0
// ends the walk with 0.
template <class Phase>
int Walk_Shown(Vorlan_2D* node, Vorlan_Window* window, Phase phase) {
  const std::uint64_t state = Expand_State(node, window);
  // Read once for the whole walk, so a phase must not remove children of this node while it runs.
  const int count = node->Child_Get_Nb();
  if (state == FLAG_EXPAND_ALL) {
    for (int i = 0; i < count; ++i) {
      if (phase(node->Child_At(i)) == 0) return 0;
    }
  } else if ((state == FLAG_EXPAND_LOOP || state == FLAG_EXPAND_ONE) && count > 0) {
    if (phase(node->Child_At(node->Child_Get_Cur(window))) == 0) return 0;
  }
  return 1;
}

void Trace_Locked(const char* phase, Vorlan_2D* node) {
  if (Flag_Trace >= 1) Error_Fct(hwnd, Level_Trace, view_texts::Skipping_Locked_Class, phase, node->Name_Get());
}

// Brings a frame's caches up to date for drawing.
void Caches_Update(Vorlan_2D_Frame* frame) {
  // A null pointer marks a cache that still has to be built. Each load comes before the matching
  // display callback, so when both are missing the callback runs after the load was attempted.
  if (frame->Work_GLI == nullptr) frame->Work_GLI_Load();
  if (frame->Disp_GLI == nullptr) Fct_Callback_Update_GLI_Disp(frame);
  if (frame->Work_TAG == nullptr) frame->Work_TAG_Load();
  if (frame->Disp_TAG == nullptr) Fct_Callback_Update_TAG_Disp(frame);
  frame->Region_Update_Clear();
}

bool Tracing_Draw() { return Flag_Trace > 3; }

}  // namespace

// Finds a frame to clear, or else walks. In WINDOW_MODE_ALL a node that is no frame passes the
// call on to its shown children, and each frame reached becomes its own target. A frame ends the
// recursion there: its children are not visited.
int Database_2D_Draw_BackGrnd(std::uint64_t mask, Vorlan_Window* window, Vorlan_2D* node) {
  if (window == nullptr || Window_Is_Code(window)) return 0;
  const std::uint16_t mode = Mode(window);
  Vorlan_2D* target = nullptr;
  if (mode == WINDOW_MODE_ONE) {
    Vorlan_2D** cur = Frame_Cur();
    // A missing table is a failure, but an empty entry for this window is not: the target stays
    // null, and the mode test further down returns 1.
    if (cur == nullptr) return 0;
    target = cur[Window_Slot(window)];
  } else if (mode == WINDOW_MODE_ALL && Is_Frame(node)) {
    target = node;
  }
  if (target == nullptr) {
    if (node == nullptr) node = Root();
    if (node == nullptr) return 1;
    // Returning 1 skips this branch yet lets the siblings of the locked node go on.
    if (node->Lock_Get() != 0) {
      Trace_Locked("Database_2D_Draw_BackGrnd", node);
      return 1;
    }
    if (mode != WINDOW_MODE_ALL) return 1;
    return Walk_Shown(node, window, [&](Vorlan_2D* child) { return Database_2D_Draw_BackGrnd(mask, window, child); });
  }
  if (!Has_Flag(target, window, FLAG_VISIBLE) || target->Redraw_Get_Bit(FLAG_MODE_SELF, window, mask) == 0) return 1;
  // Must come before the clears, because it sets the scissor box to the visible part of this
  // frame.
  if (Database_2D_Viewport(window, target) == 0) return 0;
  // glClear ignores the viewport and obeys the scissor test, so without this line the clear would
  // wipe the whole window.
  glEnable(GL_SCISSOR_TEST);
  if ((mask & DRAW_BACK_COLOR) != 0) {
    const std::uint32_t c = window->Image_Box.Color.get();
    // The lowest byte is red, then green, then blue. 0x00FF8000 gives red 0, green 128 / 255
    // (about 0.5) and blue 1.
    glClearColor(float(c & 0xFF) / 255.0f, float((c >> 8) & 0xFF) / 255.0f, float((c >> 16) & 0xFF) / 255.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  if ((mask & DRAW_BACK_STENCIL) != 0 && (OpenGL_State() & OGL_STATE_STENCIL) != 0) {
    // The stencil clear goes through the write mask, so a narrower mask left by earlier drawing
    // would keep old bits alive.
    glStencilMask(255);
    glClearStencil(0);
    glClear(GL_STENCIL_BUFFER_BIT);
  }
  // The scissor test is lasting GL state; left on, it would cut later drawing to this frame.
  glDisable(GL_SCISSOR_TEST);
  Gl_Errors(kUnit, __LINE__, "glClear");
  return 1;
}

// Outside WINDOW_MODE_ONE the node itself is drawn first and its children after it, so children
// paint over their parent. Modes other than WINDOW_MODE_ALL stop after the starting node.
int Database_2D_Draw_OpenGL(std::uint64_t mask, Vorlan_Window* window, Vorlan_2D* node) {
  if (window == nullptr || Window_Is_Code(window)) return 0;
  const std::uint16_t mode = Mode(window);
  if (mode == WINDOW_MODE_ONE) {
    Vorlan_2D* current = Frame_Cur_Get(window);
    if (current == nullptr) return 0;
    // The refresh has to precede the callbacks, since a frame paints from its display images.
    if (Vorlan_2D_Frame* frame = As_Frame(current)) Caches_Update(frame);
    Fct_Callback_Draw_Base(current, mask, window);
    Fct_Callback_Draw_OpenGL(current, mask, window);
    return 1;
  }
  if (node == nullptr) node = Root();
  if (node == nullptr) return 1;
  if (node->Lock_Get() != 0) {
    Trace_Locked("Database_2D_Draw_OpenGL", node);
    return 1;
  }
  Vorlan_2D_Frame* frame = As_Frame(node);
  // Only visible frames are refreshed, so hidden ones cost no loading.
  if (frame != nullptr && Has_Flag(frame, window, FLAG_VISIBLE)) Caches_Update(frame);
  Fct_Callback_Draw_Base(node, mask, window);
  Fct_Callback_Draw_OpenGL(node, mask, window);
  if (mode != WINDOW_MODE_ALL) return 1;
  return Walk_Shown(node, window, [&](Vorlan_2D* child) { return Database_2D_Draw_OpenGL(mask, window, child); });
}

// Takes the same path as the OpenGL phase but refreshes no caches.
int Database_2D_Draw_Stencil(std::uint64_t mask, Vorlan_Window* window, Vorlan_2D* node) {
  if (window == nullptr || Window_Is_Code(window)) return 0;
  const std::uint16_t mode = Mode(window);
  if (mode == WINDOW_MODE_ONE) {
    Vorlan_2D* current = Frame_Cur_Get(window);
    if (current == nullptr) return 0;
    Fct_Callback_Draw_Stencil(current, mask, window);
    return 1;
  }
  if (node == nullptr) node = Root();
  if (node == nullptr) return 1;
  if (node->Lock_Get() != 0) {
    Trace_Locked("Database_2D_Draw_Stencil", node);
    return 1;
  }
  Fct_Callback_Draw_Stencil(node, mask, window);
  if (mode != WINDOW_MODE_ALL) return 1;
  return Walk_Shown(node, window, [&](Vorlan_2D* child) { return Database_2D_Draw_Stencil(mask, window, child); });
}

int Database_2D_Draw_Highlight(std::uint64_t mask, Vorlan_Window* window, Vorlan_2D* node) {
  if (window == nullptr || Window_Is_Code(window)) return 0;
  const std::uint16_t mode = Mode(window);
  if (mode == WINDOW_MODE_ONE) return 1;
  if (node == nullptr) node = Root();
  if (node == nullptr) return 1;
  // The highlight function is optional for a node. Its result is dropped, so it cannot stop the
  // walk.
  if (node->Highlight_Fct != nullptr) node->Highlight_Fct(node, mask, window);
  if (mode != WINDOW_MODE_ALL) return 1;
  return Walk_Shown(node, window, [&](Vorlan_2D* child) { return Database_2D_Draw_Highlight(mask, window, child); });
}

int Database_3D_Draw(std::uint64_t mask, Vorlan_Window* window, Vorlan_2D* node) {
  if (window == nullptr || Window_Is_Code(window)) return 0;
  if (window->State == 0) return 1;
  if (node == nullptr) node = Root();
  if (node == nullptr) return 1;
  Fct_Callback_Draw_3D(node, mask, window);
  // Goes through every child whatever the expansion state, unlike the 2D phases, and reads the
  // count again on each turn.
  for (int i = 0; i < node->Child_Get_Nb(); ++i) {
    if (Database_3D_Draw(mask, window, node->Child_At(i)) == 0) return 0;
  }
  return 1;
}

// Makes one GL unit equal one window pixel with the origin at the bottom left. For a node it sets
// the scissor box but does not enable the scissor test; that is left to the caller.
int Database_2D_Viewport(Vorlan_Window* window, Vorlan_2D* node) {
  if (window == nullptr || Window_Is_Code(window)) return 0;
  if (Tracing_Draw()) {
    Error_Fct(hwnd, Level_Trace_3, view_texts::In_Database_2D_Viewport_Frame_Window, node != nullptr ? node->Name_Get() : "null",
              Index(window));
  }
  const int width = window->Image_W, height = window->Image_H;
  glViewport(0, 0, width, height);
  Gl_Errors(kUnit, __LINE__, "glViewport");
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // A window of 800 x 600 maps x from 0 to 800 and y from 0 to 600. Vertices given without a z lie
  // at 0, on the near plane, and are kept.
  glOrtho(0.0, double(width), 0.0, double(height), 0.0, 0.5);
  Gl_Errors(kUnit, __LINE__, "glMatrix");
  if (node != nullptr) {
    // The rectangle is half open in pixels (a frame of n pixels at zoom 1
    // spans x .. x + n), so the box is [left, right) x [bottom, top), cut to
    // the window's [0, W) x [0, H): a rectangle running past the right or
    // top edge keeps the window's last column and row.
    const Region_2D r = window->Inf_2_Wnd(node->Inside_Get(window));
    const float left = std::max(r.x_min, 0.0f), bottom = std::max(r.y_min, 0.0f);
    const float right = std::min(r.x_max, float(width)), top = std::min(r.y_max, float(height));
    // Catches a rectangle with no pixel in the window. One that ends at x = -5 gives left 0 and
    // right -5.
    if (!(left < right) || !(bottom < top)) return 0;
    const int x0 = int(left), y0 = int(bottom);
    // The size is the difference of the truncated edges, not a truncated width. Edges 10.6 and
    // 50.9 give x0 = 10 and width 40, which covers columns 10 to 49.
    glScissor(x0, y0, int(right) - x0, int(top) - y0);
    Gl_Errors(kUnit, __LINE__, "glScissor");
  }
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  Gl_Errors(kUnit, __LINE__, "glMatrix");
  return 1;
}

// Follows the children flagged FLAG_CURRENT downwards and takes the first child where none is
// flagged. The window's entry changes only when the walk ends on a frame without children;
// otherwise it keeps its old value.
void Database_2D_Current(Vorlan_Window* window, Vorlan_2D* start) {
  if (window == nullptr || Window_Is_Code(window)) return;
  Vorlan_2D* node = start != nullptr ? start : Root();
  // Bounded like the iterators, in case a tree were ever cyclic.
  for (int depth = 0; node != nullptr && depth < 256; ++depth) {
    if (Flag_Trace > 6) {
      Error_Fct(hwnd, Level_Trace_6, view_texts::In_Database_2D_Current_Window, node->Title_Get(), node->Name_Get(),
                Index(window));
    }
    const int count = node->Child_Get_Nb();
    if (count == 0) break;
    Vorlan_2D* next = nullptr;
    // Stops at the first hit, so if several children carry the flag the lowest index wins.
    for (int i = 0; i < count && next == nullptr; ++i) {
      if (Has_Flag(node->Child_At(i), window, FLAG_CURRENT)) next = node->Child_At(i);
    }
    if (next == nullptr) {
      next = node->Child_At(0);
      // Marks only the chosen child. The flag reaches the ancestors at the end, and only if a
      // frame was found.
      next->Flag_Set_On(FLAG_MODE_SELF, window, FLAG_CURRENT_PATH);
      Fct_Update(UPDATE_CURRENT_PATH, window, next, nullptr);
    }
    node = next;
  }
  // Also turns down a walk that the depth bound cut short inside a cycle, as such a node still has
  // children.
  if (node == nullptr || !Is_Frame(node) || node->Child_Get_Nb() != 0) return;
  if (Vorlan_2D** cur = Frame_Cur()) cur[Window_Slot(window)] = node;
  node->Flag_Set_On(FLAG_MODE_SELF | FLAG_MODE_PARENTS, window, FLAG_CURRENT_PATH);
  Fct_Update(UPDATE_CURRENT_PATH, window, node, nullptr);
}

void Database_2D_Resize(Vorlan_Window* window) {
  if (Flag_Trace > 6) Error_Fct(hwnd, Level_Trace_6, view_texts::In_Database_2D_Resize_Window, Index(window));
  if (window == nullptr || Window_Is_Code(window)) return;
  Vorlan_2D* root = Root();
  // A root without children has nothing to lay out and is left alone.
  if (root != nullptr && root->Child_Get_Nb() > 0) root->Resize(window, nullptr);
}

void Database_2D_Visibility_Set(Vorlan_Window* window) {
  if (Flag_Trace > 6) Error_Fct(hwnd, Level_Trace_6, view_texts::In_Database_2D_Visibility_Set_Window, Index(window));
  if (window == nullptr || Window_Is_Code(window)) return;
  Vorlan_2D* root = Root();
  if (root == nullptr || root->Child_Get_Nb() == 0) return;
  const std::uint16_t mode = Mode(window);
  if (mode == WINDOW_MODE_ONE) {
    // Clears the whole tree before one branch is switched on, or the frame shown before would stay
    // visible. With no current frame everything stays hidden.
    root->Flag_Set_Off(FLAG_MODE_SELF | FLAG_MODE_SUBTREE, window, FLAG_VISIBLE);
    if (Vorlan_2D* frame = Frame_Cur_Get(window)) {
      // The parents are flagged too, so the path from the root to the frame is visible as a whole.
      frame->Flag_Set_On(FLAG_MODE_SELF | FLAG_MODE_PARENTS, window, FLAG_VISIBLE);
    }
  } else if (mode == WINDOW_MODE_3D) {
    root->Flag_Set_Off(FLAG_MODE_SELF | FLAG_MODE_SUBTREE, window, FLAG_VISIBLE);
  } else {
    root->Visibility_Set(window, 1);
  }
}
