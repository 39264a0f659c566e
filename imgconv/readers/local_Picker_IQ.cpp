// Picker IQ/PQ CT and MR images: a 280-byte text preamble describing two
// record tables ("dbrec", the key directory, and "rdb  ", the value area),
// the tables after it, then plain big-endian pixels or the word code of
// Picker_IQ_Decode.
//
// The key directory and the value area of a sound file fit in 8192 bytes
// each and its values are under 180 bytes inside the value area: a file that
// says otherwise is refused rather than read past either area. The file's
// own size key (IMFISIZ) is listed only: the coded block is bounded by the
// bytes the input really holds.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "imgconv/core/image_names.h"
#include "imgconv/core/image_read.h"
#include "imgconv/core/orientation.h"
#include "imgconv/readers/legacy_codecs.h"
#include "imgconv/readers/reader_fields.h"
#include "imgconv/readers/reader_input.h"
#include "imgconv/readers/reader_pixels.h"
#include "imgconv/readers/vendor_readers.h"
#include "support/dicomlib/element.h"
#include "support/dicomlib/values.h"
#include "support/utilcore/memory_error.h"
#include "support/utilcore/messages.h"
#include "support/utilcore/pixel_memory.h"

namespace {

constexpr char Picker_IQ_Module[] = "local_Picker_IQ";
constexpr std::size_t Preamble = 280;
constexpr std::size_t Area = 8192;        // room of the key directory and of the value area
constexpr int Value_Room = 180;           // a value is shorter than this
constexpr std::size_t Key_Record = 12;    // name, offset, length
constexpr uint32_t Default_Pixels_At = 8192;
constexpr int16_t Run_Value = -1000;

constexpr char No_Dbrec[] = "    " STYLE_ERROR " Unable to find \"dbrec\" in IQ/PQ header of image";
constexpr char No_Rdb[] = "    " STYLE_ERROR " Unable to find \"rdb\" in IQ/PQ header of image";
constexpr char No_Recsz[] = "    " STYLE_ERROR " Unable to match \"recsz:\" in IQ/PQ header of image";
constexpr char No_Nrecs[] = "    " STYLE_ERROR " Unable to match \"nrecs:\" in IQ/PQ header of image";
constexpr char File_Name[] = "    " STYLE_BOLD "file: " STYLE_BLUE "%s";
constexpr char Area_Too_Large[] =
    "    " STYLE_ERROR " IQ/PQ table of " STYLE_BLUE "%d" STYLE_BLACK " records of " STYLE_BLUE "%d" STYLE_BLACK
    " bytes does not fit in 8192 bytes";
constexpr char Value_Outside[] =
    "    " STYLE_ERROR " IQ/PQ value of " STYLE_BLUE "%s" STYLE_BLACK " (offset " STYLE_BLUE "%d" STYLE_BLACK
    ", length " STYLE_BLUE "%d" STYLE_BLACK ") lies outside its value area";
constexpr char Truncated[] = "    " STYLE_ERROR " Data stream is truncated!";
constexpr char Bad_Stream[] = "    " STYLE_ERROR " in data stream!";

// The preamble's failures name the file after their line.
void Fail_Preamble(Message_Owner window, const Kest_Image* r, const char* text) {
  Error_Fct(window, Flag_Error_Error, "%s", text);
  if (r->name != nullptr && r->name[0] != '\0') Error_Fct(window, Flag_Error_Error, File_Name, r->name);
}

struct Table_Size {
  int recsz = 0, nrecs = 0;
};

// sscanf's "%3d" at `at` of the preamble: blanks skipped, then a sign and
// digits, three characters at most. 0 when there is no number.
int Three_Digits(std::string_view text, std::size_t at) {
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n')) ++at;
  const std::string_view field = at < text.size() ? text.substr(at, 3) : std::string_view{};
  return std::atoi(std::string(field).c_str());
}

bool Label_At(std::string_view text, std::size_t at, std::string_view label) {
  return text.size() >= at + label.size() && text.substr(at, label.size()) == label;
}

// The descriptor that starts with `word`: record size and count.
bool Descriptor(Message_Owner window, const Kest_Image* r, std::string_view preamble, std::string_view word,
                const char* missing, Table_Size* size) {
  const std::size_t p = preamble.find(word);
  if (p == std::string_view::npos) {
    Fail_Preamble(window, r, missing);
    return false;
  }
  const std::string_view d = preamble.substr(p);
  if (!Label_At(d, 6, "recsz:")) {
    Fail_Preamble(window, r, No_Recsz);
    return false;
  }
  size->recsz = Three_Digits(d, 13);
  if (!Label_At(d, 17, "nrecs:")) {
    Fail_Preamble(window, r, No_Nrecs);
    return false;
  }
  size->nrecs = Three_Digits(d, 24);
  return true;
}

// One table read into a zeroed 8192-byte area.
bool Read_Area(Reader_Input& input, const Table_Size& t, Header_Block* area, int* bytes) {
  const long long n = static_cast<long long>(t.recsz) * t.nrecs;
  if (t.recsz < 0 || t.nrecs < 0 || n > static_cast<long long>(Area)) {
    Error_Fct(input.window(), Flag_Error_Error, Area_Too_Large, t.nrecs, t.recsz);
    return false;
  }
  std::vector<uint8_t> v;
  if (!input.Read_Bytes(static_cast<uint64_t>(n), &v, "buffer")) return false;
  v.resize(Area, 0);
  *area = Header_Block(std::move(v), 1);
  *bytes = static_cast<int>(n);
  return true;
}

// What the keys leave for the geometry steps after them.
struct Key_State {
  int divisor = 1;  // COUCHIM and SCNTHKM set it; COUCHIX and SCNTHKN divide by it
  int pilot_origin = 0;
  int centre_h = 0, centre_v = 0;
};

// An edge label by its first four characters; 0 for none of them.
uint8_t Edge_Code(const std::string& v) {
  struct Edge {
    const char* word;
    uint8_t code;
  };
  for (const Edge& e : {Edge{"POSTERIOR", 3}, Edge{"RIGHT", 2}, Edge{"LEFT", 1}, Edge{"ANTERIOR", 4},
                        Edge{"FEET", 6}, Edge{"HEAD", 5}})
    if (std::strncmp(v.c_str(), e.word, 4) == 0) return e.code;
  return 0;
}

// A length over the shared divisor; a divisor of 0 gives no length.
void Divided(float* field, const std::string& v, int divisor) {
  if (divisor != 0) *field = static_cast<float>(std::atoi(v.c_str())) / static_cast<float>(divisor);
}

// Applies one key. false only after a memory report.
bool Apply_Key(const std::string& key, const std::string& v, Kest_Image* r, Key_State* s) {
  const int n = std::atoi(v.c_str());
  const float f = static_cast<float>(std::atof(v.c_str()));
  Kest_Image_G1& g1 = r->g1;
  Kest_Image_G4& g4 = r->g4;
  static constexpr const char* Comments[] = {"COMNT_1", "COMNT_2", "COMNT_3", "COMNT_4"};
  static constexpr const char* Comment_Vars[] = {"ima->g3.comments[0]", "ima->g3.comments[1]",
                                                 "ima->g3.comments[2]", "ima->g3.comments[3]"};
  for (int i = 0; i < 4; ++i)
    if (key == Comments[i]) return Reader_Fill_Text(&r->g3.comments[i], v, Comment_Vars[i]);
  if (key == "COMNT_D") return Reader_Fill_Text(&g1.image_comment, v, "ima->g1.image_comment");
  if (key == "CONTR") {
    g4.contrast_kind = 1;
    return Reader_Fill_Text(&g4.contrast_str, v, "ima->g4.contrast_str");
  }
  if (key == "COUCH") g1.org.z = g4.table_pos = static_cast<float>(n) / 100.0f;
  else if (key == "COUCHHT") g4.table_height = static_cast<float>(n) / 10.0f;
  else if (key == "COUCHIM" || key == "SCNTHKM") s->divisor = n;
  else if (key == "COUCHIX") Divided(&g1.dim.z, v, s->divisor);
  else if (key == "SCNTHKN") Divided(&g1.thick.z, v, s->divisor);
  else if (key == "F_CMPRS") r->g2.compression = static_cast<uint8_t>(n + 1);
  else if (key == "GTILT") g4.gantry_tilt = static_cast<float>(n) * 0.1f;
  else if (key == "IMFIOFS") r->pixel_offset = static_cast<uint32_t>(n);
  else if (key == "IMNUM") g1.image_num = n;
  else if (key == "IMTYPE") {
    if (v.compare(0, 4, "PILO") == 0) r->image_type = Image_Type_Scout;
    else if (v.compare(0, 4, "IMAG") == 0 || v.compare(0, 4, "SLIC") == 0) r->image_type = Image_Type_Axial;
  } else if (key == "LABTOP") {
    if (const uint8_t c = Edge_Code(v)) g1.orient_col = c;
  } else if (key == "LABLEFT") {
    if (const uint8_t c = Edge_Code(v)) g1.orient_row = c;
  } else if (key == "MODAL") {
    const bool ct = v.compare(0, 2, "CT") == 0;
    r->modality = Kest_Image_From_Modality_Str(ct ? "CT" : "MR");
    Reader_Grey_Pixels(r, 16, ct ? 16 : 12, ct);
  } else if (key == "OPERID") (void)Make_Kest_Name_From_Buf(&r->g3.operator_name, "%s", v.c_str(), Name_Mode_Auto);
  else if (key == "PATAGYR") r->g3.patient_age_years = static_cast<int16_t>(n);
  else if (key == "PATID") return Reader_Fill_Text(&r->g3.patient_ID, v, "ima->g3.patient_ID");
  else if (key == "PATNAM") (void)Make_Kest_Name_From_Str(&r->g3.patient_name, v.c_str(), Name_Mode_Auto);
  else if (key == "PATSEX") r->g3.patient_sex = v.empty() ? '\0' : v[0];
  else if (key == "PILTORG") s->pilot_origin = n;
  else if (key == "PILTFSZ") {
    if (r->image_type & Image_Type_Scout) g1.fov.x = g1.fov.y = static_cast<float>(n);
  } else if (key == "POSHF") r->g3.patient_entry = v == "HEAD" ? 16 : 32;
  else if (key == "POSPRN") r->g3.patient_posture = v == "SUPI" ? 1 : 2;
  else if (key == "PRTSCAN") return Reader_Fill_Text(&g4.scan_protocol, v, "ima->g4.scan_protocol");
  else if (key == "REFPHY") (void)Make_Kest_Name_From_Buf(&r->g3.referring_physician_name, "%s", v.c_str(), Name_Mode_Auto);
  else if (key == "REFRAD") (void)Make_Kest_Name_From_Buf(&r->g3.radiologist_name, "%s", v.c_str(), Name_Mode_Auto);
  else if (key == "RCNCX") s->centre_h = -n;
  else if (key == "RCNCY") s->centre_v = -n;
  else if (key == "RCNFSIZ") {
    if (g1.fov.x == Kest_Unset) g1.fov.x = g1.fov.y = static_cast<float>(n);
  } else if (key == "RCNMTRX") r->res_x = r->res_y = Reader_Count(n);
  else if (key == "RCNREVL") return Reader_Fill_Text(&g4.software_version, v, "ima->g4.software_version");
  else if (key == "SCNDATE") (void)Make_Kest_Date(&g1.image_date, v.c_str(), "yymmdd");
  else if (key == "SCNHOSP") return Reader_Fill_Text(&r->g3.hospital_name, v, "ima->g3.hospital_name");
  else if (key == "SCNKV") g4.kvp = f;
  else if (key == "SCNMA") g4.tube_current = f;
  else if (key == "SCNMAS") {
    g4.exposure = f;
    if (g4.exposure != 0.0f && g4.tube_current != 0.0f) g4.scan_time = g4.exposure / g4.tube_current;
  } else if (key == "SCNTIME") (void)Make_Kest_Time(&g1.image_time, v.c_str(), "hhmmssff");
  else if (key == "STNUM") g1.study_num = n;
  else if (key == "TYP_GNT") return Reader_Fill_Text(&g4.model, v, "ima->g4.model");
  else if (key == "LEVEL") r->g2.window_center = n;
  else if (key == "WINDOW") r->g2.window_width = n;
  return true;
}

// The directory's keys with their values. false after the refusal of a value
// outside its area, or a memory report.
bool Read_Keys(Message_Owner window, const Header_Block& keys, const Table_Size& dir, const Header_Block& values,
               int value_bytes, Kest_Image* r, Key_State* s) {
  for (int i = 0; i < dir.nrecs; ++i) {
    const uint64_t at = static_cast<uint64_t>(i) * static_cast<uint64_t>(dir.recsz);
    const std::string key = Reader_Fixed_Text(keys.At(at, Key_Record), 8);
    const int offset = keys.Short(at + 8), length = keys.Short(at + 10);
    if (offset < 0 || length < 0 || length >= Value_Room || offset + length > value_bytes) {
      Error_Fct(window, Flag_Error_Error, Value_Outside, key.c_str(), offset, length);
      return false;
    }
    const char* p = reinterpret_cast<const char*>(values.At(static_cast<uint64_t>(offset), static_cast<uint64_t>(length)));
    const std::string value(p, strnlen(p, static_cast<std::size_t>(length)));
    Reader_List(window, STYLE_BLACK "%s" STYLE_BLUE "\t(%s)", key.c_str(), value.c_str());
    if (!Apply_Key(key, value, r, s)) return false;
  }
  return true;
}

// Spacing, position and flags once every key is known.
void Geometry(Message_Owner window, const Key_State& s, Kest_Image* r) {
  Kest_Image_G1& g1 = r->g1;
  if (g1.fov.x != Kest_Unset && r->res_x != 0) g1.dim.x = g1.thick.x = g1.fov.x / r->res_x;
  if (g1.fov.y != Kest_Unset && r->res_y != 0) g1.dim.y = g1.thick.y = g1.fov.y / r->res_y;
  const bool scout = (r->image_type & Image_Type_Scout) != 0;
  if (scout && g1.dim.x != Kest_Unset)
    g1.org.z -= static_cast<float>(r->res_x / 2 - r->res_x + s.pilot_origin) * g1.dim.x;
  if (r->pixel_offset == 0) r->pixel_offset = Default_Pixels_At;
  if (r->g3.patient_entry == 16) {
    g1.org.z = -g1.org.z;
    r->g4.gantry_tilt = -r->g4.gantry_tilt;
  }
  if (r->g3.patient_posture == 2) r->g4.gantry_tilt = -r->g4.gantry_tilt;
  Vector_4 h = g1.orient_h, v = g1.orient_v, n = g1.normal;
  (void)Image_Orientation(window, r, &h, &v, &n);
  if (!scout) {
    g1.org += h * static_cast<float>(s.centre_h);
    g1.org += v * static_cast<float>(s.centre_v);
  }
  r->flags |= Image_Flag_Edge_Labels | Image_Flag_Direction_Set | Image_Flag_Order_Trusted;
  g1.flip = 0;
}

}  // namespace

