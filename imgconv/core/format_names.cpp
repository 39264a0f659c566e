// Format ids: their names (the reader table's) and the keywords that name
// them in texts (the conversion rules, the command line of the host).
#include <cstring>
#include <ostream>

#include "imgconv/core/image_names.h"
#include "imgconv/core/reader_table.h"
#include "support/utilcore/strings.h"

namespace {

// A keyword and the number of characters compared; Exact compares the whole
// text.
constexpr int Exact = -1;
using F = Image_Format_Id;
// One row of the keyword table: a text that starts with the first `count` characters of `keyword`
// yields `id`. A count below the keyword's length accepts shortened or varied endings, so
// "KRETZ_FILE" with 5 already matches "KRETZ". A count above the length takes in the terminator,
// so "TAR" with 4 matches only the whole word. Several rows may give the same id.
struct Format_Keyword {
  const char* keyword;
  int count;
  Image_Format_Id id;
};

// The order matters: a keyword that begins another one comes after it, and a
// short keyword catches every longer word that begins with it.
constexpr Format_Keyword Format_Keywords[] = {
    {"Unknown", 6, F::Unknown},
    {"RAW", 3, F::Raw},
    {"TOSHIBA_NEMA_NM", 15, F::Toshiba_Nema_Nm},
    {"NEMA_1", 6, F::Nema_1},
    {"NEMA_2", 6, F::Nema_2},
    {"NEMA_COMPRESSED", 10, F::Nema_Compressed},
    {"DICOM_FILE", 10, F::Dicom_File},
    {"DICOM", 6, F::Dicom},
    {"IS&C", 4, F::Isac},
    {"ISAC", 4, F::Isac},
    {"SPI_COMPRESSED", 10, F::Spi_Compressed},
    {"SPI_LEMPEL_ZIV", 10, F::Spi_Lempel_Ziv},
    {"SPI", 3, F::Spi},
    {"SIENET", 6, F::Sienet},
    {"ADAC", 4, F::Adac},
    {"ANALYZE", 7, F::Analyze},
    {"ATL_I", 5, F::Atl_I},
    {"BRUKER", 6, F::Bruker},
    {"CAMTRONICS", 10, F::Camtronics_Xa},
    {"DICHTE_PQCT", 11, F::Pqct},
    {"ELSCINT_ESTEEN", 10, F::Elscint_Esteen},
    {"ELSCINT", 7, F::Elscint},
    {"FONAR", 5, F::Fonar},
    {"GE_SIGNA_3", 10, F::Ge_Signa_3},
    {"SIGNA_3", 7, F::Ge_Signa_3},
    {"GE_SIGNA_4", 10, F::Ge_Signa_4},
    {"SIGNA_4", 7, F::Ge_Signa_4},
    {"GE_SIGNA_5", 10, F::Ge_Signa_5},
    {"SIGNA_5", 7, F::Ge_Signa_5},
    {"GE_PACE", 7, F::Ge_Pace},
    {"PACE", 4, F::Ge_Pace},
    {"GE_SYTEC", 8, F::Ge_Sytec},
    {"SYTEC", 5, F::Ge_Sytec},
    {"GE_9800", 7, F::Ge_Ct_9800},
    {"9800", 4, F::Ge_Ct_9800},
    {"GE_GEMS_PET", 10, F::Gems_Pet},
    {"GEMS_PET", 7, F::Gems_Pet},
    {"HITACHI_MPR", 10, F::Hitachi_Mpr},
    {"MPR", 3, F::Hitachi_Mpr},
    {"HITACHI_HDL1", 10, F::Hitachi_Mpr},
    {"HDL1", 4, F::Hitachi_Mpr},
    {"HITACHI_AIRIS", 10, F::Hitachi_Mpr},
    {"AIRIS", 5, F::Hitachi_Mpr},
    {"IGB", 3, F::Igb},
    {"JPEG-2000_FILE", 12, F::Jpeg_2000_File},
    {"JP2", 3, F::Jpeg_2000_File},
    {"JPEG-2000", 9, F::Jpeg_2000_Stream},
    {"JPEG", 4, F::Jpeg},
    {"TARGA", 5, F::Targa},
    {"TIFF", 4, F::Tiff},
    {"GIF", 3, F::Gif},
    {"PNG", 3, F::Png},
    {"IMATRON", 7, F::Imatron},
    {"INTERFILE_3.2", 13, F::Interfile_3_2},
    {"INTERFILE_3.3", 13, F::Interfile_3_3},
    {"KRETZ_FILE", 5, F::Kretz},
    {"LEAD_OPTICAL", 10, F::Lead_Optical},
    {"LUMISYS", 7, F::Lumisys},
    {"MATERIALISE", 5, F::Materialise},
    {"MEDISON", 5, F::Medison},
    {"MVL", 3, F::Mvl_Samsung},
    {"OPTIMED_XA", 5, F::Optimed_Xa},
    {"PEGASUS", 7, F::Pegasus},
    {"PAPYRUS_2", 9, F::Papyrus_2},
    {"PAPYRUS_3.0", 11, F::Papyrus_3_0},
    {"PAPYRUS_3.1", 11, F::Papyrus_3_1},
    {"PHILIPS_HDL1", 12, F::Philips_Hdl1},
    {"PHILIPS_JUSTFF", 12, F::Philips_Justff},
    {"PHILIPS_MRH1", 12, F::Philips_Mrh1},
    {"PICKER_IQ/PQ", 12, F::Picker_Iq_Pq},
    {"PICKER_IQ_PQ", 12, F::Picker_Iq_Pq},
    {"IQ/PQ", 5, F::Picker_Iq_Pq},
    {"IQ_PQ", 5, F::Picker_Iq_Pq},
    {"PICKER_NORDSTAR", 15, F::Picker_Iif},
    {"PICKER_IIF", 10, F::Picker_Iif},
    {"NORDSTAR", 8, F::Picker_Iif},
    {"IIF", 3, F::Picker_Iif},
    {"SHIMADZU_SCT", 12, F::Shimadzu_Sct},
    {"SCT", 3, F::Shimadzu_Sct},
    {"SHIMADZU_MR", 11, F::Shimadzu_Mr},
    {"SIEMENS_SOMATOM_PLUS_4", 22, F::Somatom_Plus_4},
    {"SOMATOM_PLUS_4", 14, F::Somatom_Plus_4},
    {"SIEMENS_SOMATOM_PLUS", 20, F::Somatom_Plus},
    {"SOMATOM_PLUS", 12, F::Somatom_Plus},
    {"SIEMENS_SOMATOM_AR", 18, F::Somatom_Ar},
    {"SOMATOM_AR", 10, F::Somatom_Ar},
    {"SIEMENS_SOMATOM_DR", 18, F::Somatom_Dr},
    {"SOMATOM_DR", 10, F::Somatom_Dr},
    {"SIEMENS_NUMARIS_1", 17, F::Numaris_1},
    {"NUMARIS_1", 9, F::Numaris_1},
    {"SIEMENS_NUMARIS_2", 17, F::Numaris_2},
    {"NUMARIS_2", 9, F::Numaris_2},
    {"SIEMENS_VISION", 14, F::Siemens_Vision},
    {"VISION", 6, F::Siemens_Vision},
    {"SIEMENS_ECAT", 12, F::Ecat},
    {"ECAT", 4, F::Ecat},
    {"SIEMENS_US", 10, F::Siemens_Us},
    {"SINORA", 6, F::Sirona_Cbct},
    {"TAR", 4, F::Tar},
    {"SMIS", 4, F::Smis},
    {"DEFF", 4, F::Deff},
    {"DSR", 3, F::Dsr},
    {"TOSHIBA_FLEXART", 10, F::Toshiba_Vf},
    {"TOSHIBA_EXCELART", 11, F::Toshiba_Vf},
    {"FLEXART", 7, F::Toshiba_Vf},
    {"EXCELART", 7, F::Toshiba_Vf},
    {"TOSHIBA_VF", 10, F::Toshiba_Vf},
    {"VF", Exact, F::Toshiba_Vf},
    {"TOSHIBA_PD", 10, F::Toshiba_Pd},
    {"PD", Exact, F::Toshiba_Pd},
    {"VARIAN", 8, F::Varian},
};

// strncmp over `count` characters, where a hyphen of the keyword stands for
// the underscore that the text's blanks and hyphens became.
bool Keyword_Matches(const char* text, const Format_Keyword& entry) {
  const char* key = entry.keyword;
  // Counting the terminator is what makes the comparison exact: "VF" compares three characters, so
  // "VF" matches and "VFX" fails on the third.
  const std::size_t count =
      entry.count == Exact ? std::strlen(key) + 1 : static_cast<std::size_t>(entry.count);
  for (std::size_t i = 0; i < count; ++i) {
    const char k = key[i] == '-' ? '_' : key[i];
    // A text shorter than the keyword fails here, as its terminator differs from the keyword's
    // character, so nothing behind its end is read. The comparison is case-sensitive.
    if (text[i] != k) return false;
    // Both texts ended together. Stopping here keeps a count larger than the keyword, such as 8
    // for "VARIAN", from reading past its end.
    if (k == '\0') return true;
  }
  return true;
}

}  // namespace

