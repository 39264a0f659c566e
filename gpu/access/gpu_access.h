// The GPU primitives: the lock over the device, time-sliced launches, the
// prefix scan and the minimum and maximum reductions.
#pragma once

#include "gpu/access/access_lock.h"
#include "gpu/access/chunked_launch.h"
#include "gpu/access/cuda_fatal.h"
#include "gpu/access/gpu_version.h"
#include "gpu/access/minmax.h"
#include "gpu/access/scan.h"
