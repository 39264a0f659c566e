// A small data-model world for the database, file, root and frame tests: the
// module variables the model reads, the critical regions, synthetic image
// records and a stub class builder that groups slices by record.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "core/model/critical_region.h"
#include "core/model/database.h"
#include "core/model/database_store.h"
#include "core/model/file_2d.h"
#include "core/model/frame_2d.h"
#include "core/model/iterators.h"
#include "core/view/vorlan_window.h"
#include "core/model/root_2d.h"
#include "fake_variables.h"
#include "imgconv/core/image_record.h"
#include "imgconv/core/kest_image.h"

namespace coretest {

// A record of x × y × z × t voxels of `type` (2 bytes, 4/5 16-bit, 130 RGB),
// identity geometry, unit spacing, axial directions, pixels i % 251 (16-bit:
// i), a zeroed label plane. Owned by the caller until a file takes it.
inline Kest_Image* Make_Record(int x, int y, int z = 1, int t = 1, std::uint8_t type = 4) {
  Kest_Image* r = Kest_Image_Header_New(nullptr);
  r->res_x = std::uint16_t(x);
  r->res_y = std::uint16_t(y);
  r->res_z = std::uint16_t(z);
  r->res_t = std::uint16_t(t);
  r->g2.pix_type = type;
  const std::size_t n = std::size_t(x) * y * z * t;
  const std::size_t size = type == 130 ? 3 : (type == 2 || type == 3 ? 1 : 2);
  r->data = std::calloc(n, size);
  for (std::size_t i = 0; i < n; ++i) {
    if (size == 2) static_cast<std::uint16_t*>(r->data)[i] = std::uint16_t(i);
    if (size == 1) static_cast<std::uint8_t*>(r->data)[i] = std::uint8_t(i % 251);
  }
  r->data_TAG = static_cast<std::uint8_t*>(std::calloc(n, 1));
  r->g1.matrix.init();
  r->g1.matrix_inv.init();
  r->g1.dim = Vector_4(1.0f, 1.0f, 1.0f, 1.0f);
  r->g1.thick = Vector_4(1.0f, 1.0f, 1.0f, 1.0f);
  r->g1.orient_h = Vector_4(1.0f, 0.0f, 0.0f, 0.0f);
  r->g1.orient_v = Vector_4(0.0f, 1.0f, 0.0f, 0.0f);
  r->g1.normal = Vector_4(0.0f, 0.0f, 1.0f, 0.0f);
  r->g1.image_num = -1;
  return r;
}

// A NULL-terminated list of the records given (malloc'd, as the library's).
inline Kest_Image** Make_List(std::initializer_list<Kest_Image*> records) {
  auto** list = static_cast<Kest_Image**>(std::calloc(records.size() + 1, sizeof(Kest_Image*)));
  std::size_t i = 0;
  for (Kest_Image* r : records) list[i++] = r;
  return list;
}

// The class level of the tests: one node per record (sort key "bunch %03d"),
// then the frame.
inline int Stub_Series_Insert(Vorlan_2D* parent, Vorlan_2D_File* file, std::uint16_t level, int bunch, int slice) {
  char key[32];
  std::snprintf(key, sizeof key, "bunch %03d", bunch);
  Vorlan_2D* node = nullptr;
  for (int i = 0; i < parent->Child_Get_Nb(); ++i) {
    Vorlan_2D* c = parent->Child_At(i);
    if (c->Class_A_Get() == CLASS_2D_SERIES && std::strcmp(c->Sort_Get(), key) == 0) node = c;
  }
  if (node == nullptr) {
    node = new Vorlan_2D();
    node->Class_A_Set(CLASS_2D_SERIES);
    node->Name_Set("series of %s", file->Name_Get());
    node->Sort_Set("%s", key);
    parent->Child_Add(node);
  }
  return Class_Frame_Insert(node, file, std::uint16_t(level + 1), bunch, slice);
}

// The 2D database's storage is the model's: the world points it at its own
// arrays for its life and leaves it empty.
class Model_World {
 public:
  Model_World() {
    Model_2D_Store() = Database_2D_Store{};
    Model_2D_Store().tree.pt = builders;
    Model_2D_Store().tree.nb = 1;
    Model_2D_Store().file_pt = files;
    Access_Create();
    Iterator_Create();
    vars.Add("$DB_2D_ROOT_PT", &root);
    vars.Add("$DB_2D_TREE_PT", &tree);
    vars.Add("$DB_2D_FILE_NB", &file_nb);
    vars.Add("$DB_2D_FILE_PT", &file_pt);
    vars.Add("$DB_2D_INDEX", &index);
    vars.Add("$CUDA_COUNT", &cuda_count);
    vars.Add("$FRAME_OVR", &frame_ovr);
    vars.Add("$FRAME_CUR", &frame_cur_pt);
    vars.Add("$FLAG_UPDATE", &flag_update);
    vars.Add("$FLAG_REDRAW", &flag_redraw);
    vars.Add("$WINDOW_NB", &window_nb);
    vars.Add("$WINDOW_PT", windows);
    vars.Add("$WINDOW_CUR", &window_cur);
    Vorlan_2D_File_Counter_Reset();
  }
  ~Model_World() {
    Database_2D_Free();
    for (std::uint32_t i = 0; i < file_nb; ++i) delete files[i];
    Iterator_Cleanup();
    Access_Cleanup();
    Model_2D_Store() = Database_2D_Store{};
  }
  Model_World(const Model_World&) = delete;
  Model_World& operator=(const Model_World&) = delete;

  // Opens a file as the read module would: listed, then added.
  Vorlan_2D_File* Open(const char* path, Kest_Image** records) {
    auto* file = new Vorlan_2D_File(path, records);
    files[file_nb++] = file;
    return file;
  }

  Fake_Variables vars;
  Vorlan_2D*& root = Model_2D_Store().root;
  Class_2D_Insert_Fct builders[2] = {Stub_Series_Insert, nullptr};
  Class_2D_Insert_Fct*& tree = Model_2D_Store().tree.pt;
  std::uint32_t& file_nb = Model_2D_Store().file_nb;
  Vorlan_2D_File* files[8] = {};
  Vorlan_2D_File**& file_pt = Model_2D_Store().file_pt;
  std::uint32_t& index = Model_2D_Store().index;
  std::uint16_t cuda_count = 0;
  Vorlan_2D* frame_ovr = nullptr;
  Vorlan_2D* frame_cur[10] = {};
  Vorlan_2D** frame_cur_pt = frame_cur;  // the variable holds a pointer to the array
  std::uint64_t flag_update = 0;
  std::uint64_t flag_redraw = 0;
  std::int32_t window_nb = 0;
  Vorlan_Window* windows[10] = {};
  Vorlan_Window* window_cur = nullptr;
};

}  // namespace coretest
