// A fatal device error by hand on the real program: the demo series read
// with less device memory than its volume build needs, while the 3D window
// draws (its volume box takes the GPU lock). The error box comes, "OK",
// then the question whether to save, "Try to save", and the program ends
// with the fatal exit code. It used to hang: the box waited for the window
// thread, which waited for the GPU lock the failing build kept.
//
// With memory enough for the volume but not for its surface, the build's
// threshold (filter 0, bone level) leaves its labels in the GPU volume and
// the surface build fails; the emergency save writes the labels, and the
// next start, with all its memory, offers the set ("Load saved files?")
// and "Go ahead" gives the labels back voxel for voxel. A series folder
// that takes no file (a read-only share) sends the save to the user folder,
// and a box says so before the end: it used to end in silence. A SIGTERM
// that comes while the volume is built, whose build then fails, ends the
// program without anybody asked: the question used to wait for ever.
// Screenshots are kept in the build folder
// (test-artefacts/fatal_error_<case>/).
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tests/plugins/end_to_end/demo_test.h"
#include "tests/plugins/end_to_end/x11_session.h"
#include "tests/testkit/unwritable_folder.h"
#include "tools/phantom/phantom.h"

namespace {

using x11_session::Picture;

// The exit code after a device failure (Cuda_Fatal_Exit_Code in
// gpu/access/cuda_fatal.h).
constexpr int Fatal_Exit_Code = 3;

// The volume files begin with a header of this many bytes.
constexpr std::size_t Volume_Header = 1024;

// The layout of the surface cases: the whole series on the device (the
// voxel budget raised for the small memory), its labels those of the bone
// threshold; with 48 MiB the surface's records (24 bytes a voxel) no longer
// fit.
constexpr int Surface_Fails_Mb = 48;
std::string Surface_Layout() {
  return "window: split 395 372\nreslice: voxel 100000000\nFilter: value 0\nThreshold: value " +
         std::to_string(phantom::Bone_Threshold_Stored) + "\n";
}

// What the emergency save tells in a box when it did not save under the
// set's own names (it goes to the error log too).
constexpr char Told_Elsewhere[] = "could not be saved beside your images";
constexpr char Told_Not_Saved[] = "Your data could not be saved";

class Fatal_Error_X11 : public x11_session::Demo_Test {
 protected:
  // Starts the demo series with `mb` MiB of device memory and the
  // configuration lines `layout`.
  void Start_With_Memory(const char* folder, int mb, const std::string& layout) {
    env_ = {"VORLAN_DEVICE_MEMORY_MB=" + std::to_string(mb)};
    Start_Demo(folder, layout);
  }

  // The pop-up titled `title` once it is on the screen (another window than
  // `not_this`, a box of the same title just answered), kept as `shot`.png.
  Window Popup(const char* title, const char* shot, Window not_this = 0) {
    Window box = 0;
    const bool shown = x11_session::Wait_For(
        [&] {
          box = session_.Find(title, 0);
          return box != 0 && box != not_this && session_.Viewable(box);
        },
        120);
    EXPECT_TRUE(shown) << title << "\n" << Log();
    if (!shown) return 0;
    (void)Shown(box, shot, [](const Picture& p) { return p.width > 0; });
    return box;
  }

  // The error box answered with "OK", the question with "Try to save",
  // the box that tells how the save went with "OK" when `told`, and the end
  // of the program with the fatal exit code.
  void Answer_And_End(bool told) {
    const Window error = Popup("ERROR!", "1_error_box");
    ASSERT_NE(error, Window{0});
    ASSERT_NO_FATAL_FAILURE(Press_Choice(error, 0, 1));
    const Window question = Popup("WARNING!", "2_save_question");
    ASSERT_NE(question, Window{0});
    ASSERT_NO_FATAL_FAILURE(Press_Choice(question, 0, 2));
    if (told) {
      const Window box = Popup("WARNING!", "3_told_box", question);
      ASSERT_NE(box, Window{0}) << "the save's outcome was told in no box";
      ASSERT_NO_FATAL_FAILURE(Press_Choice(box, 0, 1));
    }
    const int status = session_.Wait_Exit(120);
    ASSERT_NE(status, -1) << "the program did not end\n" << Log();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == Fatal_Exit_Code) << status << "\n" << Log();
  }

