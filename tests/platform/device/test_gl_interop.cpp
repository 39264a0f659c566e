// GL buffers shared with device code: what kernels and device copies do
// through the mapped pointer is what GL reads back, the caller's binding
// survives, and misuse answers the runtime's error codes.
#define GL_GLEXT_PROTOTYPES 1
#include "tests/platform/gl/gl_fixture.h"

#include <cstdint>
#include <numeric>
#include <vector>

#include "platform/device/device_config.h"
#include "platform/device/device_gl.h"
#include "platform/device/device_kernel.h"

namespace {

// Tests create a GL buffer with Make_Buffer, register it, map it, work through the device pointer,
// unmap it and then compare what Read_Back fetches through GL. The order is strict: the pointer is
// good only between map and unmap, and GL reads the buffer only while it is unmapped. The fixture
// runs on an off-screen context, resets the device before and after each test, and deletes the
// buffers it has recorded. The kernels derive each word from its index or its old value, so a
// skipped or doubled element shows in the comparison.
constexpr unsigned N = 3000;  // not a multiple of the block size
constexpr unsigned Threads = 256;
constexpr std::size_t Bytes = N * sizeof(std::uint32_t);

// Launches round up to whole blocks: 3000 words take 12 blocks, or 3072 threads, and the bounds
// test keeps the last 72 from touching memory past the data.
__global__ void scale_add(std::uint32_t* data, unsigned n, std::uint32_t mul, std::uint32_t add) {
  const unsigned i = blockIdx.x * blockDim.x + threadIdx.x;
  if (i < n) data[i] = data[i] * mul + add;
}

// Writes without reading first, which suits a write-discard mapping, whose old contents are
// undefined. The bounds test does the same job as in scale_add.
__global__ void fill_index(std::uint32_t* data, unsigned n, std::uint32_t base) {
  const unsigned i = blockIdx.x * blockDim.x + threadIdx.x;
  if (i < n) data[i] = base + i;
}

class Gl_Interop : public gltest::Off_Screen_Context {
 protected:
  void SetUp() override {
    // A fatal failure in the base SetUp only returns from that function; the macro makes it stop
    // this one as well.
    ASSERT_NO_FATAL_FAILURE(gltest::Off_Screen_Context::SetUp());
    // The reset keeps errors and allocations of an earlier test out of this one.
    ASSERT_EQ(cudaDeviceReset(), cudaSuccess);
  }
  void TearDown() override {
    // Deleting needs the GL context, so this comes before the base class's TearDown.
    for (GLuint b : buffers_) glDeleteBuffers(1, &b);
    EXPECT_EQ(cudaDeviceReset(), cudaSuccess);
    gltest::Off_Screen_Context::TearDown();
  }

  // A buffer of `values`, or of `count` words and no data when empty.
  GLuint Make_Buffer(const std::vector<std::uint32_t>& values, std::size_t count = 0) {
    GLuint b = 0;
    glGenBuffers(1, &b);
    glBindBuffer(GL_ARRAY_BUFFER, b);
    // count matters only when values is empty; if it is 0 as well, the buffer gets no storage,
    // which the misuse test relies on.
    const std::size_t bytes = values.empty() ? count * 4 : values.size() * 4;
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), values.empty() ? nullptr : values.data(),
                 GL_DYNAMIC_DRAW);
    // This clears the array binding, so a test that wants a buffer bound must bind it after its
    // last Make_Buffer.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    buffers_.push_back(b);
    return b;
  }

  // The prefilled pattern makes a refused read show up as a mismatch. Using the copy-read target
  // leaves the caller's array-buffer binding alone.
  static std::vector<std::uint32_t> Read_Back(GLuint b, std::size_t count) {
    std::vector<std::uint32_t> out(count, 0xDEADBEEFu);
    glBindBuffer(GL_COPY_READ_BUFFER, b);
    glGetBufferSubData(GL_COPY_READ_BUFFER, 0, static_cast<GLsizeiptr>(count * 4), out.data());
    glBindBuffer(GL_COPY_READ_BUFFER, 0);
    return out;
  }

  // Gives n consecutive values, so Iota(3, 7) is 7, 8, 9.
  static std::vector<std::uint32_t> Iota(std::size_t n, std::uint32_t first) {
    std::vector<std::uint32_t> v(n);
    std::iota(v.begin(), v.end(), first);
    return v;
  }

  // Names that TearDown deletes. A test that deletes a buffer itself must take its name out too.
  std::vector<GLuint> buffers_;
};

