// Vorlan_2D_Volume: the node directly below the 2D root that holds the GPU
// frames of one slice direction, and the four voxel callbacks through which
// GPU frames read and write the host copies of the GPU volume (user
// buffers 80, 82, 83 of `$CUDA_GROUP`, Cuda_DB).
#pragma once

#include <cstdint>

#include "core/model/tree_2d.h"

class Vorlan_2D_Frame;

class Vorlan_2D_Volume : public Vorlan_2D {
 public:
  // [gui thread] Class 0x2FFD, title "Cuda_Volume", name "dir X-Y", "dir X-Z"
  // or "dir Z-Y" for directions 0, 1, 2; the parent is set, not told (the
  // caller adds the child).
  Vorlan_2D_Volume(Vorlan_2D* parent, std::uint8_t direction);
  // [gui thread] Checks the object, then deletes the GPU frames.
  ~Vorlan_2D_Volume() override;

  std::uint8_t Direction = 0;  // 0 slices along z, 1 along y, 2 along x
};

// Voxel callbacks of GPU frames. The point is in the frame's pixels (x, y,
// slice), truncated toward zero and mapped by the frame's orientation.
// [frame code's thread; no lock taken: the caller holds what guards the host copies]
// Grey level at the point: from buffer 83 with a record, from the host save
// copy `$CUDA_LOC_SAV` without; 0.0 outside the region of interest or volume.
float Cuda_Volume_GLI_Get(Vorlan_2D* frame, Kest_Image* record, Vector_4* point);
// Label at the point (the region of interest does not apply); 0 outside.
std::uint8_t Cuda_Volume_TAG_Get(Vorlan_2D* frame, Kest_Image* record, Vector_4* point);
// Stores a grey level in buffer 83. 1 written, 0 not.
int Cuda_Volume_GLI_Set(Vorlan_2D* frame, Kest_Image* record, Vector_4* point, float value);
// Marks the label used in the frame, then stores it in buffer 82 when the
// voxel (after the frame's third matrix) lies in the region of interest;
// with CUDA_FLAG_SHARE_TAG also in the parent's buffer 82 when the parent's
// label resolution holds the voxel. 1 written, 0 not.
int Cuda_Volume_TAG_Set(Vorlan_2D* frame, Kest_Image* record, Vector_4* point, std::uint8_t label);

// [tree builder's thread] Installs the four callbacks in a GPU frame.
void Cuda_Volume_Frame_Setup(Vorlan_2D_Frame* frame);

// [gui thread, start-up] Attaches the GPU copies to the model: frames of the
// GPU volume get the access functions above as they register, and the undo
// ring applies voxel records through undo_voxel.h.
void Gpu_Volume_Attach();
