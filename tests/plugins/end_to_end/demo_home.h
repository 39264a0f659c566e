// The demo series and a user folder of its own for a by-hand test of the
// real program: the series written by the phantom tool into `dir`/series,
// and `dir`/home/Kestrovane/vorlan_ini.scp running `layout` (script lines,
// may be empty) and then reading the series at start-up. `size` is the
// series' matrix (the demo's own unless told).
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/dicomlib/dictionary.h"
#include "tools/phantom/phantom.h"

namespace x11_session {

// The environment setting that points the program at the user folder
// ("XDG_CONFIG_HOME=..."), or "" when the series could not be written.
inline std::string Demo_Home(const std::string& dir, const std::string& layout,
                             const phantom::Size& size = phantom::Size{}) {
  if (DICOM_Module_Setup(nullptr, DICOMLIB_TABLES_BUILD_DIR) == nullptr) return "";
  const std::string series = dir + "series";
  if (phantom::Write_Series(nullptr, series, size) != 1) return "";
  const std::string user = dir + "home/Kestrovane";
  std::filesystem::create_directories(user);
  ::chmod(user.c_str(), 0700);
  std::ofstream(user + "/vorlan_ini.scp") << layout << "read: startup \"" << series << "/demo.scp\"\n";
  return "XDG_CONFIG_HOME=" + dir + "home";
}

}  // namespace x11_session