TEST_F(Gl_Interop, KernelsAndCopiesWorkOnTheMappedBuffer) {
  const std::vector<std::uint32_t> start = Iota(N, 7);
  const GLuint b = Make_Buffer(start);
  // Another buffer bound by the caller must stay bound.
  const GLuint other = Make_Buffer({1, 2, 3});
  // Bound before registering, so that register, map and unmap are all covered by the binding check
  // further down.
  glBindBuffer(GL_ARRAY_BUFFER, other);

  cudaGraphicsResource* res = nullptr;
  ASSERT_EQ(cudaGraphicsGLRegisterBuffer(&res, b, cudaGraphicsRegisterFlagsNone), cudaSuccess);
  ASSERT_NE(res, nullptr);
  ASSERT_EQ(cudaGraphicsMapResources(1, &res, 0), cudaSuccess);
  void* p = nullptr;
  std::size_t size = 0;
  ASSERT_EQ(cudaGraphicsResourceGetMappedPointer(&p, &size, res), cudaSuccess);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(size, Bytes);

  std::vector<std::uint32_t> seen(N, 0);
  ASSERT_EQ(cudaMemcpy(seen.data(), p, Bytes, cudaMemcpyDeviceToHost), cudaSuccess);
  EXPECT_EQ(seen, start);
  auto* words = static_cast<std::uint32_t*>(p);
  VORLAN_LAUNCH((N + Threads - 1) / Threads, Threads, 0, 0, scale_add)(words, N, 3u, 1u);
  // cudaGetLastError tells whether the launch was accepted; cudaDeviceSynchronize waits for the
  // kernel and reports how it ran.
  ASSERT_EQ(cudaGetLastError(), cudaSuccess);
  ASSERT_EQ(cudaDeviceSynchronize(), cudaSuccess);
  // A device-to-device copy inside the mapping, and one from an allocation.
  void* d = nullptr;
  ASSERT_EQ(cudaMalloc(&d, 16), cudaSuccess);
  const std::uint32_t marks[4] = {0xA0u, 0xA1u, 0xA2u, 0xA3u};
  ASSERT_EQ(cudaMemcpy(d, marks, 16, cudaMemcpyHostToDevice), cudaSuccess);
  ASSERT_EQ(cudaMemcpy(words + N - 4, d, 16, cudaMemcpyDeviceToDevice), cudaSuccess);
  // Runs after the kernel, so word 0 takes the scaled word 1: 8 * 3 + 1 = 25.
  ASSERT_EQ(cudaMemcpy(words, words + 1, 4, cudaMemcpyDeviceToDevice), cudaSuccess);
  ASSERT_EQ(cudaFree(d), cudaSuccess);
  // Hands the buffer back to GL; Read_Back has to wait for this.
  ASSERT_EQ(cudaGraphicsUnmapResources(1, &res, 0), cudaSuccess);

  GLint bound = 0;
  glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
  EXPECT_EQ(static_cast<GLuint>(bound), other);
  glBindBuffer(GL_ARRAY_BUFFER, 0);

  // Replays the device steps in the same order: scaling first, then the one-word copy, then the
  // four marks in words 2996 to 2999.
  std::vector<std::uint32_t> want(N);
  for (unsigned i = 0; i < N; ++i) want[i] = start[i] * 3 + 1;
  want[0] = want[1];
  for (unsigned k = 0; k < 4; ++k) want[N - 4 + k] = marks[k];
  EXPECT_EQ(Read_Back(b, N), want);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

  // Once unmapped, the old pointer is no device memory any more.
  EXPECT_EQ(cudaMemcpy(seen.data(), p, 4, cudaMemcpyDeviceToHost), cudaErrorInvalidValue);
  EXPECT_EQ(cudaGraphicsUnregisterResource(res), cudaSuccess);
}

