#include "imgconv/core/pixel_word_lanes.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

// The word as the row reader gives it, for the tail the vectors leave.
int32_t Word_Value(const uint8_t* p, bool is_signed, int high_bit, int shift) {
  uint16_t w;
  std::memcpy(&w, p, 2);
  if (is_signed) {
    const int up = 15 - high_bit;
    const auto top = static_cast<int16_t>(static_cast<uint16_t>(w << up));
    return top >> (up + shift);
  }
  return (w & static_cast<int32_t>((1u << (high_bit + 1)) - 1u)) >> shift;
}

void Add_Tail(const uint8_t* words, uint64_t from, uint64_t n, bool is_signed, int high_bit, int shift,
              Word_Lane_Totals* t) {
  for (uint64_t i = from; i < n; ++i) {
    const int32_t v = Word_Value(words + 2 * i, is_signed, high_bit, shift);
    t->lo = std::min(t->lo, v);
    t->hi = std::max(t->hi, v);
    t->sum += static_cast<uint32_t>(v);
  }
}

// What the vector lanes hold at the end: the sixteen-bit minima and maxima
// and the 32-bit partial sums, reduced here.
template <int Words>
void Reduce(const int16_t* lo, const int16_t* hi, const int32_t* sums, int Sums, bool is_signed,
            uint64_t counted, Word_Lane_Totals* t) {
  int32_t l = is_signed ? INT16_MAX : UINT16_MAX, h = is_signed ? INT16_MIN : 0;
  for (int i = 0; i < Words; ++i) {
    const int32_t a = is_signed ? lo[i] : static_cast<uint16_t>(lo[i]);
    const int32_t b = is_signed ? hi[i] : static_cast<uint16_t>(hi[i]);
    l = std::min(l, a);
    h = std::max(h, b);
  }
  uint32_t s = 0;
  for (int i = 0; i < Sums; ++i) s += static_cast<uint32_t>(sums[i]);
  // Unsigned words were summed less 0x8000 each (as signed words): the
  // multiply-add takes signed pairs.
  if (!is_signed) s += static_cast<uint32_t>(counted) * 0x8000u;
  t->lo = l, t->hi = h, t->sum = s;
}

#if defined(__x86_64__)

template <bool Signed>
__attribute__((target("avx2"))) void Steps_32(const uint8_t* d, uint64_t steps, int high_bit, int shift,
                                              Word_Lane_Totals* t) {
  const __m256i window = _mm256_set1_epi16(static_cast<int16_t>((1u << (high_bit + 1)) - 1u));
  const __m128i down = _mm_cvtsi32_si128(shift);
  const __m128i up = _mm_cvtsi32_si128(15 - high_bit);
  const __m128i back = _mm_cvtsi32_si128(15 - high_bit + shift);
  const __m256i flip = _mm256_set1_epi16(static_cast<int16_t>(0x8000));
  const __m256i ones = _mm256_set1_epi16(1);
  __m256i lo = _mm256_set1_epi16(Signed ? INT16_MAX : -1);
  __m256i hi = _mm256_set1_epi16(Signed ? INT16_MIN : 0);
  __m256i sum = _mm256_setzero_si256();
  for (uint64_t k = 0; k < steps; ++k) {
    __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + 32 * k));
    if constexpr (Signed) {
      v = _mm256_sra_epi16(_mm256_sll_epi16(v, up), back);
      lo = _mm256_min_epi16(lo, v);
      hi = _mm256_max_epi16(hi, v);
      sum = _mm256_add_epi32(sum, _mm256_madd_epi16(v, ones));
    } else {
      v = _mm256_srl_epi16(_mm256_and_si256(v, window), down);
      lo = _mm256_min_epu16(lo, v);
      hi = _mm256_max_epu16(hi, v);
      sum = _mm256_add_epi32(sum, _mm256_madd_epi16(_mm256_xor_si256(v, flip), ones));
    }
  }
  alignas(32) int16_t l[16], h[16];
  alignas(32) int32_t s[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(l), lo);
  _mm256_store_si256(reinterpret_cast<__m256i*>(h), hi);
  _mm256_store_si256(reinterpret_cast<__m256i*>(s), sum);
  Reduce<16>(l, h, s, 8, Signed, steps * 16, t);
}

