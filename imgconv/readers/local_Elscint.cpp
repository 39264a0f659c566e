// Elscint CT images: a 1,024-byte little-endian header, a table of stored
// line lengths, then the pixels: raw 16-bit values (read by the raw reader)
// or lines in a byte-wise difference code, which the image reader decodes
// after building the per-line table (the storage record) itself.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "imgconv/core/image_names.h"
#include "imgconv/core/orientation.h"
#include "imgconv/readers/legacy_codecs.h"
#include "imgconv/readers/reader_dates.h"
#include "imgconv/readers/reader_fields.h"
#include "imgconv/readers/reader_input.h"
#include "imgconv/readers/reader_pixels.h"
#include "imgconv/readers/vendor_readers.h"
#include "support/dicomlib/element.h"
#include "support/dicomlib/values.h"
#include "support/utilcore/fields.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/pixel_memory.h"

namespace {

// Fills an image record from a fixed-offset header and expands compressed lines into 16-bit
// pixels. Elscint_Read_Header reads the header bytes and hands them to Elscint_Read_Header_2,
// which sets sizes, geometry and patient fields. Elscint_Read_Image relies on those sizes and on
// pixel_offset, so the header has to be read first; it builds the line table and then runs
// Elscint_Decode_Line on one line after another. The table hangs on g2.storage as an untyped
// pointer, which New_Storage, Elscint_Copy_Compression and Elscint_Free create, duplicate and
// release.
constexpr char Elscint_Module[] = "local_Elscint";
// The pixels follow the header and the 2,048-byte table that Line_Table reads: 1024 + 2048 = 3072.
constexpr uint32_t Pixel_Offset = 3072;
constexpr char Bad_Compression[] = "    " STYLE_ERROR " in Elscint Compression !";
constexpr char Bad_Line[] = "    " STYLE_BOLD "\t\t Bad line length, line " STYLE_BLUE "%d";

// The numbers themselves go into orient_row and orient_col, so the values matter as much as the
// names.
enum Direction_Code : uint8_t { Right = 1, Left = 2, Anterior = 3, Posterior = 4, Feet = 5, Head = 6 };

// Copies a fixed-width field into a terminated string for the listing; the temporary lives until
// the Reader_List call that uses its c_str() has returned.
std::string Raw(const Header_Block& b, uint64_t offset, std::size_t width) { return std::string(b.Text(offset, width)); }

// The known codes lie in three separate groups (0 to 11, 51 and 52, 100 to 105). Any other code
// gives NULL, and the caller then lists no name.
const char* Slice_Type(int code) {
  static constexpr const char* Low[] = {"rotational", "surview", "surview planned", "surview executed",
                                        "oblique",    "combine", "tlct",            "rtp",
                                        "multiformat", "3D",     "3D case",         "stereotaxis"};
  static constexpr const char* High[] = {"raw rot",   "prep data rot", "filter data rot", "back project. data rot",
                                         "raw surv.", "surview prep data"};
  if (code >= 0 && code <= 11) return Low[code];
  if (code == 51) return "minisurview invisible";
  if (code == 52) return "3D case tissue invisible";
  if (code >= 100 && code <= 105) return High[code - 100];
  return nullptr;
}

// The cast is valid only while g2.storage holds NULL or a record made by New_Storage.
Elscint_Storage* Storage_Of(const Kest_Image* r) { return static_cast<Elscint_Storage*>(r->g2.storage); }

// A zeroed storage record with its four arrays of `lines` entries; NULL
// after the memory report naming the array (`prefix`->...).
Elscint_Storage* New_Storage(uint16_t lines, const char* owner, const char* prefix) {
  auto* s = static_cast<Elscint_Storage*>(std::calloc(1, sizeof(Elscint_Storage)));
  if (s == nullptr) {
    MEMORY_ERROR_CALLOC(owner, 1, sizeof(Elscint_Storage));
    return nullptr;
  }
  // calloc of zero entries may return NULL, which would look like a memory failure, so an image
  // without lines still gets one entry per array while s->lines stays 0.
  const std::size_t n = lines > 0 ? lines : 1;
  s->lines = lines;
  s->line_offset = static_cast<uint32_t*>(std::calloc(n, sizeof(uint32_t)));
  s->line_start = static_cast<uint16_t*>(std::calloc(n, sizeof(uint16_t)));
  s->line_stop = static_cast<uint16_t*>(std::calloc(n, sizeof(uint16_t)));
  s->line_length = static_cast<int16_t*>(std::calloc(n, sizeof(int16_t)));
  // All four allocations are tried before the check. The record came from calloc and free accepts
  // NULL, so one call to Elscint_Storage_Free cleans up whichever arrays exist.
  const char* missing = s->line_offset == nullptr   ? "line_offset"
                        : s->line_length == nullptr ? "line_length"
                        : s->line_start == nullptr  ? "line_start"
                        : s->line_stop == nullptr   ? "line_stop"
                                                    : nullptr;
  if (missing != nullptr) {
    const std::string var = std::string(prefix) + "->" + missing;
    MEMORY_ERROR_CALLOC(var.c_str(), n, 4);
    Elscint_Storage_Free(s);
    return nullptr;
  }
  return s;
}

// Translates the header block into the record and lists the values on the way. Later steps use
// earlier results: the image type decides orientation and origin, and the patient entry decides
// signs. It returns 0 only when a Reader_Fill_Text call fails, which leaves the record partly
// filled.
int Elscint_Read_Header_2(Message_Owner window, const Header_Block& b, Kest_Image* r) {
  Error_Fct(window, Level_Trace_3, "in Elscint_Read_Header_2()");
  Reader_List_Title(window, "------ ------ Elscint header ------ ------");
  if (!Reader_Fill_Text(&r->g4.manufacturer, "Elscint", "ima->g4.manufacturer")) return 0;
  r->modality = Kest_Image_From_Modality_Str("CT");
  r->res_x = Reader_Count(b.Short(370));
  r->res_y = Reader_Count(b.Short(372));
  r->g2.pix_samples = 1;
  r->g2.pix_signed = 0;
  r->g2.pix_store = 16;
  // Twelve significant bits sit at the bottom of each 16-bit word, so the high bit is 11.
  r->g2.pix_size = 12;
  r->g2.pix_high_bit = 11;
  // Stored values are offset by 1000: a stored 1000 stands for 0. The window center further down
  // is shifted by the same amount.
  r->g2.rescale_intercept = -1000.0f;
  r->g2.compression = static_cast<uint8_t>(b.Short(376) & 0xFF);

  const uint8_t slice = b.Byte(43);
  if (const char* name = Slice_Type(slice)) Reader_List(window, "Slice type:" STYLE_BLUE "%s", name);
  // Bit 0 marks an axial slice. Otherwise the image is a scout whose plane follows from the angle:
  // 0 or 180 is coronal, 90 is sagittal, and other angles leave the plane open.
  if ((b.Int(300) & 1) != 0) {
    r->image_type = Image_Type_Axial;
  } else {
    const int angle = b.Short(188);
    r->image_type = angle == 0 || angle == 180 ? Image_Type_Scout | Image_Type_Coronal
                    : angle == 90              ? Image_Type_Scout | Image_Type_Sagittal
                                               : Image_Type_Scout;
  }
  Reader_List(window, "Hospital Name:" STYLE_BLUE "%20.20s", Raw(b, 570, 20).c_str());
  Reader_List(window, "Patient Name:" STYLE_BLUE "%20.20s", Raw(b, 4, 20).c_str());
  Reader_List(window, "Patient ID:" STYLE_BLUE "%13.13s", Raw(b, 24, 13).c_str());
  // The birth date is packed into two bytes: b0 holds the day in its low five bits and the low
  // three bits of the month above them; b1 holds the month's fourth bit in bit 0 and the years
  // since 1900 above it. With b0 = 0x4F and an odd b1, the day is 15 and the month 2 + 8 = 10. If
  // either byte is zero, the date counts as absent.
  const uint8_t b0 = b.Byte(160), b1 = b.Byte(161);
  if (b0 != 0 && b1 != 0) {
    (void)Make_Kest_Date(&r->g3.patient_birth_date, 1900 + (b1 >> 1), (b0 >> 5) + 8 * (b1 & 1), b0 & 0x1F);
    Reader_List(window, "Date of Birth:" STYLE_BLUE "%s (from %02X %02X)", Time_2_Str(&r->g3.patient_birth_date, nullptr),
                b0, b1);
  } else {
    Reader_List(window, "Date of Birth:" STYLE_BLUE "not present (from %02X %02X)", b0, b1);
  }
  Reader_List(window, "Patient Sex:" STYLE_BLUE "%1.1s", Raw(b, 162, 1).c_str());
  if (b.Byte(162) != 0) r->g3.patient_sex = static_cast<char>(b.Byte(162));
  if (!Reader_Fill_Text(&r->g3.hospital_name, b.Text(570, 20), "ima->g3.hospital_name") ||
      !Reader_Fill_Text(&r->g3.patient_ID, b.Text(24, 13), "ima->g3.patient_ID") ||
      !Reader_Fill_Text(&r->g1.image_comment, b.Text(120, 40), "ima->g1.image_comment"))
    return 0;
  (void)Reader_Name_Area(&r->g3.patient_name, b.At(4, 20), 20);
  (void)Reader_Name_Area(&r->g3.physician_name, b.At(100, 20), 20);
  Reader_List(window, "Doctor:" STYLE_BLUE "%20.20s", Raw(b, 100, 20).c_str());
  Reader_List(window, "Comments:" STYLE_BLUE "%40.40s", Raw(b, 120, 40).c_str());

  // One byte carries several flags: bit 0 head first, bit 1 supine, bit 2 coronal, bit 7 the
  // rotation direction.
  const uint8_t view = b.Byte(348);
  r->g3.patient_entry = (view & 1) != 0 ? 16 : 32;
  r->g3.patient_posture = (view & 2) != 0 ? 1 : 2;
  Reader_List(window, "Patient Position:" STYLE_BLUE "%s%s", (view & 1) != 0 ? " Head First" : " Feet First",
              (view & 2) != 0 ? " Supine" : " Prone");
  Reader_List(window, "%s", (view & 4) != 0 ? "Scan is coronal" : "Scan is not coronal");
  // Only an axial type is turned into coronal; a scout keeps its type. This has to precede the
  // orientation and origin steps, which branch on the type.
  if ((view & 4) != 0 && r->image_type == Image_Type_Axial) r->image_type = Image_Type_Coronal;
  r->g4.rotation_dir = (view & 0x80) != 0 ? 1 : 2;

  r->g1.study_num = b.UShort(38);
  r->g1.image_num = b.UShort(40);
  r->g1.series_num = 0;
  Reader_List(window, "Study number:" STYLE_BLUE "%d", r->g1.study_num);
  Reader_List(window, "Image number:" STYLE_BLUE "%d", r->g1.image_num);
  // The same 32-bit value supplies both the date and the time of the image.
  const int32_t scan = b.Int(180);
  (void)Make_Kest_Date(&r->g1.image_date, static_cast<int64_t>(scan));
  (void)Make_Kest_Time(&r->g1.image_time, static_cast<int64_t>(scan));
  Reader_List(window, "Date of scan:" STYLE_BLUE "%s", Reader_Clock_Text(scan).c_str());
  Reader_List(window, "Image resol x:" STYLE_BLUE "%-d", b.Short(370));
  Reader_List(window, "Image resol y:" STYLE_BLUE "%-d", b.Short(372));

  // The pixel size is fixed point with 8 fraction bits: 128 gives 0.5 mm. Other lengths below are
  // in tenths of a millimetre.
  const float pixel = static_cast<float>(b.Short(374)) / 256.0f;
  r->g1.dim.x = r->g1.dim.y = r->g1.thick.x = r->g1.thick.y = pixel;
  const float pilot = static_cast<float>(b.Short(216)) * 0.1f;
  r->g1.dim.z = pilot;
  r->g1.thick.z = static_cast<float>(b.Short(200)) * 0.1f;
  Reader_List(window, "Image x pix size:" STYLE_BLUE "%-.4g mm", pixel);
  Reader_List(window, "Image y pix size:" STYLE_BLUE "%-.4g mm", pixel);
  Reader_List(window, "Image thickness:" STYLE_BLUE "%-.2g mm", r->g1.thick.z);
  Reader_List(window, "%s" STYLE_BLUE "%-.2f mm", r->image_type == Image_Type_Axial ? "Bed Increment:" : "Pilot Lenght:",
              pilot);

  // Bit 4 matters only for axial images, where it keeps the two direction flags from being set;
  // bit 1 chooses whether rows run to the right or to the left.
  const int16_t sides = b.Short(378);
  if (!((r->image_type & Image_Type_Axial) != 0 && (sides & 0x10) != 0))
    r->flags |= Image_Flag_Edge_Labels | Image_Flag_Direction_Set;
  const uint8_t across = (sides & 2) != 0 ? Right : Left;
  // A scout at an oblique angle matches none of these cases, so its row and column codes are not
  // set here.
  if (r->image_type == Image_Type_Axial) {
    r->g1.orient_row = across;
    r->g1.orient_col = Posterior;
  } else if (r->image_type == Image_Type_Coronal || r->image_type == (Image_Type_Scout | Image_Type_Coronal)) {
    r->g1.orient_row = across;
    r->g1.orient_col = Feet;
  } else if (r->image_type == (Image_Type_Scout | Image_Type_Sagittal)) {
    r->g1.orient_row = Posterior;
    r->g1.orient_col = Feet;
  }

  // Tilt and slew change sign for a patient lying feet first, as does the z origin further down.
  const bool feet = r->g3.patient_entry == 32;
  r->g4.gantry_tilt = static_cast<float>(b.Short(196)) * 0.01f * (feet ? -1.0f : 1.0f);
  r->g4.gantry_slew = static_cast<float>(b.Short(198)) * 0.01f * (feet ? -1.0f : 1.0f);
  r->g2.window_center = b.Short(398) - 1000;
  r->g2.window_width = b.Short(400);
  const float table = static_cast<float>(b.Short(192)) * 0.1f;
  const float height = static_cast<float>(b.Short(194)) * 0.1f;
  r->g4.table_pos = table;
  r->g4.table_height = height;
  r->g4.scan_time = static_cast<float>(b.Short(226)) * 0.1f;
  Reader_List(window, "Table position:" STYLE_BLUE "%-.2f mm", table);
  Reader_List(window, "Table height:" STYLE_BLUE "%-.2f mm", height);
  Reader_List(window, "image flag:" STYLE_BLUE "0x%08x", static_cast<unsigned>(b.Int(300)));
  Reader_List(window, "Slice type flag:" STYLE_BLUE "0x%02x", slice);
  Reader_List(window, "view dir flag:" STYLE_BLUE "0x%02x", view);
  Reader_List(window, "left/right flag:" STYLE_BLUE "0x%04x", static_cast<uint16_t>(sides));
  Reader_List(window, "window Center:" STYLE_BLUE "%-d", b.Short(398));
  Reader_List(window, "window Width:" STYLE_BLUE "%-d", b.Short(400));
  Reader_List(window, "Gantry Tilt:" STYLE_BLUE "%-.2f deg", r->g4.gantry_tilt);
  r->g4.kvp = b.Short(218);
  r->g4.tube_current = b.Short(220);
  // Scouts store the exposure in tenths, other images in whole units; the listing shows the stored
  // number in both cases.
  r->g4.exposure = static_cast<float>(b.Short(222)) * ((r->image_type & Image_Type_Scout) != 0 ? 0.1f : 1.0f);
  r->g4.scan_diameter = b.Short(184);
  Reader_List(window, "Tube Voltage:" STYLE_BLUE "%-d kv", b.Short(218));
  Reader_List(window, "Tube Amp:" STYLE_BLUE "%-d mA", b.Short(220));
  Reader_List(window, "Exposure:" STYLE_BLUE "%-d mAs", b.Short(222));
  Reader_List(window, "Filter:" STYLE_BLUE "%2.2s", Raw(b, 332, 2).c_str());
  if (!Reader_Fill_Text(&r->g4.filter, b.Text(332, 2), "ima->g4.filter")) return 0;

  // The origin is built in patient axes: table height goes to y, with its sign taken from the
  // posture, and table position goes to z.
  Vector_4 org(0.0f, 0.0f, 0.0f, 0.0f);
  org.y += r->g3.patient_posture == 1 ? height : -height;
  org.z += table;
  if (r->image_type != Image_Type_Axial) {
    const float f = pixel * r->res_y;
    // For images other than axial ones this works out to half the pilot length: with f = 512 and
    // pilot = 300, 256 - 106 = 150.
    org.z += f / 2 - (f - pilot) / 2;
  }
  // The sign changes after the pilot shift, so that table position and shift are mirrored
  // together.
  if (feet) org.z = -org.z;
  // These are local copies; the in-plane shifts below use what Image_Orientation leaves in h and
  // v. The two header offsets are in hundredths and are applied with opposite signs.
  Vector_4 h = r->g1.orient_h, v = r->g1.orient_v, n = r->g1.normal;
  (void)Image_Orientation(window, r, &h, &v, &n);
  org -= h * (static_cast<float>(b.Short(384)) * 0.01f);
  org += v * (static_cast<float>(b.Short(386)) * 0.01f);
  r->g1.org = org;
  r->flags |= Image_Flag_Order_Trusted | SLICE_ORG_CENTER_HORIZ | SLICE_ORG_CENTER_VERT;
  Reader_List(window, STYLE_BOLD "------ ------ ------ ------ ------");
  return 1;
}

// Builds the per-line table of a compressed image from the file's line
// lengths and each line's first bytes.
bool Line_Table(Message_Owner window, Reader_Input& input, Kest_Image* r) {
  Error_Fct(window, Level_Trace_4, "in Elscint_PreProc()");
  Elscint_Storage* s = New_Storage(r->res_y, "ima->g2.storage", "elscint");
  if (s == nullptr) return false;
  // The old record is released only once the new one exists, so a memory failure leaves the image
  // as it was. From the next line on the image owns the new record, and the later error returns
  // need not free it.
  Elscint_Free(window, r);
  r->g2.storage = s;
  Header_Block table;
  if (!input.Seek(1024) || !input.Read_Block(2048, 0, &table)) return false;
  s->value_3068 = table.UInt(2044);
  // Lengths count 16-bit words, so each line advances the position by twice its length: lengths
  // 100 and 120 give offsets 3072 and 3272, with the next line at 3512. The clamp keeps a damaged
  // length from wrapping the 32-bit offset.
  int64_t at = r->pixel_offset;
  for (uint16_t i = 0; i < s->lines; ++i) {
    s->line_length[i] = table.Short(2 * static_cast<uint64_t>(i));
    s->line_offset[i] = static_cast<uint32_t>(std::clamp<int64_t>(at, 0, UINT32_MAX));
    at += 2 * static_cast<int64_t>(s->line_length[i]);
  }
  for (uint16_t i = 0; i < s->lines; ++i) {
    // An empty line has no bytes in the file, so its start and stop stay 0.
    if (s->line_length[i] == 0) continue;
    uint8_t head[6];
    if (!input.Seek(s->line_offset[i]) || !input.Read(head, sizeof head)) return false;
    s->line_start[i] = Get_UShort(0, head);
    // The first and third words of a line are its start column and count; their sum is the column
    // of its last pixel.
    s->line_stop[i] = static_cast<uint16_t>(s->line_start[i] + Get_UShort(0, head + 4));
  }
  return true;
}

}  // namespace

