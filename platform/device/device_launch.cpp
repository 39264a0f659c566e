// Grid execution: blocks in parallel on the task pool, each block on one
// worker from start to end.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/device/device_block.h"
#include "platform/device/device_config.h"
#include "platform/device/device_internal.h"

namespace vorlan_device {
namespace {

constexpr std::size_t Shared_Max = 48 * 1024;

// Dynamic shared memory of the worker's current block.
void* Worker_Shared(std::size_t bytes) {
  // Per thread, not a cache: memory reused, never its contents.
  static thread_local std::vector<std::max_align_t> buffer;
  const std::size_t words = (bytes + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t);
  if (buffer.size() < words) buffer.resize(words);
  return buffer.empty() ? nullptr : buffer.data();
}

bool Shape_Valid(const Launch_Shape& s) {
  const dim3 b = s.block;
  const dim3 g = s.grid;
  if (b.x == 0 || b.y == 0 || b.z == 0 || g.x == 0 || g.y == 0 || g.z == 0) return false;
  if (b.x > 1024 || b.y > 1024 || b.z > 64) return false;
  if (static_cast<std::uint64_t>(b.x) * b.y * b.z > 1024) return false;
  if (g.x > 2147483647u || g.y > 65535u || g.z > 65535u) return false;
  return s.shared <= Shared_Max;
}

// Runs the blocks [begin, end) on this worker. What is the same for every
// block is set once per range: with small blocks of a barrier-free kernel
// the per-block cost is a large share of the work.
void Run_Blocks(const Launch_Shape& shape, std::uint64_t begin, std::uint64_t end, const void* launch,
                Block_Fn block_fn, Thread_Fn thread_fn) {
  Thread_State& st = State;
  const Thread_State saved = st;
  const dim3 g = shape.grid;
  const dim3 b = shape.block;
  st.block_dim = b;
  st.grid_dim = g;
  st.dynamic_shared = Worker_Shared(shape.shared);
  Block_Run& run = Worker_Block();
  st.block = &run;
  const unsigned count = b.x * b.y * b.z;
  // The block index advances by one in x with carries, instead of two
  // 64-bit divisions per block.
  const std::uint64_t plane = static_cast<std::uint64_t>(g.x) * g.y;
  uint3 idx{static_cast<unsigned>(begin % g.x), static_cast<unsigned>((begin / g.x) % g.y),
            static_cast<unsigned>(begin / plane)};
  for (std::uint64_t linear = begin; linear != end; ++linear) {
    // A failed block ends the grid: later blocks are not started.
    if (Sticky_Error() != cudaSuccess) break;
    st.block_idx = idx;
    st.fibered = false;
    st.lockstep = false;
    run.Begin(launch, thread_fn, count);
    block_fn(launch);
    if (st.fibered) {
      // The thread that first waited has ended; finish the others.
      run.Finish();
    }
    if (++idx.x == g.x) {
      idx.x = 0;
      if (++idx.y == g.y) {
        idx.y = 0;
        ++idx.z;
      }
    }
  }
  st = saved;
}

}  // namespace

void Launch_Grid(const Launch_Shape& shape, const void* launch, Block_Fn block_fn, Thread_Fn thread_fn) {
  if (!Shape_Valid(shape)) {
    Last_Error_Set(cudaErrorInvalidConfiguration);
    return;
  }
  if (const cudaError_t forced = Forced_Take(); forced != cudaSuccess) {
    Sticky_Set(forced);
    Last_Error_Set(forced);
    return;
  }
  if (const cudaError_t sticky = Sticky_Error(); sticky != cudaSuccess) {
    Last_Error_Set(sticky);
    return;
  }
  Last_Error_Set(cudaSuccess);
  const std::uint64_t blocks = static_cast<std::uint64_t>(shape.grid.x) * shape.grid.y * shape.grid.z;
  if (blocks == 1) {
    Run_Blocks(shape, 0, 1, launch, block_fn, thread_fn);
    return;
  }
  struct Grid {
    const Launch_Shape* shape;
    const void* launch;
    Block_Fn block_fn;
    Thread_Fn thread_fn;
  } grid{&shape, launch, block_fn, thread_fn};
  Device_Parallel_For(static_cast<std::size_t>(blocks), 1,
                      [](void* context, std::size_t begin, std::size_t end) {
                        const Grid& g = *static_cast<const Grid*>(context);
                        Run_Blocks(*g.shape, begin, end, g.launch, g.block_fn, g.thread_fn);
                      },
                      &grid);
}

}  // namespace vorlan_device
