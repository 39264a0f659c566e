// Inside the writer: one IGB volume file.
#pragma once

#include <cstdint>
#include <string>

#include "support/datawriter/data_writer.h"

namespace dw {

// Where the voxels of a written IGB file start: the header is padded so the
// data are aligned.
inline constexpr std::size_t Igb_Data_Offset = 1024;

// Checks the volume's counts; answers the voxel count, 0 after a report.
uint64_t Volume_Voxels(const char* who, const Data_Volume& v);

// Writes `path` as IGB: "float" voxels from v.grey when `labels` is false,
// "byte" voxels from v.tag otherwise. True when the file is in place.
bool Write_Igb(const char* who, const std::string& path, const Data_Volume& v, bool labels);

}  // namespace dw