  // The voxels of the saved set's volume of extension `ext` in `folder`
  // (the series' folder unless told), at any depth.
  std::string Saved_Voxels(const char* ext, const std::string& folder = {}) {
    std::error_code error;
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(folder.empty() ? dir_.dir() + "series" : folder, error))
      if (entry.path().extension() == ext) {
        const std::string bytes = x11_session::Read_Text(entry.path().string());
        return bytes.size() > Volume_Header ? bytes.substr(Volume_Header) : std::string();
      }
    return {};
  }

  // After a SIGTERM: the program ends by itself with the fatal exit code
  // (its screen at the end kept), the device failure's reason logged and
  // the crash save made with nobody asked.
  void Ends_Unattended_After_The_Failure() {
    const int status = session_.Wait_Exit(120);
    (void)session_.Grab(DefaultRootWindow(session_.display())).Save_Png(Artefacts() + "screen_at_the_end.png");
    ASSERT_NE(status, -1) << "the program waited for a person\n" << Log();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == Fatal_Exit_Code) << status << "\n" << Log();
    EXPECT_TRUE(Logged("Sorry, but I can not recover from this: \"out of memory\"")) << Log();
    EXPECT_TRUE(Logged("nobody can answer now")) << Log();
  }

  // Every file of the series' folder but the images, by name: what a save
  // there wrote (a set, its staging, anything beside it).
  std::map<std::string, std::string> Series_Folder() {
    std::map<std::string, std::string> files;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.dir() + "series", error))
      if (entry.path().extension() != ".dcm")
        files[entry.path().filename().string()] = x11_session::Read_Text(entry.path().string());
    return files;
  }

  // The labels saved in `folder` are the device's: the threshold's bit set
  // where the grey level reaches it, on exactly the bones. Answers them.
  std::string Saved_Bone_Labels(const std::string& folder = {}) {
    const phantom::Size size;
    const std::size_t voxels = std::size_t(size.nx) * size.ny * size.nz;
    const std::string tags = Saved_Voxels(".tag", folder), grey = Saved_Voxels(".gli", folder);
    EXPECT_EQ(tags.size(), voxels) << Log();
    EXPECT_EQ(grey.size(), voxels * sizeof(float));
    if (tags.size() != voxels || grey.size() != voxels * sizeof(float)) return {};
    std::size_t labelled = 0;
    for (std::size_t i = 0; i < voxels; ++i) {
      float g = 0.0f;
      std::memcpy(&g, grey.data() + i * sizeof g, sizeof g);
      const bool set = (std::uint8_t(tags[i]) & 0x01) != 0;
      EXPECT_EQ(set, g >= float(phantom::Bone_Threshold_Stored)) << i;
      if (set != (g >= float(phantom::Bone_Threshold_Stored))) return {};
      labelled += set ? 1 : 0;
    }
    EXPECT_EQ(std::int64_t(labelled), phantom::Bone_Voxels(size));
    return tags;
  }
};

TEST_F(Fatal_Error_X11, TheVolumeBuildsFailureShowsItsBoxAndTheProgramEndsWithTheFatalCode) {
  // Less than the series' 3 MiB of grey levels: the build's first
  // allocation fails, and the GPU holds no volume to save, which the user
  // is told.
  Start_With_Memory("fatal_error_volume_build", 2, "window: split 395 372\n");
  if (IsSkipped() || HasFatalFailure()) return;
  ASSERT_NO_FATAL_FAILURE(Answer_And_End(true));
  EXPECT_TRUE(Logged(Told_Not_Saved)) << Log();
  EXPECT_TRUE(Logged("Sorry, but I can not recover from this: \"out of memory\" In cudaMalloc[")) << Log();
}

TEST_F(Fatal_Error_X11, TheSurfaceBuildsFailureSavesTheLabelsAndTheNextStartGivesThemBack) {
  Start_With_Memory("fatal_error_surface_build", Surface_Fails_Mb, Surface_Layout());
  if (IsSkipped() || HasFatalFailure()) return;
  ASSERT_NO_FATAL_FAILURE(Answer_And_End(false));
  const std::string tags = Saved_Bone_Labels();
  ASSERT_FALSE(tags.empty());

  // The next start, with all its memory: the set is offered and read back.
  env_.clear();
  ASSERT_NO_FATAL_FAILURE(Reload_Saved_Set("3_load_question"));
  ASSERT_NO_FATAL_FAILURE(Save_Set());
  EXPECT_TRUE(Saved_Voxels(".tag") == tags) << "the labels read back are not those saved\n" << Log();
  EXPECT_TRUE(session_.Running()) << Log();
}

