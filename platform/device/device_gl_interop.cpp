// GL buffer interoperation of the CPU device. Kernels run in host memory,
// so the GL buffer is mapped in place: no copy either way, and the driver
// keeps the data where GL draws from it. Mapping waits for GL work on the
// buffer, and a launch returns only when its grid has run, so nothing is
// left to synchronise at unmap.
//
// One lock serialises the interop calls: they are few per frame, and it
// keeps two threads from mapping one resource at once.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdint>
#include <mutex>
#include <new>
#include <unordered_set>

#include "platform/device/device_gl.h"
#include "platform/device/device_internal.h"

struct Device_Graphics_Resource {
  GLuint buffer = 0;
  unsigned int flags = 0;
  bool mapped = false;
  void* pointer = nullptr;
  std::size_t size = 0;
};

namespace vorlan_device {
namespace {

struct Registry {
  std::mutex mutex;
  // Handles are looked up here before they are used, so a stale or foreign
  // one is answered with an error instead of being read.
  std::unordered_set<const Device_Graphics_Resource*> live;
};

Registry& Reg() {
  static Registry r;
  return r;
}

// Binds `buffer` to GL_ARRAY_BUFFER for the life of the object and puts
// the caller's binding back afterwards.
class Array_Binding {
 public:
  explicit Array_Binding(GLuint buffer) {
    GLint old = 0;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &old);
    old_ = static_cast<GLuint>(old);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
  }
  ~Array_Binding() { glBindBuffer(GL_ARRAY_BUFFER, old_); }
  Array_Binding(const Array_Binding&) = delete;
  Array_Binding& operator=(const Array_Binding&) = delete;

 private:
  GLuint old_ = 0;
};

GLbitfield Access_Bits(unsigned int flags) {
  switch (flags) {
    case cudaGraphicsRegisterFlagsReadOnly:
      return GL_MAP_READ_BIT;
    case cudaGraphicsRegisterFlagsWriteDiscard:
      return GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT;
    default:
      return GL_MAP_READ_BIT | GL_MAP_WRITE_BIT;
  }
}

// Maps one buffer and registers its storage as device memory.
cudaError_t Map_One(Device_Graphics_Resource& r) {
  // Binding a name that is no longer a buffer would make a new, empty one
  // in a compatibility context; without a current context this is 0 too.
  if (glIsBuffer(r.buffer) != GL_TRUE) return cudaErrorMapBufferObjectFailed;
  Array_Binding binding(r.buffer);
  // GL leaves the answer untouched when it refuses the query.
  GLint64 size = -1;
  glGetBufferParameteri64v(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
  if (size < 0) {
    GLint small = -1;
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &small);
    size = small;
  }
  if (size <= 0 || static_cast<std::uint64_t>(size) > SIZE_MAX) return cudaErrorMapBufferObjectFailed;
  void* p = glMapBufferRange(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(size), Access_Bits(r.flags));
  if (p == nullptr) return cudaErrorMapBufferObjectFailed;
  r.pointer = p;
  r.size = static_cast<std::size_t>(size);
  r.mapped = true;
  Memory_Register_Range(p, r.size);
  return cudaSuccess;
}

// Unmaps one buffer; the resource counts as unmapped whatever GL answers,
// since GL has no mapping left to retry on either way.
cudaError_t Unmap_One(Device_Graphics_Resource& r) {
  Memory_Unregister_Range(r.pointer);
  r.mapped = false;
  r.pointer = nullptr;
  r.size = 0;
  // A buffer deleted while mapped was unmapped by GL with it.
  if (glIsBuffer(r.buffer) != GL_TRUE) return cudaErrorUnmapBufferObjectFailed;
  Array_Binding binding(r.buffer);
  return glUnmapBuffer(GL_ARRAY_BUFFER) == GL_TRUE ? cudaSuccess : cudaErrorUnmapBufferObjectFailed;
}

// Checks a list of handles before any of them is touched.
cudaError_t Check_List_Locked(Registry& reg, int count, cudaGraphicsResource_t* resources, bool want_mapped) {
  if (count < 1 || resources == nullptr) return cudaErrorInvalidValue;
  for (int i = 0; i < count; ++i)
    if (resources[i] == nullptr || reg.live.count(resources[i]) == 0) return cudaErrorInvalidResourceHandle;
  for (int i = 0; i < count; ++i) {
    if (want_mapped && !resources[i]->mapped) return cudaErrorNotMapped;
    if (!want_mapped && resources[i]->mapped) return cudaErrorAlreadyMapped;
    for (int j = 0; j < i; ++j)
      if (resources[j] == resources[i]) return want_mapped ? cudaErrorNotMapped : cudaErrorAlreadyMapped;
  }
  return cudaSuccess;
}

}  // namespace
}  // namespace vorlan_device