// Expands one line made of start column, first value, count, differences and last value, two bytes
// each except for the differences. It changes the buffer in place, so the same bytes must not be
// decoded twice. Eight bytes are the three leading words plus the last value.
bool Elscint_Decode_Line(uint8_t* line, std::size_t n_bytes, uint16_t* out, int width) {
  if (n_bytes < 8) return false;
  // The difference bytes are stored swapped within each 16-bit word; the three leading words and
  // the last value are left alone.
  for (std::size_t i = 6; i + 1 < n_bytes - 2; i += 2) std::swap(line[i], line[i + 1]);
  const int start = Get_UShort(0, line);
  const uint16_t first = Get_UShort(0, line + 2);
  const int count = Get_UShort(0, line + 4);
  const uint16_t last = Get_UShort(0, line + n_bytes - 2);
  // Columns outside the row are dropped, so a damaged start or count cannot write into a
  // neighbouring row.
  const auto put = [&](int x, uint16_t value) {
    if (x >= 0 && x < width) out[x] = value;
  };
  uint16_t previous = first;
  put(start, first);
  std::size_t p = 6;
  // Column start holds the first value and start + count the last, so only the columns between
  // come from differences: start 10 and count 4 give differences for 11 to 13.
  for (int k = 1; k < count; ++k) {
    if (p >= n_bytes) return false;
    const uint8_t b = line[p];
    int16_t diff;
    // A clear top bit means a signed 7-bit difference in one byte: 0x05 is +5 and 0x7F is -1.
    if ((b & 0x80) == 0) {
      diff = static_cast<int16_t>((b & 0x40) != 0 ? (b & 0x7F) - 128 : b & 0x7F);
      p += 1;
    } else {
      if (p + 1 >= n_bytes) return false;
      // A set top bit means a signed 15-bit difference, high byte first: 0x81 0x2C is +300 and
      // 0xFF 0x38 is -200.
      const int raw = ((b & 0x7F) << 8) | line[p + 1];
      diff = static_cast<int16_t>((raw & 0x4000) != 0 ? raw - 0x8000 : raw);
      p += 2;
    }
    const uint16_t sum = static_cast<uint16_t>(previous + diff);
    // A sum above 4096 is refused and the previous value repeats. This also catches negative
    // results, which wrap: 10 - 20 becomes 65526, so the pixel stays 10.
    if (sum <= 4096) previous = sum;
    put(start + k, previous);
  }
  if (p > n_bytes) return false;
  // The last pixel is stored whole instead of as a difference; with a count of 0 the line holds
  // just its first pixel.
  if (count != 0) put(start + count, last);
  return true;
}

