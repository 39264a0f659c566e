// The folder scan: one worker thread walks the chosen folder and its
// sub-folders, keeps the files that fit the browser's kind, reads their
// headers through the conversion core, sorts them into the trees and says
// when it is done. A new folder asked for while a scan runs aborts it.
//
// Threads: Read, Stop and the destructor run on the user-interface thread;
// the scan body on its own std::jthread, which the scanner always joins
// (never detaches) before anything the thread uses goes away. The hooks of
// Browse_Scan_Setup are called on the scan thread and must not wait for the
// user-interface thread (post a message instead): that thread may be
// joining the scan.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "panels/browser/browse_records.h"
#include "panels/browser/browse_work_test.h"
#include "platform/os/os_handle.h"

class Browse_Icons;

// Longest folder text the browser reads.
inline constexpr std::size_t BROWSE_FOLDER_MAX = 4095;

struct Browse_Scan_Setup {
  uint32_t flags = 0;
  const Browse_Tables* tables = nullptr;
  Browse_Store* store = nullptr;
  Browse_Icons* icons = nullptr;  // may be NULL (the script kind has none)
  Win_Handle owner = nullptr;
  // [gui thread] Opens the scan's progress window; NULL hook or answer: none.
  std::function<void*(const char* title, const char* folder)> open_progress;
  // [either thread, post only] A text for the list area (two lines).
  std::function<void(const std::string&)> message;
  // [gui thread] The records were freed: the windows show nothing now.
  std::function<void()> cleared;
  // [scan thread, post only] The scan ended with this many files (0 after
  // an abort or when nothing was found); the trees are published before.
  std::function<void(int)> finished;
};

class Browse_Scanner {
 public:
  explicit Browse_Scanner(Browse_Scan_Setup setup);
  ~Browse_Scanner();
  Browse_Scanner(const Browse_Scanner&) = delete;
  Browse_Scanner& operator=(const Browse_Scanner&) = delete;

  // [gui thread] Browse_File_Read: 1 when a scan of `folder` was started; 0
  // for NULL (the folder last read is forgotten), for the folder last read,
  // while a scan runs (it is asked to abort), or when the thread cannot start.
  int Read(const char* folder);
  // [gui thread] Aborts a running scan and waits for its thread.
  void Stop();
  // [gui thread] Waits until the running scan has ended by itself.
  void Wait();
  [[nodiscard]] bool Running() const { return running_.load(); }
  [[nodiscard]] std::string Last_Folder() const;

 private:
  void Body(std::stop_token stop, std::string folder, void* progress);
  [[nodiscard]] bool Aborted(const std::stop_token& stop, void* progress) const;

  Browse_Scan_Setup setup_;
  mutable std::mutex mutex_;  // last folder
  std::string last_folder_;
  std::atomic<bool> running_{false};
  std::atomic<bool> busy_{false};
  std::atomic<void*> progress_{nullptr};
  std::jthread thread_;
};

// The file filter of the scan: 1 when the entry named `path` is a candidate.
[[nodiscard]] bool Browse_File_Candidate(const char* path, bool script);

// [any thread] The image of `header` of `file` with its pixels, and its
// labels when the label file (input name + ".tag") describes the same image:
// a new record the caller frees with Kest_Image_Header_Free, or NULL when
// the pixels cannot be read. Reads a copy, so threads never share a record.
[[nodiscard]] Kest_Image* Browse_Header_Image(Win_Handle owner, const Browse_File& file, const Browse_Header& header);
