// Reading a 512×512×300 16-bit raw series through the image read pipeline
// (size checks, read, byte order, reformat, range and checksum) against a
// plain fread of the same bytes into a reused buffer.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "imgconv/core/image_read.h"
#include "imgconv/core/image_record.h"
#include "imgconv/core/kest_image.h"
#include "imgconv/core/pixel_access.h"

namespace {

constexpr int X = 512, Y = 512, Z = 300;
constexpr std::size_t Bytes = std::size_t{X} * Y * Z * 2;

// The series file, written once per run and removed at exit.
struct Series_File {
  std::string path;
  Series_File() {
    path = (std::filesystem::temp_directory_path() / "vorlan-bench-series.raw").string();
    std::vector<uint16_t> slice(std::size_t{X} * Y);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) std::abort();
    for (int z = 0; z < Z; ++z) {
      for (std::size_t i = 0; i < slice.size(); ++i) slice[i] = static_cast<uint16_t>((i * 7 + z * 13) & 0x0FFF);
      if (std::fwrite(slice.data(), 2, slice.size(), f) != slice.size()) std::abort();
    }
    if (std::fclose(f) != 0) std::abort();
  }
  ~Series_File() { std::remove(path.c_str()); }
};

const Series_File& Series() {
  static Series_File file;
  return file;
}

Kest_Image* Series_Record(bool big_endian) {
  Kest_Image* r = Kest_Image_Header_New(nullptr);
  r->res_x = X;
  r->res_y = Y;
  r->res_z = Z;
  r->res_t = 1;
  r->g2.pix_type = 4;  // unsigned 16-bit
  r->g2.pix_store = 16;
  r->g2.pix_size = 12;
  r->g2.pix_high_bit = 11;
  r->g2.pix_swap = big_endian;
  r->flags |= Image_Flag_Order_Trusted;
  r->source = Image_Source_File;
  r->input = strdup(Series().path.c_str());
  r->file_data = strdup(Series().path.c_str());
  r->file_size = static_cast<uint32_t>(Bytes);
  return r;
}

void Pipeline_Read(benchmark::State& state) {
  const bool swap = state.range(0) != 0;
  for (auto _ : state) {
    Kest_Image* r = Series_Record(swap);
    if (Kest_Image_Image_Read(nullptr, r) != 1) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(r->data);
    Kest_Image_Header_Free(nullptr, r);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Bytes));
}
BENCHMARK(Pipeline_Read)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

// Peer: the same bytes with fread into a buffer allocated once.
void Peer_fread(benchmark::State& state) {
  static std::vector<char> buffer(Bytes);
  for (auto _ : state) {
    FILE* f = std::fopen(Series().path.c_str(), "rb");
    std::size_t n = f ? std::fread(buffer.data(), 1, Bytes, f) : 0;
    if (f) std::fclose(f);
    if (n != Bytes) state.SkipWithError("fread failed");
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Bytes));
}
BENCHMARK(Peer_fread)->Unit(benchmark::kMillisecond)->Iterations(5);

// Peer: fread into a fresh buffer each time, as a record's pixels are; the
// difference to the reused buffer is the first touch of new memory.
void Peer_fread_Fresh(benchmark::State& state) {
  for (auto _ : state) {
    char* buffer = static_cast<char*>(std::malloc(Bytes));
    FILE* f = std::fopen(Series().path.c_str(), "rb");
    std::size_t n = f && buffer ? std::fread(buffer, 1, Bytes, f) : 0;
    if (f) std::fclose(f);
    if (n != Bytes) state.SkipWithError("fread failed");
    benchmark::DoNotOptimize(buffer);
    std::free(buffer);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Bytes));
}
BENCHMARK(Peer_fread_Fresh)->Unit(benchmark::kMillisecond)->Iterations(5);

// The range and checksum pass over the pixels of that series in memory:
// without a fill value (the usual case) in 16-bit lanes, and with a fill
// value that never occurs, which takes the 32-bit block pass. The two give
// the same totals; the second is the pass every read took before. Over the
// whole series (slices 300) the pass waits for memory; over one slice
// (slices 1) it runs from the cache, as it does right after a slice's read.
void Pixel_Totals(benchmark::State& state) {
  static std::vector<uint16_t> words = [] {
    std::vector<uint16_t> w(Bytes / 2);
    for (std::size_t i = 0; i < w.size(); ++i) w[i] = static_cast<uint16_t>((i * 7 + i / (X * Y) * 13) & 0x0FFF);
    return w;
  }();
  Kest_Image* r = Series_Record(false);
  r->g2.pix_type = static_cast<uint8_t>(state.range(0));
  r->g2.pix_fill = state.range(1) != 0 ? 0xFFFF : Kest_No_Fill;
  r->res_z = static_cast<uint16_t>(state.range(2));
  r->data = words.data();
  for (auto _ : state) {
    Kest_Pixel_Totals totals;
    if (!Kest_Image_Pixel_Totals(r, &totals)) state.SkipWithError("no typed pass");
    benchmark::DoNotOptimize(totals);
  }
  r->data = nullptr;
  Kest_Image_Header_Free(nullptr, r);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * (Bytes / Z) * state.range(2)));
}
BENCHMARK(Pixel_Totals)->ArgNames({"type", "fill", "slices"})->ArgsProduct({{4, 5}, {0, 1}, {Z, 1}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
