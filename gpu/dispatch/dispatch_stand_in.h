// A stand-in for the pipeline's stages, for the tests of the modules that
// dispatch: they see the words they ask for without a device volume.
#pragma once

#include "core/model/pipeline_words.h"

// [before dispatches] Sends every later Fct_Cuda_Dispatch to `stand_in`
// instead of the stages (NULL: to the stages again) and answers the
// previous one.
using Cuda_Dispatch_Fct = int (*)(Dispatch_Word word);
Cuda_Dispatch_Fct Cuda_Dispatch_Stand_In(Cuda_Dispatch_Fct stand_in);
