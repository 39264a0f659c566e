// Private to gpu_access: launches of the reduction kernels. Answers the
// launch's error; an unsupported block size answers cudaErrorInvalidConfiguration.
#pragma once

#include "platform/device/device_runtime.h"

template <class T>
cudaError_t Minmax_Launch(bool maximum, unsigned blocks, unsigned threads, bool power_of_two, const T* in, T* out,
                          unsigned n);
