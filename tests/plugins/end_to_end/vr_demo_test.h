// The headset modes' runs by hand: the real program on its own X server with
// the demo series and the simulated headset playing a scene script, the
// headset's frames written to the build's artefacts when asked; and what
// those runs look for on the screen.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "tests/plugins/end_to_end/demo_test.h"
#include "tests/plugins/end_to_end/x11_session.h"
#include "tests/testkit/temp_dir.h"
#include "tools/phantom/phantom.h"

namespace vr_demo {

// A scene whose head and hands rest in front of the user, every controller
// connected and the headset worn: what a run adds comes after it.
inline constexpr char Resting_Scene[] =
    "frame 0\nhead 0 0 0 0 0 0 1\n"
    "hand left -0.15 -0.35 -0.35 0 0 0 1 3\nhand right 0.15 -0.35 -0.35 0 0 0 1 3\n"
    "connected 3\nmounted 1\nvisible 1\n";

// The desktop mirror: cleared black (the window's own 3D view has a
// coloured background) with the yellow frame-rate text in the bottom-left
// corner.
inline bool Mirror_Shown(const x11_session::Picture& p) {
  if (p.width < 60 || p.height < 30 || (p.At(2, 2) & 0xFFFFFF) != 0) return false;
  int yellow = 0;
  for (int y = p.height - 20; y < p.height; ++y)
    for (int x = 0; x < 40; ++x) yellow += (p.At(x, y) & 0xFFFFFF) == 0xFFFF00 ? 1 : 0;
  return yellow > 0;
}

// The mode panel's title box is green (120, 170, 120), shaded.
inline bool Panel_Greenish(const x11_session::Picture& p) {
  int n = 0;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      const std::uint32_t c = p.At(x, y);
      const int r = int(c >> 16 & 0xFF), g = int(c >> 8 & 0xFF), b = int(c & 0xFF);
      n += g > r + 30 && g > b + 30 ? 1 : 0;
    }
  return n > 300;
}

// The highest frame number the simulator has written into `folder` (its
// captures are frame_<n>.png); -1 before the first. A file still being
// written aside under a longer name does not count.
inline long long Last_Capture(const std::string& folder) {
  long long last = -1;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
    const std::string name = e.path().filename().string();
    long long f = -1;
    int end = 0;
    if (std::sscanf(name.c_str(), "frame_%lld.png%n", &f, &end) == 1 && std::size_t(end) == name.size())
      last = std::max(last, f);
  }
  return last;
}

class Vr_Demo_Test : public x11_session::Demo_Test {
 protected:
  // Starts the demo `name` with the simulated headset playing `scene`;
  // with `capture` (a folder under the build's artefacts) the headset's
  // frames are written there, emptied first. `script` is the user's
  // configuration script; `size` the demo series' matrix.
  void Start_Vr_Demo(const char* name, const std::string& scene, const char* capture, const std::string& script,
                     const phantom::Size& size = phantom::Size{}) {
    if (capture != nullptr) {
      frames_ = std::string(VORLAN_TEST_ARTEFACTS) + capture;
      std::filesystem::remove_all(frames_);
      std::filesystem::create_directories(frames_);
      setenv("VORLAN_HEADSET_CAPTURE", frames_.c_str(), 1);
    }
    scene_ = scene_dir_.dir() + "scene.txt";
    std::ofstream(scene_) << scene;
    setenv("VORLAN_HEADSET", "sim", 1);
    setenv("VORLAN_HEADSET_SCRIPT", scene_.c_str(), 1);
    Start_Demo(name, script, size);
  }
  void TearDown() override {
    Demo_Test::TearDown();
    for (const char* name : {"VORLAN_HEADSET", "VORLAN_HEADSET_SCRIPT", "VORLAN_HEADSET_CAPTURE"}) unsetenv(name);
  }
  // The 3D window once `ready` holds for a grab (the mirror's frame-rate
  // counter never holds still), saved as `name`.png.
  template <class Ready>
  x11_session::Picture Seen(const char* name, Ready ready) {
    x11_session::Picture p;
    EXPECT_TRUE(x11_session::Wait_For(
        [&] {
          p = session_.Grab(inner_);
          return p.width > 0 && ready(p);
        },
        120))
        << name << "\n" << Log();
    EXPECT_TRUE(p.Save_Png(Artefacts() + name + ".png"));
    return p;
  }

  // The text the console prints after the tag for `echo: <tag> <vars>`,
  // its trailing blanks cut.
  std::string Echoed_Line(const std::string& tag, const std::string& vars) {
    const std::string marker = std::string("REPORT:  ") + tag + " ";
    const std::size_t from = Text().size();
    Line("echo: " + tag + " " + vars);
    std::string text;
    EXPECT_TRUE(x11_session::Wait_For(
        [&] {
          const std::string log = Text();
          const std::size_t at = log.find(marker, from);
          if (at == std::string::npos) return false;
          const std::size_t end = log.find('\n', at);
          if (end == std::string::npos) return false;
          text = log.substr(at + marker.size(), end - at - marker.size());
          return true;
        },
        60))
        << Log();
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
  }

  testkit::Temp_Dir scene_dir_;
  std::string scene_, frames_;
};

}  // namespace vr_demo
