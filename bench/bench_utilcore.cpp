// Field readers and wildcard matching: the two utilcore calls that run once
// per header field and once per file of a scanned folder.
#include <benchmark/benchmark.h>
#include <endian.h>
#include <fnmatch.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "support/utilcore/fields.h"
#include "support/utilcore/strings.h"

namespace {

// A header-sized buffer read at odd offsets, as readers do.
std::vector<uint8_t> Header_Bytes() {
  std::vector<uint8_t> bytes(4096 + 8);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 131 + 7);
  return bytes;
}

void Fields_Get_Int_BigEndian(benchmark::State& state) {
  auto bytes = Header_Bytes();
  for (auto _ : state) {
    uint32_t sum = 0;
    for (size_t off = 1; off + 4 <= 4096; off += 4) sum += static_cast<uint32_t>(Get_Int(1, bytes.data() + off));
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * 1023);
}
BENCHMARK(Fields_Get_Int_BigEndian);

// Peer: glibc's byte-order conversion after an unaligned copy.
void Peer_be32toh(benchmark::State& state) {
  auto bytes = Header_Bytes();
  for (auto _ : state) {
    uint32_t sum = 0;
    for (size_t off = 1; off + 4 <= 4096; off += 4) {
      uint32_t v;
      std::memcpy(&v, bytes.data() + off, 4);
      sum += be32toh(v);
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * 1023);
}
BENCHMARK(Peer_be32toh);

void Fields_Get_FloatVAX(benchmark::State& state) {
  auto bytes = Header_Bytes();
  for (auto _ : state) {
    float sum = 0;
    for (size_t off = 1; off + 4 <= 4096; off += 4) sum += Get_FloatVAX(0, bytes.data() + off);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * 1023);
}
BENCHMARK(Fields_Get_FloatVAX);

std::vector<std::string> File_Names() {
  std::vector<std::string> names;
  for (int i = 0; i < 1000; ++i) {
    names.push_back("IM" + std::to_string(100000 + i) + (i % 3 ? ".dcm" : ".IMA"));
  }
  return names;
}

void Strings_Str_Match(benchmark::State& state) {
  auto names = File_Names();
  for (auto _ : state) {
    int hits = 0;
    for (const auto& n : names) hits += Str_Match(n.c_str(), "IM1*[0-9].dcm") != 0;
    benchmark::DoNotOptimize(hits);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(names.size()));
}
BENCHMARK(Strings_Str_Match);

// Peer: the C library's matcher with the same pattern.
void Peer_fnmatch(benchmark::State& state) {
  auto names = File_Names();
  for (auto _ : state) {
    int hits = 0;
    for (const auto& n : names) hits += fnmatch("IM1*[0-9].dcm", n.c_str(), 0) == 0;
    benchmark::DoNotOptimize(hits);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(names.size()));
}
BENCHMARK(Peer_fnmatch);

// The pathological pattern that makes naive matchers backtrack exponentially.
void Strings_Str_Match_ManyStars(benchmark::State& state) {
  std::string text(64, 'a');
  for (auto _ : state) benchmark::DoNotOptimize(Str_Match(text.c_str(), "a*a*a*a*a*a*a*a*b"));
}
BENCHMARK(Strings_Str_Match_ManyStars);

void Peer_fnmatch_ManyStars(benchmark::State& state) {
  std::string text(64, 'a');
  for (auto _ : state) benchmark::DoNotOptimize(fnmatch("a*a*a*a*a*a*a*a*b", text.c_str(), 0));
}
BENCHMARK(Peer_fnmatch_ManyStars);

}  // namespace
