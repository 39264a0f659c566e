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

// A decoded picture whose code ended before its last pixel: the pixels it
// did not reach would stay fill or zeros. true when `decoded` reaches
// `wanted`, else false after the error line "<name> code ends after D of W
// pixels".
[[nodiscard]] bool Reader_Code_Whole(Message_Owner window, const char* name, uint64_t decoded, uint64_t wanted);

// A picture a reader builds from fill and runs can claim gigabytes of pixels
// from a few bytes of code: true when neither side of the record passes
// `most`, else false after the error line "<name> image too large (X x Y)".
[[nodiscard]] bool Reader_Picture_Within(Message_Owner window, const Kest_Image* r, int most, const char* name);
