// The GPU module: finds the device the GPU code runs on, owns the `$CUDA_`
// variables through which the update pipeline, the GPU copies of the core,
// the GPU modes and tools and the write module share their state, publishes
// the surface face table on the device, and keeps the eight state colours
// (the "Cuda" script word and its state-script lines).
//
// The face table is uploaded by gpu/access/shell_face.cpp alone; this module only
// asks for it at Init (so a failing device shows at start-up, not in the
// middle of the first surface) and hands its address out as
// `$CUDA_SHELL_FACE`.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "core/model/change_words.h"
#include "core/model/class_ids.h"
#include "core/model/geometry_types.h"
#include "core/model/iterators.h"
#include "core/model/tree_2d.h"
#include "core/services/script_checks.h"
#include "gpu/access/access_hold.h"
#include "gpu/access/cuda_fatal.h"
#include "gpu/access/device_survey.h"
#include "gpu/access/shell_face.h"
#include "platform/os/os_export.h"
#include "plugin_api/names/system_gpu_names.h"
#include "plugins/common/module_entries.h"
#include "plugins/common/module_words.h"
#include "plugins/system/system_gpu/gpu_texts.h"
#include "support/utilcore/matrix4x4.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/pixel_memory.h"
#include "support/utilcore/util_hooks.h"

