// The load stage: host copies of earlier GPU volumes, a saved data set
// beside the images, or the grey levels of every frame from memory.
#include "gpu/update_load.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "core/gpu_volume/cuda_db.h"
#include "core/model/data_buffer.h"
#include "core/model/frame_2d.h"
#include "core/model/iterators.h"
#include "core/model/model_window.h"
#include "core/model/model_variables.h"
#include "core/model/tree_2d.h"
#include "core/services/file_dialogs.h"
#include "gpu/access_lock.h"
#include "gpu/cuda_fatal.h"
#include "gpu/update_dispatch.h"
#include "gpu/update_stages.h"
#include "imgconv/core/header_read.h"
#include "imgconv/core/image_record.h"
#include "imgconv/core/kest_image.h"
#include "platform/window/win_platform.h"
#include "support/utilcore/file_status.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/util_hooks.h"
#include "widgets/popup.h"

namespace {

constexpr const char* kName = "Cuda_Update_Load";
constexpr std::uint32_t kClassFrame = 0x2FFF;
constexpr std::uint64_t kAnswerLoad = 0x4000000;
constexpr std::uint64_t kAnswerFresh = 0x8000000;
// Stages that follow a load: full, slice frames, view centring, both
// clips, threshold and filter (and the reslice after a read from memory).
constexpr std::uint32_t kAfterLoad = 0x20210CC;
constexpr std::uint32_t kAfterMemory = 0x20210CE;

Model_Variable v_window_pt("$WINDOW_PT");
Model_Variable v_flag("$CUDA_FLAG");
Model_Variable v_group("$CUDA_GROUP");
Model_Variable v_org_res("$CUDA_ORG_RES");
Model_Variable v_org_data("$CUDA_ORG_DATA");
Model_Variable v_wrk_min("$CUDA_WRK_MIN");
Model_Variable v_wrk_max("$CUDA_WRK_MAX");
Model_Variable v_car_res("$CUDA_CAR_RES");
Model_Variable v_roi_min("$CUDA_ROI_MIN");
Model_Variable v_roi_max("$CUDA_ROI_MAX");

Vorlan_2D* loaded_last = nullptr;

template <typename T>
T* Array(Model_Variable& v) {
  T** slot = v.As<T*>();
  return slot != nullptr ? *slot : nullptr;
}

void Turn() {
  Access_Cuda_Loop_End(kName);
  std::this_thread::sleep_for(std::chrono::milliseconds(1));
  Access_Cuda_Loop_Init(kName);
}

void Sleep_Ms() { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }

Vorlan_2D_Frame* First_Frame(Vorlan_2D* group) {
  for (int i = 0; i < group->Child_Get_Nb(); ++i) {
    Vorlan_2D* c = group->Child_At(i);
    if (c != nullptr && c->Class_A_Get() == kClassFrame) return static_cast<Vorlan_2D_Frame*>(c);
  }
  return nullptr;
}

struct Header_List {
  Kest_Image** list = nullptr;
  ~Header_List() {
    if (list != nullptr) Kest_Image_Header_Free_List(hwnd, list);
  }
};

Vorlan_Buffer* Buffer(Vorlan_2D* on, std::uint32_t id, const char* name, std::uint32_t bytes) {
  Vorlan_Buffer* b = on->User_Get(id);
  if (b != nullptr) return b;
  b = new (std::nothrow) Vorlan_Buffer(CUDA_BUFFER_PRIORITY);
  if (b == nullptr) return nullptr;
  b->Name_Set("%s", name);
  if (bytes != 0 && b->Data_New(bytes) == nullptr) {
    delete b;
    return nullptr;
  }
  (void)on->User_Set(id, b);
  return b;
}

// Reads `bytes` at `offset` of `path` into `out`; false when short.
bool Read_At(const char* path, std::uint64_t offset, void* out, std::uint64_t bytes) {
  std::FILE* f = std::fopen(path, "rb");
  if (f == nullptr) return false;
  bool ok = std::fseek(f, static_cast<long>(offset), SEEK_SET) == 0 && std::fread(out, 1, bytes, f) == bytes;
  std::fclose(f);
  return ok;
}

std::uint64_t File_Size(const char* path) {
  std::FILE* f = std::fopen(path, "rb");
  if (f == nullptr) return 0;
  std::uint64_t size = 0;
  if (std::fseek(f, 0, SEEK_END) == 0) {
    const long end = std::ftell(f);
    if (end > 0) size = static_cast<std::uint64_t>(end);
  }
  std::fclose(f);
  return size;
}

// The answer for the saved files of `parent`: asked once, on the GUI
// thread only. A dispatch on a worker thread never pops a modal box: with
// no answer yet it loads from memory and leaves the question for later.
std::uint64_t Answer(Vorlan_2D* parent, const std::string& script) {
  const std::uint64_t known = parent->Flag_Get_Bit(0x10, Window_Code(8), kAnswerLoad | kAnswerFresh);
  if (known != 0) return known;
  if (!Win_Is_Gui_Thread()) {
    Error_Fct(hwnd, 11, "Cuda_Update_Load: saved files found, the question waits for the GUI thread");
    return 0;
  }
  static const char* const choices[] = {"Go ahead", "No, I'll start fresh", nullptr};
  const std::string text =
      "Do you want to load the saved \nSCP, GLI & TAG files associated\nwith this dataset?\n\n" + script;
  const int pressed = PopUp_Querry("Saved GLI and TAG files", "Load saved files?", text.c_str(), choices, 0, 0);
  const std::uint64_t answer = pressed == 0 ? kAnswerLoad : kAnswerFresh;
  parent->Flag_Set_On(0x10, Window_Code(8), answer);
  return answer;
}

}  // namespace

