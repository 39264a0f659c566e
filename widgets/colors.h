// Colors: the colour value every widget carries, four signed channels that
// may leave 0..255 while a shade is being worked out; packing clamps them.
//
// Packed forms: `get` gives the drawing order 0xAABBGGRR (red in the low
// byte), `get_invert` the bitmap pixel order 0xAARRGGBB (blue in the low
// byte, the bytes blue, green, red, alpha in memory). Nothing here allocates;
// every operation may run on any thread on its own object.
#pragma once

#include <cstdint>

class Colors {
 public:
  short R = 0;
  short G = 0;
  short B = 0;
  short A = 0;

  // [any thread] (0, 0, 0, 0).
  Colors() = default;
  // [any thread] R = G = B = v, A = 0.
  explicit Colors(unsigned char v);
  explicit Colors(short v);
  // [any thread] (r, g, b, 0); int channels keep their low 16 bits.
  Colors(unsigned char r, unsigned char g, unsigned char b);
  Colors(int r, int g, int b);
  // [any thread] All four channels.
  Colors(unsigned char r, unsigned char g, unsigned char b, unsigned char a);
  Colors(int r, int g, int b, int a);
  // [any thread] R, G, B, A from bits 0-7, 8-15, 16-23, 24-31.
  explicit Colors(unsigned long packed);
  explicit Colors(unsigned int packed);
  // [any thread] R, G, B from p[0], p[1], p[2] (the low 16 bits of an int);
  // A becomes 0. p must hold three values.
  explicit Colors(const unsigned char* p);
  explicit Colors(const int* p);

  Colors(const Colors&) = default;
  Colors& operator=(const Colors&) = default;

  // [any thread] R, G, B only; A unchanged.
  void set(const Colors& c);
  // [any thread] R = G = B = v; A unchanged.
  void set(unsigned char v);
  void set(short v);
  Colors& operator=(unsigned char v);
  Colors& operator=(short v);
  // [any thread] All four channels.
  void set(unsigned char r, unsigned char g, unsigned char b, unsigned char a);
  void set(int r, int g, int b, int a);
  // [any thread] R, G, B from bits 0-7, 8-15, 16-23; A unchanged.
  void set(unsigned long packed);
  void set(unsigned int packed);
  Colors& operator=(unsigned long packed);
  Colors& operator=(unsigned int packed);
  // [any thread] R, G, B from p[0], p[1], p[2]; A unchanged.
  void set(const unsigned char* p);
  void set(const int* p);

  // [any thread] Each channel clamped to 0..255; R in bits 0-7, G 8-15,
  // B 16-23, A 24-31.
  std::uint32_t get() const;
  // [any thread] The same clamping; B in bits 0-7, G 8-15, R 16-23, A 24-31.
  std::uint32_t get_invert() const;

  // [any thread] 1 when R, G and B are equal (A is ignored), else 0.
  int operator==(const Colors& c) const;
  // [any thread] 0..3 give R, G, B, A clamped to 0..255; any other index 0.
  unsigned char operator[](int i) const;
  // [any thread] (-R, -G, -B, 0).
  Colors operator-() const;

  // [any thread] R, G, B scaled, truncated toward zero.
  Colors& operator*=(const float& f);
  // [any thread] R, G, B each += v.
  Colors& operator+=(const short& v);
  // [any thread] R, G, B += bits 0-7, 8-15, 16-23 of the packed word.
  Colors& operator+=(const unsigned long& packed);
  Colors& operator+=(const unsigned int& packed);
  // [any thread] R, G, B each += f × 255, truncated.
  Colors& operator+=(const float& f);
  // [any thread] R, G, B each plus or minus the other's; A unchanged.
  Colors& operator+=(const Colors& c);
  Colors& operator-=(const Colors& c);
};
