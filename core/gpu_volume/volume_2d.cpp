// The GPU volume object and the voxel callbacks of GPU frames.
#include "core/gpu_volume/volume_2d.h"

#include <cmath>

#include "core/gpu_volume/cuda_db.h"
#include "core/gpu_volume/cuda_db_internal.h"
#include "core/gpu_volume/cuda_vars.h"
#include "core/gpu_volume/gpu_volume_texts.h"
#include "core/gpu_volume/undo_voxel.h"
#include "core/model/class_ids.h"
#include "core/model/data_buffer.h"
#include "core/model/frame_2d.h"
#include "core/model/model_attach.h"
#include "core/model/shared_word.h"
#include "core/model/undo_ring.h"
#include "support/utilcore/messages.h"

namespace {

constexpr char Dtor[] = "Vorlan_2D_Volume::~Vorlan_2D_Volume";

struct Voxel {
  int v[3];  // x, y, z in the volume
};

// A GPU frame, or NULL for anything else.
Vorlan_2D_Frame* As_Frame(Vorlan_2D* node) {
  if (node == nullptr || node->Class_Magic_Get() != MAGIC_2D || node->Class_A_Get() != CLASS_2D_FRAME) return nullptr;
  return static_cast<Vorlan_2D_Frame*>(node);
}

// Truncated toward zero; false for values no volume can hold (NaN, huge).
bool Truncate(float f, int* out) {
  if (!(std::fabs(f) < 1.0e9f)) return false;
  *out = static_cast<int>(f);
  return true;
}

// The point in volume coordinates by the frame's orientation; false for an
// orientation other than 0, 1, 2 or a point that cannot be a voxel.
bool Address(const Vorlan_2D_Frame* frame, const Vector_4& p, Voxel* out) {
  int x, y, z;
  if (!Truncate(p.x, &x) || !Truncate(p.y, &y) || !Truncate(p.z, &z)) return false;
  switch (frame->Cuda_Orient) {
    case 0: *out = {{x, y, z}}; return true;
    case 1: *out = {{x, z, y}}; return true;
    case 2: *out = {{z, y, x}}; return true;
    default: return false;
  }
}

bool In_Roi(const Voxel& v) {
  const std::uint16_t* lo = cuda_vars::Roi_Min();
  const std::uint16_t* hi = cuda_vars::Roi_Max();
  if (lo == nullptr || hi == nullptr) return true;
  for (int a = 0; a < 3; ++a) {
    if (v.v[a] < lo[a] || v.v[a] > hi[a]) return false;
  }
  return true;
}

// Index of the voxel in a copy of resolution `res`, or -1 outside.
std::int64_t Index(const Voxel& v, const std::uint16_t* res) {
  for (int a = 0; a < 3; ++a) {
    if (v.v[a] < 0 || v.v[a] >= res[a]) return -1;
  }
  return (std::int64_t{v.v[2]} * res[1] + v.v[1]) * res[0] + v.v[0];
}

// The resolution entries (0: labels, 3: grey levels) of buffer 80 of `node`
// when all three are non-zero.
const std::uint16_t* Resolution(Vorlan_2D* node, int first, const char* part) {
  auto* res = static_cast<const std::uint16_t*>(
      cuda_db::Data_Of(cuda_db::Buffer_Get(node, USER_CUDA_CAR_RES, part), 12));
  if (res == nullptr || res[first] == 0 || res[first + 1] == 0 || res[first + 2] == 0) return nullptr;
  return res + first;
}

// The host copies are brought up to date when the device changed them.
void Refresh(std::uint32_t bit) {
  std::uint32_t* flag = cuda_vars::Flag();
  const std::uint32_t now = flag != nullptr ? Shared_Load(flag) : 0;
  if ((now & bit) != 0) (void)Cuda_Car_2_Loc(static_cast<std::uint16_t>(now & 0xFFFFu));
}

// Stores a label in buffer 82 of `node` at the voxel. 1 stored.
int Store_Label(Vorlan_2D* node, const Voxel& v, std::uint8_t label, const char* part) {
  const std::uint16_t* res = Resolution(node, 0, part);
  if (res == nullptr) return 0;
  const std::int64_t index = Index(v, res);
  if (index < 0) return 0;
  auto* tags = static_cast<std::uint8_t*>(
      cuda_db::Data_Of(cuda_db::Buffer_Get(node, USER_CUDA_CAR_TAG, part), cuda_vars::Count(res)));
  if (tags == nullptr) return 0;
  tags[index] = label;
  return 1;
}

}  // namespace

