// The AddressSanitizer options every .asan test program starts with (the
// sanitizer reads this before it reads $ASAN_OPTIONS, which still adds to
// it or overrides it). Not part of vorlan_testkit: only programs built with
// the sanitizer carry it.
//
// intercept_tls_get_addr=0: the sanitizer runtime of GCC up to 13 wraps
// __tls_get_addr to learn the threads' dynamic TLS blocks, and takes a block
// that happens to start at one offset inside a page for the layout of an
// older glibc, reading the two words before it as the block's bounds. Where
// malloc puts the block decides it, so it comes and goes with the machine:
// on two cores it hit almost every run, and LeakSanitizer's tracer then
// died reading the nonsense range at exit ("Tracer caught signal 11") after
// the tests had passed. Nothing of ours gives it more such blocks to
// misread: every library with thread_local state is linked at start, so
// its state sits in static TLS, and the one plug-in with any (the load
// mode's one-byte worker flag, no destructor) joins its worker at Exit,
// before it is unloaded. This can go with a compiler whose runtime no
// longer guesses the block's bounds: check by running
// `taskset -c 0,1 ctest -R 'Volume_Mode_B.SameModeItsOwnVersion.asan'`
// a score of times without it on a two-core machine.

extern "C" __attribute__((visibility("default"), used)) const char* __asan_default_options() {
  return "intercept_tls_get_addr=0";
}
