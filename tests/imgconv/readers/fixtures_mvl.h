// The MVL rows of the fixture table (the Medison sectioned files and the
// Samsung compound documents), and their writers, which the readers' own
// tests share.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vendor_fixtures.h"

namespace vendor_fixtures {

// An MVL file of the Medison kind: code `c`, the counts of section 0x0000
// (k = 58, 59, 60), its step (k = 16), the thickness of section 0x2B60, the
// texts of section 0x4408, and for a fan the row and slice angles; then
// `voxels` bytes 0, 1, 2 ...
struct Mvl_Medison {
  int c;
  double depth, first, second;
  double step = 0;
  double thickness = 0;
  std::string study_id = "ST-1", patient = "KIM^MINA", description = "fetal heart";
  std::string scan_date = "20240131 101112";
  std::vector<double> row_angles = {}, slice_angles = {};
  int voxels = 0;
};
std::string Mvl_Medison_File(const Mvl_Medison& m);

// A compound document of 512-byte sectors holding `streams` in this
// directory order after the root entry: the allocation table in sector 0, the
// directory from sector 1, then the mini table, the mini stream (streams
// under 4,096 bytes, 64-byte pieces) and the large streams in consecutive
// sectors. `split` stores the first large stream with a free sector after its
// first one.
struct Cfb_Stream {
  std::string name;
  std::string bytes;
};
std::string Compound_File(const std::vector<Cfb_Stream>& streams, bool split = false);
// Little-endian values of a label.
std::string Int_Value(int32_t v);
std::string Double_Value(double v);

void Mvl_Rows(std::vector<Fixture>* t);

}  // namespace vendor_fixtures
