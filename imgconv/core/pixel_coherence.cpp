// Pixel coherence and vendor post-processing.
#include "imgconv/core/pixel_coherence.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <vector>

#include "imgconv/core/convert_config.h"
#include "imgconv/core/held_integer.h"
#include "imgconv/core/image_hooks.h"
#include "imgconv/core/image_read.h"
#include "imgconv/core/pixel_access.h"
#include "support/dicomlib/element.h"
#include "support/dicomlib/lists.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/pixel_memory.h"
#include "support/utilcore/util_hooks.h"

namespace {

// The progress hook is optional, so a null pointer is tested before the call; both the coherence
// and the variation pass report through here.
void Ping(float step) {
  if (Util_Progress_PingPong != nullptr) Util_Progress_PingPong(step);
}

// The first factor is widened before the multiplications, so the whole product is formed in 64
// bits instead of overflowing int on large volumes.
uint64_t Voxels(const Kest_Image* r) {
  return static_cast<uint64_t>(r->res_x) * r->res_y * r->res_z * r->res_t;
}

// Narrows loop coordinates to the signed 16 bits in which they are handed to the pixel readers;
// 40000 would go out as -25536, which is why the row path checks against INT16_MAX first.
int16_t C(int v) { return static_cast<int16_t>(v); }

// A copy of the pixels with every element's bytes reversed: 16-bit words
// exchanged, 32-bit words reversed whole.
uint8_t* Swapped_Copy(const Kest_Image* r, int line) {
  // The result belongs to the caller, who either releases it with std::free or installs it as the
  // record's data. The record itself is not touched, and a null result means the failure has
  // already been reported under the caller's line number.
  const uint64_t n = Voxels(r);
  const int B = r->g2.pix_store / 8;
  const uint64_t bytes = n * B;
  // At least one byte is requested, so that a null pointer can mean failure and not an empty
  // image.
  auto* out = static_cast<uint8_t*>(std::malloc(bytes ? bytes : 1));
  if (out == nullptr) {
    Error_Memory(Memory_Call::Malloc, line, "conv_image_coherence", "pt_swap",
                 static_cast<long long>(n), B);
    return nullptr;
  }
  const auto* in = static_cast<const uint8_t*>(r->data);
  if (B == 4) {
    for (uint64_t i = 0; i < bytes; i += 4) {
      out[i] = in[i + 3];
      out[i + 1] = in[i + 2];
      out[i + 2] = in[i + 1];
      out[i + 3] = in[i];
    }
  } else {
    uint64_t i = 0;
    for (; i + 1 < bytes; i += 2) {
      out[i] = in[i + 1];
      out[i + 1] = in[i];
    }
    // With an odd byte count the last byte has no partner and is copied as it is.
    if (i < bytes) out[i] = in[i];
  }
  return out;
}

// Signedness is held twice, in pix_signed and in the lowest bit of pix_type (4 and 5 for 16-bit
// words, 8 and 9 for 32-bit words), so both flip together. Being an exclusive or, a second call
// undoes the first, and the coherence test relies on that to restore the record.
void Toggle_Sign(Kest_Image* r) {
  r->g2.pix_signed ^= 1;
  r->g2.pix_type ^= 1;
}

// Measures the record under its current data, sign and swap settings; k labels the trial in the
// trace. The extremes are cleared first, and the range is taken in 64 bits because two 32-bit
// extremes can lie up to 4294967295 apart. On failure range and var stay unset, so callers must
// test the result before reading them.
bool Measure(Message_Owner window, Kest_Image* r, int k, int64_t* range, float* var) {
  r->g2.pix_min = 0;
  r->g2.pix_max = 0;
  if (Image_Image_Min_Max(window, r) == 0) return false;
  *range = static_cast<int64_t>(r->g2.pix_max) - r->g2.pix_min;
  *var = Image_Image_Variation(window, r);
  Error_Fct(window, Level_Trace_1, "--> %d Pixel min:%d max:%d range:%lld (var: %.2f)", k, r->g2.pix_min,
            r->g2.pix_max, static_cast<long long>(*range), static_cast<double>(*var));
  return true;
}

// Used after pixels, sign or fill value have changed, when the stored extremes no longer describe
// the data. The result is dropped on purpose: a failure here does not undo the correction.
void Remeasure(Message_Owner window, Kest_Image* r) {
  r->g2.pix_min = 0;
  r->g2.pix_max = 0;
  (void)Image_Image_Min_Max(window, r);
}

// 1 when the empty-bit test decided (result in *done), 0 when inconclusive.
int Empty_Bit_Test(Message_Owner window, Kest_Image* r, int* ok) {
  Error_Fct(window, Level_Trace_2, "--> compare bit emplacement in data stream");
  Error_Fct(window, Level_Trace_2, "--> pixel_store:%d, pixel_size:%d high_bit:%d", r->g2.pix_store,
            r->g2.pix_size, r->g2.pix_high_bit);
  const uint8_t type = r->g2.pix_type;
  const bool wide = type == 8 || type == 9;
  // The masks below are built for 16-bit and 32-bit integer words; other types are left to the
  // dynamic-range test.
  if (!(type == 4 || type == 5 || wide)) return 0;
  int shift = r->g2.pix_high_bit - r->g2.pix_size + 1;
  if (shift < 0) shift = 0;
  // Bits outside this window should be empty if the byte order is right. With 12 bits stored in 16
  // and high bit 11, the window is 0x0FFF, mask_1 is 0xFFFFF000 and mask_2, the same empty bits
  // after a byte exchange, is 0x00F0.
  const uint64_t window_bits = ((uint64_t{1} << r->g2.pix_size) - 1) << shift;
  const uint32_t mask_1 = ~static_cast<uint32_t>(window_bits);
  uint32_t mask_2;
  if (wide)
    mask_2 = __builtin_bswap32(mask_1);
  else
    mask_2 = ((mask_1 & 0xFF) << 8) | ((mask_1 >> 8) & 0xFF);
  Error_Fct(window, Level_Trace_2, "--> mask for empty bits (maks_1: 0x%08x, mask_2: 0x%08x)", mask_1, mask_2);
  const uint16_t size = r->g2.pix_size;
  const uint8_t high = r->g2.pix_high_bit;
  const uint8_t swap = r->g2.pix_swap;
  r->g2.pix_size = r->g2.pix_store;
  r->g2.pix_high_bit = static_cast<uint8_t>(r->g2.pix_store - 1);
  uint32_t test_1 = 0, test_2 = 0;
  const uint64_t n = Voxels(r);
  // The words are taken from memory directly and not through the pixel reader, since the bits
  // outside the window are exactly what is wanted here.
  const auto* d = static_cast<const uint8_t*>(r->data);
  for (uint64_t i = 0; i < n; ++i) {
    uint32_t v;
    if (wide) {
      std::memcpy(&v, d + 4 * i, 4);  // the whole stored word, unshifted
    } else {
      uint16_t w;
      std::memcpy(&w, d + 2 * i, 2);
      v = type == 5 ? static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(w))) : w;
    }
    // Every voxel is gathered into two accumulators, so a single stray bit anywhere in the volume
    // is enough to make a test non-zero.
    test_1 |= v & mask_1;
    test_2 |= v & mask_2;
  }
  r->g2.pix_size = size;
  r->g2.pix_high_bit = high;
  r->g2.pix_swap = swap;
  Error_Fct(window, Level_Trace_2, "--> empty bits as stored and swapped (test_1: 0x%08x, test_2: 0x%08x)",
            test_1, test_2);
  // The supposedly empty bits are empty as stored but used in the exchanged position, so the order
  // is right. With the masks above, 0x0123 gives 0 for test_1 and 0x0020 for test_2.
  if (test_2 != 0 && test_1 == 0) {
    Error_Fct(window, Level_Trace_2, "--> NO pixel Swap ");
    *ok = 1;
    return 1;
  }
  // The mirror case: the same value stored as 0x2301 gives 0x2000 for test_1 and 0 for test_2, so
  // the bytes must be exchanged.
  if (test_1 != 0 && test_2 == 0) {
    uint8_t* copy = Swapped_Copy(r, __LINE__);
    if (copy == nullptr) {
      *ok = 0;
      return 1;
    }
    // The old pixels are released after the copy exists, so a failed allocation leaves the record
    // with its data. Toggling pix_swap keeps the record in step with the new byte order.
    Pixel_Free(r->data);
    r->data = copy;
    r->g2.pix_swap ^= 1;
    Error_Fct(window, Level_Trace_2, "--> Image data has been swapped");
    *ok = 1;
    return 1;
  }
  // Both accumulators zero, or both non-zero, say nothing about the order, and the caller goes on
  // to the four trial measurements.
  Error_Fct(window, Level_Trace_2, "--> Results are inconclusive, test with dynamic range...");
  return 0;
}

