// The browser's records: what a folder scan keeps of each file, the sort
// tables the settings define, and the trees the files are sorted into.
//
// Ownership: a Browse_Store owns the file records and the trees built from
// them; tree items point into the records and are always dropped first.
// Threads: the scan thread appends records and publishes trees under the
// store's lock; the user-interface thread reads them under the same lock
// (Browse_Store::Reader). Records are never freed while the icon thread may
// be making a thumbnail of one: whoever frees them flushes the icon queue
// first (browse_work_icon.h).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

#include "imgconv/core/kest_image.h"

// Bits of the browser's flag word.
enum : uint32_t {
  BROWSE_SCRIPT = 0x02,
  BROWSE_ICONS = 0x04,
  BROWSE_TAG_NUMBERS = 0x08,
  BROWSE_ICONS_AT_SCAN = 0x10,
  BROWSE_DICOM = 0x20,
  BROWSE_ANONYMOUS = 0x40,
};

// The flag word of each browser kind (0 DICOM, 1 medical images, 2 scripts);
// 0 for any other kind.
[[nodiscard]] uint32_t Browse_Kind_Flags(int kind);

// One attribute's value as a DICOM-kind scan stored it.
struct Browse_Tag_Value {
  int16_t group = 0;
  int16_t element = 0;
  uint16_t vr = 0;        // two letters, the first in the high byte
  uint16_t word = 0;      // the element's flag word
  uint8_t mode = 0;       // transfer mode the value was read with (bit 0: big endian)
  uint32_t length = 0;    // value bytes; 0 when the file lacks the attribute
  std::vector<uint8_t> data;  // length bytes and two zero bytes; empty when missing
};

// A thumbnail: side × side BGRA words, rows from the top.
struct Browse_Thumbnail {
  uint16_t width = 0;
  uint16_t height = 0;
  uint32_t made = 0x10001;
  std::vector<uint32_t> pixels;
};

// Where a header's thumbnail hangs: written by the icon thread, read by the
// drawing, swapped whole under a lock of its own (libstdc++'s atomic
// shared_ptr guards itself with a spin bit that the thread checker cannot
// see, so a plain mutex keeps its runs clean).
class Browse_Thumbnail_Slot {
 public:
  [[nodiscard]] std::shared_ptr<const Browse_Thumbnail> load() const {
    std::lock_guard lock(mutex_);
    return thumbnail_;
  }
  void store(std::shared_ptr<const Browse_Thumbnail> thumbnail) {
    std::lock_guard lock(mutex_);
    thumbnail_.swap(thumbnail);
  }

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<const Browse_Thumbnail> thumbnail_;
};

// One image header of a file.
struct Browse_Header {
  Browse_Header() = default;
  Browse_Header(const Browse_Header&) = delete;
  Browse_Header& operator=(const Browse_Header&) = delete;
  // Made in place (std::vector<Browse_Header>(n)), never moved.
  ~Browse_Header();

  Kest_Image* image = nullptr;          // kinds 1 and 2: the record the reader gave (owned)
  std::vector<Browse_Tag_Value> tags;   // DICOM kind: one per DICOM-table entry
  uint32_t list_index = 0;              // its place in the file's header list
  std::string path, name, manufacturer;
  uint16_t width = 0, height = 0, slices = 0, frames = 0;
  int16_t format = 0;
  uint32_t data_offset = 0, data_size = 0;
  std::vector<int32_t> ima_offset_vect;
  float position[4] = {};
  float pixel_dim[4] = {};
  float pos_d = 0;
  std::string input, file_data, pix_photometric;
  uint16_t bits_stored = 0, bits_allocated = 0;
  uint8_t planes = 0;
  uint8_t pix_type = 0, pix_signed = 0, pix_config = 0, transfer = 0;
  int32_t window_width = 0, window_center = 0;
  float rescale_intercept = 0, rescale_slope = 1;

  // Only the first header of a file carries one.
  Browse_Thumbnail_Slot thumbnail;
};

