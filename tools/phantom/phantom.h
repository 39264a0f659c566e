// The demo data set: a synthetic CT phantom (a body with fat, muscle, lungs,
// heart, liver with a lesion, spleen, kidneys, bladder, vessels, spine, ribs
// and pelvis at realistic Hounsfield units) written as one DICOM series, one
// file a slice, through the program's own DICOM export, with a script that
// reads every slice.
//
// Anatomy is laid out in millimetres over a fixed field of view (360 mm
// square), so every matrix size shows the same body. Slices lie as far apart
// as pixels are wide (cubic voxels, which the GPU volume takes as they are,
// without resampling), centred on the body's middle: the stack is slices x
// pixel width long (270 mm for the demo's 128 x 128 x 96; the anatomy lies
// within +-120 mm, the body goes on beyond). Voxel values are deterministic:
// the same size always gives the same files, apart from the instance UIDs
// and creation times the export stamps.
#pragma once

#include <cstdint>
#include <string>

#include "platform/os/os_handle.h"

namespace phantom {

struct Size {
  int nx = 128;  // columns
  int ny = 128;  // rows
  int nz = 96;   // slices
};

// Accepted sizes: columns and rows 16..1024, slices 1..2048.
inline constexpr int Min_Side = 16, Max_Side = 1024, Min_Slices = 1, Max_Slices = 2048;
[[nodiscard]] bool Size_Valid(const Size& size);

// Field of view and stored-value offset.
inline constexpr double Fov_mm = 360.0;  // across x and y
inline constexpr int Hu_Offset = 1024;      // stored = HU + 1024, rescale intercept -1024
inline constexpr int Hu_Min = -1024, Hu_Max = 3071;

// Geometry of the series: pixel spacing, slice spacing (= thickness) and the
// patient position of the centre of voxel (0, 0, k).
struct Geometry {
  double dx, dy, dz;  // dz = dx
  double length;      // along z, nz * dz
  double x0, y0;  // first voxel centre, patient x (towards the left) and y (towards the back)
  double z0;      // z of slice 0 (the head end); slice k lies at z0 - k * dz
};
[[nodiscard]] Geometry Geometry_Of(const Size& size);

// [any thread] The tissue at the patient point (x, y, z) mm, in HU, without noise.
[[nodiscard]] int Tissue_HU(double x, double y, double z);

// The bones a threshold picks: cortical shells of the vertebrae, their
// arches, ribs and the iliac blades, all at 600 HU or more and lying on top
// of the soft tissues. Every other tissue, cancellous bone and contrast
// vessels included, stays at 280 HU or less; with the noise of at most
// Noise_HU either way, any threshold between 293 and 587 HU (the stored
// value adds Hu_Offset) keeps exactly the bone voxels. Bone_Threshold_HU is
// the one the demo, the tests and the benchmarks use.
inline constexpr int Noise_HU = 12;
inline constexpr int Bone_Min_HU = 600, Soft_Max_HU = 280;
inline constexpr int Bone_Threshold_HU = 400;
inline constexpr int Bone_Threshold_Stored = Bone_Threshold_HU + Hu_Offset;
static_assert(Soft_Max_HU + Noise_HU < Bone_Threshold_HU && Bone_Threshold_HU <= Bone_Min_HU - Noise_HU);

// [any thread] Whether the noiseless tissue at (x, y, z) mm is bone.
[[nodiscard]] bool Is_Bone(double x, double y, double z);
// [any thread] The bone voxels of a series of `size`: voxel centres holding
// bone (0 for a size out of range). It walks the geometry voxel by voxel,
// about a second for 512 x 512 x 300.
[[nodiscard]] std::int64_t Bone_Voxels(const Size& size);

// [any thread] Slice `k` as stored values (HU + Hu_Offset, noise included),
// size.nx * size.ny values, rows top to bottom. `out` must hold that many.
void Slice_Values(const Size& size, int k, uint16_t* out);

// File name of slice `k` (from 0) inside the series folder: "slice_0001.dcm"...
[[nodiscard]] std::string Slice_Name(int k);
// Name of the reading script inside the series folder.
inline constexpr char Script_Name[] = "demo.scp";

// [one export at a time] Writes the series and then its script into
// `folder` (created when missing). The DICOM module tables must be set up
// (DICOM_Module_Setup) before. 1, or 0 after a report through Error_Fct to
// `window`: a size out of range, a folder that cannot be made, a name the
// script language cannot quote, a slice or the script not written. The
// script is written last, under a temporary name and renamed, so its
// presence means the series is complete. Every series is of the same
// patient and study; `series` is the series number its slices carry (the
// program puts slices of one number into one series, whatever their size).
int Write_Series(Win_Handle window, const std::string& folder, const Size& size, int series = 1);

// The script line that reads `path`: read: image "path", with '%' doubled.
// False when the path holds a double quote or a control character, which a
// script line cannot carry.
[[nodiscard]] bool Read_Line(const std::string& path, std::string* line);

}  // namespace phantom
