/*
 * Finds the largest or smallest element of a device array by repeated reduction. Cuda_Max and
 * Cuda_Min share Reduce, which first offers the work to Minmax_Host and launches kernels only when
 * that answers 0. getNumBlocksAndThreads shapes each pass: the first leaves one partial result per
 * block in d_odata, and a further pass folds those until element 0 holds the answer.
 */
#include "gpu/access/minmax.h"

#include "gpu/access/cuda_fatal.h"
#include "gpu/access/kernels/minmax_launch.h"
#include "gpu/access/minmax_host.h"
#include "support/utilcore/messages.h"

namespace {

constexpr int Max_Blocks = 64;
constexpr int Max_Threads = 256;

unsigned Next_Power_Of_Two(unsigned x) {
  unsigned p = 1;
  while (p < x) p <<= 1;
  return p;
}

// Asks for n >= 2 because the bit test alone would also accept 0 and 1.
bool Is_Power_Of_Two(unsigned n) { return n >= 2 && (n & (n - 1)) == 0; }

template <class T>
T Reduce(bool maximum, int count, T* data) {
  if (count <= 0 || data == nullptr) return T{};
  T quick{};
  if (Minmax_Host<T>(maximum, static_cast<unsigned>(count), data, &quick)) return quick;
  int blocks = 0;
  int threads = 0;
  if (!getNumBlocksAndThreads(count, Max_Blocks, Max_Threads, &blocks, &threads)) return T{};
  // The first pass reads the caller's array where it lies (it is not
  // changed); only the partial results need buffers of their own.
  T* d_idata = nullptr;
  T* d_odata = nullptr;
  CUDA_FATAL_CHECK(cudaMalloc(reinterpret_cast<void**>(&d_idata), sizeof(T) * blocks), "cudaMalloc[d_idata]");
  CUDA_FATAL_CHECK(cudaMalloc(reinterpret_cast<void**>(&d_odata), sizeof(T) * blocks), "cudaMalloc[d_odata]");
  const unsigned n0 = static_cast<unsigned>(count);
  CUDA_FATAL_CHECK(Minmax_Launch<T>(maximum, blocks, threads, Is_Power_Of_Two(n0), data, d_odata, n0),
                   "cudaDeviceSynchronize[MinMax]");
  CUDA_FATAL_CHECK(cudaDeviceSynchronize(), "cudaDeviceSynchronize[MinMax]");
  unsigned n = static_cast<unsigned>(blocks);
  // The first pass leaves at most 64 partials, and for so few 2 * t covers n, so one round is
  // enough: 1000 elements give 2 blocks, then n = 2 gives t = 1, b = 1 and a new n of 1. A single
  // block skips the loop.
  while (n > 1) {
    int b = 0;
    int t = 0;
    if (!getNumBlocksAndThreads(static_cast<int>(n), Max_Blocks, Max_Threads, &b, &t)) break;
    // The kernel writes to d_odata, so its input moves to d_idata first and no partial is
    // overwritten before it is read.
    CUDA_FATAL_CHECK(cudaMemcpy(d_idata, d_odata, sizeof(T) * n, cudaMemcpyDeviceToDevice), "cudaMemcpy[d_idata]");
    CUDA_FATAL_CHECK(Minmax_Launch<T>(maximum, b, t, Is_Power_Of_Two(n), d_idata, d_odata, n),
                     "cudaDeviceSynchronize[MinMax]");
    n = (n + 2 * t - 1) / (2 * t);
  }
  CUDA_FATAL_CHECK(cudaDeviceSynchronize(), "cudaDeviceSynchronize[MinMax]");
  T result{};
  CUDA_FATAL_CHECK(cudaMemcpy(&result, d_odata, sizeof(T), cudaMemcpyDeviceToHost), "cudaMemcpy[gpu_result]");
  CUDA_FATAL_CHECK(cudaFree(d_idata), "cudaFree[d_idata]");
  CUDA_FATAL_CHECK(cudaFree(d_odata), "cudaFree[d_odata]");
  return result;
}

}  // namespace

int getNumBlocksAndThreads(int n, int maxBlocks, int maxThreads, int* blocks, int* threads) {
  if (blocks == nullptr || threads == nullptr || n <= 0) return 0;
  int device = 0;
  CUDA_FATAL_CHECK(cudaGetDevice(&device), "cudaGetDevice()");
  cudaDeviceProp prop{};
  CUDA_FATAL_CHECK(cudaGetDeviceProperties(&prop, device), "cudaGetDeviceProperties()");
  // Counts two elements per thread, so a short input gets half its length rounded up to a power of
  // two: n = 100 gives 50, then t = 64 and b = 1.
  int t = n < maxThreads * 2 ? static_cast<int>(Next_Power_Of_Two(static_cast<unsigned>((n + 1) / 2))) : maxThreads;
  // Done in 64 bits, since adding 2 * t to an n near INT_MAX would overflow an int.
  long long b = (static_cast<long long>(n) + 2LL * t - 1) / (2LL * t);
  // Compared as floats because the product of the two device limits can exceed an int.
  if (static_cast<float>(t) * static_cast<float>(b) >
      static_cast<float>(prop.maxGridSize[0]) * static_cast<float>(prop.maxThreadsPerBlock)) {
    Error_Fct(hwnd, Level_Error, "in getNumBlocksAndThreads()\nn is too large, please choose a smaller number!");
    return 0;
  }
  if (b > prop.maxGridSize[0]) {
    Error_Fct(hwnd, Level_Error,
              "in getNumBlocksAndThreads()\nGrid size <%lld> exceeds the device capability <%d>\n"
              "set block size as %d (original %d)",
              b, prop.maxGridSize[0], 2 * t, t);
    b /= 2;
    t *= 2;
  }
  *blocks = static_cast<int>(b < maxBlocks ? b : maxBlocks);
  *threads = t;
  return 1;
}

template <class T>
T Cuda_Max(int count, T* data) {
  return Reduce<T>(true, count, data);
}

template <class T>
T Cuda_Min(int count, T* data) {
  return Reduce<T>(false, count, data);
}

// The template bodies are visible only in this source, so a further element type links only once
// it is instantiated here.
template short Cuda_Max<short>(int, short*);
template unsigned short Cuda_Max<unsigned short>(int, unsigned short*);
template int Cuda_Max<int>(int, int*);
template unsigned int Cuda_Max<unsigned int>(int, unsigned int*);
template float Cuda_Max<float>(int, float*);
template short Cuda_Min<short>(int, short*);
template unsigned short Cuda_Min<unsigned short>(int, unsigned short*);
template int Cuda_Min<int>(int, int*);
template unsigned int Cuda_Min<unsigned int>(int, unsigned int*);
template float Cuda_Min<float>(int, float*);
