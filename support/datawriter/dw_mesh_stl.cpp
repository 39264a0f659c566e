// STL: binary (all geometries in one triangle list) and ASCII (one solid per
// geometry). Coordinates keep 9 significant digits, enough to give back
// the same floats.
#include <cstring>

#include "support/datawriter/dw_mesh.h"

namespace dw {

namespace {

// Shifts put the lowest byte first whatever the host's byte order: 0x01020304 is stored as 04 03
// 02 01.
void Put_U32(uint8_t* p, uint32_t v) {
  for (int k = 0; k < 4; ++k) p[k] = static_cast<uint8_t>(v >> (8 * k));
}

void Put_F32(uint8_t* p, float v) {
  uint32_t u;
  // Copies the bit pattern; a cast to uint32_t would convert the number and drop its fraction.
  std::memcpy(&u, &v, 4);
  Put_U32(p, u);
}

}  // namespace

// The triangle count stands ahead of the triangles, so the polygons are walked once to count and
// again to write.
void Write_STL_Binary(Safe_File* f, const std::string& name, const std::vector<Geom_Entry>& entries) {
  // 80 bytes of text and 4 of triangle count; the zero fill pads a short name.
  uint8_t header[84] = {};
  // Readers take a header that starts with "solid" for ASCII: never begin so.
  std::string text = "Vorlan STL " + name;
  // Cut at 80 bytes, so a long name cannot run into the count.
  std::memcpy(header, text.data(), text.size() < 80 ? text.size() : 80);
  uint32_t count = 0;
  for (const Geom_Entry& e : entries) {
    // Must follow the rule of Triangles, or the count disagrees with the records written: 3
    // triangles and 2 quads make 7.
    for (int i = 0; i < e.mesh->nb_poly; ++i) count += e.mesh->poly[i].nb_vertex == 4 ? 2 : 1;
  }
  Put_U32(header + 80, count);
  f->Write(header, sizeof header);
  for (const Geom_Entry& e : entries) {
    for (int i = 0; i < e.mesh->nb_poly && f->Ok(); ++i) {
      int32_t tri[2][3];
      int n = Triangles(e.mesh->poly[i], tri);
      for (int t = 0; t < n; ++t) {
        // 12 bytes of normal, 36 of corners and a 2-byte attribute field that stays zero.
        uint8_t r[50] = {};
        float nrm[3];
        Triangle_Normal(e.mesh, tri[t], nrm);
        for (int k = 0; k < 3; ++k) Put_F32(r + 4 * k, nrm[k]);
        for (int c = 0; c < 3; ++c) {
          const Vector_4& p = e.mesh->node[tri[t][c]].pos;
          // Corner c starts at byte 12 + 12 * c, so the last one fills bytes 36 to 47.
          Put_F32(r + 12 + 12 * c, p.x);
          Put_F32(r + 16 + 12 * c, p.y);
          Put_F32(r + 20 + 12 * c, p.z);
        }
        f->Write(r, sizeof r);
      }
    }
  }
}

// Needs no count ahead, so one walk is enough; quads are split by Triangles as in the binary form.
void Write_STL_Ascii(Safe_File* f, const std::vector<Geom_Entry>& entries) {
  for (const Geom_Entry& e : entries) {
    f->Print("solid %s\n", e.label.c_str());
    for (int i = 0; i < e.mesh->nb_poly && f->Ok(); ++i) {
      int32_t tri[2][3];
      int n = Triangles(e.mesh->poly[i], tri);
      for (int t = 0; t < n; ++t) {
        float nrm[3];
        Triangle_Normal(e.mesh, tri[t], nrm);
        f->Print("  facet normal %.9g %.9g %.9g\n    outer loop\n", nrm[0], nrm[1], nrm[2]);
        for (int c = 0; c < 3; ++c) {
          const Vector_4& p = e.mesh->node[tri[t][c]].pos;
          f->Print("      vertex %.9g %.9g %.9g\n", p.x, p.y, p.z);
        }
        f->Print("    endloop\n  endfacet\n");
      }
    }
    f->Print("endsolid %s\n", e.label.c_str());
  }
}

}  // namespace dw