int Elscint_Read_Header(Message_Owner window, Kest_Image* r) {
  Reader_Begin(window, r, "Elscint_Read_Header", nullptr, 0);
  r->flags |= SLICE_ORG_CENTER_HORIZ | SLICE_ORG_CENTER_VERT;
  Reader_Input input(window, Elscint_Module);
  Header_Block b;
  if (!input.Open(r) || !input.Read_Block(1024, 0, &b)) return 0;
  r->pixel_offset = Pixel_Offset;
  return Elscint_Read_Header_2(window, b, r);
}

int Elscint_Read_Image(Message_Owner window, Kest_Image* r) {
  Error_Fct(window, Level_Trace_2, "in Elscint_Read_Image()");
  // The scanners' matrices are at most 1,024 a side; a damaged header giving
  // more, with empty lines, would make a picture of gigabytes out of nothing.
  if (!Reader_Picture_Within(window, r, 1024, "Elscint")) return 0;
  Reader_Input input(window, Elscint_Module);
  if (!input.Open(r) || !Line_Table(window, input, r)) return 0;
  // Fetched after Line_Table, which replaces the record and frees the one before.
  const Elscint_Storage* s = Storage_Of(r);
  const std::size_t width = r->res_x;
  const std::size_t count = width * r->res_y;
  // Zeroed memory supplies the value for empty lines and for columns outside a line's start and
  // stop.
  auto* data = static_cast<uint16_t*>(std::calloc(count > 0 ? count : 1, sizeof(uint16_t)));
  if (data == nullptr) {
    MEMORY_ERROR_CALLOC("ima->data", count, sizeof(uint16_t));
    return 0;
  }
  // The old pixels go only once the new buffer exists. As the image owns the buffer before
  // decoding starts, an error return leaks nothing but leaves a partly filled picture.
  Pixel_Free(r->data);
  r->data = data;
  // Line_Table has moved the read position. From here the lines are read one after another,
  // without using line_offset.
  if (!input.Seek(r->pixel_offset)) return 0;
  std::vector<uint8_t> line;
  for (uint16_t j = 0; j < s->lines; ++j) {
    const int16_t n = s->line_length[j];
    if (n == 0) continue;
    if (n < 0) {
      Error_Fct(window, Flag_Error_Error, Bad_Compression);
      Error_Fct(window, Flag_Error_Error, Bad_Line, j);
      return 0;
    }
    // The length counts 16-bit words: 100 means 200 bytes.
    line.resize(2 * static_cast<std::size_t>(n));
    if (!input.Read(line.data(), line.size())) return 0;
    if (!Elscint_Decode_Line(line.data(), line.size(), data + j * width, static_cast<int>(width))) {
      Error_Fct(window, Flag_Error_Error, Bad_Compression);
      Error_Fct(window, Flag_Error_Error, Bad_Line, j);
      return 0;
    }
  }
  return 1;
}

