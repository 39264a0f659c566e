/*
 * Converts between a box of inclusive voxel indices and panel handles measured in units of the
 * volume's largest dimension D, and builds the preview's pixels and texts. Panel_From_Box and
 * Box_From_Panel are the two directions; Couple_Min and Couple_Max keep a handle pair in order
 * between them. Both directions go through Axes_Of and Trunc_Index, so they agree on axes and
 * rounding. The functions keep no state: results depend on the arguments alone.
 */
#include "plugins/modes/mode_region/logic/roi_logic.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "support/utilcore/strings.h"

namespace roi {

namespace {

// Values on the step grid come back to their own voxel: a float product
// such as 0.29 x 100 may fall a hair short of 29.
constexpr float kGrid_Guard = 1e-4f;

// Compares three characters without regard to case and ignores the rest, so "Increase" matches
// "inc". A shorter argument fails at its terminator, before anything past it is read.
bool Word_Is(const char* arg, const char* word) {
  for (int i = 0; i < 3; ++i)
    if (arg[i] == '\0' || std::tolower(static_cast<unsigned char>(arg[i])) != word[i]) return false;
  return true;
}

}  // namespace

int Trunc_Index(float x) {
  // Written as a negation so that NaN gives 0 too.
  if (!(x > 0.0f)) return 0;
  return x >= 65535.0f ? 65535 : int(x + kGrid_Guard);
}

Axes Axes_Of(int direction) {
  switch (direction) {
    case 1: return {0, 2, 1};
    case 2: return {2, 1, 0};
    default: return {0, 1, 2};
  }
}

int Box::Largest() const {
  int d = 0;
  for (std::uint16_t r : res) d = r > d ? r : d;
  return d;
}

// Example with D = 512 and step 4: a minimum of 10 drops to 8, handle 8/512; a maximum of 100 gets
// 0.999 of a cell more, 103.996/512, and is written back as 103. The depth axis is left alone.
Handles Panel_From_Box(Box* box, int direction) {
  Handles out;
  const int D = box->Largest();
  if (D == 0) return out;
  const int s = box->Step();
  const Axes a = Axes_Of(direction);
  const float fd = float(D), cell = 0.999f * float(s) / fd;
  auto first = [&](int voxel) { return float(s * (voxel / s)) / fd; };
  out.h_min.value = first(box->min[a.h]);
  out.h_max.value = first(box->max[a.h]) + cell;
  out.v_min.value = first(box->min[a.v]);
  out.v_max.value = first(box->max[a.v]) + cell;
  out.h_min.limit = out.h_max.limit = float(box->res[a.h]) / fd;
  out.v_min.limit = out.v_max.limit = float(box->res[a.v]) / fd;
  for (Handle* h : {&out.h_min, &out.h_max, &out.v_min, &out.v_max}) {
    if (h->value > h->limit) h->value = h->limit;
    h->inc = float(s) / fd;
  }
  box->min[a.h] = std::uint16_t(Trunc_Index(out.h_min.value * fd));
  box->min[a.v] = std::uint16_t(Trunc_Index(out.v_min.value * fd));
  box->max[a.h] = std::uint16_t(Trunc_Index(out.h_max.value * fd));
  box->max[a.v] = std::uint16_t(Trunc_Index(out.v_max.value * fd));
  return out;
}

void Box_From_Panel(Box* box, int direction, const Handles& handles) {
  const int s = box->Step();
  const Axes a = Axes_Of(direction);
  auto voxel = [&](const Handle& h) {
    // A handle without an increment, as Panel_From_Box leaves it when D is 0, gives voxel 0 and
    // avoids the division.
    if (!(h.inc > 0.0f)) return std::uint16_t(0);
    // A maximum comes back as the first voxel of its cell: 103.996 / 4 is 25.999, so 25 steps,
    // voxel 100.
    return std::uint16_t(s * Trunc_Index(h.value / h.inc));
  };
  box->min[a.h] = voxel(handles.h_min);
  box->min[a.v] = voxel(handles.v_min);
  box->max[a.h] = voxel(handles.h_max);
  box->max[a.v] = voxel(handles.v_max);
}

namespace {
void Hold(Handle* h) {
  if (!(h->value > 0.0f)) h->value = 0.0f;
  if (h->value > h->limit) h->value = h->limit;
}
}  // namespace

bool Couple_Min(Handle* min, Handle* max) {
  // The moved handle is held to its range first, so the partner is compared with the corrected
  // value.
  Hold(min);
  if (!(min->value > max->value)) return false;
  if (min->inc > 0.0f)
    max->value = std::floor(min->value / min->inc) * max->inc + 0.999f * max->inc;
  else
    max->value = min->value;
  return true;
}

bool Couple_Max(Handle* min, Handle* max) {
  Hold(max);
  if (!(min->value > max->value)) return false;
  min->value = max->value;
  return true;
}

int Step_After(const char* value, int step) {
  if (value == nullptr) return 0;
  if (Word_Is(value, "inc")) return step >= 4 || step < 1 ? 1 : step + 1;
  if (Word_Is(value, "dec")) return step <= 1 || step > 4 ? 4 : step - 1;
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(value, &end, 10);
  // The whole text must be a number: "3x", an empty text and an overflowing one are refused.
  if (end == value || *end != '\0' || errno == ERANGE || v < 1 || v > 4) return 0;
  return int(v);
}

// Example: slope 1, intercept -1024, window 0 to 1000 and 256 colours turn grey 1524 into 500 *
// 256 / 1000, index 128.
std::uint32_t Grey_Index(float grey, const Grey_Map& map) {
  if (map.size == 0) return 0;
  const float m = std::isfinite(map.slope) && map.slope != 0.0f ? map.slope : 1.0f;
  const float b = std::isfinite(map.intercept) ? map.intercept : 0.0f;
  double t = std::isfinite(grey) ? std::trunc(double(grey)) : 0.0;
  // Held to the 32-bit range first, since converting a larger double to an integer is undefined.
  // The low 16 bits are then read as signed: 40000 becomes -25536.
  if (t < -2147483648.0) t = -2147483648.0;
  if (t > 2147483647.0) t = 2147483647.0;
  const float g = float(static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::int32_t>(t) & 0xFFFF)));
  const float width = map.max - map.min;
  float index;
  if (!(width != 0.0f) || !std::isfinite(width)) {
    index = g * m + b >= map.min ? float(map.size - 1) : 0.0f;
  } else {
    index = std::trunc((g + (b - map.min) / m) * float(map.size) / width * m);
  }
  // Catches NaN as well as values below the window.
  if (!(index > 0.0f)) return 0;
  if (index >= float(map.size - 1)) return map.size - 1;
  return std::uint32_t(index);
}

