/*
 * Finds an installed file through dpkg's own file list of the package, so a missing package and a
 * missing file can be told apart.
 */
#include "tests/testkit/samples.h"

#include <fstream>

namespace testkit {

Sample Find_Sample(const std::string& package, const std::string& name) {
  std::ifstream list("/var/lib/dpkg/info/" + package + ".list");
  if (!list) {
    std::ifstream multiarch("/var/lib/dpkg/info/" + package + ":amd64.list");
    if (!multiarch) {
      return {Sample_Status::Package_Absent, "",
              "Debian package " + package + " is not installed (scripts/install-deps installs it)"};
    }
    list.swap(multiarch);
  }
  // The slash makes the match start at a whole path component: small.dcm does not match
  // CT_small.dcm.
  const std::string tail = "/" + name;
  std::string line;
  while (std::getline(list, line)) {
    if (line.size() >= tail.size() && line.compare(line.size() - tail.size(), tail.size(), tail) == 0) {
      // A listed file that cannot be opened is passed over.
      if (std::ifstream(line)) return {Sample_Status::Found, line, ""};
    }
  }
  return {Sample_Status::File_Absent, "", "package " + package + " has no readable file " + name};
}

}  // namespace testkit
