// Grey levels to display colours and to real-world values.
//
// A Grey_Mapping is prepared once per frame (data type, rescale and display
// window) and then converts stored values to packed RGBA words (red in the
// low byte) through the current grey-level colour map. Each caller owns its
// mapping, so two threads building two frames never mix their settings; the
// Fct_GLI_2_Color functions use one mapping per thread.
//
// The module variables ($COLORMAP_GLI_*, $GLI_COLOR_*, $COLOR_VAL_*) are
// looked up at preparation; converting reads no variable and takes no lock.
#pragma once

#include <climits>
#include <cstdint>

class Vorlan_2D_Frame;

// Stored values that carry no grey level.
inline constexpr std::int32_t GLI_VALUE_INVALID = 0x7FFFFFFF;
inline constexpr std::int32_t GLI_VALUE_FILL = 0x7FFFFFFE;

// [any thread] A grey value as a stored integer: truncated toward zero,
// saturating at the int range (so the missing marker 2147483648.0 becomes
// GLI_VALUE_INVALID); NaN gives GLI_VALUE_INVALID.
inline std::int32_t GLI_To_Int(float v) {
  if (!(v == v)) return GLI_VALUE_INVALID;
  if (v >= 2147483647.0f) return GLI_VALUE_INVALID;
  if (v <= -2147483648.0f) return INT32_MIN;
  return static_cast<std::int32_t>(v);
}

class Grey_Mapping {
 public:
  // [caller's thread] Prepares with the window $COLOR_VAL_MIN .. $COLOR_VAL_MAX
  // (−1024 .. 4096 while they are not registered). Always 1.
  std::uint32_t Prepare(std::uint8_t type, float slope, float intercept);
  // [caller's thread] 1 when prepared; 0 for grey data without a colour map
  // (the previous map is kept).
  std::uint32_t Prepare(std::uint8_t type, float slope, float intercept, float low, float high);
  // [caller's thread] The RGBA word of a stored value under this mapping.
  std::uint32_t Color(std::int32_t value) const;

  float Offset() const { return offset_; }
  float Scale() const { return scale_; }

 private:
  std::uint32_t Color_Sample(std::int32_t value) const;
  int Component(int c) const;

  std::uint8_t type_ = 0;
  float offset_ = 0.0f;
  float scale_ = 1.0f;
  std::uint32_t size_ = 4096;
  const std::uint32_t* map_ = nullptr;
  const std::uint32_t* fill_ = nullptr;
  const std::uint32_t* invalid_ = nullptr;
  const std::uint8_t* component_ = nullptr;
  const std::uint8_t* display_ = nullptr;
};

// [any thread] The calling thread's mapping: the three- and five-argument
// forms prepare it, the one-argument form converts with it. Prepare and
// convert on the same thread.
std::uint32_t Fct_GLI_2_Color(std::uint8_t type, float slope, float intercept);
std::uint32_t Fct_GLI_2_Color(std::uint8_t type, float slope, float intercept, float low, float high);
std::uint32_t Fct_GLI_2_Color(int value);

// [any thread] The real-world value of a stored value of the frame (its
// data type and rescale); 0 for a missing frame (warned).
float Fct_GLI_2_Float(Vorlan_2D_Frame* frame, int value);
