// Files about to be opened, announced so the read module can decode them
// ahead on its worker pool.
//
// Whoever runs one "read: image" line per file of a known list (the open
// dialog, a dropped folder, a test or a benchmark) may hold a
// Read_Ahead_Scope over those lines. While it lives the read module decodes
// the files on other threads, in list order; each line still runs on the GUI
// thread in its turn, takes its file's records when they are ready (or reads
// the file itself when no worker has started on it) and says what the read
// said, as if it had read the file then. Records, messages, tree order and
// pixels are those of the lines run alone. Without the read module (its hooks
// not installed) a scope does nothing and the lines read as always.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct Read_Ahead_Hooks {
  // Starts decoding `count` paths; answers the batch, or NULL when nothing
  // is decoded ahead (a batch already running, rules sharing state).
  void* (*start)(const char* const* paths, std::size_t count);
  // Ends a batch `start` answered: waits for its workers and frees what no
  // line took.
  void (*stop)(void* batch);
};

// [gui thread] The read module installs its hooks at Init and removes them
// (NULL) at Exit.
void Read_Ahead_Install(const Read_Ahead_Hooks* hooks);

// [gui thread] The paths the lines of this scope will read, in that order.
class Read_Ahead_Scope {
 public:
  explicit Read_Ahead_Scope(const std::vector<std::string>& paths);
  ~Read_Ahead_Scope();
  Read_Ahead_Scope(const Read_Ahead_Scope&) = delete;
  Read_Ahead_Scope& operator=(const Read_Ahead_Scope&) = delete;

  // Whether files are decoded ahead in this scope.
  [[nodiscard]] bool Active() const { return batch_ != nullptr; }

 private:
  const Read_Ahead_Hooks* hooks_ = nullptr;
  void* batch_ = nullptr;
};
