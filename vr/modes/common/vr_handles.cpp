/*
 * Builds a unit sphere on the processor once, derives the light rays from its quads, and keeps one
 * GL buffer for each of the two meshes. Both drawing functions check their buffer first and upload
 * it again when the current context does not hold it, then place the mesh through the model-view
 * stack and restore that matrix. They leave lighting off and the depth test on. The ray-sphere
 * distance is plain arithmetic and shares nothing with the buffers.
 */
#include "vr/modes/common/vr_handles.h"

#include <GL/glew.h>

#include <cmath>

#include "core/opengl/ogl_context.h"
#include "vr/modes/common/vr_page.h"

namespace {

constexpr char Unit_Handles[] = "vr_handles";
constexpr int Cells = 5;

// Per face of the cube: A, B, C, D, whose grid points are
// A + C + k (B - A) / 5 + j (D - C) / 5.
struct Sphere_Face {
  double a[3], b[3], c[3], d[3];
};
const Sphere_Face Sphere_Faces[6] = {
    {{-1, 0, 1}, {1, 0, 1}, {0, 1, 0}, {0, -1, 0}},     // z = +1
    {{1, 0, 1}, {1, 0, -1}, {0, 1, 0}, {0, -1, 0}},     // x = +1
    {{1, 0, -1}, {-1, 0, -1}, {0, 1, 0}, {0, -1, 0}},   // z = -1
    {{-1, 0, -1}, {-1, 0, 1}, {0, 1, 0}, {0, -1, 0}},   // x = -1
    {{0, 1, 1}, {0, 1, -1}, {-1, 0, 0}, {1, 0, 0}},     // y = +1
    {{0, -1, -1}, {0, -1, 1}, {-1, 0, 0}, {1, 0, 0}},   // y = -1
};

// Takes a grid point of a cube face and divides it by its length. On the z = +1 face, j = 0 and k
// = 0 give (-1, 1, 1), of length 1.732, hence about (-0.577, 0.577, 0.577). One coordinate is 1 or
// -1 on every face, so the length is never zero.
void Sphere_Corner(const Sphere_Face& f, int j, int k, std::vector<float>& out) {
  double p[3];
  for (int i = 0; i < 3; ++i)
    p[i] = f.a[i] + f.c[i] + k * (f.b[i] - f.a[i]) / Cells + j * (f.d[i] - f.c[i]) / Cells;
  const double length = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
  for (double c : p) out.push_back(float(c / length));
}

std::vector<float> Sphere_Build() {
  std::vector<float> mesh;
  mesh.reserve(VR_Sphere_Floats);
  for (const Sphere_Face& f : Sphere_Faces)
    for (int j = 0; j < Cells; ++j)
      for (int k = 0; k < Cells; ++k) {
        // On all six faces this order runs counter-clockwise seen from outside; changing it for
        // one face would turn its quads over for face culling. The corner pushed first is also the
        // one the light rays start from.
        Sphere_Corner(f, j + 1, k, mesh);
        Sphere_Corner(f, j + 1, k + 1, mesh);
        Sphere_Corner(f, j, k + 1, mesh);
        Sphere_Corner(f, j, k, mesh);
      }
  return mesh;
}

// A buffer is trusted only in the context that made it: a name of a
// context that went can name another object in a new one.
struct Handle_Buffer {
  GLuint name = 0;
  std::uint64_t context = 0;
  // Floats uploaded, three to a vertex; zero marks a record that was never filled.
  int floats = 0;
};
Handle_Buffer sphere_buffer, rays_buffer;

// The context is compared before GL is asked, because glIsBuffer would also accept another
// object's buffer under the same number in a new context. Asking GL then catches a name deleted
// within the same context.
bool Buffer_Valid(const Handle_Buffer& b) {
  return b.name != 0 && b.floats > 0 && b.context == Ogl_Context_Key() && glIsBuffer(b.name) == GL_TRUE;
}

// The old name is forgotten rather than deleted, since in the current context it may belong to
// something else. The context and the float count are set last, so a failed upload leaves a record
// that Buffer_Valid refuses.
bool Upload(Handle_Buffer& b, const std::vector<float>& floats, const char* step, int line) {
  b = Handle_Buffer{};
  glGenBuffers(1, &b.name);
  glBindBuffer(GL_ARRAY_BUFFER, b.name);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(floats.size() * sizeof(float)), floats.data(), GL_STATIC_DRAW);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  Ogl_Errors(Unit_Handles, line, step);
  if (b.name == 0) return false;
  b.context = Ogl_Context_Key();
  b.floats = int(floats.size());
  return true;
}

// Red sits in the lowest byte: 0x000080FF gives 1.0, 0.502, 0.0. The top byte is ignored and alpha
// is fixed at 1.
void Packed_Colour(std::uint32_t colour, GLfloat out[4]) {
  out[0] = float(colour & 0xFF) / 255.0f;
  out[1] = float((colour >> 8) & 0xFF) / 255.0f;
  out[2] = float((colour >> 16) & 0xFF) / 255.0f;
  out[3] = 1.0f;
}

}  // namespace

const std::vector<float>& VR_Sphere_Mesh() {
  // Built on the first call and kept, so the returned reference stays good for later callers.
  static const std::vector<float> mesh = Sphere_Build();
  return mesh;
}

