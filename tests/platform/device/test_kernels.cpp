// Kernels on the CPU device: barriers, warp votes and atomics must give the
// exact results a device gives, on every run.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <vector>

#include "platform/device/device_config.h"
#include "platform/device/device_kernel.h"

namespace {

// Each kernel leans on one promise of the device, such as a barrier, a vote or an atomic, and is
// fed input whose exact answer the host can compute. Data goes from a host vector into a
// Device_Buffer, through VORLAN_LAUNCH, and back by Read for comparison. The Kernels fixture
// demands an error-free device after each test. The Launch tests provoke refusals and failures
// instead; a failed run keeps its error until cudaDeviceReset, which also drops the allocations.
constexpr int Block = 256;

// Each thread stores its own element and then takes its mirror's, so thread 0 of a block of 256
// reads slot 255. Without the barrier it could read that slot before it was written. The tile
// limits blocks to 256 threads.
__global__ void reverse_blocks(const int* in, int* out) {
  __shared__ int tile[Block];
  const unsigned base = blockIdx.x * blockDim.x;
  tile[threadIdx.x] = in[base + threadIdx.x];
  __syncthreads();
  out[base + threadIdx.x] = tile[blockDim.x - 1 - threadIdx.x];
}

// Two phases over one shared tile: the second barrier keeps the next write
// from overtaking a neighbour's read.
__global__ void neighbour_sums(const int* in, int* out, int rounds) {
  __shared__ int tile[Block];
  int v = in[blockIdx.x * blockDim.x + threadIdx.x];
  for (int r = 0; r < rounds; ++r) {
    tile[threadIdx.x] = v;
    // All values of the round must be in the tile before anyone reads a neighbour's.
    __syncthreads();
    // The modulo closes the ring: the last thread reads slot 0.
    v += tile[(threadIdx.x + 1) % blockDim.x];
    __syncthreads();
  }
  out[blockIdx.x * blockDim.x + threadIdx.x] = v;
}

// Bit k of the vote is lane k's answer: if only lanes 0 and 2 hold multiples of 3, the word is 5
// and the count 2. One lane in 32 stores the word, while every lane stores its count, which shows
// that all of them received the same vote.
__global__ void ballots(const unsigned* in, unsigned* words, int* counts) {
  const unsigned i = blockIdx.x * blockDim.x + threadIdx.x;
  const unsigned word = __ballot_sync(0xffffffffu, in[i] % 3 == 0);
  if (threadIdx.x % 32 == 0) words[i / 32] = word;
  counts[i] = __popc(word);
}

// The barrier returns to each thread the number of threads in the block that passed a nonzero
// value, so thread 0 can write it for all.
__global__ void block_count(const unsigned* in, int* out) {
  const int n = __syncthreads_count(in[blockIdx.x * blockDim.x + threadIdx.x] & 1u);
  if (threadIdx.x == 0) out[blockIdx.x] = n;
}

__global__ void histogram(const unsigned* in, unsigned n, unsigned* bins, int* low, int* high, float* fsum) {
  const unsigned i = blockIdx.x * blockDim.x + threadIdx.x;
  // The last block overshoots the data: 1000003 values take 3907 blocks, which leaves 189 threads
  // with nothing to do.
  if (i >= n) return;
  atomicAdd(&bins[in[i] % 16], 1u);
  // Shifting by 500 turns values 0 to 999 into -500 to 499, so minimum and maximum are tried on
  // signed numbers.
  atomicMin(low, static_cast<int>(in[i]) - 500);
  atomicMax(high, static_cast<int>(in[i]) - 500);
  atomicAdd(fsum, 1.0f);
}

// Flattens block and thread positions with x running fastest. In a 3 by 2 by 2 grid, block (1, 0,
// 1) is 1 + 3 * (0 + 2 * 1) = 7; with blocks of 4 by 3 by 2, thread (2, 1, 0) is 6, so slot 7 * 24
// + 6 = 174 receives 7006.
__global__ void indices(unsigned* out) {
  const unsigned bx = blockIdx.x + gridDim.x * (blockIdx.y + gridDim.y * blockIdx.z);
  const unsigned tx = threadIdx.x + blockDim.x * (threadIdx.y + blockDim.y * threadIdx.z);
  out[bx * blockDim.x * blockDim.y * blockDim.z + tx] = bx * 1000 + tx;
}

// The tile's size comes from the launch, which must ask for blockDim.x ints. No block index is
// used, so this is meant for a single block.
__global__ void dynamic_shared(const int* in, int* out) {
  VORLAN_EXTERN_SHARED(int, tile);
  tile[threadIdx.x] = in[threadIdx.x];
  __syncthreads();
  int s = 0;
  for (unsigned j = 0; j < blockDim.x; ++j) s += tile[j];
  out[threadIdx.x] = s;
}

// Lanes 1 to 31 vote, lane 0 waits at the block barrier: nobody can go on.
__global__ void mismatched_waits(int* out) {
  if (threadIdx.x == 0) {
    __syncthreads();
  } else {
    // The mask names all 32 lanes, so the vote cannot close without lane 0.
    out[threadIdx.x] = static_cast<int>(__ballot_sync(0xffffffffu, 1));
  }
}

// Every fifth thread leaves before the barrier; the others read the tile
// mirrored. Works for any block shape up to 1,024 threads.
__global__ void mirrored_with_leavers(const int* in, int* out) {
  __shared__ int tile[1024];
  const unsigned n = blockDim.x * blockDim.y * blockDim.z;
  const unsigned t = threadIdx.x + blockDim.x * (threadIdx.y + blockDim.y * threadIdx.z);
  const unsigned base = blockIdx.x * n;
  tile[t] = in[base + t];
  // A leaver has already filled its slot, and that matters: in a block of 33, thread 28 reads slot
  // 4, which belongs to a thread that has gone.
  if (t % 5 == 4) {
    out[base + t] = -1;
    return;
  }
  // The barrier must open for the threads that remain, without waiting for those that returned.
  __syncthreads();
  out[base + t] = tile[n - 1 - t];
}

// neighbour_sums written lock-step: each thread's value lives in shared
// memory, and the value read across the barrier in a second tile.
__global__ void neighbour_sums_lockstep(const int* in, int* out, int rounds) {
  VORLAN_LOCKSTEP();
  __shared__ int value[1024];
  __shared__ int tile[1024];
  const unsigned base = blockIdx.x * blockDim.x;
  VORLAN_EACH_THREAD(t) value[t] = in[base + t];
  for (int r = 0; r < rounds; ++r) {
    // Adding straight from value would let the last thread see an updated slot 0: 1, 2, 3 would
    // become 3, 5, 6 instead of 3, 5, 4.
    VORLAN_EACH_THREAD(t) tile[t] = value[t];
    __syncthreads();
    VORLAN_EACH_THREAD(t) value[t] += tile[(t + 1) % blockDim.x];
    __syncthreads();
  }
  VORLAN_EACH_THREAD(t) out[base + t] = value[t];
}

// A count needs every thread's own value, which a lock-step block does not have.
__global__ void lockstep_count(int* out) {
  VORLAN_LOCKSTEP();
  const int n = __syncthreads_count(1);
  VORLAN_EACH_THREAD(t) {
    if (t == 0) out[blockIdx.x] = n;
  }
}

// One thread per block traps, so the device error tells whether the kernel ran at all.
__global__ void trapping(int* out) {
  if (threadIdx.x == 3) __trap();
  out[blockIdx.x * blockDim.x + threadIdx.x] = 1;
}

// Owns one device allocation of n elements and frees it at scope end, so an object must not be
// copied. Failures are recorded as test failures, not thrown.
template <class T>
struct Device_Buffer {
  T* p = nullptr;
  std::size_t n;
  explicit Device_Buffer(std::size_t count) : n(count) {
    EXPECT_EQ(cudaMalloc(reinterpret_cast<void**>(&p), n * sizeof(T)), cudaSuccess);
  }
  Device_Buffer(const std::vector<T>& host) : Device_Buffer(host.size()) {
    EXPECT_EQ(cudaMemcpy(p, host.data(), n * sizeof(T), cudaMemcpyHostToDevice), cudaSuccess);
  }
  ~Device_Buffer() { EXPECT_EQ(cudaFree(p), cudaSuccess); }
  // This copy waits for kernels launched earlier, so tests may call it without synchronizing
  // first.
  std::vector<T> Read() const {
    std::vector<T> out(n);
    EXPECT_EQ(cudaMemcpy(out.data(), p, n * sizeof(T), cudaMemcpyDeviceToHost), cudaSuccess);
    return out;
  }
};

// The rounds of neighbour_sums, one phase at a time, on the host.
std::vector<int> Neighbour_Sums(const std::vector<int>& host, int block, int rounds) {
  std::vector<int> want(host.size());
  // Blocks are independent rings; nothing crosses from one to the next.
  for (std::size_t b = 0; b < host.size() / block; ++b) {
    std::vector<int> v(host.begin() + b * block, host.begin() + (b + 1) * block);
    for (int r = 0; r < rounds; ++r) {
      // A separate vector keeps the phase pure, since every sum uses values from before the round:
      // 1, 2, 3 becomes 3, 5, 4.
      std::vector<int> next(block);
      for (int t = 0; t < block; ++t) next[t] = v[t] + v[(t + 1) % block];
      v = next;
    }
    std::copy(v.begin(), v.end(), want.begin() + b * block);
  }
  return want;
}

class Kernels : public ::testing::Test {
 protected:
  void TearDown() override {
    // Reading the error also clears it, so nothing carries over into the next test.
    EXPECT_EQ(cudaGetLastError(), cudaSuccess);
    EXPECT_EQ(cudaDeviceSynchronize(), cudaSuccess);
  }
};

TEST_F(Kernels, SharedMemoryBlockReversalIsExactOnEveryRun) {
  const int blocks = 97;
  std::vector<int> host(blocks * Block);
  std::iota(host.begin(), host.end(), 7);
  Device_Buffer<int> in(host);
  Device_Buffer<int> out(host.size());
  for (int run = 0; run < 5; ++run) {
    // The input starts at 7, so no expected value is 0 and a slot the kernel missed cannot pass on
    // the previous run's result.
    ASSERT_EQ(cudaMemset(out.p, 0, host.size() * sizeof(int)), cudaSuccess);
    VORLAN_LAUNCH(blocks, Block, 0, 0, reverse_blocks)(in.p, out.p);
    ASSERT_EQ(cudaGetLastError(), cudaSuccess);
    ASSERT_EQ(cudaDeviceSynchronize(), cudaSuccess);
    const std::vector<int> got = out.Read();
    for (int b = 0; b < blocks; ++b) {
      for (int t = 0; t < Block; ++t) {
        // In block 0, slot 0 must hold host[255], which is 262.
        ASSERT_EQ(got[b * Block + t], host[b * Block + (Block - 1 - t)]) << "run " << run << " block " << b;
      }
    }
  }
}

TEST_F(Kernels, RepeatedBarriersKeepPhasesApart) {
  const int blocks = 8;
  const int rounds = 5;
  std::vector<int> host(blocks * Block);
  // Values stay within 0 to 100 and a round at most doubles them, so five rounds reach 3200 at
  // most.
  for (std::size_t i = 0; i < host.size(); ++i) host[i] = static_cast<int>(i * 37 % 101);
  Device_Buffer<int> in(host);
  Device_Buffer<int> out(host.size());
  VORLAN_LAUNCH(blocks, Block, 0, 0, neighbour_sums)(in.p, out.p, rounds);
  EXPECT_EQ(out.Read(), Neighbour_Sums(host, Block, rounds));
}

// A lock-step kernel runs each block as loops over its threads, with the
// barriers between them; the result is the one the per-thread form gives.
TEST_F(Kernels, LockstepBlocksKeepPhasesApart) {
  const int blocks = 5;
  const int rounds = 4;
  // With 1 thread the neighbour is the thread itself, and each round doubles its value; 33 is no
  // multiple of 32; 1024 fills the kernel's tiles completely.
  for (const int threads : {1, 33, 256, 1024}) {
    std::vector<int> host(blocks * threads);
    for (std::size_t i = 0; i < host.size(); ++i) host[i] = static_cast<int>(i * 37 % 101) - 50;
    Device_Buffer<int> in(host);
    Device_Buffer<int> out(host.size());
    VORLAN_LAUNCH(blocks, threads, 0, 0, neighbour_sums_lockstep)(in.p, out.p, rounds);
    ASSERT_EQ(cudaDeviceSynchronize(), cudaSuccess);
    EXPECT_EQ(out.Read(), Neighbour_Sums(host, threads, rounds)) << threads << " threads";
  }
}

TEST_F(Kernels, BallotAndPopcOverThirtyTwoLanes) {
  const int blocks = 5;
  const int threads = 128;
  std::vector<unsigned> host(blocks * threads);
  for (std::size_t i = 0; i < host.size(); ++i) host[i] = static_cast<unsigned>(i * 7 + i / 5);
  Device_Buffer<unsigned> in(host);
  // One word per 32 threads: 640 threads give 20 words.
  Device_Buffer<unsigned> words(host.size() / 32);
  Device_Buffer<int> counts(host.size());
  for (int run = 0; run < 3; ++run) {
    VORLAN_LAUNCH(blocks, threads, 0, 0, ballots)(in.p, words.p, counts.p);
    const std::vector<unsigned> w = words.Read();
    const std::vector<int> c = counts.Read();
    for (std::size_t warp = 0; warp < w.size(); ++warp) {
      unsigned want = 0;
      for (unsigned lane = 0; lane < 32; ++lane) {
        if (host[warp * 32 + lane] % 3 == 0) want |= 1u << lane;
      }
      ASSERT_EQ(w[warp], want) << "warp " << warp;
      // All 32 lanes must report the count of the same word.
      for (unsigned lane = 0; lane < 32; ++lane) ASSERT_EQ(c[warp * 32 + lane], __builtin_popcount(want));
    }
  }
}

TEST_F(Kernels, SyncthreadsCountCountsTheWholeBlock) {
  const int blocks = 6;
  // 1024 threads span 32 warps, so a count limited to one warp would fall short.
  const int threads = 1024;
  std::vector<unsigned> host(blocks * threads);
  for (std::size_t i = 0; i < host.size(); ++i) host[i] = static_cast<unsigned>((i * 2654435761u) >> 7);
  Device_Buffer<unsigned> in(host);
  Device_Buffer<int> out(blocks);
  VORLAN_LAUNCH(blocks, threads, 0, 0, block_count)(in.p, out.p);
  const std::vector<int> got = out.Read();
  for (int b = 0; b < blocks; ++b) {
    int want = 0;
    for (int t = 0; t < threads; ++t) want += host[b * threads + t] & 1u;
    EXPECT_EQ(got[b], want);
  }
}

TEST_F(Kernels, AtomicsAreExactUnderContention) {
  const unsigned n = 1000003;
  std::vector<unsigned> host(n);
  // 40503 shares no factor with 1000, so the first 1000 entries alone take every value from 0 to
  // 999. That guarantees the -500 and 499 expected below. Later products wrap, which is well
  // defined for unsigned.
  for (unsigned i = 0; i < n; ++i) host[i] = (i * 40503u) % 1000u;
  Device_Buffer<unsigned> in(host);
  for (int run = 0; run < 3; ++run) {
    // The targets are made anew in each run because the atomics build on what is already there.
    Device_Buffer<unsigned> bins(std::vector<unsigned>(16, 0));
    // The start values lie far outside -500 to 499, so they cannot survive as the result.
    Device_Buffer<int> low(std::vector<int>{1 << 30});
    Device_Buffer<int> high(std::vector<int>{-(1 << 30)});
    Device_Buffer<float> fsum(std::vector<float>{0.0f});
    VORLAN_LAUNCH((n + 255) / 256, 256, 0, 0, histogram)(in.p, n, bins.p, low.p, high.p, fsum.p);
    std::vector<unsigned> want(16, 0);
    for (unsigned v : host) ++want[v % 16];
    EXPECT_EQ(bins.Read(), want);
    EXPECT_EQ(low.Read()[0], -500);
    EXPECT_EQ(high.Read()[0], 499);
    EXPECT_EQ(fsum.Read()[0], 1000003.0f);  // integer partial sums below 2^24: exact in any order
  }
}

TEST_F(Kernels, ThreeDimensionalIndicesCoverTheGridOnce) {
  const dim3 grid(3, 2, 2);
  const dim3 block(4, 3, 2);
  const unsigned total = 12 * 24;
  Device_Buffer<unsigned> out(total);
  VORLAN_LAUNCH(grid, block, 0, 0, indices)(out.p);
  const std::vector<unsigned> got = out.Read();
  for (unsigned b = 0; b < 12; ++b) {
    // Thread numbers stay below 1000, so the value names block and thread without ambiguity.
    for (unsigned t = 0; t < 24; ++t) EXPECT_EQ(got[b * 24 + t], b * 1000 + t);
  }
}

TEST_F(Kernels, DynamicSharedMemoryIsSharedByTheBlock) {
  std::vector<int> host(64);
  std::iota(host.begin(), host.end(), 1);
  Device_Buffer<int> in(host);
  Device_Buffer<int> out(host.size());
  VORLAN_LAUNCH(1, 64, 64 * sizeof(int), 0, dynamic_shared)(in.p, out.p);
  // Each thread adds up the whole tile, 1 to 64, which gives 2080.
  EXPECT_EQ(out.Read(), std::vector<int>(64, 64 * 65 / 2));
}

// The fibers of a worker outlive its blocks and take over other threads:
// block shapes change from launch to launch, threads leave early, and a
// launch that failed at a barrier leaves nothing behind for the next one.
TEST_F(Kernels, ThreadsKeepTheirIdentityAcrossShapesAndAFailedLaunch) {
  // Thread counts go 1024, 64, 96, 33 and 1024 again, so blocks shrink and grow between launches.
  const dim3 shapes[] = {dim3(1024), dim3(64), dim3(8, 4, 3), dim3(33), dim3(1024)};
  const int blocks = 9;
  std::vector<int> host(blocks * 1024);
  std::iota(host.begin(), host.end(), -3000);
  Device_Buffer<int> in(host);
  Device_Buffer<int> out(host.size());
  // The second round repeats all shapes after the failed launch and the reset.
  for (int round = 0; round < 2; ++round) {
    for (const dim3 shape : shapes) {
      const unsigned n = shape.x * shape.y * shape.z;
      VORLAN_LAUNCH(blocks, shape, 0, 0, mirrored_with_leavers)(in.p, out.p);
      ASSERT_EQ(cudaGetLastError(), cudaSuccess);
      ASSERT_EQ(cudaDeviceSynchronize(), cudaSuccess);
      const std::vector<int> got = out.Read();
      for (unsigned b = 0; b < blocks; ++b) {
        for (unsigned t = 0; t < n; ++t) {
          // With 33 threads, slot 28 of block 0 expects host[4], which is -2996, while slot 4
          // holds the leaver's -1.
          const int want = t % 5 == 4 ? -1 : host[b * n + (n - 1 - t)];
          ASSERT_EQ(got[b * n + t], want) << "round " << round << " threads " << n << " block " << b;
        }
      }
    }
    VORLAN_LAUNCH(1, 32, 0, 0, mismatched_waits)(out.p);
    EXPECT_EQ(cudaDeviceSynchronize(), cudaErrorLaunchFailure);
    ASSERT_EQ(cudaDeviceReset(), cudaSuccess);
    // The reset released both allocations. Clearing the pointers first means that, if an
    // allocation below fails, the destructors free null and not a dead address.
    in.p = nullptr;
    out.p = nullptr;
    ASSERT_EQ(cudaMalloc(reinterpret_cast<void**>(&in.p), host.size() * sizeof(int)), cudaSuccess);
    ASSERT_EQ(cudaMalloc(reinterpret_cast<void**>(&out.p), host.size() * sizeof(int)), cudaSuccess);
    // Only the input is restored; the kernel writes every output slot that is compared.
    ASSERT_EQ(cudaMemcpy(in.p, host.data(), host.size() * sizeof(int), cudaMemcpyHostToDevice), cudaSuccess);
  }
}

TEST(Launch, InvalidShapesAreRefusedWithoutRunning) {
  int* out = nullptr;
  ASSERT_EQ(cudaMalloc(reinterpret_cast<void**>(&out), 4096 * sizeof(int)), cudaSuccess);
  // The cases are an empty grid, an empty block, 2048 threads in one dimension and as 32 * 32 * 2,
  // a grid too long in y, and 65536 bytes of shared memory.
  const struct {
    dim3 grid;
    dim3 block;
    std::size_t shared;
  } cases[] = {
      {dim3(0), dim3(32), 0},          {dim3(1), dim3(0), 0},       {dim3(1), dim3(2048), 0},
      {dim3(1), dim3(32, 32, 2), 0},   {dim3(1, 70000), dim3(1), 0}, {dim3(1), dim3(32), 64 * 1024},
  };
  for (const auto& c : cases) {
    VORLAN_LAUNCH(c.grid, c.block, c.shared, 0, trapping)(out);
    EXPECT_EQ(cudaGetLastError(), cudaErrorInvalidConfiguration);
    EXPECT_EQ(cudaGetLastError(), cudaSuccess);  // read once, then cleared
  }
  // Had a refused launch run its kernel, the trap would surface here.
  EXPECT_EQ(cudaDeviceSynchronize(), cudaSuccess);
  EXPECT_EQ(cudaFree(out), cudaSuccess);
}

TEST(Launch, WaitsThatCanNeverMeetFailTheLaunchInsteadOfHanging) {
  int* out = nullptr;
  ASSERT_EQ(cudaMalloc(reinterpret_cast<void**>(&out), 32 * sizeof(int)), cudaSuccess);
  VORLAN_LAUNCH(1, 32, 0, 0, mismatched_waits)(out);
  EXPECT_EQ(cudaDeviceSynchronize(), cudaErrorLaunchFailure);
  // The reset also releases out, so there is no cudaFree after it.
  EXPECT_EQ(cudaDeviceReset(), cudaSuccess);
  EXPECT_EQ(cudaDeviceSynchronize(), cudaSuccess);
}

TEST(Launch, TrapLeavesAStickyErrorUntilReset) {
  int* out = nullptr;
  ASSERT_EQ(cudaMalloc(reinterpret_cast<void**>(&out), 4 * 32 * sizeof(int)), cudaSuccess);
  VORLAN_LAUNCH(4, 32, 0, 0, trapping)(out);
  EXPECT_EQ(cudaDeviceSynchronize(), cudaErrorIllegalInstruction);
  void* p = nullptr;
  // Even an unrelated allocation answers with the earlier trap until the device is reset.
  EXPECT_EQ(cudaMalloc(&p, 16), cudaErrorIllegalInstruction);
  EXPECT_EQ(cudaDeviceReset(), cudaSuccess);
  EXPECT_EQ(cudaDeviceSynchronize(), cudaSuccess);
  EXPECT_EQ(cudaMalloc(&p, 16), cudaSuccess);
  EXPECT_EQ(cudaFree(p), cudaSuccess);
}

TEST(Launch, ACountInALockstepBlockFailsTheLaunch) {
  int* out = nullptr;
  ASSERT_EQ(cudaMalloc(reinterpret_cast<void**>(&out), 2 * sizeof(int)), cudaSuccess);
  VORLAN_LAUNCH(2, 64, 0, 0, lockstep_count)(out);
  // The unsupported call ends like a trap, with the same error code.
  EXPECT_EQ(cudaDeviceSynchronize(), cudaErrorIllegalInstruction);
  EXPECT_EQ(cudaDeviceReset(), cudaSuccess);
}

TEST(Launch, ForcedFailureBecomesTheKernelsError) {
  int* out = nullptr;
  ASSERT_EQ(cudaMalloc(reinterpret_cast<void**>(&out), 32 * sizeof(int)), cudaSuccess);
  // The kernel would trap with cudaErrorIllegalInstruction if left alone, so the different code
  // below shows that the forced error is the one reported.
  Device_Fail_Next(cudaErrorLaunchFailure);
  VORLAN_LAUNCH(1, 32, 0, 0, trapping)(out);
  EXPECT_EQ(cudaDeviceSynchronize(), cudaErrorLaunchFailure);
  EXPECT_EQ(cudaDeviceReset(), cudaSuccess);
}

}  // namespace
