// Siemens NUMARIS 1 raw MR: a 4096-byte big-endian header, VAX floats read
// in the same order, then little-endian pixels. The header opens with a
// directory whose entries give each part's record number.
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

constexpr char Siemens_Raw_D_Module[] = "local_Siemens_Raw_D";
// The size of the read, and also the number of bytes Siemens_NUMARIS_1_Read_Header_2 copies from
// its caller's block.
constexpr std::size_t Block_Size = Siemens_NUMARIS_1_Block;
// The directory's first entry starts here, after the words that give the number of entries, their
// size and the record size.
constexpr uint64_t Entries_At = 20;
constexpr uint64_t Text_Line = 40;
constexpr uint64_t Text_Lines = 24;

using K = Siemens_Field_Kind;

// Offsets count from the start of the part, not of the block. The table drives the listing and
// also tells Siemens_Part_Inside how far the part reaches: the last field ends at byte 262. A
// field read in NUMARIS_1_Installation must therefore lie within what is listed here, or it
// escapes that check.
constexpr Siemens_Field Installation_Fields[] = {
    {0, K::Short, 0, "Code for data"},
    {2, K::Short, 0, "Version of image header"},
    {4, K::Short, 0, "Number of CRT text lines"},
    {6, K::Short, 0, "Number of CRT text col"},
    {10, K::Short, 0, "image matrix x"},
    {12, K::Short, 0, "image matrix y"},
    {24, K::Short, 0, "bit depth of image"},
    {34, K::Short, 0, "Window upper value"},
    {36, K::Short, 0, "Window lower value"},
    {38, K::Short, 0, "Window width"},
    {40, K::Short, 0, "Window center"},
    {54, K::Short, 0, "Pixels per 10cm"},
    {60, K::Short, 0, "coordinate mag x"},
    {62, K::Short, 0, "coordinate mag y"},
    {64, K::Short, 0, "size mag x"},
    {66, K::Short, 0, "size mag y"},
    {68, K::Short, 0, "scrolling x"},
    {70, K::Short, 0, "scrolling y"},
    {72, K::Vax, 0, "norm fact"},
    {76, K::Short, 0, "pix: min"},
    {78, K::Short, 0, "pix: max"},
    {80, K::Short, 0, "pix: mean"},
    {126, K::Short, 0, "archiving info"},
    {258, K::Short, 0, "patient entry"},
    {260, K::Short, 0, "patient position"},
};

// Used in the same two ways as the installation table. Its last field ends at byte 1024, which
// covers everything NUMARIS_1_Measurement reads, including the echo times and the two texts.
constexpr Siemens_Field Measurement_Fields[] = {
    {0, K::Short, 0, "id of measurement"},
    {2, K::Short, 0, "gating mode"},
    {48, K::Text, 60, "sequence filename"},
    {108, K::Text, 8, "sequence originator"},
    {120, K::Text, 8, "sequence mode"},
    {128, K::Hex, 0, "sequence availability"},
    {132, K::Short, 0, "measurement type"},
    {138, K::Short, 0, "no. of echos per slices"},
    {140, K::Short, 0, "no. of averages"},
    {144, K::Short, 0, "no. of offset vectors"},
    {146, K::Short, 0, "no. of lines"},
    {148, K::Short, 0, "no. of columns"},
    {150, K::Short, 0, "calculation mode"},
    {152, K::Short, 0, "no. of freq samples"},
    {160, K::Short, 0, "no. of samples x"},
    {168, K::Int, 0, "no. of samples y"},
    {172, K::Int, 0, "no. of samples z"},
    {180, K::Text, 16, "measured coil"},
    {196, K::Text, 10, "filter"},
    {222, K::Short, 0, "no. of echos times"},
    {224, K::Short, 0, "no. of actual slice"},
    {226, K::Short, 0, "total no. of slices"},
    {228, K::Short, 0, "slices orienattion (1, 2 ou 3)"},
    {236, K::Short, 0, "3D resol factor"},
    {378, K::Vax, 0, "phase encoding gradient"},
    {382, K::Vax, 0, "readout gradient"},
    {386, K::Vax, 0, "selection gradient"},
    {402, K::Vax, 0, "3D partition thickness"},
    {440, K::Vax, 0, "NMR freq (Hz)"},
    {444, K::Vax, 0, "freq range (Hz)"},
    {448, K::Hex, 0, "measurement data (binary)"},
    {452, K::Hex, 0, "measurement time (binary)"},
    {456, K::Int, 0, "sample interval (u sec)"},
    {472, K::Vax, 0, "total meas. time (min)"},
    {476, K::Vax, 0, "repetition time (s)"},
    {480, K::Vax, 0, "inversion time (s)"},
    {744, K::Vax, 0, "phasecoding step"},
    {748, K::Vax, 0, "selection step"},
    {752, K::Vax, 0, "readout step"},
    {756, K::Vax, 0, "magnetic strenght (Tesla)"},
    {772, K::Vax, 0, "slice thickness"},
    {776, K::Vax, 0, "slice gap"},
    {780, K::Vax, 0, "slice dist. 1"},
    {784, K::Vax, 0, "slice dist. 2"},
    {788, K::Vax, 0, "slice dist. 3"},
    {792, K::Vax, 0, "slice dist. 4"},
    {796, K::Vax, 0, "slice dist. 5"},
    {800, K::Vax, 0, "slice dist. 6"},
    {804, K::Vax, 0, "slice dist. 7"},
    {944, K::Short, 0, "actual number of meas."},
    {952, K::Text, 8, "nucleus string"},
    {1020, K::Vax, 0, "table pos"},
};

