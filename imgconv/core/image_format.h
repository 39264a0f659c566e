// Image_Format_Id: which file format a record's header came from, and so
// which reader handles it.
//
// The numbers are fixed: stored scripts, the conversion rules and saved data
// carry them, so a value is never renumbered and a new format takes a number
// of its own. Record fields and the conversion rules hold the id with the
// no-image bit (Image_Format_No_Image) possibly set; compare ids through
// Image_Format_Base when that bit may be there.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <iosfwd>

enum class Image_Format_Id : uint16_t {
  None = 0,              // no keyword matched; detection after an I/O error
  Unknown = 1,           // no known format
  Not_Image = 2,         // a file of an image set that holds no image
  Raw = 4,
  Igb = 5,
  Tar = 6,
  Atl_I = 7,
  Bruker = 9,
  Ge_Signa_3 = 10,
  Ge_Signa_4 = 11,
  Ge_Signa_5 = 12,
  Ge_Pace = 14,
  Ge_Sytec = 15,
  Ge_Ct_9800 = 16,
  Nema_1 = 21,
  Nema_2 = 22,
  Dicom = 23,
  Nema_Compressed = 24,
  Dicom_File = 25,
  Isac = 26,
  Toshiba_Nema_Nm = 28,
  Fuji_Dicom = 29,
  Lead_Optical = 30,
  Lumisys = 32,
  Lumisys_Compressed = 33,
  Sienet = 45,
  Sienet_Swapped = 46,
  Numaris_1 = 50,
  Numaris_2 = 51,
  Somatom_Plus = 52,
  Somatom_Plus_4 = 53,
  Somatom_Ar = 54,
  Somatom_Dr = 55,
  Somatom_Dr_2560 = 56,  // the variant whose signature lies at offset 2560
  Siemens_Vision = 57,
  Spi = 58,
  Spi_Compressed = 60,
  Spi_Lempel_Ziv = 61,
  Elscint = 62,
  Elscint_Rice = 63,
  Elscint_Esteen = 64,
  Hitachi_Mpr = 65,
  Toshiba_Vf = 67,
  Toshiba_Pd = 68,
  Philips_Hdl1 = 70,
  Philips_Mrh1 = 71,
  Philips_Justff = 72,
  Philips_Pmsct = 73,
  Shimadzu_Sct = 75,
  Shimadzu_Mr = 77,
  Sirona_Cbct = 78,
  Morita_Cbct = 79,
  Picker_Iq_Pq = 80,
  Picker_Iif = 81,
  Smis = 82,
  Fonar = 84,
  Imatron = 85,
  Pqct = 86,
  Interfile_3_2 = 90,
  Interfile_3_3 = 91,
  Pegasus = 95,
  Papyrus_2 = 100,
  Papyrus_3_0 = 101,
  Papyrus_3_1 = 102,
  Analyze = 104,         // big-endian
  Analyze_Little = 105,
  Materialise = 106,
  Varian = 108,
  Deff = 110,
  Dsr = 111,
  Medison = 112,
  Siemens_Us = 113,
  Kretz = 115,
  Mvl_Medison = 116,
  Mvl_Samsung = 117,
  Camtronics_Xa = 118,
  Optimed_Xa = 119,
  Tiff = 120,
  Targa = 121,
  Gif = 122,
  Jpeg = 123,
  Jpeg_2000_File = 124,
  Jpeg_2000_Stream = 125,
  Bmp = 126,
  Png = 128,
  Tiff_General = 129,
  Tiff_Uncompressed = 130,
  Volume_Text = 132,     // a text volume file opening with "3DVolume {"
  Avs_Field = 133,
  Gems_Pet = 135,
  Ecat = 136,
  Adac = 137,
  Lunar_Entries = 150,   // coded-entry files of a bone densitometer family
  Spectro_Text = 260,    // a spectroscopy text header opening with ">>> "
};

// The bit of a record's `format` that marks a record carrying no image to read.
inline constexpr uint16_t Image_Format_No_Image = 0x1000;

// The stored number of an id.
[[nodiscard]] constexpr uint16_t Image_Format_Number(Image_Format_Id id) {
  return static_cast<uint16_t>(id);
}

// The id a stored number names (any 16-bit number; unknown numbers have no
// name and no reader).
[[nodiscard]] constexpr Image_Format_Id Image_Format_Of(uint16_t number) {
  return static_cast<Image_Format_Id>(number);
}

// True when the no-image bit is set.
[[nodiscard]] constexpr bool Image_Format_Without_Image(Image_Format_Id id) {
  return (Image_Format_Number(id) & Image_Format_No_Image) != 0;
}

// The id with the no-image bit set.
[[nodiscard]] constexpr Image_Format_Id Image_Format_Mark_No_Image(Image_Format_Id id) {
  return Image_Format_Of(static_cast<uint16_t>(Image_Format_Number(id) | Image_Format_No_Image));
}

// The id with the no-image bit cleared.
[[nodiscard]] constexpr Image_Format_Id Image_Format_Base(Image_Format_Id id) {
  return Image_Format_Of(static_cast<uint16_t>(Image_Format_Number(id) & ~Image_Format_No_Image));
}

// The id among `ids`.
[[nodiscard]] constexpr bool Image_Format_In(Image_Format_Id id,
                                             std::initializer_list<Image_Format_Id> ids) {
  for (Image_Format_Id one : ids)
    if (one == id) return true;
  return false;
}

// Writes the number and, when it has one, the name ("25 (DICOM FILE)"), so
// that test failures and traces read as formats.
std::ostream& operator<<(std::ostream& out, Image_Format_Id id);
