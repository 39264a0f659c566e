// What writes of one file killed before their rename leave beside it, and
// files only named alike: planted around a file's final name, so that a
// test can show that the next write of that file removes the first and
// keeps the second.
#pragma once

#include <string>
#include <vector>

namespace testkit {

class Leftovers {
 public:
  // Plants both kinds around `final_path` (a file in an existing folder).
  explicit Leftovers(const std::string& final_path);

  // The killed writes' temporaries, a temporary of one of them among them
  // (a writer writing aside into another's temporary).
  const std::vector<std::string>& Left() const { return left_; }
  // Files a write of `final_path` must keep: a user's copy, tails of the
  // wrong length or with other characters, another file's temporary, and a
  // folder and a link named like temporaries.
  const std::vector<std::string>& Foreign() const { return foreign_; }

  // Adds a gtest failure for each leftover still there and each foreign
  // file gone.
  void Expect_Only_Foreign_Left() const;

 private:
  std::vector<std::string> left_;
  std::vector<std::string> foreign_;
};

}  // namespace testkit
