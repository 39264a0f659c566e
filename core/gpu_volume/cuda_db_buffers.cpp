// The host-copy buffers of the GPU copies and the region conversions.
#include <algorithm>
#include <new>

#include "core/gpu_volume/cuda_db.h"
#include "core/gpu_volume/cuda_db_internal.h"
#include "core/gpu_volume/gpu_volume_texts.h"
#include "core/model/class_ids.h"
#include "core/model/data_buffer.h"
#include "core/model/model_variables.h"
#include "core/model/shared_word.h"
#include "core/model/tree_2d.h"
#include "core/model/undo_pixel.h"
#include "plugin_api/names/system_planar_names.h"
#include "support/utilcore/messages.h"

namespace cuda_db {

// Finds, creates and resets the user buffers that 2D tree nodes hold for the host copies, and
// converts regions between the full GPU volume and the sampled work volume. The downloads call
// Buffer_Make for a buffer, then Data_Of to check its size before touching the data; Label_Node
// picks the node for labels. Both conversions read the same region-of-interest variables, so they
// stay inverse up to clamping. Cuda_DB_Setup must run before the pixel undo can reach these
// copies.
Vorlan_Buffer* Buffer_Get(Vorlan_2D* node, std::uint32_t id, const char* part) {
  if (node == nullptr) return nullptr;
  Vorlan_Buffer* buffer = node->User_Get(id);
  if (buffer != nullptr && buffer->Class_Magic_Get() != MAGIC_BUFFER) {
    Error_Fct(hwnd, Level_Warning, gpu_volume_texts::Invalid_Buffer_Class_Structure_In, part);
    Error_Fct(hwnd, Level_Warning, gpu_volume_texts::File_Line, Unit, __LINE__);
  }
  return buffer;
}

// A buffer already on the node comes back as it is, without checking that it holds `bytes`, so
// callers still need Data_Of. The node takes a new buffer last; until User_Set answers 1 it
// belongs to this function, which deletes it on failure.
Vorlan_Buffer* Buffer_Make(Vorlan_2D* node, std::uint32_t id, const char* name, std::uint32_t bytes,
                           const char* part, int line) {
  if (node == nullptr) return nullptr;
  if (Vorlan_Buffer* found = Buffer_Get(node, id, part)) return found;
  auto* buffer = new (std::nothrow) Vorlan_Buffer(CUDA_BUFFER_PRIORITY);
  if (buffer == nullptr) {
    Error_Fct(hwnd, Level_Error, gpu_volume_texts::Line_Of_Memory_Error_In_New, line, Unit);
    return nullptr;
  }
  buffer->Name_Set("%s", name);
  if (bytes != 0 && buffer->Data_New(bytes) == nullptr) {
    delete buffer;
    return nullptr;
  }
  if (node->User_Set(id, buffer) != 1) {
    delete buffer;
    return nullptr;
  }
  return buffer;
}

void* Data_Of(Vorlan_Buffer* buffer, std::uint64_t bytes) {
  if (buffer == nullptr) return nullptr;
  void* data = buffer->Data_Get();
  if (data == nullptr || buffer->Size_Get() < bytes) return nullptr;
  return data;
}

Vorlan_2D* Label_Node(Vorlan_2D* group) {
  const std::uint32_t* flag = cuda_vars::Flag();
  if (group == nullptr || flag == nullptr) return nullptr;
  return (Shared_Load(flag) & CUDA_FLAG_SHARE_TAG) != 0 ? group->Parent_Get_Pt() : group;
}

}  // namespace cuda_db

using namespace cuda_db;

namespace {

Model_Variable g_root(var_names::DB_2D_ROOT_PT);

// The sampling as a divisor: a sampling of 0 would divide by zero.
float Sampling() {
  const std::uint8_t* s = cuda_vars::Roi_Sampling();
  return s == nullptr || *s == 0 ? 1.0f : static_cast<float>(*s);
}

float Positive(float v) { return v > 0.0f ? v : 0.0f; }

void Reset_Tree(Vorlan_2D* node, std::uint32_t id, const char* label) {
  if (node == nullptr) return;
  {
    // The inner braces release the GPU lock before the recursion, so each node takes it anew.
    Gpu_Hold hold(label);
    (void)node->User_Delete(id);
  }
  for (int i = 0; i < node->Child_Get_Nb(); ++i) Reset_Tree(node->Child_At(i), id, label);
}

void Reset(Vorlan_2D* node, std::uint32_t id, const char* label) {
  if (node == nullptr) {
    auto** root = g_root.As<Vorlan_2D*>();
    node = root != nullptr ? *root : nullptr;
  }
  Reset_Tree(node, id, label);
}

}  // namespace

