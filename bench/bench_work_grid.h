// The work volume's grid as the benchmarks' fake variables give it to the
// drawers: a phantom's size with unit voxels, centred on the origin, and
// the three `$CUDA_WRK_` pointers the GPU module publishes for it. Not to be
// copied (the pointers point into the object).
#pragma once

#include <cstdint>

#include "tests/core/model/fake_variables.h"
#include "tools/phantom/phantom.h"

struct Bench_Work_Grid {
  std::uint16_t res[3] = {};
  float org[3] = {}, inc[3] = {1.0f, 1.0f, 1.0f};
  std::uint16_t* res_pt = res;
  float* org_pt = org;
  float* inc_pt = inc;

  Bench_Work_Grid() = default;
  Bench_Work_Grid(const Bench_Work_Grid&) = delete;
  Bench_Work_Grid& operator=(const Bench_Work_Grid&) = delete;

  void Centre(const phantom::Size& size) {
    res[0] = std::uint16_t(size.nx), res[1] = std::uint16_t(size.ny), res[2] = std::uint16_t(size.nz);
    for (int a = 0; a < 3; ++a) org[a] = -0.5f * float(res[a]);
  }
  void Register(coretest::Fake_Variables& vars) {
    vars.Add("$CUDA_WRK_RES", &res_pt);
    vars.Add("$CUDA_WRK_ORG", &org_pt);
    vars.Add("$CUDA_WRK_INC", &inc_pt);
  }
};
