/*
 * Converts a projection direction to two slider angles and back, picks undo text formats, and runs
 * a fixed pool of falling drops. Angles_Of and Direction_Of share one convention, so a unit
 * direction survives the round trip up to float rounding. Rain_Seed fills the pool on its first
 * call; after that it only recycles drops that Rain_Advance has carried to z 1 or beyond.
 */
#include "vr/modes/sculpt/sculpt_proj_rules.h"

#include <cmath>

#include "support/utilcore/messages.h"

namespace sculpt_proj {

namespace {

constexpr float Proj_Degree = 0.017453292f;
constexpr char Proj_Undo_Project[] = "Del \"Project\": " STYLE_BLUE "(%s)";
constexpr char Proj_Undo_Outside[] = "Del \"Outside\": " STYLE_BLUE "(%s)";
constexpr char Proj_Undo_Other[] = "TAG Del: " STYLE_BLUE "(%s)";
constexpr char Proj_Undo_Burn[] = "Project-2-GLI: " STYLE_BLUE "(%s)";

}  // namespace

Angles Angles_Of(float x, float y, float z) {
  Angles a;
  if (!std::isfinite(x) || !std::isfinite(z) || (x == 0.0f && z == 0.0f)) {
    a.azimuth = 0.0f;
  } else {
    a.azimuth = float(std::atan2(double(x), double(z)) * 180.0 / 3.14159265358979323846);
    // atan2 answers -180 for x = -0.0 with a negative z; folding it onto 180 gives that direction
    // one slider value.
    if (a.azimuth <= -180.0f) a.azimuth = 180.0f;
  }
  // acos of a value beyond ±1 (a direction longer than 1) is no number.
  double c = std::isnan(y) ? 0.0 : double(y);
  c = c > 1.0 ? 1.0 : (c < -1.0 ? -1.0 : c);
  a.elevation = float(180.0 - std::acos(c) * 180.0 / 3.14159265358979323846);
  return a;
}

void Direction_Of(const Angles& a, float* x, float* y, float* z) {
  const float az = a.azimuth * Proj_Degree, el = a.elevation * Proj_Degree;
  *x = std::sin(el) * std::sin(az);
  *y = -std::cos(el);
  *z = std::sin(el) * std::cos(az);
}

const char* Clear_Undo_Format(std::uint8_t mask) {
  // Only the exact one-bit masks match; a combined mask such as 0x48 gets the general text.
  if (mask == 0x08) return Proj_Undo_Project;
  if (mask == 0x40) return Proj_Undo_Outside;
  return Proj_Undo_Other;
}

const char* Burn_Undo_Format() { return Proj_Undo_Burn; }

namespace {

void Rain_Place(Vector_4* d, int i, float (*random)()) {
  if (i < Rain_Family_B) {
    d->x = random();
    d->y = random();
  } else {
    // Products of two draws crowd the drops towards the middle.
    const float r1 = random(), r2 = random(), r3 = random(), r4 = random();
    d->x = r1 * r2;
    d->y = r3 * r4;
  }
}

}  // namespace

void Rain_Seed(Rain* rain, float (*random)()) {
  if (!rain->seeded) {
    for (int i = 0; i < Rain_Drops; ++i) {
      Rain_Place(&rain->drop[i], i, random);
      rain->drop[i].z = random();
      rain->drop[i].w = 1.0f;
    }
    rain->seeded = true;
    return;
  }
  for (int i = 0; i < Rain_Drops; ++i) {
    if (rain->drop[i].z < 1.0f) continue;
    Rain_Place(&rain->drop[i], i, random);
    // At 0.0012 a step, a recycled drop takes about 2000 advances to reach z 1 again. Its w stays
    // 1 from the first seeding.
    rain->drop[i].z = -1.4f;
  }
}

void Rain_Advance(Rain* rain) {
  for (Vector_4& d : rain->drop) d.z += Rain_Step;
}

}  // namespace sculpt_proj