namespace {

// Type words are flag bits or-ed together: U16_Array, for instance, carries the array, unsigned
// and short bits. A row of kVars must pair its address with the word that fits the field, because
// the address itself goes out as an untyped pointer.
constexpr Var_Type U8 = Var_Unsigned | Var_Char;
constexpr Var_Type U16 = Var_Unsigned | Var_Short;
constexpr Var_Type U32 = Var_Unsigned | Var_Int;
constexpr Var_Type U16_Array = Var_Array | U16;
constexpr Var_Type Float_Array = Var_Array | Var_Float;
constexpr Var_Type Pointer_Array = Var_Array | Var_Pointer;
constexpr Var_Type Float_Pointer = Var_Pointer | Var_Float;
constexpr Var_Type U8_Pointer = Var_Pointer | U8;
constexpr Var_Type Short_Pointer = Var_Pointer | Var_Short;
constexpr Var_Type U16_Pointer = Var_Pointer | U16;
constexpr Var_Type U32_Pointer = Var_Pointer | U32;

// Used both for the allocation in Make_Arrays and for the count registered with $CUDA_DIR, so the
// two cannot drift apart.
constexpr int Dir_Slots = 10;
constexpr int Clip_Planes = 5;
constexpr int Mask_Slots = 8;

// The state colours: red in bits 0-7, green 8-15, blue 16-23.
struct Colour {
  const char* name;     // script name; its first three letters select it
  const char* comment;  // the state script's comment word
  // The value at program start. Script_Save compares against it and leaves out a colour that still
  // matches.
  std::uint32_t start;
  // The colour variables in kVars point straight at this field, so a write through such a variable
  // changes it without passing through Color_Line.
  std::uint32_t value;
};
// In the order the state script writes them.
Colour Colours[] = {
    {"preview", "Preview", 0xFFFF00, 0xFFFF00},     {"select", "Selection", 0x00FFFF, 0x00FFFF},
    {"project", "Projection", 0xFF00FF, 0xFF00FF},  {"delete", "Delete", 0x0000FF, 0x0000FF},
    {"fill", "Fill", 0x00FF00, 0x00FF00},           {"hole", "Hole", 0xFFFF00, 0xFFFF00},
    {"outside", "Outside", 0x7F7F7F, 0x7F7F7F},     {"optimize", "Optimize", 0xFFFFFF, 0xFFFFFF},
};
// Indexes into Colours, so the names must follow its rows: C_Hole is 5 and picks the sixth row. A
// row inserted or moved there without the same change here would register a variable on the wrong
// colour.
enum { C_Preview, C_Select, C_Project, C_Delete, C_Fill, C_Hole, C_Outside, C_Optimize };

// The storage behind the module's variables. kVars holds the addresses of these fields, so the one
// instance must stay where it is for as long as the variables are in use. The pointers that start
// as nullptr stay so until Init or an outside writer sets them.
struct Values {
  std::uint16_t fps = 0;
  std::uint32_t flag = 0;
  std::uint16_t count[4] = {};
  std::uint16_t display = 256;
  Vorlan_2D** dir = nullptr;  // ten slots, made at Init
  Vorlan_2D* group = nullptr;
  void* geom = nullptr;
  float view[3] = {};
  Matrix_4x4 transform;
  Point_3D* clip_dir = nullptr;  // five planes, made at Init
  float clip_size = 0.35f;
  std::uint16_t edit_mode = 1;
  Point_3D edit_dir;
  float edit_radius = 15.0f, edit_speed = 10.0f, edit_pressure = 0.5f;
  std::uint8_t edit_shape = 1;
  Region_3D refresh_car{SPACE_PATIENT};
  std::uint8_t select_mode = 1, preview_mode = 1, project_mode = 1;
  Point_3D project_dir{SPACE_PATIENT, 1.0f, 0.0f, 0.0f};
  // Exit releases this with Pixel_Free, so whatever is stored here has to come from the pixel
  // memory functions.
  float* loc_sav = nullptr;
  std::int16_t* org_data = nullptr;
  std::uint16_t* org_res = nullptr;  // three values, made at Init
  std::uint16_t car_res_v[3] = {}, wrk_res_v[3] = {};
  std::uint16_t roi_min_v[3] = {0, 0, 0}, roi_max_v[3] = {2048, 2048, 2048};
  // The variable for an array is the address of a pointer, not of the numbers, so fixed arrays
  // inside the struct need a pointer beside them. These pointers refer to the struct itself: a
  // copy of Values would still point into the original.
  std::uint16_t* car_res = car_res_v;
  std::uint16_t* wrk_res = wrk_res_v;
  std::uint16_t* roi_min = roi_min_v;
  std::uint16_t* roi_max = roi_max_v;
  float* car_inc = nullptr;  // three floats each, made at Init
  float* car_org = nullptr;
  float* wrk_inc = nullptr;
  float* wrk_org = nullptr;
  float* car_gli = nullptr;
  float* car_sav = nullptr;
  float* flt_gli = nullptr;
  float* wrk_gli = nullptr;
  std::uint8_t* car_tag = nullptr;
  std::uint8_t* wrk_tag = nullptr;
  float wrk_min = 0.0f, wrk_max = 255.0f;
  std::uint16_t* grd_amp = nullptr;
  std::int16_t* grd_dir = nullptr;
  std::uint16_t grd_min = 0, grd_max = 0;
  std::uint8_t roi_sampling = 1;
  std::int32_t node_nb = 0;
  float* node_pos = nullptr;
  std::int32_t poly_nb = 0;
  std::uint32_t* poly_ind = nullptr;
  std::uint8_t* poly_col = nullptr;
  std::uint32_t mask_node_nb_v[Mask_Slots] = {}, mask_poly_nb_v[Mask_Slots] = {};
  float* mask_node_pos_v[Mask_Slots] = {};
  std::uint32_t* mask_poly_ind_v[Mask_Slots] = {};
  std::uint32_t* mask_node_nb = mask_node_nb_v;
  std::uint32_t* mask_poly_nb = mask_poly_nb_v;
  float** mask_node_pos = mask_node_pos_v;
  std::uint32_t** mask_poly_ind = mask_poly_ind_v;
  std::uint32_t voxel_nb = 0;
  std::uint32_t* voxel_id = nullptr;
  std::uint32_t* voxel_col = nullptr;
  std::uint8_t* voxel_flag = nullptr;
  void* shell_vox = nullptr;
  // An address in device memory, set by Init and owned by the face table code, so it is not freed
  // through this field and host code must not read through it.
  std::uint16_t* shell_face = nullptr;
};
// Colours and this object hold the state of the module; both are defined above kVars because its
// rows take their addresses.
Values V;

// In registration order.
const module_words::Var_Entry kVars[] = {
    {var_names::CUDA_FPS, &V.fps, U16, 1},
    {var_names::CUDA_FLAG, &V.flag, U32, 1},
    {var_names::CUDA_COUNT, &V.count, U16, 1},
    {var_names::CUDA_DISPLAY, &V.display, U16, 1},
    {var_names::CUDA_DIR, &V.dir, Pointer_Array, Dir_Slots},
    {var_names::CUDA_GROUP, &V.group, Var_Pointer, 1},
    {var_names::CUDA_GEOM, &V.geom, Var_Pointer, 1},
    {var_names::CUDA_VIEW, &V.view, Var_Pointer, 1},
    {var_names::CUDA_TRANSFORM, &V.transform, Var_Pointer, 1},
    {var_names::CUDA_CLIP_DIR, &V.clip_dir, Var_Pointer, 1},
    {var_names::CUDA_CLIP_SIZE, &V.clip_size, Var_Float, 1},
    {var_names::CUDA_EDIT_MODE, &V.edit_mode, U16, 1},
    {var_names::CUDA_EDIT_DIR, &V.edit_dir, Var_Pointer, 1},
    {var_names::CUDA_EDIT_RADIUS, &V.edit_radius, Var_Float, 1},
    {var_names::CUDA_EDIT_SPEED, &V.edit_speed, Var_Float, 1},
    {var_names::CUDA_EDIT_PRESSURE, &V.edit_pressure, Var_Float, 1},
    {var_names::CUDA_EDIT_SHAPE, &V.edit_shape, U8, 1},
    {var_names::CUDA_REFRESH_CAR, &V.refresh_car, Var_Pointer, 1},
    {var_names::CUDA_SELECT_COLOR, &Colours[C_Select].value, U32, 1},
    {var_names::CUDA_SELECT_MODE, &V.select_mode, U8, 1},
    {var_names::CUDA_PREVIEW_COLOR, &Colours[C_Preview].value, U32, 1},
    {var_names::CUDA_PREVIEW_MODE, &V.preview_mode, U8, 1},
    {var_names::CUDA_PROJECT_COLOR, &Colours[C_Project].value, U32, 1},
    {var_names::CUDA_PROJECT_MODE, &V.project_mode, U8, 1},
    {var_names::CUDA_PROJECT_DIR, &V.project_dir, Var_Pointer, 1},
    {var_names::CUDA_DELETE_COLOR, &Colours[C_Delete].value, U32, 1},
    {var_names::CUDA_FILL_COLOR, &Colours[C_Fill].value, U32, 1},
    {var_names::CUDA_HOLE_COLOR, &Colours[C_Hole].value, U32, 1},
    {var_names::CUDA_OUTSIDE_COLOR, &Colours[C_Outside].value, U32, 1},
    {var_names::CUDA_OPTIMIZE_COLOR, &Colours[C_Optimize].value, U32, 1},
    {var_names::CUDA_LOC_SAV, &V.loc_sav, Float_Pointer, 1},
    {var_names::CUDA_ORG_DATA, &V.org_data, Short_Pointer, 1},
    {var_names::CUDA_ORG_RES, &V.org_res, U16_Pointer, 1},
    {var_names::CUDA_CAR_RES, &V.car_res, U16_Array, 3},
    {var_names::CUDA_CAR_GLI, &V.car_gli, Float_Pointer, 1},
    {var_names::CUDA_CAR_TAG, &V.car_tag, U8_Pointer, 1},
    {var_names::CUDA_CAR_SAV, &V.car_sav, Float_Pointer, 1},
    {var_names::CUDA_CAR_INC, &V.car_inc, Float_Array, 1},
    {var_names::CUDA_CAR_ORG, &V.car_org, Float_Array, 1},
    {var_names::CUDA_FLT_GLI, &V.flt_gli, Float_Pointer, 1},
    {var_names::CUDA_WRK_RES, &V.wrk_res, U16_Array, 3},
    {var_names::CUDA_WRK_GLI, &V.wrk_gli, Float_Pointer, 1},
    {var_names::CUDA_WRK_TAG, &V.wrk_tag, U8_Pointer, 1},
    {var_names::CUDA_WRK_INC, &V.wrk_inc, Float_Array, 1},
    {var_names::CUDA_WRK_ORG, &V.wrk_org, Float_Array, 1},
    {var_names::CUDA_WRK_MIN, &V.wrk_min, Var_Float, 1},
    {var_names::CUDA_WRK_MAX, &V.wrk_max, Var_Float, 1},
    {var_names::CUDA_GRD_AMP, &V.grd_amp, U16_Pointer, 1},
    {var_names::CUDA_GRD_DIR, &V.grd_dir, Short_Pointer, 1},
    {var_names::CUDA_GRD_MIN, &V.grd_min, U16, 1},
    {var_names::CUDA_GRD_MAX, &V.grd_max, U16, 1},
    {var_names::CUDA_ROI_MIN, &V.roi_min, U16_Array, 1},
    {var_names::CUDA_ROI_MAX, &V.roi_max, U16_Array, 1},
    {var_names::CUDA_ROI_SAMPLING, &V.roi_sampling, U8, 1},
    {var_names::CUDA_NODE_NB, &V.node_nb, Var_Int, 1},
    {var_names::CUDA_NODE_POS, &V.node_pos, Float_Pointer, 1},
    {var_names::CUDA_POLY_NB, &V.poly_nb, Var_Int, 1},
    {var_names::CUDA_POLY_IND, &V.poly_ind, U32_Pointer, 1},
    {var_names::CUDA_POLY_COL, &V.poly_col, U8_Pointer, 1},
    {var_names::CUDA_MASK_NODE_NB, &V.mask_node_nb, Var_Pointer, 1},
    {var_names::CUDA_MASK_NODE_POS, &V.mask_node_pos, Var_Pointer, 1},
    {var_names::CUDA_MASK_POLY_NB, &V.mask_poly_nb, Var_Pointer, 1},
    {var_names::CUDA_MASK_POLY_IND, &V.mask_poly_ind, Var_Pointer, 1},
    {var_names::CUDA_VOXEL_NB, &V.voxel_nb, U32, 1},
    {var_names::CUDA_VOXEL_ID, &V.voxel_id, U32_Pointer, 1},
    {var_names::CUDA_VOXEL_COL, &V.voxel_col, U32_Pointer, 1},
    {var_names::CUDA_VOXEL_FLAG, &V.voxel_flag, U8_Pointer, 1},
    {var_names::CUDA_SHELL_VOX, &V.shell_vox, Var_Pointer, 1},
    {var_names::CUDA_SHELL_FACE, &V.shell_face, U16_Pointer, 1},
};
constexpr int kVar_Nb = sizeof kVars / sizeof kVars[0];
// A row added to or removed from kVars stops the build until this number is changed too.
static_assert(kVar_Nb == 69, "the GPU module registers 69 variables");
// One slot for each row of kVars, lent to module_words::Register for the name list. It is static,
// so the list can outlive the call.
char* Var_Names[kVar_Nb];

// The arrays made at Init, with their start values.
bool Make_Arrays() {
  // With nothrow a failed allocation gives nullptr instead of an exception, and the empty
  // parentheses zero the pointers and numbers. All seven are tried before the check below, so
  // after a failure some may exist; Init then calls Free_Arrays to release them.
  V.dir = new (std::nothrow) Vorlan_2D*[Dir_Slots]();
  V.clip_dir = new (std::nothrow) Point_3D[Clip_Planes]();
  V.org_res = new (std::nothrow) std::uint16_t[3]();
  V.car_inc = new (std::nothrow) float[3]();
  V.car_org = new (std::nothrow) float[3]();
  V.wrk_inc = new (std::nothrow) float[3]();
  V.wrk_org = new (std::nothrow) float[3]();
  return V.dir != nullptr && V.clip_dir != nullptr && V.org_res != nullptr && V.car_inc != nullptr &&
         V.car_org != nullptr && V.wrk_inc != nullptr && V.wrk_org != nullptr;
}

// Works on a half-made set as well, since delete[] on nullptr does nothing. Because the pointers
// are cleared, a second call, such as Exit after a failed Init, frees nothing twice.
void Free_Arrays() {
  delete[] V.dir;
  delete[] V.clip_dir;
  delete[] V.org_res;
  // Loops over the addresses of the fields, not their values, so that clearing *p clears the field
  // in V.
  for (float** p : {&V.car_inc, &V.car_org, &V.wrk_inc, &V.wrk_org}) {
    delete[] *p;
    *p = nullptr;
  }
  V.dir = nullptr;
  V.clip_dir = nullptr;
  V.org_res = nullptr;
}

// A whole decimal argument (a colour component keeps its low 8 bits).
bool Read_Int(const char* text, long* out) {
  if (text == nullptr || *text == '\0') return false;
  char* end = nullptr;
  // strtol sets errno on overflow but does not reset it on success, so an older ERANGE would
  // otherwise reject a good number.
  errno = 0;
  const long v = std::strtol(text, &end, 10);
  // The whole text must be used up: "12a" stops at the a and is refused, as is a number too large
  // for long. In these cases the caller's value is left untouched.
  if (end == text || *end != '\0' || errno == ERANGE) return false;
  *out = v;
  return true;
}

// Expects args as the word color, a colour name, then red, green and blue. Returns 1 on errors
// too, so a bad line counts as handled and is only reported.
int Color_Line(int nb_arg, char** args) {
  if (!Script_Arg_Check(gpu_texts::Usage_Color, nb_arg, 5)) return 1;
  long rgb[3] = {};
  // All three components are read before a colour is touched, so an error in the last one cannot
  // leave a colour half changed.
  for (int k = 0; k < 3; ++k) {
    if (!Read_Int(args[2 + k], &rgb[k])) {
      // Argument numbers in messages count from 1 with the sub-word as the first, so args[2 + k]
      // is number 3 + k: a bad red is reported as 3.
      Script_Arg_Error(3 + k, "%s", "decimal number");
      return 1;
    }
  }
  for (Colour& c : Colours) {
    // Three letters are needed because preview and project share their first two. A name that
    // matches no row changes nothing and gives no message.
    if (!module_words::Sub_Is(args[1], c.name, 3)) continue;
    // 255 128 0 is packed as 0x0080FF. The mask wraps values outside 0 to 255 rather than clamping
    // them: 256 becomes 0 and -1 becomes 255.
    c.value = static_cast<std::uint32_t>(rgb[0] & 0xFF) | static_cast<std::uint32_t>(rgb[1] & 0xFF) << 8 |
              static_cast<std::uint32_t>(rgb[2] & 0xFF) << 16;
    break;
  }
  return 1;
}

// The number of distinct parents of the frames, counting each change of
// parent along the tree order.
std::uint16_t Frame_Parents() {
  const std::uint16_t slot = Iterator_Init(gpu_texts::Iterator_Label, nullptr);
  if (slot == 0) return 0;
  std::uint16_t n = 0;
  const Vorlan_2D* last = nullptr;
  while (Vorlan_2D* frame = Iterator_Class_2D(slot, CLASS_2D_FRAME, nullptr, 0)) {
    // Counts runs of equal parents: frames under P, P, Q, Q give 2. This equals the number of
    // parents only while frames of one parent follow each other. The test on n makes the first
    // frame count even when its parent is nullptr, which is also the start value of last.
    if (frame->Parent_Get_Pt() != last || n == 0) ++n;
    last = frame->Parent_Get_Pt();
  }
  // The loop has no early exit, so each slot obtained above is handed back here.
  Iterator_End(slot);
  return n;
}

}  // namespace