bool Saved_Set_Names_Of(const Kest_Image* record, int siblings, Saved_Set_Names* out) {
  if (record == nullptr || record->input == nullptr || record->input[0] == 0) return false;
  out->base = record->input;
  if (siblings > 1) {
    char tail[48];
    std::snprintf(tail, sizeof tail, ".%03d.%03d", static_cast<int>(record->g1.series_num),
                  static_cast<int>(record->g1.acquisition_num));
    out->base += tail;
  }
  out->script = out->base + ".scp";
  out->gli = out->base + ".gli";
  out->tag = out->base + ".tag";
  return true;
}

int Saved_Set_Read(Vorlan_2D* group, const char* base) {
  if (group == nullptr || base == nullptr) return 0;
  const std::string tag_name = std::string(base) + ".tag", gli_name = std::string(base) + ".gli";
  Header_List tl, gl;
  tl.list = Kest_Image_Header_Read(hwnd, 0, tag_name.c_str(), 0);
  gl.list = Kest_Image_Header_Read(hwnd, 0, gli_name.c_str(), 0);
  if (tl.list == nullptr || tl.list[0] == nullptr || gl.list == nullptr || gl.list[0] == nullptr) return 0;
  const Kest_Image* T = tl.list[0];
  const Kest_Image* G = gl.list[0];
  if (T->res_x != G->res_x || T->res_y != G->res_y || T->res_z != G->res_z) {
    Error_Fct(hwnd, 1, "The saved files do not match:\n%s: %dx%dx%d\n%s: %dx%dx%d", tag_name.c_str(), T->res_x,
              T->res_y, T->res_z, gli_name.c_str(), G->res_x, G->res_y, G->res_z);
    return 0;
  }
  const std::uint64_t n = std::uint64_t{T->res_x} * T->res_y * T->res_z;
  if (n == 0 || n > 0xFFFFFFFFull / 4 || File_Size(tag_name.c_str()) < T->pixel_offset + n ||
      File_Size(gli_name.c_str()) < G->pixel_offset + n * 4) {
    Error_Fct(hwnd, 1, "The saved files are shorter than their headers say:\n%s\n%s", tag_name.c_str(),
              gli_name.c_str());
    return 0;
  }
  Vorlan_Buffer* b80 = Buffer(group, USER_CUDA_CAR_RES, "Cuda Car_Res", 12);
  Vorlan_Buffer* b81 = Buffer(group, USER_CUDA_CAR_ORG, "Cuda Car_Org", 24);
  Vorlan_Buffer* b82 = Buffer(group, USER_CUDA_CAR_TAG, "Cuda Car_TAG", 0);
  Vorlan_Buffer* b83 = Buffer(group, USER_CUDA_CAR_GLI, "Cuda Car_GLI", 0);
  if (b80 == nullptr || b81 == nullptr || b82 == nullptr || b83 == nullptr || b80->Data_Get() == nullptr ||
      b81->Data_Get() == nullptr || b80->Size_Get() < 12 || b81->Size_Get() < 24) {
    Error_Fct(hwnd, 1, "line %-4d of %s \nmemory error in new", __LINE__, __FILE__);
    return 0;
  }
  auto* res = static_cast<std::uint16_t*>(b80->Data_Get());
  const std::uint16_t t_res[3] = {T->res_x, T->res_y, T->res_z};
  const std::uint16_t g_res[3] = {G->res_x, G->res_y, G->res_z};
  if (std::memcmp(res, t_res, 6) != 0) b82->Data_Delete();
  std::memcpy(res, t_res, 6);
  if (std::memcmp(res + 3, g_res, 6) != 0) b83->Data_Delete();
  std::memcpy(res + 3, g_res, 6);
  auto* org = static_cast<float*>(b81->Data_Get());
  org[0] = T->g1.org.x, org[1] = T->g1.org.y, org[2] = T->g1.org.z;
  org[3] = T->g1.dim.x, org[4] = T->g1.dim.y, org[5] = T->g1.dim.z;
  // Sizes are checked too: a buffer kept from an earlier set may be smaller.
  if (b82->Data_Get() != nullptr && b82->Size_Get() < n) b82->Data_Delete();
  if (b82->Data_Get() == nullptr && b82->Data_New(static_cast<std::uint32_t>(n)) == nullptr) return 0;
  if (!Read_At(tag_name.c_str(), T->pixel_offset, b82->Data_Get(), n)) return 0;
  if (b83->Data_Get() != nullptr && b83->Size_Get() < n * 4) b83->Data_Delete();
  if (b83->Data_Get() == nullptr && b83->Data_New(static_cast<std::uint32_t>(n * 4)) == nullptr) return 0;
  if (float** sav = static_cast<float**>(Model_Variable_Address("$CUDA_LOC_SAV"))) {
    std::free(*sav);
    *sav = nullptr;
  }
  if (!Read_At(gli_name.c_str(), G->pixel_offset, b83->Data_Get(), n * 4)) return 0;

  const auto* flag = v_flag.As<std::uint32_t>();
  Vorlan_2D* parent = group->Parent_Get_Pt();
  if (flag != nullptr && (*flag & CUDA_FLAG_SHARE_TAG) && parent != nullptr && parent->Child_At(0) == group) {
    Vorlan_Buffer* p80 = Buffer(parent, USER_CUDA_CAR_RES, "Cuda Car_Res", 12);
    Vorlan_Buffer* p81 = Buffer(parent, USER_CUDA_CAR_ORG, "Cuda Car_Org", 24);
    Vorlan_Buffer* p82 = Buffer(parent, USER_CUDA_CAR_TAG, "Cuda Car_TAG", 0);
    if (p80 == nullptr || p81 == nullptr || p82 == nullptr) {
      Error_Fct(hwnd, 1, "line %-4d of %s \nmemory error in new", __LINE__, __FILE__);
      return 0;
    }
    std::memcpy(p80->Data_Get(), res, 6);
    std::memcpy(p81->Data_Get(), org, 24);
    if (p82->Data_Get() != nullptr && p82->Size_Get() != n) p82->Data_Delete();
    if (p82->Data_Get() == nullptr && p82->Data_New(static_cast<std::uint32_t>(n)) == nullptr) return 0;
    std::memcpy(p82->Data_Get(), b82->Data_Get(), n);
  }
  (void)Cuda_Loc_2_Car(0x30);
  return 1;
}