// The steps between horizontal neighbours of one row and how many pairs
// were measured, pairs holding the fill value left out. Written without
// branches so that the compiler runs them on vectors.
struct Row_Steps {
  int64_t sum = 0;
  uint64_t pairs = 0;
};

// `Narrow`: 16-bit grey values, whose steps add up within 32 bits.
template <bool Narrow>
__attribute__((always_inline)) inline Row_Steps Steps_Of(const int32_t* row, int n, int32_t fill) {
  using Sum = std::conditional_t<Narrow, uint32_t, int64_t>;
  using Count = std::conditional_t<Narrow, uint32_t, uint64_t>;
  // Unsigned 32-bit sums suffice for the narrow case: 32,766 pairs times a step of 65,535 is
  // 2,147,319,810. The wide case needs 64 bits, since one step alone can exceed 32.
  Sum s = 0;
  Count k = 0;
  for (int x = 0; x + 1 < n; ++x) {
    const Sum prev = static_cast<Sum>(row[x]), next = static_cast<Sum>(row[x + 1]);
    // Becomes all ones when neither neighbour is the fill value and zero otherwise, so the mask
    // can stand in for a branch. A row of 5, 9, fill, 7 yields a sum of 4 and one pair.
    const Sum both = Sum{0} - static_cast<Sum>(row[x] != fill && row[x + 1] != fill);
    // For wide values the larger is reduced by the smaller in 64 bits, because subtracting two
    // int32_t values could overflow; std::abs on int is enough for 16-bit greys.
    const Sum d = Narrow ? static_cast<Sum>(std::abs(row[x + 1] - row[x])) : (next > prev ? next - prev : prev - next);
    s += d & both;
    k += static_cast<Count>(both & 1);
  }
  return {static_cast<int64_t>(s), static_cast<uint64_t>(k)};
}