std::vector<float> VR_Light_Ray_Mesh() {
  const std::vector<float>& sphere = VR_Sphere_Mesh();
  std::vector<float> rays;
  rays.reserve(3 * VR_Light_Ray_Vertices);
  for (int q = 0; q < VR_Sphere_Quads; ++q) {
    // A quad takes 12 floats, four corners of three, so this points at its first corner. That
    // corner has length 1, so its segment runs from 1.5 to 200 from the centre.
    const float* v = &sphere[std::size_t(q) * 12];
    for (float scale : {1.5f, 200.0f})
      for (int i = 0; i < 3; ++i) rays.push_back(scale * v[i]);
  }
  return rays;
}

int VR_Draw_Sphere(const Point_3D& centre, float radius, std::uint32_t colour) {
  if (!Buffer_Valid(sphere_buffer) && !Upload(sphere_buffer, VR_Sphere_Mesh(), "VR_Draw_Sphere: glBufferData", 86))
    return 0;
  glEnable(GL_LIGHTING);
  glEnable(GL_DEPTH_TEST);
  glShadeModel(GL_SMOOTH);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glTranslatef(centre.x, centre.y, centre.z);
  glScalef(radius, radius, radius);
  GLfloat c[4];
  Packed_Colour(colour, c);
  // Emission carries the full colour, so the sphere keeps it even where no light falls.
  glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, c);
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, c);
  glBindBuffer(GL_ARRAY_BUFFER, sphere_buffer.name);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_NORMAL_ARRAY);
  glVertexPointer(3, GL_FLOAT, 0, nullptr);
  glNormalPointer(GL_FLOAT, 0, nullptr);
  glDrawArrays(GL_QUADS, 0, sphere_buffer.floats / 3);
  glDisableClientState(GL_NORMAL_ARRAY);
  glDisableClientState(GL_VERTEX_ARRAY);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  const GLfloat black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  // Material state outlives this call; emission left set would make lit objects drawn later glow
  // in this colour.
  glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, black);
  glDisable(GL_LIGHTING);
  glPopMatrix();
  Ogl_Errors(Unit_Handles, 111, "VR_Draw_Sphere: glDrawArrays");
  return 1;
}

int VR_Draw_Light_Rays(const Point_3D& centre, float scale, std::uint32_t colour, float angle) {
  glDisable(GL_LIGHTING);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_LINE_SMOOTH);
  glLineWidth(1.3f);
  glColor4ub(GLubyte(colour & 0xFF), GLubyte((colour >> 8) & 0xFF), GLubyte((colour >> 16) & 0xFF), 255);
  if (!Buffer_Valid(rays_buffer) &&
      !Upload(rays_buffer, VR_Light_Ray_Mesh(), "VR_Draw_Light_Rays: glBufferData", 123)) {
    // Smoothing was switched on before the upload was tried, so this exit has to switch it off as
    // well.
    glDisable(GL_LINE_SMOOTH);
    return 0;
  }
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glTranslatef(centre.x, centre.y, centre.z);
  glScalef(scale, scale, scale);
  // Vertices are turned first, then scaled, then moved, so the burst spins about its own centre.
  glRotatef(angle, 0.05f, 0.95f, 0.15f);
  glBindBuffer(GL_ARRAY_BUFFER, rays_buffer.name);
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(3, GL_FLOAT, 0, nullptr);
  glDrawArrays(GL_LINES, 0, VR_Light_Ray_Vertices);
  glPopMatrix();
  glDisableClientState(GL_VERTEX_ARRAY);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glDisable(GL_LINE_SMOOTH);
  Ogl_Errors(Unit_Handles, 139, "VR_Draw_Light_Rays: glDrawArrays");
  return 1;
}

float VR_Ray_Sphere(const Vector_4& centre, float radius, const Vector_4& o, const Vector_4& d) {
  // Solves a t^2 + b t + c = 0 in doubles. With the centre at (0, 0, -5), radius 1, the origin as
  // start and (0, 0, -1) as direction, a = 1, b = -10, c = 24 and delta = 4, so the near root is 4
  // and the far one 6. From the centre itself the roots are -1 and 1, and the answer is 1.
  const double w[3] = {double(o.x) - centre.x, double(o.y) - centre.y, double(o.z) - centre.z};
  const double dd[3] = {d.x, d.y, d.z};
  const double a = dd[0] * dd[0] + dd[1] * dd[1] + dd[2] * dd[2];
  const double b = 2.0 * (w[0] * dd[0] + w[1] * dd[1] + w[2] * dd[2]);
  const double c = w[0] * w[0] + w[1] * w[1] + w[2] * w[2] - double(radius) * radius;
  const double delta = b * b - 4.0 * a * c;
  // A direction of no length meets nothing (the roots would divide by 0).
  if (!(delta >= 0.0) || !(a > 0.0)) return VR_Page_No_Hit;
  const double root = std::sqrt(delta);
  const double t1 = (-b - root) / (2.0 * a);
  if (t1 > 0.0) return float(t1);
  const double t2 = (root - b) / (2.0 * a);
  return t2 > 0.0 ? float(t2) : VR_Page_No_Hit;
}
