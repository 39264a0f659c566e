// The totals of 16-bit grey words in the processor's widest integer
// vectors: the range and checksum pass of every plain CT or MR slice read.
// The compiler's own vectors of that loop widen every word to 32 bits for
// the sum; here the words stay 16 bits wide and pairs are summed by one
// multiply-add, so a step measures twice the words.
#pragma once

#include <cstdint>

struct Word_Lane_Totals {
  int32_t lo = 0;  // 0 and 0 when no value counts
  int32_t hi = 0;
  uint64_t valid = 0;  // values other than the fill value
  uint32_t sum = 0;    // of every value, wrapping as the row reader's sum does
};

// [any thread] The totals of `n` (at least 1) host-order words at `words`,
// each taken as the row reader takes it: unsigned, (word & window) >> shift;
// `is_signed`, the window's top bit `high_bit` is the sign and the value is
// shifted down by `shift` (0 <= shift <= high_bit <= 15). A word equal to
// `fill` (compared as stored: unsigned, or as a signed word) counts as that
// value in the sum; it and every value equal to `fill` are left out of the
// range and of `valid`; a fill value
// no word can hold leaves none out. false, `out` untouched, when the
// processor has no vector unit for it: the caller runs its own loop.
[[nodiscard]] bool Word_Lanes_Totals(const uint8_t* words, uint64_t n, bool is_signed, int high_bit, int shift,
                                     int32_t fill, Word_Lane_Totals* out);

// The bytes one step of Word_Lanes_Totals measures on this processor: 64,
// 32, or 0 when it has no vector unit for it.
[[nodiscard]] int Word_Lanes_Step_Bytes();

// For tests: steps no wider than `bytes` (0: none, so the callers' own
// loops run), until called again with a larger value. Not for use while
// other threads measure.
void Word_Lanes_Limit(int bytes);