// The drawers' pattern: an empty dynamic buffer registered write-discard,
// refilled by a kernel at every refresh.
TEST_F(Gl_Interop, WriteDiscardBufferIsRefilledAtEachMapping) {
  const GLuint b = Make_Buffer({}, N);
  cudaGraphicsResource* res = nullptr;
  ASSERT_EQ(cudaGraphicsGLRegisterBuffer(&res, b, cudaGraphicsRegisterFlagsWriteDiscard), cudaSuccess);
  for (std::uint32_t round = 0; round < 3; ++round) {
    // The resource stays registered for all rounds; only map, pointer lookup and unmap repeat.
    ASSERT_EQ(cudaGraphicsMapResources(1, &res), cudaSuccess);
    void* p = nullptr;
    std::size_t size = 0;
    ASSERT_EQ(cudaGraphicsResourceGetMappedPointer(&p, &size, res), cudaSuccess);
    ASSERT_EQ(size, Bytes);
    // Bases of 0, 100000 and 200000 lie further apart than the 3000 words, so a word left from an
    // earlier round cannot pass for a new one.
    VORLAN_LAUNCH((N + Threads - 1) / Threads, Threads, 0, 0, fill_index)(static_cast<std::uint32_t*>(p), N,
                                                                           round * 100000u);
    ASSERT_EQ(cudaGetLastError(), cudaSuccess);
    // There is no explicit synchronize before this: the unmap itself must let the kernel's writes
    // finish before GL uses the buffer.
    ASSERT_EQ(cudaGraphicsUnmapResources(1, &res), cudaSuccess);
    EXPECT_EQ(Read_Back(b, N), Iota(N, round * 100000u)) << "round " << round;
  }
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  EXPECT_EQ(cudaGraphicsUnregisterResource(res), cudaSuccess);
}

TEST_F(Gl_Interop, ReadOnlyMappingSeesTheDataAndKeepsIt) {
  const std::vector<std::uint32_t> start = Iota(N, 40);
  const GLuint b = Make_Buffer(start);
  cudaGraphicsResource* res = nullptr;
  ASSERT_EQ(cudaGraphicsGLRegisterBuffer(&res, b, cudaGraphicsRegisterFlagsReadOnly), cudaSuccess);
  ASSERT_EQ(cudaGraphicsMapResources(1, &res), cudaSuccess);
  void* p = nullptr;
  // The size pointer is optional and may be null.
  ASSERT_EQ(cudaGraphicsResourceGetMappedPointer(&p, nullptr, res), cudaSuccess);
  std::vector<std::uint32_t> seen(N, 0);
  ASSERT_EQ(cudaMemcpy(seen.data(), p, Bytes, cudaMemcpyDeviceToHost), cudaSuccess);
  EXPECT_EQ(seen, start);
  ASSERT_EQ(cudaGraphicsUnmapResources(1, &res), cudaSuccess);
  EXPECT_EQ(Read_Back(b, N), start);
  EXPECT_EQ(cudaGraphicsUnregisterResource(res), cudaSuccess);
}

TEST_F(Gl_Interop, SeveralResourcesMapTogetherOrNotAtAll) {
  const GLuint a = Make_Buffer(Iota(64, 0));
  const GLuint b = Make_Buffer(Iota(128, 1000));
  const GLuint gone = Make_Buffer(Iota(16, 5));
  cudaGraphicsResource* res[3] = {};
  ASSERT_EQ(cudaGraphicsGLRegisterBuffer(&res[0], a, cudaGraphicsRegisterFlagsNone), cudaSuccess);
  ASSERT_EQ(cudaGraphicsGLRegisterBuffer(&res[1], b, cudaGraphicsRegisterFlagsNone), cudaSuccess);
  ASSERT_EQ(cudaGraphicsGLRegisterBuffer(&res[2], gone, cudaGraphicsRegisterFlagsNone), cudaSuccess);

  // Only the first two handles of the array are mapped here.
  ASSERT_EQ(cudaGraphicsMapResources(2, res), cudaSuccess);
  void* pa = nullptr;
  void* pb = nullptr;
  std::size_t sa = 0, sb = 0;
  ASSERT_EQ(cudaGraphicsResourceGetMappedPointer(&pa, &sa, res[0]), cudaSuccess);
  ASSERT_EQ(cudaGraphicsResourceGetMappedPointer(&pb, &sb, res[1]), cudaSuccess);
  EXPECT_EQ(sa, 64u * 4);
  EXPECT_EQ(sb, 128u * 4);
  // The count is the smaller buffer's size, 256 bytes, so just the first 64 of the 128 words are
  // copied.
  ASSERT_EQ(cudaMemcpy(pa, pb, sa, cudaMemcpyDeviceToDevice), cudaSuccess);
  ASSERT_EQ(cudaGraphicsUnmapResources(2, res), cudaSuccess);
  EXPECT_EQ(Read_Back(a, 64), Iota(64, 1000));

  // The third buffer is deleted behind the registration: the two before it
  // must not stay mapped (GL refuses to read a mapped buffer).
  glDeleteBuffers(1, &buffers_.back());
  buffers_.pop_back();
  EXPECT_EQ(cudaGraphicsMapResources(3, res), cudaErrorMapBufferObjectFailed);
  // Starting from a non-null value shows that the refused call itself sets the pointer to null.
  void* p = reinterpret_cast<void*>(0x1);
  EXPECT_EQ(cudaGraphicsResourceGetMappedPointer(&p, nullptr, res[0]), cudaErrorNotMapped);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(cudaGraphicsResourceGetMappedPointer(&p, nullptr, res[1]), cudaErrorNotMapped);
  // Drains the errors raised by the failed mapping, so the check after Read_Back judges that read
  // alone.
  while (glGetError() != GL_NO_ERROR) {
  }
  EXPECT_EQ(Read_Back(b, 128), Iota(128, 1000));
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  // Unregistering must succeed for the third handle too, although its GL buffer is gone.
  for (auto* r : res) EXPECT_EQ(cudaGraphicsUnregisterResource(r), cudaSuccess);
}

