// The voxel list stage: a rejection flag byte and an opacity byte for every
// work voxel, the criteria recomputed only on request, and the list of the
// voxels no criterion rejects, in the order of the view, handed to the
// colour or light map stage.
#include "gpu/dispatch/update_volume.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/gpu_volume/cuda_vars.h"
#include "core/model/geometry_types.h"
#include "core/model/model_variables.h"
#include "core/model/shared_word.h"
#include "gpu/access/access_hold.h"
#include "gpu/access/chunked_launch.h"
#include "gpu/access/cuda_fatal.h"
#include "gpu/dispatch/kernels/volume_launch.h"
#include "gpu/access/scan.h"
#include "gpu/dispatch/update_box.h"
#include "gpu/dispatch/update_dispatch.h"
#include "gpu/dispatch/update_stages.h"
#include "plugin_api/names/mode_threshold_names.h"
#include "plugin_api/names/system_gpu_names.h"
#include "plugin_api/names/vr_volume_names.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/strings.h"
#include "support/utilcore/util_hooks.h"

namespace {

// Turns the work volume into the list of voxels to draw. A run binds its inputs from shared
// variables, refreshes only the rejection bits requested in the reject byte, recomputes the
// opacities, then counts, scans and stores the voxels that remain. The flag and opacity arrays
// stay allocated between runs, so criteria nobody asked for keep their earlier result. The list
// buffers belong to this module but are published through shared pointers, which the colour or
// light map stage reads when it is called at the end. The GPU hold is released around that call,
// and flag bits tell other code that the list is changing.
constexpr const char* kName = "Cuda_Update_Volume";
// The threshold mode's default, used while that mode is not loaded.
constexpr float kDefaultThreshold = 45.0f;

Model_Variable v_reject(var_names::VOXEL_REJECT);
Model_Variable v_clip_flag(var_names::VOXEL_CLIP_FLAG);
Model_Variable v_clip_val(var_names::VOXEL_CLIP_VAL);
Model_Variable v_gli_flag(var_names::VOXEL_GLI_FLAG);
Model_Variable v_gli_val(var_names::VOXEL_GLI_VAL);
Model_Variable v_grd_flag(var_names::VOXEL_GRD_FLAG);
Model_Variable v_grd_val(var_names::VOXEL_GRD_VAL);
Model_Variable v_bck_flag(var_names::VOXEL_BCK_FLAG);
Model_Variable v_bck_val(var_names::VOXEL_BCK_VAL);
Model_Variable v_view_gli(var_names::VOXEL_VIEW_GLI);
Model_Variable v_view_grd(var_names::VOXEL_VIEW_GRD);
Model_Variable v_slope(var_names::VOXEL_SLOPE);
Model_Variable v_opacity(var_names::VOXEL_OPACITY);
Model_Variable v_threshold(var_names::THRESHOLD_VALUE);

// Module buffers and state.
std::uint8_t* Volume_Wrk_Flag = nullptr;
std::uint8_t* Volume_Wrk_Int = nullptr;
std::uint32_t* Cuda_Voxel_Id = nullptr;
std::uint32_t* Cuda_Voxel_Col = nullptr;
std::uint8_t* Cuda_Voxel_Flag = nullptr;
// Voxel count the two work arrays were allocated for; 0 makes the next run allocate them again.
std::uint32_t work_count = 0;
// Outlives the run because the colour stage reads it later through Cuda_Volume_Cut_Grey.
std::uint8_t Volume_Cut_Grey = 0;

// Chunk exponents: the resets share one, the clip and label rejections share one.
signed char exponent_reset = 18;
signed char exponent_clip = 18;
signed char exponent_gli = 18;
signed char exponent_grd = 18;
signed char exponent_cull = 18;
signed char exponent_opacity = 18;
signed char exponent_count = 18;
signed char exponent_store = 18;

// The variables of one run; a NULL member is an absent variable.
struct Inputs {
  // Most members only feed the run, but flag, reject, voxel_nb and the voxel_id, voxel_col and
  // voxel_flag slots are written back, so they point at the shared variables themselves.
  std::uint32_t* flag;
  const float* view;
  const std::uint16_t* res;
  const float* gli;
  const std::uint8_t* tag;
  const float* wrk_min;
  const float* wrk_max;
  const std::uint16_t* amp;
  const std::int16_t* dir;
  const std::uint16_t* grd_min;
  const std::uint16_t* grd_max;
  std::uint32_t* voxel_nb;
  std::uint32_t** voxel_id;
  std::uint32_t** voxel_col;
  std::uint8_t** voxel_flag;
  Point_3D* clip_dir;
  std::uint8_t* reject;
  std::uint8_t clip_flag, gli_flag, grd_flag, bck_flag, view_gli, view_grd;
  float gli_val, grd_val, bck_val, slope, opacity, threshold;
  std::uint8_t* const* planes;  // five plane records
};

// Leaves *out untouched when the variable is absent, so the caller decides between failing and a
// default.
template <typename T>
bool Read(Model_Variable& v, T* out) {
  const T* p = v.As<T>();
  if (p == nullptr) return false;
  *out = *p;
  return true;
}

// False while the VR volume mode (the $VOXEL_ variables) or a variable of
// the GPU module is missing.
bool Bind(const Access_Cuda_Hold& gpu_hold, Inputs* in) {
  const cuda_vars::Volumes vol = cuda_vars::Read(gpu_hold);
  in->flag = vol.flag;
  in->view = cuda_vars::view.Get();
  in->res = vol.wrk.res;
  in->gli = vol.wrk.Gli();
  in->tag = vol.wrk.Tag();
  in->wrk_min = cuda_vars::wrk_min.Get();
  in->wrk_max = cuda_vars::wrk_max.Get();
  // Value() yields the device array itself, so a gradient that has not been computed also makes
  // Bind fail, even though its variable exists.
  in->amp = cuda_vars::grd_amp.Value();
  in->dir = cuda_vars::grd_dir.Value();
  in->grd_min = cuda_vars::grd_min.Get();
  in->grd_max = cuda_vars::grd_max.Get();
  in->voxel_nb = cuda_vars::voxel_nb.Get();
  in->voxel_id = cuda_vars::voxel_id.Get();
  in->voxel_col = cuda_vars::voxel_col.Get();
  in->voxel_flag = cuda_vars::voxel_flag.Get();
  // clip_dir and planes are left out of the final test: Clip_Direction skips a missing table, and
  // clipping is switched off without planes.
  in->clip_dir = cuda_vars::clip_dir.Value();
  in->reject = v_reject.As<std::uint8_t>();
  in->planes = Stage_Array<std::uint8_t*>(v_clip_val);
  // The chain stops at the first absent variable and leaves the later members at their zero start
  // values, so the contents of Inputs count only when Bind returns true.
  const bool modes = Read(v_clip_flag, &in->clip_flag) && Read(v_gli_flag, &in->gli_flag) &&
                     Read(v_gli_val, &in->gli_val) && Read(v_grd_flag, &in->grd_flag) &&
                     Read(v_grd_val, &in->grd_val) && Read(v_bck_flag, &in->bck_flag) &&
                     Read(v_bck_val, &in->bck_val) && Read(v_view_gli, &in->view_gli) &&
                     Read(v_view_grd, &in->view_grd) && Read(v_slope, &in->slope) &&
                     Read(v_opacity, &in->opacity) && in->reject != nullptr;
  if (!Read(v_threshold, &in->threshold)) in->threshold = kDefaultThreshold;
  return modes && in->flag != nullptr && in->view != nullptr && in->res != nullptr && in->gli != nullptr &&
         in->tag != nullptr && in->wrk_min != nullptr && in->wrk_max != nullptr && in->amp != nullptr &&
         in->dir != nullptr && in->grd_min != nullptr && in->grd_max != nullptr && in->voxel_nb != nullptr &&
         in->voxel_id != nullptr && in->voxel_col != nullptr && in->voxel_flag != nullptr;
}

// The list buffers are freed before reallocation without a test.
template <typename T>
void Drop_Buffer(T** p) {
  if (*p != nullptr) (void)cudaFree(*p);
  *p = nullptr;
}

void Launch(signed char* exponent, Chunk_Launch_Fct launch, Voxel_Args* args, const char* kernel, const char* label,
            int items) {
  // The two texts live on this stack frame and the step only points at them, so they serve for the
  // duration of the launch call and must not be kept beyond it.
  char sync[64], step_name[64];
  std::snprintf(sync, sizeof sync, "cudaDeviceSynchronize[%s]", kernel);
  std::snprintf(step_name, sizeof step_name, "Cuda_Update_Volume (%s)", label);
  const Chunked_Step step{exponent, launch, args, sync, step_name, __FILE__, __LINE__, nullptr, nullptr};
  (void)Cuda_Launch_Chunked(step, items);
}

// The list kernels run one 32-thread block per group; the chunked launch
// counts blocks of Cuda_Thread_Block items, so a group counts as that many.
int Group_Items(std::uint32_t groups) {
  // For 100 voxels there are 4 groups; with a block of 64 that makes 256 items, hence 4 blocks,
  // one per group. A block size still at 0 counts as 64.
  const int threads = Cuda_Thread_Block == 0 ? 64 : Cuda_Thread_Block;
  return static_cast<int>(groups) * threads;
}

void Pause(Access_Cuda_Hold& gpu_hold, const char* label) {
  char step_name[64];
  std::snprintf(step_name, sizeof step_name, "Cuda_Update_Volume (%s)", label);
  gpu_hold.Pause(step_name);
}

// Plane k's a, b, c, d from byte 16 of its record.
void Plane_Of(const Inputs& in, int k, float out[4]) { std::memcpy(out, in.planes[k] + 16, 4 * sizeof(float)); }

float Normal_Length(const float p[4]) { return std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]); }

