// The rows of the reader table (imgconv/core/reader_table.h), in the order
// format detection tests the formats; formats detection never answers (a
// reader sets them, or a caller forces them) follow. A reader is added by
// filling its format's row here.
#include <array>
#include <type_traits>

#include "imgconv/core/reader_table.h"
#include "imgconv/dicom/codecs.h"
#include "imgconv/dicom/dicom_reader.h"
#include "imgconv/dicom/nema_pixel.h"
#include "imgconv/readers/vendor_readers.h"

namespace {

using F = Image_Format_Id;

constexpr Kest_Reader_Row Not_A_Format(F id, const char* name) {
  return {id, name, Reader_State::Not_A_Format, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
}

// A format whose reader this program does not have yet.
constexpr Kest_Reader_Row Not_Built_Here(F id, const char* name) {
  return {id, name, Reader_State::Not_Built_Here, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
}

// The DICOM reader's rows: one header reader; the pixels of the formats that
// keep them in (7FE0,0010) go through its pixel read, and those with a frame
// table keep it as their storage.
enum class Dicom_Pixels { None, Pixel_Data, Pixel_Data_With_Table };
constexpr Kest_Reader_Row Dicom(F id, const char* name, Dicom_Pixels pixels,
                                Kest_Format_Probe_Fct probe = nullptr) {
  const bool table = pixels == Dicom_Pixels::Pixel_Data_With_Table;
  return {id,
          name,
          Reader_State::Built,
          probe,
          nullptr,
          &NEMA_Read_Image_Header,
          pixels != Dicom_Pixels::None ? &NEMA_Read_Image : nullptr,
          table ? &NEMA_Copy_Compression : nullptr,
          table ? &NEMA_Free_Header : nullptr};
}

// Compressed SPI: the DICOM header reader, the pixels in the private groups
// 7F00, 7F01... decoded by the SPI codec, whose code table is the storage.
constexpr Kest_Reader_Row Spi(F id, const char* name, Kest_Image_Reader_Fct read_image) {
  return {id,     name, Reader_State::Built, nullptr, nullptr, &NEMA_Read_Image_Header,
          read_image, &SPI_Copy_Storage, &SPI_Free_Storage};
}

// A built row's header reader is a function, never a null pointer: the
// builders take it by its own type, so a row written with nullptr in its
// place does not compile. (A constexpr test of the pointer against null
// would not hold in the sanitizer builds, where a function's address is
// not known to be non-null before link time.)
template <typename Given, typename Expected>
constexpr void Expect_Function() {
  static_assert(std::is_same_v<Given, Expected>, "a built row needs its header reader");
}

// A vendor reader: its header reader, the pixels by the generic raw read.
template <typename Header>
constexpr Kest_Reader_Row Vendor(F id, const char* name, Header header) {
  Expect_Function<Header, Kest_Header_Single_Fct>();
  return {id, name, Reader_State::Built, nullptr, header, nullptr, nullptr, nullptr, nullptr};
}
// A vendor reader whose pixels its own image reader decodes, with the copy
// and release of its storage record when it keeps one.
template <typename Header>
constexpr Kest_Reader_Row Vendor_Decoded(F id, const char* name, Header header, Kest_Image_Reader_Fct read_image,
                                         Kest_Storage_Copy_Fct copy = nullptr,
                                         Kest_Storage_Free_Fct release = nullptr) {
  Expect_Function<Header, Kest_Header_Single_Fct>();
  return {id, name, Reader_State::Built, nullptr, header, nullptr, read_image, copy, release};
}
template <typename Header>
constexpr Kest_Reader_Row Vendor_List(F id, const char* name, Header header) {
  Expect_Function<Header, Kest_Header_List_Fct>();
  return {id, name, Reader_State::Built, nullptr, nullptr, header, nullptr, nullptr, nullptr};
}
// A vendor list reader whose records' compressed pixels its image reader
// decodes, with the copy and release of its storage record when it keeps one.
template <typename Header>
constexpr Kest_Reader_Row Vendor_List_Decoded(F id, const char* name, Header header,
                                              Kest_Image_Reader_Fct read_image,
                                              Kest_Storage_Copy_Fct copy = nullptr,
                                              Kest_Storage_Free_Fct release = nullptr) {
  Expect_Function<Header, Kest_Header_List_Fct>();
  return {id, name, Reader_State::Built, nullptr, nullptr, header, read_image, copy, release};
}

// A TIFF format read through libtiff: its header reader, its pixel reader,
// and the family's storage hooks (the open handle is never copied).
constexpr Kest_Reader_Row Tiff_Row(F id, const char* name, Kest_Format_Probe_Fct probe = nullptr) {
  return {id, name, Reader_State::Built, probe, &TIFF_Read_Header, nullptr, &TIFF_Read_Image,
          &TIFF_Copy_Compression, &TIFF_Free_Header};
}

constexpr auto P = Dicom_Pixels::Pixel_Data;
constexpr auto T = Dicom_Pixels::Pixel_Data_With_Table;

constexpr std::array Rows{
    Not_A_Format(F::Unknown, "Unknown Format"),
    Not_A_Format(F::Not_Image, "Not an image"),
    // Found by detection's own tests on the first 80 bytes.
    Vendor(F::Raw, "Raw Image File", &Raw_Read_Header),
    Vendor(F::Materialise, "Materialise", &Materialise_Read_Header),
    Vendor_List(F::Adac, "ADAC", &ADAC_Read_Header),
    Vendor_List_Decoded(F::Atl_I, "ATL I", &ATL_Image_Read_Header, &JPEG_Read_Image),
    Vendor_Decoded(F::Png, "PNG", &PNG_Read_Header, &GDI_Read_Image),
    Vendor_Decoded(F::Bmp, nullptr, &PNG_Read_Header, &GDI_Read_Image),
    Vendor_Decoded(F::Gif, "GIF", &PNG_Read_Header, &GDI_Read_Image),
    Vendor_List(F::Fonar, "FONAR", &Fonar_Read_Header),
    Vendor_List(F::Interfile_3_3, "INTERFILE 3.3", &Interfile_Read_Header),
    Vendor_Decoded(F::Ge_Ct_9800, "GE CT 9800", &GE_CT9800_Read_Header, &GE_CT9800_Read_Image,
                   &GE_CT9800_Copy_Compression, &GE_CT9800_Free_Header),
    Vendor_Decoded(F::Philips_Mrh1, "Philips MRH1", &Philips_MRH1_Read_Header, &Philips_MRH1_Read_Image),
    Vendor(F::Philips_Justff, "Philips CT Tomoscan (JUSTFF)", &Philips_JUSTFF_Read_Header),
    Vendor(F::Igb, "IGB", &IGB_Read_Header),
    Vendor_List_Decoded(F::Bruker, "Bruker", &Bruker_Read_Header, &Bruker_Read_Image),
    Vendor(F::Kretz, "Kretz File", &KretzFile_Read_Header),
    Vendor(F::Lumisys, "Lumisys", &Lumisys_Read_Header),
    Not_Built_Here(F::Lumisys_Compressed, "Lumisys compressed"),
    Vendor(F::Elscint_Esteen, "ELSCINT Esteen MR", &Elscint_Esteen_Read_Header),
    Vendor_List(F::Picker_Iif, "Picker IIF", &Picker_IIF_Read_Header),
    Vendor_List_Decoded(F::Camtronics_Xa, "Camtronics XA", &Camtronics_XA_Read_Header,
                        &Camtronics_XA_Read_Image),
    Vendor_Decoded(F::Lead_Optical, "LEAD Technologies optical scanner", &Lead_Read_Header,
                   &Lead_Read_Image),
    Vendor_List_Decoded(F::Optimed_Xa, "Optimed XA", &Optimed_XA_Compressed_Read_Header,
                        &Optimed_XA_Compressed_Read_Image),
    Vendor_List(F::Gems_Pet, "GE GEMS PET", &GE_GEMS_PET_Read_Header),
    Vendor(F::Avs_Field, nullptr, &Philips_QLAB_Read_Header),
    Vendor_List(F::Ecat, "SIEMENS ECAT", &Siemens_ECAT_Read_Header),
    Vendor(F::Volume_Text, nullptr, &Siemens_SPF_Read_Header),
    Vendor_List(F::Toshiba_Vf, "Toshiba VF", &Toshiba_VF_Read_Header),
    Vendor(F::Analyze, "Analyze 7.5", &Analyze_Read_Header),
    Vendor(F::Analyze_Little, "Analyze 7.5", &Analyze_Read_Header),
    Vendor_Decoded(F::Pqct, "pQCT", &Dichte_pQCT_Read_Header, &Dichte_pQCT_Read_Image,
                   &Dichte_pQCT_Copy_Compression, &Dichte_pQCT_Free),
    Vendor(F::Spectro_Text, nullptr, &Siemens_RDA_Read_Header),
    Vendor(F::Morita_Cbct, "J.Morita CBCT", &JMorita_Read_Header),
    Vendor_Decoded(F::Sirona_Cbct, "SIRONA CBCT", &Sirona_Read_Header, &Sirona_Read_Image),
    Vendor(F::Lunar_Entries, nullptr, &GE_Lunar_Read_Header),
    // From 512 bytes on.
    Vendor_Decoded(F::Ge_Pace, "GE PACE", &GE_PACE_Read_Header, &GE_PACE_Read_Image),
    Vendor(F::Ge_Sytec, "GE SYTEC", &GE_Sytec_Read_Header),
    Dicom(F::Papyrus_3_0, "PAPYRUS 3.0", P),
    Vendor_Decoded(F::Elscint, "ELSCINT", &Elscint_Read_Header, &Elscint_Read_Image, &Elscint_Copy_Compression,
                   &Elscint_Free),
    // The DICOM probe answers these seven; the Toshiba NM headers are cut out
    // of their file by their own reader.
    Dicom(F::Dicom_File, "DICOM FILE", T, &NEMA_Probe),
    Dicom(F::Dicom, "DICOM", T),
    Dicom(F::Nema_1, "NEMA 1", T),
    Dicom(F::Nema_2, "NEMA 2", T),
    Vendor_List(F::Toshiba_Nema_Nm, "TOSHIBA NEMA NM", &Toshiba_NM_Read_Header),
    Dicom(F::Fuji_Dicom, "FUJI DICOM", Dicom_Pixels::None),
    Dicom(F::Spi, "SPI", T),
    // The TIFF probe answers these; the companion files turn a plain TIFF
    // into an ultrasound one.
    Tiff_Row(F::Tiff, "TIFF", &TIFF_Get_Format),
    Tiff_Row(F::Siemens_Us, "SIEMENS US"),
    Vendor_Decoded(F::Tiff_General, "TIFF", &TIFF_Read_Header, &GDI_Read_Image),
    Vendor_List_Decoded(F::Tiff_Uncompressed, nullptr, &TIFF_Read_Header_Uncompressed, &TIFF_Read_Image_Uncompressed,
                        &TIFF_Copy_Strip_Table, &TIFF_Free_Strip_Table),
    Vendor_Decoded(F::Jpeg, "JPEG", &JPEG_Read_Header, &JPEG_Read_Image),
    Vendor_List_Decoded(F::Pegasus, "PEGASUS", &Pegasus_Read_Header, &Pegasus_Read_Image),
    Vendor_Decoded(F::Jpeg_2000_Stream, "JPEG-2000 code stream", &JPEG_Read_Header,
                   &JPEG_Read_Image),
    Vendor_Decoded(F::Jpeg_2000_File, "JPEG-2000 file box", &JPEG_Read_Header, &JPEG_Read_Image),
    Vendor_Decoded(F::Ge_Signa_5, "GE SIGNA-5", &GE_SIGNA_5_Read_Header, &GE_SIGNA_5_Read_Image,
                   &GE_SIGNA_5_Copy_Compression, &GE_SIGNA_5_Free),
    // From the first 300 bytes.
    Dicom(F::Sienet, "SIEMENS SIENET", Dicom_Pixels::None),
    Dicom(F::Sienet_Swapped, "SIEMENS SIENET (byte swapped)", Dicom_Pixels::None),
    Vendor_Decoded(F::Hitachi_Mpr, "Hitachi MPR/AIRIS", &Philips_HDL1_Read_Header, &Philips_HDL1_Read_Image),
    Vendor_Decoded(F::Philips_Hdl1, "Philips HDL1", &Philips_HDL1_Read_Header, &Philips_HDL1_Read_Image),
    Vendor_Decoded(F::Picker_Iq_Pq, "PICKER IQ/PQ", &Picker_Read_Header, &Picker_Read_Image),
    Vendor(F::Somatom_Ar, "SIEMENS SOMATOM AR", &Siemens_Vision_Read_Header),
    Vendor(F::Siemens_Vision, "SIEMENS VISION", &Siemens_Vision_Read_Header),
    Vendor(F::Somatom_Plus_4, "SIEMENS SOMATOM PLUS 4", &Siemens_SomatomPlus4_Read_Header),
    Vendor_Decoded(F::Varian, "Varian", &Varian_Read_Header, &Varian_Read_Image),
    Vendor_List(F::Shimadzu_Mr, "SHIMADZU MR", &Shimadzu_MR_Read_Header),
    Vendor(F::Smis, "SMIS NMR", &SMIS_Read_Header),
    Vendor_List(F::Tar, "TAR", &TAR_Read_Header),
    // Signatures further in.
    Vendor_Decoded(F::Shimadzu_Sct, "SHIMADZU SCT-5000", &Shimadzu_Read_Header, &Shimadzu_Read_Image),
    Vendor_Decoded(F::Somatom_Dr, "SIEMENS SOMATOM DR", &Siemens_Somatom_DR_Read_Header,
                   &Siemens_Somatom_DR_Read_Image),
    Vendor_List(F::Toshiba_Pd, "Toshiba PD", &Toshiba_PD_Read_Header),
    Vendor(F::Imatron, "IMATRON", &Imatron_Read_Header),
    Vendor(F::Somatom_Plus, "SIEMENS SOMATOM PLUS", &Siemens_SomatomPlus_Read_Header),
    Vendor_List(F::Mvl_Samsung, "MVL (Samsung)", &MVL_Samsung_Read_Header),
    Vendor(F::Medison, "MEDISON", &Medison_Read_Header),
    Vendor_Decoded(F::Somatom_Dr_2560, "SIEMENS SOMATOM DR", &Siemens_Somatom_DR_Read_Header,
                   &Siemens_Somatom_DR_Read_Image),
    Vendor(F::Ge_Signa_3, "GE SIGNA-3", &GE_SIGNA_3_Read_Header),
    Vendor(F::Mvl_Medison, "MVL (Medison)", &MVL_Medison_Read_Header),
    // Never answered by detection: set by a reader or forced by the caller.
    Not_Built_Here(F::Ge_Signa_4, "GE SIGNA-4"),
    Not_Built_Here(F::Nema_Compressed, "NEMA COMPRESSED"),
    Not_Built_Here(F::Isac, "IS&C"),
    Vendor(F::Numaris_1, "SIEMENS NUMARIS 1", &Siemens_NUMARIS_1_Read_Header),
    Vendor(F::Numaris_2, "SIEMENS NUMARIS 2", &Siemens_NUMARIS_2_Read_Header),
    Spi(F::Spi_Compressed, "SIEMENS SPI (compressed)", &SPI_Read_Image),
    Spi(F::Spi_Lempel_Ziv, "SIEMENS SPI (compressed with Lempel-Ziv)", &SPI_LZ_Read_Image),
    Not_Built_Here(F::Elscint_Rice, "ELSCINT DICOM Lossless Rice"),
    Not_Built_Here(F::Philips_Pmsct, "Philips DICOM PMSCT"),
    Not_Built_Here(F::Interfile_3_2, "INTERFILE 3.2"),
    Not_Built_Here(F::Papyrus_2, "PAPYRUS 2"),
    Dicom(F::Papyrus_3_1, "PAPYRUS 3.1", P),
    Tiff_Row(F::Deff, "DEFF"),
    Tiff_Row(F::Dsr, "DSR"),
    Not_Built_Here(F::Targa, "TARGA"),
};

// Each id has one row, and a row that is not built has no function at all
// (its pointers are all the null literal, which every build can compare).
// That a built row has exactly one header reader its builder makes sure.
constexpr bool Rows_Are_Sound() {
  for (std::size_t i = 0; i < Rows.size(); ++i) {
    const Kest_Reader_Row& row = Rows[i];
    for (std::size_t j = i + 1; j < Rows.size(); ++j)
      if (Rows[j].id == row.id) return false;
    if (row.state != Reader_State::Built &&
        (row.header_single != nullptr || row.header_list != nullptr || row.probe != nullptr ||
         row.read_image != nullptr || row.copy_storage != nullptr || row.free_storage != nullptr))
      return false;
  }
  return true;
}
static_assert(Rows_Are_Sound(), "one row per id; rows not built have no function");

}  // namespace

std::span<const Kest_Reader_Row> Kest_Reader_Table() { return Rows; }