TEST_F(Gl_Interop, MisuseAnswersTheRuntimeErrors) {
  const GLuint b = Make_Buffer(Iota(32, 0));
  const GLuint empty = Make_Buffer({}, 0);
  cudaGraphicsResource* res = nullptr;

  // Registration.
  EXPECT_EQ(cudaGraphicsGLRegisterBuffer(nullptr, b, cudaGraphicsRegisterFlagsNone), cudaErrorInvalidValue);
  EXPECT_EQ(cudaGraphicsGLRegisterBuffer(&res, 0, cudaGraphicsRegisterFlagsNone), cudaErrorInvalidValue);
  EXPECT_EQ(cudaGraphicsGLRegisterBuffer(&res, 987654u, cudaGraphicsRegisterFlagsNone), cudaErrorInvalidValue);
  EXPECT_EQ(cudaGraphicsGLRegisterBuffer(&res, b, 7u), cudaErrorInvalidValue);
  // None of the refused registrations may leave a handle behind.
  EXPECT_EQ(res, nullptr);

  ASSERT_EQ(cudaGraphicsGLRegisterBuffer(&res, b, cudaGraphicsRegisterFlagsNone), cudaSuccess);
  void* p = nullptr;
  EXPECT_EQ(cudaGraphicsResourceGetMappedPointer(&p, nullptr, res), cudaErrorNotMapped);
  EXPECT_EQ(cudaGraphicsResourceGetMappedPointer(nullptr, nullptr, res), cudaErrorInvalidValue);
  EXPECT_EQ(cudaGraphicsUnmapResources(1, &res), cudaErrorNotMapped);
  EXPECT_EQ(cudaGraphicsMapResources(0, &res), cudaErrorInvalidValue);
  EXPECT_EQ(cudaGraphicsMapResources(1, nullptr), cudaErrorInvalidValue);
  // The same handle twice in one call counts as already mapped, and the lookup after it shows that
  // the first entry was not left mapped.
  cudaGraphicsResource* twice[2] = {res, res};
  EXPECT_EQ(cudaGraphicsMapResources(2, twice), cudaErrorAlreadyMapped);
  EXPECT_EQ(cudaGraphicsResourceGetMappedPointer(&p, nullptr, res), cudaErrorNotMapped);

  // Mapped: a second map and an unregister are refused, the mapping holds.
  ASSERT_EQ(cudaGraphicsMapResources(1, &res), cudaSuccess);
  EXPECT_EQ(cudaGraphicsMapResources(1, &res), cudaErrorAlreadyMapped);
  EXPECT_EQ(cudaGraphicsUnregisterResource(res), cudaErrorAlreadyMapped);
  EXPECT_EQ(cudaGraphicsResourceGetMappedPointer(&p, nullptr, res), cudaSuccess);
  std::uint32_t w = 0;
  // Word 31 is the last of the 32, so this copy ends exactly at the end of the mapping.
  EXPECT_EQ(cudaMemcpy(&w, static_cast<std::uint32_t*>(p) + 31, 4, cudaMemcpyDeviceToHost), cudaSuccess);
  EXPECT_EQ(w, 31u);
  // Past the end of the mapping is no device memory.
  EXPECT_EQ(cudaMemcpy(&w, static_cast<std::uint32_t*>(p) + 32, 4, cudaMemcpyDeviceToHost), cudaErrorInvalidValue);
  ASSERT_EQ(cudaGraphicsUnmapResources(1, &res), cudaSuccess);
  ASSERT_EQ(cudaGraphicsUnregisterResource(res), cudaSuccess);

  // Unregistered: every call refuses the handle without reading it.
  EXPECT_EQ(cudaGraphicsMapResources(1, &res), cudaErrorInvalidResourceHandle);
  EXPECT_EQ(cudaGraphicsUnmapResources(1, &res), cudaErrorInvalidResourceHandle);
  EXPECT_EQ(cudaGraphicsResourceGetMappedPointer(&p, nullptr, res), cudaErrorInvalidResourceHandle);
  EXPECT_EQ(cudaGraphicsUnregisterResource(res), cudaErrorInvalidResourceHandle);
  EXPECT_EQ(cudaGraphicsUnregisterResource(nullptr), cudaErrorInvalidResourceHandle);
  cudaGraphicsResource* none = nullptr;
  EXPECT_EQ(cudaGraphicsMapResources(1, &none), cudaErrorInvalidResourceHandle);

  // A buffer with no storage cannot be mapped.
  ASSERT_EQ(cudaGraphicsGLRegisterBuffer(&res, empty, cudaGraphicsRegisterFlagsWriteDiscard), cudaSuccess);
  // Registration accepts the empty buffer; the refusal comes at the mapping.
  EXPECT_EQ(cudaGraphicsMapResources(1, &res), cudaErrorMapBufferObjectFailed);
  EXPECT_EQ(cudaGraphicsUnregisterResource(res), cudaSuccess);
  while (glGetError() != GL_NO_ERROR) {
  }
}

