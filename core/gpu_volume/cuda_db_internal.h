// Private to the GPU copies: the GPU lock held for a scope, the host-copy
// buffers of a node, and the names of one volume's side.
#pragma once

#include <cstdint>

#include "core/gpu_volume/cuda_vars.h"
#include "gpu/access/access_hold.h"

class Vorlan_2D;
class Vorlan_Buffer;

namespace cuda_db {

// The source unit the fatal text names.
inline constexpr char Unit[] = "Cuda_DB";

using Gpu_Hold = Access_Cuda_Hold;

// The user buffer `id` of `node`, or NULL; a wrong magic is warned about
// ("Invalid buffer class structure in <part>") and the buffer still used.
Vorlan_Buffer* Buffer_Get(Vorlan_2D* node, std::uint32_t id, const char* part);
// Buffer_Get, or a new buffer of priority 4 named `name` (with `bytes`
// zeroed bytes when not 0) attached to the node. NULL on memory failure
// (reported at level 1 with `line`).
Vorlan_Buffer* Buffer_Make(Vorlan_2D* node, std::uint32_t id, const char* name, std::uint32_t bytes,
                           const char* part, int line);
// The buffer's data when it holds at least `bytes` bytes, else NULL.
void* Data_Of(Vorlan_Buffer* buffer, std::uint64_t bytes);

// The node that holds the label copies: the group's parent while labels are
// shared, else the group.
Vorlan_2D* Label_Node(Vorlan_2D* group);

// [any thread, undo mutex held by the ring] The host copies an undo or redo
// of pixel records (`payload`, Undo_Pixel_TAG records with merge bits 0x40,
// Undo_Pixel_GLI with 0x10) wrote, to the GPU volume (undo_pixel_upload.cpp).
void Pixel_Undo_Upload(std::uint64_t bits, const void* payload);

}  // namespace cuda_db

#include "gpu/access/cuda_fatal.h"

// Takes the fatal path, naming the copies' unit, when `call` fails.
#define CUDA_DB_CHECK(call, label)                                                        \
  do {                                                                                    \
    const cudaError_t cuda_db_status_ = (call);                                           \
    if (cuda_db_status_ != cudaSuccess)                                                   \
      Cuda_Fatal_Error(cuda_db_status_, (label), ::cuda_db::Unit, __LINE__);              \
  } while (0)
