// Gzip members and DEFLATE: members written by the gzip tool (stored name),
// hand-built members with every optional header field, stored, fixed and
// dynamic blocks, and the refusal of truncated, corrupt and mis-checked data.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "imgconv/dicom/codecs.h"
#include "tests/testkit/byte_writer.h"
#include "tests/testkit/capture_sink.h"
#include "tests/testkit/temp_dir.h"

namespace {

using Codec_Gzip_Bytes = std::vector<uint8_t>;

struct Inflated {
  bool ok;
  Codec_Gzip_Bytes data;
};

Inflated Member(const Codec_Gzip_Bytes& in) {
  int32_t n = 0;
  uint8_t* out = Gzip_Read_Member(in.data(), static_cast<uint32_t>(in.size()), &n);
  if (out == nullptr) return {false, {}};
  Inflated r{true, Codec_Gzip_Bytes(out, out + n)};
  std::free(out);
  return r;
}

Codec_Gzip_Bytes Read_File(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return Codec_Gzip_Bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// 16-bit CT-like rows: smooth values with noise, many repeats.
Codec_Gzip_Bytes Ct_Like(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  Codec_Gzip_Bytes b(n);
  uint16_t v = 1000;
  for (std::size_t i = 0; i + 1 < n; i += 2) {
    if ((i / 2) % 512 < 100) {
      v = 0;
    } else {
      v = static_cast<uint16_t>(1000 + (i / 2) % 512 + rng() % 16);
    }
    b[i] = static_cast<uint8_t>(v);
    b[i + 1] = static_cast<uint8_t>(v >> 8);
  }
  return b;
}

// Wraps raw DEFLATE data into a member: header fields as `flags` asks.
Codec_Gzip_Bytes Wrap(const Codec_Gzip_Bytes& deflate, const Codec_Gzip_Bytes& original, uint8_t flags) {
  testkit::Byte_Writer w;
  w.u8(31).u8(139).u8(8).u8(flags).u32(0).u8(0).u8(3);
  if (flags & 0x04) w.u16(5).text("extra");
  if (flags & 0x08) w.text("name.raw").u8(0);
  if (flags & 0x10) w.text("a comment").u8(0);
  if (flags & 0x02) w.u16(0xBEEF);
  w.raw(deflate.data(), deflate.size());
  w.u32(Gzip_Crc32(0, original.data(), original.size())).u32(static_cast<uint32_t>(original.size()));
  return w.bytes();
}

TEST(CodecGzip, ToolMembersWithStoredNameInflate) {
  testkit::Temp_Dir dir;
  Codec_Gzip_Bytes original = Ct_Like(300000, 1);
  // Runs that repeat with every short period, each long enough for several
  // longest matches, so the copies of overlapping matches are all taken.
  std::mt19937 rng(3);
  for (unsigned period = 1; period <= 17; ++period)
    for (unsigned run = 0; run < 3; ++run) {
      Codec_Gzip_Bytes pattern(period);
      for (auto& b : pattern) b = static_cast<uint8_t>(rng());
      for (std::size_t k = 0; k < 700 + 37 * run; ++k) original.push_back(pattern[k % period]);
      original.push_back(static_cast<uint8_t>(rng()));
    }
  const std::string path =
      dir.write("slice.raw", std::string(reinterpret_cast<const char*>(original.data()), original.size()));
  for (const char* level : {"-1", "-6", "-9"}) {
    const std::string cmd = std::string("gzip -N -k -f ") + level + " '" + path + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    const Codec_Gzip_Bytes member = Read_File(path + ".gz");
    ASSERT_TRUE(member.size() > 10 && (member[3] & 0x08)) << "the tool stores the name";
    const Inflated r = Member(member);
    ASSERT_TRUE(r.ok) << level;
    EXPECT_EQ(r.data, original) << level;
  }
}

TEST(CodecGzip, OptionalHeaderFieldsAndBlockKinds) {
  const Codec_Gzip_Bytes hello = {'h', 'e', 'l', 'l', 'o'};
  // A stored block of 5 bytes, final.
  const Codec_Gzip_Bytes stored = {0x01, 0x05, 0x00, 0xFA, 0xFF, 'h', 'e', 'l', 'l', 'o'};
  for (uint8_t flags : {0x00, 0x02, 0x04, 0x08, 0x10, 0x1E}) {
    const Inflated r = Member(Wrap(stored, hello, flags));
    ASSERT_TRUE(r.ok) << int(flags);
    EXPECT_EQ(r.data, hello);
  }
  // A stored block of length 0 then a stored block of 5 bytes.
  Codec_Gzip_Bytes two = {0x00, 0x00, 0x00, 0xFF, 0xFF, 0x01, 0x05, 0x00, 0xFA, 0xFF, 'h', 'e', 'l', 'l', 'o'};
  EXPECT_EQ(Member(Wrap(two, hello, 0)).data, hello);
  // A fixed block holding only the end-of-block symbol: nothing decoded, no buffer.
  testkit::Capture_Sink sink;
  int32_t n = 0;
  const uint8_t empty_fixed[] = {0x03, 0x00};
  EXPECT_EQ(Gzip_Inflate(empty_fixed, 2, &n), nullptr);
  EXPECT_EQ(n, 0);
  // A fixed block with a back reference that overlaps what it writes:
  // 'a' then length 5 at distance 1 ("aaaaaa"), written with the fixed code.
  const uint8_t overlap[] = {0x4B, 0x04, 0x03, 0x00};
  int status = 0;
  uint8_t* out = Gzip_Inflate(overlap, sizeof overlap, &n, &status);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), static_cast<std::size_t>(n)), "aaaaaa");
  EXPECT_EQ(status, Gzip_Inflate_Done);
  std::free(out);
}

