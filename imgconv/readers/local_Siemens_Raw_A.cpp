// Siemens NUMARIS 2 raw MR and CT: a 5632-byte little-endian header, VAX
// floats, then the pixels. The header opens with a directory whose entries
// give each part's record number; the DICOM reader hands the same block to
// the decoder when a Siemens DICOM file keeps it in a private element.
//
// Every part is read only when all its fields lie inside the block: a part
// the directory places outside it, or across its end, is reported and
// skipped, and the rest of the header still reads.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "imgconv/core/image_names.h"
#include "imgconv/readers/reader_fields.h"
#include "imgconv/readers/reader_input.h"
#include "imgconv/readers/siemens_raw.h"
#include "imgconv/readers/vendor_readers.h"
#include "support/dicomlib/values.h"
#include "support/utilcore/messages.h"

namespace {

// Decodes the 5632-byte header block into the image record and, when listing is on, prints its
// fields. The file entry point reads the block from offset 0 and passes it to the block decoder,
// which callers holding the bytes already can use directly. That decoder turns the directory's
// record numbers into byte offsets, sets the pixel offset, then runs one function per part. The
// field tables serve twice, as the listing layout and as the extent that must fit in the block, so
// a part function may read only bytes its table covers. A return of 0 from a part function ends
// the decoding, whereas a part that was skipped does not.
constexpr char Siemens_Raw_A_Module[] = "local_Siemens_Raw_A";
constexpr std::size_t Block_Size = Siemens_NUMARIS_2_Block;
constexpr int Max_Entries = 10;
constexpr int First_Record = 5;  // the record numbers count from the file's start, 5 records before the block's
// A record size of 512 or less is used as it stands, without halving.
constexpr int64_t Smallest_Halved_Record = 512;

using K = Siemens_Field_Kind;

// Each row holds an offset from the start of the part, a kind, a text width and the label shown.
// The width is 0 for the numeric kinds, whose size follows from the kind.
constexpr Siemens_Field Installation_Fields[] = {
    {0, K::Text, 4, "installation"}, {4, K::Text, 20, "installation name"}, {16, K::Text, 8, "Soft version"},
    {24, K::Text, 8, "Soft Level"},  {32, K::Text, 32, "Serial num"},
};

// The last row ends at 116 + 8 = 124, so the part can start no later than byte 5632 - 124 = 5508.
// Adding a row further out makes the bounds test stricter for the whole part.
constexpr Siemens_Field Patient_Fields[] = {
    {0, K::Text, 26, "Name"},         {28, K::Text, 12, "ID"},      {40, K::Text, 10, "Birthday"},
    {52, K::Text, 2, "Sex"},          {56, K::Text, 26, "Maiden name"}, {84, K::Text, 26, "Physician"},
    {112, K::Hex, 0, "Study Num"},    {116, K::Text, 8, "Study Name"},
};

constexpr Siemens_Field Image_Fields[] = {
    {8, K::Hex, 0, "image mask"},
    {128, K::Short, 0, "image code"},
    {138, K::Short, 0, "matrix X"},
    {140, K::Short, 0, "matrix Y"},
    {148, K::Short, 0, "nb bits/pix"},
    {154, K::Short, 0, "Window upper value"},
    {156, K::Short, 0, "Window lower value"},
    {158, K::Short, 0, "Window width"},
    {160, K::Short, 0, "Window center"},
    {172, K::Short, 0, "Magnified Area X pos"},
    {174, K::Short, 0, "Magnified Area Y pos"},
    {176, K::Short, 0, "Magnified Area X dim"},
    {178, K::Short, 0, "Magnified Area Y dim"},
    {184, K::Short, 0, "Min Pixel Value"},
    {186, K::Short, 0, "Max Pixel Value"},
    {194, K::Short, 0, "view direction"},
    {196, K::Short, 0, "patient position 1"},
    {198, K::Short, 0, "patient position 2"},
    {204, K::Short, 0, "Image Flip left/right"},
    {206, K::Short, 0, "Image Flip up/down"},
    {208, K::Short, 0, "Image Rotation :"},
};

// The row at 1800 sets the extent: with its 4 bytes the part needs 1804, although the last value
// stored in the record comes from 1020. Many rows are only listed.
constexpr Siemens_Field Measurement_Fields[] = {
    {12, K::Vax, 0, "measur. time"},
    {16, K::Vax, 0, "patient weight"},
    {40, K::Int, 0, "measur Id"},
    {44, K::Int, 0, "measur mode"},
    {64, K::Int, 0, "# fourier lines"},
    {100, K::Text, 64, "seq. name"},
    {164, K::Text, 8, "seq. orig"},
    {172, K::Text, 8, "seq. mode"},
    {188, K::Hex, 0, "seq. code 1"},
    {192, K::Hex, 0, "seq. code 2"},
    {264, K::Vax, 0, "Inversion Time"},
    {268, K::Vax, 0, "Repetition Time"},
    {272, K::Vax, 0, "Second Echo TR"},
    {276, K::Int, 0, "Num. Acquisition"},
    {284, K::Int, 0, "Flip Angle"},
    {328, K::Int, 0, "Num. of Echos"},
    {360, K::Int, 0, "tot num of slices"},
    {364, K::Int, 0, "actual slice num"},
    {368, K::Vax, 0, "slice pos sagittal"},
    {372, K::Vax, 0, "slice pos coronal"},
    {376, K::Vax, 0, "slice pos transvers"},
    {380, K::Vax, 0, "slice normal sag."},
    {384, K::Vax, 0, "slice normal cor."},
    {388, K::Vax, 0, "slice normal tran."},
    {392, K::Vax, 0, "slice thickness"},
    {400, K::Vax, 0, "Fiel Of View"},
    {404, K::Vax, 0, "slice posit"},
    {408, K::Vax, 0, "slice gap"},
    {424, K::Int, 0, "num satur. pulses"},
    {428, K::Vax, 0, "FOV Horiz"},
    {432, K::Vax, 0, "FOV Vertical"},
    {440, K::Vax, 0, "slice delay time"},
    {512, K::Int, 0, "tot num. of echoes"},
    {520, K::Vax, 0, "echo time"},
    {760, K::Hex, 0, "gating"},
    {764, K::Int, 0, "ECG delay time"},
    {768, K::Vax, 0, "Num. ECG trigger pulse"},
    {772, K::Int, 0, "Breath Gate Thresh."},
    {776, K::Int, 0, "Num of Measur. Phases"},
    {884, K::Vax, 0, "Magnetic Field Strenght"},
    {888, K::Vax, 0, "Max. Voltage of ADC"},
    {980, K::Text, 8, "Nucleus String"},
    {988, K::Text, 32, "Coil String"},
    {1020, K::Vax, 0, "Coil FOV"},
    {1080, K::Vax, 0, "Demodulator Gain"},
    {1084, K::Vax, 0, "Preamplifier Gain"},
    {1088, K::Vax, 0, "Intermediate Gain"},
    {1092, K::Vax, 0, "Cable Attenuation"},
    {1096, K::Vax, 0, "Reciever Total Gain"},
    {1100, K::Int, 0, "Low pass Filter Freq."},
    {1104, K::Vax, 0, "Actual image scale fact"},
    {1264, K::Text, 16, "image filter"},
    {1800, K::Int, 0, "amplitude filter"},
};

constexpr Siemens_Field Image_Text_Fields[] = {
    {2, K::Text, 14, "first line"},  {20, K::Text, 11, "first line"}, {35, K::Text, 33, "line 1"},
    {68, K::Text, 33, "line 2"},     {101, K::Text, 33, "line 3"},    {135, K::Text, 33, "line 4"},
    {168, K::Text, 33, "line 5"},    {192, K::Text, 33, "line 6"},    {391, K::Text, 4, "label top"},
    {403, K::Text, 4, "label right"}, {411, K::Text, 9, "system"},    {420, K::Text, 6, "system 2"},
    {426, K::Text, 25, "system 3"},
};

// Links the measurement mode number to the text for the listing and to the shorter name stored as
// the scanning sequence.
struct Mode {
  int32_t value;
  const char* shown;
  const char* sequence;
};
constexpr Mode Modes[] = {
    {100, "SE (Spin Echo)", "SE"},
    {200, "IR (Inversion Recovery)", "IR"},
    {500, "FID (Free Induction Decay)", "FID"},
    {600, "SEM (Spin Echo; Multi Echo; CPMG)", "SEM"},
    {800, "FW (Lipid Separation)", "FW"},
    {850, "MRA (Angio Measurement)", "MRA"},
};

// The switch has to come before the range tests, or 23 would be reported as plain imaging and 41
// as plain spectroscopy. What it lets through falls into ranges: 30 gives "Imaging", 45 gives
// "Spectroscopy". From 50 on the result is null, and the caller then prints no class.
const char* Measurement_Class(int32_t id) {
  if (id < 20) return "Test (service)";
  switch (id) {
    case 20: case 21: return "Adjustments";
    case 22: return "Adjustments: Standard ref. measurement";
    case 23: return "Adjustments: Phase ref. measurement";
    case 24: return "Adjustments: ADJ/FREquency";
    case 25: return "Adjustments: ADJ/TRAnsmitter n.sel.";
    case 26: return "Adjustments: ADJ/TRAnsmitter sel.";
    case 27: return "Adjustments: ADJ/RECeiver";
    case 41: return "Spectroscopy: CSI sequence";
    default: break;
  }
  if (id < 40) return "Imaging";
  return id < 50 ? "Spectroscopy" : nullptr;
}

// Only lists the part: nothing is stored in the image record, so this cannot fail and the caller
// drops the result.
int NUMARIS_2_Installation(Message_Owner window, const Header_Block& b, uint64_t at) {
  Error_Fct(window, Level_Trace_3, "in NUMARIS_2_Installation()");
  Reader_List_Title(window, " ---- NUMARIS-2 Installation information ----");
  Siemens_List_Part(window, b, at, Installation_Fields);
  return 1;
}

// Fails only when one of the two plain texts, the ID or the study comment, cannot be stored. The
// results of the name and date conversions are ignored, so an unreadable birthday does not stop
// the header. The maiden name is listed but not kept.
int NUMARIS_2_Patient(Message_Owner window, const Header_Block& b, uint64_t at, Kest_Image* r) {
  Error_Fct(window, Level_Trace_3, "in NUMARIS_2_Patient()");
  Reader_List_Title(window, " ---- NUMARIS-2 Patient information ----");
  Siemens_List_Part(window, b, at, Patient_Fields);
  (void)Reader_Name_Area(&r->g3.patient_name, b.At(at, 26), 26);
  if (!Reader_Fill_Text(&r->g3.patient_ID, b.Text(at + 28, 12), "ima->g3.patient_ID")) return 0;
  const std::string_view birth = b.Text(at + 40, 10);
  (void)Make_Kest_Date_Len(&r->g3.patient_birth_date, birth.data(), birth.size(), "yyyy-mm-dd");
  // The field is two characters wide in the table; only the first is kept.
  r->g3.patient_sex = static_cast<char>(b.Byte(at + 52));
  (void)Reader_Name_Area(&r->g3.physician_name, b.At(at + 84, 26), 26);
  // The listing shows this number in hexadecimal while the record keeps the plain integer, so 26
  // here is 1A there.
  r->g1.study_num = b.Int(at + 112);
  return Reader_Fill_Text(&r->g1.study_comment, b.Text(at + 116, 8), "ima->g1.study_comment") ? 1 : 0;
}

// Matrix size and window values already in the record win over the header, with 0 meaning not set.
// The pixel depth and the smallest and largest pixel values are overwritten in every case.
int NUMARIS_2_Image(Message_Owner window, const Header_Block& b, uint64_t at, Kest_Image* r) {
  Error_Fct(window, Level_Trace_3, "in NUMARIS_2_Image()");
  Reader_List_Title(window, " ---- NUMARIS-2 Image information ----");
  Siemens_List_Part(window, b, at, Image_Fields);
  const auto s = [&](uint64_t o) { return b.Short(at + o); };
  if (r->res_x == 0) r->res_x = Reader_Count(s(138));
  if (r->res_y == 0) r->res_y = Reader_Count(s(140));
  r->g2.pix_size = Siemens_Bits_Of_Largest(s(148));
  // Width and centre are tested separately: with a width of 400 already set and a centre of 0, a
  // header holding 300 and 40 gives 400 and 40.
  if (r->g2.window_width == 0) r->g2.window_width = s(158);
  if (r->g2.window_center == 0) r->g2.window_center = s(160);
  r->g2.pix_smallest = s(184);
  r->g2.pix_largest = s(186);
  // Any value other than -1 and 1 leaves the patient entry as it was.
  switch (s(196)) {
    case -1: r->g3.patient_entry = 16; break;
    case 1: r->g3.patient_entry = 32; break;
    default: break;
  }
  // Right and left lateral: lying on the right side is the posture 4.
  constexpr uint8_t Postures[] = {0, 1, 2, 4, 3};
  // The range test keeps the index inside the table, whose element 0 is only a filler. Header
  // value 3 becomes posture 4 and 4 becomes 3; a value outside 1 to 4 leaves the posture
  // unchanged.
  if (const int16_t p = s(198); p >= 1 && p <= 4) r->g3.patient_posture = Postures[p];
  return 1;
}

int NUMARIS_2_Measurement(Message_Owner window, const Header_Block& b, uint64_t at, Kest_Image* r) {
  Error_Fct(window, Level_Trace_3, "in NUMARIS_2_Measurement()");
  Reader_List_Title(window, " ---- NUMARIS-2 Measurement information ----");
  Siemens_List_Part(window, b, at, Measurement_Fields);
  const auto v = [&](uint64_t o) { return b.Float_VAX(at + o); };
  if (const char* shown = Measurement_Class(b.Int(at + 40))) Reader_List(window, " measur Id: %s", shown);
  const int32_t mode = b.Int(at + 44);
  // The mode values are distinct, so at most one row matches. An unknown mode leaves the scanning
  // sequence untouched and prints no mode text.
  for (const Mode& m : Modes) {
    if (m.value != mode) continue;
    Reader_List(window, " measur mode: %s", m.shown);
    if (!Reader_Fill_Text(&r->g4.scanning_sequence, m.sequence, "ima->g4.scanning_sequence")) return 0;
  }
  r->g4.scan_time = v(12);
  r->g3.patient_weight = v(16);
  r->g4.mr.TI = v(264);
  r->g4.mr.TR = v(268);
  // An image number the record already holds is kept; 0 counts as not set.
  if (r->g1.image_num == 0) r->g1.image_num = b.Int(at + 364);
  r->g1.org.z = v(368);
  r->g1.org.y = v(372);
  r->g1.org.x = v(376);
  r->g1.thick.z = v(392);
  // Both directions take the single field of view at 400, each only while still unset. The
  // separate horizontal and vertical values at 428 and 432 are only listed.
  if (r->g1.fov.x == Kest_Unset) r->g1.fov.x = v(400);
  if (r->g1.fov.y == Kest_Unset) r->g1.fov.y = v(400);
  r->g4.table_pos = v(404);
  // The header holds 32 bits and the record 16, so only the low half is kept: 65540 would become
  // 4.
  r->g4.mr.echo_train = static_cast<int16_t>(b.UInt(at + 512) & 0xFFFF);
  r->g4.mr.TE = v(520);
  r->g4.mr.field_strength = v(884);
  r->g4.recon_diameter = v(1020);
  // The coil text is tried only once the nucleus text has been stored; if either fails, the whole
  // header read fails.
  return Reader_Fill_Text(&r->g4.mr.imaging_nucleus, b.Text(at + 980, 8), "ima->g4.mr.imaging_nucleus") &&
                 Reader_Fill_Text(&r->g4.mr.receiving_coil, b.Text(at + 988, 32), "ima->g4.mr.receiving_coil")
             ? 1
             : 0;
}

int NUMARIS_2_Image_Text(Message_Owner window, const Header_Block& b, uint64_t at, Kest_Image* r) {
  Error_Fct(window, Level_Trace_3, "in NUMARIS_2_Image_Text()");
  Reader_List(window, " +----------" STYLE_BOLD " NUMARIS-2 " STYLE_NORMAL "------------+");
  Siemens_List_Part(window, b, at, Image_Text_Fields);
  Reader_List(window, " +---------------------------------+");
  // The second byte of each edge label is its direction letter.
  Siemens_Edges_From_Right_And_Top(r, static_cast<char>(b.Byte(at + 404)), static_cast<char>(b.Byte(at + 392)),
                                   Siemens_Letters_English);
  // Only the first six characters are compared, so "MAGNET" or "SOMATO" is enough, and the full
  // name is then stored as the model. The view is built on the raw bytes with an explicit length,
  // as the field need not end in a zero. Any other system leaves modality and model unchanged.
  const std::string_view system(reinterpret_cast<const char*>(b.At(at + 411, 9)), 6);
  if (system == std::string_view("MAGNETOM", 6)) {
    r->modality = Kest_Image_From_Modality_Str("MR");
    if (!Reader_Fill_Text(&r->g4.model, "MAGNETOM", "ima->g4.model")) return 0;
  } else if (system == std::string_view("SOMATOM", 6)) {
    r->modality = Kest_Image_From_Modality_Str("CT");
    if (!Reader_Fill_Text(&r->g4.model, "SOMATOM", "ima->g4.model")) return 0;
  }
  return 1;
}

}  // namespace

