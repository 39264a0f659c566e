/*
 * Holds the steps the Siemens readers share: starting a record, turning edge letters into codes,
 * setting the pixel depth and handling header parts described by field tables. One table serves
 * both the bounds check and the listing of a part. Siemens_List_Part makes no bounds check of its
 * own, so Siemens_Part_Inside has to be asked first when the offset comes from the header.
 */
#include "imgconv/readers/siemens_raw.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "imgconv/readers/reader_fields.h"
#include "support/dicomlib/element.h"
#include "support/utilcore/error_count.h"
#include "support/utilcore/messages.h"

uint8_t Siemens_Edge_Of_Letter(char c, const char* letters) {
  // strchr also finds the terminator, so without this test a NUL byte would give code 7 for six
  // letters.
  if (c == '\0') return 0;
  const char* at = std::strchr(letters, c);
  return at != nullptr ? static_cast<uint8_t>(at - letters + 1) : 0;
}

// Opposite edges are neighbours in the numbering (1-2, 3-4, 5-6), so flipping the low bit of the
// zero-based code swaps them: 3 becomes 2, then 3, then 4.
uint8_t Siemens_Opposite_Edge(uint8_t code) { return code == 0 ? 0 : static_cast<uint8_t>(((code - 1) ^ 1) + 1); }

void Siemens_Edges_From_Right_And_Top(Kest_Image* r, char right, char top, const char* letters) {
  if (const uint8_t left = Siemens_Opposite_Edge(Siemens_Edge_Of_Letter(right, letters))) r->g1.orient_row = left;
  if (const uint8_t up = Siemens_Edge_Of_Letter(top, letters)) r->g1.orient_col = up;
  // Tests the record, not the letters, so a code set before this call counts too.
  if (r->g1.orient_row != 0 && r->g1.orient_col != 0) r->flags |= Image_Flag_Edge_Labels;
}

bool Siemens_Begin(Message_Owner window, Kest_Image* r, const char* entry, const char* modality, int order) {
  Reader_Begin(window, r, entry, modality, order);
  return Reader_Fill_Text(&r->g4.manufacturer, "SIEMENS", "ima->g4.manufacturer");
}

void Siemens_Twelve_Bits_In_Sixteen(Kest_Image* r) {
  r->g2.pix_samples = 1;
  r->g2.pix_store = 16;
  r->g2.pix_size = 12;
  r->g2.pix_high_bit = 11;
}

uint16_t Siemens_Bits_Of_Largest(int v) {
  // A negative value states no range (below -1 it has no logarithm): the
  // whole sample counts. Above 65533 it would need more bits than a sample
  // holds.
  if (v < 0) return 16;
  // The small addend keeps a quotient that rounds just under a whole number from losing a bit:
  // 4094 gives log2(4096), which must come out as 12. The sum is formed in double, so the largest
  // int does not overflow.
  const double bits = std::floor(std::log(static_cast<double>(v) + 2.0) / std::log(2.0) + 0.0001);
  return static_cast<uint16_t>(bits < 1 ? 1 : bits > 16 ? 16 : bits);
}

int Siemens_Text_Number(std::string_view text) {
  // strtol needs a terminator, which a string_view does not promise, hence the copy. Text without
  // digits gives 0.
  const std::string s(text);
  return static_cast<int>(std::clamp<long>(std::strtol(s.c_str(), nullptr, 10), INT_MIN, INT_MAX));
}

namespace {

constexpr char Part_Out_Of_Bounds[] = "    " STYLE_ERROR " Part of the header (=%s) is out of bounds!";
constexpr int Listing_Label_Width = 24;

uint64_t Field_Size(const Siemens_Field& f) {
  switch (f.kind) {
    case Siemens_Field_Kind::Short: return 2;
    case Siemens_Field_Kind::Text: return f.width;
    default: return 4;
  }
}

}  // namespace

// Takes the furthest end, so the table need not be sorted: a Short at 10 and a 20-byte Text at 4
// give 24. An empty table gives 0.
uint64_t Siemens_Part_Extent(std::span<const Siemens_Field> fields) {
  uint64_t end = 0;
  for (const Siemens_Field& f : fields) end = std::max(end, f.offset + Field_Size(f));
  return end;
}

void Siemens_List_Part(Message_Owner window, const Header_Block& b, uint64_t at,
                       std::span<const Siemens_Field> fields) {
  if (!Reader_Listing_On()) return;
  for (const Siemens_Field& f : fields) {
    const uint64_t o = at + f.offset;
    switch (f.kind) {
      case Siemens_Field_Kind::Short:
        Reader_List_Field(window, Listing_Label_Width, f.label, "%d", b.Short(o));
        break;
      case Siemens_Field_Kind::Int:
        Reader_List_Field(window, Listing_Label_Width, f.label, "%d", b.Int(o));
        break;
      case Siemens_Field_Kind::Hex:
        Reader_List_Field(window, Listing_Label_Width, f.label, "0x%08x", b.UInt(o));
        break;
      case Siemens_Field_Kind::Vax:
        Reader_List_Field(window, Listing_Label_Width, f.label, "%g", b.Float_VAX(o));
        break;
      case Siemens_Field_Kind::Text:
        Reader_List_Field(window, Listing_Label_Width, f.label, "%s", std::string(b.Text(o, f.width)).c_str());
        break;
    }
  }
}

bool Siemens_Part_Inside(Message_Owner window, const Header_Block& b, int64_t at,
                         std::span<const Siemens_Field> fields, const char* name) {
  // The sign is tested before the cast, which would turn a negative offset into a huge one.
  if (at >= 0 && b.Has(static_cast<uint64_t>(at), Siemens_Part_Extent(fields))) return true;
  // The part is named and not read; the header's other parts stand.
  Error_Fct(window, Flag_Error_Error, Part_Out_Of_Bounds, name);
  Error_Fct_Error_Stands();
  return false;
}
