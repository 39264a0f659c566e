// The JPEG rows of the fixture table, and the stream writer the JPEG file
// tests share.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vendor_fixtures.h"

namespace vendor_fixtures {

// A DCT stream (frame marker `sof`, `precision` bits, `components` of them,
// all sampled 1x1) whose 8x8 blocks hold only their DC term. Each block of
// the first component whose `raised` entry (by block, in raster order) is
// true adds 64 to the level of the blocks before it; the other components
// stay at mid level. One quantisation table (64 for the DC term), one DC
// table ("00": no change, "01": a difference of category 4), one AC table
// holding only the end of block.
std::string Dc_Jpeg(uint8_t sof, int precision, int width, int height, int components,
                    const std::vector<bool>& raised);
// An 8-bit grey lossless JPEG stream whose samples count up from `first`
// (modulo 256) in raster order.
std::string Lossless_Grey_8(int width, int height, int first);
void Jpeg_Rows(std::vector<Fixture>* t);
// The LEAD optical scanner rows (fixtures_lead.cpp), whose pictures are such streams.
void Lead_Rows(std::vector<Fixture>* t);
// The Camtronics XA rows (fixtures_camtronics.cpp), whose frames are JPEG streams.
void Camtronics_Rows(std::vector<Fixture>* t);
// The ATL ultrasound rows (fixtures_atl.cpp), whose images are such streams.
void Atl_Rows(std::vector<Fixture>* t);

}  // namespace vendor_fixtures