TEST_F(Gl_Interop, NeedsTheContextCurrentOnTheCallingThread) {
  const GLuint b = Make_Buffer(Iota(32, 0));
  cudaGraphicsResource* res = nullptr;
  ASSERT_EQ(cudaGraphicsGLRegisterBuffer(&res, b, cudaGraphicsRegisterFlagsNone), cudaSuccess);
  // From here the thread has no current context, so registering and mapping must fail, each with
  // its own code.
  Gl_Context_Release();
  cudaGraphicsResource* other = nullptr;
  EXPECT_EQ(cudaGraphicsGLRegisterBuffer(&other, b, cudaGraphicsRegisterFlagsNone), cudaErrorInvalidValue);
  EXPECT_EQ(cudaGraphicsMapResources(1, &res), cudaErrorMapBufferObjectFailed);
  // The failed mapping must not have spoiled the registration: the same handle maps once the
  // context is back, which TearDown needs as well.
  ASSERT_EQ(Gl_Context_Make_Current(ctx_), 1);
  ASSERT_EQ(cudaGraphicsMapResources(1, &res), cudaSuccess);
  ASSERT_EQ(cudaGraphicsUnmapResources(1, &res), cudaSuccess);
  EXPECT_EQ(cudaGraphicsUnregisterResource(res), cudaSuccess);
}

TEST_F(Gl_Interop, ForcedDeviceFailureLeavesTheBufferUnmapped) {
  const GLuint b = Make_Buffer(Iota(32, 0));
  cudaGraphicsResource* res = nullptr;
  ASSERT_EQ(cudaGraphicsGLRegisterBuffer(&res, b, cudaGraphicsRegisterFlagsNone), cudaSuccess);
  // Armed after registration so that the forced error strikes the mapping, which must return it
  // unchanged.
  Device_Fail_Next(cudaErrorUnknown);
  EXPECT_EQ(cudaGraphicsMapResources(1, &res), cudaErrorUnknown);
  void* p = nullptr;
  EXPECT_EQ(cudaGraphicsResourceGetMappedPointer(&p, nullptr, res), cudaErrorNotMapped);
  // GL refuses to read a mapped buffer, so a correct read shows that the failure left the buffer
  // unmapped and its data intact.
  EXPECT_EQ(Read_Back(b, 32), Iota(32, 0));
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  EXPECT_EQ(cudaGraphicsUnregisterResource(res), cudaSuccess);
}

}  // namespace

#undef GL_GLEXT_PROTOTYPES
