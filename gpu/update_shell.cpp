// The surface stage's entry: the full build, or the update of the region
// that the editors changed.
#include <cstdint>

#include "gpu/update_dispatch.h"
#include "gpu/update_shell.h"
#include "gpu/update_stages.h"

float Cuda_Update_Shell(std::uint32_t* word) {
  // Until the region update is built, a region asks for the full build: it
  // leaves exactly the surface the update would, only later.
  (void)word;
  return Cuda_Compute_Shell();
}
