// Private: tells ThreadSanitizer about hand-overs it cannot see (fiber
// switches, and work passed through the uninstrumented task pool).
#pragma once

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#define VORLAN_DEVICE_TSAN 1
#endif

namespace vorlan_device {

inline void Tsan_Release(const void* addr) {
#if defined(VORLAN_DEVICE_TSAN)
  __tsan_release(const_cast<void*>(addr));
#else
  (void)addr;
#endif
}

inline void Tsan_Acquire(const void* addr) {
#if defined(VORLAN_DEVICE_TSAN)
  __tsan_acquire(const_cast<void*>(addr));
#else
  (void)addr;
#endif
}

inline void* Tsan_Current_Fiber() {
#if defined(VORLAN_DEVICE_TSAN)
  return __tsan_get_current_fiber();
#else
  return nullptr;
#endif
}

inline void* Tsan_Create_Fiber() {
#if defined(VORLAN_DEVICE_TSAN)
  return __tsan_create_fiber(0);
#else
  return nullptr;
#endif
}

inline void Tsan_Destroy_Fiber(void* fiber) {
#if defined(VORLAN_DEVICE_TSAN)
  if (fiber != nullptr) __tsan_destroy_fiber(fiber);
#else
  (void)fiber;
#endif
}

// Call right before the switch to `fiber`.
inline void Tsan_Switch_To(void* fiber) {
#if defined(VORLAN_DEVICE_TSAN)
  if (fiber != nullptr) __tsan_switch_to_fiber(fiber, 0);
#else
  (void)fiber;
#endif
}

}  // namespace vorlan_device
