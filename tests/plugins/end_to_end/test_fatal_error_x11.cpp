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
// and "Go ahead" gives the labels back voxel for voxel. Screenshots are
// kept in the build folder (test-artefacts/fatal_error_<case>/).
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/plugins/end_to_end/demo_test.h"
#include "tests/plugins/end_to_end/x11_session.h"
#include "tools/phantom/phantom.h"

namespace {

using x11_session::Picture;

// The exit code after a device failure (Cuda_Fatal_Exit_Code in
// gpu/access/cuda_fatal.h).
constexpr int Fatal_Exit_Code = 3;

// The volume files begin with a header of this many bytes.
constexpr std::size_t Volume_Header = 1024;

class Fatal_Error_X11 : public x11_session::Demo_Test {
 protected:
  // Starts the demo series with `mb` MiB of device memory and the
  // configuration lines `layout`.
  void Start_With_Memory(const char* folder, int mb, const std::string& layout) {
    env_ = {"VORLAN_DEVICE_MEMORY_MB=" + std::to_string(mb)};
    Start_Demo(folder, layout);
  }

  // The pop-up titled `title` once it is on the screen, kept as `shot`.png.
  Window Popup(const char* title, const char* shot) {
    const Window box = session_.Find(title, 120);
    EXPECT_NE(box, Window{0}) << title << "\n" << Log();
    if (box == 0 || !x11_session::Wait_For([&] { return session_.Viewable(box); }, 30)) return 0;
    (void)Shown(box, shot, [](const Picture& p) { return p.width > 0; });
    return box;
  }

  // The error box answered with "OK", the question with "Try to save", and
  // the end of the program with the fatal exit code.
  void Answer_And_End() {
    const Window error = Popup("ERROR!", "1_error_box");
    ASSERT_NE(error, Window{0});
    ASSERT_NO_FATAL_FAILURE(Press_Choice(error, 0, 1));
    const Window question = Popup("WARNING!", "2_save_question");
    ASSERT_NE(question, Window{0});
    ASSERT_NO_FATAL_FAILURE(Press_Choice(question, 0, 2));
    const int status = session_.Wait_Exit(120);
    ASSERT_NE(status, -1) << "the program did not end\n" << Log();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == Fatal_Exit_Code) << status << "\n" << Log();
  }

  // The voxels of the saved set's volume of extension `ext`.
  std::string Saved_Voxels(const char* ext) {
    for (const auto& entry : std::filesystem::directory_iterator(dir_.dir() + "series"))
      if (entry.path().extension() == ext) {
        const std::string bytes = x11_session::Read_Text(entry.path().string());
        return bytes.size() > Volume_Header ? bytes.substr(Volume_Header) : std::string();
      }
    return {};
  }
};

TEST_F(Fatal_Error_X11, TheVolumeBuildsFailureShowsItsBoxAndTheProgramEndsWithTheFatalCode) {
  // Less than the series' 3 MiB of grey levels: the build's first
  // allocation fails.
  Start_With_Memory("fatal_error_volume_build", 2, "window: split 395 372\n");
  if (IsSkipped() || HasFatalFailure()) return;
  ASSERT_NO_FATAL_FAILURE(Answer_And_End());
}

TEST_F(Fatal_Error_X11, TheSurfaceBuildsFailureSavesTheLabelsAndTheNextStartGivesThemBack) {
  // The whole series on the device (the voxel budget raised for the small
  // memory), its labels those of the bone threshold; the surface's records
  // (24 bytes a voxel) no longer fit.
  Start_With_Memory("fatal_error_surface_build", 48,
                    "window: split 395 372\nreslice: voxel 100000000\nFilter: value 0\nThreshold: value " +
                        std::to_string(phantom::Bone_Threshold_Stored) + "\n");
  if (IsSkipped() || HasFatalFailure()) return;
  ASSERT_NO_FATAL_FAILURE(Answer_And_End());

  // What the emergency save wrote: the device's labels, the threshold's bit
  // set where the grey level reaches it, on exactly the bones.
  const phantom::Size size;
  const std::size_t voxels = std::size_t(size.nx) * size.ny * size.nz;
  const std::string tags = Saved_Voxels(".tag"), grey = Saved_Voxels(".gli");
  ASSERT_EQ(tags.size(), voxels) << Log();
  ASSERT_EQ(grey.size(), voxels * sizeof(float));
  std::size_t labelled = 0;
  for (std::size_t i = 0; i < voxels; ++i) {
    float g = 0.0f;
    std::memcpy(&g, grey.data() + i * sizeof g, sizeof g);
    const bool set = (std::uint8_t(tags[i]) & 0x01) != 0;
    ASSERT_EQ(set, g >= float(phantom::Bone_Threshold_Stored)) << i;
    labelled += set ? 1 : 0;
  }
  EXPECT_EQ(std::int64_t(labelled), phantom::Bone_Voxels(size));

  // The next start, with all its memory: the set is offered and read back.
  env_.clear();
  ASSERT_NO_FATAL_FAILURE(Reload_Saved_Set("3_load_question"));
  ASSERT_NO_FATAL_FAILURE(Save_Set());
  EXPECT_TRUE(Saved_Voxels(".tag") == tags) << "the labels read back are not those saved\n" << Log();
  EXPECT_TRUE(session_.Running()) << Log();
}

}  // namespace
