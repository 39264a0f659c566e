// Cuda_Scan and Cuda_Min/Cuda_Max on the CPU device against TBB references
// and the standard library's parallel algorithms over the same data.
#include <benchmark/benchmark.h>

#include <tbb/blocked_range.h>
#include <tbb/parallel_reduce.h>
#include <tbb/parallel_scan.h>

#include <algorithm>
#include <cstdlib>
#include <execution>
#include <numeric>
#include <limits>
#include <vector>

#include "gpu/access/access_hold.h"
#include "gpu/access/minmax.h"
#include "gpu/access/scan.h"
#include "platform/device/device_runtime.h"

namespace {

// Times prefix sums and minimum/maximum reductions and reports each as elements per second. The
// value functions depend on the index alone, so a device benchmark and its peers of the same size
// and type start from equal data. Device benchmarks take their array from Device_Array, keep an
// Access_Cuda_Hold across the loop and free the array after releasing it; peers keep theirs in a
// std::vector. Each benchmark builds its own data before its loop, so any of them can run alone or
// in another order.
constexpr unsigned Scan_N = 16u << 20;
constexpr unsigned Minmax_N = 16u << 20;

// The host writes straight through the returned pointer, which relies on the CPU device's memory
// being host memory. A failed allocation aborts, so callers need no null check; they own the array
// and must pass it to cudaFree.
template <class T>
T* Device_Array(unsigned n, T (*value)(unsigned)) {
  T* d = nullptr;
  if (cudaMalloc(reinterpret_cast<void**>(&d), std::size_t{n} * sizeof(T)) != cudaSuccess) std::abort();
  for (unsigned i = 0; i < n; ++i) d[i] = value(i);
  return d;
}

// The product wraps modulo 2^32 and the shift keeps its top 4 bits, so counts run from 0 to 15:
// indices 0, 1, 2 give 0, 9, 3. Even 16,777,216 counts of 15 add up to 251,658,240, so sums of
// fresh counts fit in unsigned.
unsigned Count_Value(unsigned i) { return (i * 2654435761u) >> 28; }
// The cast keeps the low 16 bits: index 12 gives 60754, while index 13 gives 65817, which wraps to
// 281.
unsigned short Ushort_Value(unsigned i) { return static_cast<unsigned short>((i * 40503u) >> 3); }
// Whole numbers from -50000 to 49999, exact in a float and never NaN, so a maximum or minimum does
// not depend on the order of comparison. The cast comes before the subtraction, which would wrap
// in unsigned. Index 1 has remainder 35761 and gives -14239.
float Float_Value(unsigned i) { return static_cast<float>((i * 2654435761u) % 100000u) - 50000.0f; }

void Cuda_Scan_16M(benchmark::State& state) {
  unsigned* d = Device_Array<unsigned>(Scan_N, Count_Value);
  std::vector<unsigned> fresh(d, d + Scan_N);
  // Taken once outside the loop, so its own cost stays out of the timed passes.
  Access_Cuda_Hold gpu_hold("bench");
  for (auto _ : state) {
    state.PauseTiming();
    // Without this untimed copy, a pass would get whatever the pass before left in d.
    std::copy(fresh.begin(), fresh.end(), d);
    state.ResumeTiming();
    benchmark::DoNotOptimize(Cuda_Scan(d, Scan_N));
  }
  gpu_hold.Release();
  state.SetItemsProcessed(state.iterations() * Scan_N);
  (void)cudaFree(d);
}
// Wall-clock time, since work done on other threads would not show in the calling thread's CPU
// time.
BENCHMARK(Cuda_Scan_16M)->Unit(benchmark::kMillisecond)->UseRealTime();

// The device path at its largest size (4,194,304 elements, three kernels).
void Cuda_Scan_4M_Device_Path(benchmark::State& state) {
  const unsigned n = 4u << 20;
  unsigned* d = Device_Array<unsigned>(n, Count_Value);
  Access_Cuda_Hold gpu_hold("bench");
  // Nothing refills d between passes, so each pass takes the array as the last one left it.
  for (auto _ : state) benchmark::DoNotOptimize(Cuda_Scan(d, n));
  gpu_hold.Release();
  state.SetItemsProcessed(state.iterations() * n);
  (void)cudaFree(d);
}
BENCHMARK(Cuda_Scan_4M_Device_Path)->Unit(benchmark::kMillisecond)->UseRealTime();

// A peer's in-place scan of the same 16M counts, each pass on fresh data.
template <class Scan>
void Peer_Scan_16M(benchmark::State& state, Scan scan) {
  std::vector<unsigned> fresh(Scan_N);
  for (unsigned i = 0; i < Scan_N; ++i) fresh[i] = Count_Value(i);
  std::vector<unsigned> data(fresh);
  for (auto _ : state) {
    state.PauseTiming();
    // The sizes are equal, so the assignment reuses data's buffer and no pass starts on newly
    // allocated memory.
    data = fresh;
    state.ResumeTiming();
    benchmark::DoNotOptimize(scan(data));
  }
  state.SetItemsProcessed(state.iterations() * Scan_N);
}

// Peer: TBB's parallel scan in place.
void Peer_Tbb_Scan_16M(benchmark::State& state) {
  Peer_Scan_16M(state, [](std::vector<unsigned>& data) {
    return tbb::parallel_scan(
        tbb::blocked_range<unsigned>(0, Scan_N), 0u,
        [&](const tbb::blocked_range<unsigned>& r, unsigned sum, bool final) {
          for (unsigned i = r.begin(); i != r.end(); ++i) {
            const unsigned v = data[i];
            // TBB may first run a block with final false, just for its sum, so writing then would
            // destroy input the final pass still needs. With 0, 9, 3, 13 split in the middle, the
            // right half may prescan to 16; its final pass starts at 9, writes 9 and 12 and
            // returns 25.
            if (final) data[i] = sum;
            sum += v;
          }
          return sum;
        },
        [](unsigned a, unsigned b) { return a + b; });
  });
}
BENCHMARK(Peer_Tbb_Scan_16M)->Unit(benchmark::kMillisecond)->UseRealTime();

// Peer: the standard library's parallel exclusive scan. Not in place: with
// an execution policy, libstdc++ 12 gives wrong sums when the output is the
// input (nearly every element is off), so a timing in place would be of
// other work. It writes a second array, touched and checked before the
// timing.
void Peer_Std_Par_Scan_16M(benchmark::State& state) {
  std::vector<unsigned> in(Scan_N);
  std::vector<unsigned> want(Scan_N);
  unsigned sum = 0;
  for (unsigned i = 0; i < Scan_N; ++i) {
    in[i] = Count_Value(i);
    // Stored before in[i] is added, as an exclusive scan does: 0, 9, 3 gives 0, 0, 9.
    want[i] = sum;
    sum += in[i];
  }
  std::vector<unsigned> out(Scan_N);
  std::exclusive_scan(std::execution::par, in.begin(), in.end(), out.begin(), 0u);
  if (out != want) {
    state.SkipWithError("the standard library's scan gave other sums");
    return;
  }
  // The input written afresh before each pass, as the in-place scans get it.
  const std::vector<unsigned> fresh(in);
  for (auto _ : state) {
    state.PauseTiming();
    in = fresh;
    state.ResumeTiming();
    std::exclusive_scan(std::execution::par, in.begin(), in.end(), out.begin(), 0u);
    benchmark::DoNotOptimize(out.back());
  }
  state.SetItemsProcessed(state.iterations() * Scan_N);
}
BENCHMARK(Peer_Std_Par_Scan_16M)->Unit(benchmark::kMillisecond)->UseRealTime();

// Peer: one core.
void Peer_Sequential_Scan_16M(benchmark::State& state) {
  std::vector<unsigned> data(Scan_N);
  for (unsigned i = 0; i < Scan_N; ++i) data[i] = Count_Value(i);
  // From the second pass on, the input is the previous pass's sums. The values may wrap, which
  // unsigned arithmetic defines, and the loads, additions and stores stay the same in number.
  for (auto _ : state) {
    unsigned sum = 0;
    for (unsigned i = 0; i < Scan_N; ++i) {
      const unsigned v = data[i];
      data[i] = sum;
      sum += v;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * Scan_N);
}
BENCHMARK(Peer_Sequential_Scan_16M)->Unit(benchmark::kMillisecond)->UseRealTime();

template <class T, bool Maximum>
void Cuda_Reduce_16M(benchmark::State& state, T (*value)(unsigned)) {
  T* d = Device_Array<T>(Minmax_N, value);
  Access_Cuda_Hold gpu_hold("bench");
  for (auto _ : state) {
    // Maximum is a template constant, so the choice is settled at compile time. The count fits in
    // int.
    benchmark::DoNotOptimize(Maximum ? Cuda_Max(static_cast<int>(Minmax_N), d) : Cuda_Min(static_cast<int>(Minmax_N), d));
  }
  gpu_hold.Release();
  state.SetItemsProcessed(state.iterations() * Minmax_N);
  (void)cudaFree(d);
}
// BENCHMARK needs a function taking only the state, so these wrappers bind the type, the direction
// and the value function.
void Cuda_Max_ushort_16M(benchmark::State& state) { Cuda_Reduce_16M<unsigned short, true>(state, Ushort_Value); }
void Cuda_Min_ushort_16M(benchmark::State& state) { Cuda_Reduce_16M<unsigned short, false>(state, Ushort_Value); }
void Cuda_Max_float_16M(benchmark::State& state) { Cuda_Reduce_16M<float, true>(state, Float_Value); }
void Cuda_Min_float_16M(benchmark::State& state) { Cuda_Reduce_16M<float, false>(state, Float_Value); }
BENCHMARK(Cuda_Max_ushort_16M)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Cuda_Min_ushort_16M)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Cuda_Max_float_16M)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Cuda_Min_float_16M)->Unit(benchmark::kMillisecond)->UseRealTime();

