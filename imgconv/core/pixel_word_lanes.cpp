#include "imgconv/core/pixel_word_lanes.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

// Running totals; lo and hi hold what the lanes hold before any value
// counts.
struct Run {
  int32_t lo = INT32_MAX, hi = INT32_MIN;
  uint64_t valid = 0, fills = 0;
  uint32_t sum = 0;  // of the values other than the fill value
};

// The words after the vector steps, one by one as the row reader takes them.
void Add_Tail(const uint8_t* words, uint64_t from, uint64_t n, bool is_signed, int high_bit, int shift,
              bool any_fill, uint16_t fill_word, Run* t) {
  const int up = 15 - high_bit;
  const int32_t window = static_cast<int32_t>((1u << (high_bit + 1)) - 1u);
  for (uint64_t i = from; i < n; ++i) {
    uint16_t w;
    std::memcpy(&w, words + 2 * i, 2);
    int32_t v;
    if (is_signed)
      v = static_cast<int16_t>(static_cast<uint16_t>(w << up)) >> (up + shift);
    else
      v = (w & window) >> shift;
    if (any_fill && (w == fill_word || static_cast<uint16_t>(v) == fill_word)) {
      ++t->fills;
      continue;
    }
    t->lo = std::min(t->lo, v);
    t->hi = std::max(t->hi, v);
    t->sum += static_cast<uint32_t>(v);
    ++t->valid;
  }
}

// Folds what the lanes hold into `t`: sixteen-bit minima and maxima (a lane
// that met only fill words holds the bound no value passes), 32-bit partial
// sums of the values other than the fill value, `counted` words of which
// `fills` were fill words.
template <int Words, int Sums>
void Fold(const int16_t* lo, const int16_t* hi, const int32_t* sums, bool is_signed, uint64_t counted,
          uint64_t fills, Run* t) {
  const uint64_t valid = counted - fills;
  uint32_t s = 0;
  for (int i = 0; i < Sums; ++i) s += static_cast<uint32_t>(sums[i]);
  // Unsigned words were summed less 0x8000 each (as signed words): the
  // multiply-add takes signed pairs.
  if (!is_signed) s += static_cast<uint32_t>(valid) * 0x8000u;
  t->sum += s;
  t->valid += valid;
  t->fills += fills;
  if (valid == 0) return;
  for (int i = 0; i < Words; ++i) {
    t->lo = std::min<int32_t>(t->lo, is_signed ? lo[i] : static_cast<uint16_t>(lo[i]));
    t->hi = std::max<int32_t>(t->hi, is_signed ? hi[i] : static_cast<uint16_t>(hi[i]));
  }
}

#if defined(__x86_64__)

// The steps of 32 bytes. With `Fill`, lanes whose word is the fill word or
// whose value is the fill value (both count as the fill value) take the
// bounds no value passes for the range and zero for the sum, and are
// counted. With `Whole` the window is the whole word (high bit 15, no
// shift): the value is the word, and the masking and shifts are left out.
template <bool Signed, bool Fill, bool Whole>
__attribute__((target("avx2"))) void Steps_32(const uint8_t* d, uint64_t steps, int high_bit, int shift,
                                              uint16_t fill_word, Run* t) {
  const __m256i window = _mm256_set1_epi16(static_cast<int16_t>((1u << (high_bit + 1)) - 1u));
  const __m128i down = _mm_cvtsi32_si128(shift);
  const __m128i up = _mm_cvtsi32_si128(15 - high_bit);
  const __m128i back = _mm_cvtsi32_si128(15 - high_bit + shift);
  const __m256i flip = _mm256_set1_epi16(static_cast<int16_t>(0x8000));
  const __m256i ones = _mm256_set1_epi16(1);
  const __m256i fill = _mm256_set1_epi16(static_cast<int16_t>(fill_word));
  const __m256i top = _mm256_set1_epi16(Signed ? INT16_MAX : -1);
  const __m256i bottom = _mm256_set1_epi16(Signed ? INT16_MIN : 0);
  __m256i lo = top, hi = bottom, sum = _mm256_setzero_si256(), fills = _mm256_setzero_si256();
  for (uint64_t k = 0; k < steps; ++k) {
    const __m256i raw = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + 32 * k));
    const __m256i v = Whole    ? raw
                      : Signed ? _mm256_sra_epi16(_mm256_sll_epi16(raw, up), back)
                               : _mm256_srl_epi16(_mm256_and_si256(raw, window), down);
    __m256i summed = Signed ? v : _mm256_xor_si256(v, flip);
    __m256i low = v, high = v;
    if constexpr (Fill) {
      const __m256i is_fill = _mm256_or_si256(_mm256_cmpeq_epi16(raw, fill), _mm256_cmpeq_epi16(v, fill));
      low = _mm256_blendv_epi8(v, top, is_fill);
      high = _mm256_blendv_epi8(v, bottom, is_fill);
      summed = _mm256_andnot_si256(is_fill, summed);
      fills = _mm256_sub_epi32(fills, _mm256_madd_epi16(is_fill, ones));
    }
    if constexpr (Signed) {
      lo = _mm256_min_epi16(lo, low);
      hi = _mm256_max_epi16(hi, high);
    } else {
      lo = _mm256_min_epu16(lo, low);
      hi = _mm256_max_epu16(hi, high);
    }
    sum = _mm256_add_epi32(sum, _mm256_madd_epi16(summed, ones));
  }
  alignas(32) int16_t l[16], h[16];
  alignas(32) int32_t s[8], f[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(l), lo);
  _mm256_store_si256(reinterpret_cast<__m256i*>(h), hi);
  _mm256_store_si256(reinterpret_cast<__m256i*>(s), sum);
  _mm256_store_si256(reinterpret_cast<__m256i*>(f), fills);
  uint64_t fill_count = 0;
  for (const int32_t c : f) fill_count += static_cast<uint32_t>(c);
  Fold<16, 8>(l, h, s, Signed, steps * 16, fill_count, t);
}

