/*
 * Keeps image records owned by C++ objects until they are freed or handed out as malloc'd,
 * NULL-ended arrays. One class adopts such an array and counts it once; the other gathers single
 * records and builds the array only on release. Both free records through Kest_Image_Header_Free.
 */
#include "imgconv/core/image_list.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "imgconv/core/image_record.h"
#include "support/utilcore/messages.h"

Kest_Image_List::Kest_Image_List(Kest_Image** list) : list_(list) {
  if (list_ != nullptr)
    while (list_[size_] != nullptr) ++size_;
}

Kest_Image_List::Kest_Image_List(Kest_Image_List&& other) noexcept
    : list_(std::exchange(other.list_, nullptr)), size_(std::exchange(other.size_, 0)) {}

Kest_Image_List& Kest_Image_List::operator=(Kest_Image_List&& other) noexcept {
  if (this != &other) {
    // What this list still holds is freed before the other's array moves in.
    Reset();
    list_ = std::exchange(other.list_, nullptr);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

Kest_Image* Kest_Image_List::Take(std::size_t i) { return i < size_ ? std::exchange(list_[i], nullptr) : nullptr; }

// An index out of range or an entry already taken gives NULL, which the free ignores.
void Kest_Image_List::Free(std::size_t i) { Kest_Image_Header_Free(hwnd, Take(i)); }

Kest_Image** Kest_Image_List::Release() {
  size_ = 0;
  return std::exchange(list_, nullptr);
}

void Kest_Image_List::Reset() {
  if (list_ == nullptr) return;
  for (std::size_t i = 0; i < size_; ++i) Kest_Image_Header_Free(hwnd, list_[i]);
  std::free(list_);
  list_ = nullptr;
  size_ = 0;
}

Kest_Image_Records::~Kest_Image_Records() {
  for (Kest_Image* record : records_) Kest_Image_Header_Free(hwnd, record);
}

bool Kest_Image_Records::Add(Kest_Image* record) {
  if (record == nullptr) return true;
  try {
    records_.push_back(record);
  } catch (const std::bad_alloc&) {
    Kest_Image_Header_Free(hwnd, record);
    return false;
  }
  return true;
}

bool Kest_Image_Records::Add_All(Kest_Image* const* records, std::size_t count) {
  bool kept = true;
  // Add stands before kept, so later records are still taken over after one fails.
  for (std::size_t i = 0; i < count; ++i) kept = Add(records[i]) && kept;
  return kept;
}

Kest_Image** Kest_Image_Records::Release() {
  auto** array = static_cast<Kest_Image**>(std::malloc((records_.size() + 1) * sizeof(Kest_Image*)));
  if (array == nullptr) return nullptr;
  if (!records_.empty()) std::memcpy(array, records_.data(), records_.size() * sizeof(Kest_Image*));
  array[records_.size()] = nullptr;
  // Drops only the pointers; the records now belong to the array's holder.
  records_.clear();
  return array;
}
