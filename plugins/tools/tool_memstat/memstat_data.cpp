// What the memory tool counts and frees: the 2D data (image records and the
// user buffers of the 2D tree), the undo ring and the 3D geometry.
#include <cstdlib>
#include <vector>

#include "core/geometry/database_3d.h"
#include "core/geometry/dda_grid.h"
#include "core/geometry/geom_3d.h"
#include "core/geometry/iterators_3d.h"
#include "core/geometry/tree_3d.h"
#include "core/model/broadcast.h"
#include "core/model/change_words.h"
#include "core/model/class_ids.h"
#include "core/model/critical_region.h"
#include "core/model/database_common.h"
#include "core/model/database_store.h"
#include "core/model/file_2d.h"
#include "core/model/iterators.h"
#include "core/model/tree_2d.h"
#include "imgconv/core/kest_image.h"
#include "plugins/tools/tool_memstat/memstat.h"
#include "plugins/tools/tool_memstat/memstat_texts.h"
#include "platform/device/device_runtime.h"
#include "support/meshlib/movie_mesh.h"

namespace memstat {

namespace {


std::uint64_t Record_Bytes(const Kest_Image& r) {
  const std::uint64_t per_voxel = std::uint64_t(r.g2.pix_store) / 8 * r.g2.pix_samples + 1;  // + the label plane
  const std::uint64_t slices = r.res_z != 0 ? r.res_z : 1;
  const std::uint64_t frames = r.res_t != 0 ? r.res_t : 1;
  return per_voxel * r.res_y * r.res_x * slices * frames + sizeof(Kest_Image);
}

std::uint64_t Files_Bytes() {
  const Database_2D_Store& store = Model_2D_Store();
  std::uint64_t sum = 0;
  for (std::uint32_t i = 0; i < store.file_nb && store.file_pt != nullptr; ++i) {
    const Vorlan_2D_File* file = store.file_pt[i];
    if (file == nullptr || file->Records == nullptr) continue;
    for (Kest_Image** r = file->Records; *r != nullptr; ++r) sum += Record_Bytes(**r);
  }
  return sum;
}

std::uint64_t Tree_Bytes(Vorlan_2D* node) {
  if (node == nullptr) return 0;
  std::uint64_t sum = 0;
  {
    Mutex_2D_Guard guard(node, memstat_texts::Mutex_Name);
    if (guard) sum += node->User_Memory();
  }
  for (int i = 0; i < node->Child_Get_Nb(); ++i) sum += Tree_Bytes(node->Child_At(i));
  return sum;
}

std::uint64_t Tree_Cleanup(std::uint16_t priority, Vorlan_2D* node) {
  if (node == nullptr) return 0;
  std::uint64_t sum = node->User_Cleanup(priority);
  for (int i = 0; i < node->Child_Get_Nb(); ++i) sum += Tree_Cleanup(priority, node->Child_At(i));
  return sum;
}

// The files' meshes, counted before the files go.
std::uint64_t Mesh_Bytes(const Vorlan_3D_File* file) {
  std::uint64_t sum = 0;
  for (int i = 0; file->Meshes != nullptr && i < file->Object_Nb; ++i) sum += Movie_Memory(file->Meshes[i]);
  return sum;
}

// Whether a geometry of the 3D tree is made from the file.
bool In_Use(const Vorlan_3D_File* file) {
  const std::uint16_t slot = Iterator_Init(memstat_texts::Iteration, nullptr);
  if (slot == 0) return true;  // cannot tell: keep it
  bool used = false;
  while (Vorlan_3D* node = Iterator_Class_3D(slot, CLASS_3D_GEOM, nullptr, 0))
    if (static_cast<Vorlan_3D_Geom*>(node)->File == file) used = true;
  Iterator_End(slot);
  return used;
}

}  // namespace

Gauge_Ends Ends(int length, std::uint64_t a, std::uint64_t b, std::uint64_t c, std::uint64_t full) {
  Gauge_Ends e;
  if (full == 0 || length <= 0) return e;
  const auto at = [&](std::uint64_t v) {
    const std::uint64_t x = std::uint64_t(length) * v / full;
    return int(x > std::uint64_t(length) ? length : x);
  };
  e.a = at(a);
  e.b = at(a + b);
  e.c = at(a + b + c);
  return e;
}

int Shade(double value) {
  const int v = int(value);
  return v < 20 ? 20 : (v > 255 ? 255 : v);
}

// The load module's volume build may change the volume nodes and their
// frame arrays on its worker, inside "Critical_Region", and a read inserts
// files into the list there: both walks hold the region too. A region that
// timed out (reported) counts and frees nothing.
std::uint64_t Compute_DB(Vorlan_2D* object) {
  const Access_Guard region(memstat_texts::Region_Name);
  if (!region) return 0;
  std::uint64_t sum = 0;
  if (object == nullptr) {
    object = Model_2D_Store().root;
    sum += Files_Bytes();
  }
  return sum + Tree_Bytes(object);
}

std::uint64_t Cleanup_DB(std::uint16_t priority, Vorlan_2D* object) {
  // The build reads the group's frames while it runs: like the tree's wipe,
  // the frees wait for it first, before the region is entered, so no lock
  // is held while it is waited for.
  Database_2D_Wait();
  const Access_Guard region(memstat_texts::Region_Name);
  if (!region) return 0;
  return Tree_Cleanup(priority, object != nullptr ? object : Model_2D_Store().root);
}

std::uint64_t Cleanup_Geom() {
  std::uint64_t sum = 0;
  const std::uint16_t slot = Iterator_Init(memstat_texts::Iteration, nullptr);
  if (slot != 0) {
    while (Vorlan_3D* node = Iterator_Class_3D(slot, CLASS_3D_GEOM, nullptr, 0)) {
      sum += node->User_Cleanup(4);
      sum += Vuvu_3D_Evuv(static_cast<Vorlan_3D_Geom*>(node));
    }
    Iterator_End(slot);
  }
  // The files leave the list first and the tree is rebuilt without them, so
  // no geometry is left pointing into a mesh that is gone. A rebuild that
  // did not happen (the user kept the edited tree) keeps the files its
  // geometries still use, listed again (a file the list cannot take back is
  // reported and left alive, since geometries use it).
  Database_3D_Store& store = Model_3D_Store();
  const std::vector<Vorlan_3D_File*> files = store.Tags_Take();
  (void)Database_3D_Tree_Generate();
  for (Vorlan_3D_File* file : files) {
    if (In_Use(file)) {
      (void)store.Tag_Append(file, "*DB_3D_TAG_Pt");
      continue;
    }
    sum += Mesh_Bytes(file);
    delete file;
  }
  (void)Fct_Update(UPDATE_3D | UPDATE_FILES, nullptr, nullptr, nullptr);
  return sum;
}

std::uint64_t Device_Total() {
  std::size_t free_now = 0, total = 0;
  if (cudaMemGetInfo(&free_now, &total) != cudaSuccess) return 0;
  return total;
}

}  // namespace memstat
