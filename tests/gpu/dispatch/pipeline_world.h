// The GPU world of the core's tests plus what the pipeline's stages read:
// the original-data and reslice variables, and a group of frames below a
// 2D root (frames learn their size from the root above them).
#pragma once

#include <cstdint>
#include <vector>

#include "core/model/file_2d.h"
#include "core/model/frame_2d.h"
#include "core/model/iterators.h"
#include "core/view/vorlan_window.h"
#include "core/model/root_2d.h"
#include "tests/core/gpu_volume/gpu_world.h"
#include "tests/core/model/model_world.h"

namespace pipetest {

class Pipeline_World {
 public:
  Pipeline_World() {
    Iterator_Create();
    w.vars.Add("$CUDA_ORG_RES", &org_res_pt);
    w.vars.Add("$CUDA_ORG_DATA", &org_data);
    w.vars.Add("$RESLICE_CLIP", &clip_pt);
    w.vars.Add("$RESLICE_VOXEL_CUDA", &voxel_cuda);
    w.vars.Add("$CUDA_GRD_MIN", &grd_min);
    w.vars.Add("$CUDA_GRD_MAX", &grd_max);
    w.vars.Add("$CUDA_WRK_MIN", &wrk_min);
    w.vars.Add("$CUDA_WRK_MAX", &wrk_max);
    w.vars.Add("$WINDOW_PT", windows);
    file_pt = files;
    w.vars.Add("$DB_2D_FILE_NB", &file_nb);
    w.vars.Add("$DB_2D_FILE_PT", &file_pt);
    root = new Vorlan_2D_Root();
    group = new Vorlan_2D();
    root->Child_Add(group);
  }
  ~Pipeline_World() {
    if (org_data != nullptr) (void)cudaFree(org_data);
    // The file's end looks for its frames from the model's root: not in a
    // tree already gone.
    if (w.root == root) w.root = nullptr;
    delete root;
    delete file;
    Iterator_Cleanup();
  }
  Pipeline_World(const Pipeline_World&) = delete;
  Pipeline_World& operator=(const Pipeline_World&) = delete;

  // `z` frames of one x × y × z record of 16-bit voxels 0, 1, 2 ...
  Kest_Image* Frames(int x, int y, int z) {
    Kest_Image* r = coretest::Make_Record(x, y, z);
    file = new Vorlan_2D_File("/data/vol.dcm", coretest::Make_List({r}));
    for (int k = 0; k < z; ++k) EXPECT_EQ(Class_Frame_Insert(group, file, 0, 0, k), 1);
    return r;
  }

  // Window 0, on and the only one: the group of its first selected frame
  // is the current group.
  void Open_Window_0() {
    window_0.Class_B_Set(0);
    window_0.State = 1;
    windows[0] = &window_0;
    w.vars.Add("$WINDOW_NB", &window_count);
  }

  gputest::Gpu_World w;
  std::uint16_t org_res[3] = {};
  std::uint16_t* org_res_pt = org_res;
  std::int16_t* org_data = nullptr;
  std::int32_t clip[6] = {};
  std::int32_t* clip_pt = clip;
  std::uint32_t voxel_cuda = 10000000;
  std::uint16_t grd_min = 7, grd_max = 9;
  float wrk_min = 0.0f, wrk_max = 0.0f;
  Vorlan_Window* windows[10] = {};
  Vorlan_Window window_0;
  std::int32_t window_count = 1;
  // The model's file list, pointed at `files` (the world empties it).
  std::uint32_t& file_nb = Model_2D_Store().file_nb;
  Vorlan_2D_File* files[1] = {};
  Vorlan_2D_File**& file_pt = Model_2D_Store().file_pt;
  Vorlan_2D_File* file = nullptr;
  Vorlan_2D* root = nullptr;
  Vorlan_2D* group = nullptr;
};

}  // namespace pipetest