// Entry k of $CUDA_CLIP_DIR: the unit normal of plane k (a plane without a
// normal leaves a zero entry rather than dividing by zero).
void Clip_Direction(const Inputs& in, int k, const float p[4]) {
  if (in.clip_dir == nullptr) return;
  Point_3D& d = in.clip_dir[k];
  // The raw components are stored first because Norm works on the entry itself.
  d.x = p[0], d.y = p[1], d.z = p[2];
  const float n = d.Norm();
  if (n > 0.0f) d.x /= n, d.y /= n, d.z /= n;
}

// Corners of the work box in front of the front plane, less 2C.
int Front_Corners(const float p[4], float c, const std::uint16_t* res) {
  int count = 0;
  for (int i = 0; i < 8; ++i) {
    // Bits 0, 1 and 2 of i choose the far side in x, y and z, which visits all eight corners.
    const float x = (i & 1) ? res[0] : 0.0f, y = (i & 2) ? res[1] : 0.0f, z = (i & 4) ? res[2] : 0.0f;
    // The plane is not normalised, so its normal length c scales the margin to two voxels. With
    // plane (0, 0, 2, -10), c is 2 and the limit -4: for a depth of 4 the far corners give 8 - 10
    // = -2 and count, while the near ones give -10 and do not, so the result is 4.
    if (p[0] * x + p[1] * y + p[2] * z + p[3] > -2.0f * c) ++count;
  }
  return count;
}

