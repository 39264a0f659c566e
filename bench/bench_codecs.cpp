// Our codecs against their peers, in one process:
// - gzip member inflate of a ~100 MB CT-like volume: ours, zlib, libdeflate,
//   each alone and then the three side by side;
// - lossless JPEG (process 14, predictor 1) and lossless JPEG 2000 decode of
//   512 × 512 16-bit slices: ours and GDCM (when built with it), one slice
//   on one thread, and a series of them decoded a slice a thread on 1 to 8
//   threads (each decoder on its slice alone).
// Equal terms: the C allocator is set as the program sets it
// (Heap_Tune_For_Images) before anything runs, so that GDCM's output
// buffers, like ours from pixel memory, are memory given out again and not
// fresh pages; the inflate outputs are fresh on every side. Each decode case
// reports its page faults per slice to show it.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <iterator>
#include <string>
#include <ctime>
#include <cstdlib>
#include <cstring>
#include <random>
#include <stdexcept>
#include <vector>

#include <sys/mman.h>
#include <sys/resource.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>
#include <openjpeg.h>

#include <benchmark/benchmark.h>
#include <libdeflate.h>
#include <zlib.h>

#include "imgconv/core/codec_threads.h"
#include "imgconv/core/image_record.h"
#include "imgconv/dicom/codecs.h"
#include "imgconv/dicom/nema_jpeg_dispatch.h"
#include "support/utilcore/heap_tuning.h"
#include "support/utilcore/pixel_memory.h"
#include "imgconv/dicom/jpeg_decoder.h"
#include "tests/imgconv/dicom/ljpeg_encoder.h"

#ifdef VORLAN_BENCH_GDCM
#include <gdcmByteValue.h>
#include <gdcmDataElement.h>
#include <gdcmFragment.h>
#include <gdcmJPEG2000Codec.h>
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

