/*
 * Keeps a colour as signed 16-bit channels and converts it to and from packed words and arrays.
 * Constructors and set spread a source over the channels, and the in-place operators then work on
 * R, G and B without limiting them. Clamping waits until get, get_invert or operator[] reads a
 * result, so a shade can overshoot and return: 200 + 100 - 100 is 200 again, not 155.
 */
#include "widgets/colors.h"

namespace {

std::uint32_t Clamp_Byte(int v) {
  if (v < 0) return 0;
  if (v > 255) return 255;
  return static_cast<std::uint32_t>(v);
}

// Wraps instead of saturating: 70000 becomes 4464 and 40000 becomes -25536. Sums and products that
// outgrow a short wrap in the same way.
short Low16(int v) { return static_cast<short>(static_cast<std::uint16_t>(v & 0xFFFF)); }

short Byte_Of(std::uint32_t packed, int shift) { return static_cast<short>((packed >> shift) & 0xFFu); }

}  // namespace

Colors::Colors(unsigned char v) : R(v), G(v), B(v), A(0) {}
Colors::Colors(short v) : R(v), G(v), B(v), A(0) {}
Colors::Colors(unsigned char r, unsigned char g, unsigned char b) : R(r), G(g), B(b), A(0) {}
Colors::Colors(int r, int g, int b) : R(Low16(r)), G(Low16(g)), B(Low16(b)), A(0) {}
Colors::Colors(unsigned char r, unsigned char g, unsigned char b, unsigned char a) : R(r), G(g), B(b), A(a) {}
Colors::Colors(int r, int g, int b, int a) : R(Low16(r)), G(Low16(g)), B(Low16(b)), A(Low16(a)) {}
// An unsigned long can be 64 bits wide; the bits above 31 are discarded before the 32-bit
// constructor takes over.
Colors::Colors(unsigned long packed) : Colors(static_cast<unsigned int>(packed & 0xFFFFFFFFul)) {}
Colors::Colors(unsigned int packed)
    : R(Byte_Of(packed, 0)), G(Byte_Of(packed, 8)), B(Byte_Of(packed, 16)), A(Byte_Of(packed, 24)) {}
Colors::Colors(const unsigned char* p) : R(p[0]), G(p[1]), B(p[2]), A(0) {}
Colors::Colors(const int* p) : R(Low16(p[0])), G(Low16(p[1])), B(Low16(p[2])), A(0) {}

// Differs from the defaulted copy assignment, which copies A as well.
void Colors::set(const Colors& c) {
  R = c.R;
  G = c.G;
  B = c.B;
}
void Colors::set(unsigned char v) { R = G = B = v; }
void Colors::set(short v) { R = G = B = v; }
Colors& Colors::operator=(unsigned char v) {
  set(v);
  return *this;
}
Colors& Colors::operator=(short v) {
  set(v);
  return *this;
}
void Colors::set(unsigned char r, unsigned char g, unsigned char b, unsigned char a) {
  R = r;
  G = g;
  B = b;
  A = a;
}
void Colors::set(int r, int g, int b, int a) {
  R = Low16(r);
  G = Low16(g);
  B = Low16(b);
  A = Low16(a);
}
void Colors::set(unsigned long packed) { set(static_cast<unsigned int>(packed & 0xFFFFFFFFul)); }
// The packed constructor also reads bits 24-31 into A; here they are ignored.
void Colors::set(unsigned int packed) {
  R = Byte_Of(packed, 0);
  G = Byte_Of(packed, 8);
  B = Byte_Of(packed, 16);
}
Colors& Colors::operator=(unsigned long packed) {
  set(packed);
  return *this;
}
Colors& Colors::operator=(unsigned int packed) {
  set(packed);
  return *this;
}
void Colors::set(const unsigned char* p) {
  R = p[0];
  G = p[1];
  B = p[2];
}
void Colors::set(const int* p) {
  R = Low16(p[0]);
  G = Low16(p[1]);
  B = Low16(p[2]);
}

// (300, -5, 16, 0) packs to 0x001000FF: red is cut to 255 and green raised to 0, while the
// channels themselves keep their values.
std::uint32_t Colors::get() const {
  return Clamp_Byte(R) | (Clamp_Byte(G) << 8) | (Clamp_Byte(B) << 16) | (Clamp_Byte(A) << 24);
}

std::uint32_t Colors::get_invert() const {
  return Clamp_Byte(B) | (Clamp_Byte(G) << 8) | (Clamp_Byte(R) << 16) | (Clamp_Byte(A) << 24);
}

// Compares the raw channels, so 300 and 255 differ here although both pack to the same byte.
int Colors::operator==(const Colors& c) const { return (R == c.R && G == c.G && B == c.B) ? 1 : 0; }

unsigned char Colors::operator[](int i) const {
  switch (i) {
    case 0: return static_cast<unsigned char>(Clamp_Byte(R));
    case 1: return static_cast<unsigned char>(Clamp_Byte(G));
    case 2: return static_cast<unsigned char>(Clamp_Byte(B));
    case 3: return static_cast<unsigned char>(Clamp_Byte(A));
    default: return 0;
  }
}

Colors Colors::operator-() const { return Colors(-R, -G, -B, 0); }

// Truncation is toward zero on both sides: at f = 0.5, 255 becomes 127 and -3 becomes -1.
Colors& Colors::operator*=(const float& f) {
  R = Low16(static_cast<int>(R * f));
  G = Low16(static_cast<int>(G * f));
  B = Low16(static_cast<int>(B * f));
  return *this;
}

Colors& Colors::operator+=(const short& v) {
  R = Low16(R + v);
  G = Low16(G + v);
  B = Low16(B + v);
  return *this;
}

Colors& Colors::operator+=(const unsigned long& packed) {
  const unsigned int low = static_cast<unsigned int>(packed & 0xFFFFFFFFul);
  return *this += low;
}

Colors& Colors::operator+=(const unsigned int& packed) {
  R = Low16(R + Byte_Of(packed, 0));
  G = Low16(G + Byte_Of(packed, 8));
  B = Low16(B + Byte_Of(packed, 16));
  return *this;
}

// The step is truncated once and then added to each channel, so 0.1 adds 25 and -0.1 subtracts 25.
Colors& Colors::operator+=(const float& f) {
  const int add = static_cast<int>(f * 255.0f);
  R = Low16(R + add);
  G = Low16(G + add);
  B = Low16(B + add);
  return *this;
}

Colors& Colors::operator+=(const Colors& c) {
  R = Low16(R + c.R);
  G = Low16(G + c.G);
  B = Low16(B + c.B);
  return *this;
}

// Channels may go below zero here and keep the deficit, so adding c back restores them.
Colors& Colors::operator-=(const Colors& c) {
  R = Low16(R - c.R);
  G = Low16(G - c.G);
  B = Low16(B - c.B);
  return *this;
}