float Cuda_Update_Load(std::uint32_t* word) {
  Error_Fct(hwnd, 11, "in Cuda_Update_Load()");
  void** windows = v_window_pt.As<void*>();
  auto* group_slot = v_group.As<Vorlan_2D*>();
  auto* flag = v_flag.As<std::uint32_t>();
  if (windows == nullptr || *windows == nullptr || group_slot == nullptr || *group_slot == loaded_last) return 0.0f;
  Vorlan_2D* group = *group_slot;
  if (group == nullptr) return 0.0f;
  Error_Fct(hwnd, 11, "Cuda_Update_Load: New group! (%s)", group->Name_Get());
  loaded_last = group;
  Cuda_Step_Timer timer;

  Vorlan_2D_Frame* first = First_Frame(group);
  auto* wrk_min = v_wrk_min.As<float>();
  auto* wrk_max = v_wrk_max.As<float>();
  if (first != nullptr && wrk_min != nullptr && wrk_max != nullptr) {
    *wrk_min = first->GLI_Min;
    *wrk_max = first->GLI_Max;
    if (*wrk_max - *wrk_min < 255.0f) *wrk_max = *wrk_min + 255.0f;
  }
  if (flag != nullptr) *flag |= CUDA_FLAG_HOST_GLI | CUDA_FLAG_HOST_TAG;

  // Road 1: host copies of earlier GPU volumes.
  const int car = Cuda_Loc_2_Car(0x50);
  Sleep_Ms();
  if (car == 0x50) {
    const int wrk = Cuda_Loc_2_Wrk(0x30);
    Sleep_Ms();
    std::uint16_t* roi_min = Array<std::uint16_t>(v_roi_min);
    std::uint16_t* roi_max = Array<std::uint16_t>(v_roi_max);
    const std::uint16_t* car_res = Array<std::uint16_t>(v_car_res);
    for (int a = 0; a < 3 && roi_min != nullptr && roi_max != nullptr && car_res != nullptr; ++a) {
      roi_min[a] = 0;
      roi_max[a] = static_cast<std::uint16_t>(car_res[a] - 1);
    }
    Error_Fct(hwnd, 11, wrk == 0x30 ? "Cuda_Update_Load: Already have the Wrk dataset"
                                    : "Cuda_Update_Load: Already have the Car dataset");
    *word |= wrk == 0x30 ? CUDA_UPDATE_CENTER : kAfterLoad;
    timer.Step("Cuda_Update_Load (Car/Wrk)");
    return timer.Total(kName);
  }
  if (first == nullptr) return timer.Total(kName);

  // Road 2: a saved data set beside the images.
  Saved_Set_Names names;
  Vorlan_2D* parent = group->Parent_Get_Pt();
  const int siblings = parent != nullptr ? parent->Child_Get_Nb() : 0;
  if (parent != nullptr && Saved_Set_Names_Of(first->Image, siblings, &names) && Is_File(names.script.c_str()) &&
      Is_File(names.gli.c_str()) && Is_File(names.tag.c_str()) && Answer(parent, names.script) == kAnswerLoad) {
    Error_Fct(hwnd, 11, "Cuda_Update_Load: Loaded from saved files");
    const std::uint32_t uid = group->UID_Get();
    // Through the one quoting rule of script lines: a file name can never
    // add or change statements.
    (void)Fct_File_Read_Line("read: script", names.script.c_str());
    if (group->UID_Get() != uid) {
      const std::uint16_t slot = Iterator_Init(kName, nullptr);
      if (slot != 0) {
        Vorlan_2D* frame = Iterator_Class_2D(slot, kClassFrame, Window_List_Get(0), 1);
        Iterator_End(slot);
        if (frame != nullptr && frame->Parent_Get_Pt() != nullptr) {
          group = frame->Parent_Get_Pt();
          *group_slot = group;
        }
      }
    }
    (void)Saved_Set_Read(group, names.base.c_str());
    *word |= kAfterLoad;
    timer.Step("Cuda_Update_Load (file)");
    return timer.Total(kName);
  }

  // Road 3: every frame from memory.
  std::uint16_t* org_res = Array<std::uint16_t>(v_org_res);
  auto** org_data = v_org_data.As<std::int16_t*>();
  if (org_res == nullptr || org_data == nullptr) return timer.Total(kName);
  Access_Cuda_Data_Init(kName);
  if (flag != nullptr) *flag |= CUDA_FLAG_LOADING;
  Error_Fct(hwnd, 11, "Cuda_Update_Load: Reading from CPU memory");
  std::vector<Vorlan_2D_Frame*> frames;
  for (int i = 0; i < group->Child_Get_Nb(); ++i) {
    Vorlan_2D* c = group->Child_At(i);
    if (c != nullptr && c->Class_A_Get() == kClassFrame) frames.push_back(static_cast<Vorlan_2D_Frame*>(c));
  }
  const std::uint32_t w = first->Res_X, h = first->Res_Y;
  const std::size_t count = std::size_t{w} * h * frames.size();
  std::unique_ptr<std::int16_t[]> host(new (std::nothrow) std::int16_t[count == 0 ? 1 : count]());
  if (host == nullptr || frames.size() > 0xFFFF) {
    Error_Fct(hwnd, 1, "line %-4d of %s \nmemory error in calloc (var=%s, dim=%dx%d)", __LINE__, __FILE__,
              "mat_data", static_cast<int>(count), 2);
    Access_Cuda_Data_End(kName);
    return 0.0f;
  }
  org_res[0] = static_cast<std::uint16_t>(w);
  org_res[1] = static_cast<std::uint16_t>(h);
  org_res[2] = static_cast<std::uint16_t>(frames.size());
  Turn();
  std::int16_t* out = host.get();
  for (Vorlan_2D_Frame* f : frames) {
    if (!(flag != nullptr && (*flag & CUDA_FLAG_VR)) && Util_Progress_PingPong != nullptr) Util_Progress_PingPong(1.0f);
    if (wrk_min != nullptr && wrk_max != nullptr) {
      if (f->GLI_Min < *wrk_min) *wrk_min = f->GLI_Min;
      if (f->GLI_Max > *wrk_max) *wrk_max = f->GLI_Max;
    }
    // Frames narrower than the first leave zeros; wider ones are cut.
    for (std::uint32_t y = 0; y < h; ++y) {
      for (std::uint32_t x = 0; x < w; ++x, ++out) {
        if (x >= f->Res_X || y >= f->Res_Y) continue;
        Vector_4 p(float(x), float(y), float(f->Slice));
        p.w = float(f->Pos_T);
        const float v = Class_Frame_GLI_Get(f, f->Image, &p);
        *out = static_cast<std::int16_t>(std::isfinite(v) ? std::fmax(-32768.0f, std::fmin(32767.0f, std::trunc(v))) : 0);
      }
    }
    Turn();
  }
  (void)cudaFree(*org_data);
  *org_data = nullptr;
  CUDA_FATAL_CHECK(cudaMalloc(reinterpret_cast<void**>(org_data), count * 2), "cudaMalloc[Cuda_Org_Data]");
  CUDA_FATAL_CHECK(cudaMemcpy(*org_data, host.get(), count * 2, cudaMemcpyHostToDevice), "cudaMemcpy[Cuda_Org_Data]");
  host.reset();
  Turn();
  *word |= kAfterMemory;
  timer.Step("Cuda_Update_Load (mem)");
  Access_Cuda_Data_End(kName);
  return timer.Total(kName);
}

int Cuda_Free_Load() {
  auto** org_data = v_org_data.As<std::int16_t*>();
  if (org_data != nullptr && *org_data != nullptr) {
    CUDA_FATAL_CHECK(cudaFree(*org_data), "cudaFree[Cuda_Org_Data]");
    *org_data = nullptr;
  }
  if (std::uint16_t* r = Array<std::uint16_t>(v_org_res)) r[0] = r[1] = r[2] = 0;
  auto* group = v_group.As<Vorlan_2D*>();
  loaded_last = group != nullptr ? *group : nullptr;
  return 1;
}
