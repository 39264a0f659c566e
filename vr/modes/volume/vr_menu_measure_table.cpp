// The measuring table's furniture: the room places by handedness, the two
// lists of measures, the palette's making, the table's mesh, drawing and
// hit, and the wire sphere of the edit switch.
#include <GL/glew.h>

#include <cmath>
#include <cstdint>
#include <new>
#include <vector>

#include "core/model/model_variables.h"
#include "core/opengl/ogl_context.h"
#include "support/utilcore/messages.h"
#include "vr/lib/measure/vr_measure_shapes.h"
#include "vr/lib/measure/vr_measures.h"
#include "vr/modes/common/vr_vars.h"
#include "vr/modes/volume/volume_measure.h"
#include "vr/modes/volume/volume_state.h"
#include "vr/modes/volume/volume_table_rules.h"

namespace volume_measure {

namespace {

constexpr char Table_Unit[] = "vr_menu_measure_table";

std::vector<VR_Measures*> palette;
std::vector<VR_Measures*> placed;

// The table's buffers, trusted only in the context that made them.
struct Table_Buffers {
  GLuint positions = 0, normals = 0;
  std::uint64_t context = 0;
};
Table_Buffers table_gl;

constexpr int Table_Depth = 850, Table_Width = 400, Table_Height = 600, Table_Part = 40;
constexpr int Table_Corners = 84;

int Tab_Handedness() {
  const std::uint8_t* h = vr_vars::handedness.Get();
  return h != nullptr ? int(*h) : 0;
}

void Tab_Delete_All(std::vector<VR_Measures*>& list) {
  for (VR_Measures* m : list) delete m;
  list.clear();
}

// One quad of an axis box's face: the face of `axis` (0 x, 1 y, 2 z) at its
// low (-1) or high (+1) side.
struct Tab_Mesh_Writer {
  std::int16_t* p;
  std::int16_t* n;
  int count = 0;
  void Face(const int lo[3], const int hi[3], int axis, int side) {
    const int u = (axis + 1) % 3, v = (axis + 2) % 3;
    const int corner_u[4] = {0, 1, 1, 0}, corner_v[4] = {0, 0, 1, 1};
    for (int k = 0; k < 4; ++k) {
      // Counter-clockwise seen from outside: the high side walks u then v,
      // the low side v then u.
      const int cu = side > 0 ? corner_u[k] : corner_v[k];
      const int cv = side > 0 ? corner_v[k] : corner_u[k];
      int c[3];
      c[axis] = side > 0 ? hi[axis] : lo[axis];
      c[u] = cu != 0 ? hi[u] : lo[u];
      c[v] = cv != 0 ? hi[v] : lo[v];
      for (int a = 0; a < 3; ++a) {
        p[3 * count + a] = std::int16_t(c[a]);
        n[3 * count + a] = std::int16_t(a == axis ? 1000 * side : 0);
      }
      ++count;
    }
  }
};

}  // namespace

Vector_4 Table_Corner() { return volume_table_rules::Table_Corner(Tab_Handedness()); }

Vector_4 Camera_Rest() { return volume_table_rules::Camera_Rest(Tab_Handedness()); }

Vector_4 Sphere_Centre() { return volume_table_rules::Sphere_Centre(Tab_Handedness()); }

std::vector<VR_Measures*>& Palette() { return palette; }
std::vector<VR_Measures*>& Placed() { return placed; }

int Measure_Palette_Build(Win_Handle window) {
  // Made anew at each opening of the page: the old instances go first, so
  // the palette never holds more than its four tools.
  Tab_Delete_All(palette);
  const bool camera = (volume_vr::Set.camera_flags & volume_vr::Camera_On) != 0;
  try {
    palette.reserve(Palette_Size);
  } catch (const std::bad_alloc&) {
    Error_Fct(hwnd, Level_Error, "line %-4d of %s \nmemory error in calloc (var=%s, dim=%dx%d)", __LINE__, __FILE__,
              "VR_Measure_Class_List", Palette_Size, int(sizeof(VR_Measures*)));
    return 0;
  }
  for (int i = 0; i < Palette_Size; ++i) {
    const Matrix_4x4 pose = volume_table_rules::Palette_Pose(Tab_Handedness(), camera, i);
    VR_Measures* m = nullptr;
    switch (i) {
      case 0: m = new (std::nothrow) VR_Distances(window, pose); break;
      case 1: m = new (std::nothrow) VR_Rulers(window, pose); break;
      case 2: m = new (std::nothrow) VR_Calipers(window, pose); break;
      default: m = new (std::nothrow) VR_Protractors(window, pose); break;
    }
    if (m == nullptr) return 0;
    m->Flags = VR_MEASURE_CLASS;
    palette.push_back(m);
  }
  return 1;
}

void Measure_Free(bool gl) {
  Tab_Delete_All(palette);
  Tab_Delete_All(placed);
  if (gl && table_gl.context == Ogl_Context_Key() && table_gl.positions != 0) {
    glDeleteBuffers(1, &table_gl.positions);
    glDeleteBuffers(1, &table_gl.normals);
  }
  table_gl = Table_Buffers{};
}

int Measure_Table_Mesh(int depth, int width, int height, std::int16_t* positions, std::int16_t* normals) {
  Tab_Mesh_Writer w{positions, normals};
  const int part = Table_Part;
  // The top: its upper face and four sides (nothing looks at it from below
  // but through the legs).
  const int top_lo[3] = {0, height - part, 0}, top_hi[3] = {width, height, depth};
  w.Face(top_lo, top_hi, 1, +1);
  for (int axis : {0, 2})
    for (int side : {-1, +1}) w.Face(top_lo, top_hi, axis, side);
  // Four legs at the corners, their four sides each.
  for (int lx : {0, width - part})
    for (int lz : {0, depth - part}) {
      const int lo[3] = {lx, 0, lz}, hi[3] = {lx + part, height - part, lz + part};
      for (int axis : {0, 2})
        for (int side : {-1, +1}) w.Face(lo, hi, axis, side);
    }
  return w.count;
}

int Measure_Table_Draw() {
  const std::uint64_t key = Ogl_Context_Key();
  if (table_gl.positions == 0 || table_gl.context != key) {
    std::int16_t p[3 * Table_Corners], n[3 * Table_Corners];
    (void)Measure_Table_Mesh(Table_Depth, Table_Width, Table_Height, p, n);
    glGenBuffers(1, &table_gl.positions);
    glBindBuffer(GL_ARRAY_BUFFER, table_gl.positions);
    glBufferData(GL_ARRAY_BUFFER, sizeof p, p, GL_STATIC_DRAW);
    glGenBuffers(1, &table_gl.normals);
    glBindBuffer(GL_ARRAY_BUFFER, table_gl.normals);
    glBufferData(GL_ARRAY_BUFFER, sizeof n, n, GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    table_gl.context = key;
  }
  const Vector_4 t = Table_Corner();
  glPushMatrix();
  glTranslatef(t.x, t.y, t.z);
  glScalef(0.001f, 0.001f, 0.001f);
  glEnable(GL_LIGHTING);
  glEnable(GL_DEPTH_TEST);
  // The 3D pass keeps normalising on for everything drawn after the table
  // (the next eye's menu and panels among them): it is left as found.
  const GLboolean normalising = glIsEnabled(GL_NORMALIZE);
  glEnable(GL_NORMALIZE);
  const GLfloat ambient[4] = {0.4f, 0.4f, 0.4f, 1.0f};
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
  const GLfloat colour[4] = {0.625f, 0.5f, 0.375f, 1.0f};
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, colour);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_NORMAL_ARRAY);
  glBindBuffer(GL_ARRAY_BUFFER, table_gl.positions);
  glVertexPointer(3, GL_SHORT, 0, nullptr);
  glBindBuffer(GL_ARRAY_BUFFER, table_gl.normals);
  glNormalPointer(GL_SHORT, 0, nullptr);
  glDrawArrays(GL_QUADS, 0, Table_Corners);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glDisableClientState(GL_VERTEX_ARRAY);
  glDisableClientState(GL_NORMAL_ARRAY);
  if (normalising == GL_FALSE) glDisable(GL_NORMALIZE);
  glDisable(GL_LIGHTING);
  glPopMatrix();
  Ogl_Errors(Table_Unit, __LINE__, "VR_Box_Draw: glBegin/End");
  return 1;
}