// The image's text: 24 lines of 40 characters.
constexpr Siemens_Field Image_Text_Fields[] = {{0, K::Text, Text_Line * Text_Lines, "image text"}};

// The echo times follow the slice gap, one for each echo from 1 to 7.
constexpr uint64_t Echo_Times_At = 776;
// This bounds the offset computed for the echo time: echo 7 reads at 776 + 28 = 804, which is
// still a field of the table and so inside the checked part.
constexpr int Last_Echo = 7;

// Needs an offset that Siemens_Part_Inside has accepted, since the fields are read without another
// check here. It has no way to fail and returns 1 so that the caller can treat the three parts
// alike.
int NUMARIS_1_Installation(Message_Owner window, const Header_Block& b, uint64_t at, Kest_Image* r) {
  Error_Fct(window, Level_Trace_3, "in NUMARIS_1_Installation()");
  Reader_List_Title(window, " ---- NUMARIS-1 data info ----");
  Siemens_List_Part(window, b, at, Installation_Fields);
  const auto s = [&](uint64_t o) { return b.Short(at + o); };
  // A size already set in the image wins over the header's; only a zero is filled in. The window
  // width and center below follow the same rule.
  if (r->res_x == 0) r->res_x = Reader_Count(s(10));
  if (r->res_y == 0) r->res_y = Reader_Count(s(12));
  r->g2.pix_size = Siemens_Bits_Of_Largest(s(24));
  if (r->g2.window_width == 0) r->g2.window_width = s(38);
  if (r->g2.window_center == 0) r->g2.window_center = s(40);
  r->g2.pix_smallest = s(76);
  r->g2.pix_largest = s(78);
  r->g3.patient_entry = s(258) == 1 ? 32 : 16;
  // The lateral postures are numbered the other way round.
  constexpr uint8_t Postures[] = {0, 1, 2, 4, 3};
  // The range test keeps the index inside the table, whose entry 0 is never used. Values 1 and 2
  // stay as they are, 3 becomes 4 and 4 becomes 3; any other value leaves the posture unchanged.
  if (const int16_t p = s(260); p >= 1 && p <= 4) r->g3.patient_posture = Postures[p];
  return 1;
}

