// Geometry files: the meshes of one loaded file and the state of each object.
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "core/geometry/geometry_texts.h"
#include "core/geometry/tree_3d.h"
#include "core/model/file_match.h"
#include "support/meshlib/movie_mesh.h"
#include "support/utilcore/generic_name.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"

namespace {

// Keeps the mesh array of one loaded file together with one state byte per object. The constructor
// takes over the caller's array, prepares each mesh and fixes how many states exist. A later
// assign swaps in other meshes within that limit, and the destructor frees what is still held.
constexpr const char* kUnit = "class_3D_file";

std::atomic<std::uint16_t> g_file_counter{0};

bool Tracing() { return Flag_Trace > 6; }

// Null entries are skipped, so the mesh array may have gaps.
void Prepare(Movie_Objs* mesh) {
  if (mesh == nullptr) return;
  Movie_Init_Dim(mesh);
  Movie_Init_Norm(mesh);
}

}  // namespace

void Vorlan_3D_File_Counter_Reset() { g_file_counter.store(0); }

Vorlan_3D_File::Vorlan_3D_File(const char* path, int count, void** meshes) {
  Class_Magic = MAGIC_FILE_3D;
  // fetch_add answers the value before the increment: the first file after a reset gets 0, and the
  // 16-bit counter returns to 0 after 65535.
  Class_B = g_file_counter.fetch_add(1);
  if (Tracing()) Error_Fct(hwnd, Level_Trace_6, geometry_texts::In_Vorlan_3D_File_Vorlan_3D_File, path != nullptr ? path : "null");
  if (path != nullptr) {
    Path = strdup(path);
    if (Path == nullptr) Error_Fct(hwnd, Level_Error, Msg_Memory_Strdup, __LINE__, kUnit, "Path");
    char name[Generic_Name_Max];
    Get_Generic_Name(path, nullptr, name, nullptr);
    Name_Set("%s", name);
  }
  Time = std::int64_t(std::time(nullptr));
  if (count < 0) count = 0;
  Object_Nb = count;
  Meshes = reinterpret_cast<Movie_Objs**>(meshes);
  if (Meshes != nullptr) {
    for (int i = 0; i < count; ++i) Prepare(Meshes[i]);
  }
  if (count > 0) {
    Object_State = static_cast<std::uint8_t*>(std::calloc(std::size_t(count), 1));
    if (Object_State == nullptr) {
      Error_Fct(hwnd, Level_Error, Msg_Memory_Calloc, __LINE__, kUnit, "Object_State", count, 1);
    } else {
      // Set only once the block exists, because assign takes this as the number of states that can
      // be read.
      capacity_ = count;
    }
  }
}

Vorlan_3D_File::~Vorlan_3D_File() {
  if (Class_Magic != MAGIC_FILE_3D) VORLAN_CHECK(this, Vorlan_Family::File_3D, "Vorlan_3D_File::Destructor");
  if (Tracing()) Error_Fct(hwnd, Level_Trace_6, geometry_texts::In_Vorlan_3D_File_Destroy_Vorlan_3D_File, Name_Get());
  if (Meshes != nullptr) {
    for (int i = 0; i < Object_Nb; ++i) Movie_Free(Meshes[i]);
    // The array itself goes to free(), so it must come from the C heap.
    std::free(Meshes);
  }
  std::free(Path);
  std::free(Object_State);
}

int Vorlan_3D_File::assign(int count, void** meshes) {
  if (Tracing()) Error_Fct(hwnd, Level_Trace_6, geometry_texts::In_Vorlan_3D_File_Assign);
  // The object states are not resized: a larger count would let the
  // database read states that do not exist.
  if (count < 0 || count > capacity_) {
    Error_Fct(hwnd, Level_Warning, geometry_texts::Vorlan_3D_File_Assign_Objects_For_A_File, Name_Get(),
              count, capacity_);
    // A refused array is neither stored nor freed, so it stays with the caller.
    return 0;
  }
  if (Meshes != nullptr) {
    // The old meshes go before the new ones are prepared, so the incoming array must not contain
    // any of them.
    for (int i = 0; i < Object_Nb; ++i) Movie_Free(Meshes[i]);
  }
  Object_Nb = count;
  Meshes = reinterpret_cast<Movie_Objs**>(meshes);
  Time = std::int64_t(std::time(nullptr));
  if (Meshes != nullptr) {
    for (int i = 0; i < count; ++i) Prepare(Meshes[i]);
  }
  return 1;
}

int Vorlan_3D_File::Match(const char* path) const {
  return File_Path_Compare(Path, path);
}

Movie_Objs* Vorlan_3D_File::Mesh_Get(int index) const {
  // The bound is the current Object_Nb, which assign may lower. A returned mesh stays owned here
  // and lasts only until the next assign or destruction.
  if (Meshes == nullptr || index < 0 || index >= Object_Nb) return nullptr;
  return Meshes[index];
}
