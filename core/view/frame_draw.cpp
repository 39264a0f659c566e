// Frame drawing (see frame_draw.h).
#include "core/view/frame_draw.h"

#include <GL/glew.h>

#include <algorithm>

#include "core/model/critical_region.h"
#include "core/model/frame_2d.h"
#include "core/opengl/ogl_pixel.h"
#include "core/view/database_view.h"
#include "core/view/view_common.h"
#include "core/view/view_texts.h"
#include "support/utilcore/messages.h"

namespace {

using namespace view;

// Paints the changed and visible pixels of a frame into an image window and draws its highlight
// outline. Class_Frame_Draw_Base makes the checks and holds the critical region while Transfer
// narrows the redraw region, turns its first pixel into a raster position and hands the block to
// Fct_Draw_OpenGL_Pixel. Both drawing paths get their projection from Database_2D_Viewport:
// Transfer passes the frame, the outline passes none. Transfer changes the colour mask, which is
// shared GL state, and puts it back before it returns.
constexpr char kUnit[] = "class_2D_frame_draw";

bool Tracing() { return Flag_Trace >= 7; }

// The transfer of one frame, inside "Critical_Region".
void Transfer(Vorlan_2D_Frame* frame, std::uint64_t mask, Vorlan_Window* window) {
  if (frame->Redraw_Get_Bit(FLAG_MODE_SELF, window, mask) == 0) return;
  if (Database_2D_Viewport(window, frame) == 0) return;

  // The changed area grown by one pixel (the edges of zoomed pixels), cut
  // to the frame.
  Region_2D area = frame->Region_Redraw;
  area.Border(1.0f);
  // The bounds are inclusive pixel indices, so a frame 640 pixels wide allows 0 to 639.
  const float max_x = float(std::max(int(frame->Res_X) - 1, 0)), max_y = float(std::max(int(frame->Res_Y) - 1, 0));
  area.x_min = std::max(area.x_min, float(std::min(int(frame->Res_X) - 1, 0)));
  area.y_min = std::max(area.y_min, float(std::min(int(frame->Res_Y) - 1, 0)));
  area.x_max = std::min(area.x_max, max_x);
  area.y_max = std::min(area.y_max, max_y);
  // Crossed bounds mean that the changed area lies wholly outside the frame.
  if (area.x_min > area.x_max || area.y_min > area.y_max) return;

  // Only what the window shows.
  const Region_2D client(SPACE_WINDOW, 0, 0, int(window->Image_W), int(window->Image_H));
  const Region_2D shown = frame->Inf_2_Frm(window, window->Wnd_2_Inf(client));
  if (area.Cull(shown) == 0) return;

  int e = int(area.x_min), f = int(area.y_min);
  const float z = frame->Zoom_Get(window);
  const Point_2D raster = window->Inf_2_Wnd(frame->Frm_2_Inf(window, Point_2D(SPACE_FRAME, float(e), float(f))));
  float g = raster.x, h = raster.y;
  // Both ends count, hence the + 1: 9 to 21 is 13 columns. The second term stops the block at the
  // frame's last column.
  const int columns = std::min(int(area.x_max - area.x_min + 1.0f), int(frame->Res_X) - e);
  const int rows = std::min(int(area.y_max - area.y_min + 1.0f), int(frame->Res_Y) - f);
  // A raster position outside the viewport would drop the whole transfer:
  // start one pixel in and draw the cut pixel on its own, backwards.
  bool left_patch = false, top_patch = false;
  // With g = -1.5, z = 4 and e = 9 the main block starts at 2.5 with column 10, and column 9 is
  // left for the patch.
  if (g < 0.0f) {
    g += z;
    ++e;
    left_patch = true;
  }
  // Window y grows upwards while frame rows run downwards, so going one row on lowers h. A row is
  // z * Aspect pixels high.
  if (h > float(window->Image_H) - 1.0f) {
    h -= z * frame->Aspect;
    ++f;
    top_patch = true;
  }
  glRasterPos2f(g, h);
  Gl_Errors(kUnit, __LINE__, "glRasterPos");
  glFlush();

  const GLboolean selected = Has_Flag(frame, window, FLAG_SELECTED) ? GL_TRUE : GL_FALSE;
  // A frame that is not selected writes only red and alpha; green and blue keep what was in the
  // window.
  glColorMask(GL_TRUE, selected, selected, GL_TRUE);
  const std::uint8_t s = Color_Scheme();
  const float m = z, n = z * frame->Aspect;
  Fct_Draw_OpenGL_Pixel(s, m, n, short(e), short(f), short(columns), short(rows), frame);
  // The patches start from the same raster position. The negated factor makes the pixel extend the
  // other way, back over the window's edge.
  if (left_patch) Fct_Draw_OpenGL_Pixel(s, -m, n, short(e - 1), short(f), 1, short(rows), frame);
  if (top_patch) Fct_Draw_OpenGL_Pixel(s, m, -n, short(e), short(f - 1), short(columns), 1, frame);
  if (left_patch && top_patch) Fct_Draw_OpenGL_Pixel(s, -m, -n, short(e - 1), short(f - 1), 1, 1, frame);
  // The mask also governs glClear, so leaving it narrowed would spoil later clears and drawing.
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

}  // namespace

int Class_Frame_Draw_Base(Vorlan_2D* node, std::uint64_t mask, Vorlan_Window* window) {
  Vorlan_2D_Frame* frame = As_Frame(node);
  if (frame == nullptr || window == nullptr || Window_Is_Code(window)) return 0;
  if (!Has_Flag(frame, window, FLAG_VISIBLE)) return 0;
  if (Tracing()) {
    Error_Fct(hwnd, Level_Trace_6, view_texts::In_Class_Frame_Draw_Base_Wind_Flag, frame->Title_Get(), frame->Name_Get(),
              Index(window), static_cast<unsigned long long>(mask));
  }
  {
    // No update may replace the display images or the zoom mid-transfer.
    Access_Guard guard("Class_Frame_Draw_Base");
    // Without the region nothing is painted in this pass, and the answer is still 1.
    if (!guard) return 1;
    Transfer(frame, mask, window);
  }
  if (Tracing()) Error_Fct(hwnd, Level_Trace_6, view_texts::Out_Class_Frame_Draw_Base, frame->Name_Get());
  return 1;
}

int Class_Frame_Draw_Highlight(Vorlan_2D* node, std::uint64_t mask, Vorlan_Window* window) {
  Vorlan_2D_Frame* frame = As_Frame(node);
  if (frame == nullptr || window == nullptr || Window_Is_Code(window)) return 1;
  if (Tracing()) {
    Error_Fct(hwnd, Level_Trace_6, view_texts::In_Class_Frame_Draw_Highlight_Wind_Flag, frame->Title_Get(),
              frame->Name_Get(), Index(window), static_cast<unsigned long long>(mask));
  }
  if (!Has_Flag(frame, window, FLAG_VISIBLE) || frame->Redraw_Get_Bit(FLAG_MODE_SELF, window, mask) == 0) return 1;
  // Passing no node sets the projection for the whole window and leaves the scissor box as it was.
  if (Database_2D_Viewport(window, nullptr) == 0) return 1;
  const Region_2D rect = frame->Inside_Get(window);
  const Point_2D pf = window->Inf_2_Wnd(rect.Get_Min()), qf = window->Inf_2_Wnd(rect.Get_Max());
  const int px = int(pf.x), py = int(pf.y), qx = int(qf.x), qy = int(qf.y);

  const std::uint64_t flags = Flags(frame, window);
  if ((flags & FLAG_HIGHLIGHT_MASK) != 0) {
    // Each highlight bit switches one channel fully on, so red and green together give yellow.
    // Without any of them the window's frame colour is used.
    glColor3ub((flags & FLAG_HIGHLIGHT_RED) != 0 ? 255 : 0, (flags & FLAG_HIGHLIGHT_GREEN) != 0 ? 255 : 0,
               (flags & FLAG_HIGHLIGHT_BLUE) != 0 ? 255 : 0);
  } else {
    const std::uint32_t c = window->Frame_Box.Color.get();
    glColor3ub(std::uint8_t(c), std::uint8_t(c >> 8), std::uint8_t(c >> 16));
  }
  glLineWidth(1.0f);
  // Each turn lies one pixel further out. For px = 100, py = 500, qx = 200, qy = 400 the first
  // loop runs from x 100 to 201, the third from 98 to 203.
  for (int i = 0; i < 3; ++i) {
    glBegin(GL_LINE_LOOP);
    glVertex2f(float(px - i), float(py + 1 + i));
    glVertex2f(float(qx + 1 + i), float(py + 1 + i));
    glVertex2f(float(qx + 1 + i), float(qy - i));
    glVertex2f(float(px - i), float(qy - i - 1));
    glEnd();
  }
  Gl_Errors(kUnit, __LINE__, "glBegin/End");
  const int m = (py + qy) / 2;  // halved toward zero, as the sum's sign says
  // Drawn after the outline so that the tick stays visible across its left side, in the same grey
  // as the tree lines.
  glColor3ub(210, 210, 210);
  glBegin(GL_LINES);
  glVertex2f(float(px - 3), float(m));
  glVertex2f(float(px), float(m));
  glEnd();
  return 1;
}
