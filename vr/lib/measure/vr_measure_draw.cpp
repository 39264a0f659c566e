// Drawing of the measuring shapes: lit, with the colour as the ambient and
// diffuse material of both faces, in the current model-view frame.
#include <GL/glew.h>

#include <cstdint>
#include <initializer_list>

#include "core/opengl/ogl_context.h"
#include "vr/lib/measure/vr_measure_shapes.h"

namespace {

// Box, prism and arrow take the colour's bytes times 1/256, the sphere and
// the cylinder divide them by 255.
void Material(std::uint32_t colour, float unit) {
  const GLfloat m[4] = {static_cast<float>(colour & 0xFF) * unit, static_cast<float>((colour >> 8) & 0xFF) * unit,
                        static_cast<float>((colour >> 16) & 0xFF) * unit, 1.0f};
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, m);
}
constexpr float By_256 = 0.00390625f, By_255 = 1.0f / 255.0f;

void Lit() {
  glEnable(GL_LIGHTING);
  glEnable(GL_DEPTH_TEST);
}

void Normal(const Vector_4& n) { glNormal3f(n.x, n.y, n.z); }
void Vertex(const Vector_4& p) { glVertex3f(p.x, p.y, p.z); }

// A mesh level in a buffer object of the current context. Buffer names of
// a context that is gone can name another buffer in a new one, so a level
// is trusted only in the context that made it and at its own size.
struct Mesh_Slot {
  GLuint buffer = 0;
  int count = 0;
  std::uint64_t context = 0;
};

int Mesh_Buffer(Mesh_Slot& slot, int level, int (*build)(int, float*)) {
  const std::uint64_t context = Ogl_Context_Key();
  if (slot.buffer != 0 && slot.context == context && glIsBuffer(slot.buffer)) {
    GLint size = 0;
    glBindBuffer(GL_ARRAY_BUFFER, slot.buffer);
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
    if (size == static_cast<GLint>(slot.count * 3 * sizeof(float))) return slot.count;
  }
  static float corners[384 * 3];
  const int n = build(level, corners);
  if (n == 0) return 0;
  glGenBuffers(1, &slot.buffer);
  glBindBuffer(GL_ARRAY_BUFFER, slot.buffer);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(n * 3 * sizeof(float)), corners, GL_STATIC_DRAW);
  slot.count = n;
  slot.context = context;
  return n;
}

// Draws a unit mesh level whose positions are also its normals.
void Draw_Mesh(Mesh_Slot* slots, int level, int (*build)(int, float*)) {
  const int n = Mesh_Buffer(slots[level], level, build);
  if (n == 0) {
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return;
  }
  glVertexPointer(3, GL_FLOAT, 0, nullptr);
  glNormalPointer(GL_FLOAT, 0, nullptr);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_NORMAL_ARRAY);
  glDrawArrays(GL_QUADS, 0, n);
  glDisableClientState(GL_NORMAL_ARRAY);
  glDisableClientState(GL_VERTEX_ARRAY);
}

Mesh_Slot sphere_slots[4], cylinder_slots[4];

// The tools give prisms in either handedness (mirrored shapes reverse the
// corner order): a face normal is turned to point away from the prism's
// middle, so every face is lit from outside whatever the order.
Vector_4 Outward(const Vector_4& n, const Vector_4& face_middle, const Vector_4& middle) {
  return n * (face_middle - middle) < 0.0f ? -n : n;
}

Vector_4 Middle(Vector_4* const* p, std::initializer_list<int> corners) {
  Vector_4 sum;
  for (int i : corners) sum += *p[i];
  return sum * (1.0f / static_cast<float>(corners.size()));
}

// The normals of a prism's two ends and three sides (p0 p1 p4 p3, p1 p2 p5
// p4, p0 p3 p5 p2), outward, not normalised.
void Prism_Normals(Vector_4* const* p, Vector_4* ends, Vector_4* sides) {
  const Vector_4 middle = Middle(p, {0, 1, 2, 3, 4, 5});
  ends[0] = Outward((*p[2] - *p[0]) ^ (*p[1] - *p[0]), Middle(p, {0, 1, 2}), middle);
  ends[1] = Outward((*p[4] - *p[3]) ^ (*p[5] - *p[3]), Middle(p, {3, 4, 5}), middle);
  sides[0] = Outward((*p[1] - *p[0]) ^ (*p[3] - *p[0]), Middle(p, {0, 1, 4, 3}), middle);
  sides[1] = Outward((*p[4] - *p[5]) ^ (*p[2] - *p[5]), Middle(p, {1, 2, 5, 4}), middle);
  sides[2] = Outward((*p[5] - *p[3]) ^ (*p[0] - *p[3]), Middle(p, {0, 3, 5, 2}), middle);
}

}  // namespace

