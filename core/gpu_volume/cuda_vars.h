// The `$CUDA_` module variables, bound in this one place: the GPU volumes
// and their descriptors, the flag word, the refresh box, the surface and
// voxel lists, the editing settings and the state colours (storage owned by
// the GPU module, the cleanup lists by the cleanup mode). Stages, modes,
// tools and the GPU copies read them through the typed handles below, never
// by name: a reader cannot take a variable as another type than the one its
// row states. The script-visible names and storage are the owners' own.
//
// Array variables hold a pointer to their values; device arrays are
// variables that hold the device pointer.
#pragma once

#include <cstdint>

#include "core/model/geometry_types.h"
#include "core/model/model_variables.h"

class Access_Cuda_Hold;
class Matrix_4x4;
class Vorlan_2D;
class Vorlan_3D_Geom;
struct Vox_Info;

// Every variable: X(handle, name in var_names, storage type).
#define VORLAN_CUDA_VARIABLES(X)                                                               \
  X(flag, CUDA_FLAG, std::uint32_t)                 /* the pipeline's flag word */              \
  X(fps, CUDA_FPS, std::uint16_t)                                                              \
  X(count, CUDA_COUNT, std::uint16_t)               /* four values */                          \
  X(display, CUDA_DISPLAY, std::uint16_t)                                                      \
  X(dir, CUDA_DIR, Vorlan_2D**)                     /* ten slots */                            \
  X(group, CUDA_GROUP, Vorlan_2D*)                  /* the group on the device */              \
  X(geom, CUDA_GEOM, Vorlan_3D_Geom*)                                                          \
  X(view, CUDA_VIEW, float)                         /* three values */                         \
  X(transform, CUDA_TRANSFORM, Matrix_4x4)                                                     \
  X(clip_dir, CUDA_CLIP_DIR, Point_3D*)             /* five planes */                          \
  X(clip_size, CUDA_CLIP_SIZE, float)                                                          \
  X(edit_mode, CUDA_EDIT_MODE, std::uint16_t)                                                  \
  X(edit_dir, CUDA_EDIT_DIR, Point_3D)                                                         \
  X(edit_radius, CUDA_EDIT_RADIUS, float)                                                      \
  X(edit_speed, CUDA_EDIT_SPEED, float)                                                        \
  X(edit_pressure, CUDA_EDIT_PRESSURE, float)                                                  \
  X(edit_shape, CUDA_EDIT_SHAPE, std::uint8_t)                                                 \
  X(refresh_car, CUDA_REFRESH_CAR, Region_3D)       /* the box the editing modes changed */    \
  X(select_color, CUDA_SELECT_COLOR, std::uint32_t)                                            \
  X(select_mode, CUDA_SELECT_MODE, std::uint8_t)                                               \
  X(preview_color, CUDA_PREVIEW_COLOR, std::uint32_t)                                          \
  X(preview_mode, CUDA_PREVIEW_MODE, std::uint8_t)                                             \
  X(project_color, CUDA_PROJECT_COLOR, std::uint32_t)                                          \
  X(project_mode, CUDA_PROJECT_MODE, std::uint8_t)                                             \
  X(project_dir, CUDA_PROJECT_DIR, Point_3D)                                                   \
  X(delete_color, CUDA_DELETE_COLOR, std::uint32_t)                                            \
  X(fill_color, CUDA_FILL_COLOR, std::uint32_t)                                                \
  X(hole_color, CUDA_HOLE_COLOR, std::uint32_t)                                                \
  X(outside_color, CUDA_OUTSIDE_COLOR, std::uint32_t)                                          \
  X(optimize_color, CUDA_OPTIMIZE_COLOR, std::uint32_t)                                        \
  X(loc_sav, CUDA_LOC_SAV, float*)                  /* reallocated: read it at each use */     \
  X(org_data, CUDA_ORG_DATA, std::int16_t*)                                                    \
  X(org_res, CUDA_ORG_RES, std::uint16_t*)                                                     \
  X(car_res, CUDA_CAR_RES, std::uint16_t*)          /* the GPU volume: three values */         \
  X(car_org, CUDA_CAR_ORG, float*)                                                             \
  X(car_inc, CUDA_CAR_INC, float*)                                                             \
  X(car_gli, CUDA_CAR_GLI, float*)                  /* device */                               \
  X(car_tag, CUDA_CAR_TAG, std::uint8_t*)           /* device */                               \
  X(car_sav, CUDA_CAR_SAV, float*)                  /* device */                               \
  X(flt_gli, CUDA_FLT_GLI, float*)                  /* device */                               \
  X(wrk_res, CUDA_WRK_RES, std::uint16_t*)          /* the work volume: three values */        \
  X(wrk_org, CUDA_WRK_ORG, float*)                                                             \
  X(wrk_inc, CUDA_WRK_INC, float*)                                                             \
  X(wrk_gli, CUDA_WRK_GLI, float*)                  /* device */                               \
  X(wrk_tag, CUDA_WRK_TAG, std::uint8_t*)           /* device */                               \
  X(wrk_min, CUDA_WRK_MIN, float)                                                              \
  X(wrk_max, CUDA_WRK_MAX, float)                                                              \
  X(grd_amp, CUDA_GRD_AMP, std::uint16_t*)          /* device */                               \
  X(grd_dir, CUDA_GRD_DIR, std::int16_t*)           /* device */                               \
  X(grd_min, CUDA_GRD_MIN, std::uint16_t)                                                      \
  X(grd_max, CUDA_GRD_MAX, std::uint16_t)                                                      \
  X(roi_min, CUDA_ROI_MIN, std::uint16_t*)          /* three values */                         \
  X(roi_max, CUDA_ROI_MAX, std::uint16_t*)          /* three values */                         \
  X(roi_sampling, CUDA_ROI_SAMPLING, std::uint8_t)                                             \
  X(node_nb, CUDA_NODE_NB, std::uint32_t)           /* script-visible as int, never negative */ \
  X(node_pos, CUDA_NODE_POS, float*)                /* device */                               \
  X(poly_nb, CUDA_POLY_NB, std::uint32_t)           /* script-visible as int, never negative */ \
  X(poly_ind, CUDA_POLY_IND, std::uint32_t*)        /* device */                               \
  X(poly_col, CUDA_POLY_COL, std::uint8_t*)         /* device */                               \
  X(mask_node_nb, CUDA_MASK_NODE_NB, std::uint32_t*) /* eight slots */                         \
  X(mask_node_pos, CUDA_MASK_NODE_POS, float**)                                                \
  X(mask_poly_nb, CUDA_MASK_POLY_NB, std::uint32_t*)                                           \
  X(mask_poly_ind, CUDA_MASK_POLY_IND, std::uint32_t**)                                        \
  X(voxel_nb, CUDA_VOXEL_NB, std::uint32_t)                                                    \
  X(voxel_id, CUDA_VOXEL_ID, std::uint32_t*)        /* device */                               \
  X(voxel_col, CUDA_VOXEL_COL, std::uint32_t*)      /* device */                               \
  X(voxel_flag, CUDA_VOXEL_FLAG, std::uint8_t*)     /* device */                               \
  X(shell_vox, CUDA_SHELL_VOX, Vox_Info*)           /* device */                               \
  X(shell_face, CUDA_SHELL_FACE, std::uint16_t*)                                               \
  X(cleanup_sel_list, CUDA_CLEANUP_SEL_LIST, std::uint32_t*)                                   \
  X(cleanup_sel_mode, CUDA_CLEANUP_SEL_MODE, std::uint8_t)                                     \
  X(cleanup_sel_nb, CUDA_CLEANUP_SEL_NB, std::uint32_t)                                        \
  X(cleanup_srf_nb, CUDA_CLEANUP_SRF_NB, std::uint32_t)                                        \
  X(cleanup_srf_poly, CUDA_CLEANUP_SRF_POLY, std::uint32_t*)                                   \
  X(cleanup_srf_work, CUDA_CLEANUP_SRF_WORK, std::uint32_t*)