template <bool Signed>
__attribute__((target("avx512f,avx512bw"))) void Steps_64(const uint8_t* d, uint64_t steps, int high_bit,
                                                          int shift, Word_Lane_Totals* t) {
  const __m512i window = _mm512_set1_epi16(static_cast<int16_t>((1u << (high_bit + 1)) - 1u));
  const __m128i down = _mm_cvtsi32_si128(shift);
  const __m128i up = _mm_cvtsi32_si128(15 - high_bit);
  const __m128i back = _mm_cvtsi32_si128(15 - high_bit + shift);
  const __m512i flip = _mm512_set1_epi16(static_cast<int16_t>(0x8000));
  const __m512i ones = _mm512_set1_epi16(1);
  __m512i lo = _mm512_set1_epi16(Signed ? INT16_MAX : -1);
  __m512i hi = _mm512_set1_epi16(Signed ? INT16_MIN : 0);
  __m512i sum = _mm512_setzero_si512();
  for (uint64_t k = 0; k < steps; ++k) {
    __m512i v = _mm512_loadu_si512(d + 64 * k);
    if constexpr (Signed) {
      v = _mm512_sra_epi16(_mm512_sll_epi16(v, up), back);
      lo = _mm512_min_epi16(lo, v);
      hi = _mm512_max_epi16(hi, v);
      sum = _mm512_add_epi32(sum, _mm512_madd_epi16(v, ones));
    } else {
      v = _mm512_srl_epi16(_mm512_and_si512(v, window), down);
      lo = _mm512_min_epu16(lo, v);
      hi = _mm512_max_epu16(hi, v);
      sum = _mm512_add_epi32(sum, _mm512_madd_epi16(_mm512_xor_si512(v, flip), ones));
    }
  }
  alignas(64) int16_t l[32], h[32];
  alignas(64) int32_t s[16];
  _mm512_store_si512(l, lo);
  _mm512_store_si512(h, hi);
  _mm512_store_si512(s, sum);
  Reduce<32>(l, h, s, 16, Signed, steps * 32, t);
}

int Widest() {
  static const int bytes = __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512f") ? 64
                           : __builtin_cpu_supports("avx2")                                      ? 32
                                                                                                 : 0;
  return bytes;
}

#else

int Widest() { return 0; }

#endif

std::atomic<int> Limit{64};

}  // namespace

int Word_Lanes_Step_Bytes() { return std::min(Widest(), Limit.load(std::memory_order_relaxed)); }

void Word_Lanes_Limit(int bytes) { Limit.store(bytes, std::memory_order_relaxed); }

bool Word_Lanes_Totals(const uint8_t* words, uint64_t n, bool is_signed, int high_bit, int shift,
                       Word_Lane_Totals* out) {
  const int step = Word_Lanes_Step_Bytes();
  const uint64_t words_a_step = static_cast<uint64_t>(step) / 2;
  if (step == 0 || n < words_a_step || high_bit < 0 || high_bit > 15 || shift < 0 || shift > high_bit)
    return false;
#if defined(__x86_64__)
  // Each pair sum of the multiply-add is exact; the 32-bit lanes wrap as
  // the checksum does.
  const uint64_t steps = n / words_a_step;
  Word_Lane_Totals t;
  if (step == 64)
    (is_signed ? Steps_64<true> : Steps_64<false>)(words, steps, high_bit, shift, &t);
  else
    (is_signed ? Steps_32<true> : Steps_32<false>)(words, steps, high_bit, shift, &t);
  Add_Tail(words, steps * words_a_step, n, is_signed, high_bit, shift, &t);
  *out = t;
  return true;
#else
  (void)words, (void)is_signed, (void)out;
  return false;
#endif
}
