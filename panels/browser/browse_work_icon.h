// Thumbnails of the browser's files: one worker thread serves a queue of
// requests (newest first) from the tree drawing and, in the DICOM browser,
// from the scan, reading each file's first image and sampling it down.
//
// Locks: lock 1 guards the queue; lock 2 is held while a thumbnail is made,
// so a flush (before records are freed, or when the size changes) waits for
// the thumbnail in progress. Order: lock 1 before lock 2. The worker is a
// std::jthread joined by Stop and by the destructor, never detached; the
// locks live as long as the object, so they outlast the worker.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "panels/browser/browse_records.h"
#include "platform/os/os_handle.h"

// Thumbnail side: 64 at start, kept within 16..128, one value for the library.
inline constexpr int BROWSE_ICON_START = 64;
inline constexpr int BROWSE_ICON_MIN = 16;
inline constexpr int BROWSE_ICON_MAX = 128;
// Room left for the stack outlines of files of several frames.
inline constexpr int BROWSE_ICON_STACK = 9;

// [any thread] The side after one "+" (bigger) or "-" step from `side`.
[[nodiscard]] int Browse_Icon_Step(int side, bool bigger);
// [any thread] The library's current side, and setting it.
[[nodiscard]] int Browse_Icon_Size();
void Browse_Icon_Size_Set(int side);

// The label colours (index 1..255; 0 is no label), red, green, blue.
using Browse_Label_Colours = std::array<std::array<uint8_t, 3>, 256>;
[[nodiscard]] Browse_Label_Colours Browse_Label_Colours_Make();

// [any thread] The thumbnail of `image` (with pixels, and labels if any)
// for the header record that describes it, `side` pixels square. Grey
// images use the header's window when it has one (width 1 or more; values
// rescaled as value × slope + intercept), else the image's measured range.
[[nodiscard]] std::shared_ptr<Browse_Thumbnail> Browse_Thumbnail_Make(const Kest_Image* image,
                                                                     const Browse_Header& header, int side,
                                                                     const Browse_Label_Colours& colours);

// States of the worker.
enum : uint8_t { BROWSE_ICON_RUNNING = 0, BROWSE_ICON_FLUSHING = 1, BROWSE_ICON_STOPPING = 2, BROWSE_ICON_ENDED = 255 };

class Browse_Icons {
 public:
  explicit Browse_Icons(Win_Handle owner = nullptr);
  ~Browse_Icons();
  Browse_Icons(const Browse_Icons&) = delete;
  Browse_Icons& operator=(const Browse_Icons&) = delete;

  // [gui thread] Starts the worker. 1, or 0 when it cannot start (reported).
  int Start();
  // [gui thread] Frees every request and waits for the worker to end.
  void Stop();
  // [any thread] Queues a thumbnail of `file` (painted into `item` when it
  // is given). 1 when queued (or queued already); 0 when the file has one
  // already, no image, or was tried without one.
  int Request(Browse_File* file, Browse_Tree* item);
  // [any thread] Drops every request, after the thumbnail in progress.
  void Flush();
  // [gui thread] One "+" or "-" step: flushes and frees the thumbnails of
  // `store`'s files when the side changes. 1 when it changed.
  int Change_Size(bool bigger, Browse_Store* store);

  [[nodiscard]] uint8_t State() const { return state_.load(); }
  // [icon thread, lock 2 held] A thumbnail was made for a request that
  // names a tree item: post a repaint, never wait for another thread.
  std::function<void(Browse_Tree* item, Browse_File* file)> made;

 private:
  struct Item {
    Browse_Tree* item;
    Browse_File* file;
  };
  void Loop();
  void Make(Browse_File* file);

  Win_Handle owner_;
  std::mutex queue_lock_;  // lock 1
  std::mutex make_lock_;   // lock 2
  std::condition_variable wake_;
  std::deque<Item> queue_;
  std::atomic<uint8_t> state_{BROWSE_ICON_ENDED};
  Browse_Label_Colours colours_{};
  std::thread worker_;
};