namespace cuda_vars {

// One variable of the table, of the type its row states.
template <typename T>
using Var = Typed_Variable<T>;

#define VORLAN_CUDA_VARIABLE_HANDLE(handle, name, type) extern Var<type> handle;
VORLAN_CUDA_VARIABLES(VORLAN_CUDA_VARIABLE_HANDLE)
#undef VORLAN_CUDA_VARIABLE_HANDLE

// One volume's variables (the GPU volume or the work volume).
struct Volume {
  std::uint16_t* res;  // three values
  float* org;          // three values
  float* inc;          // three values
  float** gli;         // holds the device pointer
  std::uint8_t** tag;  // holds the device pointer

  // The device buffers the slots hold now, NULL when unbound or unset.
  float* Gli() const { return gli != nullptr ? *gli : nullptr; }
  std::uint8_t* Tag() const { return tag != nullptr ? *tag : nullptr; }
};

// [any thread] Looks up what is still missing; true when all sixteen
// variables the GPU copies need are bound.
bool Bind();

// Each NULL until bound. Arrays answer the three values themselves.
std::uint32_t* Flag();
Vorlan_2D** Group_Slot();
Vorlan_2D* Group();  // NULL: no group or not bound
bool Car(Volume* out);
bool Wrk(Volume* out);
float** Car_Sav();
std::uint16_t* Roi_Min();
std::uint16_t* Roi_Max();
std::uint8_t* Roi_Sampling();
// Looked up at every call: the save copy is reallocated.
float** Loc_Sav();
// The box of GPU voxels the editing modes changed (`$CUDA_REFRESH_CAR`),
// read by the stages that work in partial mode.
Region_3D* Refresh_Car();
// The grey-level range of the work volume (`$CUDA_WRK_MIN`, `$CUDA_WRK_MAX`).
float* Wrk_Min();
float* Wrk_Max();
// The sculpt brush's settings (`$CUDA_EDIT_RADIUS`, `_PRESSURE`, `_SPEED`).
float* Edit_Radius();
float* Edit_Pressure();
float* Edit_Speed();

// The sculpt brush's settings read at one moment: the brush mode
// (`$CUDA_EDIT_MODE`, the stroke's kind bits 0x300 left out), shape, speed,
// pressure and the two directions a mode may brush along. A headset frame
// keeps them with each place of a stroke it reads, so that an edit worker
// that reaches the place frames later brushes it as it was read, whatever
// was switched meanwhile. An unbound word reads as 0; a direction not
// bound is left out (`has_*` false).
struct Edit_Brush {
  std::uint16_t mode = 0;
  std::uint8_t shape = 0;
  float speed = 0.0f;
  float pressure = 0.0f;
  Point_3D edit_dir{SPACE_NONE, 0.0f, 0.0f, 0.0f};     // `$CUDA_EDIT_DIR`: the smart grey modes
  Point_3D project_dir{SPACE_NONE, 0.0f, 0.0f, 0.0f};  // `$CUDA_PROJECT_DIR`: the projection mode
  bool has_edit_dir = false;
  bool has_project_dir = false;