// The same for processors with wider vectors. Chosen on the first call
// rather than by the loader: a loader's choice runs before the checkers'
// runtimes start.
#if defined(__x86_64__) && !defined(__clang__)
template <bool Narrow>
__attribute__((target("avx2"))) Row_Steps Steps_Of_Avx2(const int32_t* row, int n, int32_t fill) {
  // The loop is forced inline into this function, so it gets compiled with AVX2 instructions here
  // and with the baseline set elsewhere. It must not be reached on a processor without AVX2.
  return Steps_Of<Narrow>(row, n, fill);
}
#endif

// Picks the loop for the running processor; both variants execute the same integer arithmetic, so
// the result does not depend on the choice.
template <bool Narrow>
Row_Steps Row_Steps_Of(const int32_t* row, int n, int32_t fill) {
#if defined(__x86_64__) && !defined(__clang__)
  // A function-local static is initialised once, even with several threads calling, so the
  // processor is queried once per instantiation.
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (avx2) return Steps_Of_Avx2<Narrow>(row, n, fill);
#endif
  return Steps_Of<Narrow>(row, n, fill);
}

}  // namespace

// Averages the steps between neighbours along x. Pixels read in the wrong byte order tend to jump
// wildly from voxel to voxel, so a smaller value speaks for the right interpretation. A return of
// 0 can also mean that the kind of pixel is not measured or that no pair was found.
float Image_Image_Variation(Message_Owner window, Kest_Image* r) {
  Error_Fct(window, Level_Trace_2, "in Image_Image_Min_Max()");
  // Colour pixels are not measured, but their display range is fixed at 0 to 255 here, so the call
  // changes the record in this case.
  if (r->g2.pix_samples > 2) {
    r->g2.pix_min = 0;
    r->g2.pix_max = 255;
    return 0.0f;
  }
  // Single bytes have no order to decide.
  if (r->g2.pix_store <= 8) return 0.0f;
  if ((r->g2.pix_type & 0x30) && !(r->g2.pix_type & 0x80)) return 0.0f;
  // Rows come through the row reader, which gives what the voxel reader
  // gives; coordinates past its 16 bits are left to the voxel reader.
  const bool by_rows = r->res_x <= INT16_MAX && r->res_y <= INT16_MAX && r->res_z <= INT16_MAX &&
                       r->res_t <= INT16_MAX;
  // One row buffer serves all rows; it stays empty when the row reader cannot be used.
  std::vector<int32_t> row(by_rows && r->res_x > 0 ? static_cast<std::size_t>(r->res_x) : 0);
  const int32_t fill = r->g2.pix_fill;
  // 16-bit grey words give values 16 bits apart at most and a row at most
  // 32,766 pairs: their steps add up within 32 bits.
  const bool narrow = r->g2.pix_type == 4 || r->g2.pix_type == 5;
  int64_t sum = 0;
  uint64_t pairs = 0;
  for (int t = 0; t < r->res_t; ++t)
    for (int z = 0; z < r->res_z; ++z) {
      Ping(1.0f);
      for (int y = 0; y < r->res_y; ++y) {
        // A row of one voxel has no neighbour pair.
        if (r->res_x < 2) continue;
        // Any answer other than 1 sends this row to the voxel reader below, so mixed use within
        // one volume still adds up to one sum.
        if (by_rows && Kest_Image_Pixel_Get_Row_Int(r, C(y), C(z), C(t), row.data()) == 1) {
          const Row_Steps steps = narrow ? Row_Steps_Of<true>(row.data(), r->res_x, fill)
                                         : Row_Steps_Of<false>(row.data(), r->res_x, fill);
          sum += steps.sum;
          pairs += steps.pairs;
          continue;
        }
        int32_t prev = Kest_Image_Pixel_Get_Int(window, r, 0, C(y), C(z), C(t));
        for (int x = 0; x + 1 < r->res_x; ++x) {
          const int32_t next = Kest_Image_Pixel_Get_Int(window, r, C(x + 1), C(y), C(z), C(t));
          if (prev != fill && next != fill) {
            // The subtraction is done in long long, since the distance between two 32-bit values
            // may not fit in 32 bits.
            sum += std::llabs(static_cast<long long>(next) - prev);
            ++pairs;
          }
          // Each voxel is read once and carried over as the left neighbour of the next pair, even
          // when it holds the fill value.
          prev = next;
        }
      }
    }
  // Without a pair there is no evidence either way.
  if (pairs == 0) return 0.0f;
  return static_cast<float>(static_cast<double>(sum) / static_cast<double>(pairs));
}

