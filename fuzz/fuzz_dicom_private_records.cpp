// The record walks of the private groups over arbitrary values: the Siemens
// binary parameter header (walk and decoding into a record), the PMTF
// parameter records (applied to a record) and the PMTF tables with their
// frame angles, in either byte order.
// Input: byte 0 bit 0 puts the parameter header's magic before the rest (so
// the walk gets past it), bit 1 reads the tables big-endian, bits 2-3 the
// model's slice count (0 to 3); the rest is the value.
#include <cstring>
#include <vector>

#include "fuzz/fuzz_setup.h"
#include "imgconv/core/image_record.h"
#include "imgconv/dicom/nema_csa.h"
#include "imgconv/dicom/nema_pmtf.h"
#include "imgconv/dicom/nema_private_pmtf.h"
#include "imgconv/dicom/nema_private_siemens.h"
#include "support/dicomlib/lists.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  Fuzz_Setup();
  if (size < 1 || size > 0xFFFFFF) return 0;
  const uint8_t mode = data[0];
  std::vector<uint8_t> value;
  if (mode & 1) value.assign({'S', 'V', '1', '0', 4, 3, 2, 1});
  value.insert(value.end(), data + 1, data + size);
  value.push_back(0);  // the element's data ends with two zero bytes, as dicomlib loads them
  value.push_back(0);
  const std::size_t n = value.size() - 2;

  int tags = 0;
  (void)Csa_Header_Walk(value.data(), n, [&tags](const Csa_Tag& t) { tags += t.values; });

  Kest_Image* record = Kest_Image_Header_New(nullptr);
  if (record == nullptr) return 0;
  DICOM_List element{};
  element.group = 0x2101;
  element.element = 0x1010;
  element.mode = static_cast<uint8_t>((mode >> 1) & 1);
  element.data = value.data();
  element.length = static_cast<int32_t>(n);
  (void)Read_CSA_Header(nullptr, record, &element, static_cast<uint32_t>(n), value.data());
  record->res_z = static_cast<uint16_t>((mode >> 2) & 3);
  (void)PMTF_Parameters_Read(nullptr, record, &element);
  (void)Pmtf_Table_Walk(value.data(), n, element.mode, [](const Pmtf_Table_Record& r) {
    Pmtf_Angles a{};
    if (Pmtf_Frame_Angles(r, 0, &a)) {
      volatile int keep = a.angle + a.first + a.second;
      (void)keep;
    }
    return true;
  });
  Kest_Image_Header_Free(nullptr, record);
  return 0;
}
