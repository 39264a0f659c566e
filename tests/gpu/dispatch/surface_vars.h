// The surface lists of the GPU module (`$CUDA_SHELL_VOX`, `$CUDA_NODE_*`,
// `$CUDA_POLY_*`) with storage of the test's own, for the tests of the
// stages that build or read the surface.
#pragma once

#include <cstdint>

#include "gpu/dispatch/kernels/shell_launch.h"
#include "tests/core/model/fake_variables.h"

namespace pipetest {

struct Surface_Vars {
  void Add_Surface_Vars(coretest::Fake_Variables& vars) {
    vars.Add("$CUDA_SHELL_VOX", &vox);
    vars.Add("$CUDA_NODE_NB", &node_nb);
    vars.Add("$CUDA_NODE_POS", &node_pos);
    vars.Add("$CUDA_POLY_NB", &poly_nb);
    vars.Add("$CUDA_POLY_IND", &poly_ind);
    vars.Add("$CUDA_POLY_COL", &poly_col);
  }
  Vox_Info* vox = nullptr;
  std::uint32_t node_nb = 0, poly_nb = 0;
  float* node_pos = nullptr;
  std::uint32_t* poly_ind = nullptr;
  std::uint8_t* poly_col = nullptr;
};

}  // namespace pipetest