// CPU time of every thread of the process so far, in ms.
double Process_Cpu_Ms() {
  struct rusage u {};
  if (::getrusage(RUSAGE_SELF, &u) != 0) return 0;
  const auto ms = [](const timeval& t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
  return ms(u.ru_utime) + ms(u.ru_stime);
}

double Wall_Seconds() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

constexpr int Side = 512;
// Slices of the series decoded side by side: 48 share evenly over 1, 2, 4,
// 6 and 8 threads.
constexpr int Series_Slices = 48;

enum Coding { Lossless_Jpeg, Jpeg_2000, Codings };
const char* const Coding_Names[Codings] = {"lossless JPEG", "JPEG 2000"};

// OpenJPEG's encoder writing into a growing buffer.
struct J2k_Sink {
  std::vector<uint8_t> bytes;
  std::size_t at = 0;
};

OPJ_SIZE_T J2k_Write(void* buffer, OPJ_SIZE_T n, void* user) {
  auto* sink = static_cast<J2k_Sink*>(user);
  if (sink->bytes.size() < sink->at + n) sink->bytes.resize(sink->at + n);
  std::memcpy(sink->bytes.data() + sink->at, buffer, n);
  sink->at += n;
  return n;
}

OPJ_OFF_T J2k_Skip(OPJ_OFF_T n, void* user) {
  auto* sink = static_cast<J2k_Sink*>(user);
  sink->at += static_cast<std::size_t>(n);
  return n;
}

OPJ_BOOL J2k_Seek(OPJ_OFF_T n, void* user) {
  static_cast<J2k_Sink*>(user)->at = static_cast<std::size_t>(n);
  return OPJ_TRUE;
}

// A reversible (5/3) code stream of one layer with OpenJPEG's other
// defaults (6 resolutions, 64 × 64 code blocks), as gdcmconv --j2k writes.
std::vector<uint8_t> J2k_Encode(const std::vector<uint16_t>& slice) {
  opj_cparameters_t params;
  opj_set_default_encoder_parameters(&params);
  params.tcp_numlayers = 1;
  params.tcp_rates[0] = 0;
  params.cp_disto_alloc = 1;
  opj_image_cmptparm_t comp{};
  comp.dx = comp.dy = 1;
  comp.w = comp.h = Side;
  comp.prec = 16;
  comp.sgnd = 0;
  opj_image_t* image = opj_image_create(1, &comp, OPJ_CLRSPC_GRAY);
  image->x0 = image->y0 = 0;
  image->x1 = image->y1 = Side;
  for (std::size_t i = 0; i < slice.size(); ++i) image->comps[0].data[i] = slice[i];
  opj_codec_t* codec = opj_create_compress(OPJ_CODEC_J2K);
  J2k_Sink sink;
  opj_stream_t* stream = opj_stream_create(1 << 16, OPJ_FALSE);
  opj_stream_set_user_data(stream, &sink, nullptr);
  opj_stream_set_write_function(stream, J2k_Write);
  opj_stream_set_skip_function(stream, J2k_Skip);
  opj_stream_set_seek_function(stream, J2k_Seek);
  const bool ok = opj_setup_encoder(codec, &params, image) && opj_start_compress(codec, image, stream) &&
                  opj_encode(codec, stream) && opj_end_compress(codec, stream);
  opj_stream_destroy(stream);
  opj_destroy_codec(codec);
  opj_image_destroy(image);
  if (!ok) throw std::runtime_error("JPEG 2000 encode");
  sink.bytes.resize(sink.at);
  return sink.bytes;
}

struct Coded_Slices {
  std::vector<std::vector<uint16_t>> plain;
  std::vector<std::vector<uint8_t>> coded[Codings];
};

// The series, plain and in both codings.
const Coded_Slices& Slices() {
  static const Coded_Slices slices = [] {
    Coded_Slices c;
    std::mt19937 rng(7);
    testkit::Ljpeg_Params p;
    p.precision = 16;
    p.predictor = 1;
    for (int z = 0; z < Series_Slices; ++z) {
      c.plain.push_back(Ct_Slice(100 + z, rng));
      c.coded[Lossless_Jpeg].push_back(testkit::Ljpeg_Encode(c.plain.back(), Side, Side, p));
      c.coded[Jpeg_2000].push_back(J2k_Encode(c.plain.back()));
    }
    return c;
  }();
  return slices;
}

// Our decode of one slice as the DICOM reader calls it; the pixels
// compared with `expect` when given. False when it failed or differed.
bool Decode_Ours(Coding coding, const std::vector<uint8_t>& s, const std::vector<uint16_t>* expect) {
  uint8_t* out = nullptr;
  if (coding == Lossless_Jpeg) {
    out = JPEG_Lossless_Image(s.data(), static_cast<uint32_t>(s.size()));
  } else {
    Kest_Image* record = Kest_Image_Header_New(nullptr);
    if (record == nullptr) return false;
    record->res_x = record->res_y = Side;
    record->g2.pix_store = record->g2.pix_size = 16;
    uint32_t bytes = 0;
    out = JPG_Decode_JasPer(nullptr, record, s.data(), static_cast<uint32_t>(s.size()), &bytes);
    Kest_Image_Header_Free(nullptr, record);
  }
  benchmark::DoNotOptimize(out);
  const bool ok = out != nullptr && (expect == nullptr || std::memcmp(out, expect->data(), expect->size() * 2) == 0);
  Pixel_Free(out);
  return ok;
}

// The sides a benchmark below compares: ours, and GDCM's when it is built.
#ifdef VORLAN_BENCH_GDCM
constexpr int Sides_Built = 2;

// Page faults of every thread so far: what shows whether a decoder wrote
// into memory given out again or into fresh pages.
double Process_Faults() {
  struct rusage u {};
  return ::getrusage(RUSAGE_SELF, &u) == 0 ? double(u.ru_minflt) + double(u.ru_majflt) : 0;
}

// GDCM's decode of one slice through its codec, as its image reader calls
// it (its JPEG 2000 decoder on the calling thread alone, as ours is here).
bool Decode_Peer(Coding coding, const std::vector<uint8_t>& s, const std::vector<uint16_t>* expect) {
  gdcm::SequenceOfFragments* sq = new gdcm::SequenceOfFragments;
  gdcm::Fragment frag;
  frag.SetByteValue(reinterpret_cast<const char*>(s.data()), static_cast<uint32_t>(s.size()));
  sq->AddFragment(frag);
  gdcm::DataElement in(gdcm::Tag(0x7fe0, 0x0010));
  in.SetValue(*sq);
  const unsigned dims[3] = {Side, Side, 1};
  gdcm::DataElement out;
  // Sizes first: the pixel format picks the inner codec, which copies them.
  const auto decode = [&](auto& codec) {
    codec.SetNumberOfDimensions(2);
    codec.SetDimensions(dims);
    codec.SetPhotometricInterpretation(gdcm::PhotometricInterpretation::MONOCHROME2);
    codec.SetPixelFormat(gdcm::PixelFormat::UINT16);
    return codec.Decode(in, out);
  };
  bool ok = false;
  if (coding == Lossless_Jpeg) {
    gdcm::JPEGCodec codec;
    codec.SetLossless(true);
    ok = decode(codec);
  } else {
    gdcm::JPEG2000Codec codec;
    codec.SetNumberOfThreadsForDecompression(1);
    ok = decode(codec);
  }
  benchmark::DoNotOptimize(out);
  const gdcm::ByteValue* bv = out.GetByteValue();
  return ok && bv != nullptr && bv->GetLength() == unsigned(Side) * Side * 2 &&
         (expect == nullptr || std::memcmp(bv->GetPointer(), expect->data(), expect->size() * 2) == 0);
}


// One slice after another on one thread, ours and GDCM's in turn on the
// same slice, the order swapped every round: each side's median time a
// slice, its page faults a slice and the median of the per-round ratios.
// The first round checks both decodes against the plain slice.
void BM_Slice_Side_By_Side(benchmark::State& state) {
  const Coding coding = static_cast<Coding>(state.range(0));
  const Coded_Slices& slices = Slices();
  state.SetLabel(std::string(Coding_Names[coding]) + ", one thread");
  const Kest_Codec_Single_Thread one_thread;
  std::vector<double> ms[2], faults[2], ratio;
  int round = 0;
  for (auto _ : state) {
    const std::size_t z = static_cast<std::size_t>(round) % slices.plain.size();
    const std::vector<uint16_t>* expect = round < Series_Slices ? &slices.plain[z] : nullptr;
    double t[2] = {};
    for (int k = 0; k < 2; ++k) {
      const int side = (round + k) % 2;
      const double f0 = Process_Faults(), t0 = Wall_Seconds();
      const bool ok = side == 0 ? Decode_Ours(coding, slices.coded[coding][z], expect)
                                : Decode_Peer(coding, slices.coded[coding][z], expect);
      t[side] = (Wall_Seconds() - t0) * 1e3;
      if (!ok) return state.SkipWithError("a decode failed or differs from the slice");
      ms[side].push_back(t[side]);
      faults[side].push_back(Process_Faults() - f0);
    }
    ratio.push_back(t[0] / t[1]);
    ++round;
  }
  state.counters["ours_ms"] = Median(ms[0]);
  state.counters["gdcm_ms"] = Median(ms[1]);
  state.counters["ours/gdcm"] = Median(ratio);
  state.counters["ours_faults"] = Median(faults[0]);
  state.counters["gdcm_faults"] = Median(faults[1]);
}
BENCHMARK(BM_Slice_Side_By_Side)->Arg(Lossless_Jpeg)->Iterations(201)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Slice_Side_By_Side)->Arg(Jpeg_2000)->Iterations(41)->Unit(benchmark::kMillisecond);
#else
constexpr int Sides_Built = 1;
#endif

