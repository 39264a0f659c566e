// Entry points of the vendor image readers (imgconv/readers/local_*), one
// family per source, reached only through their rows of the reader table
// (format_table.cpp). Each reads under the family contract at the top of
// reader_input.h: bounded reads through the record's input, no state between
// calls, any thread, one record (or one list) per call. A single-form reader
// answers non-zero for success; a list reader the list to use, or NULL.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "imgconv/core/kest_image.h"
#include "platform/os/os_handle.h"
#include "support/utilcore/byte_source.h"

// Analyze 7.5 (ids 104 big-endian, 105 little-endian): the 348-byte header;
// the pixels are in the companion ".img" beside it.
int Analyze_Read_Header(Message_Owner window, Kest_Image* record);
// IGB (id 5): a text header of key:value tokens, the pixels after it.
int IGB_Read_Header(Message_Owner window, Kest_Image* record);
// Interfile 3.3 (id 91): key := value lines naming the data file; one
// record per frame group.
Kest_Image** Interfile_Read_Header(Message_Owner window, Kest_Image** list);
// Lumisys (id 32): a 2,048-byte header with a table of named fields.
int Lumisys_Read_Header(Message_Owner window, Kest_Image* record);
// Materialise (id 106): a text header of key and value lines.
int Materialise_Read_Header(Message_Owner window, Kest_Image* record);
// Medison (id 112): a 16,384-byte header before 8-bit voxels.
int Medison_Read_Header(Message_Owner window, Kest_Image* record);
// ATL I ultrasound (id 7): a 512-byte header, then JPEG streams end to end,
// one record per stream; their pixels are decoded by JPEG_Read_Image.
Kest_Image** ATL_Image_Read_Header(Message_Owner window, Kest_Image** list);
// MVL of the Medison kind (id 116): fixed sections, Cartesian or fan
// geometry, then 8-bit voxels.
int MVL_Medison_Read_Header(Message_Owner window, Kest_Image* record);
// MVL of the Samsung kind (id 117): a compound document whose streams are
// the volumes and their numbers; one record per volume.
Kest_Image** MVL_Samsung_Read_Header(Message_Owner window, Kest_Image** list);
// GE Lunar (id 150): coded header entries, listed only.
int GE_Lunar_Read_Header(Message_Owner window, Kest_Image* record);
// GE CT 9800 (id 16): block table, three headers, the image map and the
// difference-coded pixels its image reader decodes; the map is the storage.
int GE_CT9800_Read_Header(Message_Owner window, Kest_Image* record);
int GE_CT9800_Read_Image(Message_Owner window, Kest_Image* record);
void* GE_CT9800_Copy_Compression(Message_Owner window, const Kest_Image* source);
void GE_CT9800_Free_Header(Message_Owner window, Kest_Image* record);
// GE PACE (id 14): study and image blocks, plain or difference-coded pixels.
int GE_PACE_Read_Header(Message_Owner window, Kest_Image* record);
int GE_PACE_Read_Image(Message_Owner window, Kest_Image* record);
// GE Sytec (id 15): a 5,820-byte header before the pixels.
int GE_Sytec_Read_Header(Message_Owner window, Kest_Image* record);
// GE Signa 3 (id 10): eight header blocks before the pixels.
int GE_SIGNA_3_Read_Header(Message_Owner window, Kest_Image* record);
// GE Signa 4, 5 and 5B (id 12): a pixel header pointing at the suite, exam,
// series and image blocks; plain, rectangular, packed or difference-coded
// pixels, the packing table kept as the storage.
int GE_SIGNA_5_Read_Header(Message_Owner window, Kest_Image* record);
int GE_SIGNA_5_Read_Image(Message_Owner window, Kest_Image* record);
void* GE_SIGNA_5_Copy_Compression(Message_Owner window, const Kest_Image* source);
void GE_SIGNA_5_Free(Message_Owner window, Kest_Image* record);
// Elscint CT (id 62): a 1,024-byte header, the line table, raw or
// line-compressed pixels; the per-line table is the storage.
int Elscint_Read_Header(Message_Owner window, Kest_Image* record);
int Elscint_Read_Image(Message_Owner window, Kest_Image* record);
void* Elscint_Copy_Compression(Message_Owner window, const Kest_Image* source);
void Elscint_Free(Message_Owner window, Kest_Image* record);
// Imatron (id 85): directory-based file and slice headers, the slices'
// pixels after them.
int Imatron_Read_Header(Message_Owner window, Kest_Image* record);
// GE GEMS PET (id 135): a text file with its own dictionary, one record per
// image, each image's pixels in a blob of the same file.
Kest_Image** GE_GEMS_PET_Read_Header(Message_Owner window, Kest_Image** list);
// J.Morita CBCT (id 79): a text header at byte 25 with the volume's index
// ranges; acquisition values from companions in the folder above.
int JMorita_Read_Header(Message_Owner window, Kest_Image* record);
// Raw images with a text header (id 4): key:value tokens giving the
// pixels' offset, in this file or in a file beside it.
int Raw_Read_Header(Message_Owner window, Kest_Image* record);
// Tar archives (id 6): the first header block's checksum is traced; the
// members are not read, so the record carries no image.
Kest_Image** TAR_Read_Header(Message_Owner window, Kest_Image** list);
// Traces the checksum of a 512-byte tar header block beside the stored one.
int TAR_Check_Sum(Message_Owner window, const uint8_t* block);
// Siemens RDA spectroscopy (id 260): a spectrum and no image.
int Siemens_RDA_Read_Header(Message_Owner window, Kest_Image* record);
// Siemens SPF ultrasound volumes (id 132): "key value" lines, the voxels at
// a hexadecimal offset.
int Siemens_SPF_Read_Header(Message_Owner window, Kest_Image* record);
// Siemens NUMARIS 1 raw MR (id 50): a 4096-byte big-endian header whose
// directory places its parts, then little-endian pixels.
int Siemens_NUMARIS_1_Read_Header(Message_Owner window, Kest_Image* record);
// Siemens NUMARIS 2 raw MR and CT (id 51): a 5632-byte header whose
// directory places its parts, then the pixels.
int Siemens_NUMARIS_2_Read_Header(Message_Owner window, Kest_Image* record);
// Siemens SOMATOM PLUS 4 raw CT (id 53): an 8192-byte header, then the
// pixels.
int Siemens_SomatomPlus4_Read_Header(Message_Owner window, Kest_Image* record);
// Siemens SOMATOM AR (id 54) and VISION (id 57) raw CT and MR: a 6144-byte
// header, the pixels the last bytes of the input.
int Siemens_Vision_Read_Header(Message_Owner window, Kest_Image* record);
// Siemens SOMATOM PLUS raw CT (id 52): a 4096-byte header (its decoder is
// in siemens_raw.h), the matrix from the file's size, then the pixels.
int Siemens_SomatomPlus_Read_Header(Message_Owner window, Kest_Image* record);
// Siemens SOMATOM DR raw CT (id 55, and 56 for the copy written to tape):
// binary information and annotation blocks; plain pixels, or difference-coded
// rows its image reader decodes.
int Siemens_Somatom_DR_Read_Header(Message_Owner window, Kest_Image* record);
int Siemens_Somatom_DR_Read_Image(Message_Owner window, Kest_Image* record);
// Siemens ECAT 7 (id 136): the main header, the directory, one record per
// frame and gate with its voxels after its sub-header.
Kest_Image** Siemens_ECAT_Read_Header(Message_Owner window, Kest_Image** list);
// Philips QLAB ultrasound volumes (id 133): key=value words up to a form
// feed, the samples after it.
int Philips_QLAB_Read_Header(Message_Owner window, Kest_Image* record);
// Elscint Esteen MR (id 64): the "key = values" text files of a data set's
// folder, the pixels after the image file's text header.
int Elscint_Esteen_Read_Header(Message_Owner window, Kest_Image* record);
// Fonar MR (id 84): coded header blocks, one record per series; the pixels
// in the file of the header's name without its extension.
Kest_Image** Fonar_Read_Header(Message_Owner window, Kest_Image** list);
// Kretz (id 115): the magic and tagged entries of a 3D ultrasound file,
// walked by KretzFile_Read_Header_2; 8-, 16- or 32-bit voxels.
int KretzFile_Read_Header(Message_Owner window, Kest_Image* record);
// JPEG (id 123), JP2 file (124) and JPEG 2000 code stream (125): the marker
// analysis gives the geometry and the JPEG kind (kept as the compression),
// which chooses the decoder of the image reader. JPEG_Read_Image decodes any
// record whose pixel offset and file size delimit one JPEG stream.
int JPEG_Read_Header(Message_Owner window, Kest_Image* record);
int JPEG_Read_Image(Message_Owner window, Kest_Image* record);
// The offset of the code stream inside JP2 data (the "jp2c" box's contents),
// or 0 when there is none or the signature box is damaged (reported). A
// palette that maps the code stream's one component to colour becomes the
// record's (when `record` is given and has none), its pixels the indices;
// another palette is named in a warning.
uint32_t JPG2K_Box(const uint8_t* data, uint32_t length, Kest_Image* record);
// A record whose pixels a JPEG 2000 code stream holds: the stream states
// each component's depth and sign (its SIZ marker) and the decoder hands the
// samples over in this machine's order, so no value range reopens them.
void JPEG_2000_Order_Stated(Kest_Image* record);
// The decoders a caller of JPEG_Store_Stream takes, by JPEG kind.
enum JPEG_Decoders : unsigned {
  JPEG_Decode_Lossless = 1,  // 0x81: the own lossless decoder
  JPEG_Decode_Grey = 2,      // 0x82: the own DCT decoder (8 or 12 bits)
  JPEG_Decode_J2K = 4,       // 0x84: OpenJPEG
  JPEG_Decode_Colour = 8,    // 0x86: libjpeg-turbo, R, G, B bytes
  JPEG_Decode_Any = 15,
};
// Decodes the JPEG stream `data` (n bytes) of the record's kind (its
// compression) with the decoders `decoders` allows, and stores it as the
// record's pixels when its size is the record's. 1, or 0 after "Unable to
// read JPEG image" (or the reformat's report).
int JPEG_Store_Stream(Message_Owner window, Kest_Image* record, const uint8_t* data, uint32_t n,
                      unsigned decoders);
