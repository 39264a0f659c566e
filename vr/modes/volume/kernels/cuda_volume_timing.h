// Private to vr_volume_gpu: the chunk clock and pause the volume brush's
// loops use (Cuda_Volume_Edit_Timing sets them; NULL is the default).
#pragma once

#include "gpu/access/chunked_launch.h"

const Chunk_Clock* Volume_Edit_Clock();
void (*Volume_Edit_Pause())();
