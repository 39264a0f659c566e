// The lines of the browser's information window for one file: headings,
// label and value pairs, the frame banner and the skipped-headers lines.
// Building them is apart from drawing them so the window only lays them out.
//
// Image kinds take each value from the record of the file's first header
// (per header for the image lines); the DICOM kind, which keeps no record,
// from the attributes its scan stored for the sort tables: an attribute no
// table tests was not stored and its line is left out.
//
// Threads: the user-interface thread, records alive (store reader lock).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "panels/browser/browse_records.h"
#include "panels/browser/browse_work_test.h"

enum class Browse_Info_Kind : uint8_t {
  Banner,   // "***** This file contains <n> frames *****"; value holds n
  Heading,  // bold dark red heading (label)
  Skip,     // bold dark red line (label) in place of skipped headers
  Field,    // label in blue, value in black
};

struct Browse_Info_Line {
  Browse_Info_Kind kind = Browse_Info_Kind::Field;
  std::string label;
  std::string value;
  bool file_block = false;  // values of the file block stand nearer their labels
};

// [gui thread] The lines for `file` (none for NULL) of a browser with
// `flags`; `tables` gives where the DICOM kind stored each attribute.
[[nodiscard]] std::vector<Browse_Info_Line> Browse_Info_Lines(const Browse_File* file, uint32_t flags,
                                                              const Browse_Tables& tables);

// [any thread] Frames a header holds (slices × frames) and a file holds.
[[nodiscard]] int Browse_Header_Frames(const Browse_Header& header);
[[nodiscard]] int Browse_File_Frames(const Browse_File& file);
