// Our codecs against their peers, in one process:
// - gzip member inflate of a ~100 MB CT-like volume: ours, zlib, libdeflate,
//   each alone and then the three side by side;
// - lossless JPEG (process 14, predictor 1) decode of a 512 × 512 16-bit
//   slice in one thread: ours and GDCM (when built with it).
#include <algorithm>
#include <cmath>
#include <ctime>
#include <cstdlib>
#include <cstring>
#include <random>
#include <stdexcept>
#include <vector>

#include <sys/mman.h>

#include <benchmark/benchmark.h>
#include <libdeflate.h>
#include <zlib.h>

#include "imgconv/dicom/codecs.h"
#include "support/utilcore/pixel_memory.h"
#include "imgconv/dicom/jpeg_decoder.h"
#include "tests/imgconv/dicom/ljpeg_encoder.h"

#ifdef VORLAN_BENCH_GDCM
#include <gdcmByteValue.h>
#include <gdcmDataElement.h>
#include <gdcmFragment.h>
#include <gdcmJPEGCodec.h>
#include <gdcmPhotometricInterpretation.h>
#include <gdcmPixelFormat.h>
#include <gdcmSequenceOfFragments.h>
#endif

namespace {

// One 512 × 512 16-bit CT slice: air around a body disc with soft-tissue
// texture, bone ring and detector noise.
std::vector<uint16_t> Ct_Slice(int z, std::mt19937& rng) {
  constexpr int N = 512;
  std::normal_distribution<double> noise(0.0, 12.0);
  std::vector<uint16_t> s(N * N);
  for (int y = 0; y < N; ++y)
    for (int x = 0; x < N; ++x) {
      const double dx = x - 256.0, dy = (y - 256.0) * 1.2;
      const double r = std::sqrt(dx * dx + dy * dy);
      double v;
      if (r > 230) {
        v = 24;  // air after rescale
      } else if (r > 215) {
        v = 1900 + 200 * std::sin(x * 0.05 + z * 0.1);  // bone
      } else {
        v = 1040 + 40 * std::sin(x * 0.03) * std::cos(y * 0.04 + z * 0.02) + noise(rng);
      }
      s[static_cast<std::size_t>(y) * N + x] = static_cast<uint16_t>(v < 0 ? 0 : v);
    }
  return s;
}

struct Volume {
  std::vector<uint8_t> raw;
  std::vector<uint8_t> member;
};

const Volume& Ct_Volume() {
  static const Volume v = [] {
    Volume vol;
    std::mt19937 rng(42);
    constexpr int Slices = 200;  // 200 × 512 KiB = 100 MiB
    vol.raw.reserve(static_cast<std::size_t>(Slices) * 512 * 512 * 2);
    for (int z = 0; z < Slices; ++z) {
      const auto s = Ct_Slice(z, rng);
      const auto* b = reinterpret_cast<const uint8_t*>(s.data());
      vol.raw.insert(vol.raw.end(), b, b + s.size() * 2);
    }
    z_stream zs{};
    if (deflateInit2(&zs, 6, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY) != Z_OK) throw std::runtime_error("deflateInit2");
    vol.member.resize(deflateBound(&zs, vol.raw.size()) + 64);
    zs.next_in = vol.raw.data();
    zs.avail_in = static_cast<uInt>(vol.raw.size());
    zs.next_out = vol.member.data();
    zs.avail_out = static_cast<uInt>(vol.member.size());
    if (deflate(&zs, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("deflate");
    vol.member.resize(zs.total_out);
    deflateEnd(&zs);
    return vol;
  }();
  return v;
}

// The peers' output buffer, with the huge pages our decoder asks for on its
// own buffer: page faults of fresh memory otherwise dominate on some hosts,
// and this measures the decoders, not the allocator.
uint8_t* Output_Buffer(std::size_t n) {
  auto* p = static_cast<uint8_t*>(std::malloc(n));
  constexpr uintptr_t Huge = uintptr_t{2} << 20;
  const uintptr_t begin = (reinterpret_cast<uintptr_t>(p) + Huge - 1) & ~(Huge - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(p) + n) & ~(Huge - 1);
  if (p != nullptr && end > begin) (void)madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
  return p;
}

void Bytes_Processed(benchmark::State& state, std::size_t n) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(n));
}

// Each decoder takes the whole member, header and CRC check included, and
// gives back (or frees) its own output; false when it failed.
bool Inflate_Ours(const Volume& v) {
  int32_t n = 0;
  uint8_t* out = Gzip_Read_Member(v.member.data(), static_cast<uint32_t>(v.member.size()), &n);
  const bool ok = out != nullptr && static_cast<std::size_t>(n) == v.raw.size();
  benchmark::DoNotOptimize(out);
  std::free(out);
  return ok;
}

bool Inflate_Zlib(const Volume& v) {
  uint8_t* out = Output_Buffer(v.raw.size());
  z_stream zs{};
  bool ok = inflateInit2(&zs, 31) == Z_OK;
  zs.next_in = const_cast<uint8_t*>(v.member.data());
  zs.avail_in = static_cast<uInt>(v.member.size());
  zs.next_out = out;
  zs.avail_out = static_cast<uInt>(v.raw.size());
  ok = ok && inflate(&zs, Z_FINISH) == Z_STREAM_END;
  inflateEnd(&zs);
  benchmark::DoNotOptimize(out);
  std::free(out);
  return ok;
}

bool Inflate_Libdeflate(const Volume& v, libdeflate_decompressor* d) {
  uint8_t* out = Output_Buffer(v.raw.size());
  std::size_t n = 0;
  const bool ok =
      libdeflate_gzip_decompress(d, v.member.data(), v.member.size(), out, v.raw.size(), &n) == LIBDEFLATE_SUCCESS;
  benchmark::DoNotOptimize(out);
  std::free(out);
  return ok;
}

void BM_Inflate_Ours(benchmark::State& state) {
  const Volume& v = Ct_Volume();
  for (auto _ : state)
    if (!Inflate_Ours(v)) state.SkipWithError("inflate failed");
  Bytes_Processed(state, v.raw.size());
  state.counters["ratio"] = static_cast<double>(v.raw.size()) / static_cast<double>(v.member.size());
}

void BM_Inflate_Zlib(benchmark::State& state) {
  const Volume& v = Ct_Volume();
  for (auto _ : state)
    if (!Inflate_Zlib(v)) state.SkipWithError("inflate failed");
  Bytes_Processed(state, v.raw.size());
}

void BM_Inflate_Libdeflate(benchmark::State& state) {
  const Volume& v = Ct_Volume();
  libdeflate_decompressor* d = libdeflate_alloc_decompressor();
  for (auto _ : state)
    if (!Inflate_Libdeflate(v, d)) state.SkipWithError("libdeflate failed");
  libdeflate_free_decompressor(d);
  Bytes_Processed(state, v.raw.size());
}

double Thread_Cpu_Seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The three on the same member in turn, the order rotated every round, each
// timed by the thread's CPU time. Run one after the other, the separate
// benchmarks above fall in different minutes of a shared machine, and their
// ratio swings with the load; here each round's three figures are taken
// within a second of each other. Reported: the median rate of each and the
// median of the per-round ratios.
void BM_Inflate_Side_By_Side(benchmark::State& state) {
  const Volume& v = Ct_Volume();
  libdeflate_decompressor* d = libdeflate_alloc_decompressor();
  enum { Ours, Zlib, Libdeflate, Kinds };
  std::vector<double> seconds[Kinds];
  std::vector<double> over_zlib, over_libdeflate;
  int round = 0;
  for (auto _ : state) {
    double t[Kinds] = {};
    for (int k = 0; k < Kinds; ++k) {
      const int which = (round + k) % Kinds;
      const double start = Thread_Cpu_Seconds();
      const bool ok = which == Ours ? Inflate_Ours(v) : which == Zlib ? Inflate_Zlib(v) : Inflate_Libdeflate(v, d);
      t[which] = Thread_Cpu_Seconds() - start;
      if (!ok) state.SkipWithError("a decoder failed");
    }
    for (int k = 0; k < Kinds; ++k) seconds[k].push_back(t[k]);
    over_zlib.push_back(t[Zlib] / t[Ours]);
    over_libdeflate.push_back(t[Libdeflate] / t[Ours]);
    ++round;
  }
  libdeflate_free_decompressor(d);
  if (round == 0) return;
  const double mib = static_cast<double>(v.raw.size()) / (1 << 20);  // as bytes_per_second
  state.counters["ours_MiB/s"] = mib / Median(seconds[Ours]);
  state.counters["zlib_MiB/s"] = mib / Median(seconds[Zlib]);
  state.counters["libdeflate_MiB/s"] = mib / Median(seconds[Libdeflate]);
  state.counters["ours/zlib"] = Median(over_zlib);
  state.counters["ours/libdeflate"] = Median(over_libdeflate);
  state.counters["rounds"] = round;
}

const std::vector<uint8_t>& Ljpeg_Slice() {
  static const std::vector<uint8_t> stream = [] {
    std::mt19937 rng(7);
    testkit::Ljpeg_Params p;
    p.precision = 16;
    p.predictor = 1;
    return testkit::Ljpeg_Encode(Ct_Slice(100, rng), 512, 512, p);
  }();
  return stream;
}

void BM_Ljpeg_Ours(benchmark::State& state) {
  const auto& s = Ljpeg_Slice();
  for (auto _ : state) {
    uint8_t* out = JPEG_Lossless_Image(s.data(), static_cast<uint32_t>(s.size()));
    if (out == nullptr) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(out);
    Pixel_Free(out);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 512 * 512);
}

// The same slice through the program's own JPEG decoder, which decodes
// lossless scans with the same scan decoder under its own rules.
void BM_Ljpeg_Own_Decoder(benchmark::State& state) {
  const auto& s = Ljpeg_Slice();
  for (auto _ : state) {
    int w = 0, h = 0, comps = 0, bytes = 0;
    uint8_t* out = Jpeg_Decode_Memory(s.data(), static_cast<int>(s.size()), &w, &h, &comps, &bytes, 0);
    if (out == nullptr) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(out);
    std::free(out);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 512 * 512);
}

#ifdef VORLAN_BENCH_GDCM
void BM_Ljpeg_Gdcm(benchmark::State& state) {
  const auto& s = Ljpeg_Slice();
  gdcm::SequenceOfFragments* sq = new gdcm::SequenceOfFragments;
  gdcm::Fragment frag;
  frag.SetByteValue(reinterpret_cast<const char*>(s.data()), static_cast<uint32_t>(s.size()));
  sq->AddFragment(frag);
  gdcm::DataElement in(gdcm::Tag(0x7fe0, 0x0010));
  in.SetValue(*sq);
  const unsigned dims[3] = {512, 512, 1};
  uint8_t* ours = JPEG_Lossless_Image(s.data(), static_cast<uint32_t>(s.size()));
  bool checked = false;
  for (auto _ : state) {
    // Sizes first: the pixel format picks the inner codec, which copies them.
    gdcm::JPEGCodec codec;
    codec.SetNumberOfDimensions(2);
    codec.SetDimensions(dims);
    codec.SetPhotometricInterpretation(gdcm::PhotometricInterpretation::MONOCHROME2);
    codec.SetPixelFormat(gdcm::PixelFormat::UINT16);
    codec.SetLossless(true);
    gdcm::DataElement out;
    if (!codec.Decode(in, out)) state.SkipWithError("GDCM decode failed");
    benchmark::DoNotOptimize(out);
    if (!checked) {
      // Both decoders must give the same slice, or the comparison means nothing.
      const gdcm::ByteValue* bv = out.GetByteValue();
      if (ours == nullptr || bv == nullptr || bv->GetLength() != 512u * 512 * 2 ||
          std::memcmp(bv->GetPointer(), ours, 512u * 512 * 2) != 0)
        state.SkipWithError("GDCM and our decoder disagree");
      checked = true;
    }
  }
  Pixel_Free(ours);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 512 * 512);
}
BENCHMARK(BM_Ljpeg_Gdcm)->Unit(benchmark::kMillisecond);
#endif

BENCHMARK(BM_Inflate_Ours)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Inflate_Zlib)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Inflate_Libdeflate)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Inflate_Side_By_Side)->Unit(benchmark::kMillisecond)->Iterations(15);
BENCHMARK(BM_Ljpeg_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ljpeg_Own_Decoder)->Unit(benchmark::kMillisecond);

}  // namespace