// The series on a share the program cannot write: the labels go to the
// user folder, and a box says why and where before the program ends.
TEST_F(Fatal_Error_X11, TheSurfaceBuildsFailureOnAReadOnlySeriesIsSavedInTheUserFolderAndSaidSo) {
  ASSERT_NO_FATAL_FAILURE(Demo_Setup("fatal_error_read_only_series", Surface_Layout()));
  if (IsSkipped()) return;
  testkit::Unwritable_Folder read_only(dir_.dir() + "series");
  if (!read_only.ok()) GTEST_SKIP() << read_only.why();
  env_ = {"VORLAN_DEVICE_MEMORY_MB=" + std::to_string(Surface_Fails_Mb)};
  ASSERT_NO_FATAL_FAILURE(Start_Program());
  ASSERT_TRUE(x11_session::Wait_Series_Read(Log_Path(), phantom::Size{}.nz)) << Log();
  ASSERT_NO_FATAL_FAILURE(Answer_And_End(true));
  EXPECT_TRUE(Logged(Told_Elsewhere)) << Log();
  EXPECT_TRUE(Saved_Voxels(".tag").empty()) << "a set was written beside the series";
  const std::string user_saves = dir_.dir() + "home/Kestrovane/crash_save/";
  EXPECT_TRUE(Logged(user_saves)) << "the box does not say where\n" << Log();
  EXPECT_FALSE(Saved_Bone_Labels(user_saves).empty());
}

// The user's set beside the series, its labels a lower level than the
// images' start-up threshold (typed, then saved with all the memory), and
// the next start with memory for the volume but not for its surface:
// SIGTERM while "Load saved files?" is open. The closed question is nobody's
// answer; the build reads the frames, its surface fails, and the crash
// save, which nobody let replace the set, leaves it byte for byte and puts
// the labels in the user folder, which the log names. It used to write the
// fresh threshold over the user's set.
TEST_F(Fatal_Error_X11, ASigtermWhileTheSavedSetIsOfferedKeepsTheSetAndSavesInTheUserFolder) {
  Start_Demo("fatal_error_sigterm_saved_set", Surface_Layout());
  if (IsSkipped() || HasFatalFailure()) return;
  Line("Threshold: value " + std::to_string(phantom::Bone_Threshold_Stored - 355));
  ASSERT_NO_FATAL_FAILURE(Save_Set());
  const std::map<std::string, std::string> set = Series_Folder();
  const phantom::Size size;
  const std::string tags = Saved_Voxels(".tag");
  ASSERT_EQ(tags.size(), std::size_t(size.nx) * size.ny * size.nz) << Log();
  ASSERT_NE(std::count_if(tags.begin(), tags.end(), [](char t) { return (std::uint8_t(t) & 0x01) != 0; }),
            phantom::Bone_Voxels(size))
      << "the set's labels are the images' threshold";

  env_ = {"VORLAN_DEVICE_MEMORY_MB=" + std::to_string(Surface_Fails_Mb)};
  const Window question = Restart_To_Saved_Set_Question("1_load_question");
  ASSERT_NE(question, Window{0});
  ASSERT_TRUE(session_.Signal(SIGTERM));
  ASSERT_NO_FATAL_FAILURE(Ends_Unattended_After_The_Failure());
  EXPECT_TRUE(Series_Folder() == set) << "the series folder changed\n" << Log();
  const std::string user_saves = dir_.dir() + "home/Kestrovane/crash_save/";
  EXPECT_TRUE(Logged(user_saves)) << "the log does not say where\n" << Log();
  EXPECT_TRUE(Logged("nobody could be asked whether to replace the saved set")) << Log();
  EXPECT_FALSE(Saved_Bone_Labels(user_saves).empty());
}

// SIGTERM while the volume builds, and the build then fails: the program
// ends with the fatal code, within a bound, with nobody asked anything; the
// labels are saved unasked. The threshold is held by a plug-in of the
// test's own until the program has begun to end, so the failure comes
// from inside the shutdown every time.
TEST_F(Fatal_Error_X11, ASigtermDuringABuildThatThenFailsEndsTheProgramWithNobodyAsked) {
  ASSERT_NO_FATAL_FAILURE(Demo_Setup("fatal_error_sigterm", Surface_Layout()));
  if (IsSkipped()) return;
  const std::string tree = x11_session::Install_Tree_With(dir_.dir() + "held/", "threshold_held_until_told.so");
  const std::string go = dir_.dir() + "go";
  env_ = {"VORLAN_DEVICE_MEMORY_MB=" + std::to_string(Surface_Fails_Mb), "VORLAN_HOME=" + tree,
          "VORLAN_TEST_GO_FILE=" + go};
  ASSERT_NO_FATAL_FAILURE(Start_Program());
  ASSERT_TRUE(x11_session::Wait_For([&] { return Logged("Threshold held: waiting to be told to go on"); }, 300))
      << Log();
  ASSERT_TRUE(session_.Signal(SIGTERM));
  ASSERT_TRUE(x11_session::Wait_For([&] { return Logged("SIGTERM received: quitting"); }, 60)) << Log();
  std::ofstream(go) << "go\n";
  ASSERT_NO_FATAL_FAILURE(Ends_Unattended_After_The_Failure());
  EXPECT_TRUE(Logged("Threshold held: going on")) << Log();
  EXPECT_FALSE(Saved_Bone_Labels().empty());
}

}  // namespace