std::size_t Picker_IQ_Decode(const uint8_t* code, std::size_t n, int16_t* out, std::size_t count,
                             Picker_IQ_Decode_Notes* notes) {
  *notes = {};
  std::size_t k = 0;
  int16_t p = 0;
  // Sign-extends the `bits` low bits of `v`.
  const auto field = [](unsigned v, int bits) {
    const unsigned m = 1u << (bits - 1);
    v &= (1u << bits) - 1;
    return static_cast<int16_t>(static_cast<int>(v ^ m) - static_cast<int>(m));
  };
  const auto add = [&](int16_t d) {
    p = static_cast<int16_t>(p + d);
    if (k < count) out[k++] = p;
  };
  for (std::size_t at = 0; at + 1 < n; at += 2) {
    if (k >= count) {
      notes->overrun = true;
      break;
    }
    const unsigned w = (static_cast<unsigned>(code[at]) << 8) | code[at + 1];
    const unsigned top = w >> 14, kind = (w >> 12) & 3;
    if (top == 3) {
      for (unsigned i = w & 0x3FFF; i > 0 && k < count; --i) out[k++] = Run_Value;
    } else if (top == 2) {
      p = field(w, 14);
      out[k++] = p;
    } else if (top == 1 && kind == 1) {
      add(field(w, 10));
    } else if (top == 1 && kind == 2) {
      add(field(w >> 6, 6));
      add(field(w, 6));
    } else if (top == 0 && kind != 0) {
      for (int shift = 4 * (static_cast<int>(kind) - 1); shift >= 0; shift -= 4) add(field(w >> shift, 4));
    } else {
      ++notes->invalid;
    }
  }
  return k;
}

