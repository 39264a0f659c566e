// Shimadzu MR files: a 1,544-byte header of fixed-width texts and
// big-endian 16-bit numbers, a table of 256-byte slice records from byte
// 2,048, then the slices' pixel blocks, read by the raw read at one offset
// per slice. One record holds every slice.
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "imgconv/core/image_names.h"
#include "imgconv/core/image_record.h"
#include "imgconv/core/orientation.h"
#include "imgconv/readers/reader_fields.h"
#include "imgconv/readers/reader_input.h"
#include "imgconv/readers/vendor_readers.h"
#include "support/dicomlib/element.h"
#include "support/dicomlib/values.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"

namespace {

// Fills the first record of a list with the file's header data and with the position and file
// offset of its slices. Shimadzu_MR_Read_Header opens the file and calls Read_Header_2, which
// reads the header block, derives the orientation from the edge labels and then walks the slice
// records in order. The offsets form a running sum of block sizes, so a slice's place depends on
// the slices before it. No pixels are read here.
constexpr char Shimadzu_MR_Module[] = "local_Shimadzu_MR";
constexpr std::size_t Header_Size = 1544;
constexpr uint64_t Records_At = 2048;
constexpr std::size_t Record_Size = 256;
constexpr char Bad_Slice_Size[] =
    "    " STYLE_ERROR " Invalid slice size " STYLE_BLUE "%d" STYLE_BLACK " (slice %d)";
// Takes fourteen ints and one text, in step with the Error_Fct call in Read_Header_2; the two must
// change together.
constexpr char Slice_Report[] = "[%-2d] %5d %5d %5d %5d %5d   %5d %5d %5d %5d   %5d %5d   %5d %5d  %s";

struct Text_Field {
  uint64_t at;
  std::size_t width;
  const char* label;
};
constexpr Text_Field Texts[] = {
    {0x00, 8, "Study ID:"},   {0x08, 28, "Study descr:"}, {0x24, 1, "Patient sex:"}, {0x26, 2, "Patient age:"},
    {0x2A, 20, "str 02A:"},   {0x3E, 18, "Hospital:"},    {0x50, 8, "Scan date:"},   {0x58, 8, "Scan time:"},
    {0x70, 8, "TR:"},         {0x78, 8, "TE:"},           {0x80, 8, "TI:"},          {0x86, 4, "str 086:"},
    {0x8C, 4, "str 08C:"},    {0x90, 8, "str 090:"},      {0x98, 6, "Label Left:"},  {0x9E, 6, "Label Bot:"},
    {0xA4, 6, "Acquis:"},     {0xAA, 6, "str 0AA:"},      {0xB0, 6, "str 0B0:"},     {0xB6, 6, "str 0B6:"},
    {0xBE, 6, "str 0BE:"},    {0xC4, 8, "str 0C4:"},      {0xCC, 8, "str 0CC:"},     {0xD4, 16, "str 0D4:"},
    {0xE4, 8, "str 0E4:"},    {0xEC, 16, "str 0EC:"},     {0x154, 8, "str 154:"},    {0x160, 8, "str 160:"},
    {0x1D0, 8, "str 1D0:"}};

void Listing(Message_Owner window, const Header_Block& b) {
  if (!Reader_Listing_On()) return;
  Reader_List_Title(window, "------ ------ Shimadzu MR header ------ ------");
  for (const Text_Field& f : Texts)
    Reader_List_Field(window, 14, f.label, "%.*s", static_cast<int>(f.width),
                      std::string(b.Text(f.at, f.width)).c_str());
  Reader_List_Field(window, 14, "z:", "%d", b.Short(0x104));
  Reader_List_Field(window, 14, "x:", "%d", b.Short(0x10A));
  Reader_List_Field(window, 14, "y:", "%d", b.Short(0x10C));
}

// Edge code of a label text (its first three letters): the left label, or
// the bottom one, which gives the top label.
uint8_t Label(const Header_Block& b, uint64_t at, bool bottom) {
  struct Entry {
    const char* word;
    uint8_t left, top;
  };
  // The bottom label names the edge opposite the top one, so each pair trades codes in the second
  // column: HEA is 5 as the left label, but at the bottom it gives 6 for the top, the left code of
  // FEE. An unknown text gives 0.
  static constexpr Entry Labels[] = {{"RIG", 2, 1}, {"LEF", 1, 2}, {"HEA", 5, 6},
                                     {"FEE", 6, 5}, {"ANT", 4, 3}, {"POS", 3, 4}};
  const uint8_t* three = b.At(at, 3);
  for (const Entry& e : Labels)
    if (three != nullptr && std::memcmp(three, e.word, 3) == 0) return bottom ? e.top : e.left;
  return 0;
}

int Read_Header_2(Message_Owner window, Reader_Input& input, Kest_Image* r) {
  Error_Fct(window, Level_Trace_3, "in Shimadzu_MR_Read_Header_2()");
  Header_Block b;
  if (!input.Read_Block(Header_Size, 1, &b)) return 0;
  Listing(window, b);
  if (!Reader_Fill_Text(&r->g4.manufacturer, "Shimadzu", "ima->g4.manufacturer") ||
      !Reader_Fill_Text(&r->g4.model, "Shimadzu MR", "ima->g4.model"))
    return 0;
  r->modality = Kest_Image_From_Modality_Str("MR");
  r->res_x = Reader_Count(b.Short(0x10A));
  r->res_y = Reader_Count(b.Short(0x10C));
  r->res_z = Reader_Count(b.Short(0x104));
  // A 0 from Label keeps the edge code the record already has.
  if (const uint8_t left = Label(b, 0x98, false)) r->g1.orient_row = left;
  if (const uint8_t top = Label(b, 0x9E, true)) r->g1.orient_col = top;
  const uint8_t* acq = b.At(0xA4, 3);
  if (std::memcmp(acq, "TRN", 3) == 0) r->image_type = Image_Type_Axial;
  if (std::memcmp(acq, "COR", 3) == 0) r->image_type = Image_Type_Coronal;
  if (std::memcmp(acq, "SAG", 3) == 0) r->image_type = Image_Type_Sagittal;
  // The normal that comes out of the Image_Orientation call is needed below to place the slices,
  // so this step must stay ahead of the record loop.
  r->g1.orient_h = r->g1.orient_v = r->g1.normal = Vector_4(0.0f, 0.0f, 0.0f, 0.0f);
  (void)Image_Orientation(window, r, &r->g1.orient_h, &r->g1.orient_v, &r->g1.normal);
  if (r->g1.orient_row != 0 && r->g1.orient_col != 0) r->flags |= Image_Flag_Edge_Labels | Image_Flag_Direction_Set;
  Reader_Grey_Pixels(r, 16, 16, true);
  r->g2.pix_swap = 0;
  if (!Reader_Fill_Text(&r->g3.hospital_name, b.Text(0x3E, 18), "ima->g3.hospital_name")) return 0;
  // A zero or blank byte counts as no entry and keeps the sex already stored.
  if (b.Byte(0x24) != 0 && b.Byte(0x24) != ' ') r->g3.patient_sex = static_cast<char>(b.Byte(0x24));
  (void)Make_Kest_Date_Len(&r->g1.image_date, reinterpret_cast<const char*>(b.At(0x50, 8)), 8, "yy-mm-dd");
  (void)Make_Kest_Time_Len(&r->g1.image_time, reinterpret_cast<const char*>(b.At(0x58, 8)), 8, "hh:mm:ss");

  const int slices = r->res_z;
  // Releases tables the record may already hold before their pointers are overwritten.
  std::free(r->ima_offset_vect);
  std::free(r->g1.org_vect);
  // At least one element is requested, since calloc may return null for a size of 0, which would
  // look like a lack of memory. The zero filling also gives a single slice its origin of 0.
  r->ima_offset_vect = static_cast<int32_t*>(std::calloc(slices > 0 ? slices : 1, sizeof(int32_t)));
  r->g1.org_vect = static_cast<Vector_4*>(std::calloc(slices > 0 ? slices : 1, sizeof(Vector_4)));
  if (r->ima_offset_vect == nullptr || r->g1.org_vect == nullptr) {
    MEMORY_ERROR_CALLOC(r->ima_offset_vect == nullptr ? "ima->ima_offset_vect" : "ima->g1.org_vect", slices, 4);
    return 0;
  }
  // The pixels start at the first multiple of 4,096 at or after the end of the record table. 8
  // slices end at 2048 + 8 * 256 = 4096, so the offset is 4096; 9 slices give (16 / 16 + 1) * 4096
  // = 8192.
  int64_t offset = ((slices + 7) / 16 + 1) * 4096;
  Error_Fct(window, Level_Report, "head_size = %04X", static_cast<unsigned>(offset));
  // A single slice needs no record, as its pixels start right at the offset.
  if (slices == 1) {
    r->ima_offset_vect[0] = static_cast<int32_t>(offset);
    return 1;
  }
  if (slices == 0) return 1;
  // The records are read one behind the other from here, so nothing in the loop may move the input
  // elsewhere.
  if (!input.Seek(static_cast<int64_t>(Records_At))) return 0;
  for (int i = 0; i < slices; ++i) {
    Header_Block s;
    if (!input.Read_Block(Record_Size, 1, &s)) return 0;
    Error_Fct(window, Level_Report, Slice_Report, i, s.Short(2), s.Short(8), s.Short(10), s.Short(12), s.Short(14),
              s.Short(16), s.Short(18), s.Short(22), s.Short(24), s.Short(40), s.Short(42), s.Short(128),
              s.Short(130), Reader_Fixed_Text(s.At(52, 28), 28).c_str());
    // The check at the end of the previous pass has already kept this value within 32 bits.
    r->ima_offset_vect[i] = static_cast<int32_t>(offset);
    // The size counts units of 512 bytes, and 8 more units belong to the block: a size of 256
    // gives 264 * 512 = 135168 bytes, so after a first slice at 4096 the next starts at 139264.
    const int n = s.Short(0);
    // A block of negative size would lay the next slice over this one, and
    // offsets beyond 32 bits cannot be stored.
    offset += (static_cast<int64_t>(n) + 8) * 512;
    if (n < 0 || offset > INT32_MAX) {
      Error_Fct(window, Flag_Error_Error, Bad_Slice_Size, n, i);
      return 0;
    }
    // The stored position is in tenths along the normal: 125 puts the slice 12.5 from the origin.
    r->g1.org_vect[i] = r->g1.normal * (s.Short(8) / 10.0f);
  }
  return 1;
}

}  // namespace

// Works on the first record of a null-terminated list and returns that same list. On failure the
// list is freed and null is returned, so the caller must not use its old pointer again.
Kest_Image** Shimadzu_MR_Read_Header(Message_Owner window, Kest_Image** list) {
  Kest_Image* r = list[0];
  Reader_Begin(window, r, "Shimadzu_MR_Read_Header", nullptr, 1);
  r->flags |= SLICE_ORG_CENTER_HORIZ | SLICE_ORG_CENTER_VERT;
  Reader_Input input(window, Shimadzu_MR_Module);
  if (!input.Open(r) || Read_Header_2(window, input, r) == 0) {
    Kest_Image_Header_Free_List(window, list);
    return nullptr;
  }
  for (Kest_Image** p = list; *p != nullptr; ++p) (*p)->g1.image_num = 1;
  return list;
}