struct Browse_File {
  std::atomic<uint8_t> reported{0};
  std::string parent, path, name;
  std::atomic<uint8_t> select{0};
  // Thumbnail requests: 0 none, 1 queued, 2 made or tried (a file whose
  // image cannot be read is not asked for again at every redraw).
  std::atomic<uint8_t> icon{0};
  std::vector<Browse_Header> headers;

  // The first header's image record, or NULL (DICOM kind, script files).
  [[nodiscard]] const Kest_Image* Image() const { return headers.empty() ? nullptr : headers[0].image; }
};

// A test of a sort level: a tag test holds the attribute, a named test group
// 0xFFFF and its key's number.
struct Browse_Test {
  uint16_t group = 0;
  uint16_t element = 0;
  uint16_t index = 0;  // entry of the DICOM table, set when the table is built
};
struct Browse_Level {
  std::vector<Browse_Test> tests;
};
struct Browse_Sort {
  bool named = false;
  std::string name;
  std::vector<Browse_Level> levels;
};
// An entry of the DICOM table: the attribute and its dictionary name.
struct Browse_Dicom_Entry {
  uint16_t group = 0;
  uint16_t element = 0;
  std::string name;
};

// Kinds, flags and selection of tree items.
enum : uint16_t {
  BROWSE_ITEM_ROOT = 1,
  BROWSE_ITEM_GROUP = 2,  // group level of a sorted tree, image file of the "By File" tree
  BROWSE_ITEM_FOLDER = 8,
  BROWSE_ITEM_FILE = 9,   // file at the last level of a sorted tree
  BROWSE_ITEM_SCRIPT = 10,
};
enum : uint16_t {
  BROWSE_TREE_COLLAPSED = 1,
  BROWSE_TREE_EXPANDED = 2,
  BROWSE_TREE_LEAF = 4,
  BROWSE_TREE_LAST = 0x10,
};
enum : uint8_t {
  BROWSE_SELECT_MASK = 3,
  BROWSE_SELECT_NONE = 1,
  BROWSE_SELECT_ALL = 2,
  BROWSE_SELECT_PART = 3,
  BROWSE_HIGHLIGHT = 4,
};

struct Browse_Tree {
  uint8_t state = BROWSE_SELECT_NONE;
  uint16_t kind = 0;
  uint16_t flags = 0;
  uint16_t test = 0;
  int32_t x = 0, y = 0, width = 0, height = 0;
  Browse_File* file = nullptr;
  Browse_Tree* parent = nullptr;
  std::vector<std::unique_ptr<Browse_Tree>> children;
  std::string title;
  bool has_title = false;
  std::string name;  // the value shown after " = "; empty: none

  Browse_Tree* Add_Child(uint16_t kind);
};

// The records of the folder last scanned and their trees.
class Browse_Store {
 public:
  // Shared access for readers of records and trees (the windows).
  [[nodiscard]] std::shared_lock<std::shared_mutex> Reader() const { return std::shared_lock(mutex_); }

  // [scan thread] Appends a record; answers it.
  Browse_File* Append(std::unique_ptr<Browse_File> file);
  // [scan thread] Replaces the trees.
  void Publish(std::vector<std::unique_ptr<Browse_Tree>> trees);
  // [any thread, icon queue flushed] Frees the trees, then the records.
  void Clear();

  // Under Reader(): the records in scan order and the trees (one per table).
  [[nodiscard]] const std::vector<std::unique_ptr<Browse_File>>& Files() const { return files_; }
  [[nodiscard]] const std::vector<std::unique_ptr<Browse_Tree>>& Trees() const { return trees_; }
  [[nodiscard]] std::vector<Browse_File*> File_Pointers() const;

 private:
  mutable std::shared_mutex mutex_;
  std::vector<std::unique_ptr<Browse_File>> files_;
  std::vector<std::unique_ptr<Browse_Tree>> trees_;
};