Vorlan_2D_Volume::Vorlan_2D_Volume(Vorlan_2D* parent, std::uint8_t direction) {
  if (Flag_Trace >= 7) Error_Fct(hwnd, Level_Trace_6, gpu_volume_texts::In_Vorlan_2D_Volume_Vorlan_2D_Volume);
  Class_A = CLASS_2D_VOLUME;
  Title_Set("%s", TITLE_VOLUME);
  Parent_Set_Pt(parent);
  Direction = direction;
  Name_Set("%s", direction == 1 ? NAME_VOLUME_XZ : direction == 2 ? NAME_VOLUME_ZY : NAME_VOLUME_XY);
  if (Flag_Trace >= 7) Error_Fct(hwnd, Level_Trace_6, gpu_volume_texts::Out_Vorlan_2D_Volume_Vorlan_2D_Volume);
}

Vorlan_2D_Volume::~Vorlan_2D_Volume() {
  if (Flag_Trace >= 7) Error_Fct(hwnd, Level_Trace_6, gpu_volume_texts::In_Vorlan_2D_Volume_Destroy_Vorlan_2D_Volume);
  if (Class_Magic != MAGIC_2D) {
    Error_Fct(hwnd, Level_Warning, gpu_volume_texts::Invalid_Frame_Class_Structure_In, Dtor);
    Error_Fct(hwnd, Level_Warning, gpu_volume_texts::File_Line, __FILE__, __LINE__);
  } else if (Class_A != CLASS_2D_VOLUME) {
    Error_Fct(hwnd, Level_Warning, gpu_volume_texts::Invalid_Frame_Structure_In, Dtor);
    Error_Fct(hwnd, Level_Warning, gpu_volume_texts::File_Line, __FILE__, __LINE__);
  }
}

float Cuda_Volume_GLI_Get(Vorlan_2D* node, Kest_Image* record, Vector_4* point) {
  cuda_vars::Bind();
  Vorlan_2D* group = cuda_vars::Group();
  Vorlan_2D_Frame* frame = As_Frame(node);
  if (group == nullptr || frame == nullptr || point == nullptr) return 0.0f;
  Refresh(CUDA_FLAG_HOST_GLI);
  Voxel v;
  if (!Address(frame, *point, &v) || !In_Roi(v)) return 0.0f;
  const std::uint16_t* res = Resolution(group, 3, "Cuda_Volume_GLI_Get");
  float** sav = cuda_vars::Loc_Sav();
  // The save copy is the grey copy itself until the host writes that.
  const bool sav_is_grey = Cuda_Loc_Sav_Is_Grey();
  if (res == nullptr || sav == nullptr || (*sav == nullptr && !sav_is_grey)) return 0.0f;
  const std::uint64_t count = cuda_vars::Count(res);
  const auto* grey = static_cast<const float*>(
      cuda_db::Data_Of(cuda_db::Buffer_Get(group, USER_CUDA_CAR_GLI, "Cuda_Volume_GLI_Get"), count * 4));
  const std::int64_t index = Index(v, res);
  if (grey == nullptr || index < 0) return 0.0f;
  if (record != nullptr) return grey[index];
  // The save copy has the size of the GPU volume when it was made.
  cuda_vars::Volume car;
  if (!cuda_vars::Car(&car) || cuda_vars::Count(car.res) != count) return 0.0f;
  return *sav != nullptr ? (*sav)[index] : grey[index];
}

