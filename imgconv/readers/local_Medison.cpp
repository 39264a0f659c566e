// Medison 3D ultrasound volumes: a 16,384-byte big-endian header, then
// 8-bit voxels read by the generic raw reader.
#include <cstdint>
#include <string>

#include "imgconv/readers/reader_fields.h"
#include "imgconv/readers/reader_input.h"
#include "imgconv/readers/vendor_readers.h"
#include "support/dicomlib/values.h"
#include "support/utilcore/messages.h"

namespace {

// Takes the whole fixed-size header in one block and fills the record from numbers and texts at
// fixed offsets. Medison_Read_Header opens the file and reads the block, Medison_Read_Header_2
// lists and stores the fields, and only after that succeeds is the pixel offset set to the first
// byte behind the header.
constexpr char Medison_Module[] = "local_Medison";
constexpr std::size_t Header_Size = 16384;
constexpr int Label = 22;

// Two areas of a header read as one text: the first runs into the second
// when it holds no NUL.
std::string Joined(const Header_Block& b, uint64_t first, uint64_t second, std::size_t width) {
  // With "ABC" and a NUL in the first area the result is "ABC" and the second area is dropped.
  // Without a NUL in either area the result is both widths long.
  std::string text(reinterpret_cast<const char*>(b.At(first, width)), width);
  text.append(reinterpret_cast<const char*>(b.At(second, width)), width);
  return text.substr(0, text.find('\0'));
}

int Medison_Read_Header_2(Message_Owner window, const Header_Block& b, Kest_Image* r) {
  Error_Fct(window, Level_Trace_3, "in Medison_Read_Header_2()");
  Reader_List_Title(window, "------ ------ Medison Header ------ ------");
  Reader_Grey_8_Ultrasound(r);

  // Bit 0 wins over the others, then bit 1 over bit 2: 0x03 is Kartesian, 0x06 is CFM, 0x04 is
  // Angio, and with all three clear it is B-mode. The mode only steers the listing.
  const uint8_t mode = b.Byte(1220);
  const char* mode_name = (mode & 0x01) != 0   ? "Kartesian mode"
                          : (mode & 0x06) == 0 ? "B-mode"
                          : (mode & 0x02) != 0 ? "CFM mode"
                                               : "Angio mode";
  Reader_List_Field(window, Label, "data mode:", "%s (0x%02X)", mode_name, mode);
  Reader_List_Field(window, Label, "hospital 1:", "%.25s", std::string(b.Text(1600, 25)).c_str());
  Reader_List_Field(window, Label, "hospital 2:", "%.25s", std::string(b.Text(1626, 25)).c_str());
  Reader_List_Field(window, Label, "patient name 1:", "%.52s", std::string(b.Text(1492, 52)).c_str());
  Reader_List_Field(window, Label, "patient name 2:", "%.52s", std::string(b.Text(1546, 52)).c_str());

  (void)Make_Kest_Name_From_Str(&r->g3.patient_name, Joined(b, 1492, 1546, 52).c_str(), Name_Mode_Auto);
  if (!Reader_Fill_Text(&r->g3.hospital_name, Joined(b, 1600, 1626, 25), "ima->g3.hospital_name")) return 0;

  // The header stores x, z, y in that order, for the counts as for the pixel sizes. Reading them
  // as x, y, z would swap rows and slices.
  const int16_t x = b.Short(3130), z = b.Short(3132), y = b.Short(3134);
  const int32_t px = b.Int(3152), pz = b.Int(3156), py = b.Int(3160);
  Reader_List_Field(window, Label, "matrix size x:", "%d", x);
  Reader_List_Field(window, Label, "matrix size y:", "%d", y);
  Reader_List_Field(window, Label, "matrix size z:", "%d", z);
  Reader_List_Field(window, Label, "pixel size x (nm):", "%d", px);
  Reader_List_Field(window, Label, "pixel size y (nm):", "%d", py);
  Reader_List_Field(window, Label, "pixel size z (nm):", "%d", pz);
  r->res_x = Reader_Count(x);
  r->res_y = Reader_Count(y);
  r->res_z = Reader_Count(z);
  // The header gives nanometres and the record takes millimetres: 200000 becomes 0.2.
  r->g1.dim.x = static_cast<float>(px) / 1.0e6f;
  r->g1.dim.y = static_cast<float>(py) / 1.0e6f;
  r->g1.dim.z = static_cast<float>(pz) / 1.0e6f;

  // Each mode keeps its palette number at its own offset, so only the byte that belongs to the
  // mode is listed. Nothing here changes the record.
  if ((mode & 0x01) == 0) {
    if ((mode & 0x06) == 0) {
      if (b.Byte(750) == 0)
        Reader_List_Field(window, Label, "B-image:", "%d Black&White Palette", b.Byte(750));
      else
        Reader_List_Field(window, Label, "B-image:", "%d Color Palette %d", b.Byte(750), b.Byte(751));
    } else if ((mode & 0x02) != 0) {
      Reader_List_Field(window, Label, "CFM palette:", "%d", b.Byte(688));
    } else {
      Reader_List_Field(window, Label, "Angio palette:", "%d", b.Byte(771));
    }
  }
  return 1;
}

}  // namespace

int Medison_Read_Header(Message_Owner window, Kest_Image* r) {
  Reader_Begin(window, r, "Medison_Read_Header", nullptr, 0);
  Reader_Input input(window, Medison_Module);
  Header_Block b;
  // The block must be read in full before any field is taken; a file shorter than the header fails
  // here.
  if (!input.Open(r) || !input.Read_Block(Header_Size, 1, &b)) return 0;
  if (!Medison_Read_Header_2(window, b, r)) return 0;
  r->pixel_offset = Header_Size;
  // A volume without slices is refused by the dispatcher's resolution check,
  // which names the counts.
  return 1;
}
