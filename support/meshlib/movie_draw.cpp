// Immediate-mode drawing of a mesh record.
#include "support/meshlib/movie_draw.h"

#include <GL/gl.h>

namespace {

// Red sits in the low byte: 0x000080FF gives red 255, green 128 and blue 0.
void Color(uint32_t word) {
  glColor3ub(static_cast<GLubyte>(word & 0xFF), static_cast<GLubyte>((word >> 8) & 0xFF),
             static_cast<GLubyte>((word >> 16) & 0xFF));
}

}  // namespace

int Movie_OpenGL_Draw(const Movie_Objs* mesh, int mode, int normals, int colors) {
  if (mesh == nullptr || mesh->nb_node <= 0 || mesh->nb_poly <= 0 || mesh->node == nullptr ||
      mesh->poly == nullptr)
    return 0;
  const bool flat = mode == 2;
  const bool colored = colors != 0 && (mesh->flags & MOVIE_FLAG_COLOR) != 0;
  // One glBegin block takes one primitive type, so triangles are drawn in a first pass and
  // quadrilaterals in a second.
  for (int shape = 3; shape <= 4; ++shape) {
    glBegin(shape == 3 ? GL_TRIANGLES : GL_QUADS);
    for (int i = 0; i < mesh->nb_poly; ++i) {
      const Movie_Poly& p = mesh->poly[i];
      if (p.nb_vertex != static_cast<uint32_t>(shape)) continue;
      bool valid = true;
      for (int k = 0; k < shape; ++k) valid = valid && p.vertex[k] >= 0 && p.vertex[k] < mesh->nb_node;
      if (!valid) continue;
      if (flat && normals) glNormal3fv(p.normal);
      if (flat && colored) Color(p.color);
      for (int k = 0; k < shape; ++k) {
        const Movie_Node& n = mesh->node[p.vertex[k]];
        // OpenGL attaches the current normal and colour to a vertex when glVertex is called, so
        // both must be sent first. In flat mode the values set before this loop hold for all
        // corners of the polygon.
        if (!flat && normals) glNormal3fv(n.normal);
        if (!flat && colored) Color(n.color);
        glVertex3f(n.pos.x, n.pos.y, n.pos.z);
      }
    }
    glEnd();
  }
  return 1;
}