void VR_Measure_Box_Draw(const float* b, std::uint32_t colour) {
  Lit();
  Material(colour, By_256);
  const float x0 = b[0], x1 = b[1], y0 = b[2], y1 = b[3], z0 = b[4], z1 = b[5];
  glBegin(GL_QUADS);
  glNormal3f(0, 0, 1);
  glVertex3f(x0, y0, z1), glVertex3f(x1, y0, z1), glVertex3f(x1, y1, z1), glVertex3f(x0, y1, z1);
  glNormal3f(0, 0, -1);
  glVertex3f(x0, y0, z0), glVertex3f(x0, y1, z0), glVertex3f(x1, y1, z0), glVertex3f(x1, y0, z0);
  glNormal3f(1, 0, 0);
  glVertex3f(x1, y0, z0), glVertex3f(x1, y1, z0), glVertex3f(x1, y1, z1), glVertex3f(x1, y0, z1);
  glNormal3f(0, 1, 0);
  glVertex3f(x0, y1, z0), glVertex3f(x0, y1, z1), glVertex3f(x1, y1, z1), glVertex3f(x1, y1, z0);
  glNormal3f(-1, 0, 0);
  glVertex3f(x0, y0, z0), glVertex3f(x0, y0, z1), glVertex3f(x0, y1, z1), glVertex3f(x0, y1, z0);
  glNormal3f(0, -1, 0);
  glVertex3f(x0, y0, z0), glVertex3f(x1, y0, z0), glVertex3f(x1, y0, z1), glVertex3f(x0, y0, z1);
  glEnd();
}

void VR_Measure_Prism_Draw(Vector_4* const* p, std::uint32_t colour) {
  Lit();
  Material(colour, By_256);
  // One normal per end and per side pair, left unnormalised (the contexts
  // of the modes normalise).
  Vector_4 ends[2], sides[3];
  Prism_Normals(p, ends, sides);
  const Vector_4 &end1 = ends[0], &end2 = ends[1], &side1 = sides[0], &side2 = sides[1], &side3 = sides[2];
  const struct {
    int a, b, c;
    const Vector_4* n;
  } tris[8] = {{0, 2, 1, &end1}, {3, 4, 5, &end2}, {0, 1, 4, &side1}, {4, 3, 0, &side1},
               {1, 2, 5, &side2}, {5, 4, 1, &side2}, {0, 3, 5, &side3}, {5, 2, 0, &side3}};
  glBegin(GL_TRIANGLES);
  for (const auto& t : tris) {
    Normal(*t.n);
    Vertex(*p[t.a]), Vertex(*p[t.b]), Vertex(*p[t.c]);
  }
  glEnd();
}

