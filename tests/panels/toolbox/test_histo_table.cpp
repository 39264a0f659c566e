// The merged histogram and its table file: frames of different bin widths
// merging at the smallest width, the bin limit, units, colour arrays, the
// golden tables (tab and ";" separators, the frames-out-of title), and the
// refusals (no histogram, a folder that cannot be written).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "panels/toolbox/histo_peak.h"
#include "panels/toolbox/histo_table.h"
#include "tests/testkit/capture_sink.h"
#include "tests/testkit/source_path.h"
#include "tests/testkit/temp_dir.h"

namespace {

std::string Histo_Table_Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

struct Frame_Histogram {
  Frame_Histogram(float start, float width, std::vector<std::uint32_t> counts) : counts(std::move(counts)) {
    head.start = start;
    head.bin_width = width;
    head.bin_nb = std::uint16_t(this->counts.size());
    head.main = this->counts.data();
  }
  std::vector<std::uint32_t> counts;
  Histogram_Head head;
};

TEST(HistoTable, FramesOfDifferentWidthsMergeAtTheSmallest) {
  Frame_Histogram fine(0.0f, 1.0f, {1, 2, 3, 4});    // 0..4
  Frame_Histogram coarse(0.0f, 2.0f, {10, 20, 30});  // 0..6, centres 1, 3, 5
  const Histogram_Head* frames[] = {&fine.head, nullptr, &coarse.head};
  const char* units[] = {"HU", nullptr, "HU"};
  Histo_Merged merged;
  // (6 - 0 + 1) / 1 = 7 bins of width 1.
  ASSERT_EQ(Histo_Merge(&merged, frames, units, 3, 0), 7);
  EXPECT_FLOAT_EQ(merged.head.bin_width, 1.0f);
  EXPECT_FLOAT_EQ(merged.head.start, 0.0f);
  EXPECT_EQ(merged.total, (std::vector<std::uint32_t>{1, 12, 3, 24, 0, 30, 0}));
  EXPECT_EQ(merged.head.peak, 30u);
  EXPECT_EQ(merged.head.main, merged.total.data());
  EXPECT_EQ(merged.unit, "HU");
  EXPECT_EQ(merged.head.red, nullptr);

  // A limit of 3 bins: the smallest k with int(7 / k) <= 3 is 2.
  ASSERT_EQ(Histo_Merge(&merged, frames, units, 3, 3), 3);
  EXPECT_FLOAT_EQ(merged.head.bin_width, 2.0f);
  EXPECT_EQ(merged.total, (std::vector<std::uint32_t>{1 + 2 + 10, 3 + 4 + 20, 30}));
}

TEST(HistoTable, UnitsAndColourAndEmptyInput) {
  std::vector<std::uint32_t> r{1, 0}, g{0, 2}, b{3, 0}, v{3, 2};
  Frame_Histogram grey(0.0f, 1.0f, {5, 5});
  Frame_Histogram colour(0.0f, 1.0f, {4, 4});
  colour.head.flags = HISTOGRAM_COLOUR;
  colour.head.red = r.data();
  colour.head.green = g.data();
  colour.head.blue = b.data();
  colour.head.maximum = v.data();
  const Histogram_Head* frames[] = {&grey.head, &colour.head};
  const char* units[] = {"HU", ""};
  Histo_Merged merged;
  ASSERT_GT(Histo_Merge(&merged, frames, units, 2, 0), 0);
  EXPECT_EQ(merged.unit, "mix");
  EXPECT_NE(merged.head.flags & HISTOGRAM_COLOUR, 0);
  EXPECT_EQ(merged.head.blue[0], 3u);
  EXPECT_EQ(merged.head.maximum[1], 2u);

  const Histogram_Head* none[] = {nullptr};
  EXPECT_EQ(Histo_Merge(&merged, none, nullptr, 1, 0), 0);
  EXPECT_EQ(merged.head.main, nullptr);
  EXPECT_EQ(merged.head.red, nullptr);
  EXPECT_EQ(merged.unit, "mix");  // kept

  // A frame of one grey value (bin width 0) merges into one bin, no division by zero.
  Frame_Histogram flat(7.0f, 0.0f, {9});
  const Histogram_Head* single[] = {&flat.head};
  ASSERT_EQ(Histo_Merge(&merged, single, nullptr, 1, 0), 1);
  EXPECT_EQ(merged.total[0], 9u);
}

TEST(HistoTable, GoldenTables) {
  testkit::Capture_Sink sink;
  testkit::Temp_Dir dir;
  Frame_Histogram h(-2.0f, 2.0f, {3, 0, 7, 12});
  struct Case {
    char sep;
    int selected;
    bool peak;
    const char* golden;
  } cases[] = {{0, 3, false, "histo_table_tab.txt"}, {';', 2, true, "histo_table_semicolon.txt"}};
  for (const Case& c : cases) {
    Histo_Fit fit;
    if (c.peak) {
      fit.peaks = new Histo_Peak;
      fit.peaks->parameters[0] = 1.5;
      fit.peaks->parameters[1] = 12.25;
      fit.peaks->parameters[2] = 1.75;
      fit.peak_nb = 1;
    }
    const std::string path = dir.dir() + c.golden;
    ASSERT_EQ(Histo_Table_Write(path.c_str(), &h.head, c.sep, c.selected, 3, &fit), 1) << c.golden;
    EXPECT_EQ(Histo_Table_Read(path), Histo_Table_Read(testkit::Source_Sibling(__FILE__, c.golden))) << c.golden;
  }
  // Only the two tables are left: nothing written aside stays behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2);
}

TEST(HistoTable, WriteRefusals) {
  testkit::Capture_Sink sink;
  testkit::Temp_Dir dir;
  const std::string path = dir.dir() + "table.csv";
  // Before any histogram: refused with a message, no file.
  EXPECT_EQ(Histo_Table_Write(path.c_str(), nullptr, 0, 1, 1, nullptr), 0);
  EXPECT_TRUE(sink.contains(Level_Warning, "No histogram has been computed yet"));
  EXPECT_FALSE(std::filesystem::exists(path));

  Frame_Histogram h(0.0f, 1.0f, {1});
  const std::string missing = dir.dir() + "no/such/folder/table.csv";
  EXPECT_EQ(Histo_Table_Write(missing.c_str(), &h.head, 0, 1, 1, nullptr), 0);
  EXPECT_TRUE(sink.contains(Level_Warning, " Unable to open the file"));
  EXPECT_TRUE(sink.contains(Level_Warning, missing));
}

}  // namespace