  // The low byte: 1 remove, 2 fill, 4 grey down, 8 grey up, 16 project.
  std::uint8_t Mode() const { return std::uint8_t(mode & 0xFF); }
};
// The stroke's kind bits of `$CUDA_EDIT_MODE` (paint, restore), which are
// the pipeline's and no setting of the brush.
inline constexpr std::uint16_t Edit_Mode_Stroke_Bits = 0x0300;
// [the thread that writes the settings: the GUI thread] The settings now.
Edit_Brush Edit_Brush_Now();

// The GPU volumes as a step sees them while it holds the GPU lock: both
// volumes' descriptors and device buffers, the filtered grey levels, the
// flag word and the refresh box, read once. Only a hold can make one, so
// the device pointers are not read by a thread that could see them freed
// halfway. Taken again after the hold was given up (Release, Pause): the
// buffers may have been replaced meanwhile.
struct Volumes {
  Volume car{};
  Volume wrk{};
  bool car_bound = false;  // every car field bound
  bool wrk_bound = false;  // every wrk field bound
  float* flt_gli = nullptr;
  std::uint32_t* flag = nullptr;
  Region_3D* refresh_car = nullptr;
};
// [holding the GPU lock]
Volumes Read(const Access_Cuda_Hold& hold);

// Voxel count of three resolutions, 64 bits.
inline std::uint64_t Count(const std::uint16_t* res) {
  return res == nullptr ? 0 : std::uint64_t{res[0]} * res[1] * res[2];
}

}  // namespace cuda_vars
