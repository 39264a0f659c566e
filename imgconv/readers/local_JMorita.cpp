// J.Morita cone-beam CT volumes: a 4,096-byte text header at byte 25 whose
// "CArray3D" marker is followed by the index ranges of the volume, then
// signed 16-bit pixels read by the generic raw reader. Two optional
// companions in the folder above the volume's add acquisition values.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "imgconv/core/image_names.h"
#include "imgconv/readers/reader_companion.h"
#include "imgconv/readers/reader_fields.h"
#include "imgconv/readers/reader_input.h"
#include "imgconv/readers/vendor_readers.h"
#include "support/dicomlib/values.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/strings.h"
#include "support/utilcore/xml.h"

namespace {

// Fills an image record from a fixed text block, with the image counts taken from binary index
// ranges found by searching that block for a marker. JMorita_Read_Header sets the fixed geometry
// and pixel format first, then reads the block, then the companions. That order matters: tube
// values from the block can be replaced by those of "comment.dat", and these in turn by those of
// "ver_ctrl.txt". The companions are cut into pieces at separators, and each piece is matched by
// the key it starts with.
constexpr char JMorita_Module[] = "local_JMorita";
constexpr uint64_t Block_At = 25;
constexpr std::size_t Block_Size = 4096;
constexpr char Marker[] = "CArray3D";
constexpr std::size_t Marker_Size = 8;
constexpr std::size_t Ranges_Size = 24;
constexpr std::size_t Comment_1 = 256;
constexpr std::size_t Comment_2 = 768;

// The value of element `name` in the header, its quotes removed; NULL when
// the header has no such element.
const char* Value(const std::string& header, const char* name) {
  // The callers use each result before they ask for the next element and none of them frees it.
  // Keep to that when adding elements, as the pointer comes straight from the helpers.
  return Str_Strip_Quotes(Xml_Get_Val(header.c_str(), name));
}

void List_Int(Message_Owner window, const std::string& header, const char* name, const char* line) {
  // Only lists the value; the size of the volume comes from the binary ranges after the marker,
  // not from these elements.
  if (const char* v = Value(header, name)) Reader_List(window, line, std::atoi(v));
}

// substr shortens itself to the piece, so a piece shorter than the key compares unequal instead of
// reading past its end. Case counts.
bool Starts(std::string_view piece, std::string_view key) { return piece.substr(0, key.size()) == key; }

// The piece must start with the key, since substr throws when the piece is shorter. The copy into
// a string supplies the terminator strtof needs. Text that is no number gives 0.
float Float_After(std::string_view piece, std::string_view key) {
  return std::strtof(std::string(piece.substr(key.size())).c_str(), nullptr);
}

// The pieces of `text` between any of the separators.
std::vector<std::string_view> Pieces(std::string_view text, std::string_view separators) {
  // The views point into `text`, which must outlive them.
  std::vector<std::string_view> out;
  std::size_t start = 0;
  // The test includes the end itself, so n separators always give n + 1 pieces: "a@" gives "a" and
  // an empty piece, and an empty text gives one empty piece. Empty pieces match no key.
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find_first_of(separators, start), text.size());
    out.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

// The acquisition keys that "comment.dat" and "ver_ctrl.txt" share. True
// when the piece held one of them.
bool Acquisition_Key(Message_Owner window, std::string_view piece, Kest_Image* r, bool geometry) {
  // The table holds addresses inside this record, so it is built on each call and cannot be
  // static.
  struct Key {
    const char* key;
    const char* trace;
    float* field;
    bool geometry;
  };
  const Key keys[] = {
      {"kV:", "--> kV = %.2f", &r->g4.kvp, false},
      {"mA:", "--> mA = %.2f", &r->g4.tube_current, false},
      {"FOD:", "--> FOD = %.2f", &r->g4.distance_source_patient, true},
      {"FDD:", "--> FDD = %.2f", &r->g4.distance_source_detector, true},
      {"EXPTIME:", "--> Exp time = %.2f", &r->g1.dim.w, false},
  };
  for (const Key& k : keys) {
    // The two distances are accepted only when the caller asks for them; with geometry off, such a
    // piece is passed over and the function returns false.
    if ((k.geometry && !geometry) || !Starts(piece, k.key)) continue;
    *k.field = Float_After(piece, k.key);
    Error_Fct(window, Level_Trace, k.trace, *k.field);
    return true;
  }
  return false;
}

// The value after `key` inside its quotes: from one character after the
// key (the opening quote) to the next quote or the piece's end.
std::string Quoted(std::string_view piece, std::string_view key) {
  // For the piece Ver = "2.1" the key has 6 characters, so the text starts at index 7 and ends
  // before the closing quote, giving 2.1. A piece with nothing beyond the opening quote gives an
  // empty string.
  if (piece.size() <= key.size() + 1) return {};
  const std::string_view rest = piece.substr(key.size() + 1);
  return std::string(rest.substr(0, rest.find('"')));
}

// The patient's name with one part set and the others kept: a family name
// and a given name on separate lines make one name.
void Name_Part(Kest_Image* r, const std::string& value, bool family) {
  const Kestrovane_Name& n = r->g3.patient_name;
  // A copy, because the call below writes to the very name this part is read from. The two parts
  // can arrive in either order.
  const std::string keep = (family ? n.given : n.family) != nullptr ? (family ? n.given : n.family) : "";
  // A part that is not known yet is passed as NULL, not as an empty text.
  const char* other = keep.empty() ? nullptr : keep.c_str();
  (void)Make_Kest_Name(&r->g3.patient_name, family ? value.c_str() : other, family ? other : value.c_str(),
                       nullptr, nullptr, nullptr);
}

// The header block's elements, then the index ranges after "CArray3D". The
// offset in the block just after the ranges, or 0 when there is no marker
// (the counts then stay 0 and the dispatcher refuses the record).
int JMorita_Read_Volume_Header(Message_Owner window, const Header_Block& block, Kest_Image* r) {
  const std::string header(block.Text(0, block.size()));
  List_Int(window, header, "XMin", "X Min = %d");
  List_Int(window, header, "XMax", "X Max = %d");
  List_Int(window, header, "YMin", "Y Min = %d");
  List_Int(window, header, "YMax", "Y Max = %d");
  List_Int(window, header, "ZMin", "Z Min = %d");
  List_Int(window, header, "ZMax", "Z Max = %d");
  struct Length {
    const char* name;
    const char* line;
    float* field;
    float scale;
  };
  // The origin is minus half the length, which centres the volume on 0: a length of 80 gives -40.
  // The X and Z grid sizes are exchanged on purpose: the images are sagittal, so X is the step
  // between slices and Z the step along a row.
  const Length lengths[] = {
      {"tfXLen", "X org = %.3f", &r->g1.org.x, -0.5f},       {"tfYLen", "Y org = %.3f", &r->g1.org.y, -0.5f},
      {"tfZLen", "Z org = %.3f", &r->g1.org.z, -0.5f},       {"tfXGridSize", "X inc = %.3f", &r->g1.dim.z, 1.0f},
      {"tfYGridSize", "Y inc = %.3f", &r->g1.dim.y, 1.0f}, {"tfZGridSize", "Z inc = %.3f", &r->g1.dim.x, 1.0f},
  };
  for (const Length& l : lengths) {
    const char* v = Value(header, l.name);
    if (v == nullptr) continue;
    *l.field = l.scale * std::strtof(v, nullptr);
    Reader_List(window, l.line, static_cast<double>(*l.field));
  }
  struct Whole {
    const char* name;
    const char* line;
    int32_t* field;
  };
  const Whole wholes[] = {
      {"tfSystemV2HuSlope", "Slope = %d", &r->g2.window_width},
      {"tfSystemV2HuIntercept", "Intercept = %d", &r->g2.window_center},
  };
  for (const Whole& w : wholes) {
    if (const char* v = Value(header, w.name)) {
      *w.field = std::atoi(v);
      Reader_List(window, w.line, *w.field);
    }
  }
  // Whole numbers only: atoi drops a fraction. A companion read later can replace this value and
  // the voltage with a float.
  if (const char* v = Value(header, "tfmaTubeCurrent")) {
    r->g4.tube_current = static_cast<float>(std::atoi(v));
    Reader_List(window, "Tube Current = %d (ma)", std::atoi(v));
  }
  if (const char* v = Value(header, "tfkvTubeVoltage")) {
    r->g4.kvp = static_cast<float>(std::atoi(v));
    Reader_List(window, "Tube Voltage = %d (Kv)", std::atoi(v));
  }
  if (const char* v = Value(header, "strReconstructionFilterId")) {
    if (!Reader_Replace_Text(&r->g4.filter, v, "ima->g4.filter")) return 0;
  }

  // Tries every byte, as the marker has no fixed place or alignment. Asking for marker and ranges
  // together (8 + 24 bytes) keeps the reads below inside the block, and the first marker with that
  // much room wins.
  for (std::size_t p = 0; block.Has(p, Marker_Size + Ranges_Size); ++p) {
    if (std::memcmp(block.At(p, Marker_Size), Marker, Marker_Size) != 0) continue;
    const uint64_t at = p + Marker_Size;
    auto count = [&](int pair) {
      // Each pair is first and last index, both included, so 0 to 511 counts 512. The 64-bit type
      // keeps the subtraction from overflowing on extreme values.
      const int64_t first = block.Int(at + 8 * pair), last = block.Int(at + 8 * pair + 4);
      return Reader_Count(last - first + 1);
    };
    // The first range gives the slices and the third the columns, in step with the exchanged grid
    // sizes above.
    r->res_z = count(0);
    r->res_y = count(1);
    r->res_x = count(2);
    Error_Fct(window, Level_Trace, "x/y/z = %d, %d %d", r->res_x, r->res_y, r->res_z);
    return static_cast<int>(p + Marker_Size + Ranges_Size);
  }
  return 0;
}

// The two parts use different separators, '@' and line ends. The distances are taken from the
// first part only. Pieces are printed with a length because a view has no terminator.
int JMorita_Read_Comment(Message_Owner window, std::string_view part_1, std::string_view part_2, Kest_Image* r) {
  for (std::string_view piece : Pieces(part_1, "@")) {
    Reader_List(window, "comment 1: %.*s", static_cast<int>(piece.size()), piece.data());
    (void)Acquisition_Key(window, piece, r, true);
  }
  for (std::string_view piece : Pieces(part_2, "\n")) {
    Reader_List(window, "comment 2: %.*s", static_cast<int>(piece.size()), piece.data());
    if (Acquisition_Key(window, piece, r, false) || !Starts(piece, "VOLUME_RADIUS:")) continue;
    const float radius = Float_After(piece, "VOLUME_RADIUS:");
    r->g1.fov = radius;
    Error_Fct(window, Level_Trace, "--> Vol radius = %.2f", static_cast<double>(radius));
  }
  return 1;
}

int JMorita_Read_Ver_Ctrl(Message_Owner window, std::string_view text, Kest_Image* r) {
  for (std::string_view piece : Pieces(text, "@\n")) {
    Reader_List(window, "ver_ctrl: %.*s", static_cast<int>(piece.size()), piece.data());
    if (Starts(piece, "Ver = ")) {
      const std::string v = Quoted(piece, "Ver = ");
      Error_Fct(window, Level_Trace, "--> Version = %s", v.c_str());
      if (!Reader_Fill_Text(&r->g4.software_version, v, "ima->g4.software_version")) return 0;
    }
    if (Starts(piece, "PatientID = ")) {
      const std::string v = Quoted(piece, "PatientID = ");
      Error_Fct(window, Level_Trace, "--> Patient ID = %s", v.c_str());
      if (!Reader_Fill_Text(&r->g3.patient_ID, v, "ima->g3.patient_ID")) return 0;
    }
    if (Starts(piece, "PatientStdFamilyName = ")) {
      const std::string v = Quoted(piece, "PatientStdFamilyName = ");
      Error_Fct(window, Level_Trace, "--> Family name = %s", v.c_str());
      Name_Part(r, v, true);
    }
    if (Starts(piece, "PatientStdGivenName = ")) {
      const std::string v = Quoted(piece, "PatientStdGivenName = ");
      Error_Fct(window, Level_Trace, "--> Given name = %s", v.c_str());
      Name_Part(r, v, false);
    }
    if (Starts(piece, "PhotoDate = ")) {
      const std::string v = Quoted(piece, "PhotoDate = ");
      Error_Fct(window, Level_Trace, "--> date = %s = (%s)", v.c_str(),
                Time_2_Str(&r->g1.series_date, &r->g1.series_time));
      // The value is date and time run together: of 16 digits the first 8 are the date and the
      // other 8 the time. A value of 8 characters or fewer leaves the time empty, and the date
      // calls below take no more than is there.
      const std::string time = v.size() > 8 ? v.substr(8) : std::string();
      (void)Make_Kest_Date_Len(&r->g1.series_date, v.c_str(), std::min<std::size_t>(v.size(), 8), "yyyymmdd");
      (void)Make_Kest_Date_Len(&r->g1.image_date, v.c_str(), std::min<std::size_t>(v.size(), 8), "yyyymmdd");
      (void)Make_Kest_Time(&r->g1.series_time, time.c_str(), "hhmmssff");
      (void)Make_Kest_Time(&r->g1.image_time, time.c_str(), "hhmmssff");
    }
    (void)Acquisition_Key(window, piece, r, true);
    if (Starts(piece, "RECON_FILTER:")) {
      const std::string v(piece.substr(std::strlen("RECON_FILTER:")));
      Error_Fct(window, Level_Trace, "--> filter = %s", v.c_str());
      if (!Reader_Fill_Text(&r->g4.filter, v, "ima->g4.filter")) return 0;
    }
  }
  return 1;
}

// A companion that is absent is no failure, but one that is found and cannot be read ends the
// whole read. The two parts of "comment.dat" are read back to back, so the second starts at byte
// 256.
bool Read_Companions(Message_Owner window, Kest_Image* r) {
  std::string path;
  if (Reader_Companion_Above(r, "comment.dat", &path)) {
    Reader_List_Title(window, "----- ----- J.Morita \"comment.dat\" Header ----- -----");
    Reader_Input comment(window, JMorita_Module);
    Header_Block part_1, part_2;
    if (!comment.Open_File(path) || !comment.Read_Block(Comment_1, 0, &part_1) ||
        !comment.Read_Block(Comment_2, 0, &part_2))
      return false;
    (void)JMorita_Read_Comment(window, part_1.Text(0, Comment_1), part_2.Text(0, Comment_2), r);
  }
  if (Reader_Companion_Above(r, "ver_ctrl.txt", &path)) {
    Reader_List_Title(window, "----- ----- J.Morita \"ver_ctrl.txt\" Header ----- -----");
    Reader_Input ver(window, JMorita_Module);
    Header_Block text;
    if (!ver.Open_File(path) || !ver.Read_Block(ver.size(), 0, &text)) return false;
    if (!JMorita_Read_Ver_Ctrl(window, text.Text(0, text.size()), r)) return false;
  }
  return true;
}

}  // namespace

