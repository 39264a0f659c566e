// The vendor readers' fixture table, each file read the way the program
// opens it (detection, header, orientation, pixels) from a file and from
// fenced memory, with the same answers; and the readers on several threads
// at once.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "reader_road.h"
#include "vendor_fixtures.h"
#include "tests/testkit/capture_sink.h"
#include "tests/testkit/fenced_bytes.h"
#include "tests/testkit/samples.h"
#include "tests/testkit/source_path.h"
#include "tests/testkit/temp_dir.h"

namespace {

using reader_road::Road_Answer;
using vendor_fixtures::Fixture;

bool Vendor_Readers_Said(const testkit::Capture_Sink& sink, std::string fragment, const std::string& input) {
  const std::size_t at = fragment.find("{input}");
  if (at != std::string::npos) fragment.replace(at, 7, input);
  for (const testkit::Message& m : sink.messages())
    if (m.text.find(fragment) != std::string::npos) return true;
  return false;
}

// The fixture's files in `dir`; the path of the one read.
std::string Write(const testkit::Temp_Dir& dir, const Fixture& f) {
  for (const auto& [name, bytes] : f.beside) dir.write(name, bytes);
  return dir.write(f.file, f.bytes);
}

// What the same bytes read from memory answer, when they read alike: the
// file's answer, with the format detection gives without the files beside.
Road_Answer Alike_In_Memory(const Fixture& f, Road_Answer from_file) {
  if (f.memory_format != Image_Format_Id::None) from_file.format = f.memory_format;
  return from_file;
}

reader_road::Inspect Checks(const Fixture& f, bool from_memory) {
  if (!f.check) return {};
  return [&f, from_memory](Kest_Image** list) { f.check(list, from_memory); };
}

void Expect_Records(const Fixture& f, const Road_Answer& a) {
  EXPECT_EQ(a.format, f.format);
  EXPECT_EQ(a.header, !f.records.empty());
  ASSERT_EQ(a.records.size(), f.records.size());
  for (std::size_t k = 0; k < f.records.size(); ++k) {
    const reader_road::Record_Answer& r = a.records[k];
    const vendor_fixtures::Record_Expect got{r.res_x, r.res_y, r.res_z, r.res_t, r.bits, r.sign, r.pixel_offset};
    EXPECT_EQ(got, f.records[k]) << "record " << k << ": " << r;
    EXPECT_EQ(r.pixels, r.image ? 1 : 0) << "record " << k;
  }
}

TEST(Vendor_Readers, EveryFixtureReadsAlikeFromAFileAndFromMemory) {
  for (const Fixture& f : vendor_fixtures::All()) {
    SCOPED_TRACE(f.file + ": " + f.why);
    testkit::Temp_Dir dir;
    const std::string path = Write(dir, f);
    testkit::Capture_Sink sink;
    const Road_Answer from_file = reader_road::Read(0, path.c_str(), Checks(f, false), vendor_fixtures::Read_As(f));
    Expect_Records(f, from_file);
    if (!f.says.empty()) {
      EXPECT_TRUE(Vendor_Readers_Said(sink, f.says, path)) << f.says;
    }

    sink.clear();
    testkit::Fenced_Bytes fenced(f.bytes);
    ASSERT_NE(fenced.data(), nullptr);
    const Road_Answer from_memory = reader_road::Read(static_cast<int>(f.bytes.size()), fenced.data(),
                                                      Checks(f, true), vendor_fixtures::Read_As(f));
    if (f.memory_reads_alike) {
      EXPECT_EQ(from_memory, Alike_In_Memory(f, from_file));
      if (!f.says.empty()) {
        EXPECT_TRUE(Vendor_Readers_Said(sink, f.says, "from stream")) << f.says;
      }
    } else {
      EXPECT_EQ(from_memory.format, f.format);
      EXPECT_FALSE(from_memory.header);
      EXPECT_TRUE(Vendor_Readers_Said(sink, f.memory_says, "")) << f.memory_says;
    }
  }
}

// The readers keep nothing between calls and read through their own
// sources: the whole table read on several threads at once answers what it
// answers on one.
TEST(Vendor_Readers, ReadOnSeveralThreadsAtOnce) {
  const std::vector<Fixture> fixtures = vendor_fixtures::All();
  testkit::Temp_Dir dir;
  std::vector<std::string> paths;
  std::vector<Road_Answer> alone, alone_in_memory;
  testkit::Capture_Sink sink;
  for (const Fixture& f : fixtures) {
    paths.push_back(Write(dir, f));
    alone.push_back(reader_road::Read(0, paths.back().c_str(), {}, vendor_fixtures::Read_As(f)));
    alone_in_memory.push_back(Alike_In_Memory(f, alone.back()));
  }
  std::vector<std::vector<Road_Answer>> seen(4);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < seen.size(); ++t)
    threads.emplace_back([&, t] {
      for (int round = 0; round < 5; ++round)
        for (std::size_t i = 0; i < fixtures.size(); ++i) {
          const Fixture& f = fixtures[(i + t) % fixtures.size()];
          const bool memory = f.memory_reads_alike && (round + t) % 2 == 1;
          const Image_Format_Id as = vendor_fixtures::Read_As(f);
          seen[t].push_back(memory ? reader_road::Read(static_cast<int>(f.bytes.size()), f.bytes.data(), {}, as)
                                   : reader_road::Read(0, paths[(i + t) % fixtures.size()].c_str(), {}, as));
        }
    });
  for (std::thread& th : threads) th.join();
  for (std::size_t t = 0; t < seen.size(); ++t)
    for (std::size_t n = 0; n < seen[t].size(); ++n) {
      const std::size_t k = (n % fixtures.size() + t) % fixtures.size();
      const bool memory = fixtures[k].memory_reads_alike && (n / fixtures.size() + t) % 2 == 1;
      EXPECT_EQ(seen[t][n], memory ? alone_in_memory[k] : alone[k]) << "thread " << t << " read " << n;
    }
}