const char* Kest_Image_Get_Str_Format(Image_Format_Id format) {
  // Exact ids only: a record without an image has no name.
  const Kest_Reader_Row* row = Kest_Reader_Find(format);
  // The id of the row found is compared again, so a row that stands for another id does not lend
  // its name. The result is never null; "?" covers a missing row and a row without a name.
  return row != nullptr && row->id == format && row->name != nullptr ? row->name : "?";
}

// Turns the raw number into an id first, so both overloads give the same names.
const char* Kest_Image_Get_Str_Format(uint16_t format) {
  return Kest_Image_Get_Str_Format(Image_Format_Of(format));
}

std::ostream& operator<<(std::ostream& out, Image_Format_Id id) {
  out << Image_Format_Number(id);
  const char* name = Kest_Image_Get_Str_Format(id);
  // Compares the characters and not the pointer. An id without a name is printed as its bare
  // number.
  if (std::strcmp(name, "?") != 0) out << " (" << name << ")";
  return out;
}

// Brings the text into the spelling of the table and returns the id of the first row that matches.
// None stands for a null text as well as for one that no keyword fits; an empty text fits none,
// since each keyword has at least one character to compare.
Image_Format_Id Kest_Image_From_Format_Str(const char* text) {
  if (text == nullptr) return F::None;
  char buffer[256];
  std::strncpy(buffer, text, sizeof buffer - 1);
  // strncpy writes no terminator when the text fills the space, so it is set by hand. Longer input
  // is cut to 255 characters, far more than the longest keyword needs.
  buffer[sizeof buffer - 1] = '\0';
  Str_Strip_Spaces(buffer);
  // Must follow the stripping: blanks turned into underscores first could no longer be removed as
  // blanks.
  for (char* c = buffer; *c != '\0'; ++c) {
    if (*c == ' ' || *c == '-') *c = '_';
  }
  // The first match wins. "JPEG 2000" has become "JPEG_2000": it fails "JPEG-2000_FILE" at the
  // tenth character, then matches "JPEG-2000" and gives the stream id. Had the plain "JPEG" row
  // come earlier, its four characters would have caught the text.
  for (const Format_Keyword& entry : Format_Keywords) {
    if (Keyword_Matches(buffer, entry)) return entry.id;
  }
  return F::None;
}
