// The parsers of the parse pass in their fixed order, the private-creator
// table the vendor parsers plug into, and the functions of the reader's rows
// in the reader table.
#include <array>
#include <atomic>
#include <utility>
#include <cstring>

#include "imgconv/dicom/codecs.h"
#include "imgconv/dicom/dicom_reader.h"
#include "imgconv/dicom/nema_parsers.h"
#include "imgconv/dicom/nema_pixel.h"
#include "imgconv/dicom/nema_private.h"
#include "imgconv/dicom/nema_private_pmtf.h"
#include "imgconv/dicom/nema_private_siemens.h"
#include "imgconv/dicom/nema_private_small.h"
#include "imgconv/dicom/nema_private_toshiba.h"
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

// The private creators in registration order, each with the name its trace
// line gives and its handler (NULL: not built, the creator is not registered).
struct Private_Row {
  const char* creator;
  const char* name;
  NEMA_Private_Handler handler;
};

constexpr Private_Row Private_Rows[NEMA_Private_Creator_Count] = {
    {"ALOKA:1.2.392.200039.105.2", "Private_Parse_ALOKA_1_2_392_200039_105_2", &Private_Parse_ALOKA_1_2_392_200039_105_2},
    {"AMICAS0", "Private_Parse_AMICAS0", &Private_Parse_AMICAS0},
    {"ELSCINT1", "Private_Parse_ELSCINT1", &Private_Parse_ELSCINT1},
    {"Fischer Imaging", "Private_Parse_FISCHER", &Private_Parse_FISCHER},
    {"GEMS_Ultrasound_MovieGroup", "Private_Parse_GEMS_US_Movie", &Private_Parse_GEMS_US_Movie},
    {"GEMS_Ultrasound_VolumeGroup", "Private_Parse_GEMS_US_Volume", &Private_Parse_GEMS_US_Volume},
    {"ISI", "Private_Parse_ISI", &Private_Parse_ISI},
    {"KRETZ_PRIVATE", "Private_Parse_KRETZ_PRIVATE", &Nema_Private_Trace_Only},
    {"KRETZ_US", "Private_Parse_KRETZ_US", &Private_Parse_KRETZ_US},
    {"PAPYRUS 3.0", "Private_Parse_PAPYRUS_3", &Private_Parse_PAPYRUS_3},
    {"PHILIPS MR", "Private_Parse_PHILIPS_MR", &Private_Parse_PHILIPS_MR},
    {"TOSHIBA_MEC_CT_1.0", "Private_Parse_TOSHIBA_MEC_CT", &Private_Parse_TOSHIBA_MEC_CT},
    {"TOSHIBA_MEC_1.0", "Private_Parse_TOSHIBA_MEC_1", &Private_Parse_TOSHIBA_MEC_1},
    {"SCANCO calibration", "Private_Parse_SCANCO_calibration", &Private_Parse_SCANCO_calibration},
    {"SCANCO statistic", "Private_Parse_SCANCO_statistic", &Nema_Private_Trace_Only},
    {"SIEMENS MED", "Private_Parse_SIEMENS_MED", &Private_Parse_SIEMENS_MED},
    {"SIEMENS CM VA0", "Private_Parse_SIEMENS_CM_VA0", &Private_Parse_SIEMENS_CM_VA0},
    {"SIEMENS CSA NON-IMAGE", "Private_Parse_SIEMENS_CSA_N_IMA", &Private_Parse_SIEMENS_CSA_N_IMA},
    {"SIEMENS CSA HEADER", "Private_Parse_SIEMENS_CSA_HEADER", &Private_Parse_SIEMENS_CSA_HEADER},
    {"SIEMENS SMS-AX", "Private_Parse_SIEMENS_SMS_AX", &Nema_Private_Trace_Only},
    {"SIENET", "Private_Parse_SIENET", &Private_Parse_SIENET},
    {"Philips MR Imaging DD 001", "Private_Parse_Philips_MR_Imaging_DD_001", &Private_Parse_Philips_MR_Imaging_DD_001},
    {"Philips MR Imaging DD 005", "Private_Parse_Philips_MR_Imaging_DD_005", &Private_Parse_Philips_MR_Imaging_DD_005},
    {"Philips US Imaging DD 017", "Private_Parse_Philips_US_Imaging_DD_017", &Private_Parse_Philips_US_Imaging_DD_017},
    {"Philips US Imaging DD 033", "Private_Parse_Philips_US_Imaging_DD_033", &Private_Parse_Philips_US_Imaging_DD_033},
    {"Philips US Imaging DD 036", "Private_Parse_Philips_US_Imaging_DD_036", &Private_Parse_Philips_US_Imaging_DD_036},
    {"Philips US Imaging DD 039", "Private_Parse_Philips_US_Imaging_DD_039", &Nema_Private_Trace_Only},
    {"Philips US Imaging DD 040", "Private_Parse_Philips_US_Imaging_DD_040", &Private_Parse_Philips_US_Imaging_DD_040},
    {"Philips US Imaging DD 042", "Private_Parse_Philips_US_Imaging_DD_042", &Nema_Private_Trace_Only},
    {"Philips US Imaging DD 043", "Private_Parse_Philips_US_Imaging_DD_043", &Nema_Private_Trace_Only},
    {"Philips US Imaging DD 045", "Private_Parse_Philips_US_Imaging_DD_045", &Private_Parse_Philips_US_Imaging_DD_045},
    {"Philips3D", "Private_Parse_Philips_MR_Imaging_DD", &Private_Parse_Philips_MR_Imaging_DD},
    {"PMTF INFORMATION DATA", "Private_Parse_PMTF", &Private_Parse_PMTF},
    {"ZONARE_US_01", "Private_Parse_Zonare_US", &Private_Parse_Zonare_US},
};

