// Files kept beside a test's source (helper scripts, small fixtures).
#pragma once

#include <string>

namespace testkit {

// The path of `name` in the folder of `source_file` (pass __FILE__). A
// compiler cache may hand the compiler source paths relative to the build
// folder, so __FILE__ alone cannot be trusted from the folder a test runs in.
std::string Source_Sibling(const char* source_file, const std::string& name);

}  // namespace testkit
