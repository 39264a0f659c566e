// CRC-32 by table (slicing by 16) and by carry-less multiplication.
#include "support/utilcore/crc32.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define VORLAN_CRC_CLMUL 1
#else
#define VORLAN_CRC_CLMUL 0
#endif

namespace {

uint32_t Le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Slicing by 16: sixteen table look-ups per 16 bytes, independent of each other.
struct Crc_Tables {
  uint32_t t[16][256];
  Crc_Tables() {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[0][i] = c;
    }
    for (uint32_t i = 0; i < 256; ++i)
      for (int s = 1; s < 16; ++s) t[s][i] = (t[s - 1][i] >> 8) ^ t[0][t[s - 1][i] & 0xFF];
  }
};

const Crc_Tables& Tables() {
  static const Crc_Tables tables;
  return tables;
}

// The register without the inversions at both ends, slicing by 16.
uint32_t Crc_Raw(uint32_t crc, const uint8_t* data, std::size_t length) {
  const auto& t = Tables().t;
  while (length >= 16) {
    const uint32_t a = Le32(data) ^ crc;
    const uint32_t b = Le32(data + 4);
    const uint32_t c = Le32(data + 8);
    const uint32_t d = Le32(data + 12);
    crc = t[15][a & 0xFF] ^ t[14][(a >> 8) & 0xFF] ^ t[13][(a >> 16) & 0xFF] ^ t[12][a >> 24] ^
          t[11][b & 0xFF] ^ t[10][(b >> 8) & 0xFF] ^ t[9][(b >> 16) & 0xFF] ^ t[8][b >> 24] ^
          t[7][c & 0xFF] ^ t[6][(c >> 8) & 0xFF] ^ t[5][(c >> 16) & 0xFF] ^ t[4][c >> 24] ^
          t[3][d & 0xFF] ^ t[2][(d >> 8) & 0xFF] ^ t[1][(d >> 16) & 0xFF] ^ t[0][d >> 24];
    data += 16;
    length -= 16;
  }
  while (length--) crc = t[0][(crc ^ *data++) & 0xFF] ^ (crc >> 8);
  return crc;
}

#if VORLAN_CRC_CLMUL
// Carry-less multiplication folds 16-byte blocks instead of looking bytes
// up. A block is a polynomial of degree below 128 (first byte's low bit
// highest, the bit order of this CRC). Moving it D bits forward multiplies
// it by x^D; modulo the generator that is its first half times
// x^(D+64) mod P plus its second half times x^D mod P, each product below
// degree 96, so the result is again a block that can be added (xor) to the
// data D bits on. Each constant is stored bit-reversed in the top half of a
// quadword and taken one degree lower, which absorbs the one-bit shift a
// carry-less product of two reversed values has. What remains is one block
// congruent to all the data folded into it: its CRC, by table, is the CRC
// of that data.
struct Fold {
  uint64_t first_half, second_half;  // x^(D+63) mod P and x^(D-1) mod P, reversed
};
// x^k mod P (0x104C11DB7 with its top term), reversed into the top half of
// a quadword.
constexpr uint64_t Reversed_Power(int k) {
  uint64_t r = 1;
  for (int i = 0; i < k; ++i) {
    r <<= 1;
    if (r & (uint64_t{1} << 32)) r ^= 0x104C11DB7u;
  }
  uint64_t v = 0;
  for (int b = 0; b < 32; ++b) v |= ((r >> b) & 1) << (63 - b);
  return v;
}
constexpr Fold Fold_By(int bits) { return {Reversed_Power(bits + 63), Reversed_Power(bits - 1)}; }
constexpr Fold Fold_128 = {0x65673b4600000000u, 0x9ba54c6f00000000u};
constexpr Fold Fold_512 = {0x653d982200000000u, 0xcad38e8f00000000u};
static_assert(Fold_By(128).first_half == Fold_128.first_half && Fold_By(128).second_half == Fold_128.second_half &&
              Fold_By(512).first_half == Fold_512.first_half && Fold_By(512).second_half == Fold_512.second_half);
constexpr Fold Fold_2048 = Fold_By(2048);

__attribute__((target("pclmul,sse4.1"))) inline __m128i Fold_Block(__m128i block, __m128i k) {
  return _mm_xor_si128(_mm_clmulepi64_si128(block, k, 0x00), _mm_clmulepi64_si128(block, k, 0x11));
}

// The four lanes of the loop below after `used` bytes.
struct Lanes {
  __m128i l[4];
  std::size_t used;
};

bool Wide_Clmul() {
  static const bool wide = __builtin_cpu_supports("vpclmulqdq") && __builtin_cpu_supports("avx512f");
  return wide;
}

#define VORLAN_CRC_WIDE __attribute__((target("vpclmulqdq,avx512f")))
VORLAN_CRC_WIDE inline __m512i Wide_Constant(const Fold& f) {
  const auto first = static_cast<long long>(f.first_half), second = static_cast<long long>(f.second_half);
  return _mm512_set_epi64(second, first, second, first, second, first, second, first);
}

VORLAN_CRC_WIDE inline __m512i Fold_Wide_Block(__m512i block, __m512i k) {
  return _mm512_xor_si512(_mm512_clmulepi64_epi128(block, k, 0x00), _mm512_clmulepi64_epi128(block, k, 0x11));
}