bool Grey_Image(const float* grey, const std::uint8_t* labels, std::size_t n, const Grey_Map& map,
                std::uint32_t* out) {
  if (map.table == nullptr || map.size == 0) return false;
  for (std::size_t i = 0; i < n; ++i)
    out[i] = (labels[i] & 0x40) != 0 ? map.fill : map.table[Grey_Index(grey[i], map)];
  return true;
}

bool Label_Image(const std::uint8_t* labels, std::size_t n, const Label_Map& map, std::uint32_t* out) {
  if (map.red == nullptr || map.green == nullptr || map.blue == nullptr || map.alpha == nullptr || map.count <= 0)
    return false;
  // The highest label with a colour of its own: the smaller of tag_max and count - 1, and 0 for a
  // negative tag_max.
  const int top = map.tag_max < map.count - 1 ? (map.tag_max > 0 ? map.tag_max : 0) : map.count - 1;
  for (std::size_t i = 0; i < n; ++i) {
    int l = labels[i] & 0x3F;
    if (l > top) l = top;
    float a = map.alpha[l] * 255.0f;
    // NaN and negative alphas become 0; 0.5 gives 127 after truncation.
    a = a > 0.0f ? (a < 255.0f ? a : 255.0f) : 0.0f;
    out[i] = Rgba(map.red[l] >> 8, map.green[l] >> 8, map.blue[l] >> 8, unsigned(a));
  }
  return true;
}

Bands Box_Bands(const Box& box, int direction, int w, int h) {
  const int D = box.Largest();
  if (D == 0) return {0, 0, 0, 0};
  const int s = box.Step();
  const Axes a = Axes_Of(direction);
  // The end lies one step past the maximum, so its whole cell stays bright, but not beyond the
  // volume. With D = 512, step 4, maximum 100 and a 256-pixel preview it is 104 * 256 / 512 = 52.
  const int v_end = box.max[a.v] + s < box.res[a.v] ? box.max[a.v] + s : box.res[a.v];
  const int h_end = box.max[a.h] + s < box.res[a.h] ? box.max[a.h] + s : box.res[a.h];
  return {box.min[a.v] * h / D, v_end * h / D, box.min[a.h] * w / D, h_end * w / D};
}

std::string Voxel_Count(const Box& box) {
  const int s = box.Step();
  int n[3];
  // Counts cells, both ends included: 8 to 103 at step 4 gives 95 / 4 + 1 = 24, the same as 8 to
  // 100.
  for (int k = 0; k < 3; ++k) n[k] = (int(box.max[k]) - int(box.min[k])) / s + 1;
  char grouped[Int_Text_Size];
  (void)Int_2_Str(static_cast<long long>(n[0]) * n[1] * n[2], grouped);
  char text[128];
  std::snprintf(text, sizeof text, "%-dx%-dx%-d = %s voxels", n[0], n[1], n[2], grouped);
  return text;
}

}  // namespace roi
