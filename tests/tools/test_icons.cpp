// vorlan_icons draws every picture the program names, each readable by the
// program's own readers at the size and with the transparency its drawer
// expects.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/utilcore/images.h"
#include "tests/testkit/temp_dir.h"

extern char** environ;

namespace {

// The tool's exit status for `args`, run without a shell; -1 when it could
// not be started or did not exit.
int Run_Tool(std::vector<std::string> args) {
  // posix_spawn does not search PATH, and by custom the program's path is also its first argument.
  args.insert(args.begin(), VORLAN_ICONS_TOOL);
  std::vector<char*> argv;
  // The pointers lead into the strings of args, so args must not change from here until the tool
  // has been started.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  // Waiting for the end means the tool's files are complete when the caller reads them. A tool
  // ended by a signal has no exit status and gives -1, which no real status can equal.
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// How a picture's reader tells what shows.
enum class Rule {
  Splash,        // red 255 is dropped
  Key,           // red = green = 0: black with blue as transparency
  Transparency,  // fourth byte counts transparency
  Alpha,         // straight alpha
};

// One picture the tool has to draw: its file name in the folder, its exact size in pixels, and the
// rule that tells drawing from background.
struct Expected {
  const char* file;
  int width, height;
  Rule rule;
};

// The names the program reads from its icon folder.
const Expected Pictures[] = {
    {"Kestrovane.igb", 512, 128, Rule::Splash},       {"vorlanworks.igb", 512, 128, Rule::Splash},
    {"vorlan_main.tga", 512, 128, Rule::Splash},      {"icon folder.tga", 16, 16, Rule::Key},
    {"icon page.tga", 16, 16, Rule::Key},             {"icon image.tga", 16, 16, Rule::Key},
    {"icon scout.tga", 16, 16, Rule::Key},            {"icon axial.tga", 16, 16, Rule::Key},
    {"icon sagittal.tga", 16, 16, Rule::Key},         {"icon coronal.tga", 16, 16, Rule::Key},
    {"icon oblique.tga", 16, 16, Rule::Key},          {"icon spectro.tga", 16, 16, Rule::Key},
    {"icon female.tga", 16, 16, Rule::Key},           {"icon male.tga", 16, 16, Rule::Key},
    {"icon volume.tga", 16, 16, Rule::Key},           {"icon cine.tga", 16, 16, Rule::Key},
    {"icon sphere.tga", 16, 16, Rule::Key},           {"icon cylinder.tga", 16, 16, Rule::Key},
    {"modality ct.tga", 16, 16, Rule::Key},           {"modality mr.tga", 16, 16, Rule::Key},
    {"modality nm.tga", 16, 16, Rule::Key},           {"modality ph.tga", 16, 16, Rule::Key},
    {"modality us.tga", 16, 16, Rule::Key},           {"modality xa.tga", 16, 16, Rule::Key},
    {"modality rx.tga", 16, 16, Rule::Key},           {"icon_mycomputer.rgb", 16, 16, Rule::Transparency},
    {"icon_floppy.rgb", 16, 16, Rule::Transparency},  {"icon_fixed.rgb", 16, 16, Rule::Transparency},
    {"icon_cdrom.rgb", 16, 16, Rule::Transparency},   {"icon_remote.rgb", 16, 16, Rule::Transparency},
    {"gizmo arrow.tga", 64, 64, Rule::Alpha},         {"gizmo bump.tga", 64, 64, Rule::Alpha},
    {"gizmo target.tga", 64, 64, Rule::Alpha},        {"but_folder.tga", 16, 16, Rule::Key},
    {"class Root.tga", 32, 32, Rule::Alpha},          {"class Study.tga", 32, 32, Rule::Alpha},
    {"class Series.tga", 32, 32, Rule::Alpha},        {"class Acquisition.tga", 32, 32, Rule::Alpha},
    {"class Frame.tga", 32, 32, Rule::Alpha},         {"class Frame CUDA.tga", 32, 32, Rule::Alpha},
    {"class DICOM Tree.tga", 32, 32, Rule::Alpha},    {"class Cuda_Volume.tga", 32, 32, Rule::Alpha},
    {"class geom.tga", 32, 32, Rule::Alpha},          {"class data.tga", 32, 32, Rule::Alpha},
    {"measure angle 1.tga", 512, 64, Rule::Alpha},    {"measure angle 2.tga", 512, 64, Rule::Alpha},
    {"measure angle 3.tga", 512, 64, Rule::Alpha},    {"measure angle 4.tga", 512, 64, Rule::Alpha},
};

// Whether the pixel (blue, green, red, alpha as read) shows, by the rule.
bool Shows(const std::uint8_t* p, Rule rule) {
  // The bytes are in the order blue, green, red, fourth. Splash and Key hide exact values only: a
  // red of 254 still shows under Splash. The other two split the fourth byte in the middle and run
  // opposite ways: 127 shows as transparency and is hidden as alpha, 128 the reverse.
  switch (rule) {
    case Rule::Splash: return p[2] != 255;
    case Rule::Key: return !(p[0] == 255 && p[1] == 0 && p[2] == 0);
    case Rule::Transparency: return p[3] < 128;
    case Rule::Alpha: return p[3] >= 128;
  }
  return false;
}

// Runs the tool once into a folder that does not exist yet, then reads each listed picture back. A
// failed EXPECT lets the remaining pictures be checked, while a failed ASSERT ends the test, as
// the steps after it would have nothing sound to work on. The trace adds the picture's name to
// each failure.
TEST(Icons, EveryPictureReadsBackWithItsSizeAndATransparentSurround) {
  testkit::Temp_Dir dir;
  const std::string folder = dir.dir() + "Icons";
  ASSERT_EQ(Run_Tool({folder}), 0);
  for (const Expected& e : Pictures) {
    SCOPED_TRACE(e.file);
    const std::string path = folder + "/" + e.file;
    IGB_data image;
    // The .igb and the .rgb files both go through IGB_Read_Image.
    const bool tga = path.ends_with(".tga");
    ASSERT_NE(tga ? TGA_Read_Image(path.c_str(), &image) : IGB_Read_Image(path.c_str(), &image), 0);
    EXPECT_EQ(image.width, e.width);
    EXPECT_EQ(image.height, e.height);
    // The loop below steps four bytes a pixel, so another pixel size would make it read the wrong
    // bytes.
    ASSERT_EQ(image.bytes_per_pixel, 4);
    const int n = image.width * image.height;
    int shown = 0, keyed_partly = 0;
    for (int i = 0; i < n; ++i) {
      const std::uint8_t* p = image.pixels + 4 * i;
      shown += Shows(p, e.rule);
      // The tree's reader would take a dark blue for a half-transparent black.
      keyed_partly += e.rule == Rule::Key && p[1] == 0 && p[2] == 0 && p[0] != 0 && p[0] != 255;
    }
    EXPECT_FALSE(Shows(image.pixels, e.rule)) << "the top-left corner is background";
    // A 16 × 16 picture has 256 pixels and must show at least 26 of them.
    EXPECT_GT(shown, n / 10) << "a drawing, not an empty picture";
    EXPECT_LT(shown, n) << "with a transparent surround";
    EXPECT_EQ(keyed_partly, 0);
    if (e.rule == Rule::Alpha) {
      // For 512 × 64 this is row 32, column 256: pixel 16640, at byte 66560.
      const std::uint8_t* centre = image.pixels + 4 * (image.width * (image.height / 2) + image.width / 2);
      EXPECT_TRUE(Shows(centre, e.rule)) << "the shape covers the picture's centre";
    }
    // This comes last in the round because p and centre point into the image's pixels.
    IGB_Free(&image);
  }
}

TEST(Icons, BadCommandLinesFailWithoutWriting) {
  testkit::Temp_Dir dir;
  const std::string file = dir.write("plain file", "x");
  // The tool answers 2 when the folder is missing from the command line or empty, and 1 when a
  // folder is named but cannot be made.
  EXPECT_EQ(Run_Tool({}), 2);
  EXPECT_EQ(Run_Tool({""}), 2);
  // The parent is a regular file, so making the folder fails for root as well, which taking write
  // rights away would not ensure.
  EXPECT_EQ(Run_Tool({file + "/Icons"}), 1) << "a folder under a file cannot be made";
}

}  // namespace