int Picker_Read_Header(Message_Owner window, Kest_Image* r) {
  Reader_Begin(window, r, "Picker_Read_Header", nullptr, 1);
  if (!Reader_Fill_Text(&r->g4.manufacturer, "Picker", "ima->g4.manufacturer")) return 0;
  r->flags |= SLICE_ORG_CENTER_HORIZ | SLICE_ORG_CENTER_VERT;

  Reader_Input input(window, Picker_IQ_Module);
  Header_Block head;
  if (!input.Open(r) || !input.Read_Block(Preamble, 1, &head)) return 0;
  const std::string preamble(head.Text(0, Preamble));
  Reader_List_Title(window, "------ Picker IQ/PQ header ------");
  for (std::size_t from = 0; from < preamble.size();) {
    const std::size_t end = std::min(preamble.find('\n', from), preamble.size());
    Reader_List(window, STYLE_BLACK "%s", preamble.substr(from, end - from).c_str());
    from = end + 1;
  }
  Table_Size dir, val;
  if (!Descriptor(window, r, preamble, "dbrec", No_Dbrec, &dir) ||
      !Descriptor(window, r, preamble, "rdb  ", No_Rdb, &val))
    return 0;
  Header_Block keys, values;
  int key_bytes = 0, value_bytes = 0;
  if (!Read_Area(input, dir, &keys, &key_bytes) || !Read_Area(input, val, &values, &value_bytes)) return 0;

  Key_State s;
  if (!Read_Keys(window, keys, dir, values, value_bytes, r, &s)) return 0;
  Reader_List(window, "------ ------ ------ ------ ------");
  Geometry(window, s, r);
  return 1;
}

