// How many threads the decoder of one image may use. A decoder that can
// split one image over threads (JPEG 2000 through OpenJPEG) makes a large
// image open several times faster on a machine with idle cores; while a
// series is decoded one slice per core, threads of its own would only
// compete with the other slices.
#pragma once

// [any thread] The cores this process may run on, or 1 while a
// Kest_Codec_Single_Thread scope is open on the calling thread.
int Kest_Codec_Threads();

// [any thread] While one lives, decoders called on this thread use one
// thread: the caller decodes several images at once. Scopes nest.
// Construct and destroy on one thread.
class Kest_Codec_Single_Thread {
 public:
  Kest_Codec_Single_Thread();
  ~Kest_Codec_Single_Thread();
  Kest_Codec_Single_Thread(const Kest_Codec_Single_Thread&) = delete;
  Kest_Codec_Single_Thread& operator=(const Kest_Codec_Single_Thread&) = delete;
};
