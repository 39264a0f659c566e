// The DSR names that are not a plain run of codes.
#include "imgconv/readers/dsr_names.h"

#include "imgconv/readers/reader_fields.h"
#include "imgconv/readers/tiff_dsr.h"

namespace dsr_names {

const char* Colorization(int code) {
  switch (code) {
    case 0: return "None";
    case 0xCA: return "Sepia";
    case 0xCB: return "Rainbow";
    case 0xCC: return "Thallium";
    case 0xCE: return "Harvest Wheat";
    default: return "Invalid";
  }
}

}  // namespace dsr_names

const char* DSR_Unit_Name(uint16_t code) {
  // The first run follows the DICOM physical-unit codes; the vendor's own
  // units start at 0x8000.
  static constexpr std::array<const char*, 13> Common = {
      "None", "Percent", "dB", "cm", "Seconds", "Hz", "dB/s", "cm/s", "cm2", "cm2/s", "cm3", "cm3/s",
      "Degrees (angle)"};
  static constexpr std::array<const char*, 12> Own = {
      "cm2/s2", "cm3/s2", "m/Second", "m", "mm of Mercury", "Beats/Minute", "KHz", "Milliseconds", "m/s2",
      "cm/s2", "Percent/s", "dB/s2"};
  if (const char* name = Reader_Name_Of(Common, code)) return name;
  return code >= 0x8000 ? Reader_Name_Of(Own, code - 0x8000) : nullptr;
}