int Picker_Read_Compressed(Message_Owner window, Kest_Image* r) {
  Error_Fct(window, Level_Trace_2, "in Picker_Read_Compressed()");
  // A run word repeats up to 16,383 pixels, so the code does not bound the
  // picture: its matrix is held far above the scanners' and far below the
  // gigabytes a damaged header can claim.
  if (!Reader_Picture_Within(window, r, 4096, "Picker IQ")) return 0;
  Reader_Input input(window, Picker_IQ_Module);
  Header_Block count;
  if (!input.Open(r) || !input.Seek(r->pixel_offset) || !input.Read_Block(4, 1, &count)) return 0;
  const uint64_t left = input.size() - input.Tell();
  uint64_t length = 2 * uint64_t{count.UInt(0)};
  if (length > left) {
    Error_Fct(window, Flag_Error_Error, Truncated);
    length = left;
  }
  Error_Fct(window, Level_Trace, "data lenght: %d /vs/ %d", static_cast<int>(length), static_cast<int>(left));
  std::vector<uint8_t> code;
  if (!input.Read_Bytes(length, &code, "buffer")) return 0;

  // Whatever the header says of the sample size, the code gives 16-bit
  // pixels, and room for exactly the image's count of them.
  const std::size_t pixels = static_cast<std::size_t>(r->res_x) * r->res_y;
  auto* data = static_cast<int16_t*>(std::calloc(pixels > 0 ? pixels : 1, sizeof(int16_t)));
  if (data == nullptr) {
    MEMORY_ERROR_CALLOC("ima->data", pixels, sizeof(int16_t));
    return 0;
  }
  Picker_IQ_Decode_Notes notes;
  (void)Picker_IQ_Decode(code.data(), code.size(), data, pixels, &notes);
  if (notes.invalid > 0) Error_Fct(window, Flag_Error_Error, Bad_Stream);
  if (notes.overrun) Error_Fct(window, Level_Report, Bad_Stream);
  Pixel_Free(r->data);
  r->data = data;
  return 1;
}

int Picker_Read_Image(Message_Owner window, Kest_Image* r) {
  Error_Fct(window, Level_Trace_2, "in Picker_Read_Image()");
  if (r->g2.compression >= 2) return Picker_Read_Compressed(window, r);
  // Plain pixels: the raw reader's bounded read and byte exchange.
  return Image_Read_Generic(window, r);
}
