// The rows of the fixture table for the Picker readers (IQ/PQ text tables
// with plain or word-coded pixels), and the file builder their own tests
// use.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vendor_fixtures.h"

namespace vendor_fixtures {

void Picker_Rows(std::vector<Fixture>* t);

// One key of an IQ/PQ directory. Its value goes to the next free place of
// the value area unless `offset` (and `length`) say where it is.
struct Iq_Key {
  std::string key, value;
  int offset = -1, length = -1;
};

// An IQ/PQ file: the preamble's two descriptors (a `rdb_word` other than
// "rdb  " leaves the value area undescribed), the directory of `keys` in
// 12-byte records, their values in 16-byte records, then `pixels` at
// `pixels_at`.
struct Iq_File {
  std::vector<Iq_Key> keys;
  std::string pixels;
  uint32_t pixels_at = 8192;
  std::string rdb_word = "rdb  ";
  int dir_records = -1;  // -1: as many as keys
  std::string recsz_label = "recsz:";
};
std::string Iq_Bytes(const Iq_File& f);

// The coded pixel block: the count of words, then the words high byte
// first. `count` -1 gives the real count.
std::string Iq_Code(const std::vector<uint16_t>& words, int64_t count = -1);

}  // namespace vendor_fixtures