TEST(CodecGzip, DamagedMembersAreRefused) {
  testkit::Temp_Dir dir;
  const Codec_Gzip_Bytes original = Ct_Like(100000, 2);
  const std::string path =
      dir.write("d.raw", std::string(reinterpret_cast<const char*>(original.data()), original.size()));
  ASSERT_EQ(std::system(("gzip -N -k -f '" + path + "'").c_str()), 0);
  const Codec_Gzip_Bytes good = Read_File(path + ".gz");
  testkit::Capture_Sink sink;

  Codec_Gzip_Bytes cut(good.begin(), good.begin() + static_cast<long>(good.size() / 2));
  EXPECT_FALSE(Member(cut).ok);
  EXPECT_TRUE(sink.contains(Level_Warning, "GZIP: Premature end of file."));

  Codec_Gzip_Bytes bad_crc = good;
  bad_crc[bad_crc.size() - 8] ^= 1;
  EXPECT_FALSE(Member(bad_crc).ok);
  EXPECT_TRUE(sink.contains(Level_Warning, "CRC"));

  Codec_Gzip_Bytes not_gzip = good;
  not_gzip[0] = 30;
  EXPECT_FALSE(Member(not_gzip).ok);
  EXPECT_TRUE(sink.contains(Level_Warning, "Input not in gzip format."));

  Codec_Gzip_Bytes method = good;
  method[2] = 7;
  EXPECT_FALSE(Member(method).ok);
  EXPECT_TRUE(sink.contains(Level_Warning, "Unrecognized compression method."));

  // Block type 3.
  const uint8_t type3[] = {0x07, 0x00};
  int32_t n = 0;
  EXPECT_EQ(Gzip_Inflate(type3, 2, &n), nullptr);
  EXPECT_TRUE(sink.contains(Level_Warning, "GZIP: unsupported block type."));

  // A distance before the start: fixed block, length 3 at distance 1 with nothing written.
  const uint8_t too_far[] = {0x03, 0x02, 0x00};
  EXPECT_EQ(Gzip_Inflate(too_far, sizeof too_far, &n), nullptr);

  // Every prefix and a sweep of single-bit flips end cleanly.
  for (std::size_t k = 0; k < good.size(); k += 97) std::free(Gzip_Read_Member(good.data(), static_cast<uint32_t>(k), &n));
  for (std::size_t k = 10; k < good.size(); k += 13) {
    Codec_Gzip_Bytes flip = good;
    flip[k] ^= static_cast<uint8_t>(1u << (k % 8));
    std::free(Gzip_Read_Member(flip.data(), static_cast<uint32_t>(flip.size()), &n));
  }
}

