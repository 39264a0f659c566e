// The process's memory as the system counts it, for the benchmarks' figures.
#pragma once

#include <unistd.h>

#include <cstdio>

// The process's resident memory now, in MiB; 0 when the system does not say.
inline double Bench_Rss_Mb() {
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  if (f == nullptr) return 0.0;
  unsigned long long size = 0, resident = 0;
  const int got = std::fscanf(f, "%llu %llu", &size, &resident);
  std::fclose(f);
  return got == 2 ? double(resident) * double(::sysconf(_SC_PAGESIZE)) / 1048576.0 : 0.0;
}