// The block must hold at least Block_Size bytes, as that many are copied whatever the caller has.
// The pixel offset is written whichever caller supplied the block. On a return of 0 from a part,
// the values already decoded stay in the record.
int Siemens_NUMARIS_2_Read_Header_2(Message_Owner window, const void* block, Kest_Image* r) {
  Error_Fct(window, Level_Report, "in Siemens_NUMARIS_2_Read_Header_2(SWAB=%04x)", r->NEMA_transfert);
  Error_Fct(window, Level_Trace_3, "in Siemens_NUMARIS_2_Read_Header_2()");
  const auto* bytes = static_cast<const uint8_t*>(block);
  const Header_Block b(std::vector<uint8_t>(bytes, bytes + Block_Size), 0);
  // Three words lead the block: the entry count, the size of an entry in 16-bit words, and the
  // record size in bytes. The entries themselves start at byte 8.
  const int16_t entries = b.Short(0), entry_words = b.Short(2);
  int64_t record = b.Short(4);
  // Refused before anything is listed or stored.
  if (entries > Max_Entries) return 0;
  Reader_List_Title(window, "------ SIEMENS NUMARIS-2 Raw ------");
  Reader_List_Field(window, 24, "nb_entry", "%d", entries);
  Reader_List_Field(window, 24, "sz_entry", "%d", entry_words);
  Reader_List_Field(window, 24, "sz_record", "%d", static_cast<int>(record));

  // The record number of entry k: the entry's first word.
  const auto number = [&](int k) -> int64_t { return b.Short(8 + int64_t{k} * entry_words * 2) - First_Record; };
  // The order here must match the initialiser below, since these names index both arrays. Parts
  // stays last because it gives their length.
  enum { Inst, Meas, Text, Pat, Img, Parts };
  const int64_t numbers[Parts] = {number(0), number(1), number(2), number(9), number(10)};
  // A record size too large for the parts to fit in the block is the size of
  // an older archive: halved until they fit, but never below 512.
  const auto outside = [&] {
    // Only the start of each part is compared, and the pixels are left out because they lie beyond
    // the block. With records of 1024 a part at relative record 6 would start at 6144, past 5632;
    // halving to 512 puts it at 3072. A part that starts inside but ends outside is left to the
    // check made before it is decoded.
    for (const int64_t n : numbers)
      if (n * record > static_cast<int64_t>(Block_Size)) return true;
    return false;
  };
  while (record > Smallest_Halved_Record && outside()) record /= 2;
  // Must follow the halving, as it uses the final record size. With 512-byte records, a directory
  // number of 16 gives (16 - 5) * 512 = 5632, the first byte after the block.
  const int64_t pixels = number(3) * record;
  // A negative pixel offset wraps far past any file's end: the generic read
  // then refuses it.
  r->pixel_offset = static_cast<uint32_t>(pixels);
  // Kept signed: a directory number below 5 gives a negative offset, for instance -2560 for 0 with
  // 512-byte records. The conversion to unsigned waits until the part has been found to lie inside
  // the block.
  int64_t at[Parts];
  for (int k = 0; k < Parts; ++k) at[k] = numbers[k] * record;
  Reader_List_Field(window, 24, "offset_installation", "%lld", static_cast<long long>(at[Inst]));
  Reader_List_Field(window, 24, "offset_measurement", "%lld", static_cast<long long>(at[Meas]));
  Reader_List_Field(window, 24, "offset_image_text", "%lld", static_cast<long long>(at[Text]));
  Reader_List_Field(window, 24, "offset_patient", "%lld", static_cast<long long>(at[Pat]));
  Reader_List_Field(window, 24, "offset_image", "%lld", static_cast<long long>(at[Img]));
  Reader_List_Field(window, 24, "ima->ima_offset", "%lld", static_cast<long long>(pixels));
  for (int k = 0; k < entries; ++k) {
    // Entry size is in words, hence the factor 2: with two words per entry, entry 3 starts at 8 +
    // 3 * 2 * 2 = 20. The number printed is the raw one, before First_Record is taken off.
    const int64_t e = 8 + int64_t{k} * entry_words * 2;
    Reader_List(window, " entry %2d: %d %d", k, b.Short(e), b.Short(e + 2));
  }
  Reader_List(window, " ---- Original NUMARIS-2 Header ----" STYLE_BLUE);

  if (Siemens_Part_Inside(window, b, at[Inst], Installation_Fields, "Instalation"))
    (void)NUMARIS_2_Installation(window, b, static_cast<uint64_t>(at[Inst]));
  // The decoder runs only if the part lies inside the block, so a skipped part falls through to
  // the next one; only a decoder that ran and returned 0 ends the read.
  if (Siemens_Part_Inside(window, b, at[Pat], Patient_Fields, "Patient") &&
      !NUMARIS_2_Patient(window, b, static_cast<uint64_t>(at[Pat]), r))
    return 0;
  if (Siemens_Part_Inside(window, b, at[Img], Image_Fields, "Image") &&
      !NUMARIS_2_Image(window, b, static_cast<uint64_t>(at[Img]), r))
    return 0;
  if (Siemens_Part_Inside(window, b, at[Meas], Measurement_Fields, "Measurement") &&
      !NUMARIS_2_Measurement(window, b, static_cast<uint64_t>(at[Meas]), r))
    return 0;
  if (Siemens_Part_Inside(window, b, at[Text], Image_Text_Fields, "Image Text") &&
      !NUMARIS_2_Image_Text(window, b, static_cast<uint64_t>(at[Text]), r))
    return 0;
  return 1;
}

// Prepares the record, reads the block and hands it on; a failed open or read returns 0 before any
// header value is decoded.
int Siemens_NUMARIS_2_Read_Header(Message_Owner window, Kest_Image* r) {
  if (!Siemens_Begin(window, r, "Siemens_NUMARIS_2_Read_Header", nullptr, 0)) return 0;
  // Storage width and sign are fixed here because the block decoder does not set them; it fills in
  // only the number of bits used.
  r->g2.pix_store = 16;
  r->g2.pix_signed = 0;
  Reader_Input input(window, Siemens_Raw_A_Module);
  Header_Block block;
  if (!input.Open(r) || !input.Read_Block(Block_Size, 0, &block)) return 0;
  return Siemens_NUMARIS_2_Read_Header_2(window, block.data(), r);
}