// The folding path (taken from 64 bytes on, where the processor has it)
// gives the table's CRC for every length, start alignment and running value,
// and both give the standard check value.
TEST(CodecGzip, Crc32FoldingMatchesTheTable) {
  const char check[] = "123456789";
  EXPECT_EQ(Gzip_Crc32(0, reinterpret_cast<const uint8_t*>(check), 9), 0xCBF43926u);
  EXPECT_EQ(Gzip_Crc32_Table(0, reinterpret_cast<const uint8_t*>(check), 9), 0xCBF43926u);
  std::mt19937 rng(7);
  Codec_Gzip_Bytes data(4096 + 16);
  for (auto& b : data) b = static_cast<uint8_t>(rng());
  for (std::size_t length : {0u, 15u, 63u, 64u, 65u, 79u, 80u, 127u, 128u, 129u, 191u, 255u, 256u, 257u, 383u, 511u,
                             512u, 767u, 1000u, 4096u})
    for (std::size_t start = 0; start < 16; start += 5)
      for (uint32_t running : {0u, 0xCBF43926u}) {
        SCOPED_TRACE(testing::Message() << "length " << length << " start " << start << " crc " << running);
        EXPECT_EQ(Gzip_Crc32(running, data.data() + start, length),
                  Gzip_Crc32_Table(running, data.data() + start, length));
      }
  // Split anywhere, the CRC continues.
  const uint32_t whole = Gzip_Crc32(0, data.data(), 4096);
  EXPECT_EQ(Gzip_Crc32(Gzip_Crc32(0, data.data(), 100), data.data() + 100, 3996), whole);
}

}  // namespace

