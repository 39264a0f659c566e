// Owners of image records for C++ code. The C entry points keep handing out
// malloc'd, NULL-ended arrays of records; code that holds one wraps it at
// once, so every way out of a function frees what is still held and nothing
// is freed twice. [any thread], one owner per list.
#pragma once

#include <cstddef>
#include <vector>

#include "imgconv/core/kest_image.h"

// A NULL-ended array (as Kest_Image_Header_Read gives it) and its records.
// The count is taken when the list is adopted: a record taken or freed
// leaves a NULL hole that never hides the records after it.
class Kest_Image_List {
 public:
  Kest_Image_List() = default;
  explicit Kest_Image_List(Kest_Image** list);
  ~Kest_Image_List() { Reset(); }
  Kest_Image_List(Kest_Image_List&& other) noexcept;
  Kest_Image_List& operator=(Kest_Image_List&& other) noexcept;
  Kest_Image_List(const Kest_Image_List&) = delete;
  Kest_Image_List& operator=(const Kest_Image_List&) = delete;

  explicit operator bool() const { return list_ != nullptr; }
  [[nodiscard]] std::size_t Size() const { return size_; }
  // Entry i (NULL once taken or freed).
  Kest_Image* operator[](std::size_t i) const { return list_[i]; }

  // Hands record i to the caller; its entry becomes NULL.
  [[nodiscard]] Kest_Image* Take(std::size_t i);
  // Frees record i now; its entry becomes NULL.
  void Free(std::size_t i);
  // Hands the array and the records in it back to the caller.
  [[nodiscard]] Kest_Image** Release();
  // Frees every record still held, then the array.
  void Reset();

 private:
  Kest_Image** list_ = nullptr;
  std::size_t size_ = 0;
};

// Records gathered one by one, owned until handed out as a NULL-ended array.
class Kest_Image_Records {
 public:
  Kest_Image_Records() = default;
  ~Kest_Image_Records();
  Kest_Image_Records(const Kest_Image_Records&) = delete;
  Kest_Image_Records& operator=(const Kest_Image_Records&) = delete;

  // Takes `record` (NULL ignored). False when it could not be kept: it is
  // freed then.
  bool Add(Kest_Image* record);
  // Takes the `count` records of `records` the same way; false when one
  // could not be kept.
  bool Add_All(Kest_Image* const* records, std::size_t count);
  [[nodiscard]] std::size_t Size() const { return records_.size(); }
  // A malloc'd NULL-ended array of the records, handed to the caller with
  // them (released with Kest_Image_Header_Free_List); NULL when the array
  // cannot be made, the records then staying here.
  [[nodiscard]] Kest_Image** Release();

 private:
  std::vector<Kest_Image*> records_;
};