VORLAN_MODULE_TEXT_ENTRIES(gpu_texts)
VORLAN_PLUGIN_ENTRY const char* Script_Register() { return gpu_texts::Word; }

// Settles the device first, then makes the host arrays, and asks for the face table last. Returns
// 0 only when an array could not be allocated.
VORLAN_PLUGIN_ENTRY int Init() {
  Error_Fct(hwnd, Level_Trace, gpu_texts::Trace_Init);
  Gpu_Device_Choice choice;
  // A negative survey is split by count_error: a failed device count is reported with its CUDA
  // error code, while other refusals are explained by Gpu_Device_Refuse from the choice.
  if (Gpu_Device_Survey(Gpu_Device_Query{}, &choice) < 0) {
    if (choice.count_error != cudaSuccess)
      Cuda_Fatal_Error(choice.count_error, "cudaGetDeviceCount[]", __FILE__, __LINE__);
    Gpu_Device_Refuse(choice);
  }
  Cuda_Thread_Block = 64;
  if (!Make_Arrays()) {
    Free_Arrays();
    Error_Fct(hwnd, Level_Error, gpu_texts::Memory_Error, __LINE__, gpu_texts::Source_Name);
    return 0;
  }
  // Takes the fatal path itself when the device refuses the table.
  Access_Cuda_Hold gpu_hold(gpu_texts::Trace_Init);
  // gpu_hold lives until Init returns, so it covers this call. The cast is needed because the
  // shared field is a plain pointer; it gives no right to change the table.
  V.shell_face = const_cast<std::uint16_t*>(Shell_Face_Device());
  return 1;
}