// Work coordinates start at 1. With a region minimum of 10, maximum of 50 and sampling 2, 20 gives
// (20 - 10) / 2 + 1 = 6, 60 is first cut to 50 and gives 21, and 4 gives -2, raised to 0.
Region_3D Cuda_Car_2_Wrk(Region_3D region) {
  Region_3D out(SPACE_PATIENT);
  cuda_vars::Bind();
  const std::uint16_t* lo = cuda_vars::Roi_Min();
  const std::uint16_t* hi = cuda_vars::Roi_Max();
  if (lo == nullptr || hi == nullptr) return out;
  const float s = Sampling();
  const float c_min[3] = {region.x_min, region.y_min, region.z_min};
  const float c_max[3] = {region.x_max, region.y_max, region.z_max};
  float w_min[3], w_max[3];
  for (int a = 0; a < 3; ++a) {
    w_min[a] = Positive((std::min(c_min[a], float(hi[a])) - float(lo[a])) / s + 1.0f);
    w_max[a] = Positive((std::min(c_max[a], float(hi[a])) - float(lo[a])) / s + 1.0f);
  }
  out.x_min = w_min[0], out.y_min = w_min[1], out.z_min = w_min[2];
  out.x_max = w_max[0], out.y_max = w_max[1], out.z_max = w_max[2];
  return out;
}

Region_3D Cuda_Wrk_2_Car(Region_3D region) {
  Region_3D out(SPACE_PATIENT);
  cuda_vars::Bind();
  const std::uint16_t* lo = cuda_vars::Roi_Min();
  cuda_vars::Volume car;
  if (lo == nullptr || !cuda_vars::Car(&car)) return out;
  const float s = Sampling();
  const float w_min[3] = {region.x_min, region.y_min, region.z_min};
  const float w_max[3] = {region.x_max, region.y_max, region.z_max};
  float c_min[3], c_max[3];
  for (int a = 0; a < 3; ++a) {
    c_min[a] = Positive((w_min[a] - 1.0f) * s + float(lo[a]));
    // One work voxel spans `s` volume voxels, so the maximum takes the last of them: with minimum
    // 10 and sampling 2, work voxel 6 covers 20 to 21.
    c_max[a] = Positive((w_max[a] - 1.0f) * s + (s - 1.0f) + float(lo[a]));
    if (c_max[a] >= float(car.res[a])) c_max[a] = float(car.res[a]) - 1.0f;
  }
  out.x_min = c_min[0], out.y_min = c_min[1], out.z_min = c_min[2];
  out.x_max = c_max[0], out.y_max = c_max[1], out.z_max = c_max[2];
  return out;
}

// Deleting just the resolution buffer is enough: the next download makes a zeroed one, sees a size
// mismatch and drops the old host data.
void Cuda_Car_Reset(Vorlan_2D* node) { Reset(node, USER_CUDA_CAR_RES, "Cuda_Car_Reset"); }

void Cuda_Wrk_Reset(Vorlan_2D* node) { Reset(node, USER_CUDA_WRK_RES, "Cuda_Wrk_Reset"); }

void Cuda_DB_Bind() { (void)cuda_vars::Bind(); }

void Cuda_DB_Setup() {
  // Flags of 0 download only the parts already marked due.
  Undo_Pixel_Car_2_Loc = [] { (void)Cuda_Car_2_Loc(0); };
  Undo_Pixel_Loc_2_Car = cuda_db::Pixel_Undo_Upload;
  // Gives the save copy its own block before the shared grey copy is overwritten.
  Undo_Pixel_Grey_Write = [] { (void)Cuda_Loc_Sav_Keep(); };
}
