// Sorting the scanned files into trees: the "By File" folder tree and one
// tree per sort table, their titles, the tree dump and the selection.
//
// The order is a total order (std::stable_sort): every test value is decoded
// once per file into a key of a fixed class, and keys compare class first,
// then within the class. Numbers compare as doubles with NaN after every
// number; a file without the value a named test needs sorts after the files
// that have it, a file without a tag value before them. Files equal in every
// test keep their scan order.
//
// Threads: runs on the scan thread; reads the tables, which nobody changes
// while a scan runs.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "panels/browser/browse_records.h"
#include "panels/browser/browse_work_test.h"
#include "platform/os/os_handle.h"

// What a sort needs besides the tables and the files.
struct Browse_Sort_Context {
  uint32_t flags = 0;                   // BROWSE_* bits (anonymous, tag numbers, script)
  void* progress = nullptr;             // progress object of the scan (may be NULL)
  std::function<bool()> aborted;        // polled between files (may be empty)
  Win_Handle owner = nullptr;
};

// [scan thread] Builds one tree per table for `files` (in scan order) into
// *trees. The number of files, or 0 on abort (no trees then).
int Browse_Sort_Files(const Browse_Tables& tables, const std::vector<Browse_File*>& files,
                      const Browse_Sort_Context& context, std::vector<std::unique_ptr<Browse_Tree>>* trees);

// [any thread] The "By File" tree of `files`; script files as kind 10.
[[nodiscard]] std::unique_ptr<Browse_Tree> Browse_Tree_By_File(const std::vector<Browse_File*>& files, bool script);

// [any thread] The tree of sort table `table` for `files`; an unnamed table
// gives only the root. NULL when aborted.
[[nodiscard]] std::unique_ptr<Browse_Tree> Browse_Tree_Sorted(const Browse_Tables& tables, std::size_t table,
                                                              const std::vector<Browse_File*>& files,
                                                              const Browse_Sort_Context& context);

// [any thread] Sets expanded/leaf/last-child flags and parents throughout.
void Browse_Tree_Finish(Browse_Tree* root);

// [any thread] The tree, one line an item, as the dump at trace level 11 writes it.
[[nodiscard]] std::vector<std::string> Browse_Tree_Lines(const Browse_Tree* root);
void Browse_Tree_Dump(Win_Handle owner, const Browse_Tree* root);

// [any thread, records alive] The files of the selected leaves, depth first.
[[nodiscard]] std::vector<Browse_File*> Browse_Tree_Selection(const Browse_Tree* root);

// [any thread] A stored attribute's value as dicomlib writes it; empty when
// the stored value has no data or cannot be written.
[[nodiscard]] std::string Browse_Tag_Text(const Browse_Tag_Value& value);

// [any thread] -1, 0 or 1: the order of two files by sort table `table`.
[[nodiscard]] int Browse_Compare_Files(const Browse_Tables& tables, std::size_t table, const Browse_File& a,
                                       const Browse_File& b);
