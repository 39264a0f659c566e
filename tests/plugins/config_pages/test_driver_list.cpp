// The drivers page's list on a driver of its own making: 120 formats of
// which 40 are usable, the layer choosing 7. The report counts them, the
// rows are the usable ones with the suggested one starred and ticked, and
// "OpenGL: context N " is saved only when another format is ticked;
// "Apply" only warns that the change waits for the next start.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "plugins/config/common/driver_list.h"
#include "support/utilcore/messages.h"
#include "tests/testkit/capture_sink.h"

namespace {

// Every third format is usable (1, 4, 7, ... 118: 40 of them), and so is
// the last one, 120, in place of 118; the others lack a stencil.
bool Fake_List(std::vector<Gl_Format_Info>* out, std::string*) {
  for (int n = 1; n <= 120; ++n) {
    Gl_Format_Info f;
    f.number = n;
    f.draw_to_window = f.opengl = f.rgba = f.double_buffer = 1;
    f.red_bits = f.green_bits = f.blue_bits = f.alpha_bits = 8;
    f.color_bits = 32;
    f.depth_bits = 24;
    f.stencil_bits = ((n % 3 == 1 && n != 118) || n == 120) ? 8 : 0;
    out->push_back(f);
  }
  return true;
}

int Fake_Choose(const Gl_Format_Request& request, std::string*) {
  EXPECT_EQ(request.depth_bits, 32);
  EXPECT_EQ(request.stencil_bits, 8);
  return 7;
}

std::string Saved(const config_driver::List& list) {
  char* text = nullptr;
  std::size_t size = 0;
  FILE* f = open_memstream(&text, &size);
  list.Save(f);
  std::fclose(f);
  std::string out(text, size);
  std::free(text);
  return out;
}

TEST(Driver_List, ReportRowsAndTheSavedLineFollowTheDriver) {
  config_driver::List list;
  ASSERT_TRUE(list.Enumerate({Fake_List, Fake_Choose}));
  EXPECT_EQ(list.Format_Count(), 120);
  EXPECT_EQ(list.usable_count, 40);
  EXPECT_EQ(list.suggested, 7);
  EXPECT_EQ(list.selected, 7);
  const std::vector<std::string> report = list.Report();
  EXPECT_EQ(report[0], "Your driver repport \x01" "120\x02 graphic contexts.  \x01" "40\x02 of these");
  EXPECT_EQ(report[3], "Windows suggest using context ID \x01" "7\x02.  However, if you");
  const std::vector<int> rows = list.Rows();
  ASSERT_EQ(rows.size(), 40u);
  EXPECT_EQ(rows.front(), 1);
  EXPECT_EQ(rows.back(), 120);
  EXPECT_EQ(list.Cells(*list.Find(7)),
            (std::vector<std::string>{"7*", "8  8  8  8  (32)", "yes", "24", "8", "no ", "0"}));
  EXPECT_EQ(list.Cells(*list.Find(10))[0], "10");
  // The suggested format ticked: nothing to save.
  EXPECT_EQ(Saved(list), "");
  list.selected = 120;
  EXPECT_EQ(Saved(list),
            "\n\n; ---------------------------------------------------------------------\n"
            "; --- Drivers Module:                                                --\n"
            "; ---------------------------------------------------------------------\n"
            "\nOpenGL: context 120 \n");
}

TEST(Driver_List, ApplyWarnsOnlyWhenTheTickDiffersFromTheFormatInUse) {
  testkit::Capture_Sink sink;
  config_driver::List list;
  ASSERT_TRUE(list.Enumerate({Fake_List, Fake_Choose}));
  list.Apply(7);
  EXPECT_FALSE(sink.contains(Level_Warning, "WARNING:"));
  list.Apply(0);
  EXPECT_TRUE(sink.contains(Level_Warning, "Driver changes can only take"));
  EXPECT_TRUE(sink.contains(Level_Warning, "effect the next time you start the program."));
}

TEST(Driver_List, WithoutTheLayersChoiceEveryFormatHasARowAndNoneIsTicked) {
  testkit::Capture_Sink sink;
  config_driver::List list;
  ASSERT_TRUE(list.Enumerate({Fake_List, [](const Gl_Format_Request&, std::string* why) {
                                *why = "no visual";
                                return 0;
                              }}));
  EXPECT_EQ(list.Rows().size(), 120u);
  EXPECT_EQ(list.usable_count, 0);
  EXPECT_EQ(list.selected, 0);
  EXPECT_EQ(Saved(list), "");
}

TEST(Driver_List, ADriverWithoutFormatsIsEnumeratedAgainLater) {
  testkit::Capture_Sink sink;
  config_driver::List list;
  EXPECT_FALSE(list.Enumerate({[](std::vector<Gl_Format_Info>*, std::string*) { return true; }, Fake_Choose}));
  EXPECT_FALSE(list.Enumerated());
}

}  // namespace
