// Sample files that Debian packages install (pydicom's DICOM test files,
// nibabel's, scikit-image's and glymur's data). They are used where the
// package put them and never copied into the repository.
#pragma once

#include <string>

#include <gtest/gtest.h>

namespace testkit {

enum class Sample_Status { Found, Package_Absent, File_Absent };

struct Sample {
  Sample_Status status;
  std::string path;     // set when found
  std::string message;  // why not, otherwise
};

// Looks `name` (a file name or a tail of its path such as
// "test_files/CT_small.dcm") up in the file list of the Debian `package`.
Sample Find_Sample(const std::string& package, const std::string& name);

}  // namespace testkit

// Declares `var` as the sample's path. Skips the test when the package is not
// installed; fails it when the package is there but the file is not.
#define VORLAN_SAMPLE(var, package, name)                                   \
  std::string var;                                                          \
  do {                                                                      \
    ::testkit::Sample found_ = ::testkit::Find_Sample(package, name);       \
    if (found_.status == ::testkit::Sample_Status::Package_Absent)          \
      GTEST_SKIP() << found_.message;                                       \
    ASSERT_EQ(found_.status, ::testkit::Sample_Status::Found) << found_.message; \
    var = found_.path;                                                      \
  } while (0)
