// JPEG 2000 code streams written by OpenJPEG for the reader tests.
#pragma once

#include <string>
#include <vector>

// A lossless J2K code stream of one grey component of `w` x `h` samples of
// `precision` bits, signed or not, in raster order; empty when OpenJPEG
// refuses.
namespace j2k_writer {

std::string Grey(const std::vector<int>& values, int w, int h, int precision, bool is_signed);

}  // namespace j2k_writer
