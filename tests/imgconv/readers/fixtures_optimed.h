// The Optimed XA rows of the fixture table, and the writers of an archive's
// patient file and run files that the reader's own tests share.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vendor_fixtures.h"

namespace vendor_fixtures {

// The patient file "ARCHIVE.PAT": an optional version text ("2.0" and a NUL)
// then the 670-byte record, cut to `cut` bytes of record when not 0.
struct Optimed_Patient {
  struct Run {
    char plane;
    uint8_t speed;
    uint16_t images;
  };
  bool version = true;
  uint8_t injections = 3;
  uint16_t width = 8, height = 4;
  std::vector<Run> runs = {{'F', 12, 2}, {'L', 25, 3}, {'F', 0, 5}};
  std::size_t cut = 0;
};
std::string Optimed_Archive(const Optimed_Patient& p);

// A run of lossless JPEG frames: the "DIMA" head, then each frame behind
// its little-endian size.
std::string Optimed_Jpeg_Run(const std::vector<std::string>& frames);

void Optimed_Rows(std::vector<Fixture>* t);

}  // namespace vendor_fixtures