// Peer: a parallel loop over the same array.
template <class T>
void Peer_Tbb_Max_16M(benchmark::State& state, T (*value)(unsigned)) {
  std::vector<T> data(Minmax_N);
  for (unsigned i = 0; i < Minmax_N; ++i) data[i] = value(i);
  for (auto _ : state) {
    // Blocks of 65,536 elements or fewer are not split further, which limits the task overhead;
    // 16,777,216 elements make 256 such blocks.
    const T m = tbb::parallel_reduce(
        tbb::blocked_range<unsigned>(0, Minmax_N, 1u << 16), std::numeric_limits<T>::lowest(),
        [&](const tbb::blocked_range<unsigned>& r, T acc) {
          // Continues from acc, since TBB may hand one body result on to the next block.
          for (unsigned i = r.begin(); i != r.end(); ++i) acc = data[i] > acc ? data[i] : acc;
          return acc;
        },
        [](T a, T b) { return a > b ? a : b; });
    benchmark::DoNotOptimize(m);
  }
  state.SetItemsProcessed(state.iterations() * Minmax_N);
}
// Peer: the standard library's parallel reduction with the same operator.
template <class T, bool Maximum>
void Peer_Std_Par_Reduce_16M(benchmark::State& state, T (*value)(unsigned)) {
  std::vector<T> data(Minmax_N);
  for (unsigned i = 0; i < Minmax_N; ++i) data[i] = value(i);
  // The start value must lose to every element or equal it. For float that takes lowest(), as
  // min() is the smallest positive normal value.
  const T start = Maximum ? std::numeric_limits<T>::lowest() : std::numeric_limits<T>::max();
  for (auto _ : state) {
    // std::reduce may regroup and reorder the elements, so the operator must be associative and
    // commutative.
    const T m = std::reduce(std::execution::par, data.begin(), data.end(), start,
                            [](T a, T b) { return Maximum ? (a > b ? a : b) : (a < b ? a : b); });
    benchmark::DoNotOptimize(m);
  }
  state.SetItemsProcessed(state.iterations() * Minmax_N);
}
void Peer_Std_Par_Max_ushort_16M(benchmark::State& state) { Peer_Std_Par_Reduce_16M<unsigned short, true>(state, Ushort_Value); }
void Peer_Std_Par_Min_ushort_16M(benchmark::State& state) { Peer_Std_Par_Reduce_16M<unsigned short, false>(state, Ushort_Value); }
void Peer_Std_Par_Max_float_16M(benchmark::State& state) { Peer_Std_Par_Reduce_16M<float, true>(state, Float_Value); }
void Peer_Std_Par_Min_float_16M(benchmark::State& state) { Peer_Std_Par_Reduce_16M<float, false>(state, Float_Value); }
BENCHMARK(Peer_Std_Par_Max_ushort_16M)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Peer_Std_Par_Min_ushort_16M)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Peer_Std_Par_Max_float_16M)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Peer_Std_Par_Min_float_16M)->Unit(benchmark::kMillisecond)->UseRealTime();

void Peer_Tbb_Max_ushort_16M(benchmark::State& state) { Peer_Tbb_Max_16M<unsigned short>(state, Ushort_Value); }
void Peer_Tbb_Max_float_16M(benchmark::State& state) { Peer_Tbb_Max_16M<float>(state, Float_Value); }
BENCHMARK(Peer_Tbb_Max_ushort_16M)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Peer_Tbb_Max_float_16M)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