int JMorita_Read_Header(Message_Owner window, Kest_Image* r) {
  Reader_Begin(window, r, "JMorita_Read_Header", "CT", 0);
  // The counts must start at 0, because they are what shows a missing marker later.
  r->res_x = r->res_y = 0;
  r->pixel_offset = 0;
  r->g2.compression = 0;
  if (!Reader_Fill_Text(&r->g4.manufacturer, "J.Morita", "ima->g4.manufacturer")) return 0;
  r->flags |= Image_Flag_Edge_Labels | Image_Flag_Direction_Set | Image_Flag_Order_Trusted;
  Reader_Grey_Pixels(r, 16, 16, true);
  // As a signed 16-bit pixel this bit pattern is -32768, the lowest value.
  r->g2.pix_fill = 0x8000;
  r->g2.rescale_intercept = 0.0f;
  r->g2.rescale_slope = 1.0f;
  // Rows run along z and columns along y, which makes the images sagittal.
  r->g1.orient_h = Vector_4(0.0f, 0.0f, 1.0f, 0.0f);
  r->g1.orient_v = Vector_4(0.0f, 1.0f, 0.0f, 0.0f);
  r->g3.patient_entry = 16;
  r->g3.patient_posture = 1;
  r->image_type = Image_Type_Sagittal;

  Reader_Input input(window, JMorita_Module);
  Header_Block block;
  if (!input.Open(r) || !input.Seek(Block_At) || !input.Read_Block(Block_Size, 0, &block)) return 0;
  const int after = JMorita_Read_Volume_Header(window, block, r);
  // The offset returned is relative to the block, so the block's start is added: a marker at 100
  // ends its ranges at 132, and the pixels start at byte 157.
  r->pixel_offset = static_cast<uint32_t>(Block_At + after);
  if (!Read_Companions(window, r)) return 0;
  return r->res_z;
}
