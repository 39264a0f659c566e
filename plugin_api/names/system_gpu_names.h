// Names of the variables the module in plugins/system/system_gpu registers. A
// part that reads one by name takes it from here, so each name is spelt once;
// the text stays the name scripts and state files use.
#pragma once

namespace var_names {

// Compile-time text constants for looking up the GPU module's variables: a reader passes one as
// the name to the owning module's Variable_Get and gets back an untyped address, with the count
// and type reported separately. Nothing here registers a variable or holds its value, so including
// the header does not show that the variable exists. The constants share one namespace with the
// other name headers, so a name moved to another header must leave this one, or a source including
// both fails to compile on the redefinition.
inline constexpr char CUDA_CAR_GLI[] = "$CUDA_CAR_GLI";
inline constexpr char CUDA_CAR_INC[] = "$CUDA_CAR_INC";
inline constexpr char CUDA_CAR_ORG[] = "$CUDA_CAR_ORG";
inline constexpr char CUDA_CAR_RES[] = "$CUDA_CAR_RES";
inline constexpr char CUDA_CAR_SAV[] = "$CUDA_CAR_SAV";
inline constexpr char CUDA_CAR_TAG[] = "$CUDA_CAR_TAG";
inline constexpr char CUDA_CLIP_DIR[] = "$CUDA_CLIP_DIR";
inline constexpr char CUDA_CLIP_SIZE[] = "$CUDA_CLIP_SIZE";
// This one ends in COUNT where the other counts in this list end in NB, so a search for that
// suffix misses it.
inline constexpr char CUDA_COUNT[] = "$CUDA_COUNT";
inline constexpr char CUDA_DELETE_COLOR[] = "$CUDA_DELETE_COLOR";
// Match the whole text, not its ending: CUDA_CLIP_DIR, CUDA_EDIT_DIR, CUDA_GRD_DIR and
// CUDA_PROJECT_DIR are separate variables.
inline constexpr char CUDA_DIR[] = "$CUDA_DIR";
inline constexpr char CUDA_DISPLAY[] = "$CUDA_DISPLAY";
inline constexpr char CUDA_EDIT_DIR[] = "$CUDA_EDIT_DIR";
inline constexpr char CUDA_EDIT_MODE[] = "$CUDA_EDIT_MODE";
inline constexpr char CUDA_EDIT_PRESSURE[] = "$CUDA_EDIT_PRESSURE";
inline constexpr char CUDA_EDIT_RADIUS[] = "$CUDA_EDIT_RADIUS";
inline constexpr char CUDA_EDIT_SHAPE[] = "$CUDA_EDIT_SHAPE";
inline constexpr char CUDA_EDIT_SPEED[] = "$CUDA_EDIT_SPEED";
inline constexpr char CUDA_FILL_COLOR[] = "$CUDA_FILL_COLOR";
inline constexpr char CUDA_FLAG[] = "$CUDA_FLAG";
inline constexpr char CUDA_FLT_GLI[] = "$CUDA_FLT_GLI";
// As an array it keeps its length: this text has 9 characters, so sizeof gives 10 with the closing
// zero. Once passed as a const char pointer that length is lost.
inline constexpr char CUDA_FPS[] = "$CUDA_FPS";
inline constexpr char CUDA_GEOM[] = "$CUDA_GEOM";
inline constexpr char CUDA_GRD_AMP[] = "$CUDA_GRD_AMP";
inline constexpr char CUDA_GRD_DIR[] = "$CUDA_GRD_DIR";
inline constexpr char CUDA_GRD_MAX[] = "$CUDA_GRD_MAX";
inline constexpr char CUDA_GRD_MIN[] = "$CUDA_GRD_MIN";
inline constexpr char CUDA_GROUP[] = "$CUDA_GROUP";
inline constexpr char CUDA_HOLE_COLOR[] = "$CUDA_HOLE_COLOR";
inline constexpr char CUDA_LOC_SAV[] = "$CUDA_LOC_SAV";
// The four MASK names mirror CUDA_NODE_NB, CUDA_NODE_POS, CUDA_POLY_IND and CUDA_POLY_NB; dropping
// MASK still compiles but looks up a different variable.
inline constexpr char CUDA_MASK_NODE_NB[] = "$CUDA_MASK_NODE_NB";
inline constexpr char CUDA_MASK_NODE_POS[] = "$CUDA_MASK_NODE_POS";
inline constexpr char CUDA_MASK_POLY_IND[] = "$CUDA_MASK_POLY_IND";
inline constexpr char CUDA_MASK_POLY_NB[] = "$CUDA_MASK_POLY_NB";
inline constexpr char CUDA_NODE_NB[] = "$CUDA_NODE_NB";
inline constexpr char CUDA_NODE_POS[] = "$CUDA_NODE_POS";
inline constexpr char CUDA_OPTIMIZE_COLOR[] = "$CUDA_OPTIMIZE_COLOR";
// ORG comes first in these two names but last in CUDA_CAR_ORG and CUDA_WRK_ORG, so CUDA_ORG_RES
// must not be swapped for either.
inline constexpr char CUDA_ORG_DATA[] = "$CUDA_ORG_DATA";
inline constexpr char CUDA_ORG_RES[] = "$CUDA_ORG_RES";
inline constexpr char CUDA_OUTSIDE_COLOR[] = "$CUDA_OUTSIDE_COLOR";
inline constexpr char CUDA_POLY_COL[] = "$CUDA_POLY_COL";
inline constexpr char CUDA_POLY_IND[] = "$CUDA_POLY_IND";
inline constexpr char CUDA_POLY_NB[] = "$CUDA_POLY_NB";
inline constexpr char CUDA_PREVIEW_COLOR[] = "$CUDA_PREVIEW_COLOR";
inline constexpr char CUDA_PREVIEW_MODE[] = "$CUDA_PREVIEW_MODE";
inline constexpr char CUDA_PROJECT_COLOR[] = "$CUDA_PROJECT_COLOR";
inline constexpr char CUDA_PROJECT_DIR[] = "$CUDA_PROJECT_DIR";
inline constexpr char CUDA_PROJECT_MODE[] = "$CUDA_PROJECT_MODE";
inline constexpr char CUDA_REFRESH_CAR[] = "$CUDA_REFRESH_CAR";
inline constexpr char CUDA_ROI_MAX[] = "$CUDA_ROI_MAX";
inline constexpr char CUDA_ROI_MIN[] = "$CUDA_ROI_MIN";
inline constexpr char CUDA_ROI_SAMPLING[] = "$CUDA_ROI_SAMPLING";
inline constexpr char CUDA_SELECT_COLOR[] = "$CUDA_SELECT_COLOR";
inline constexpr char CUDA_SELECT_MODE[] = "$CUDA_SELECT_MODE";
inline constexpr char CUDA_SHELL_FACE[] = "$CUDA_SHELL_FACE";
inline constexpr char CUDA_SHELL_VOX[] = "$CUDA_SHELL_VOX";
inline constexpr char CUDA_TRANSFORM[] = "$CUDA_TRANSFORM";
inline constexpr char CUDA_VIEW[] = "$CUDA_VIEW";
inline constexpr char CUDA_VOXEL_COL[] = "$CUDA_VOXEL_COL";
inline constexpr char CUDA_VOXEL_FLAG[] = "$CUDA_VOXEL_FLAG";
inline constexpr char CUDA_VOXEL_ID[] = "$CUDA_VOXEL_ID";
inline constexpr char CUDA_VOXEL_NB[] = "$CUDA_VOXEL_NB";
// The WRK and CAR names share the endings GLI, INC, ORG, RES and TAG. MAX and MIN exist only for
// WRK and SAV only for CAR, so code switching between the two sets cannot just change the prefix.
inline constexpr char CUDA_WRK_GLI[] = "$CUDA_WRK_GLI";
inline constexpr char CUDA_WRK_INC[] = "$CUDA_WRK_INC";
inline constexpr char CUDA_WRK_MAX[] = "$CUDA_WRK_MAX";
inline constexpr char CUDA_WRK_MIN[] = "$CUDA_WRK_MIN";
inline constexpr char CUDA_WRK_ORG[] = "$CUDA_WRK_ORG";
inline constexpr char CUDA_WRK_RES[] = "$CUDA_WRK_RES";
inline constexpr char CUDA_WRK_TAG[] = "$CUDA_WRK_TAG";

}  // namespace var_names
