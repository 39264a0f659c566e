/*
 * Raises, reads and takes the unsaved bits of one flag word, masking with CUDA_FLAG_UNSAVED so
 * that callers cannot touch its other bits by mistake.
 */
#include "core/gpu_volume/unsaved_mark.h"

#include "core/gpu_volume/cuda_vars.h"
#include "core/model/shared_word.h"

namespace {

// `bits` set in `flag` (NULL: the bound word) in one change.
void Raise(std::uint32_t* flag, Cuda_Flag_Word bits) {
  std::uint32_t* word = flag != nullptr ? flag : cuda_vars::Flag();
  // With no word bound, or no bits left after the callers' masking, nothing is written.
  if (word != nullptr && bits != Cuda_Flag_Word{}) (void)Shared_Set_Bits(word, bits.bits);
}

}  // namespace

void Cuda_Unsaved_Raise(Cuda_Flag_Word parts, std::uint32_t* flag) { Raise(flag, parts & CUDA_FLAG_UNSAVED); }

void Cuda_Device_Edited(Cuda_Flag_Word parts, std::uint32_t* flag) {
  Cuda_Flag_Word bits = parts & CUDA_FLAG_UNSAVED;
  // A label edit thus raises two bits, unsaved and host, in Raise's single change.
  if (bits.Meets(CUDA_FLAG_UNSAVED_TAG)) bits |= CUDA_FLAG_HOST_TAG;
  if (bits.Meets(CUDA_FLAG_UNSAVED_GLI)) bits |= CUDA_FLAG_HOST_GLI;
  Raise(flag, bits);
}

Cuda_Flag_Word Cuda_Unsaved_Now() {
  const std::uint32_t* word = cuda_vars::Flag();
  return word != nullptr ? Cuda_Flag_Word(Shared_Load(word)) & CUDA_FLAG_UNSAVED : Cuda_Flag_Word{};
}

Cuda_Flag_Word Cuda_Unsaved_Take() {
  std::uint32_t* word = cuda_vars::Flag();
  // Clearing and reading are one call, so no mark raised between them is lost.
  return word != nullptr ? Cuda_Flag_Word(Shared_Clear_Bits(word, CUDA_FLAG_UNSAVED.bits)) & CUDA_FLAG_UNSAVED
                         : Cuda_Flag_Word{};
}