std::uint8_t Cuda_Volume_TAG_Get(Vorlan_2D* node, Kest_Image*, Vector_4* point) {
  cuda_vars::Bind();
  Vorlan_2D* group = cuda_vars::Group();
  Vorlan_2D_Frame* frame = As_Frame(node);
  if (group == nullptr || frame == nullptr || point == nullptr) return 0;
  Refresh(CUDA_FLAG_HOST_TAG);
  Voxel v;
  const std::uint16_t* res = Resolution(group, 0, "Cuda_Volume_TAG_Get");
  if (res == nullptr || !Address(frame, *point, &v)) return 0;
  const auto* tags = static_cast<const std::uint8_t*>(
      cuda_db::Data_Of(cuda_db::Buffer_Get(group, USER_CUDA_CAR_TAG, "Cuda_Volume_TAG_Get"), cuda_vars::Count(res)));
  const std::int64_t index = Index(v, res);
  return tags != nullptr && index >= 0 ? tags[index] : 0;
}

int Cuda_Volume_GLI_Set(Vorlan_2D* node, Kest_Image*, Vector_4* point, float value) {
  cuda_vars::Bind();
  Vorlan_2D* group = cuda_vars::Group();
  Vorlan_2D_Frame* frame = As_Frame(node);
  if (group == nullptr || frame == nullptr || point == nullptr) return 0;
  const std::uint16_t* res = Resolution(group, 3, "Cuda_Volume_GLI_Set");
  Voxel v;
  if (res == nullptr || !Address(frame, *point, &v)) return 0;
  auto* grey = static_cast<float*>(cuda_db::Data_Of(
      cuda_db::Buffer_Get(group, USER_CUDA_CAR_GLI, "Cuda_Volume_GLI_Set"), cuda_vars::Count(res) * 4));
  const std::int64_t index = Index(v, res);
  if (grey == nullptr || index < 0) return 0;
  // The save copy keeps the grey levels as downloaded.
  if (Cuda_Loc_Sav_Is_Grey()) (void)Cuda_Loc_Sav_Keep();
  grey[index] = value;
  return 1;
}

int Cuda_Volume_TAG_Set(Vorlan_2D* node, Kest_Image*, Vector_4* point, std::uint8_t label) {
  cuda_vars::Bind();
  Vorlan_2D* group = cuda_vars::Group();
  Vorlan_2D_Frame* frame = As_Frame(node);
  if (group == nullptr || frame == nullptr || point == nullptr) return 0;
  frame->TAG_Used[label] = 1;
  // The region of interest is tested on the voxel actually written, so the
  // third matrix goes first.
  Vector_4 p = *point;
  if (const Matrix_4x4* pre = frame->Matrix_Pre_Get()) {
    p.w = 1.0f;
    p = p.transform(*pre);
  }
  Voxel v;
  if (!Address(frame, p, &v) || !In_Roi(v)) return 0;
  if (Store_Label(group, v, label, "Cuda_Volume_TAG_Set") != 1) return 0;
  const std::uint32_t* flag = cuda_vars::Flag();
  if (flag != nullptr && (Shared_Load(flag) & CUDA_FLAG_SHARE_TAG) != 0 && group->Parent_Get_Pt() != nullptr) {
    // Checked against the parent's own label resolution.
    (void)Store_Label(group->Parent_Get_Pt(), v, label, "Cuda_Volume_TAG_Set");
  }
  return 1;
}

void Cuda_Volume_Frame_Setup(Vorlan_2D_Frame* frame) {
  if (frame == nullptr) return;
  frame->GLI_Get_Fct = Cuda_Volume_GLI_Get;
  frame->TAG_Get_Fct = Cuda_Volume_TAG_Get;
  frame->TAG_Set_Fct = Cuda_Volume_TAG_Set;
  frame->GLI_Set_Fct = Cuda_Volume_GLI_Set;
}

void Gpu_Volume_Attach() {
  Model_Gpu_Hooks hooks;
  hooks.frame_setup = Cuda_Volume_Frame_Setup;
  hooks.group_slot = cuda_vars::Group_Slot;
  hooks.group_followed = Cuda_Host_Owner_Follow;
  Model_Gpu_Attach(hooks);
  Undo_Appliers appliers;
  appliers.voxel_tag = Undo_Voxel_UndoRedo_TAG;
  appliers.voxel_gli = Undo_Voxel_UndoRedo_GLI;
  Undo_Appliers_Install(appliers);
}
