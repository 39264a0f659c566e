// The phantom's anatomy. Shapes are ellipsoids and cylinders along z in
// patient coordinates (x towards the patient's left, y towards the back, z
// towards the head); later shapes lie on top of earlier ones.
#include <algorithm>
#include <cmath>

#include "tools/phantom/phantom.h"

namespace phantom {

namespace {

// Inside the ellipsoid centred on (cx, cy, cz) with semi-axes (ax, ay, az).
bool In_Ellipsoid(double x, double y, double z, double cx, double cy, double cz, double ax, double ay, double az) {
  const double u = (x - cx) / ax, v = (y - cy) / ay, w = (z - cz) / az;
  return u * u + v * v + w * w <= 1.0;
}

// Squared normalised radius in the ellipse centred on (cx, cy), semi-axes (ax, ay).
double Ellipse_R2(double x, double y, double cx, double cy, double ax, double ay) {
  const double u = (x - cx) / ax, v = (y - cy) / ay;
  return u * u + v * v;
}

double Distance(double x, double y, double cx, double cy) { return std::hypot(x - cx, y - cy); }

// Position inside a repeating band of `period` mm along z, from 0.
double Along(double z, double period) { return std::fmod(z + 100.0 * period, period); }

// Body outline: an elliptic cylinder a little wider in the abdomen.
constexpr double Body_Cy = 10.0;
double Body_Ax(double z) { return 160.0 + 8.0 * std::clamp(-z / 40.0, 0.0, 1.0); }
constexpr double Body_Ay = 112.0;
constexpr double Fat_mm = 12.0;

// HU of the tissues.
constexpr int Air = -1000, Fat = -100, Muscle = 45, Lung = -850, Myocardium = 45, Blood_Pool = 220,
              Liver = 60, Lesion = 15, Spleen = 50, Kidney_Cortex = 160, Kidney_Medulla = 35, Bladder = 8,
              Aorta = 280, Vena_Cava = 160, Cortical_Bone = 900, Cancellous_Bone = 250, Disc = 90,
              Spinal_Canal = 15, Rib = 800, Iliac_Bone = 600;
// The gap a threshold separates the bones by.
static_assert(std::min({Cortical_Bone, Rib, Iliac_Bone}) >= Bone_Min_HU);
static_assert(std::max({Air, Fat, Muscle, Lung, Myocardium, Blood_Pool, Liver, Lesion, Spleen, Kidney_Cortex,
                        Kidney_Medulla, Bladder, Aorta, Vena_Cava, Cancellous_Bone, Disc, Spinal_Canal}) <=
              Soft_Max_HU);

// The skeleton lies on top of every soft tissue and its pieces never touch
// one another, so a voxel is bone exactly when one of these shapes holds it.
// 0 where there is no skeleton, else its HU.
int Skeleton_HU(double x, double y, double z) {
  // Pelvis: two iliac blades below the abdomen.
  if (z < -70 && (Ellipse_R2(x, y, -95, 55, 35, 14) <= 1.0 || Ellipse_R2(x, y, 95, 55, 35, 14) <= 1.0))
    return Iliac_Bone;
  // Spine: vertebral arch around the canal, then the body (a cortical shell
  // round cancellous bone), with a disc every 32 mm.
  const double arch = Distance(x, y, 0, 98);
  if (arch <= 9.0) return Spinal_Canal;
  if (arch <= 16.0 && y > 88.0) return Cortical_Bone;
  const double vertebra = Distance(x, y, 0, 66);
  if (vertebra <= 20.0) return Along(z, 32.0) < 6.0 ? Disc : vertebra > 17.0 ? Cortical_Bone : Cancellous_Bone;
  // Ribs: arcs under the muscle wall of the chest, one every 24 mm.
  if (z > 0 && Along(z, 24.0) < 9.0 && std::abs(x) > 30.0) {
    const double r2 = Ellipse_R2(x, y, 0.0, Body_Cy, Body_Ax(z) - Fat_mm, Body_Ay - Fat_mm);
    if (r2 > 0.80 && r2 < 0.88) return Rib;
  }
  return 0;
}

}  // namespace

int Tissue_HU(double x, double y, double z) {
  const double ax = Body_Ax(z);
  const double body = Ellipse_R2(x, y, 0.0, Body_Cy, ax, Body_Ay);
  if (body > 1.0) return Air;
  if (const int bone = Skeleton_HU(x, y, z); bone != 0) return bone;
  int hu = Ellipse_R2(x, y, 0.0, Body_Cy, ax - Fat_mm, Body_Ay - Fat_mm) > 1.0 ? Fat : Muscle;
  // Chest.
  if (In_Ellipsoid(x, y, z, -78, 8, 92, 55, 78, 75) || In_Ellipsoid(x, y, z, 78, 8, 92, 55, 78, 75)) hu = Lung;
  if (In_Ellipsoid(x, y, z, 15, -18, 70, 55, 48, 40)) hu = Myocardium;
  if (In_Ellipsoid(x, y, z, 15, -18, 70, 35, 30, 26)) hu = Blood_Pool;
  // Abdomen.
  if (In_Ellipsoid(x, y, z, -65, 15, 10, 75, 80, 60)) hu = Liver;
  if (In_Ellipsoid(x, y, z, -80, -5, 15, 14, 14, 14)) hu = Lesion;
  if (In_Ellipsoid(x, y, z, 85, 45, 20, 30, 45, 35)) hu = Spleen;
  for (double side : {-62.0, 62.0}) {
    if (In_Ellipsoid(x, y, z, side, 68, -45, 25, 32, 40)) hu = Kidney_Cortex;
    if (In_Ellipsoid(x, y, z, side, 68, -45, 15, 20, 28)) hu = Kidney_Medulla;
  }
  if (In_Ellipsoid(x, y, z, 0, -10, -100, 45, 35, 30)) hu = Bladder;
  // Vessels.
  if (Distance(x, y, 18, 35) <= 12.0) hu = Aorta;
  if (z < 50 && Distance(x, y, -22, 40) <= 11.0) hu = Vena_Cava;
  return hu;
}

bool Is_Bone(double x, double y, double z) { return Tissue_HU(x, y, z) >= Bone_Threshold_HU; }

std::int64_t Bone_Voxels(const Size& size) {
  if (!Size_Valid(size)) return 0;
  const Geometry g = Geometry_Of(size);
  std::int64_t n = 0;
  for (int k = 0; k < size.nz; ++k) {
    const double z = g.z0 - k * g.dz;
    for (int j = 0; j < size.ny; ++j) {
      const double y = g.y0 + j * g.dy;
      for (int i = 0; i < size.nx; ++i) n += Is_Bone(g.x0 + i * g.dx, y, z);
    }
  }
  return n;
}

Geometry Geometry_Of(const Size& size) {
  Geometry g;
  g.dx = Fov_mm / size.nx;
  g.dy = Fov_mm / size.ny;
  g.dz = g.dx;
  g.length = g.dz * size.nz;
  g.x0 = -Fov_mm / 2 + g.dx / 2;
  g.y0 = -Fov_mm / 2 + g.dy / 2;
  g.z0 = g.length / 2 - g.dz / 2;
  return g;
}

bool Size_Valid(const Size& size) {
  return size.nx >= Min_Side && size.nx <= Max_Side && size.ny >= Min_Side && size.ny <= Max_Side &&
         size.nz >= Min_Slices && size.nz <= Max_Slices;
}

void Slice_Values(const Size& size, int k, uint16_t* out) {
  const Geometry g = Geometry_Of(size);
  const double z = g.z0 - k * g.dz;
  for (int j = 0; j < size.ny; ++j) {
    const double y = g.y0 + j * g.dy;
    for (int i = 0; i < size.nx; ++i) {
      const int hu = Tissue_HU(g.x0 + i * g.dx, y, z);
      // Scanner-like noise of at most Noise_HU from a hash of the voxel, so
      // the same size always gives the same values; air stays quieter.
      uint32_t h = static_cast<uint32_t>(i) * 73856093u ^ static_cast<uint32_t>(j) * 19349663u ^
                   static_cast<uint32_t>(k) * 83492791u;
      h ^= h >> 13;
      h *= 0x5bd1e995u;
      h ^= h >> 15;
      const int noise = static_cast<int>(h % (2u * Noise_HU + 1u)) - Noise_HU;
      const int value = std::clamp(hu + (hu == Air ? noise / 4 : noise), Hu_Min, Hu_Max);
      out[static_cast<std::size_t>(j) * size.nx + i] = static_cast<uint16_t>(value + Hu_Offset);
    }
  }
}

}  // namespace phantom