// Renews the clip and cut-face bits in one of two ways: a reset when clipping is off, has no
// complete plane table or has a front plane that leaves no corner in front, otherwise the clip
// kernel with all five planes. The cut grey state starts at 0, so each reset path also turns grey
// painting off.
void Clip_Criterion(const Inputs& in, Voxel_Args* args, int n) {
  Volume_Cut_Grey = 0;
  // All five records are tested before any is read, since Plane_Of dereferences them without a
  // check.
  const bool planes = in.planes != nullptr && [&] {
    for (int k = 0; k < 5; ++k)
      if (in.planes[k] == nullptr) return false;
    return true;
  }();
  auto reset = [&] {
    args->mask = VOXEL_REJECT_CLIP | VOXEL_CUT_FACE;
    Launch(&exponent_reset, Volume_Flag_Reset_Launch, args, "Volume_Flag_Reset", "reset clip", n);
  };
  // Without the plane table there is nothing to clip by.
  if (in.clip_flag == 0 || !planes) return reset();
  float p[5][4];
  // All five directions are published before the corner test, so $CUDA_CLIP_DIR is refreshed even
  // when the front plane turns out to clip nothing.
  for (int k = 4; k >= 0; --k) {
    Plane_Of(in, k, p[k]);
    Clip_Direction(in, k, p[k]);
  }
  // Only the front plane's normal length is kept; it serves both the corner test and the kernel's
  // clip_c.
  const float c = Normal_Length(p[0]);
  if (Front_Corners(p[0], c, in.res) == 0) return reset();
  if (in.clip_flag >= 2) Volume_Cut_Grey = 1;
  std::memcpy(args->clip, p, sizeof p);
  args->clip_c = c;
  Launch(&exponent_clip, Volume_Flag_Clip_Launch, args, "Volume_Flag_Clip", "reject clip", n);
}