// Decides in stages: the empty-bit test first, if the word has spare bits, then four trials of
// range and variation. Trial 0 is the record as read, 1 has the other sign, 2 the other sign and
// byte order, 3 the other byte order alone. The record is put back to its original state before a
// verdict is applied.
int Image_Image_Coherence(Message_Owner window, Kest_Image* r) {
  Ping(1.0f);
  Error_Fct(window, Level_Trace_2, "in Image_Image_Coherence()");
  if (r == nullptr || r->data == nullptr) return 1;
  // These records count as settled: trusted order, colour, single bytes, and types with the 0x30
  // bits set.
  if ((r->flags & Image_Flag_Order_Trusted) || r->g2.pix_samples > 2 || r->g2.pix_store <= 8 ||
      (r->g2.pix_type & 0x30))
    return 1;
  if (r->g2.pix_size < r->g2.pix_store) {
    int ok = 1;
    // A decided test ends the routine with its own status, which is 0 when the swapped copy could
    // not be allocated.
    if (Empty_Bit_Test(window, r, &ok)) return ok;
  }
  // Dynamic-range limit.
  int64_t D = static_cast<int64_t>(r->g2.pix_largest) - r->g2.pix_smallest;
  const float slope = r->g2.rescale_slope;
  // The slope is the header's: a tiny or damaged one gives any quotient.
  if (slope != 0.0f && slope != 1.0f) D = Held_Integer<int64_t>(static_cast<double>(D) / slope, 0);
  // L is the range at which the image becomes suspicious. It comes from the header's extremes when
  // they are usable, otherwise from the number of significant bits; the cap at 62 keeps the shift
  // within int64_t.
  int64_t L = D > 0 ? D : (int64_t{1} << (r->g2.pix_size < 62 ? r->g2.pix_size : 62));
  // A 16-bit range can reach 65535 at most, so a limit of 65536 would accept every image unseen.
  // As an example, values 0 to 1000 read in the wrong order reach 0xFF02, a range of 65282, which
  // is above this cap.
  if (r->g2.pix_store < 32 && L > 60000) L = 60000;

  int64_t range[4];
  float var[4];
  if (!Measure(window, r, 0, &range[0], &var[0])) return 0;
  // A constant image looks equally smooth in every interpretation, so there is nothing to decide.
  if (range[0] == 0) return 1;
  Toggle_Sign(r);
  if (!Measure(window, r, 1, &range[1], &var[1])) {
    // The failed trial ran with the other sign; toggling again gives the caller back the record it
    // passed in.
    Toggle_Sign(r);
    return 0;
  }
  uint8_t* swapped = Swapped_Copy(r, __LINE__);
  if (swapped == nullptr) {
    Toggle_Sign(r);
    return 0;
  }
  // The original buffer is kept aside while the copy is measured, so the trials need one extra
  // volume and no swapping back.
  void* as_read = r->data;
  r->data = swapped;
  r->g2.pix_swap ^= 1;
  // The sign is still toggled from trial 1, so this one measures both changes together; the toggle
  // after it returns to the original sign for trial 3.
  bool measured = Measure(window, r, 2, &range[2], &var[2]);
  Toggle_Sign(r);
  measured = measured && Measure(window, r, 3, &range[3], &var[3]);
  // From here on data, sign and swap flag are as they were on entry, whether or not the
  // measurements succeeded.
  r->data = as_read;
  r->g2.pix_swap ^= 1;
  if (!measured) {
    std::free(swapped);
    return 0;
  }
  // Ties pass, so several trials may qualify at once and the order of the branches below decides.
  // Since trial 0 is asked first, equal evidence leaves the pixels unchanged.
  auto least = [&](const auto& v, int k) {
    for (int o = 0; o < 4; ++o)
      if (o != k && !(v[k] <= v[o])) return false;
    return true;
  };
  bool install = false, change_sign = false;
  // A plausible range as read settles the matter, even if another trial came out smaller. Beyond
  // it the variation is consulted for trial 0 alone; the remaining choices go by range.
  if (range[0] < L) {
    Error_Fct(window, Level_Trace_2, "--> NO pixel Swap (range %lld < max %lld)",
              static_cast<long long>(range[0]), static_cast<long long>(L));
  } else if (least(var, 0)) {
    Error_Fct(window, Level_Trace_2, "--> NO pixel Swap (smallest variation)");
  } else if (least(range, 0)) {
    Error_Fct(window, Level_Trace_2, "--> NO pixel Swap (range %lld < max %lld)",
              static_cast<long long>(range[0]), static_cast<long long>(L));
  } else if (least(range, 3)) {
    Error_Fct(window, Level_Trace_2, "--> Swap bytes (range %lld < max %lld)",
              static_cast<long long>(range[3]), static_cast<long long>(L));
    // Ownership passes to the record: the old buffer goes and the copy takes its place, so this
    // branch returns before the common code that would free the copy.
    Pixel_Free(r->data);
    r->data = swapped;
    r->g2.pix_swap ^= 1;
    // The range of the swapped measurement is the one to keep.
    r->g2.pix_min = 0;
    r->g2.pix_max = 0;
    (void)Image_Image_Min_Max(window, r);
    return 1;
  } else if (least(range, 1)) {
    Error_Fct(window, Level_Trace_2, "--> Change pixel sign (range %lld < max %lld)",
              static_cast<long long>(range[1]), static_cast<long long>(L));
    change_sign = true;
  } else {
    // Trials 0, 3 and 1 have been ruled out as holders of the smallest range, which leaves trial
    // 2.
    Error_Fct(window, Level_Trace_2, "--> Swap bytes & sign (range %lld < max %lld)",
              static_cast<long long>(range[2]), static_cast<long long>(L));
    install = true;
    change_sign = true;
  }
  if (install) {
    Pixel_Free(r->data);
    r->data = swapped;
    r->g2.pix_swap ^= 1;
  } else {
    // The copy was not chosen and nobody else owns it.
    std::free(swapped);
  }
  if (change_sign) Toggle_Sign(r);
  // The extremes in the record still come from trial 3, so they are measured again for the
  // interpretation finally kept.
  Remeasure(window, r);
  return 1;
}