// One slice decoded by one side (0 ours, 1 GDCM's).
bool Decode_Side(int side, Coding coding, const std::vector<uint8_t>& coded) {
#ifdef VORLAN_BENCH_GDCM
  if (side == 1) return Decode_Peer(coding, coded, nullptr);
#endif
  return side == 0 && Decode_Ours(coding, coded, nullptr);
}

// The series decoded a slice a thread on 1, 2, 4, 6 and 8 threads (a task
// arena of that many), ours and GDCM's in turn in every round: each side's
// median time for the series on one thread and on eight, its speed-up from
// one thread to each count (median times), and the CPU time the series
// took on eight threads over that on one (cpu8/cpu1): near 1 when the
// threads do not slow each other, so that a speed-up below the thread count
// comes from cores that other processes hold.
void BM_Series_Threads(benchmark::State& state) {
  const Coding coding = static_cast<Coding>(state.range(0));
  const Coded_Slices& slices = Slices();
  state.SetLabel(std::string(Coding_Names[coding]) + ", a slice a thread");
  constexpr int Counts[] = {1, 2, 4, 6, 8};
  constexpr int Sides = 2;
  std::vector<double> ms[Sides][std::size(Counts)], cpu[Sides][std::size(Counts)];
  int round = 0;
  for (auto _ : state) {
    for (std::size_t c = 0; c < std::size(Counts); ++c) {
      tbb::task_arena arena(Counts[c]);
      for (int k = 0; k < Sides_Built; ++k) {
        const int side = (round + k) % Sides_Built;
        std::atomic<bool> ok = true;
        const double t0 = Wall_Seconds(), cpu0 = Process_Cpu_Ms();
        arena.execute([&] {
          tbb::parallel_for(0, Series_Slices, [&](int z) {
            const Kest_Codec_Single_Thread one_thread;
            const std::vector<uint8_t>& coded = slices.coded[coding][std::size_t(z)];
            if (!Decode_Side(side, coding, coded)) ok = false;
          });
        });
        ms[side][c].push_back((Wall_Seconds() - t0) * 1e3);
        cpu[side][c].push_back(Process_Cpu_Ms() - cpu0);
        if (!ok) return state.SkipWithError("a decode failed");
      }
    }
    ++round;
  }
  const char* names[Sides] = {"ours", "gdcm"};
  for (int side = 0; side < Sides_Built; ++side) {
    const double one = Median(ms[side][0]);
    state.counters[std::string(names[side]) + "_1t_ms"] = one;
    state.counters[std::string(names[side]) + "_8t_ms"] = Median(ms[side][std::size(Counts) - 1]);
    for (std::size_t c = 1; c < std::size(Counts); ++c)
      state.counters[std::string(names[side]) + "_x" + std::to_string(Counts[c])] = one / Median(ms[side][c]);
    state.counters[std::string(names[side]) + "_cpu8/cpu1"] =
        Median(cpu[side][std::size(Counts) - 1]) / Median(cpu[side][0]);
  }
}
BENCHMARK(BM_Series_Threads)->Arg(Lossless_Jpeg)->Arg(Jpeg_2000)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_Ljpeg_Ours(benchmark::State& state) {
  const auto& s = Slices().coded[Lossless_Jpeg][0];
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
  const auto& s = Slices().coded[Lossless_Jpeg][0];
  for (auto _ : state) {
    int w = 0, h = 0, comps = 0, bytes = 0;
    uint8_t* out = Jpeg_Decode_Memory(s.data(), static_cast<int>(s.size()), &w, &h, &comps, &bytes, 0);
    if (out == nullptr) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(out);
    std::free(out);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 512 * 512);
}

BENCHMARK(BM_Inflate_Ours)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Inflate_Zlib)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Inflate_Libdeflate)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Inflate_Side_By_Side)->Unit(benchmark::kMillisecond)->Iterations(15);
BENCHMARK(BM_Ljpeg_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ljpeg_Own_Decoder)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  (void)Heap_Tune_For_Images();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
