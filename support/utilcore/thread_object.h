// The calling thread's own object of type T, made at the thread's first use
// and destroyed when the thread ends, reached through a plain thread-local
// pointer. A thread_local object with a destructor costs a guard check and
// several thread-local look-ups at every use; code that runs for every
// element of every file read pays that many times over. After the thread's
// object is gone (other objects of the thread being torn down), the next use
// makes a new one.
#pragma once

template <class T>
T& Thread_Object() {
  // Not a cache by itself: a cache kept in such an object says so where it is
  // used.
  thread_local T* here = nullptr;
  if (T* object = here) return *object;
  struct Owner {
    T* object = nullptr;
    ~Owner() {
      delete object;
      object = nullptr;
      here = nullptr;
    }
  };
  // Per thread, not a cache: ends the object with its thread.
  thread_local Owner owner;
  if (owner.object == nullptr) owner.object = new T;
  here = owner.object;
  return *owner.object;
}