void VR_Measure_Arrow_Draw(Vector_4* const* p, float b, std::uint32_t colour) {
  Lit();
  auto unit = [](Vector_4 v) { return v.normalise(); };
  // Normals of the two ends and of the sides e (p0 p1 p4 p3), f (p1 p2 p5
  // p4) and g (p0 p3 p5 p2).
  Vector_4 ends[2], sides[3];
  Prism_Normals(p, ends, sides);
  for (Vector_4& n : ends) n = unit(n);
  for (Vector_4& n : sides) n = unit(n);
  // The two sides meeting at each corner.
  constexpr int corner_sides[6][2] = {{0, 2}, {0, 1}, {1, 2}, {0, 2}, {0, 1}, {1, 2}};
  Vector_4 in[6], rim[6], mid[6], nrm[6], low[6];
  for (int e = 0; e < 2; ++e) {
    const Vector_4 m = (*p[3 * e] + *p[3 * e + 1] + *p[3 * e + 2]) * 0.33333334f;
    for (int k = 0; k < 3; ++k) {
      const int i = 3 * e + k;
      const Vector_4 u = unit(*p[i] - m);
      in[i] = *p[i] - (*p[i] - m) * 0.5f;
      rim[i] = *p[i] - u * b;
      mid[i] = *p[i] - u * (0.293f * b);
      nrm[i] = unit(ends[e] + sides[corner_sides[i][0]] + sides[corner_sides[i][1]]);
      low[i] = *p[i] - ends[e] * b;
    }
  }
  const GLfloat black[4] = {0, 0, 0, 1};
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, black);
  glBegin(GL_TRIANGLES);
  Normal(ends[0]);
  Vertex(in[0]), Vertex(in[2]), Vertex(in[1]);
  Normal(ends[1]);
  Vertex(in[3]), Vertex(in[4]), Vertex(in[5]);
  glEnd();
  Material(colour, By_256);
  // The edges of each end in order, with the side that runs along each.
  constexpr int edges[6][3] = {{0, 1, 0}, {1, 2, 1}, {2, 0, 2}, {3, 4, 0}, {4, 5, 1}, {5, 3, 2}};
  glBegin(GL_QUADS);
  for (const auto& e : edges) {
    const Vector_4& n = ends[e[0] / 3];
    Normal(n);
    Vertex(rim[e[0]]), Vertex(rim[e[1]]), Vertex(in[e[1]]), Vertex(in[e[0]]);
  }
  constexpr int side_quads[3][4] = {{0, 1, 4, 3}, {1, 2, 5, 4}, {0, 3, 5, 2}};
  for (int s = 0; s < 3; ++s) {
    Normal(sides[s]);
    for (int k = 0; k < 4; ++k) Vertex(low[side_quads[s][k]]);
  }
  for (const auto& e : edges) {
    const Vector_4& n = ends[e[0] / 3];
    const Vector_4& side = sides[e[2]];
    Normal(n), Vertex(rim[e[0]]);
    Normal(n), Vertex(rim[e[1]]);
    Normal(nrm[e[1]]), Vertex(mid[e[1]]);
    Normal(nrm[e[0]]), Vertex(mid[e[0]]);
    Normal(nrm[e[0]]), Vertex(mid[e[0]]);
    Normal(nrm[e[1]]), Vertex(mid[e[1]]);
    Normal(side), Vertex(low[e[1]]);
    Normal(side), Vertex(low[e[0]]);
  }
  glEnd();
}

void VR_Measure_Sphere_Draw(const Vector_4* c, float radius, std::uint32_t colour, std::uint8_t flag) {
  Lit();
  Material(colour, By_255);
  glShadeModel(GL_SMOOTH);
  glPushMatrix();
  glTranslatef(c->x, c->y, c->z);
  glScalef(radius, radius, radius);
  // Quarter turns about x act first, then those about z.
  glRotatef(90.0f * ((flag >> 6) & 3), 0, 0, 1);
  glRotatef(90.0f * ((flag >> 4) & 3), 1, 0, 0);
  if ((flag & 0x0F) < 4) Draw_Mesh(sphere_slots, flag & 0x0F, VR_Measure_Sphere_Mesh);
  glPopMatrix();
  glDisable(GL_LIGHTING);
}

void VR_Measure_Cylinder_Draw(const Vector_4* c, float radius, float length, std::uint32_t colour,
                              std::uint8_t flag) {
  Lit();
  Material(colour, By_255);
  glShadeModel(GL_SMOOTH);
  glPushMatrix();
  glTranslatef(c->x, c->y, c->z);
  glScalef(length, radius, radius);
  glRotatef(90.0f * ((flag >> 4) & 0x0F), 1, 0, 0);
  if ((flag & 0x0F) < 3) Draw_Mesh(cylinder_slots, flag & 0x0F, VR_Measure_Cylinder_Mesh);
  glPopMatrix();
  glDisable(GL_LIGHTING);
}

void VR_Measure_Grab_Draw(const Vector_4* c, float radius, float length, std::uint32_t colour) {
  VR_Measure_Cylinder_Draw(c, radius, length, colour, 0);
  const Vector_4 left(c->x - length / 2, c->y, c->z), right(c->x + length / 2, c->y, c->z);
  // Half spheres turned to face outwards along -x and +x.
  VR_Measure_Sphere_Draw(&left, radius, colour, 113);
  VR_Measure_Sphere_Draw(&right, radius, colour, 81);
}
