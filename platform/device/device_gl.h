// OpenGL buffer objects shared with device code: a buffer is registered
// once, then mapped for each pass of kernels that read or fill it, and
// unmapped before GL draws from it again.
//
// CPU device: mapping maps the GL buffer itself (glMapBufferRange), so the
// pointer device code gets is the driver's own storage, and the device
// copies accept it while it stays mapped. Every call that touches GL
// (register, map, unmap) needs the GL context that owns the buffer current
// on the calling thread; without it register answers cudaErrorInvalidValue
// and map cudaErrorMapBufferObjectFailed. The caller's GL_ARRAY_BUFFER
// binding is left as it was. No GL header is needed: buffer names are
// plain unsigned ints (GLuint).
//
// nvcc build: the toolkit's interop header, which brings in <GL/gl.h>
// itself (a caller that uses GLEW includes it first).
#pragma once

#if defined(VORLAN_CUDA)
#include <cuda_gl_interop.h>
#else

#include <cstddef>

#include "platform/device/device_types.h"

// [thread with the buffer's GL context current] Registers GL buffer
// `buffer` with flags cudaGraphicsRegisterFlagsNone, ReadOnly (device code
// only reads) or WriteDiscard (device code rewrites all of it; what it held
// is not kept). cudaErrorInvalidValue for a NULL `resource`, other flags,
// or a name that is not a buffer of the current context. Freed by
// cudaGraphicsUnregisterResource.
[[nodiscard]] cudaError_t cudaGraphicsGLRegisterBuffer(cudaGraphicsResource** resource, unsigned int buffer,
                                                       unsigned int flags);

// [any thread] Forgets a registration. cudaErrorInvalidResourceHandle for
// an unknown resource; cudaErrorAlreadyMapped, with nothing done, while it
// is mapped (unmap it first).
[[nodiscard]] cudaError_t cudaGraphicsUnregisterResource(cudaGraphicsResource_t resource);

// [thread with the buffers' GL context current] Maps `count` resources for
// device code: all of them, or none when any fails. cudaErrorInvalidValue
// for count < 1 or a NULL list, cudaErrorInvalidResourceHandle for an
// unknown resource, cudaErrorAlreadyMapped for one already mapped (or
// listed twice), cudaErrorMapBufferObjectFailed when GL refuses (no
// current context, an empty or deleted buffer, a buffer the caller mapped).
// Work runs in order on the one stream, so `stream` is only accepted.
[[nodiscard]] cudaError_t cudaGraphicsMapResources(int count, cudaGraphicsResource_t* resources,
                                                   cudaStream_t stream = nullptr);

// [thread with the buffers' GL context current] Hands `count` mapped
// resources back to GL; the pointers stop being valid. Nothing is done
// when one is unknown (cudaErrorInvalidResourceHandle) or not mapped
// (cudaErrorNotMapped). cudaErrorUnmapBufferObjectFailed when GL reports
// the buffer's contents lost or the buffer gone; the resource is unmapped
// all the same.
[[nodiscard]] cudaError_t cudaGraphicsUnmapResources(int count, cudaGraphicsResource_t* resources,
                                                     cudaStream_t stream = nullptr);

// [any thread] The device pointer of a mapped resource and its size in
// bytes (`size` may be NULL). The pointer belongs to the mapping: never
// freed, valid until unmap. cudaErrorNotMapped when it is not mapped.
[[nodiscard]] cudaError_t cudaGraphicsResourceGetMappedPointer(void** ptr, std::size_t* size,
                                                               cudaGraphicsResource_t resource);

#endif  // VORLAN_CUDA
