// Compiled by the configure step, once per case: the named words compile,
// a bare number or a word of the other kind does not.
#include "gpu/dispatch/update_dispatch.h"

int Send() {
#if defined(VORLAN_RAW_WORD)
  return Fct_Cuda_Dispatch(0xA0000140);
#elif defined(VORLAN_RAW_FLAG)
  const Cuda_Flag_Word busy = 0x700;
  return int(busy.bits);
#elif defined(VORLAN_MIXED_WORD)
  return Fct_Cuda_Dispatch(CUDA_FLAG_DISPATCH);
#else
  const Cuda_Flag_Word busy = CUDA_FLAG_VBO_SURFACE | CUDA_FLAG_DISPATCH;
  return Fct_Cuda_Dispatch(CUDA_UPDATE_REGION | CUDA_UPDATE_NOTIFY | CUDA_UPDATE_SHELL | CUDA_UPDATE_CLIP_TAG) +
         int(busy.bits);
#endif
}
