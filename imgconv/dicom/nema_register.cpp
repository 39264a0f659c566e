// The parsers of the parse pass in their fixed order, the private-creator
// table the vendor parsers plug into, and the functions of the reader's rows
// in the reader table.
#include <atomic>
#include <cstring>

#include "imgconv/dicom/codecs.h"
#include "imgconv/dicom/dicom_reader.h"
#include "imgconv/dicom/nema_parsers.h"
#include "imgconv/dicom/nema_pixel.h"
#include "imgconv/dicom/nema_read_internal.h"
#include "imgconv/core/image_record.h"
#include "support/dicomlib/element.h"
#include "support/dicomlib/parse.h"
#include "support/utilcore/messages.h"

namespace {

struct Group_Row {
  uint16_t group;
  DICOM_Parser parser;
};

constexpr Group_Row Groups[] = {
    {0x0002, &NEMA_Parse_0002}, {0x0008, &NEMA_Parse_0008}, {0x0010, &NEMA_Parse_0010},
    {0x0018, &NEMA_Parse_0018}, {0x0020, &NEMA_Parse_0020}, {0x0028, &NEMA_Parse_0028},
    {0x0054, &NEMA_Parse_0054}, {0x5200, &NEMA_Parse_5200}, {0x7FE0, &NEMA_Parse_7FE0},
};

constexpr const char* Creators[NEMA_Private_Creator_Count] = {
    "ALOKA:1.2.392.200039.105.2",
    "AMICAS0",
    "ELSCINT1",
    "Fischer Imaging",
    "GEMS_Ultrasound_MovieGroup",
    "GEMS_Ultrasound_VolumeGroup",
    "ISI",
    "KRETZ_PRIVATE",
    "KRETZ_US",
    "PAPYRUS 3.0",
    "PHILIPS MR",
    "TOSHIBA_MEC_CT_1.0",
    "TOSHIBA_MEC_1.0",
    "SCANCO calibration",
    "SCANCO statistic",
    "SIEMENS MED",
    "SIEMENS CM VA0",
    "SIEMENS CSA NON-IMAGE",
    "SIEMENS CSA HEADER",
    "SIEMENS SMS-AX",
    "SIENET",
    "Philips MR Imaging DD 001",
    "Philips MR Imaging DD 005",
    "Philips US Imaging DD 017",
    "Philips US Imaging DD 033",
    "Philips US Imaging DD 036",
    "Philips US Imaging DD 039",
    "Philips US Imaging DD 040",
    "Philips US Imaging DD 042",
    "Philips US Imaging DD 043",
    "Philips US Imaging DD 045",
    "Philips3D",
    "PMTF INFORMATION DATA",
    "ZONARE_US_01",
};

std::atomic<DICOM_Parser> Private_Parsers[NEMA_Private_Creator_Count];

}  // namespace

const char* NEMA_Private_Creator(int index) {
  return index >= 0 && index < NEMA_Private_Creator_Count ? Creators[index] : nullptr;
}

int NEMA_Private_Parser_Set(const char* creator, DICOM_Parser parser) {
  if (creator == nullptr) return 0;
  for (int i = 0; i < NEMA_Private_Creator_Count; ++i) {
    if (std::strcmp(Creators[i], creator) != 0) continue;
    Private_Parsers[i].store(parser);
    return 1;
  }
  return 0;
}

void Nema_Register_Parsers(bool spi) {
  for (const Group_Row& row : Groups) DICOM_Attribute_List_Group_Grow(row.group, row.parser);
  if (spi) {
    DICOM_Attribute_List_SPI_Grow(0x1000, &SIEMENS_Group_1000);
    DICOM_Attribute_List_SPI_Grow(0x7F00, &SPI_Group_7F00);
  }
  for (int i = 0; i < NEMA_Private_Creator_Count; ++i) {
    const DICOM_Parser parser = Private_Parsers[i].load();
    if (parser != nullptr) DICOM_Attribute_List_Private_Grow(Creators[i], parser);
  }
}

void* SPI_Copy_Storage(Message_Owner window, const Kest_Image* record) {
  return SPI_Copy_Header(window, record);
}

void SPI_Free_Storage(Message_Owner window, Kest_Image* record) {
  SPI_Free_Header(window, record);
  record->g2.storage = nullptr;
}

// A data set without pixels is refused, with a warning that says so (a scan
// of a folder of directories, plans and reports is not stopped by a message
// box for each), since the image read would otherwise take whatever bytes
// lie at the record's offset for an image. NEMA_Read_Header itself keeps
// such data sets for callers that want the header alone.
Kest_Image** NEMA_Read_Image_Header(Message_Owner window, Kest_Image** list) {
  list = NEMA_Read_Header(window, list);
  if (list == nullptr || Nema_Holds_Pixels(list[0])) return list;
  Error_Fct(window, Flag_Error_Warning,
            "    " NEMA_WARNING " No image in this file: it has no Pixel Data element (7FE0,0010)");
  Kest_Image_Header_Free_List(window, list);
  return nullptr;
}