// Undoes Init and leaves the released pointers at nullptr, so that a later Init starts afresh. The
// arrays are ordinary host memory and go before the hold is taken; the hold then covers the pixel
// memory and the device table until the return.
VORLAN_PLUGIN_ENTRY int Exit() {
  Error_Fct(hwnd, Level_Trace, gpu_texts::Trace_Exit);
  Free_Arrays();
  Access_Cuda_Hold gpu_hold(gpu_texts::Trace_Exit);
  // The host save copy outlives every group; once the modules go, nothing
  // reaches it any more, and each start-up of the modules would lose one
  // whole float volume of pixel memory.
  Pixel_Free(V.loc_sav);
  V.loc_sav = nullptr;
  // Cleared before the table is freed, so $CUDA_SHELL_FACE does not go on naming device memory
  // that has been released.
  V.shell_face = nullptr;
  Shell_Face_Device_Free();
  return 1;
}

VORLAN_PLUGIN_ENTRY int Script_Parse(int nb_arg, char** args) {
  Error_Fct(hwnd, Level_Trace_3, gpu_texts::Trace_Parse, nb_arg);
  if (module_words::Is_Help(nb_arg, args)) {
    module_words::Help(gpu_texts::Help);
    return 0;
  }
  // Only this sub-word is known here; other words fall through to the 0 below, while Color_Line
  // returns 1 even for a line it rejects.
  if (module_words::Sub_Is(args[0], "color", 3)) return Color_Line(nb_arg, args);
  return 0;
}