// Runs the criterion's kernel when it is on; otherwise clears its bit in every flag byte, so
// rejections from an earlier run do not linger. The reset overwrites args->mask, which is why the
// caller builds the list's mask only after the last criterion.
void Criterion(bool on, Chunk_Launch_Fct launch, signed char* exponent, const char* kernel, const char* label,
               std::uint8_t bit, const char* reset_label, Voxel_Args* args, int n) {
  if (on) return Launch(exponent, launch, args, kernel, label, n);
  args->mask = bit;
  Launch(&exponent_reset, Volume_Flag_Reset_Launch, args, "Volume_Flag_Reset", reset_label, n);
}

// The colour or light map stage, through the stage table.
void Colour_List(Dispatch_Word* word, bool light) {
  const Cuda_Stage_Entry e = Cuda_Stage_Get(light ? Cuda_Stage::Light : Cuda_Stage::Shading);
  // A build may lack the stage; the list is then published without this call having filled its
  // colours.
  if (e.main == nullptr) {
    Error_Fct(hwnd, Level_Trace, "%s: stage not available in this build, skipped", e.name);
    return;
  }
  (void)e.main(word);
}

}  // namespace

const std::uint8_t* Cuda_Volume_Opacity() { return Volume_Wrk_Int; }
int Cuda_Volume_Cut_Grey() { return Volume_Cut_Grey; }

