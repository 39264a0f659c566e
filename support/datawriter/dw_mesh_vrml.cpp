// VRML 2.0: one Shape per geometry with its colour as the diffuse colour.
#include "support/datawriter/dw_mesh.h"

namespace dw {

// Each Shape carries its own point list, so the mesh's indices are written as they are, from 0,
// without the running base that the OBJ and BYU writers need.
void Write_VRML(Safe_File* f, const std::string& name, const std::vector<Geom_Entry>& entries) {
  f->Print("#VRML V2.0 utf8\n# %s\n", name.c_str());
  for (const Geom_Entry& e : entries) {
    // The lowest byte of the colour is red, then green, then blue, scaled to 0..1: 0x0000FF gives
    // 1 0 0.
    f->Print("# %s (TAG %u)\nShape {\n  appearance Appearance {\n    material Material { diffuseColor %.4g %.4g %.4g }\n  }\n",
             e.label.c_str(), e.tag, (e.color & 0xFF) / 255.0, ((e.color >> 8) & 0xFF) / 255.0,
             ((e.color >> 16) & 0xFF) / 255.0);
    // With solid FALSE a viewer draws both sides of a face, so the winding does not hide any.
    f->Print("  geometry IndexedFaceSet {\n    solid FALSE\n    coord Coordinate {\n      point [\n");
    for (int i = 0; i < e.mesh->nb_node && f->Ok(); ++i) {
      const Vector_4& p = e.mesh->node[i].pos;
      f->Print("        %.9g %.9g %.9g,\n", p.x, p.y, p.z);
    }
    f->Print("      ]\n    }\n    coordIndex [\n");
    for (int i = 0; i < e.mesh->nb_poly && f->Ok(); ++i) {
      const Movie_Poly& p = e.mesh->poly[i];
      f->Print("     ");
      for (uint32_t k = 0; k < p.nb_vertex; ++k) f->Print(" %d,", p.vertex[k]);
      // An index of -1 ends the face, which lets triangles and quads share one list.
      f->Print(" -1,\n");
    }
    f->Print("    ]\n  }\n}\n");
  }
}

}  // namespace dw
