// The vendor readers' kit: the whole of an input in memory, for the formats
// that are walked as one block (JPEG streams, tagged files, companions read
// whole). Any thread.
#pragma once

#include <cstdint>
#include <vector>

#include "imgconv/readers/reader_input.h"

// Reads the bytes of the opened `input` from `from` up to `to` (its end at
// most) into *bytes. false after the family's lines (a `from` past the end
// is a seek failure), or after the memory report naming `var` when the
// buffer cannot be had (nothing is thrown).
[[nodiscard]] bool Reader_Read_Whole(Reader_Input& input, const char* var, std::vector<uint8_t>* bytes,
                                     uint64_t from = 0, uint64_t to = UINT64_MAX,
                                     Reader_Input::Where where = __builtin_LINE());