float Cuda_Update_Volume(Dispatch_Word* word) {
  Access_Cuda_Hold gpu_hold(kName);
  Inputs in{};
  if (!Bind(gpu_hold, &in)) return 0.0f;
  const std::uint16_t* res = in.res;
  if (res[0] == 0 || res[1] == 0 || res[2] == 0) return 0.0f;
  // Widened before multiplying: 2048 x 2048 x 2048 is 2^33, which does not fit in 32 bits.
  const std::uint64_t voxels = std::uint64_t{res[0]} * res[1] * res[2];
  int n = 0;
  if (!Stage_Launch_Count(voxels, kName, &n)) return 0.0f;
  Cuda_Step_Timer timer;
  // Raised only after the last early return that does nothing; both exits further down clear it
  // again.
  Shared_Set_Bits(in.flag, CUDA_FLAG_NEW_VOXELS);

  const std::uint8_t code = Voxel_View_Code(in.view[0], in.view[1], in.view[2]);
  // Rounds up, so a partial last group counts: 100 voxels give 131 / 32 = 4 groups, the last with
  // 4 voxels.
  const std::uint32_t groups = static_cast<std::uint32_t>((voxels + 31) / 32);

  // A new voxel count invalidates every stored flag, so the criteria are all requested again along
  // with the new arrays. The flags start at zero; the opacities need no clearing because their
  // kernel runs on every call. The light update is requested too.
  if (static_cast<std::uint32_t>(n) != work_count || Volume_Wrk_Flag == nullptr) {
    work_count = static_cast<std::uint32_t>(n);
    *in.reject |= 0x02 | 0x04 | 0x08 | 0x10 | 0x20 | 0x80;
    Stage_Free(&Volume_Wrk_Flag, "cudaFree[Volume_Wrk_Flag]");
    Stage_Free(&Volume_Wrk_Int, "cudaFree[Volume_Wrk_Int]");
    CUDA_FATAL_CHECK(cudaMalloc(reinterpret_cast<void**>(&Volume_Wrk_Flag), voxels), "cudaMalloc[Volume_Wrk_Flag]");
    CUDA_FATAL_CHECK(cudaMalloc(reinterpret_cast<void**>(&Volume_Wrk_Int), voxels), "cudaMalloc[Volume_Wrk_Int]");
    CUDA_FATAL_CHECK(cudaMemset(Volume_Wrk_Flag, 0, voxels), "cudaMemset[Volume_Wrk_Flag]");
    *word |= CUDA_UPDATE_LIGHT;
    timer.Step("Cuda_Update_Volume (mem1)");
    Pause(gpu_hold, "mem1");
  }

  Voxel_Args args{};
  args.count = static_cast<std::uint32_t>(n);
  for (int a = 0; a < 3; ++a) args.res[a] = res[a], args.view[a] = in.view[a];
  args.flags = Volume_Wrk_Flag;
  args.opacity = Volume_Wrk_Int;
  args.tag = in.tag;
  args.gli = in.gli;
  args.amp = in.amp;
  args.dir = in.dir;
  args.view_code = code;

  // Copied after the size check so that the requests raised there are honoured in this run. The
  // variable's low six bits are cleared once the opacities are done; its top two bits are left as
  // they stand.
  const std::uint8_t reject = *in.reject;
  if (reject & VOXEL_REJECT_CLIP) {
    // With no clip request the flag bytes stay as they are. The other branch then only refreshes
    // the front plane's direction and turns grey painting on if that plane still has corners in
    // front.
    Clip_Criterion(in, &args, n);
  } else if (in.clip_flag >= 2 && in.planes != nullptr && in.planes[0] != nullptr) {
    float p[4];
    Plane_Of(in, 0, p);
    const float c = Normal_Length(p);
    Clip_Direction(in, 0, p);
    if (Front_Corners(p, c, res) != 0) Volume_Cut_Grey = 1;
  }
  // Labels have no on/off switch: this kernel runs on each request, and its bit is always part of
  // the list's mask.
  if (reject & VOXEL_REJECT_TAG)
    Launch(&exponent_clip, Volume_Flag_TAG_Launch, &args, "Volume_Flag_TAG", "reject tag", n);
  if (reject & VOXEL_REJECT_GLI) {
    // The percentage is mapped onto the work volume's grey range, starting one below the minimum.
    // With a range of 10 to 210 and a value of 25, the threshold is 200 x 0.25 + 9 = 59. The
    // threshold field is shared by the next two criteria, so each sets it just before its own
    // launch.
    args.threshold = static_cast<float>(double(*in.wrk_max - *in.wrk_min) * in.gli_val * 0.01 +
                                        double(*in.wrk_min - 1.0f));
    Criterion(in.gli_flag != 0, Volume_Flag_GLI_Launch, &exponent_gli, "Volume_Flag_GLI", "reject gli",
              VOXEL_REJECT_GLI, "reset gli", &args, n);
  }
  if (reject & VOXEL_REJECT_GRD) {
    const int range = int(*in.grd_max) - int(*in.grd_min);
    // Same mapping without the offset: a range of 100 to 1100 and a value of 20 give 1000 x 0.20 +
    // 100 = 300.
    args.threshold = static_cast<float>(range * double(in.grd_val) * 0.01 + *in.grd_min);
    Criterion(in.grd_flag != 0, Volume_Flag_Gradient_Launch, &exponent_grd, "Volume_Flag_Gradient", "reject grd",
              VOXEL_REJECT_GRD, "reset grd", &args, n);
  }
  if (reject & VOXEL_REJECT_BCK) {
    // The value is an angle in degrees, turned into the negative sine: 30 gives -0.5, and 0 gives
    // 0.
    args.threshold = static_cast<float>(-std::sin(double(in.bck_val) * 0.0174532924));
    Criterion(in.bck_flag != 0, Volume_Flag_Culling_Launch, &exponent_cull, "Volume_Flag_Culling", "reject cull",
              VOXEL_REJECT_BCK, "reset cull", &args, n);
  }
  args.density_flag[0] = in.view_gli;
  args.density_flag[1] = in.view_grd;
  args.density_val[0] = in.threshold;
  args.density_val[1] = in.slope;
  args.density_val[2] = 5.0f * in.opacity;
  // Runs on every call, whatever was requested, because the view modes, threshold, slope and
  // opacity have no request bit tested here.
  Launch(&exponent_opacity, Volume_Opacity_Launch, &args, "Volume_Opacity", "opacity", n);
  *in.reject &= 0xC0;

  // Chooses which flag bits matter for this list. A criterion that is off is left out, so its
  // stored bits cannot affect the result even if no reset was requested. Clip modes 1 and 2 use
  // the clip bit alone; mode 3 adds the cut-face bit.
  args.mask = VOXEL_REJECT_TAG;
  if (in.gli_flag) args.mask |= VOXEL_REJECT_GLI;
  if (in.grd_flag) args.mask |= VOXEL_REJECT_GRD;
  if (in.bck_flag) args.mask |= VOXEL_REJECT_BCK;
  if (in.clip_flag != 0) args.mask |= VOXEL_REJECT_CLIP;
  if (in.clip_flag == 3) args.mask |= VOXEL_CUT_FACE;

  // One 32-bit count per group, needed only until the store kernel has run.
  std::uint32_t* index = nullptr;
  CUDA_FATAL_CHECK(cudaMalloc(reinterpret_cast<void**>(&index), std::size_t{groups} * 4), "cudaMalloc[cuda_index]");
  args.index = index;
  Pause(gpu_hold, "mem2");
  Launch(&exponent_count, Voxel_Count_Launch, &args, "Voxel_Count", "count", Group_Items(groups));
  // The scan works in place on the counts and returns their sum, the list length; the store kernel
  // then takes its positions from the same array. Count, scan and store must therefore run in this
  // order with the same mask and groups.
  const std::uint32_t total = Cuda_Scan(index, groups);
  timer.Step("Cuda_Update_Volume (scan)");
  Pause(gpu_hold, "scan");
  Error_Fct(hwnd, Level_Trace, "Update_Volume: from %s to %s", Int_2_Str(static_cast<long long>(voxels)),
            Int_2_Str(static_cast<long long>(total)));

  // Nothing to colour, so the colour stage is not called. The identifier and colour pointers are
  // published as NULL, and the count of 0 makes the next non-empty run allocate all three list
  // buffers again.
  if (total == 0) {
    Stage_Free(&index, "cudaFree[voxel_index]");
    Drop_Buffer(&Cuda_Voxel_Id);
    Drop_Buffer(&Cuda_Voxel_Col);
    *in.voxel_id = nullptr;
    *in.voxel_col = nullptr;
    *in.voxel_nb = 0;
    Shared_Change_Bits(in.flag, CUDA_FLAG_NEW_VOXELS,
                       CUDA_FLAG_VBO_VERTEX | CUDA_FLAG_VBO_NORMAL | CUDA_FLAG_VBO_COLOR);
    gpu_hold.Release();
    return timer.Total(kName);
  }

  // Raised before the old buffers can be freed, since the shared pointers still refer to them
  // until the new ones are published.
  Shared_Set_Bits(in.flag, CUDA_FLAG_LISTS_BUSY);
  // The published count stands in for the capacity. A list of 600 after one of 1000 reuses the
  // buffers; a later one of 900 exceeds 600 and gets new ones.
  if (*in.voxel_nb < total) {
    Drop_Buffer(&Cuda_Voxel_Id);
    Drop_Buffer(&Cuda_Voxel_Col);
    Drop_Buffer(&Cuda_Voxel_Flag);
    CUDA_FATAL_CHECK(cudaMalloc(reinterpret_cast<void**>(&Cuda_Voxel_Id), std::size_t{total} * 4),
                     "cudaMalloc[Cuda_Voxel_Id]");
    Pause(gpu_hold, "mem Voxel_Id");
    CUDA_FATAL_CHECK(cudaMalloc(reinterpret_cast<void**>(&Cuda_Voxel_Col), std::size_t{total} * 4),
                     "cudaMalloc[Cuda_Voxel_Col]");
    Pause(gpu_hold, "mem Voxel_Col");
    CUDA_FATAL_CHECK(cudaMalloc(reinterpret_cast<void**>(&Cuda_Voxel_Flag), total), "cudaMalloc[Cuda_Voxel_Flag]");
    Pause(gpu_hold, "mem Voxel_Flag");
  }
  // Published every time: an empty list set the identifiers and colours to NULL.
  *in.voxel_id = Cuda_Voxel_Id;
  *in.voxel_col = Cuda_Voxel_Col;
  *in.voxel_flag = Cuda_Voxel_Flag;
  *in.voxel_nb = total;
  args.ids = Cuda_Voxel_Id;
  args.list_flags = Cuda_Voxel_Flag;
  Launch(&exponent_store, Voxel_Store_Launch, &args, "Voxel_Store", "store", Group_Items(groups));
  Stage_Free(&index, "cudaFree[cuda_index]");
  timer.Step("Cuda_Update_Volume (store)");
  // The colour and light map stages each take their own hold on the GPU, so this one is given up
  // for the call. The busy bit is already set when the hold is released.
  gpu_hold.Release();

  Colour_List(word, (Shared_Load(in.flag) & CUDA_FLAG_LIGHT_MAP) != 0);

  // Taken again for the final flag change, which also covers a colour stage that was skipped or
  // returned early without clearing the busy bit. The three VBO bits are set together because
  // positions, normals and colours all follow the new list.
  gpu_hold.Retake();
  Shared_Change_Bits(in.flag, CUDA_FLAG_NEW_VOXELS | CUDA_FLAG_LISTS_BUSY | CUDA_FLAG_LOADING,
                     CUDA_FLAG_VBO_VERTEX | CUDA_FLAG_VBO_NORMAL | CUDA_FLAG_VBO_COLOR);
  gpu_hold.Release();
  return timer.Total(kName);
}

