// Files about to be opened, announced so the read module can decode them
// ahead on a oneTBB pool.
//
// Whoever runs one "read: image" line per file of a known list (the open
// dialog, a test or a benchmark) may hold a Read_Ahead_Scope over those
// lines. While it lives, workers decode the files through the read module's
// hook, in list order; each line still runs on the GUI thread in its turn,
// takes its file's result when it is ready (or reads the file itself when no
// worker has started on it) and says what the decode said, as if it had read
// the file then. Records, messages, tree order and pixels are those of the
// lines run alone. Without the read module's hooks a scope does nothing.
//
// The pool lives here, in a library that stays loaded: the read module's
// code runs on the workers only inside `decode`, so once the batch has ended
// the module can be unloaded.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <string>
#include <vector>

struct Read_Ahead_Hooks {
  // [worker, or the GUI thread waiting in Read_Ahead_Take] Decodes the file
  // at `path`: an owned result (never NULL).
  void* (*decode)(const char* path);
  // [any thread] Frees a result nobody took.
  void (*discard)(void* result);
};

// [gui thread] The read module installs its hooks at Init and removes them
// (NULL) at Exit; removing them ends the running batch first.
void Read_Ahead_Install(const Read_Ahead_Hooks* hooks);

// [gui thread] The result decoded for `path` in the running batch, the
// caller's from then on (while a worker is still on it, decodes the next
// files nobody started, then waits for it); NULL when the caller
// must read the file itself: no batch, a path not in it, a file no worker
// started (then it is the caller's), or a file changed since its decode.
// `seen` is the file's status as the caller has just read it (the line
// looks at the file before it reads): the hand-over then asks the system no
// second time; NULL: asked here.
void* Read_Ahead_Take(const std::string& path, const struct stat* seen = nullptr);

// [gui thread] The paths the lines of this scope will read, in that order.
// No batch starts inside another, nor while conversion rules carry values
// from one header to the next.
class Read_Ahead_Scope {
 public:
  explicit Read_Ahead_Scope(const std::vector<std::string>& paths);
  ~Read_Ahead_Scope();
  Read_Ahead_Scope(const Read_Ahead_Scope&) = delete;
  Read_Ahead_Scope& operator=(const Read_Ahead_Scope&) = delete;

  // Whether files are decoded ahead in this scope.
  [[nodiscard]] bool Active() const { return batch_ != nullptr; }

 private:
  void* batch_ = nullptr;
};