// Lists the part, then stores its numbers and last its two texts. Offsets are relative to a part
// already checked against the table, and 0 is returned only when one of the texts cannot be
// stored.
int NUMARIS_1_Measurement(Message_Owner window, const Header_Block& b, uint64_t at, Kest_Image* r) {
  Error_Fct(window, Level_Trace_3, "in NUMARIS_1_Measurement()");
  Reader_List_Title(window, " ---- NUMARIS-1 measurement info ----");
  Siemens_List_Part(window, b, at, Measurement_Fields);
  const auto v = [&](uint64_t o) { return b.Float_VAX(at + o); };
  const auto s = [&](uint64_t o) { return b.Short(at + o); };
  r->g4.mr.nb_phase_steps = s(138);
  r->g4.mr.nex = s(140);
  r->g4.mr.echo_num = s(222);
  r->g1.image_num = s(224);
  // A code other than these three leaves image_type as it was.
  switch (s(228)) {
    case 1: r->image_type = Image_Type_Coronal; break;
    case 2: r->image_type = Image_Type_Sagittal; break;
    case 3: r->image_type = Image_Type_Axial; break;
    default: break;
  }
  // The header gives minutes and the image takes seconds: 2.5 becomes 150.
  r->g4.scan_time = v(472) * 60.0f;
  r->g4.mr.TR = v(476);
  r->g4.mr.TI = v(480);
  r->g4.mr.field_strength = v(756);
  r->g1.thick.z = v(772);
  // The distance from one slice to the next is the gap plus the thickness: slices of 5 with a gap
  // of 1 lie 6 apart.
  r->g1.dim.z = v(776) + v(772);
  // An echo number outside the table names no echo time of the part.
  if (const int echo = r->g4.mr.echo_num; echo >= 0 && echo <= Last_Echo)
    r->g4.mr.TE = v(Echo_Times_At + 4 * static_cast<uint64_t>(echo));
  // The table position is the slice's position along the table, nothing
  // else: it is not a weight.
  r->g1.org.z = v(1020);
  return Reader_Fill_Text(&r->g4.mr.receiving_coil, b.Text(at + 180, 16), "ima->g4.mr.receiving_coil") &&
                 Reader_Fill_Text(&r->g4.mr.imaging_nucleus, b.Text(at + 952, 8), "ima->g4.mr.imaging_nucleus")
             ? 1
             : 0;
}

int NUMARIS_1_Image_Text(Message_Owner window, const Header_Block& b, uint64_t at, Kest_Image* r) {
  Error_Fct(window, Level_Trace_3, "in NUMARIS_1_Image_Text()");
  // The box is built only when a listing is wanted. The fields stored below do not depend on it.
  if (Reader_Listing_On()) {
    Reader_List(window, "+----------------" STYLE_BOLD " NUMARIS-1 " STYLE_NORMAL "---------------+");
    for (uint64_t line = 0; line < Text_Lines; ++line) {
      const std::string_view text(reinterpret_cast<const char*>(b.At(at + line * Text_Line, Text_Line)), Text_Line);
      std::string shown(text);
      // A NUL would end the "%s" early and pull in the right border, so each one is shown as a
      // blank and every line keeps its 40 characters.
      for (char& c : shown)
        if (c == '\0') c = ' ';
      Reader_List(window, "|%s|", shown.c_str());
    }
    Reader_List(window, "+----------------------------------------+");
  }
  if (!Reader_Fill_Text(&r->g3.hospital_name, b.Text(at + 15, 25), "ima->g3.hospital_name")) return 0;
  (void)Reader_Name_Area(&r->g3.patient_name, b.At(at + 40, 25), 25);
  if (!Reader_Fill_Text(&r->g3.patient_ID, b.Text(at + 80, 12), "ima->g3.patient_ID")) return 0;
  // Both are views into the block with no promise of an ending NUL, so their lengths are passed
  // along. Eleven characters fit "dd-mmm-yyyy" and "hh:mm:ss.ff" exactly. A text that does not
  // parse is not an error.
  const std::string_view date = b.Text(at + 120, 11), time = b.Text(at + 160, 11);
  (void)Make_Kest_Date_Len(&r->g1.image_date, date.data(), date.size(), "dd-mmm-yyyy");
  (void)Make_Kest_Time_Len(&r->g1.image_time, time.data(), time.size(), "hh:mm:ss.ff");
  Siemens_Edges_From_Right_And_Top(r, static_cast<char>(b.Byte(at + 236)), static_cast<char>(b.Byte(at + 99)),
                                   Siemens_Letters_Numaris_1);
  return 1;
}

}  // namespace