// Frees everything this stage owns and withdraws the published list under a single hold, so stages
// that test the pointers or the count find no list. Resetting work_count makes the next run
// rebuild the work arrays and request all criteria.
int Cuda_Cleanup_Voxel() {
  Access_Cuda_Hold gpu_hold("Cuda_Cleanup_Voxel");
  Stage_Free(&Volume_Wrk_Flag, "cudaFree[Volume_Wrk_Flag]");
  Stage_Free(&Volume_Wrk_Int, "cudaFree[Volume_Wrk_Int]");
  work_count = 0;
  Stage_Free(&Cuda_Voxel_Id, "cudaFree[Cuda_Voxel_Id]");
  Stage_Free(&Cuda_Voxel_Col, "cudaFree[Cuda_Voxel_Col]");
  Stage_Free(&Cuda_Voxel_Flag, "cudaFree[Cuda_Voxel_Flag]");
  for (cuda_vars::Var<std::uint32_t*>* v : {&cuda_vars::voxel_id, &cuda_vars::voxel_col}) {
    // Get() gives NULL when the shared variable is absent, so each slot is tested before it is
    // cleared.
    if (auto** slot = v->Get()) *slot = nullptr;
  }
  if (auto** slot = cuda_vars::voxel_flag.Get()) *slot = nullptr;
  if (auto* nb = cuda_vars::voxel_nb.Get()) *nb = 0;
  return 1;
}
