// The GPU primitives: the lock over the device, time-sliced launches, the
// prefix scan and the minimum and maximum reductions.
#pragma once

#include "gpu/access_lock.h"
#include "gpu/chunked_launch.h"
#include "gpu/cuda_fatal.h"
#include "gpu/gpu_version.h"
#include "gpu/minmax.h"
#include "gpu/scan.h"
