// A mutex for short holds taken by every decoding thread at once: a thread
// that finds it held spins a little before it sleeps. The plain mutex sleeps
// in the kernel at the first sight of a holder, and on a virtual machine the
// wake-up costs tens of microseconds where the hold lasts well under one:
// with eight threads reading a series, those sleeps were most of the time a
// thread spent off its core.
#pragma once

#include <pthread.h>

class Spinning_Mutex {
 public:
  Spinning_Mutex() {
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
#if defined(PTHREAD_ADAPTIVE_MUTEX_INITIALIZER_NP)
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_ADAPTIVE_NP);
#endif
    pthread_mutex_init(&mutex_, &attributes);
    pthread_mutexattr_destroy(&attributes);
  }
  ~Spinning_Mutex() { pthread_mutex_destroy(&mutex_); }
  Spinning_Mutex(const Spinning_Mutex&) = delete;
  Spinning_Mutex& operator=(const Spinning_Mutex&) = delete;

  void lock() { pthread_mutex_lock(&mutex_); }
  bool try_lock() { return pthread_mutex_trylock(&mutex_) == 0; }
  void unlock() { pthread_mutex_unlock(&mutex_); }

 private:
  pthread_mutex_t mutex_;
};