// Only the colours that differ from their start values.
VORLAN_PLUGIN_ENTRY int Script_Save(FILE* file) {
  // The answer depends on both the colours and the file: -1 when there is nothing to save, 1
  // without writing when file is nullptr, so a caller can ask first, and otherwise the result of
  // the writing.
  bool any = false;
  for (const Colour& c : Colours) any = any || c.value != c.start;
  if (!any) return -1;
  if (file == nullptr) return 1;
  for (const Colour& c : Colours) {
    if (c.value == c.start) continue;
    std::fprintf(file, gpu_texts::Save_Comment, c.comment);
    std::fprintf(file, gpu_texts::Save_Form, c.name);
    // Unpacks the components in the order in which Color_Line packs them: 0x0080FF is written as
    // 255, 128, 0.
    std::fprintf(file, gpu_texts::Save_Line, c.name, static_cast<int>(c.value & 0xFF),
                 static_cast<int>(c.value >> 8 & 0xFF), static_cast<int>(c.value >> 16 & 0xFF));
  }
  // The stream's error flag stays set once a write fails, so one check at the end stands for all
  // the prints above. Text still in the buffer has not been tested yet.
  return std::ferror(file) != 0 ? 0 : 1;
}

VORLAN_PLUGIN_ENTRY std::uint64_t Update_Register() { return UPDATE_FILES; }

VORLAN_PLUGIN_ENTRY int Update_A(std::uint64_t word) {
  // Compares with the full mask because UPDATE_FILES_2D may hold several bits, and sharing just
  // one of them must not start a walk over the frames. Only entry 2 of the counts is written in
  // this module.
  if ((word & UPDATE_FILES_2D) == UPDATE_FILES_2D) V.count[2] = Frame_Parents();
  return 1;
}

VORLAN_PLUGIN_ENTRY int Variable_Register(char*** names) {
  return module_words::Register(kVars, kVar_Nb, Var_Names, names);
}

VORLAN_PLUGIN_ENTRY void* Variable_Get(const char* name, int* count, Var_Type* type, Var_Callback* callback) {
  // The level is tested first to spare the call on each lookup when tracing is low. A null name is
  // replaced by an empty text, since %s must not be given a null pointer.
  if (Flag_Trace > 7) Error_Fct(hwnd, Level_Trace_7, gpu_texts::Trace_Var_Get, name != nullptr ? name : "");
  return module_words::Get(kVars, kVar_Nb, name, count, type, callback);
}
