// The DICOM header reader over arbitrary bytes held in memory: the format
// probe, the first-element search, the reading and parse passes with the
// group parsers, and the buffer walker of private blocks.
//
// Input layout: byte 0 picks the reading, the rest is the file.
//   bits 0x07  format given to the reader: 25, 23, 22, 21, 29, 58, 28, 45
//   bit 0x08   a preset start: byte 1 + 1 is the first element's position
//              and byte 2 & 0x8B the mode (both then taken from the input)
//   bits 0xF0  mode of the buffer walker (& 0x0B)
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "fuzz/fuzz_setup.h"
#include "fuzz/fuzz_stream_list.h"
#include "imgconv/core/image_record.h"
#include "imgconv/dicom/dicom_reader.h"
#include "support/dicomlib/element.h"
#include "support/utilcore/byte_source.h"

namespace {

using F = Image_Format_Id;
constexpr Image_Format_Id Formats[8] = {F::Dicom_File, F::Dicom,           F::Nema_2, F::Nema_1,
                                        F::Fuji_Dicom, F::Spi, F::Toshiba_Nema_Nm, F::Sienet};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  Fuzz_Setup();
  if (size < 1 || size > (1u << 24)) return 0;
  const uint8_t pick = data[0];
  std::size_t skip = 1;
  uint32_t preset = 0;
  int mode = 0;
  if ((pick & 0x08) != 0) {
    if (size < 3) return 0;
    preset = static_cast<uint32_t>(data[1]) + 1;
    mode = data[2] & 0x8B;
    skip = 3;
  }
  // The file in a buffer of its own exact size, so that any read past it shows.
  const std::size_t n = size - skip;
  auto* file = static_cast<char*>(std::malloc(n ? n : 1));
  if (file == nullptr) return 0;
  std::memcpy(file, data + skip, n);

  // The probe reads the file through a memory byte source, as the format
  // table's DICOM row is handed it.
  const std::shared_ptr<Byte_Source> bytes = Byte_Source::Memory(file, n);
  (void)NEMA_Probe(nullptr, *bytes);

  if (Kest_Image** list = Fuzz_Stream_List(file, n, Formats[pick & 0x07])) {
    list[0]->header_offset = preset;
    if (preset != 0) list[0]->NEMA_transfert = static_cast<uint8_t>(mode);
    Kest_Image_Header_Free_List(nullptr, NEMA_Read_Header(nullptr, list));
  }

  Kest_Image* walker = Kest_Image_Header_New(nullptr);
  if (walker != nullptr) {
    walker->NEMA_transfert = static_cast<uint8_t>((pick >> 4) & 0x0B);
    DICOM_List* flat = NEMA_Parse_Tag_Buffer(walker, reinterpret_cast<const uint8_t*>(file),
                                             static_cast<uint32_t>(n));
    DICOM_Root root;
    DICOM_Attribute_Sequence_Reset(nullptr, &root);
    DICOM_Attribute_Delete(&root, &flat, 0xFFFF, 0xFFFF);
    Kest_Image_Header_Free(nullptr, walker);
  }
  std::free(file);
  return 0;
}