// Decodes a header that is already in memory, so it opens no file. The caller must hand over at
// least Block_Size bytes. The directory is resolved first, then each part is checked and read in
// turn; only a failing part reader makes the result 0, not a part that was skipped.
int Siemens_NUMARIS_1_Read_Header_2(Message_Owner window, const void* block, Kest_Image* r) {
  Error_Fct(window, Level_Trace_3, "in Siemens_NUMARIS_1_Read_Header_2()");
  const auto* bytes = static_cast<const uint8_t*>(block);
  const Header_Block b(std::vector<uint8_t>(bytes, bytes + Block_Size), 1);
  // The entry size counts 16-bit words, hence the factor 2 in the entry offset, while the record
  // size is used directly as bytes.
  const int16_t entries = b.Short(0), entry_words = b.Short(2), record = b.Short(4);
  Reader_List_Title(window, "------ SIEMENS NUMARIS-1 Raw ------");
  Reader_List_Field(window, 24, "nb_entry", "%d", entries);
  Reader_List_Field(window, 24, "sz_entry", "%d", entry_words);
  Reader_List_Field(window, 24, "sz_record", "%d", record);

  // Entry k's first word is its part's record number.
  const auto entry = [&](int k) -> int64_t { return Entries_At + int64_t{k} * entry_words * 2; };
  // With entries of 4 words, entry 1 starts at 20 + 8 = 28; if its first word is 2 and records are
  // 512 bytes, its part starts at 1024. The product is 64 bits wide and keeps its sign, so a
  // negative record number is still seen as negative.
  const auto offset = [&](int k) -> int64_t { return int64_t{b.Short(entry(k))} * record; };
  // The roles go by position in the directory: the first three entries place header parts, the
  // fourth the pixels.
  const int64_t installation = offset(0), measurement = offset(1), text = offset(2), pixels = offset(3);
  // A negative pixel offset wraps far past any file's end: the generic read
  // then refuses it.
  r->pixel_offset = static_cast<uint32_t>(pixels);
  Reader_List_Field(window, 24, "offset_installation", "%lld", static_cast<long long>(installation));
  Reader_List_Field(window, 24, "offset_measurement", "%lld", static_cast<long long>(measurement));
  Reader_List_Field(window, 24, "offset_image_text", "%lld", static_cast<long long>(text));
  Reader_List_Field(window, 24, "ima->ima_offset", "%lld", static_cast<long long>(pixels));
  for (int k = 0; k < entries; ++k) Reader_List(window, " entry %2d: %d %d", k, b.Short(entry(k)), b.Short(entry(k) + 2));

  // The check stands first in each condition, so a reader runs, and the offset is made unsigned,
  // only once the part is known to lie inside the block.
  if (Siemens_Part_Inside(window, b, installation, Installation_Fields, "Instalation") &&
      !NUMARIS_1_Installation(window, b, static_cast<uint64_t>(installation), r))
    return 0;
  if (Siemens_Part_Inside(window, b, measurement, Measurement_Fields, "Measurement") &&
      !NUMARIS_1_Measurement(window, b, static_cast<uint64_t>(measurement), r))
    return 0;
  // The table for this part is one field of 960 bytes, so the whole text must fit before any piece
  // of it is read.
  if (Siemens_Part_Inside(window, b, text, Image_Text_Fields, "Image Text") &&
      !NUMARIS_1_Image_Text(window, b, static_cast<uint64_t>(text), r))
    return 0;
  return 1;
}

int Siemens_NUMARIS_1_Read_Header(Message_Owner window, Kest_Image* r) {
  // The model is a fixed text here, as none is taken from the header.
  if (!Siemens_Begin(window, r, "Siemens_NUMARIS_1_Read_Header", "MR", 0) ||
      !Reader_Fill_Text(&r->g4.model, "MAGNETOM", "ima->g4.model"))
    return 0;
  // The storage is fixed for this format, 16 bits unsigned. How many of those bits are used comes
  // from the header during decoding.
  r->g2.pix_store = 16;
  r->g2.pix_signed = 0;
  Reader_Input input(window, Siemens_Raw_D_Module);
  Header_Block block;
  if (!input.Open(r) || !input.Read_Block(Block_Size, 1, &block)) return 0;
  const int decoded = Siemens_NUMARIS_1_Read_Header_2(window, block.data(), r);
  // Must follow the decoding, which sets pix_size: 12 bits give a high bit of 11. If the
  // installation part was skipped, pix_size may still be 0, and the test then keeps 0 - 1 from
  // wrapping to 255.
  if (r->g2.pix_size > 0) r->g2.pix_high_bit = static_cast<uint8_t>(r->g2.pix_size - 1);
  return decoded;
}