float Image_Image_Line_Change(Message_Owner window, Kest_Image* r, float factor) {
  const auto L = static_cast<int64_t>(static_cast<float>(r->res_x) * factor);
  const int64_t plane = static_cast<int64_t>(r->res_x) * r->res_y;
  // A block shorter than one voxel, or an empty row, would leave nothing to compare and would make
  // the index arithmetic below divide by zero.
  if (L <= 0 || r->res_x == 0) return 0.0f;
  auto* ref = static_cast<int32_t*>(std::calloc(static_cast<size_t>(L), sizeof(int32_t)));
  auto* cur = static_cast<int32_t*>(std::calloc(static_cast<size_t>(L), sizeof(int32_t)));
  if (ref == nullptr || cur == nullptr) {
    Error_Memory(Memory_Call::Calloc, __LINE__, "conv_image_postproc",
                 ref == nullptr ? "val_a" : "val_b", static_cast<long long>(L), 4);
    // Either pointer may be the null one, and std::free accepts it.
    std::free(ref);
    std::free(cur);
    return 0.0f;
  }
  // Turns a running index into a column and row of the first frame: with 256 columns, index 600 is
  // x 88 in row 2.
  auto at = [&](int64_t idx) {
    return Kest_Image_Pixel_Get_Int(window, r, C(static_cast<int>(idx % r->res_x)),
                                    C(static_cast<int>(idx / r->res_x)), 0, 0);
  };
  for (int64_t i = 0; i < L; ++i) ref[i] = at(i);
  int64_t changes = 0, compared = 0;
  for (int64_t start = 2 * L; start < plane; start += L) {
    for (int64_t i = 0; i < L; ++i) {
      cur[i] = at(start + i);
      if (std::llabs(static_cast<long long>(cur[i]) - ref[i]) > 10) ++changes;
      ++compared;
    }
    // Exchanging the pointers makes the block just read the reference for the next one without
    // copying it.
    std::swap(ref, cur);
  }
  std::free(ref);
  std::free(cur);
  return compared == 0 ? 0.0f : static_cast<float>(changes) / static_cast<float>(compared);
}

