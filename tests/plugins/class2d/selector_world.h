// Shared by the selector tests: finding the loaded selector plug-in, its
// saved lines, and image files whose records carry a few DICOM attributes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/model/file_2d.h"
#include "core/model/tree_2d.h"
#include "core/services/script_vars.h"
#include "plugin_api/plugin_contract.h"
#include "host/plugins/plugin_host.h"
#include "imgconv/core/image_record.h"
#include "imgconv/core/kest_image.h"
#include "support/dicomlib/lists.h"

namespace selector_test {

inline Module_Functions* Selector_Module() {
  for (int i = 0; i < Module_Vorlan_Nb[Category_Class_2D]; ++i) {
    Module_Functions* m = Module_Vorlan_Pt[Category_Class_2D][i];
    if (m != nullptr && m->Register != nullptr && std::strcmp(m->Register(0), "class DICOM tree") == 0) return m;
  }
  return nullptr;
}

// Script_Save's answer and what it wrote.
inline std::pair<int, std::string> Saved(Module_Functions* m) {
  std::FILE* f = std::tmpfile();
  if (f == nullptr) return {0, "<no temporary file>"};
  const int result = m->Script_Save(f);
  std::string text;
  std::rewind(f);
  for (int c; (c = std::fgetc(f)) != EOF;) text.push_back(char(c));
  std::fclose(f);
  return {result, text};
}

// A 2 x 2 record of 16-bit pixels with the given (group, element, VR, text)
// attributes.
struct Attribute {
  std::uint16_t group;
  std::uint16_t element;
  std::uint16_t vr;
  const char* text;
};

inline Kest_Image* Record(std::initializer_list<Attribute> attributes) {
  Kest_Image* r = Kest_Image_Header_New(nullptr);
  r->res_x = r->res_y = 2;
  r->res_z = r->res_t = 1;
  r->g2.pix_type = 4;
  r->data = std::calloc(4, 2);
  r->data_TAG = static_cast<std::uint8_t*>(std::calloc(4, 1));
  r->g1.matrix.init();
  r->g1.matrix_inv.init();
  r->g1.dim = Vector_4(1.0f, 1.0f, 1.0f, 1.0f);
  r->g1.thick = Vector_4(1.0f, 1.0f, 1.0f, 1.0f);
  r->g1.orient_h = Vector_4(1.0f, 0.0f, 0.0f, 0.0f);
  r->g1.orient_v = Vector_4(0.0f, 1.0f, 0.0f, 0.0f);
  r->g1.normal = Vector_4(0.0f, 0.0f, 1.0f, 0.0f);
  DICOM_Root root;
  DICOM_Attribute_Sequence_Reset(nullptr, &root);
  for (const Attribute& a : attributes)
    (void)DICOM_Attribute_Add(nullptr, &root, &r->DICOM_list, a.group, a.element, a.vr, 1, a.text);
  return r;
}

// Lists a file of one record among the open files, as the read module does.
inline Vorlan_2D_File* Open(const char* path, Kest_Image* record) {
  auto** list = static_cast<Kest_Image**>(std::calloc(2, sizeof(Kest_Image*)));
  list[0] = record;
  auto* file = new Vorlan_2D_File(path, list);
  auto* nb = static_cast<std::uint32_t*>(Fct_Variable_Get("$DB_2D_FILE_NB", nullptr, nullptr, nullptr, 1));
  auto* pt = static_cast<Vorlan_2D_File***>(Fct_Variable_Get("$DB_2D_FILE_PT", nullptr, nullptr, nullptr, 1));
  if (nb == nullptr || pt == nullptr) {
    delete file;
    return nullptr;
  }
  auto* grown = static_cast<Vorlan_2D_File**>(std::realloc(*pt, (*nb + 1) * sizeof(Vorlan_2D_File*)));
  if (grown == nullptr) {
    delete file;
    return nullptr;
  }
  grown[*nb] = file;
  *pt = grown;
  ++*nb;
  return file;
}

// The names of the tree's levels below `node`, depth first, frames left out:
// "name" for each node, children indented by two blanks.
inline void Outline(const Vorlan_2D* node, int depth, std::vector<std::string>* out) {
  for (int i = 0; i < node->Child_Get_Nb(); ++i) {
    const Vorlan_2D* child = node->Child_At(i);
    if (child->Class_A_Get() == CLASS_2D_FRAME) continue;
    out->push_back(std::string(std::size_t(2 * depth), ' ') + child->Name_Get());
    Outline(child, depth + 1, out);
  }
}

}  // namespace selector_test
