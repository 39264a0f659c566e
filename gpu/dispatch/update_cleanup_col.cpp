// Surface cleanup, the colouring: selected surfaces get code 128 (the
// selection colour), the others one of the 118 hues 10 to 127 by their
// number (or 0 when the caller asks for plain colours); only the drawer's
// colour buffer is rewritten.
#include <cstdint>

#include "core/gpu_volume/cuda_vars.h"
#include "core/model/model_variables.h"
#include "core/model/shared_word.h"
#include "gpu/access/access_hold.h"
#include "gpu/access/chunked_launch.h"
#include "gpu/dispatch/kernels/cleanup_launch.h"
#include "gpu/dispatch/update_box.h"
#include "gpu/dispatch/update_cleanup.h"
#include "gpu/dispatch/update_dispatch.h"
#include "gpu/dispatch/update_stages.h"
#include "plugin_api/names/mode_cleanup_names.h"
#include "plugin_api/names/system_gpu_names.h"
#include "support/utilcore/messages.h"

namespace {

constexpr const char* kName = "Cuda_Update_Cleanup_Col";

signed char exp_col = 18;

}  // namespace

Cleanup_Colour_Result Cleanup_Colour(const char* step, bool plain) {
  Cleanup_Colour_Result r;
  Access_Cuda_Hold gpu_hold(step);
  const auto* polys = cuda_vars::poly_nb.Get();
  std::uint8_t* col = cuda_vars::poly_col.Value();
  std::uint32_t* srf_poly = cuda_vars::cleanup_srf_poly.Value();
  r.surface = polys != nullptr && *polys != 0 && col != nullptr;
  if (srf_poly == nullptr) return r;
  r.numbered = true;
  if (!r.surface) return r;
  Cuda_Step_Timer timer;
  // The numbers must be those of this surface: a rebuilt list would be read
  // past the numbered triangles.
  if (Cleanup_State().polys != *polys) {
    gpu_hold.Release();
    Error_Fct(hwnd, Level_Warning, "%s: the surfaces were not numbered for this surface, nothing coloured", step);
    return r;
  }
  Cleanup_Args a{};
  a.count = *polys;
  a.srf_poly = srf_poly;
  a.col = col;
  a.plain = plain ? 1 : 0;
  a.selection = Cleanup_Selection(&a.sel_nb);
  const Chunked_Step s{&exp_col,
                       Color_Select_Launch,
                       &a,
                       "cudaDeviceSynchronize[Color_Select]",
                       step,
                       __FILE__,
                       __LINE__,
                       nullptr,
                       nullptr};
  (void)Cuda_Launch_Chunked(s, static_cast<int>(a.count));
  auto* selection = const_cast<std::uint32_t*>(a.selection);
  Stage_Free(&selection, "cudaFree[cuda_selection_id]");
  if (auto* flag = cuda_vars::flag.Get()) Shared_Set_Bits(flag, CUDA_FLAG_VBO_COLOR);
  gpu_hold.Release();
  r.ms = timer.Total(step);
  return r;
}

float Cuda_Update_Cleanup_Col(Dispatch_Word* /*word*/) {
  const Cleanup_Colour_Result r = Cleanup_Colour(kName, false);
  if (!r.numbered) {
    // Only when there is a surface to colour is a missing numbering worth a word.
    if (r.surface)
      Error_Fct(hwnd, Level_Warning, "%s: the surfaces were not numbered for this surface, nothing coloured", kName);
  }
  return r.ms;
}
