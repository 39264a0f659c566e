// The vendor readers' kit: the coded pixels of a record whose own image
// reader decodes them. Any thread.
#pragma once

#include <cstdint>
#include <vector>

#include "imgconv/core/kest_image.h"
#include "imgconv/readers/reader_input.h"

// Opens the record's input and reads the bytes from its pixel offset up to
// `end` (the input's end at most) into *code, traced as "--> compressed: %d
// bytes image:%dx%d"; *pixels gets a zeroed buffer of IMAGE_ROWS x
// IMAGE_COLUMN 16-bit pixels (the caller's, freed with std::free). false
// after the failure lines (nothing is then left to free).
[[nodiscard]] bool Reader_Coded_Pixels(Reader_Input& input, const Kest_Image* r, uint64_t end,
                                       std::vector<uint8_t>* code, void** pixels);