namespace {

using Code_Lengths = std::vector<int>;

Code_Lengths Fixed_Lit_Lengths() {
  Code_Lengths l(288);
  for (int s = 0; s < 288; ++s) l[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
  return l;
}

// Writes one final DEFLATE block symbol by symbol, with the canonical codes
// of the given code lengths (fixed codes, or a dynamic block that sends its
// lengths), and keeps what it decodes to, so each case sets exactly which
// codes are met, where matches fall and where the data end relative to the
// decoder's bulk loop.
class Block_Writer {
 public:
  Block_Writer() : lit_(Fixed_Lit_Lengths()), dist_(32, 5) {
    Put(0b011, 3);  // final, fixed codes
    Make_Codes();
  }
  Block_Writer(Code_Lengths lit, Code_Lengths dist) : lit_(std::move(lit)), dist_(std::move(dist)) {
    Put(0b101, 3);  // final, dynamic codes
    Put(static_cast<uint32_t>(lit_.size() - 257), 5);
    Put(static_cast<uint32_t>(dist_.size() - 1), 5);
    Put(19 - 4, 4);
    // The code-length code: lengths 0-15 four bits each, the run codes unused.
    const int order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    for (int sym : order) Put(sym < 16 ? 4 : 0, 3);
    for (int l : lit_) Put_Msb(static_cast<uint32_t>(l), 4);
    for (int l : dist_) Put_Msb(static_cast<uint32_t>(l), 4);
    Make_Codes();
  }
  void Literal(uint8_t b) {
    Symbol(b);
    plain_.push_back(b);
  }
  void Match(uint32_t length, uint32_t distance) {
    int l = 28;
    while (Length_Base(l) > length) --l;
    Symbol(257 + l);
    Put(length - Length_Base(l), Length_Extra(l));
    int d = 29;
    while (Dist_Base(d) > distance) --d;
    Raw_Distance_Code(static_cast<uint32_t>(d));
    Put(distance - Dist_Base(d), Dist_Extra(d));
    for (uint32_t k = 0; k < length; ++k) plain_.push_back(plain_[plain_.size() - distance]);
  }
  void Symbol(int s) { Put_Msb(lit_code_[s], lit_[s]); }
  void Raw_Distance_Code(uint32_t code) { Put_Msb(dist_code_[code], dist_[code]); }
  Codec_Gzip_Bytes Finish() {
    Symbol(256);
    Codec_Gzip_Bytes b = bytes_;
    if (nbits_) b.push_back(static_cast<uint8_t>(acc_));
    return b;
  }
  const Codec_Gzip_Bytes& plain() const { return plain_; }

  static uint32_t Length_Base(int l) {
    if (l == 28) return 258;
    if (l < 8) return 3 + l;
    const int e = Length_Extra(l);
    return 3 + (4u << e) + (static_cast<uint32_t>(l % 4) << e);
  }
  static int Length_Extra(int l) { return l < 8 || l == 28 ? 0 : l / 4 - 1; }
  static uint32_t Dist_Base(int d) {
    if (d < 4) return 1 + d;
    const int e = Dist_Extra(d);
    return 1 + (2u << e) + (static_cast<uint32_t>(d % 2) << e);
  }
  static int Dist_Extra(int d) { return d < 4 ? 0 : d / 2 - 1; }

 private:
  static std::vector<uint32_t> Canonical(const Code_Lengths& lengths) {
    uint32_t count[16] = {};
    for (int l : lengths) count[l]++;
    count[0] = 0;
    uint32_t next[16] = {};
    uint32_t code = 0;
    for (int b = 1; b < 16; ++b) next[b] = code = (code + count[b - 1]) << 1;
    std::vector<uint32_t> codes(lengths.size());
    for (std::size_t s = 0; s < lengths.size(); ++s)
      if (lengths[s]) codes[s] = next[lengths[s]]++;
    return codes;
  }
  void Make_Codes() {
    lit_code_ = Canonical(lit_);
    dist_code_ = Canonical(dist_);
  }
  void Put(uint32_t v, int n) {
    for (int i = 0; i < n; ++i) Bit((v >> i) & 1);
  }
  void Put_Msb(uint32_t v, int n) {
    for (int i = n - 1; i >= 0; --i) Bit((v >> i) & 1);
  }
  void Bit(uint32_t b) {
    acc_ |= b << nbits_;
    if (++nbits_ == 8) {
      bytes_.push_back(static_cast<uint8_t>(acc_));
      acc_ = 0;
      nbits_ = 0;
    }
  }
  Code_Lengths lit_, dist_;
  std::vector<uint32_t> lit_code_, dist_code_;
  Codec_Gzip_Bytes bytes_;
  Codec_Gzip_Bytes plain_;
  uint32_t acc_ = 0;
  int nbits_ = 0;
};

struct Raw_Result {
  bool done;
  Codec_Gzip_Bytes data;
};

Raw_Result Inflate_Raw(const Codec_Gzip_Bytes& in) {
  int32_t n = 0;
  int status = 0;
  uint8_t* out = Gzip_Inflate(in.data(), static_cast<uint32_t>(in.size()), &n, &status);
  Raw_Result r{status == Gzip_Inflate_Done, out ? Codec_Gzip_Bytes(out, out + n) : Codec_Gzip_Bytes{}};
  std::free(out);
  return r;
}

// Matches of every short distance (the overlapping copies) and around the
// word and double-word steps, of lengths around those steps, each after
// enough literals for the bulk loop to take them; then streams cut to end at
// every offset near the loop's margins.
TEST(CodecGzip, MatchCopiesAndStreamEndsDecodeExactly) {
  std::mt19937 rng(11);
  const uint32_t distances[] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11,  12,   13,
                                14, 15, 16, 17, 18, 23, 24, 31, 32, 33, 255, 1000, 4097};
  const uint32_t lengths[] = {3, 4, 7, 8, 9, 15, 16, 17, 24, 31, 32, 33, 100, 257, 258};
  Block_Writer w;
  for (int k = 0; k < 5000; ++k) w.Literal(static_cast<uint8_t>(rng()));
  for (uint32_t d : distances)
    for (uint32_t l : lengths) {
      w.Match(l, d);
      w.Literal(static_cast<uint8_t>(rng()));  // a seam the next copy must not have spoiled
    }
  const Codec_Gzip_Bytes stream = w.Finish();
  const Raw_Result all = Inflate_Raw(stream);
  ASSERT_TRUE(all.done);
  EXPECT_EQ(all.data, w.plain());

  // The end of the data at every position from deep in the bulk loop to the
  // last byte: literals and long matches up to the final symbol.
  for (int tail = 0; tail < 60; ++tail) {
    Block_Writer t;
    for (int k = 0; k < 3000; ++k) t.Literal(static_cast<uint8_t>(rng()));
    for (int k = 0; k < tail; ++k) {
      if (k % 3 == 2)
        t.Match(3 + static_cast<uint32_t>(rng() % 256), 1 + static_cast<uint32_t>(rng() % 40));
      else
        t.Literal(static_cast<uint8_t>(rng()));
    }
    const Raw_Result r = Inflate_Raw(t.Finish());
    ASSERT_TRUE(r.done) << tail;
    EXPECT_EQ(r.data, t.plain()) << tail;
  }
}

// The member's check is taken piece by piece while the data are decoded: a
// member of stored blocks and a long fixed block, whose output crosses many
// pieces inside blocks of both kinds, passes; one changed byte in any piece
// (the trailer keeps the original's CRC) is refused.
TEST(CodecGzip, CheckCoversEveryPieceOfALongMember) {
  std::mt19937 rng(5);
  Codec_Gzip_Bytes stream, plain;
  for (int block = 0; block < 5; ++block) {
    constexpr uint32_t Len = 60000;
    const uint8_t header[] = {0x00, Len & 0xFF, Len >> 8, static_cast<uint8_t>(~Len & 0xFF),
                              static_cast<uint8_t>(~Len >> 8)};
    stream.insert(stream.end(), header, header + 5);
    for (uint32_t k = 0; k < Len; ++k) plain.push_back(static_cast<uint8_t>(rng()));
    stream.insert(stream.end(), plain.end() - Len, plain.end());
  }
  Block_Writer w;
  for (int k = 0; k < 40000; ++k) {
    w.Literal(static_cast<uint8_t>(rng() % 7));
    const auto back = static_cast<uint32_t>(std::min<std::size_t>(w.plain().size(), 2000));
    w.Match(3 + static_cast<uint32_t>(rng() % 8), 1 + static_cast<uint32_t>(rng() % back));
  }
  const Codec_Gzip_Bytes last = w.Finish();
  stream.insert(stream.end(), last.begin(), last.end());
  plain.insert(plain.end(), w.plain().begin(), w.plain().end());
  ASSERT_GT(plain.size(), 500000u);
  const Codec_Gzip_Bytes member = Wrap(stream, plain, 0);
  const Inflated good = Member(member);
  ASSERT_TRUE(good.ok);
  EXPECT_EQ(good.data, plain);

  // Offsets in the decoded data, all inside stored blocks (the header of
  // stored block b is 5 * (b + 1) bytes before its data in the stream).
  for (std::size_t at : {std::size_t{0}, std::size_t{65535}, std::size_t{65536}, std::size_t{131071},
                         std::size_t{200000}, std::size_t{299999}}) {
    testkit::Capture_Sink sink;
    Codec_Gzip_Bytes changed = member;
    changed[10 + at + 5 * (at / 60000 + 1)] ^= 0x40;
    EXPECT_FALSE(Member(changed).ok) << at;
    EXPECT_TRUE(sink.contains(Level_Warning, "GZIP: CRC error, the data are corrupt.")) << at;
  }
}

// Lengths and distances whose codes are longer than the decoder's first
// look-up, each with its extra bits, in a dynamic block: every length and
// distance code at its smallest and largest value, in the bulk of the data
// and among the last symbols, which the decoder takes one at a time.
TEST(CodecGzip, LongCodesWithExtraBitsDecodeExactly) {
  // Complete codes: literals of 8 and 10 bits, length codes of 12 to 15
  // bits; distance codes 0-7 of 1 to 8 bits, 8-29 of 10 to 15 bits.
  Code_Lengths lit(286);
  for (int s = 0; s < 286; ++s)
    lit[s] = s < 254 ? 8 : s < 257 ? 10 : s < 273 ? 12 : s < 278 ? 13 : s < 282 ? 14 : 15;
  Code_Lengths dist(30);
  for (int d = 0; d < 30; ++d)
    dist[d] = d < 8 ? d + 1 : d < 9 ? 10 : d < 12 ? 11 : d < 14 ? 12 : d < 18 ? 13 : d < 22 ? 14 : 15;
  for (const Code_Lengths* code : {&lit, &dist}) {
    uint32_t kraft = 0;  // in units of 2^-15
    for (int l : *code) kraft += 1u << (15 - l);
    ASSERT_EQ(kraft, 1u << 15);
  }
  std::mt19937 rng(13);
  for (int lead = 0; lead < 8; ++lead) {
    Block_Writer w(lit, dist);
    for (int k = 0; k < 33000 + lead; ++k) w.Literal(static_cast<uint8_t>(rng()));
    // Each length code with each distance code, one or the other at the top
    // of its extra-bit range.
    for (int l = 0; l < 29; ++l)
      for (int d = 0; d < 30; ++d) {
        const uint32_t top_length = (d & 1) ? (1u << Block_Writer::Length_Extra(l)) - 1 : 0;
        const uint32_t top_distance = (l & 1) ? (1u << Block_Writer::Dist_Extra(d)) - 1 : 0;
        w.Match(Block_Writer::Length_Base(l) + top_length, Block_Writer::Dist_Base(d) + top_distance);
        w.Literal(static_cast<uint8_t>(rng()));
      }
    // The last symbols: the longest codes with the most extra bits.
    for (int k = 0; k < 12; ++k)
      w.Match(258 - static_cast<uint32_t>(k % 3), 32768 - static_cast<uint32_t>(rng() % 4096));
    const Raw_Result r = Inflate_Raw(w.Finish());
    ASSERT_TRUE(r.done) << lead;
    EXPECT_EQ(r.data, w.plain()) << lead;
  }
}

// Corrupt codes met in the bulk loop are refused with their own message, the
// data before them kept, and the member not reported complete.
TEST(CodecGzip, CorruptCodesInTheBulkOfAStreamAreRefused) {
  struct Case {
    const char* what;
    int symbol;         // a literal/length symbol
    int distance_code;  // a raw distance code after it, or -1
    const char* message;
  };
  // Length symbol 264 is length 10, no extra bits; distance code 24 is 4097
  // or more back, before the 4000 bytes written.
  const Case cases[] = {
      {"length symbol 286", 286, -1, "GZIP: bad \"node\" code."},
      {"length symbol 287", 287, -1, "GZIP: bad \"node\" code."},
      {"distance code 30", 264, 30, "GZIP: bad \"dist\" code."},
      {"distance code 31", 264, 31, "GZIP: bad \"dist\" code."},
      {"distance before the start", 264, 24, "GZIP: distance before the start of the data."},
  };
  std::mt19937 rng(12);
  for (const Case& c : cases) {
    testkit::Capture_Sink sink;
    Block_Writer w;
    for (int k = 0; k < 4000; ++k) w.Literal(static_cast<uint8_t>(rng()));
    const Codec_Gzip_Bytes good = w.plain();
    w.Symbol(c.symbol);
    if (c.distance_code >= 0) w.Raw_Distance_Code(static_cast<uint32_t>(c.distance_code));
    Codec_Gzip_Bytes stream = w.Finish();
    for (int k = 0; k < 64; ++k) stream.push_back(0xFF);  // the bulk loop's margin
    const Raw_Result r = Inflate_Raw(stream);
    EXPECT_FALSE(r.done) << c.what;
    EXPECT_TRUE(sink.contains(Level_Warning, c.message)) << c.what;
    ASSERT_GE(r.data.size(), good.size()) << c.what;
    EXPECT_TRUE(std::equal(good.begin(), good.end(), r.data.begin())) << c.what;
  }
}

}  // namespace