// Accepts NULL as well as a record whose arrays were only partly allocated.
void Elscint_Storage_Free(Elscint_Storage* s) {
  if (s == nullptr) return;
  std::free(s->line_offset);
  std::free(s->line_start);
  std::free(s->line_stop);
  std::free(s->line_length);
  std::free(s);
}

// Makes a deep copy that the caller owns. NULL means either that the source has no record or that
// memory ran out.
void* Elscint_Copy_Compression(Message_Owner window, const Kest_Image* source) {
  Error_Fct(window, Level_Trace_4, "in Elscint_Copy_Compression()");
  const Elscint_Storage* from = Storage_Of(source);
  if (from == nullptr) return nullptr;
  Elscint_Storage* copy = New_Storage(from->lines, "data", "el_target");
  if (copy == nullptr) return nullptr;
  copy->value_3068 = from->value_3068;
  std::copy(from->line_offset, from->line_offset + from->lines, copy->line_offset);
  std::copy(from->line_start, from->line_start + from->lines, copy->line_start);
  std::copy(from->line_stop, from->line_stop + from->lines, copy->line_stop);
  std::copy(from->line_length, from->line_length + from->lines, copy->line_length);
  return copy;
}

void Elscint_Free(Message_Owner window, Kest_Image* r) {
  Error_Fct(window, Level_Trace_4, "in Elscint_Free()");
  Elscint_Storage_Free(Storage_Of(r));
  // Clearing the pointer makes a second call harmless.
  r->g2.storage = nullptr;
}