// The JPEG decoder's message functions for the readers of this family: an
// error line or a warning line.
void JPEG_Hook_Error(const char* format, va_list args);
void JPEG_Hook_Warning(const char* format, va_list args);
// LEAD Technologies optical scanner (id 30): patient, exam and image tables
// of a text header; the picture is the JPEG file the image table names,
// beside the header.
int Lead_Read_Header(Message_Owner window, Kest_Image* record);
int Lead_Read_Image(Message_Owner window, Kest_Image* record);
// Camtronics XA (id 118): a series header, then frames of lossless JPEG or
// raw 8-bit pixels, one record per frame; patient data from the companion
// "header". The image reader decodes the JPEG frames.
Kest_Image** Camtronics_XA_Read_Header(Message_Owner window, Kest_Image** list);
int Camtronics_XA_Read_Image(Message_Owner window, Kest_Image* record);
// Pegasus (id 95): one JPEG 2000 code stream; a DICOM file beside it of the
// same name with ".dcm" fills the records. The image reader decodes the
// stream.
Kest_Image** Pegasus_Read_Header(Message_Owner window, Kest_Image** list);
int Pegasus_Read_Image(Message_Owner window, Kest_Image* record);
// Picker IQ/PQ (id 80): a text preamble describing a key directory and a
// value area of text fields; plain big-endian or word-coded pixels, both
// read by the image reader (the coded ones by Picker_Read_Compressed).
int Picker_Read_Header(Message_Owner window, Kest_Image* record);
int Picker_Read_Image(Message_Owner window, Kest_Image* record);
int Picker_Read_Compressed(Message_Owner window, Kest_Image* record);
// Picker IIF (id 81): a tail of tagged entries after the 8-bit images, in
// blocks; one record per block with image data.
Kest_Image** Picker_IIF_Read_Header(Message_Owner window, Kest_Image** list);
// Toshiba NM (id 28): ACR-NEMA 1.0 headers behind 64-byte blocks, each read
// by the DICOM header reader from memory; the pixels stay in the file.
Kest_Image** Toshiba_NM_Read_Header(Message_Owner window, Kest_Image** list);
// Toshiba PD (id 68): the PD file's 512-byte blocks, slice-part texts, one
// pixel file per series and pilot images beside it; one record per series.
Kest_Image** Toshiba_PD_Read_Header(Message_Owner window, Kest_Image** list);
// Toshiba VF (id 67): a block database of typed attribute blocks whose tree
// names the images, with a patient database in the parent folder.
Kest_Image** Toshiba_VF_Read_Header(Message_Owner window, Kest_Image** list);
// pQCT (id 86): a prefix and length-prefixed records before the pixels; a
// multi-image file's strips are laid out by its image reader, their
// positions kept in the storage record.
int Dichte_pQCT_Read_Header(Message_Owner window, Kest_Image* record);
int Dichte_pQCT_Read_Image(Message_Owner window, Kest_Image* record);
void* Dichte_pQCT_Copy_Compression(Message_Owner window, const Kest_Image* source);
void Dichte_pQCT_Free(Message_Owner window, Kest_Image* record);
// ADAC NM (id 137): a chain of tagged header blocks before the pixels; the
// dispatcher's list with its one record (slices and frames hold the images).
Kest_Image** ADAC_Read_Header(Message_Owner window, Kest_Image** list);
// Philips MRH1 (id 71): keyed blocks up to "EOF1"; the "IMG1" block's row
// deltas are decoded by its image reader.
int Philips_MRH1_Read_Header(Message_Owner window, Kest_Image* record);
int Philips_MRH1_Read_Image(Message_Owner window, Kest_Image* record);
// Philips CT JUSTFF (id 72): tagged items up to the pixel item, whose data
// the raw read takes.
int Philips_JUSTFF_Read_Header(Message_Owner window, Kest_Image* record);
// Shimadzu SCT-5000 (id 75): a 512-byte header, then lines of words its
// image reader decodes from the bottom row up.
int Shimadzu_Read_Header(Message_Owner window, Kest_Image* record);
int Shimadzu_Read_Image(Message_Owner window, Kest_Image* record);
// Shimadzu MR (id 77): a 1,544-byte header and a table of slice records;
// one record of all the slices, each at its own offset.
Kest_Image** Shimadzu_MR_Read_Header(Message_Owner window, Kest_Image** list);
// Sirona CBCT (id 78): one gzip member per slice, beside the "proj" and
// "vol" companions its name leads to; the image reader inflates the slice.
int Sirona_Read_Header(Message_Owner window, Kest_Image* record);
int Sirona_Read_Image(Message_Owner window, Kest_Image* record);
// Its companions' values: the "proj" text after its UTF-8 mark, the
// inflated "vol" text (both zero-ended). 1.
int Sirona_Read_Header_Proj(Message_Owner window, const char* text, Kest_Image* record);
int Sirona_Read_Header_Vol(Message_Owner window, const char* text, Kest_Image* record);
// The value between the first pair of double quotes after `key` ("kv=") in
// an element's text; empty when absent. Has tells an empty value from none.
std::string Sirona_Get_Attribute(const char* element, const char* key);
bool Sirona_Has_Attribute(const char* element, const char* key);
// Philips HDL1 CT and Hitachi MPR/AIRIS MR (ids 70 and 65): a 1,024-byte
// header laid out by its image code; raw pixels, or COMPACK, PACK and pilot
// pixels its image reader decodes. Read_Header_2 converts the 1,024 header
// bytes alone.
int Philips_HDL1_Read_Header(Message_Owner window, Kest_Image* record);
int Philips_HDL1_Read_Header_2(Message_Owner window, const uint8_t* header, Kest_Image* record);
int Philips_HDL1_Read_Image(Message_Owner window, Kest_Image* record);
// Optimed XA (id 119): one run of an angiography archive, its frames
// lossless JPEG streams behind their sizes or raw 8-bit frames, one record
// per frame; the patient and the run's entry in "ARCHIVE.PAT" beside it.
// The image reader decodes the JPEG frames.
Kest_Image** Optimed_XA_Compressed_Read_Header(Message_Owner window, Kest_Image** list);
int Optimed_XA_Compressed_Read_Image(Message_Owner window, Kest_Image* record);
// SMIS / MRSS / AVT MR (id 82): a 256-byte image header and a comment before
// the pixels, the scanner's parameter lines after them. Read_Header_2a
// decodes the 256 header bytes, Read_Header_2b a NUL-ended parameter text
// (0 only after a memory report); Split_Words gives a parameter line's words.
int SMIS_Read_Header(Message_Owner window, Kest_Image* record);
int SMIS_Read_Header_2a(Message_Owner window, const uint8_t* header, Kest_Image* record);
int SMIS_Read_Header_2b(Message_Owner window, const char* text, Kest_Image* record);
std::vector<std::string> SMIS_Split_Words(std::string_view line);
// Pictures: GIF (id 122), BMP (126) and PNG (128) through the picture
// decoders of platform/imaging, as four 8-bit samples a pixel (red, green,
// blue, alpha) from the top row down. GDI_Read_Image also decodes the TIFF
// files the TIFF family leaves to those decoders (129).
int PNG_Read_Header(Message_Owner window, Kest_Image* record);
int GDI_Read_Image(Message_Owner window, Kest_Image* record);
// Uncompressed TIFF (id 130), walked without libtiff: one record per
// subfile, each keeping its strips (count, then offset and byte count pairs)
// as its storage; the image reader joins the strips.
Kest_Image** TIFF_Read_Header_Uncompressed(Message_Owner window, Kest_Image** list);
int TIFF_Read_Image_Uncompressed(Message_Owner window, Kest_Image* record);
void* TIFF_Copy_Strip_Table(Message_Owner window, const Kest_Image* source);
void TIFF_Free_Strip_Table(Message_Owner window, Kest_Image* record);
// Bruker MR studies (id 9): the JCAMP-DX parameter files of a reconstruction
// folder and of its study tree, one record per image plane of "2dseq"; the
// pixels of every plane are read during the header read. The image reader
// is never reached (the records stay uncompressed) and reads nothing.
Kest_Image** Bruker_Read_Header(Message_Owner window, Kest_Image** list);
int Bruker_Read_Image(Message_Owner window, Kest_Image* record);
// TIFF files read through libtiff (plain TIFF, id 120): the format probe of
// the TIFF family (110 DEFF, 111 DSR, 120, 129 pictures, 130 uncompressed),
// the header from the standard tags with the open handle kept as the
// storage, and the pixels as stored. The storage hooks serve the family,
// 130's strip table included.
struct Tiff_Entry;
Image_Format_Id TIFF_Get_Format(Message_Owner window, Byte_Source& bytes);
int TIFF_Read_Header(Message_Owner window, Kest_Image* record);
int TIFF_Read_Header_Tags(Message_Owner window, Kest_Image* record);
int TIFF_Read_Image(Message_Owner window, Kest_Image* record);
// The strip tables of DSR and DEFF clips for the record's open handle, built
// once per handle before their frames are read (by TIFF_Read_Image). Always 1.
int TIFF_Image_PreProc(Message_Owner window, Kest_Image* record);
void* TIFF_Copy_Compression(Message_Owner window, const Kest_Image* source);
void TIFF_Free_Header(Message_Owner window, Kest_Image* record);
// The standard fields of a TIFF whose pixels another decoder reads, from
// our own walk of its directories; one entry's data into the record.
int TIFF_Read_Header_Raw(Message_Owner window, Kest_Image* record);
int TIFF_Raw_Tag_Fill(Kest_Image* record, int order, const Tiff_Entry& entry, const std::vector<uint8_t>& data);
// Varian FDF (id 108): a text header of typed statements ended by a form
// feed and a NUL, with "procpar" beside it and "studypar" one folder up;
// 2D samples by the generic read, 3D planes turned by the image reader.
int Varian_Read_Header(Message_Owner window, Kest_Image* record);
int Varian_Read_Image(Message_Owner window, Kest_Image* record);
