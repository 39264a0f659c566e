// Names of the variables the VR volume mode registers. The GPU stages read
// them and take a missing one for the module not loaded. A part that reads
// one by name takes it from here, so each name is spelt once; the text stays
// the name scripts and state files use.
#pragma once

namespace var_names {

inline constexpr char VOXEL_BCK_FLAG[] = "$VOXEL_BCK_FLAG";
inline constexpr char VOXEL_BCK_VAL[] = "$VOXEL_BCK_VAL";
inline constexpr char VOXEL_BORDER[] = "$VOXEL_BORDER";
inline constexpr char VOXEL_CLIP_FLAG[] = "$VOXEL_CLIP_FLAG";
inline constexpr char VOXEL_CLIP_VAL[] = "$VOXEL_CLIP_VAL";
inline constexpr char VOXEL_GLI_FLAG[] = "$VOXEL_GLI_FLAG";
inline constexpr char VOXEL_GLI_VAL[] = "$VOXEL_GLI_VAL";
inline constexpr char VOXEL_GRD_FLAG[] = "$VOXEL_GRD_FLAG";
inline constexpr char VOXEL_GRD_VAL[] = "$VOXEL_GRD_VAL";
inline constexpr char VOXEL_OPACITY[] = "$VOXEL_OPACITY";
inline constexpr char VOXEL_REJECT[] = "$VOXEL_REJECT";
inline constexpr char VOXEL_SIZE[] = "$VOXEL_SIZE";
inline constexpr char VOXEL_SLOPE[] = "$VOXEL_SLOPE";
inline constexpr char VOXEL_VIEW_GLI[] = "$VOXEL_VIEW_GLI";
inline constexpr char VOXEL_VIEW_GRD[] = "$VOXEL_VIEW_GRD";
inline constexpr char VR_DATA_NB[] = "$VR_DATA_NB";
inline constexpr char VR_DATA_PT[] = "$VR_DATA_PT";

}  // namespace var_names
