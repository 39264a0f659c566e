// The test side of the simulated OpenXR runtime: the environment that points
// the OpenXR loader at it (with the core validation layer on), its script,
// its log, the eye images it captured, and the validation layer's findings.
#pragma once

#include <gtest/gtest.h>
#include <openxr/openxr.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/headset/headset.h"
#include "tests/testkit/temp_dir.h"

namespace xrsim_test {

// The runtime's manifest in the build (VORLAN_XRSIM_DIR is set by CMake).
inline std::string Manifest() { return std::string(VORLAN_XRSIM_DIR) + "/vorlan_xrsim.json"; }

// An eye image as the runtime captured it: RGB, top row first.
struct Picture {
  int w = 0, h = 0;
  std::vector<unsigned char> rgb;

  // Rows from the top that are wholly `colour` (0xRRGGBB), when every row
  // below them is black; -1 otherwise (a picture upside down gives -1).
  int Band_Rows(unsigned colour) const {
    int rows = 0;
    for (int y = 0; y < h; ++y) {
      int hit = 0, black = 0;
      for (int x = 0; x < w; ++x) {
        const unsigned char* p = &rgb[(static_cast<std::size_t>(y) * w + x) * 3];
        const unsigned c = (unsigned{p[0]} << 16) | (unsigned{p[1]} << 8) | p[2];
        hit += c == colour;
        black += c == 0;
      }
      if (hit == w && rows == y) ++rows;
      else if (black != w) return -1;
    }
    return rows;
  }
};

inline std::string Read_All(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The script lines that make the runtime hold `in`.
inline std::string Input_Lines(const Headset_Input& in) {
  std::ostringstream s;
  s << "buttons 0x" << std::hex << in.buttons << std::dec << "\n";
  const char* hand[2] = {"left", "right"};
  for (int h = 0; h < 2; ++h) {
    s << "index " << hand[h] << " " << in.index_trigger[h] << "\n";
    s << "grip " << hand[h] << " " << in.hand_trigger[h] << "\n";
    s << "stick " << hand[h] << " " << in.thumbstick[h].x << " " << in.thumbstick[h].y << "\n";
  }
  s << "connected " << in.controller_type << "\n";
  return s.str();
}

class Harness {
 public:
  // Points the loader and the runtime at files in `dir`.
  void Environment(const testkit::Temp_Dir& dir) {
    dir_ = dir.path();
    std::filesystem::create_directories(dir_ / "shots");
    setenv("XR_RUNTIME_JSON", Manifest().c_str(), 1);
    setenv("XR_ENABLE_API_LAYERS", "XR_APILAYER_LUNARG_core_validation", 1);
    setenv("XR_CORE_VALIDATION_EXPORT_TYPE", "text", 1);
    setenv("XR_CORE_VALIDATION_FILE_NAME", (dir_ / "validation.txt").c_str(), 1);
    setenv("VORLAN_XRSIM_LOG", (dir_ / "runtime.log").c_str(), 1);
    setenv("VORLAN_XRSIM_SCRIPT", (dir_ / "scene.txt").c_str(), 1);
    setenv("VORLAN_XRSIM_CAPTURE", (dir_ / "shots").c_str(), 1);
    Script("");
  }

  void Script(const std::string& text) {
    std::ofstream out(dir_ / "scene.txt", std::ios::binary | std::ios::trunc);
    out << text;
  }

  std::string Log() const { return Read_All(dir_ / "runtime.log"); }

  // The runtime's refusals and the commands it answered with a stub.
  std::string Refusals() const {
    std::istringstream lines(Log());
    std::string out;
    for (std::string line; std::getline(lines, line);)
      if (line.rfind("refused ", 0) == 0 || line.rfind("unsupported ", 0) == 0) out += line + "\n";
    return out;
  }

  // What the validation layer wrote ("" when it found nothing).
  std::string Validation_Findings() const { return Read_All(dir_ / "validation.txt"); }
  void Forget_Findings() const { std::filesystem::remove(dir_ / "validation.txt"); }

  Picture Captured(int frame, int view) const {
    char name[64];
    std::snprintf(name, sizeof name, "frame_%06d_view_%d.ppm", frame, view);
    const std::string bytes = Read_All(dir_ / "shots" / name);
    Picture p;
    std::istringstream head(bytes);
    std::string magic;
    int max = 0;
    head >> magic >> p.w >> p.h >> max;
    if (magic != "P6" || max != 255 || p.w <= 0 || p.h <= 0) {
      ADD_FAILURE() << "no capture " << name;
      return Picture{};
    }
    const std::size_t data = static_cast<std::size_t>(head.tellg()) + 1;
    const std::size_t size = static_cast<std::size_t>(p.w) * p.h * 3;
    if (bytes.size() < data + size) {
      ADD_FAILURE() << "short capture " << name;
      return Picture{};
    }
    p.rgb.assign(bytes.begin() + static_cast<std::ptrdiff_t>(data),
                 bytes.begin() + static_cast<std::ptrdiff_t>(data + size));
    return p;
  }

  void Clear_Captures() const {
    for (const auto& e : std::filesystem::directory_iterator(dir_ / "shots")) std::filesystem::remove(e.path());
  }

  // A call the validation layer must object to: a system asked for with a
  // record of the wrong type.
  void Provoke_Finding() const {
    XrInstanceCreateInfo info{XR_TYPE_INSTANCE_CREATE_INFO, nullptr, 0, {}, 0, nullptr, 0, nullptr};
    std::snprintf(info.applicationInfo.applicationName, sizeof info.applicationInfo.applicationName, "probe");
    info.applicationInfo.apiVersion = XR_CURRENT_API_VERSION;
    XrInstance instance = XR_NULL_HANDLE;
    ASSERT_EQ(xrCreateInstance(&info, &instance), XR_SUCCESS);
    XrSystemGetInfo wrong{XR_TYPE_SESSION_CREATE_INFO, nullptr, XR_FORM_FACTOR_HEAD_MOUNTED_DISPLAY};
    XrSystemId system = XR_NULL_SYSTEM_ID;
    EXPECT_NE(xrGetSystem(instance, &wrong, &system), XR_SUCCESS);
    EXPECT_EQ(xrDestroyInstance(instance), XR_SUCCESS);
  }

  const std::filesystem::path& Dir() const { return dir_; }

 private:
  std::filesystem::path dir_;
};

}  // namespace xrsim_test