// The same folds, four blocks to an instruction on 512-bit registers: the
// 128-bit multiplier is the limit of the loop below (about 12 GB/s here,
// 45 with these). Four registers move 2048 bits a round; gathered into one,
// its four blocks are the narrow loop's lanes. Length 128 at least.
VORLAN_CRC_WIDE Lanes Fold_Wide(const uint8_t* data, std::size_t length, uint32_t crc) {
  const std::size_t start = length;
  const __m512i k512 = Wide_Constant(Fold_512);
  // The register enters as the first four bytes' complement, as in the table loop.
  const __m128i entry = _mm_cvtsi32_si128(static_cast<int>(crc));
  __m512i z0 = _mm512_xor_si512(_mm512_loadu_si512(data), _mm512_zextsi128_si512(entry));
  __m512i z1 = _mm512_loadu_si512(data + 64);
  data += 128;
  length -= 128;
  if (length >= 128) {
    const __m512i k2048 = Wide_Constant(Fold_2048);
    __m512i z2 = _mm512_loadu_si512(data);
    __m512i z3 = _mm512_loadu_si512(data + 64);
    data += 128;
    length -= 128;
    for (; length >= 256; data += 256, length -= 256) {
      z0 = _mm512_xor_si512(Fold_Wide_Block(z0, k2048), _mm512_loadu_si512(data));
      z1 = _mm512_xor_si512(Fold_Wide_Block(z1, k2048), _mm512_loadu_si512(data + 64));
      z2 = _mm512_xor_si512(Fold_Wide_Block(z2, k2048), _mm512_loadu_si512(data + 128));
      z3 = _mm512_xor_si512(Fold_Wide_Block(z3, k2048), _mm512_loadu_si512(data + 192));
    }
    z0 = _mm512_xor_si512(Fold_Wide_Block(z0, k512), z1);
    z0 = _mm512_xor_si512(Fold_Wide_Block(z0, k512), z2);
    z1 = z3;
  }
  z0 = _mm512_xor_si512(Fold_Wide_Block(z0, k512), z1);
  Lanes r{};
  _mm512_storeu_si512(r.l, z0);
  r.used = start - length;
  return r;
}

// Length 64 at least.
__attribute__((target("pclmul,sse4.1"))) uint32_t Crc_Raw_Clmul(uint32_t crc, const uint8_t* data,
                                                                 std::size_t length) {
  const auto load = [](const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
  const __m128i k512 = _mm_set_epi64x(static_cast<long long>(Fold_512.second_half),
                                      static_cast<long long>(Fold_512.first_half));
  const __m128i k128 = _mm_set_epi64x(static_cast<long long>(Fold_128.second_half),
                                      static_cast<long long>(Fold_128.first_half));
  __m128i l0, l1, l2, l3;
  if (length >= 128 && Wide_Clmul()) {
    const Lanes w = Fold_Wide(data, length, crc);
    l0 = w.l[0];
    l1 = w.l[1];
    l2 = w.l[2];
    l3 = w.l[3];
    data += w.used;
    length -= w.used;
  } else {
    // The register enters as the first four bytes' complement, as in the table loop.
    l0 = _mm_xor_si128(load(data), _mm_cvtsi32_si128(static_cast<int>(crc)));
    l1 = load(data + 16);
    l2 = load(data + 32);
    l3 = load(data + 48);
    data += 64;
    length -= 64;
  }
  for (; length >= 64; data += 64, length -= 64) {
    l0 = _mm_xor_si128(Fold_Block(l0, k512), load(data));
    l1 = _mm_xor_si128(Fold_Block(l1, k512), load(data + 16));
    l2 = _mm_xor_si128(Fold_Block(l2, k512), load(data + 32));
    l3 = _mm_xor_si128(Fold_Block(l3, k512), load(data + 48));
  }
  __m128i x = _mm_xor_si128(Fold_Block(l0, k128), l1);
  x = _mm_xor_si128(Fold_Block(x, k128), l2);
  x = _mm_xor_si128(Fold_Block(x, k128), l3);
  for (; length >= 16; data += 16, length -= 16) x = _mm_xor_si128(Fold_Block(x, k128), load(data));
  alignas(16) uint8_t folded[16];
  _mm_store_si128(reinterpret_cast<__m128i*>(folded), x);
  return Crc_Raw(Crc_Raw(0, folded, 16), data, length);
}
#endif

}  // namespace

uint32_t Crc32_Table(uint32_t crc, const uint8_t* data, std::size_t length) { return ~Crc_Raw(~crc, data, length); }

uint32_t Crc32(uint32_t crc, const uint8_t* data, std::size_t length) {
#if VORLAN_CRC_CLMUL
  static const bool clmul = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
  if (clmul && length >= 64) return ~Crc_Raw_Clmul(~crc, data, length);
#endif
  return Crc32_Table(crc, data, length);
}

uint32_t Crc32_Around(const uint8_t* data, std::size_t length, std::size_t at, std::size_t skip) {
  return Crc32(Crc32(0, data, at), data + at + skip, length - at - skip);
}
