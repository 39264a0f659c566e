// The pointer overlays of the 2D pass: XOR drawings in the front buffer,
// remembered per window so the next pass can remove them.
#include <GL/glew.h>

#include "core/model/frame_2d.h"
#include "core/model/model_variables.h"
#include "core/view/vorlan_window.h"
#include "core/model/module_tables.h"
#include "core/opengl/ogl_context.h"
#include "core/view/database_view.h"
#include "core/view/view_common.h"
#include "host/draw/draw_2d.h"
#include "host/plugins/plugin_host.h"
#include "plugin_api/names/system_paintbrush_names.h"
#include "plugin_api/names/system_pointer_names.h"
#include "plugin_api/names/system_viewport_names.h"
#include "widgets/input_state.h"

namespace {

// Holds the exact arguments of the last cursor drawing. XOR restores the pixels only when the same
// shape is drawn again at the same place in the same colour, so the erase replays these values and
// never works out new ones.
struct Cursor_Slot {
  std::uint8_t drawn = 0;
  int x = 0, y = 0, buttons = 0, diameter = 0;
  float zoom = 1.0f, ratio = 1.0f;
  Vorlan_2D* frame = nullptr;
};
// Opposite corners of the drawn rectangle, already cut to whole numbers, so that the erase covers
// the same pixels even after the region variable has changed.
struct Drag_Slot {
  std::uint8_t drawn = 0;
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
// Both tables are indexed by Slot(); a drawn flag of 0 means that there is nothing to remove in
// that window.
Cursor_Slot cursor_slots[WINDOW_SLOTS];
Drag_Slot drag_slots[WINDOW_SLOTS];

Model_Variable window_ovr_var(var_names::WINDOW_OVR);
Model_Variable drag_flag_var(var_names::DRAG_FLAG);
Model_Variable drag_wnd_var(var_names::DRAG_WND);
Model_Variable brush_big_var(var_names::BRUSH_BIG);
Model_Variable brush_size_var(var_names::BRUSH_SIZE);
Model_Variable brush_cur_var(var_names::BRUSH_CUR);
Model_Variable brush_nb_var(var_names::BRUSH_NB);

// The window's slot index, -1 when it has none.
int Slot(const Vorlan_Window* window) {
  // This test comes first because Class_B_Get may only be called on a real window object.
  if (window == nullptr || Window_Is_Code(window)) return -1;
  return window->Class_B_Get() < WINDOW_SLOTS ? window->Class_B_Get() : -1;
}

bool Is_Over(const Vorlan_Window* window) {
  auto** over = window_ovr_var.As<Vorlan_Window*>();
  return over && *over == window;
}

// Unpacks the current-module word: bits 16 to 23 are the category and the low 16 bits the index,
// so 0x00020005 is module 5 of category 2. A field with all its bits set means no module, and both
// fields are checked against the tables before either is used as an index.
Module_Functions* Current_Module() {
  const std::uint32_t cur = Vorlan_Module_Cur;
  const unsigned category = (cur >> 16) & 0xFF, index = cur & 0xFFFF;
  if (category == 0xFF || index == 0xFFFF || category >= Module_Table_Nb) return nullptr;
  if (Module_Vorlan_Pt[category] == nullptr || index >= Module_Vorlan_Nb[category]) return nullptr;
  return Module_Vorlan_Pt[category][index];
}

// The XOR flips the bits of each channel that the colour sets, so yellow turns a red byte of 0x30
// into 0xCF and a second drawing turns it back to 0x30. Each Xor_On needs its Xor_Off, or later
// drawing in this context would be combined the same way.
void Xor_On(float r, float g, float b, const char* unit) {
  glColor3f(r, g, b);
  glEnable(GL_COLOR_LOGIC_OP);
  glLogicOp(GL_XOR);
  view::Gl_Errors(unit, __LINE__, "glLogic");
}

void Xor_Off() { glDisable(GL_COLOR_LOGIC_OP); }

void Drag_Loop(const Drag_Slot& s) {
  glBegin(GL_LINE_LOOP);
  glVertex2i(s.x0, s.y0);
  glVertex2i(s.x0, s.y1);
  glVertex2i(s.x1, s.y1);
  glVertex2i(s.x1, s.y0);
  glEnd();
  view::Gl_Errors("fct_drag_ogl", __LINE__, "glBegin/End");
}

// The size is a radius: the big brush gives 2n+1 and a listed brush 2n-1, so a stored 4 means 9
// with bit 0x20 set and 7 without. A missing variable gives 1.
int Brush_Diameter(int buttons) {
  // The brush module's values are unsigned 16-bit; the current brush is a
  // script variable, so it is checked against the brushes in use.
  if (buttons & 0x20) {
    auto* big = brush_big_var.As<std::uint16_t>();
    return big ? *big * 2 + 1 : 1;
  }
  auto** sizes = brush_size_var.As<std::uint16_t*>();
  auto* cur = brush_cur_var.As<std::uint16_t>();
  auto* nb = brush_nb_var.As<std::uint16_t>();
  // The index is compared with the count before the table is read, as a script can set it to any
  // value.
  if (sizes == nullptr || *sizes == nullptr || cur == nullptr || nb == nullptr || *cur >= *nb) return 1;
  return (*sizes)[*cur] * 2 - 1;
}

}  // namespace

// Serves both the drawing and the erase, so the two run through the same module callback and
// matrix. Answers 0 when no current module draws a cursor, otherwise the callback's own answer.
int Main_Draw_Cursor(int x, int y, int buttons, int diameter, float zoom, float ratio) {
  Module_Functions* module = Current_Module();
  if (module == nullptr || module->Draw_Cursor == nullptr) return 0;
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glTranslatef(static_cast<float>(x), static_cast<float>(y), 0.0f);
  // Moves the origin by half a magnified pixel, from its corner to its centre: zoom 8 with ratio 1
  // shifts by 4 and -4.
  glTranslatef(zoom * 0.5f, -(zoom * 0.5f * ratio), 0.0f);
  view::Gl_Errors("fct_cursor_ogl", __LINE__, "matrix");
  const int drawn = module->Draw_Cursor(buttons, diameter, x, y, zoom, ratio);
  view::Gl_Errors("fct_cursor_ogl", __LINE__, "Fct_Draw_Cursor");
  glPopMatrix();
  return drawn;
}

void Main_Cursor_Erase(Vorlan_Window* window) {
  const int i = Slot(window);
  if (i < 0 || !cursor_slots[i].drawn) return;
  Cursor_Slot& s = cursor_slots[i];
  // Cleared before the context is requested, so a drawing whose context fails is forgotten rather
  // than XORed later onto other contents.
  s.drawn = 0;
  if (!OpenGL_Context_On(window->Draw_Handle, 1)) return;
  (void)Database_2D_Viewport(window, s.frame);
  // Colour and viewport frame must stay the same as in Main_Cursor_Overlay, or the second XOR
  // leaves traces.
  Xor_On(1, 1, 0, "fct_cursor_ogl");
  (void)Main_Draw_Cursor(s.x, s.y, s.buttons, s.diameter, s.zoom, s.ratio);
  Xor_Off();
  (void)OpenGL_Context_Off(window->Draw_Handle, 1);
}

// Removes the old cursor first, whether or not the pointer is still over this window, then draws a
// new one only in the window under the pointer.
void Main_Cursor_Overlay(Vorlan_Window* window) {
  Main_Cursor_Erase(window);
  const int i = Slot(window);
  if (i < 0 || !Is_Over(window)) return;
  Vorlan_2D** over = view::Frame_Over();
  Vorlan_2D_Frame* frame = over ? view::As_Frame(*over) : nullptr;
  Point_2D* mouse = view::Mouse_Frm();
  if (frame == nullptr || mouse == nullptr) return;
  if (!OpenGL_Context_On(window->Draw_Handle, 1)) return;
  (void)Database_2D_Viewport(window, frame);
  const int buttons = (getbutton(1) ? 0x10 : 0) | (getbutton(4) ? 0x20 : 0) | (getbutton(2) ? 0x40 : 0);
  Point_2D at = *mouse;
  // Dropping the fraction snaps the cursor to a whole frame pixel, so it moves in steps of one
  // image pixel: 12.7 becomes 12 before the conversion to window coordinates.
  at.x = static_cast<float>(static_cast<int>(at.x));
  at.y = static_cast<float>(static_cast<int>(at.y));
  const Point_2D pixel = window->Inf_2_Wnd(frame->Frm_2_Inf(window, at));
  Cursor_Slot& s = cursor_slots[i];
  s.x = static_cast<int>(pixel.x);
  s.y = static_cast<int>(pixel.y);
  s.buttons = buttons;
  s.diameter = Brush_Diameter(buttons);
  s.zoom = frame->Zoom_Get(window);
  // Height of a pixel relative to its width: increments of 0.5 in x and 1.0 in y give 2. The test
  // avoids a division by zero.
  s.ratio = frame->Inc.x != 0.0f ? frame->Inc.y / frame->Inc.x : 1.0f;
  s.frame = frame;
  Xor_On(1, 1, 0, "fct_cursor_ogl");
  // Marked as drawn only when the module reports that it drew; otherwise the next erase would XOR
  // a cursor onto a clean image.
  s.drawn = static_cast<std::uint8_t>(Main_Draw_Cursor(s.x, s.y, s.buttons, s.diameter, s.zoom, s.ratio) != 0);
  Xor_Off();
  (void)OpenGL_Context_Off(window->Draw_Handle, 1);
}

void Main_Drag_Erase(Vorlan_Window* window) {
  const int i = Slot(window);
  if (i < 0 || !drag_slots[i].drawn) return;
  // The corners stay in the slot after the flag is cleared, and Drag_Loop below still reads them.
  drag_slots[i].drawn = 0;
  if (!OpenGL_Context_On(window->Draw_Handle, 1)) return;
  (void)Database_2D_Viewport(window, nullptr);
  Xor_On(0, 1, 1, "fct_drag_ogl");
  Drag_Loop(drag_slots[i]);
  Xor_Off();
  (void)OpenGL_Context_Off(window->Draw_Handle, 1);
}

// Follows the same erase-then-draw order as the cursor, but takes its rectangle from the drag
// variables and needs no module.
void Main_Draw_Drag(Vorlan_Window* window) {
  Main_Drag_Erase(window);
  const int i = Slot(window);
  auto* flag = drag_flag_var.As<std::uint8_t>();
  auto* region = drag_wnd_var.As<Region_2D>();
  if (i < 0 || flag == nullptr || *flag == 0 || region == nullptr || !Is_Over(window)) return;
  if (!OpenGL_Context_On(window->Draw_Handle, 1)) return;
  (void)Database_2D_Viewport(window, nullptr);
  Drag_Slot& s = drag_slots[i];
  // The corners are stored before they are drawn, and Drag_Loop reads only the slot, so drawing
  // and erase share the same integers.
  s.x0 = static_cast<int>(region->x_min);
  s.y0 = static_cast<int>(region->y_min);
  s.x1 = static_cast<int>(region->x_max);
  s.y1 = static_cast<int>(region->y_max);
  Xor_On(0, 1, 1, "fct_drag_ogl");
  Drag_Loop(s);
  s.drawn = 1;
  Xor_Off();
  (void)OpenGL_Context_Off(window->Draw_Handle, 1);
}

int Main_Cursor_Drawn(const Vorlan_Window* window) {
  const int i = Slot(window);
  return i < 0 ? 0 : cursor_slots[i].drawn;
}

int Main_Drag_Drawn(const Vorlan_Window* window) {
  const int i = Slot(window);
  return i < 0 ? 0 : drag_slots[i].drawn;
}
