// The TIFF rows of the fixture table (files libtiff opens), and the small
// TIFF files the TIFF tests share.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "imgconv/readers/tiff_entries.h"
#include "tests/testkit/byte_writer.h"
#include "tiff_writer.h"
#include "vendor_fixtures.h"

namespace vendor_fixtures {

// The fields of a one-sample grey image of `width` × `height` (no
// Compression entry unless `compression` is given), samples of `bits`.
using Tiff_Field = tiff_writer::Entry;

// A file of one directory: `fields`, and when `pixels` is not empty, those
// bytes cut into `strips` equal strips (StripOffsets and StripByteCounts
// added, entries in tag order); zeros up to `pad` bytes; `loop` makes the
// directory its own successor.
std::string Tiff_One(testkit::Order order, std::vector<Tiff_Field> fields, const std::string& pixels = {},
                     int strips = 1, std::size_t pad = 0, bool loop = false);
std::vector<Tiff_Field> Tiff_Grey_Fields(uint32_t width, uint32_t height, uint32_t bits,
                                                  uint32_t compression = 0, uint32_t samples = 1);
// `n` 16-bit values from `first` up, in `order`.
std::string Tiff_Words(testkit::Order order, int n, uint16_t first);
void Tiff_Rows(std::vector<Fixture>* t);
// Siemens ultrasound TIFF (113): a picture with its two companions.
void Tiff_Siemens_Rows(std::vector<Fixture>* t);

}  // namespace vendor_fixtures
