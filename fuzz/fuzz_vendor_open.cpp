// The vendor readers (imgconv/readers/) over arbitrary bytes held in memory:
// the open path with the format detection finds, then the same bytes forced
// through every vendor reader of the reader table, so a mutation that leaves
// one format's signature still drives every reader. The input is the file
// itself; the corpus is seeded with the readers' test fixtures
// (tests/imgconv/readers/vendor_fixtures.cpp), and a new reader joins by
// adding its fixtures there.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_open_path.h"
#include "fuzz/fuzz_setup.h"
#include "imgconv/core/reader_table.h"
#include "imgconv/dicom/dicom_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  Fuzz_Setup();
  Fuzz_Open_Path(data, size);
  for (const Kest_Reader_Row& row : Kest_Reader_Table()) {
    const bool vendor = row.state == Reader_State::Built && row.header_list != &NEMA_Read_Image_Header;
    if (vendor) Fuzz_Open_Path(data, size, row.id);
  }
  return 0;
}