cudaError_t cudaGraphicsGLRegisterBuffer(cudaGraphicsResource** resource, unsigned int buffer, unsigned int flags) {
  using namespace vorlan_device;
  if (resource == nullptr) return cudaErrorInvalidValue;
  *resource = nullptr;
  if (const cudaError_t e = Call_Gate(); e != cudaSuccess) return e;
  if (flags != cudaGraphicsRegisterFlagsNone && flags != cudaGraphicsRegisterFlagsReadOnly &&
      flags != cudaGraphicsRegisterFlagsWriteDiscard)
    return cudaErrorInvalidValue;
  if (buffer == 0 || glIsBuffer(buffer) != GL_TRUE) return cudaErrorInvalidValue;
  auto* r = new (std::nothrow) Device_Graphics_Resource;
  if (r == nullptr) return cudaErrorMemoryAllocation;
  r->buffer = buffer;
  r->flags = flags;
  Registry& reg = Reg();
  std::lock_guard lock(reg.mutex);
  try {
    reg.live.insert(r);
  } catch (const std::bad_alloc&) {
    delete r;
    return cudaErrorMemoryAllocation;
  }
  *resource = r;
  return cudaSuccess;
}

cudaError_t cudaGraphicsUnregisterResource(cudaGraphicsResource_t resource) {
  using namespace vorlan_device;
  if (const cudaError_t e = Call_Gate(); e != cudaSuccess) return e;
  Registry& reg = Reg();
  std::lock_guard lock(reg.mutex);
  auto it = reg.live.find(resource);
  if (resource == nullptr || it == reg.live.end()) return cudaErrorInvalidResourceHandle;
  // Forgetting a mapped buffer would leave GL's mapping open and its
  // storage accepted as device memory after the buffer is gone.
  if (resource->mapped) return cudaErrorAlreadyMapped;
  reg.live.erase(it);
  delete resource;
  return cudaSuccess;
}

cudaError_t cudaGraphicsMapResources(int count, cudaGraphicsResource_t* resources, cudaStream_t) {
  using namespace vorlan_device;
  if (const cudaError_t e = Call_Gate(); e != cudaSuccess) return e;
  Registry& reg = Reg();
  std::lock_guard lock(reg.mutex);
  if (const cudaError_t e = Check_List_Locked(reg, count, resources, false); e != cudaSuccess) return e;
  for (int i = 0; i < count; ++i) {
    const cudaError_t e = Map_One(*resources[i]);
    if (e != cudaSuccess) {
      for (int j = 0; j < i; ++j) (void)Unmap_One(*resources[j]);
      return e;
    }
  }
  return cudaSuccess;
}

cudaError_t cudaGraphicsUnmapResources(int count, cudaGraphicsResource_t* resources, cudaStream_t) {
  using namespace vorlan_device;
  if (const cudaError_t e = Call_Gate(); e != cudaSuccess) return e;
  Registry& reg = Reg();
  std::lock_guard lock(reg.mutex);
  if (const cudaError_t e = Check_List_Locked(reg, count, resources, true); e != cudaSuccess) return e;
  cudaError_t first = cudaSuccess;
  for (int i = 0; i < count; ++i) {
    const cudaError_t e = Unmap_One(*resources[i]);
    if (first == cudaSuccess) first = e;
  }
  return first;
}

cudaError_t cudaGraphicsResourceGetMappedPointer(void** ptr, std::size_t* size, cudaGraphicsResource_t resource) {
  using namespace vorlan_device;
  if (ptr == nullptr) return cudaErrorInvalidValue;
  *ptr = nullptr;
  if (size != nullptr) *size = 0;
  if (const cudaError_t e = Call_Gate(); e != cudaSuccess) return e;
  Registry& reg = Reg();
  std::lock_guard lock(reg.mutex);
  if (resource == nullptr || reg.live.count(resource) == 0) return cudaErrorInvalidResourceHandle;
  if (!resource->mapped) return cudaErrorNotMapped;
  *ptr = resource->pointer;
  if (size != nullptr) *size = resource->size;
  return cudaSuccess;
}
