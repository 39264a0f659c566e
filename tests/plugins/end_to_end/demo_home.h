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
#include "tests/plugins/end_to_end/x11_session.h"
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

// True once the start-up script has reported its "...Done" after the series'
// last slice in the program's log: the series is read whole.
inline bool Wait_Series_Read(const std::string& log_path, int nz, double seconds = 120) {
  return Wait_For(
      [&] {
        const std::string text = Read_Text(log_path);
        const std::size_t last = text.find(phantom::Slice_Name(nz - 1));
        return last != std::string::npos && text.find("...Done", last) != std::string::npos;
      },
      seconds);
}

// The end of the program's log, for a failed check's message.
inline std::string Log_Tail(const std::string& log_path) {
  const std::string text = Read_Text(log_path);
  return "program output:\n" + text.substr(text.size() > 4000 ? text.size() - 4000 : 0);
}

// The program's log kept beside the screenshots.
inline void Keep_Log(const std::string& log_path, const std::string& artefacts) {
  std::error_code ignored;
  std::filesystem::copy_file(log_path, artefacts + "program.log",
                             std::filesystem::copy_options::overwrite_existing, ignored);
}

}  // namespace x11_session