template <bool Signed, bool Fill, bool Whole>
__attribute__((target("avx512f,avx512bw"))) void Steps_64(const uint8_t* d, uint64_t steps, int high_bit,
                                                          int shift, uint16_t fill_word, Run* t) {
  const __m512i window = _mm512_set1_epi16(static_cast<int16_t>((1u << (high_bit + 1)) - 1u));
  const __m128i down = _mm_cvtsi32_si128(shift);
  const __m128i up = _mm_cvtsi32_si128(15 - high_bit);
  const __m128i back = _mm_cvtsi32_si128(15 - high_bit + shift);
  const __m512i flip = _mm512_set1_epi16(static_cast<int16_t>(0x8000));
  const __m512i ones = _mm512_set1_epi16(1);
  const __m512i fill = _mm512_set1_epi16(static_cast<int16_t>(fill_word));
  const __m512i top = _mm512_set1_epi16(Signed ? INT16_MAX : -1);
  const __m512i bottom = _mm512_set1_epi16(Signed ? INT16_MIN : 0);
  __m512i lo = top, hi = bottom, sum = _mm512_setzero_si512();
  uint64_t fill_count = 0;
  for (uint64_t k = 0; k < steps; ++k) {
    const __m512i raw = _mm512_loadu_si512(d + 64 * k);
    const __m512i v = Whole    ? raw
                      : Signed ? _mm512_sra_epi16(_mm512_sll_epi16(raw, up), back)
                               : _mm512_srl_epi16(_mm512_and_si512(raw, window), down);
    __m512i summed = Signed ? v : _mm512_xor_si512(v, flip);
    __m512i low = v, high = v;
    if constexpr (Fill) {
      const __mmask32 is_fill = _mm512_cmpeq_epi16_mask(raw, fill) | _mm512_cmpeq_epi16_mask(v, fill);
      low = _mm512_mask_blend_epi16(is_fill, v, top);
      high = _mm512_mask_blend_epi16(is_fill, v, bottom);
      summed = _mm512_maskz_mov_epi16(static_cast<__mmask32>(~is_fill), summed);
      fill_count += static_cast<uint64_t>(__builtin_popcount(static_cast<unsigned>(is_fill)));
    }
    if constexpr (Signed) {
      lo = _mm512_min_epi16(lo, low);
      hi = _mm512_max_epi16(hi, high);
    } else {
      lo = _mm512_min_epu16(lo, low);
      hi = _mm512_max_epu16(hi, high);
    }
    sum = _mm512_add_epi32(sum, _mm512_madd_epi16(summed, ones));
  }
  alignas(64) int16_t l[32], h[32];
  alignas(64) int32_t s[16];
  _mm512_store_si512(l, lo);
  _mm512_store_si512(h, hi);
  _mm512_store_si512(s, sum);
  Fold<32, 16>(l, h, s, Signed, steps * 32, fill_count, t);
}

using Steps_Fn = void (*)(const uint8_t*, uint64_t, int, int, uint16_t, Run*);

Steps_Fn Steps_Of(int step, bool is_signed, bool any_fill, bool whole) {
  // [whole][signed][fill]
  static constexpr Steps_Fn wide[2][2][2] = {
      {{Steps_64<false, false, false>, Steps_64<false, true, false>},
       {Steps_64<true, false, false>, Steps_64<true, true, false>}},
      {{Steps_64<false, false, true>, Steps_64<false, true, true>},
       {Steps_64<true, false, true>, Steps_64<true, true, true>}}};
  static constexpr Steps_Fn narrow[2][2][2] = {
      {{Steps_32<false, false, false>, Steps_32<false, true, false>},
       {Steps_32<true, false, false>, Steps_32<true, true, false>}},
      {{Steps_32<false, false, true>, Steps_32<false, true, true>},
       {Steps_32<true, false, true>, Steps_32<true, true, true>}}};
  return (step == 64 ? wide : narrow)[whole][is_signed][any_fill];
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

bool Word_Lanes_Totals(const uint8_t* words, uint64_t n, bool is_signed, int high_bit, int shift, int32_t fill,
                       Word_Lane_Totals* out) {
  const int step = Word_Lanes_Step_Bytes();
  const uint64_t words_a_step = static_cast<uint64_t>(step) / 2;
  if (step == 0 || n < words_a_step || high_bit < 0 || high_bit > 15 || shift < 0 || shift > high_bit)
    return false;
#if defined(__x86_64__)
  // A fill value a stored word can equal, as the row reader compares them.
  const bool any_fill = is_signed ? fill >= INT16_MIN && fill <= INT16_MAX : fill >= 0 && fill <= UINT16_MAX;
  const auto fill_word = static_cast<uint16_t>(fill);
  const uint64_t steps = n / words_a_step;
  Run run;
  Steps_Of(step, is_signed, any_fill, high_bit == 15 && shift == 0)(words, steps, high_bit, shift, fill_word, &run);
  Add_Tail(words, steps * words_a_step, n, is_signed, high_bit, shift, any_fill, fill_word, &run);
  Word_Lane_Totals t;
  t.valid = run.valid;
  t.sum = run.sum + static_cast<uint32_t>(run.fills) * static_cast<uint32_t>(fill);
  if (run.valid > 0) t.lo = run.lo, t.hi = run.hi;
  *out = t;
  return true;
#else
  (void)words, (void)is_signed, (void)fill, (void)out;
  return false;
#endif
}
