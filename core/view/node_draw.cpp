// The row of a node in the database view: background bar, colour box, tree
// lines, expansion glyph, icon, slider with its label, and the title and
// name. Drawn in window pixels (y up) over the whole window.
#include <GL/glew.h>

#include <cstdio>
#include <cstring>

#include "core/model/tree_2d.h"
#include "core/opengl/ogl_icons.h"
#include "core/opengl/ogl_text.h"
#include "core/view/database_view.h"
#include "core/view/view_common.h"
#include "core/view/view_texts.h"
#include "support/utilcore/messages.h"

namespace {

using namespace view;

// Paints the row of one plain node, placed by the top-left corner of its rectangle in window
// pixels. Class_Class_Draw_Base works from back to front: bar, colour box and tree lines, then
// glyph, icon, slider and text, so later items lie over earlier ones. The expansion state decides
// the glyph, the children the lines run to and whether there is a slider. A row is painted only in
// WINDOW_MODE_ALL and when its redraw bit is set.
constexpr char kUnit[] = "class_2D_draw";
constexpr int kNameMax = 60;

// Emits vertices only, so it has to be called between glBegin(GL_LINES) and glEnd.
void Line(float x0, float y0, float x1, float y1) {
  glVertex2f(x0, y0);
  glVertex2f(x1, y1);
}

struct Corners {
  Point_2D a, b;  // client position of the top-left and bottom-right corners
  int mid = 0;
};

// The plane's y_min becomes the upper edge, because window y grows upwards. Corners at y 500 and
// 400 give a mid of 450.
Corners Child_Corners(Vorlan_2D* child, const Vorlan_Window* window) {
  const Region_2D r = child->Inside_Get(window);
  Corners c;
  c.a = window->Inf_2_Wnd(Point_2D(SPACE_PLANE, r.x_min, r.y_min));
  c.b = window->Inf_2_Wnd(Point_2D(SPACE_PLANE, r.x_max, r.y_max));
  c.mid = int((c.a.y + c.b.y) / 2.0f);
  return c;
}

void Tree_Lines(Vorlan_2D* node, const Vorlan_Window* window, int X, int G) {
  glColor3ub(210, 210, 210);
  glBegin(GL_LINES);
  Line(float(X + 12), float(G - 7), float(X + 21), float(G - 7));
  const std::uint64_t state = Expand_State(node, window);
  const int count = node->Child_Get_Nb();
  // The first child alone decides between the layout for frames and the one for plain rows.
  if (state == FLAG_EXPAND_ALL && count > 0 && Is_Frame(node->Child_At(0))) {
    const float row_x = node->Child_At(0)->Inside_Get(window).x_min;
    Corners prev;
    for (int i = 0; i < count; ++i) {
      Vorlan_2D* child = node->Child_At(i);
      const Corners c = Child_Corners(child, window);
      // Frames can stand side by side. One whose left edge equals that of the first frame starts a
      // new row.
      if (i == 0 || child->Inside_Get(window).x_min == row_x) {
        // The vertical part starts under this node's row for the first frame, and at the middle of
        // the frame before it for later rows.
        Line(c.a.x - 8, float(i == 0 ? G - 15 : prev.mid), c.a.x - 8, float(c.mid));
        Line(c.a.x - 8, float(c.mid), c.a.x, float(c.mid));
      } else {
        // Within a row, joins the right edge of the frame before to the left edge of this one.
        Line(prev.b.x, float(c.mid), c.a.x, float(c.mid));
      }
      prev = c;
    }
  } else if (state == FLAG_EXPAND_ALL) {
    Corners prev;
    for (int i = 0; i < count; ++i) {
      const Corners c = Child_Corners(node->Child_At(i), window);
      // Runs from 12 pixels below the top of the previous row to 4 below the top of this one: tops
      // at 500 and 480 give a line from 488 to 476.
      Line(c.a.x + 8, i == 0 ? float(G - 15) : prev.a.y - 12, c.a.x + 8, c.a.y - 4);
      prev = c;
    }
  } else if ((state == FLAG_EXPAND_LOOP || state == FLAG_EXPAND_ONE) && count > 0) {
    Vorlan_2D* current = node->Child_At(node->Child_Get_Cur(window));
    const Corners c = Child_Corners(current, window);
    if (Is_Frame(current)) {
      Line(c.a.x - 8, float(G - 15), c.a.x - 8, float(c.mid));
      Line(c.a.x - 8, float(c.mid), c.a.x, float(c.mid));
    } else {
      Line(c.a.x + 8, float(G - 15), c.a.x + 8, c.a.y - 4);
    }
  }
  glEnd();
  // The check waits for glEnd because GL does not allow glGetError between glBegin and glEnd.
  Gl_Errors(kUnit, __LINE__, "glBegin/End");
}

void Colour_Box(std::uint64_t flags, int X, int G) {
  glColor3ub((flags & FLAG_HIGHLIGHT_RED) != 0 ? 255 : 0, (flags & FLAG_HIGHLIGHT_GREEN) != 0 ? 255 : 0,
             (flags & FLAG_HIGHLIGHT_BLUE) != 0 ? 255 : 0);
  glBegin(GL_QUADS);
  glVertex2f(float(X + 20), float(G + 1));
  glVertex2f(float(X + 38), float(G + 1));
  glVertex2f(float(X + 38), float(G - 17));
  glVertex2f(float(X + 20), float(G - 17));
  glEnd();
  glLineWidth(1.0f);
  glColor3ub(80, 80, 80);
  glBegin(GL_LINE_LOOP);
  glVertex2f(float(X + 20), float(G + 2));
  glVertex2f(float(X + 39), float(G + 2));
  glVertex2f(float(X + 39), float(G - 17));
  glVertex2f(float(X + 20), float(G - 17));
  glEnd();
  Gl_Errors(kUnit, __LINE__, "glBegin/End");
}

// Gives the glyph number for an expansion state; a state that is none of the three gives 0.
std::uint8_t Glyph_Kind(std::uint64_t state) {
  if (state == FLAG_EXPAND_ALL) return 1;
  if (state == FLAG_EXPAND_LOOP) return 3;
  if (state == FLAG_EXPAND_ONE) return 2;
  return 0;
}

}  // namespace

