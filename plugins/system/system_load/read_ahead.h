// The read module's side of the read-ahead (core/services/read_ahead.h):
// what a worker decodes and the hand-over of a file's records to the GUI
// thread's "read: image" line.
#pragma once

#include <sys/stat.h>

#include <optional>
#include <string>
#include <vector>

#include "core/services/progress_strip.h"
#include "support/utilcore/message_capture.h"

struct Kest_Image;

// A file decoded ahead: its records and what the decode said, in order.
struct Read_Decoded {
  Kest_Image** list = nullptr;
  std::vector<Message_Capture::Message> said;
  int steps = 0;
  Progress_Capture::Steps progress;  // the strip's steps of the decode, kept
};

namespace read_ahead {

// [gui thread] Installs the decode hooks (Init) / ends any batch and removes
// them (Exit).
void Install();
void Uninstall();

// [gui thread] The records of `path` when the running batch decoded it and
// the file is still the one decoded (waits for its worker when one is on
// it); nothing when the caller must read the file itself: no batch, a path
// not in it, a file no worker started (then it is the caller's), a decode
// that would have asked the user, or a file changed since. `seen`: the
// file's status as the line just read it.
std::optional<Read_Decoded> Take(const std::string& path, const struct stat& seen);

}  // namespace read_ahead
