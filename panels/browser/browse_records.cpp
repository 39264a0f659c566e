/*
 * Builds tree nodes and keeps the scanned records and their trees, swapping them under an
 * exclusive lock. Files and nodes are held by unique_ptr, so the raw pointers handed out stay
 * valid when a vector grows.
 */
#include "panels/browser/browse_records.h"

#include "imgconv/core/image_record.h"

uint32_t Browse_Kind_Flags(int kind) {
  switch (kind) {
    case 0: return BROWSE_DICOM | BROWSE_ICONS_AT_SCAN | BROWSE_ICONS;
    case 1: return BROWSE_ICONS;
    case 2: return BROWSE_SCRIPT;
    default: return 0;
  }
}

Browse_Header::~Browse_Header() { Kest_Image_Header_Free(nullptr, image); }

Browse_Tree* Browse_Tree::Add_Child(uint16_t child_kind) {
  auto child = std::make_unique<Browse_Tree>();
  child->kind = child_kind;
  child->parent = this;
  children.push_back(std::move(child));
  return children.back().get();
}

Browse_File* Browse_Store::Append(std::unique_ptr<Browse_File> file) {
  std::unique_lock lock(mutex_);
  files_.push_back(std::move(file));
  return files_.back().get();
}

void Browse_Store::Publish(std::vector<std::unique_ptr<Browse_Tree>> trees) {
  // Declared outside the locked block, so the old trees are destroyed after the lock is released
  // and readers do not wait for it.
  std::vector<std::unique_ptr<Browse_Tree>> old;
  {
    std::unique_lock lock(mutex_);
    old.swap(trees_);
    trees_ = std::move(trees);
  }
}

void Browse_Store::Clear() {
  // Locals are destroyed in reverse order, files before trees, which is why the trees need the
  // explicit clear below.
  std::vector<std::unique_ptr<Browse_Tree>> trees;
  std::vector<std::unique_ptr<Browse_File>> files;
  {
    std::unique_lock lock(mutex_);
    trees.swap(trees_);
    files.swap(files_);
  }
  trees.clear();  // items point into the records: they go first
}

std::vector<Browse_File*> Browse_Store::File_Pointers() const {
  std::vector<Browse_File*> out;
  out.reserve(files_.size());
  for (const auto& f : files_) out.push_back(f.get());
  return out;
}
