// Rules evaluated on several threads at once (the file browser reads headers
// on its own threads): each thread keeps its own values and texts.
#include <gtest/gtest.h>

#include <barrier>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "imgconv/core/rules_vars.h"
#include "support/dicomlib/element.h"
#include "tests/imgconv/core/test_rules_fixture.h"

namespace {

using Rules_Threads = rules_test::Rules_Test;

// Two threads run the same loaded rules 200 times, each on its own record. The rules use texts,
// numbers, nested groups and an attribute, so a scratch value shared between the threads would
// show up as a wrong description or report.
TEST_F(Rules_Threads, Two_Threads_Evaluate_Rules_Without_Interference) {
  Load("if ((0008,0060) == \"CT\") && (IMAGE_NUM > 0) {\n"
       "  SERIES_DESCRIPTION = \"T\" IMAGE_NUM \"-\" MANUFACTURER\n"
       "  REPORT \"image \" IMAGE_NUM \" of \" MANUFACTURER \" \" ((IMAGE_NUM + 1) * 2)\n"
       "  (0020,0013) = IMAGE_NUM\n"
       "  if (STUDY_DATE < \"20010303\") && (MANUFACTURER == \"GE\")\n"
       "    PIXEL_SCALE = IMAGE_NUM / 2\n"
       "}\n");
  testkit::Capture_Sink sink;
  constexpr int Rounds = 200;
  std::vector<Kest_Image*> records;
  for (int t = 0; t < 2; ++t) {
    Kest_Image* im = rules_test::Make_Record();
    ASSERT_NE(im, nullptr);
    // Image numbers 10 and 11 and different makers make every result traceable to its thread.
    im->g1.image_num = 10 + t;
    std::free(im->g4.manufacturer);
    im->g4.manufacturer = strdup(t == 0 ? "GE ONE" : "GE TWO");
    records.push_back(im);
  }
  std::vector<int> failures(2, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 2; ++t) {
    // The index is captured by value because the loop changes it while the threads run; the rest
    // is captured by reference and outlives them thanks to the joins below.
    threads.emplace_back([&, t] {
      Kest_Image* im = records[t];
      const std::string expected = t == 0 ? "T10-GE ONE" : "T11-GE TWO";
      for (int i = 0; i < Rounds; ++i) {
        // The outer and the nested rule both hold for each record: the image number is above 0,
        // the study date is before 3 March 2001 and both makers contain "GE".
        if (Kest_Rules_Apply(nullptr, im) != 2) ++failures[t];
        // The description is built anew from the number and the maker, so it is the same after
        // each round and can be checked every time. Each thread writes only its own counter.
        if (im->g1.series_comment == nullptr || expected != im->g1.series_comment) ++failures[t];
      }
      (void)Rules_Locate_Variable(nullptr, nullptr, nullptr, nullptr);
    });
  }
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(failures[0], 0);
  EXPECT_EQ(failures[1], 0);
  // The quotient is stored as a float: 10 / 2 is 5 and 11 / 2 stays 5.5.
  EXPECT_FLOAT_EQ(records[0]->g2.rescale_slope, 5.0f);
  EXPECT_FLOAT_EQ(records[1]->g2.rescale_slope, 5.5f);
  int reports[2] = {0, 0};
  for (const testkit::Message& m : sink.messages()) {
    const std::string text = rules_test::Plain(m.text);
    // The last number is (10 + 1) * 2 = 22, and 24 for the other thread. Whole texts are compared,
    // so a message mixing both records counts for neither.
    if (text == "image 10 of GE ONE 22") ++reports[0];
    if (text == "image 11 of GE TWO 24") ++reports[1];
  }
  EXPECT_EQ(reports[0], Rounds);
  EXPECT_EQ(reports[1], Rounds);
  for (Kest_Image* im : records) Kest_Image_Header_Free(nullptr, im);
}

TEST_F(Rules_Threads, Many_Threads_Keep_Their_Own_Slots) {
  // More threads than the 128 of a fixed slot table, all holding a value at once.
  constexpr int Threads = 140;
  std::barrier sync(Threads);
  // Plain ints and not vector<bool>, whose packed bits would make threads write to the same
  // memory.
  std::vector<int> kept(Threads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < Threads; ++t) {
    threads.emplace_back([&, t] {
      const std::string token = "\"thread " + std::to_string(t) + "\"";
      int kind = 0;
      // A quoted token is answered with the address of a text pointer, which must stay valid and
      // unchanged while the other threads ask for theirs.
      auto** text = static_cast<char**>(Rules_Locate_Variable(nullptr, token.c_str(), nullptr, &kind));
      // No thread can finish before all 140 have stored a value, so none can take over the place
      // of one that has ended.
      sync.arrive_and_wait();  // every thread has placed its value
      sync.arrive_and_wait();
      // The text is stored without its quotes, so they are cut from the token before comparing.
      kept[t] = text != nullptr && token.substr(1, token.size() - 2) == *text;
    });
  }
  for (std::thread& th : threads) th.join();
  for (int t = 0; t < Threads; ++t) EXPECT_EQ(kept[t], 1) << t;
}

// Rules that name a register or another value every thread shares carry it
// from one header to the next: headers are then read one after the other.
TEST_F(Rules_Threads, Rules_Naming_Shared_Values_Are_Told_Apart) {
  // FLOAT_SCALE does not count as shared although its name starts like a register. Shared names
  // must be found in targets, expressions, nested rules and grouped conditions alike.
  const struct {
    const char* rules;
    bool shares;
  } cases[] = {
      {"if (IMAGE_NUM > 0)\n  SERIES_DESCRIPTION = \"A\"\n", false},
      {"if (IMAGE_NUM > 0)\n  PIXEL_SCALE = FLOAT_SCALE\n", false},
      {"if (IMAGE_NUM > 0)\n  INT_3 = INT_3 + 1\n", true},
      {"if (STRING_1 == \"x\")\n  SERIES_DESCRIPTION = \"A\"\n", true},
      {"if (IMAGE_NUM > 0) {\n  if (MANUFACTURER == \"GE\")\n    SERIES_DESCRIPTION = USER_2\n}\n", true},
      {"if ((IMAGE_NUM > 0) && (FLOAT_1 < 2))\n  SERIES_DESCRIPTION = \"A\"\n", true},
  };
  for (const auto& c : cases) {
    // The rules are only loaded, never applied: the answer comes from what they name, not from a
    // run.
    Load(c.rules);
    EXPECT_EQ(Kest_Rules_Share_State(), c.shares) << c.rules;
  }
  Kest_Rules_Cleanup(nullptr, 1);
  // With the rules gone nothing is shared, even though the last row had answered true.
  EXPECT_FALSE(Kest_Rules_Share_State());
}

}  // namespace
