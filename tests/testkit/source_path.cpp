#include "tests/testkit/source_path.h"

namespace testkit {

std::string Source_Sibling(const char* source_file, const std::string& name) {
  std::string file = source_file;
  if (file.empty() || file.front() != '/') {
    // A relative __FILE__ still names the file below the checkout's tests/.
    const std::size_t tests = file.rfind("tests/");
    if (tests != std::string::npos) file = std::string(VORLAN_SOURCE_DIR) + "/" + file.substr(tests);
  }
  return file.substr(0, file.find_last_of('/') + 1) + name;
}

}  // namespace testkit
