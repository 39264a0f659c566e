// Private to gpu_dispatch: what the voxel colour and light map stages share:
// the label's colours, the cut-face grey parameters and the list variables.
#pragma once

#include <cstdint>

#include "core/model/model_variables.h"
#include "gpu/dispatch/kernels/cut_grey_args.h"

// The current label's entry of a label table ($TAG_DIFFUSE, $TAG_AMBIENT,
// ...): `fallback` when the table or $TAG_CUR is missing or the label lies
// past the table, said once at level 2 with the table's name.
std::uint32_t Voxel_Label_Word(Model_Variable& table, const char* name, std::uint32_t fallback);
std::uint8_t Voxel_Label_Byte(Model_Variable& table, const char* name, std::uint8_t fallback);

// The cut-face grey parameters: resolutions and region from the GPU
// module's variables, t and s from the display window and the rescale of
// the group's first frame. False when the GPU volume is not there.
bool Voxel_Cut_Grey_Args(Cut_Grey_Args* out);