// nibabel's Analyze header, whose image file is not shipped: the header
// read says the image file is missing, and gives no record.
TEST(Vendor_Readers, NibabelAnalyzeHeaderWithoutItsImage) {
  VORLAN_SAMPLE(hdr, "python3-nibabel", "tests/data/analyze.hdr");
  testkit::Capture_Sink sink;
  const Road_Answer a = reader_road::Read(0, hdr.c_str());
  EXPECT_EQ(a.format, Image_Format_Id::Analyze);
  EXPECT_FALSE(a.header);
  EXPECT_TRUE(a.records.empty());
  EXPECT_TRUE(Vendor_Readers_Said(sink, "analyze.img\x02) of this header cannot be found", ""));
  EXPECT_FALSE(Vendor_Readers_Said(sink, "Func \"stat\" failed", ""));
}

// Analyze pairs as nibabel writes them (the most common writer today puts 0
// at byte 38, where the format's 'r' belongs): read the way nibabel reads
// them, sizes, spacing, sample kind and values, in both byte orders.
TEST(Vendor_Readers, NibabelAnalyzePairs) {
  testkit::Temp_Dir dir;
  const std::string command = "/usr/bin/python3 '" + testkit::Source_Sibling(__FILE__, "nibabel_analyze.py") +
                              "' '" + dir.dir() + "' 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::vector<std::string> lines;
  char line[256];
  while (std::fgets(line, sizeof line, pipe) != nullptr) lines.emplace_back(line);
  if (pclose(pipe) != 0) GTEST_SKIP() << "nibabel is not installed";
  ASSERT_EQ(lines.size(), 5u);
  for (const std::string& text : lines) {
    std::istringstream in(text);
    std::string name;
    int x = 0, y = 0, z = 0, t = 0, bits = 0, sign = 0;
    float dx = 0, dy = 0, dz = 0;
    in >> name >> x >> y >> z >> t >> bits >> sign >> dx >> dy >> dz;
    SCOPED_TRACE(name);
    const std::string hdr = dir.dir() + name + ".hdr";
    std::ifstream header(hdr, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(header)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size(), 348u);
    EXPECT_EQ(bytes[38], '\0');
    std::ifstream want_file(dir.dir() + name + ".want", std::ios::binary);
    const std::string want((std::istreambuf_iterator<char>(want_file)), std::istreambuf_iterator<char>());
    testkit::Capture_Sink sink;
    std::string data;
    Vector_4 spacing;
    const Road_Answer a = reader_road::Read(0, hdr.c_str(), [&](Kest_Image** list) {
      const Kest_Image* r = list[0];
      spacing = r->g1.dim;
      if (r->data != nullptr) data.assign(static_cast<const char*>(r->data), want.size());
    });
    EXPECT_EQ(a.format, name == "big_endian" ? Image_Format_Id::Analyze : Image_Format_Id::Analyze_Little);
    ASSERT_EQ(a.records.size(), 1u);
    const reader_road::Record_Answer& r = a.records[0];
    EXPECT_EQ(r.pixels, 1);
    EXPECT_EQ((std::vector<int>{r.res_x, r.res_y, r.res_z, r.res_t, r.bits, r.sign}),
              (std::vector<int>{x, y, z, t, bits, sign}));
    EXPECT_FLOAT_EQ(spacing.x, dx);
    EXPECT_FLOAT_EQ(spacing.y, dy);
    EXPECT_FLOAT_EQ(spacing.z, dz);
    EXPECT_TRUE(data == want) << "the values differ from nibabel's";
  }
}

// The fuzz target of the family starts from the fixtures: its corpus holds
// each fixture's bytes under the fixture's file name. VORLAN_WRITE_SEEDS=1
// writes them there (after a fixture changed).
TEST(Vendor_Readers, FuzzCorpusHoldsTheFixtures) {
  const std::filesystem::path corpus =
      testkit::Source_Sibling(__FILE__, "../../../fuzz/corpus/vendor_open");
  const char* write = std::getenv("VORLAN_WRITE_SEEDS");
  if (write != nullptr && write[0] == '1') std::filesystem::create_directories(corpus);
  for (const Fixture& f : vendor_fixtures::All()) {
    SCOPED_TRACE(f.file);
    // A fixture read inside a folder tree has its seed named flat.
    std::string name = f.file;
    std::replace(name.begin(), name.end(), '/', '_');
    const std::filesystem::path seed = corpus / name;
    if (write != nullptr && write[0] == '1') std::ofstream(seed, std::ios::binary) << f.bytes;
    std::ifstream in(seed, std::ios::binary);
    ASSERT_TRUE(in) << seed << " is missing: run this test with VORLAN_WRITE_SEEDS=1";
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes, f.bytes) << seed << " differs: run this test with VORLAN_WRITE_SEEDS=1";
  }
}

}  // namespace