// Applies the x mirror, the y mirror and the rotation in that order, each into a fresh buffer that
// feeds the next. The order matters, as the rotation works on the already mirrored pixels.
void* Image_Image_Flip(Kest_Image* r, const void* pixels, uint32_t flags) {
  const uint32_t wanted = flags & 0x7000u;
  if (r == nullptr || pixels == nullptr || wanted == 0) return nullptr;
  // The element size comes from the pixel type if known, else from stored width and samples, and
  // is at least one byte so that the copies below have a size.
  int e = Kest_Image_Element_Size(r->g2.pix_type);
  if (e == 0) e = (r->g2.pix_store / 8) * (r->g2.pix_samples ? r->g2.pix_samples : 1);
  if (e == 0) e = 1;
  uint64_t frames = static_cast<uint64_t>(r->res_z) * r->res_t;
  if (frames == 0) frames = 1;
  uint64_t X = r->res_x, Y = r->res_y;
  const uint64_t frame = X * Y * static_cast<uint64_t>(e);
  const uint64_t bytes = frame * frames;
  const auto* src = static_cast<const uint8_t*>(pixels);
  uint8_t* owned = nullptr;  // intermediate buffer of ours
  auto fail = [&](int line) -> void* {
    Error_Memory(Memory_Call::Malloc, line, "conv_image_postproc", "target",
                 static_cast<long long>(frames), static_cast<long long>(frame));
    std::free(owned);
    return nullptr;
  };
  // Frees the previous intermediate buffer, but not the caller's pixels, because owned starts as
  // null and src alone points to them.
  auto replace = [&](uint8_t* next) {
    std::free(owned);
    owned = next;
    src = next;
  };
  if (wanted & 0x1000u) {
    auto* out = static_cast<uint8_t*>(std::malloc(bytes ? bytes : 1));
    if (out == nullptr) return fail(__LINE__);
    // Whole elements are copied, so multi-byte and multi-sample pixels keep their internal order.
    for (uint64_t f = 0; f < frames; ++f)
      for (uint64_t y = 0; y < Y; ++y)
        for (uint64_t x = 0; x < X; ++x)
          std::memcpy(out + f * frame + (y * X + x) * e, src + f * frame + (y * X + (X - 1 - x)) * e, e);
    replace(out);
  }
  if (wanted & 0x2000u) {
    auto* out = static_cast<uint8_t*>(std::malloc(bytes ? bytes : 1));
    if (out == nullptr) return fail(__LINE__);
    const uint64_t row = X * e;
    for (uint64_t f = 0; f < frames; ++f)
      for (uint64_t y = 0; y < Y; ++y)
        std::memcpy(out + f * frame + y * row, src + f * frame + (Y - 1 - y) * row, row);
    replace(out);
  }
  // A quarter turn clockwise: the upper left voxel, old (0, 0), lands at x' = Y - 1 in row 0. A
  // frame of 3 by 2 becomes 2 by 3 with the same byte count.
  if (wanted & 0x4000u) {
    auto* out = static_cast<uint8_t*>(std::malloc(bytes ? bytes : 1));
    if (out == nullptr) return fail(__LINE__);
    // New width Y, height X: new (x', y') = old (y', Y - 1 - x').
    for (uint64_t f = 0; f < frames; ++f)
      for (uint64_t ny = 0; ny < X; ++ny)
        for (uint64_t nx = 0; nx < Y; ++nx)
          std::memcpy(out + f * frame + (ny * Y + nx) * e, src + f * frame + ((Y - 1 - nx) * X + ny) * e, e);
    replace(out);
    // The dimensions are exchanged after the last allocation has succeeded, so a failure leaves
    // the record unchanged.
    r->res_x = static_cast<uint16_t>(Y);
    r->res_y = static_cast<uint16_t>(X);
  }
  return owned;
}