// The dispatcher of row I: the trace line every handler opens with, then
// the handler with the context of the running read. One plain function per
// row, since dicomlib keeps a bare function pointer per creator.
template <std::size_t I>
Kest_Image** Dispatch(Message_Owner window, DICOM_Root* root, DICOM_List* element,
                      Kest_Image** list) {
  const Private_Row& row = Private_Rows[I];
  Error_Fct(window, Level_Trace_4, "in %s(%04x,%04x)", row.name, element->group, element->element);
  return row.handler(window, root, element, list, NEMA_Private_Context_Get());
}

template <std::size_t... I>
constexpr std::array<DICOM_Parser, sizeof...(I)> Dispatchers(std::index_sequence<I...>) {
  return {&Dispatch<I>...};
}

constexpr std::array<DICOM_Parser, NEMA_Private_Creator_Count> Private_Dispatch =
    Dispatchers(std::make_index_sequence<NEMA_Private_Creator_Count>{});

// Parsers set in place of a row's dispatcher (tests observe the walk this way).
std::atomic<DICOM_Parser> Private_Parsers[NEMA_Private_Creator_Count];

}  // namespace

const char* NEMA_Private_Creator(int index) {
  return index >= 0 && index < NEMA_Private_Creator_Count ? Private_Rows[index].creator : nullptr;
}

const char* NEMA_Private_Handler_Name(int index) {
  return index >= 0 && index < NEMA_Private_Creator_Count ? Private_Rows[index].name : nullptr;
}

bool NEMA_Private_Handler_Built(int index) {
  return index >= 0 && index < NEMA_Private_Creator_Count && Private_Rows[index].handler != nullptr;
}

NEMA_PRIVATE_HANDLER(Nema_Private_Trace_Only) {
  (void)window, (void)root, (void)element, (void)context;
  return list;
}

int NEMA_Private_Parser_Set(const char* creator, DICOM_Parser parser) {
  if (creator == nullptr) return 0;
  for (int i = 0; i < NEMA_Private_Creator_Count; ++i) {
    if (std::strcmp(Private_Rows[i].creator, creator) != 0) continue;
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
    DICOM_Parser parser = Private_Parsers[i].load();
    if (parser == nullptr && Private_Rows[i].handler != nullptr) parser = Private_Dispatch[i];
    if (parser != nullptr) DICOM_Attribute_List_Private_Grow(Private_Rows[i].creator, parser);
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
