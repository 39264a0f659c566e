// The GPU lock held for a scope: entered when the hold is made, left on
// every way out of the scope, with one label for both ends.
#pragma once

#include "gpu/access_lock.h"

class Access_Cuda_Hold {
 public:
  explicit Access_Cuda_Hold(const char* label) : label_(label) { Access_Cuda_Data_Init(label_); }
  ~Access_Cuda_Hold() { Access_Cuda_Data_End(label_); }
  Access_Cuda_Hold(const Access_Cuda_Hold&) = delete;
  Access_Cuda_Hold& operator=(const Access_Cuda_Hold&) = delete;

 private:
  const char* label_;
};