// The numbered steps build on one another: the fill value is settled before the corrections that
// write it into pixels, and the dimensions are tested before the rotation exchanges them.
int Image_Image_PostProc(Message_Owner window, Kest_Image* r) {
  Error_Fct(window, Level_Trace_2, "in Image_Image_PostProc()");
  if (r == nullptr) return 0;
  const uint64_t plane = static_cast<uint64_t>(r->res_x) * r->res_y;
  // The vendor corrections rewrite 16-bit words: records of other widths
  // would be misread, and small ones overrun.
  const bool words = r->data != nullptr && (r->g2.pix_type == 4 || r->g2.pix_type == 5) &&
                     r->g2.pix_samples <= 2 && plane > 0;
  auto* w = static_cast<uint16_t*>(r->data);
  // The first voxel, a corner of the image, serves as a sample of the background. It is read
  // before any rewriting, so later tests still see the stored value.
  const uint32_t first = words ? w[0] : 0;
  const uint8_t kind = r->NEMA_transfert >> 4;
  auto maker = [&](const char* text, size_t n) {
    return r->g4.manufacturer != nullptr && std::strncmp(r->g4.manufacturer, text, n) == 0;
  };
  auto model = [&](const char* text) {
    return r->g4.model != nullptr && std::strncmp(r->g4.model, text, 8) == 0;
  };
  auto sword = [&](uint64_t i) { return static_cast<int16_t>(w[i]); };
  auto set_sword = [&](uint64_t i, int v) { w[i] = static_cast<uint16_t>(v); };
  const int X = r->res_x, Y = r->res_y;

  if (words) {
    // 1. Fill value written with the wrong sign.
    if (r->g2.pix_fill < 0 && r->g2.pix_signed == 0) {
      // With unsigned pixels and a fill of -2000, a first voxel of 2000 shows that the sign alone
      // is wrong.
      if (static_cast<int64_t>(first) == -static_cast<int64_t>(r->g2.pix_fill))
        r->g2.pix_fill = -r->g2.pix_fill;
      Error_Fct(window, Level_Trace_2, "--> change pix_fill to %d", r->g2.pix_fill);
      Remeasure(window, r);
    } else if (r->g2.pix_fill > 0 && r->g2.pix_signed != 0) {
      // Setting the upper 16 bits extends the sign by hand: 0xF830, held as 63536, becomes -2000.
      if (static_cast<int64_t>(first) == r->g2.pix_fill)
        r->g2.pix_fill = static_cast<int32_t>(static_cast<uint32_t>(r->g2.pix_fill) | 0xFFFF0000u);
      Error_Fct(window, Level_Trace_2, "--> change pix_fill to %d", r->g2.pix_fill);
      Remeasure(window, r);
    }
    // 2. CT scanners' conventions outside the scanned field.
    if (r->modality == Kest_Modality_CT && r->g4.manufacturer != nullptr) {
      if (maker("GE", 2) && Config_GE_CT_Adjust_PixFill && r->g2.pix_fill == 0) {
        // As signed words 0xF830 is -2000 and 0xFC00 is -1024. A corner of 0 confirms 0 as the
        // fill; any other corner means no fill value is in use.
        r->g2.pix_fill = first == 0xF830 ? -2000 : first == 0xFC00 ? -1024 : first == 0 ? 0 : Kest_No_Fill;
        Error_Fct(window, Level_Trace_2, "--> change pix_fill to %d", r->g2.pix_fill);
        Remeasure(window, r);
      }
      if (maker("GE", 2) && kind == 0x3) {
        const uint16_t c = w[0];
        // Four equal corners are taken as the background level, which is subtracted to bring it to
        // 0; otherwise a fixed offset of 0x4000 is removed.
        const bool same = w[X - 1] == c && w[(Y - 1) * static_cast<uint64_t>(X)] == c &&
                          w[plane - 1] == c;
        if (same) {
          for (uint64_t i = 0; i < plane; ++i) w[i] = static_cast<uint16_t>(w[i] - c);
          DICOM_Root root;
          DICOM_Attribute_Sequence_Reset(window, &root);
          // Element (0028,0120) is DICOM's Pixel Padding Value. The pixels have just been shifted,
          // so the value in the list no longer matches them.
          DICOM_Attribute_Delete(&root, &r->DICOM_list, 0x0028, 0x0120);
          r->g2.pix_fill = -1024;
          // For 512 columns this is 255.5, at once the centre coordinate and the radius of the
          // circle touching the edges.
          const double rad = X / 2 - 0.5;
          for (int y = 0; y < Y; ++y)
            for (int x = 0; x < X; ++x) {
              const uint64_t i = static_cast<uint64_t>(y) * X + x;
              // Zeros within the circle may be real measurements, so only those outside it become
              // fill.
              if (w[i] == 0 && (x - rad) * (x - rad) + (y - rad) * (y - rad) > rad * rad)
                set_sword(i, r->g2.pix_fill);
            }
        } else {
          for (uint64_t i = 0; i < plane; ++i) w[i] = static_cast<uint16_t>(w[i] - 0x4000);
        }
        Remeasure(window, r);
      }
      if (maker("TOSHIB", 6) && Config_Toshiba_CT_Adjust_PixFill && r->g2.pix_fill >= 0 &&
          r->g2.pix_fill < Kest_No_Fill) {
        // The same words read as signed numbers: 0xFC00 is -1024 and 0xF800 is -2048.
        if (first == 0xFC00) r->g2.pix_fill = -1024;
        if (first == 0xF800) r->g2.pix_fill = -2048;
        Remeasure(window, r);
      }
      if (maker("TOSHIB", 6) &&
          Image_Format_In(r->format, {Image_Format_Id::Dicom, Image_Format_Id::Dicom_File}) &&
          Config_Toshiba_CT_Adjust_Overflow) {
        const double rad = X / 2 - 0.5;
        for (int y = 0; y < Y; ++y)
          for (int x = 0; x < X; ++x) {
            const uint64_t i = static_cast<uint64_t>(y) * X + x;
            const int v = sword(i);
            if (!(v < r->g2.pix_fill || v >= 3000)) continue;
            const double d = std::sqrt((x - rad) * (x - rad) + (y - rad) * (y - rad));
            // Implausible values are replaced only within one voxel of the circle's rim; bright
            // voxels further in, such as metal, are kept.
            if (std::fabs(d - rad) < 1.0) set_sword(i, r->g2.pix_fill);
          }
        Remeasure(window, r);
      }
      if (maker("YOKOGAWA", 8) && Config_GE_Prospeed_Adjust_PixFill &&
          (model("PROSPEED") || model("ProSpeed") || model("Sytec SR"))) {
        for (uint64_t i = 0; i < plane; ++i)
          if (sword(i) >= -1600 && sword(i) <= -1300) set_sword(i, -1500);
        Remeasure(window, r);
      }
      if (maker("Elscin", 6) && Config_Elscint_CT_Clip_Data) {
        // 0xFC18 is -1000 as a signed word, so such pixels already carry the offset: the intercept
        // is dropped and the window centre moved by 1000.
        if (first == 0xFC18) {
          r->g2.window_center += 1000;
          r->g2.rescale_intercept = 0.0f;
          r->g2.pix_signed = 1;
        } else {
          for (uint64_t i = 0; i < plane; ++i)
            if (sword(i) < 0) w[i] = 0;
          Image_Image_Totals_Forget();
        }
      }
    }
  }
  // 3. GE MR: 0 is a real value, not the background.
  if (r->modality == Kest_Modality_MR && r->g4.manufacturer != nullptr && maker("GE", 2) &&
      Config_GE_MR_Adjust_PixFill && r->g2.pix_fill == 0) {
    // This step does not touch the pixel words, so it stands outside the block above and applies
    // to any pixel type.
    r->g2.pix_fill = Kest_No_Fill;
    Remeasure(window, r);
  }
  // 4. Writers known to swap the image dimensions.
  if (kind == 0x2 && r->data != nullptr) {
    const float c1 = Image_Image_Line_Change(window, r, 1.0f);
    const float ch = Image_Image_Line_Change(window, r, 0.5f);
    const float c2 = Image_Image_Line_Change(window, r, 2.0f);
    // Blocks of half a row agree better than both longer ones, so the true width is taken as half:
    // 512 by 256 becomes 256 by 512. The next branch is the opposite case, with two rows belonging
    // together.
    if (c1 > ch && c2 > ch) {
      r->res_x = static_cast<uint16_t>(r->res_x / 2);
      r->res_y = static_cast<uint16_t>(r->res_y * 2 > 65535 ? r->res_y : r->res_y * 2);
      Error_Fct(window, Flag_Error_Warning,
                "    " STYLE_WARNING " Correcting dimensions for better coherence!");
    } else if (c1 > c2 && ch > c2) {
      r->res_y = static_cast<uint16_t>(r->res_y / 2);
      r->res_x = static_cast<uint16_t>(r->res_x * 2 > 65535 ? r->res_x : r->res_x * 2);
      Error_Fct(window, Flag_Error_Warning,
                "    " STYLE_WARNING " Correcting dimensions for better coherence!");
    }
  }
  // 5. Mirror and rotation asked for by the header.
  if ((r->flags & 0x7000u) && r->data != nullptr) {
    void* flipped = Image_Image_Flip(r, r->data, r->flags);
    // The record still owns its old pixels here, as the flip writes to a separate buffer.
    if (flipped == nullptr) return 0;
    Pixel_Free(r->data);
    r->data = flipped;
    Image_Image_Totals_Forget();
  }
  if (User_Image_PostProc != nullptr) {
    // The hook may rewrite pixels, and its return value becomes the result of the whole step.
    Image_Image_Totals_Forget();
    return User_Image_PostProc(window, r);
  }
  return 1;
}
