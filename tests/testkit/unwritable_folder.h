// A folder nobody can write in while the object lives, as on a read-only
// share or disc: its write bits taken away and, where that does not stop
// the caller (root), the file system's immutable flag set on it. ok() is
// false when neither stops a write there (the test then skips: the file
// system takes no such flag, or the caller may not set it). Everything is
// put back when the object goes, before any Temp_Dir holding the folder.
#pragma once

#include <string>

namespace testkit {

class Unwritable_Folder {
 public:
  explicit Unwritable_Folder(std::string folder);
  ~Unwritable_Folder();
  Unwritable_Folder(const Unwritable_Folder&) = delete;
  Unwritable_Folder& operator=(const Unwritable_Folder&) = delete;

  bool ok() const { return ok_; }
  // Why not, when !ok().
  const std::string& why() const { return why_; }

 private:
  std::string folder_;
  unsigned mode_ = 0;
  bool moded_ = false;
  bool immutable_ = false;
  bool ok_ = false;
  std::string why_;
};

// [any thread] Whether a file can be made in `folder` now (one is made and
// removed again).
bool Folder_Takes_Files(const std::string& folder);

}  // namespace testkit
