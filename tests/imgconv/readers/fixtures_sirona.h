// The Sirona rows of the fixture table, and the file writers its own tests
// share.
#pragma once

#include <string>
#include <vector>

#include "vendor_fixtures.h"

namespace vendor_fixtures {

// A gzip member of `data` in stored DEFLATE blocks, with the file name
// `name` in its header when not empty (as plain gzip writes it).
std::string Gzip_Stored(const std::string& data, const std::string& name = "");
// A slice of `n` 16-bit little-endian pixels 0, 1, 2, ...
std::string Sirona_Pixels(int n);
// The "proj" companion (UTF-8 mark, XML) and the text of the "vol" one.
std::string Sirona_Proj();
std::string Sirona_Vol_Text(int side);
void Sirona_Rows(std::vector<Fixture>* t);

}  // namespace vendor_fixtures
