// Format ids: their names and the keywords that name them in texts (the
// conversion rules, the command line of the host).
#include <cstring>

#include "imgconv/core/image_names.h"
#include "support/utilcore/strings.h"

namespace {

struct Format_Name {
  uint16_t id;
  const char* name;
};

constexpr Format_Name Format_Names[] = {
    {1, "Unknown Format"},
    {2, "Not an image"},
    {4, "Raw Image File"},
    {5, "IGB"},
    {6, "TAR"},
    {7, "ATL I"},
    {9, "Bruker"},
    {10, "GE SIGNA-3"},
    {11, "GE SIGNA-4"},
    {12, "GE SIGNA-5"},
    {14, "GE PACE"},
    {15, "GE SYTEC"},
    {16, "GE CT 9800"},
    {21, "NEMA 1"},
    {22, "NEMA 2"},
    {23, "DICOM"},
    {24, "NEMA COMPRESSED"},
    {25, "DICOM FILE"},
    {26, "IS&C"},
    {28, "TOSHIBA NEMA NM"},
    {29, "FUJI DICOM"},
    {30, "LEAD Technologies optical scanner"},
    {32, "Lumisys"},
    {33, "Lumisys compressed"},
    {45, "SIEMENS SIENET"},
    {46, "SIEMENS SIENET (byte swapped)"},
    {50, "SIEMENS NUMARIS 1"},
    {51, "SIEMENS NUMARIS 2"},
    {52, "SIEMENS SOMATOM PLUS"},
    {53, "SIEMENS SOMATOM PLUS 4"},
    {54, "SIEMENS SOMATOM AR"},
    {55, "SIEMENS SOMATOM DR"},
    {56, "SIEMENS SOMATOM DR"},
    {57, "SIEMENS VISION"},
    {58, "SPI"},
    {60, "SIEMENS SPI (compressed)"},
    {61, "SIEMENS SPI (compressed with Lempel-Ziv)"},
    {62, "ELSCINT"},
    {63, "ELSCINT DICOM Lossless Rice"},
    {64, "ELSCINT Esteen MR"},
    {65, "Hitachi MPR/AIRIS"},
    {67, "Toshiba VF"},
    {68, "Toshiba PD"},
    {70, "Philips HDL1"},
    {71, "Philips MRH1"},
    {72, "Philips CT Tomoscan (JUSTFF)"},
    {73, "Philips DICOM PMSCT"},
    {75, "SHIMADZU SCT-5000"},
    {77, "SHIMADZU MR"},
    {78, "SIRONA CBCT"},
    {79, "J.Morita CBCT"},
    {80, "PICKER IQ/PQ"},
    {81, "Picker IIF"},
    {82, "SMIS NMR"},
    {84, "FONAR"},
    {85, "IMATRON"},
    {86, "pQCT"},
    {90, "INTERFILE 3.2"},
    {91, "INTERFILE 3.3"},
    {95, "PEGASUS"},
    {100, "PAPYRUS 2"},
    {101, "PAPYRUS 3.0"},
    {102, "PAPYRUS 3.1"},
    {104, "Analyze 7.5"},
    {105, "Analyze 7.5"},
    {106, "Materialise"},
    {108, "Varian"},
    {110, "DEFF"},
    {111, "DSR"},
    {112, "MEDISON"},
    {113, "SIEMENS US"},
    {115, "Kretz File"},
    {116, "MVL (Medison)"},
    {117, "MVL (Samsung)"},
    {118, "Camtronics XA"},
    {119, "Optimed XA"},
    {120, "TIFF"},
    {121, "TARGA"},
    {122, "GIF"},
    {123, "JPEG"},
    {124, "JPEG-2000 file box"},
    {125, "JPEG-2000 code stream"},
    {128, "PNG"},
    {129, "TIFF"},
    {135, "GE GEMS PET"},
    {136, "SIEMENS ECAT"},
    {137, "ADAC"},
};

// A keyword and the number of characters compared; Exact compares the whole
// text.
constexpr int Exact = -1;
struct Format_Keyword {
  const char* keyword;
  int count;
  uint16_t id;
};

// The order matters: a keyword that begins another one comes after it, and a
// short keyword catches every longer word that begins with it.
constexpr Format_Keyword Format_Keywords[] = {
    {"Unknown", 6, 1},
    {"RAW", 3, 4},
    {"TOSHIBA_NEMA_NM", 15, 28},
    {"NEMA_1", 6, 21},
    {"NEMA_2", 6, 22},
    {"NEMA_COMPRESSED", 10, 24},
    {"DICOM_FILE", 10, 25},
    {"DICOM", 6, 23},
    {"IS&C", 4, 26},
    {"ISAC", 4, 26},
    {"SPI_COMPRESSED", 10, 60},
    {"SPI_LEMPEL_ZIV", 10, 61},
    {"SPI", 3, 58},
    {"SIENET", 6, 45},
    {"ADAC", 4, 137},
    {"ANALYZE", 7, 104},
    {"ATL_I", 5, 7},
    {"BRUKER", 6, 9},
    {"CAMTRONICS", 10, 118},
    {"DICHTE_PQCT", 11, 86},
    {"ELSCINT_ESTEEN", 10, 64},
    {"ELSCINT", 7, 62},
    {"FONAR", 5, 84},
    {"GE_SIGNA_3", 10, 10},
    {"SIGNA_3", 7, 10},
    {"GE_SIGNA_4", 10, 11},
    {"SIGNA_4", 7, 11},
    {"GE_SIGNA_5", 10, 12},
    {"SIGNA_5", 7, 12},
    {"GE_PACE", 7, 14},
    {"PACE", 4, 14},
    {"GE_SYTEC", 8, 15},
    {"SYTEC", 5, 15},
    {"GE_9800", 7, 16},
    {"9800", 4, 16},
    {"GE_GEMS_PET", 10, 135},
    {"GEMS_PET", 7, 135},
    {"HITACHI_MPR", 10, 65},
    {"MPR", 3, 65},
    {"HITACHI_HDL1", 10, 65},
    {"HDL1", 4, 65},
    {"HITACHI_AIRIS", 10, 65},
    {"AIRIS", 5, 65},
    {"IGB", 3, 5},
    {"JPEG-2000_FILE", 12, 124},
    {"JP2", 3, 124},
    {"JPEG-2000", 9, 125},
    {"JPEG", 4, 123},
    {"TARGA", 5, 121},
    {"TIFF", 4, 120},
    {"GIF", 3, 122},
    {"PNG", 3, 128},
    {"IMATRON", 7, 85},
    {"INTERFILE_3.2", 13, 90},
    {"INTERFILE_3.3", 13, 91},
    {"KRETZ_FILE", 5, 115},
    {"LEAD_OPTICAL", 10, 30},
    {"LUMISYS", 7, 32},
    {"MATERIALISE", 5, 106},
    {"MEDISON", 5, 112},
    {"MVL", 3, 117},
    {"OPTIMED_XA", 5, 119},
    {"PEGASUS", 7, 95},
    {"PAPYRUS_2", 9, 100},
    {"PAPYRUS_3.0", 11, 101},
    {"PAPYRUS_3.1", 11, 102},
    {"PHILIPS_HDL1", 12, 70},
    {"PHILIPS_JUSTFF", 12, 72},
    {"PHILIPS_MRH1", 12, 71},
    {"PICKER_IQ/PQ", 12, 80},
    {"PICKER_IQ_PQ", 12, 80},
    {"IQ/PQ", 5, 80},
    {"IQ_PQ", 5, 80},
    {"PICKER_NORDSTAR", 15, 81},
    {"PICKER_IIF", 10, 81},
    {"NORDSTAR", 8, 81},
    {"IIF", 3, 81},
    {"SHIMADZU_SCT", 12, 75},
    {"SCT", 3, 75},
    {"SHIMADZU_MR", 11, 77},
    {"SIEMENS_SOMATOM_PLUS_4", 22, 53},
    {"SOMATOM_PLUS_4", 14, 53},
    {"SIEMENS_SOMATOM_PLUS", 20, 52},
    {"SOMATOM_PLUS", 12, 52},
    {"SIEMENS_SOMATOM_AR", 18, 54},
    {"SOMATOM_AR", 10, 54},
    {"SIEMENS_SOMATOM_DR", 18, 55},
    {"SOMATOM_DR", 10, 55},
    {"SIEMENS_NUMARIS_1", 17, 50},
    {"NUMARIS_1", 9, 50},
    {"SIEMENS_NUMARIS_2", 17, 51},
    {"NUMARIS_2", 9, 51},
    {"SIEMENS_VISION", 14, 57},
    {"VISION", 6, 57},
    {"SIEMENS_ECAT", 12, 136},
    {"ECAT", 4, 136},
    {"SIEMENS_US", 10, 113},
    {"SINORA", 6, 78},
    {"TAR", 4, 6},
    {"SMIS", 4, 82},
    {"DEFF", 4, 110},
    {"DSR", 3, 111},
    {"TOSHIBA_FLEXART", 10, 67},
    {"TOSHIBA_EXCELART", 11, 67},
    {"FLEXART", 7, 67},
    {"EXCELART", 7, 67},
    {"TOSHIBA_VF", 10, 67},
    {"VF", Exact, 67},
    {"TOSHIBA_PD", 10, 68},
    {"PD", Exact, 68},
    {"VARIAN", 8, 108},
};

// strncmp over `count` characters, where a hyphen of the keyword stands for
// the underscore that the text's blanks and hyphens became.
bool Keyword_Matches(const char* text, const Format_Keyword& entry) {
  const char* key = entry.keyword;
  const std::size_t count =
      entry.count == Exact ? std::strlen(key) + 1 : static_cast<std::size_t>(entry.count);
  for (std::size_t i = 0; i < count; ++i) {
    const char k = key[i] == '-' ? '_' : key[i];
    if (text[i] != k) return false;
    if (k == '\0') return true;
  }
  return true;
}

}  // namespace

const char* Kest_Image_Get_Str_Format(uint16_t format) {
  for (const Format_Name& entry : Format_Names) {
    if (entry.id == format) return entry.name;
  }
  return "?";
}

uint16_t Kest_Image_From_Format_Str(const char* text) {
  if (text == nullptr) return 0;
  char buffer[256];
  std::strncpy(buffer, text, sizeof buffer - 1);
  buffer[sizeof buffer - 1] = '\0';
  Str_Strip_Spaces(buffer);
  for (char* c = buffer; *c != '\0'; ++c) {
    if (*c == ' ' || *c == '-') *c = '_';
  }
  for (const Format_Keyword& entry : Format_Keywords) {
    if (Keyword_Matches(buffer, entry)) return entry.id;
  }
  return 0;
}