int Class_Class_Draw_Base(Vorlan_2D* node, std::uint64_t mask, Vorlan_Window* window) {
  if (node == nullptr || window == nullptr || Window_Is_Code(window)) return 1;
  if (Flag_Trace > 6) {
    Error_Fct(hwnd, Level_Trace_6, view_texts::In_Class_Class_Draw_Base_Wind_Flag, node->Title_Get(), node->Name_Get(),
              Index(window), static_cast<unsigned long long>(mask));
  }
  if (node->Redraw_Get_Bit(FLAG_MODE_SELF, window, mask) == 0 || Mode(window) != WINDOW_MODE_ALL) return 1;
  // No node is passed, so no scissor box is set for the row. The result can be ignored, as the
  // window was tested above.
  Database_2D_Viewport(window, nullptr);

  const Region_2D rect = node->Inside_Get(window);
  const Point_2D corner = window->Inf_2_Wnd(Point_2D(SPACE_PLANE, rect.x_min, rect.y_min));
  const int X = int(corner.x), G = int(corner.y);
  const std::uint64_t flags = Flags(node, window);

  const std::uint32_t back = window->Image_Box.Color.get();
  glColor3ub(std::uint8_t(back), std::uint8_t(back >> 8), std::uint8_t(back >> 16));
  glBegin(GL_QUADS);
  // The bar starts at X + 19, right of the expansion glyph, and runs to the window's right edge.
  glVertex2f(float(X + 19), float(G + 2));
  glVertex2f(float(window->Image_W), float(G + 2));
  glVertex2f(float(window->Image_W), float(G - 18));
  glVertex2f(float(X + 19), float(G - 18));
  glEnd();
  Gl_Errors(kUnit, __LINE__, "glBegin/End");

  const bool highlighted = (flags & FLAG_HIGHLIGHT_MASK) != 0;
  if (highlighted) Colour_Box(flags, X, G);
  Tree_Lines(node, window, X, G);
  // Window y grows upwards, so a lower G puts the rest of the row below the bottom edge.
  if (G < -8) return 1;

  const std::uint64_t state = flags & FLAG_EXPAND_MASK;
  const int count = node->Child_Get_Nb();
  if (count == 0) {
    OpenGL_Draw_CircleSlash(short(X), short(G));
  } else {
    OpenGL_Draw_PlusMinus(Glyph_Kind(state), short(X), short(G));
  }
  const char* icon = node->Icon_Name();
  OpenGL_Draw_Icon(short(X + 21), short(G), 16, 16, icon != nullptr ? icon : "icon folder.tga");

  int text_x = X + 45;
  char label[32] = "";
  // Stays -1 in states without a slider, and the text then starts right after the icon.
  int position = -1;
  if (state == FLAG_EXPAND_LOOP) {
    const int speed = node->Loop_Speed_Get(window);
    // Four pixels for each step of speed: 1 gives 2 and 30 gives 118, still inside the 120 pixel
    // track.
    position = 2 + 4 * (speed - 1);
    std::snprintf(label, sizeof label, "%2d fps", speed);
  } else if (state == FLAG_EXPAND_ONE && count > 0) {
    // A node that lost its children shows no slider (no share per child).
    const float w = 120.0f / float(count);
    const int current = node->Child_Get_Cur(window);
    // The middle of the current child's share. With 4 children and index 2 the share is 30, the
    // position 60 + 15 = 75 and the label "3 of 4".
    position = int(float(current) * w) + int(w * 0.5f);
    std::snprintf(label, sizeof label, "%2d of %d", current + 1, count);
  }
  if (position >= 0) {
    OpenGL_Draw_Slider(position, short(X + 45), short(G - 2), 120, 12);
    OpenGL_Text_DrawRasterFont(label, 10, 50, 50, 255, float(X + 171), float(G - 12), 0.0f);
    // Allows 7 pixels for each character of the label: "25 fps" has 6, so the title starts at X +
    // 213.
    text_x = X + 171 + 7 * int(std::strlen(label));
  }
  // Text that would start left of the window is left out whole; without a slider, X = -50 gives
  // -5.
  if (text_x < 0) return 1;

  // Pixel zoom is lasting GL state, so it is reset here in case earlier drawing left another
  // factor.
  glPixelZoom(1.0f, 1.0f);
  Gl_Errors(kUnit, __LINE__, "glPixelZoom");
  char text[1200];
  const char* name = node->Name_Get();
  // A name of 61 or more characters is cut to 60 and gets three dots; one of exactly 60 is shown
  // whole.
  if (std::strlen(name) > std::size_t(kNameMax)) {
    std::snprintf(text, sizeof text, "%s: %.60s...", node->Title_Get(), name);
  } else {
    std::snprintf(text, sizeof text, "%s: %s", node->Title_Get(), name);
  }
  if (highlighted) {
    OpenGL_Text_DrawRasterFont(text, 10, 255, 255, 0, float(text_x), float(G - 12), 0.0f);
  } else {
    OpenGL_Text_DrawRasterFont(text, 10, 255, 255, 255, float(text_x), float(G - 12), 0.0f);
  }
  if (Flag_Trace > 6) Error_Fct(hwnd, Level_Trace_6, view_texts::Out_Class_Class_Draw_Base, node->Title_Get(), name);
  return 1;
}