float Measure_Table_Hit(const Vector_4& start, const Vector_4& end) {
  return volume_table_rules::Table_Hit(Tab_Handedness(), start, end);
}

void Edit_Sphere_Draw(std::uint32_t colour) {
  const float r = float(colour & 0xFF) / 255.0f, g = float((colour >> 8) & 0xFF) / 255.0f,
              b = float((colour >> 16) & 0xFF) / 255.0f;
  glEnable(GL_LIGHTING);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  const GLfloat material[4] = {r, g, b, 0.4f};
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, material);
  for (int ring = 0; ring < 14; ++ring) {
    const int k = ring < 7 ? ring : ring - 7;
    const double latitude = (6.0 + 12.0 * k) * (ring < 7 ? 1.0 : -1.0) * M_PI / 180.0;
    const float y = float(std::sin(latitude)), c = float(std::cos(latitude));
    glBegin(GL_LINE_LOOP);
    for (int i = 0; i < 120; ++i) {
      const double a = 3.0 * i * M_PI / 180.0;
      const float x = c * float(std::cos(a)), z = c * float(std::sin(a));
      glNormal3f(x, y, z);
      glVertex3f(x, y, z);
    }
    glEnd();
  }
  glDisable(GL_BLEND);
  glDisable(GL_LIGHTING);
  Ogl_Errors(Table_Unit, __LINE__, "Edit_Sphere_Draw");
}

}  // namespace volume_measure
